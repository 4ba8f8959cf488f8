/*
 * Checks that the bytes terminals send for keys decode to BIOS keys, each a pair of character and
 * scan code. The bytes come from three places: libvterm's keyboard encoder run live, literal
 * tables for rxvt, the Linux console, tmux and xterm variants, and key strings read from terminfo.
 * Most cases hand a whole string to decode_keys and compare the full list of keys. The tests of
 * swallowing and waiting call decode_key instead, whose step reports a status, the number of bytes
 * consumed and the key. A KeyDecoderConfig carries the Backspace byte, the UTF-8 setting and the
 * terminal's own key strings.
 */
#include "host/key_decoder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <vterm.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/terminfo.h"
#include "support/case_name.h"
#include "support/scoped_environment.h"

namespace host {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of BiosKey. The conversions to int make both fields print as numbers, {10,28} for Ctrl+Enter,
// where a byte-sized field would print as a raw character.
void PrintTo(const BiosKey& key, std::ostream* os) {
    *os << "{" << int{key.ch} << "," << int{key.scan} << "}";
}
}  // namespace host

namespace {

using host::BiosKey;
using host::char_key;
using host::decode_key;
using host::decode_keys;
using host::DecodeStatus;
using host::extended_key;
using host::KeyDecoderConfig;
namespace scan = host::scan;

// Makes a byte string readable in failure messages: Esc becomes \e, other control bytes and
// everything from 7Fh up become \xNN, and the rest stays. ESC [ A prints as \e[A, and C3h A9h as
// \xc3\xa9.
std::string printable(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        // Where char is signed, C3h would be negative and the %02x below would print it as
        // ffffffc3, so the byte is made unsigned first.
        auto b = static_cast<unsigned char>(c);
        if (b == 0x1b) {
            out += "\\e";
        } else if (b < 0x20 || b >= 0x7f) {
            // An escape takes four characters and the closing NUL, so five of the eight bytes are
            // used.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// Uses the same {ch,scan} form as PrintTo, with the keys one after another, so that both outputs
// can be compared in a failure message.
std::string describe(const std::vector<BiosKey>& keys) {
    std::string out;
    for (const BiosKey& key : keys) {
        out += "{" + std::to_string(key.ch) + "," + std::to_string(key.scan) + "}";
    }
    // An ignored key gives an empty list, which would leave a hole in the message without this
    // word.
    return out.empty() ? "(none)" : out;
}

// ---- what libvterm's keyboard encoder sends (the xterm family) ----------------------------

struct VTermDeleter {
    // A VTerm comes from the C function vterm_new and must go back through vterm_free; plain
    // delete would be wrong for it.
    void operator()(VTerm* vt) const { vterm_free(vt); }
};

// The bytes libvterm sends for a key; in application mode after the program sent
// smkx (cursor keys and keypad in application mode), as our back end does.
std::string vterm_bytes(bool application_mode, VTermKey key, std::uint32_t unichar,
                        VTermModifier mods) {
    // Each call builds a new terminal of 25 rows and 80 columns, so the modes set for one key
    // cannot carry over to the next.
    std::unique_ptr<VTerm, VTermDeleter> vt(vterm_new(25, 80));
    vterm_set_utf8(vt.get(), 1);
    // The state layer holds the cursor key and keypad modes that the encoder looks up, so it has
    // to exist before the mode switch is written and before a key is sent.
    vterm_obtain_state(vt.get());
    if (application_mode) {
        // ESC [ ? 1 h switches the cursor keys and ESC = the keypad. After the first, plain Up is
        // encoded as ESC O A and no longer as ESC [ A, which is why the cases run in both modes.
        const char smkx[] = "\x1b[?1h\x1b=";
        // The terminal's input is what a program would write to it. The minus one leaves out the
        // literal's closing NUL, so seven bytes go in.
        vterm_input_write(vt.get(), smkx, sizeof smkx - 1);
    }
    // VTERM_KEY_NONE is the mark for a character key; with any other value unichar is not looked
    // at.
    if (key != VTERM_KEY_NONE) {
        vterm_keyboard_key(vt.get(), key, mods);
    } else {
        vterm_keyboard_unichar(vt.get(), unichar, mods);
    }
    char buffer[64];
    // The encoder has put its bytes into the terminal's output buffer, and this call takes them
    // out. The returned count sets the length of the string, so a zero byte would not end it
    // early.
    std::size_t n = vterm_output_read(vt.get(), buffer, sizeof buffer);
    return std::string(buffer, n);
}

// One key press and the BIOS key it must become. The name serves only for messages and need not be
// unique: the generated function key rows use "F1" four times, with different modifiers.
struct VTermCase {
    const char* name;
    VTermKey key;  // VTERM_KEY_NONE: a character key
    std::uint32_t unichar;
    int mods;
    std::optional<BiosKey> expected;  // nothing: the key is ignored
};

// Plain ints, so that combinations such as ctrl | shift can stand in the table without a cast; the
// tests cast to VTermModifier when they call vterm_bytes.
constexpr int shift = VTERM_MOD_SHIFT;
constexpr int alt = VTERM_MOD_ALT;
constexpr int ctrl = VTERM_MOD_CTRL;

// Builds the row for a key that libvterm knows by name. The character is 0 because vterm_bytes
// does not read it for such a key.
VTermCase key(const char* name, VTermKey k, int mods, std::optional<BiosKey> expected) {
    return VTermCase{name, k, 0, mods, expected};
}

// Builds the row for a character key; VTERM_KEY_NONE sends vterm_bytes down its
// vterm_keyboard_unichar branch.
VTermCase character(const char* name, std::uint32_t c, int mods, std::optional<BiosKey> expected) {
    return VTermCase{name, VTERM_KEY_NONE, c, mods, expected};
}

// VTERM_KEY_FUNCTION adds n to an enumerator, which yields an integer in C++, hence the cast back.
// The count starts at 1: f(11) is F11.
VTermKey f(int n) {
    return static_cast<VTermKey>(VTERM_KEY_FUNCTION(n));
}

// Joins a handwritten table with generated rows for Ctrl+letters and F1 to F10, and builds the
// list anew on each call. The expectations show how modifiers fold: Shift alone leaves a cursor
// key as it is, Ctrl+Shift+Left counts as Ctrl+Left, and Alt+x and Alt+X share scan code 45.
// Characters without a CP437 form, such as the euro sign, expect nothing. Ctrl+A, B, C and Z occur
// in the table and again in the loop, so they simply run twice.
std::vector<VTermCase> vterm_cases() {
    std::vector<VTermCase> cases = {
        key("Enter", VTERM_KEY_ENTER, 0, host::key_enter),
        key("Esc", VTERM_KEY_ESCAPE, 0, host::key_escape),
        key("Tab", VTERM_KEY_TAB, 0, host::key_tab),
        key("ShiftTab", VTERM_KEY_TAB, shift, extended_key(scan::shift_tab)),
        key("Backspace", VTERM_KEY_BACKSPACE, 0, host::key_backspace),
        key("CtrlBackspace", VTERM_KEY_BACKSPACE, ctrl, host::key_ctrl_backspace),
        key("ShiftBackspace", VTERM_KEY_BACKSPACE, shift, host::key_backspace),
        key("CtrlEnter", VTERM_KEY_ENTER, ctrl, BiosKey{10, 28}),
        key("ShiftEnter", VTERM_KEY_ENTER, shift, host::key_enter),
        key("ShiftEsc", VTERM_KEY_ESCAPE, shift, host::key_escape),
        key("KeypadEnter", VTERM_KEY_KP_ENTER, 0, host::key_enter),
        key("Up", VTERM_KEY_UP, 0, extended_key(scan::up)),
        key("Down", VTERM_KEY_DOWN, 0, extended_key(scan::down)),
        key("Left", VTERM_KEY_LEFT, 0, extended_key(scan::left)),
        key("Right", VTERM_KEY_RIGHT, 0, extended_key(scan::right)),
        key("PgUp", VTERM_KEY_PAGEUP, 0, extended_key(scan::page_up)),
        key("PgDn", VTERM_KEY_PAGEDOWN, 0, extended_key(scan::page_down)),
        key("Home", VTERM_KEY_HOME, 0, extended_key(scan::home)),
        key("End", VTERM_KEY_END, 0, extended_key(scan::end)),
        key("Ins", VTERM_KEY_INS, 0, extended_key(scan::insert)),
        key("Del", VTERM_KEY_DEL, 0, extended_key(scan::del)),
        key("CtrlLeft", VTERM_KEY_LEFT, ctrl, extended_key(scan::ctrl_left)),
        key("CtrlRight", VTERM_KEY_RIGHT, ctrl, extended_key(scan::ctrl_right)),
        key("CtrlEnd", VTERM_KEY_END, ctrl, extended_key(scan::ctrl_end)),
        key("CtrlPgDn", VTERM_KEY_PAGEDOWN, ctrl, extended_key(scan::ctrl_page_down)),
        key("CtrlHome", VTERM_KEY_HOME, ctrl, extended_key(scan::ctrl_home)),
        key("CtrlPgUp", VTERM_KEY_PAGEUP, ctrl, extended_key(scan::ctrl_page_up)),
        key("CtrlUp", VTERM_KEY_UP, ctrl, extended_key(scan::ctrl_up)),
        key("CtrlDown", VTERM_KEY_DOWN, ctrl, extended_key(scan::ctrl_down)),
        key("CtrlIns", VTERM_KEY_INS, ctrl, extended_key(scan::ctrl_insert)),
        key("CtrlDel", VTERM_KEY_DEL, ctrl, extended_key(scan::ctrl_delete)),
        key("CtrlShiftLeft", VTERM_KEY_LEFT, ctrl | shift, extended_key(scan::ctrl_left)),
        key("ShiftUp", VTERM_KEY_UP, shift, extended_key(scan::up)),
        key("ShiftHome", VTERM_KEY_HOME, shift, extended_key(scan::home)),
        key("ShiftDel", VTERM_KEY_DEL, shift, extended_key(scan::del)),
        key("AltUp", VTERM_KEY_UP, alt, extended_key(scan::alt_up)),
        key("AltDown", VTERM_KEY_DOWN, alt, extended_key(scan::alt_down)),
        key("AltLeft", VTERM_KEY_LEFT, alt, extended_key(scan::alt_left)),
        key("AltRight", VTERM_KEY_RIGHT, alt, extended_key(scan::alt_right)),
        key("AltHome", VTERM_KEY_HOME, alt, extended_key(scan::alt_home)),
        key("AltEnd", VTERM_KEY_END, alt, extended_key(scan::alt_end)),
        key("AltPgUp", VTERM_KEY_PAGEUP, alt, extended_key(scan::alt_page_up)),
        key("AltPgDn", VTERM_KEY_PAGEDOWN, alt, extended_key(scan::alt_page_down)),
        key("AltIns", VTERM_KEY_INS, alt, extended_key(scan::alt_insert)),
        key("AltDel", VTERM_KEY_DEL, alt, extended_key(scan::alt_delete)),
        key("F11", f(11), 0, extended_key(scan::f11)),
        key("F12", f(12), 0, extended_key(scan::f12)),
        key("ShiftF11", f(11), shift, extended_key(135)),
        key("CtrlF12", f(12), ctrl, extended_key(138)),
        key("AltF12", f(12), alt, extended_key(140)),
        character("a", 'a', 0, char_key('a')),
        character("Z", 'Z', shift, char_key('Z')),
        character("Space", ' ', 0, char_key(' ')),
        character("Digit", '7', 0, char_key('7')),
        character("CtrlA", 'a', ctrl, char_key(1)),
        character("CtrlB", 'b', ctrl, char_key(2)),
        character("CtrlC", 'c', ctrl, host::key_ctrl_c),
        character("CtrlZ", 'z', ctrl, host::key_ctrl_z),
        character("CtrlShiftZ", 'Z', ctrl, host::key_ctrl_z),
        character("CtrlAt", '@', ctrl, extended_key(3)),
        character("CtrlBracket", '[', ctrl, host::key_escape),
        character("AltX", 'x', alt, extended_key(45)),
        character("AltShiftX", 'X', alt, extended_key(45)),
        character("Alt1", '1', alt, extended_key(120)),
        character("EAcute", 0x00E9, 0, char_key(0x82)),
        character("BlackSquare", 0x25A0, 0, char_key(0xFE)),
        character("MiddleDot", 0x00B7, 0, char_key(0xFA)),
        character("BoxCorner", 0x2518, 0, char_key(0xD9)),
        character("Euro", 0x20AC, 0, std::nullopt),
        character("Cjk", 0x4E2D, 0, std::nullopt),
    };
    // Ctrl+letters 1-26.
    for (int letter = 0; letter < 26; ++letter) {
        // Indexed by letter, so the 26 names must stay in alphabetical order. The rows keep only
        // the pointer, which stays valid because string literals live as long as the program.
        static const char* names[] = {"CtrlA", "CtrlB", "CtrlC", "CtrlD", "CtrlE", "CtrlF", "CtrlG",
                                      "CtrlH", "CtrlI", "CtrlJ", "CtrlK", "CtrlL", "CtrlM", "CtrlN",
                                      "CtrlO", "CtrlP", "CtrlQ", "CtrlR", "CtrlS", "CtrlT", "CtrlU",
                                      "CtrlV", "CtrlW", "CtrlX", "CtrlY", "CtrlZ"};
        // The control code of a letter is its place in the alphabet: letter 0, 'a', gives 1 and
        // letter 25, 'z', gives 26.
        auto code = static_cast<std::uint8_t>(letter + 1);
        // The rule for most letters is the bare control character, so Ctrl+D expects char_key(4);
        // the switch replaces it for codes that have a key constant of their own.
        BiosKey expected = char_key(code);
        switch (code) {
            case 3:
                expected = host::key_ctrl_c;
                break;
            case 8:
                expected = host::key_ctrl_backspace;  // the 08h byte, with Backspace on 7Fh
                break;
            case 9:
                expected = host::key_tab;
                break;
            // Ctrl+J and Ctrl+M both come out as the plain Enter key, whereas Ctrl+Enter in the
            // table above has its own pair, {10, 28}.
            case 10:
            case 13:
                expected = host::key_enter;
                break;
            case 26:
                expected = host::key_ctrl_z;
                break;
            default:
                break;
        }
        // The lower-case letter goes to the encoder with Ctrl as a modifier, not as a finished
        // control code, so the encoder itself chooses the bytes.
        cases.push_back(
            character(names[letter], static_cast<std::uint32_t>('a' + letter), ctrl, expected));
    }
    // F1-F10 and their Shift, Ctrl and Alt forms.
    static const char* fnames[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
    // Stops at 10 because each group of BIOS scan codes runs on without a gap only from F1 to F10.
    // Shift+F11, for instance, is 135 and not shift_f1 + 10, so F11 and F12 are written out in the
    // table.
    for (int n = 1; n <= 10; ++n) {
        // The distance from F1, used with all four bases: F3 has offset 2 and expects f1 + 2,
        // shift_f1 + 2, ctrl_f1 + 2 and alt_f1 + 2.
        auto offset = static_cast<std::uint8_t>(n - 1);
        cases.push_back(key(fnames[n - 1], f(n), 0, extended_key(scan::f1 + offset)));
        cases.push_back(key(fnames[n - 1], f(n), shift, extended_key(scan::shift_f1 + offset)));
        cases.push_back(key(fnames[n - 1], f(n), ctrl, extended_key(scan::ctrl_f1 + offset)));
        cases.push_back(key(fnames[n - 1], f(n), alt, extended_key(scan::alt_f1 + offset)));
    }
    return cases;
}

// Decodes the bytes as one complete input and demands exactly the expected key, or no key at all
// when expected is empty. It uses EXPECT rather than ASSERT, so the loops over many cases go on
// after a failure, and the text in what tells which case it was.
void expect_decodes(const std::string& bytes, std::optional<BiosKey> expected,
                    const KeyDecoderConfig& config, const std::string& what) {
    std::vector<BiosKey> keys = decode_keys(bytes, config);
    // Turns the optional into a list of one key or none. Comparing whole lists also catches
    // surplus keys, such as the tail of a sequence that leaked through as typed characters.
    std::vector<BiosKey> want;
    if (expected) {
        want.push_back(*expected);
    }
    EXPECT_EQ(keys, want) << what << " sent as \"" << printable(bytes) << "\" decoded as "
                          << describe(keys) << ", expected " << describe(want);
}

// Runs each row of vterm_cases twice with the same expected key, because a program may or may not
// have switched the keypad and cursor keys, and the decoder is not told which.
TEST(KeyDecoderXterm, EveryKeyFromLibvtermsEncoderInNormalAndApplicationMode) {
    KeyDecoderConfig config;  // Backspace sends 7Fh, as libvterm's does
    for (bool application_mode : {false, true}) {
        for (const VTermCase& c : vterm_cases()) {
            std::string bytes =
                vterm_bytes(application_mode, c.key, c.unichar, static_cast<VTermModifier>(c.mods));
            // No bytes would decode to no keys, and a row that expects to be ignored, such as the
            // euro sign, would then pass without testing anything.
            ASSERT_FALSE(bytes.empty()) << c.name;
            // The modifiers go into the message because the name alone does not tell F1 from
            // Shift+F1.
            expect_decodes(bytes, c.expected, config,
                           std::string(c.name) + " mods " + std::to_string(c.mods) +
                               (application_mode ? " (application mode)" : ""));
        }
    }
}

// Joins the bytes of all rows into one input, as if typed faster than they were read. The decoder
// has to find where each sequence ends by itself, with no gap in time to help.
TEST(KeyDecoderXterm, KeysTypedTogetherDecodeOneByOne) {
    KeyDecoderConfig config;
    std::string bytes;
    std::vector<BiosKey> expected;
    for (const VTermCase& c : vterm_cases()) {
        // Ignored characters are left out, so expected gets one entry for each sequence appended.
        // The order of the rows matters: the lone Esc byte is followed by Tab, which stays a key
        // of its own, while a letter in that place would turn the two into Alt+letter, as in the
        // "alt x" rows below.
        if (c.expected) {
            bytes += vterm_bytes(false, c.key, c.unichar, static_cast<VTermModifier>(c.mods));
            expected.push_back(*c.expected);
        }
    }
    EXPECT_EQ(decode_keys(bytes, config), expected);
}

// ---- literal tables for terminals libvterm does not imitate --------------------------------

struct LiteralCase {
    // A label for failure messages. It does not choose a configuration, so rows of different
    // terminals meet the same decoding rules.
    const char* terminal;
    // A std::string rather than a C string, so that the row for a single NUL byte keeps its length
    // of 1.
    std::string bytes;
    std::optional<BiosKey> expected;
};

// Shared by the four tables below, so a further terminal needs rows but no new test. In
// xterm-style rows the number after the semicolon is one plus the modifier bits: Shift 1, Alt 2,
// Ctrl 4, Meta 8. ESC [ 1 ; 5 D therefore means Ctrl+Left, ESC [ 15 ; 6 ~ is Ctrl+Shift+F5 and
// expects the Ctrl+F5 code, and a 9 is Meta, which counts as Alt.
class KeyDecoderLiteral : public testing::TestWithParam<LiteralCase> {};

// Decodes each row twice, first alone and then with a letter directly behind it. A decoder that
// takes too many bytes passes the first check and fails the second.
TEST_P(KeyDecoderLiteral, Decodes) {
    const LiteralCase& c = GetParam();
    expect_decodes(c.bytes, c.expected, KeyDecoderConfig{}, c.terminal);
    // And a key right behind it is not lost or mangled.
    std::vector<BiosKey> keys = decode_keys(c.bytes + "q", KeyDecoderConfig{});
    // back() on an empty list is undefined behaviour, so the test has to stop here if nothing was
    // decoded. Rows that expect no key still leave the 'q'.
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back(), char_key('q')) << c.terminal << " " << printable(c.bytes);
}

// rxvt puts the modifier into the last byte: ~ for none, ^ for Ctrl, $ for Shift and @ for both.
// ESC [ 21 ~ is F10, so ESC [ 21 ^ is Ctrl+F10. Cursor keys use small letters instead, ESC [ a for
// Shift+Up and ESC O a for Ctrl+Up. The function key numbers skip 16 and 22, and Shift+F3 has a
// number of its own, 25.
INSTANTIATE_TEST_SUITE_P(
    Rxvt, KeyDecoderLiteral,
    testing::Values(LiteralCase{"rxvt", "\x1b[A", extended_key(scan::up)},
                    LiteralCase{"rxvt", "\x1b[B", extended_key(scan::down)},
                    LiteralCase{"rxvt", "\x1b[D", extended_key(scan::left)},
                    LiteralCase{"rxvt", "\x1b[C", extended_key(scan::right)},
                    LiteralCase{"rxvt", "\x1b[7~", extended_key(scan::home)},
                    LiteralCase{"rxvt", "\x1b[8~", extended_key(scan::end)},
                    LiteralCase{"rxvt", "\x1b[5~", extended_key(scan::page_up)},
                    LiteralCase{"rxvt", "\x1b[6~", extended_key(scan::page_down)},
                    LiteralCase{"rxvt", "\x1b[2~", extended_key(scan::insert)},
                    LiteralCase{"rxvt", "\x1b[3~", extended_key(scan::del)},
                    LiteralCase{"rxvt", "\x1b[11~", extended_key(scan::f1)},
                    LiteralCase{"rxvt", "\x1b[12~", extended_key(scan::f1 + 1)},
                    LiteralCase{"rxvt", "\x1b[13~", extended_key(scan::f1 + 2)},
                    LiteralCase{"rxvt", "\x1b[14~", extended_key(scan::f1 + 3)},
                    LiteralCase{"rxvt", "\x1b[15~", extended_key(scan::f1 + 4)},
                    LiteralCase{"rxvt", "\x1b[17~", extended_key(scan::f1 + 5)},
                    LiteralCase{"rxvt", "\x1b[18~", extended_key(scan::f1 + 6)},
                    LiteralCase{"rxvt", "\x1b[19~", extended_key(scan::f1 + 7)},
                    LiteralCase{"rxvt", "\x1b[20~", extended_key(scan::f1 + 8)},
                    LiteralCase{"rxvt", "\x1b[21~", extended_key(scan::f10)},
                    LiteralCase{"rxvt", "\x1b[23~", extended_key(scan::f11)},
                    LiteralCase{"rxvt", "\x1b[24~", extended_key(scan::f12)},
                    LiteralCase{"rxvt shift F3", "\x1b[25~", extended_key(scan::shift_f1 + 2)},
                    LiteralCase{"rxvt shift F10", "\x1b[34~", extended_key(scan::shift_f1 + 9)},
                    LiteralCase{"rxvt ctrl F1", "\x1b[11^", extended_key(scan::ctrl_f1)},
                    LiteralCase{"rxvt ctrl F10", "\x1b[21^", extended_key(scan::ctrl_f1 + 9)},
                    LiteralCase{"rxvt ctrl left", "\x1bOd", extended_key(scan::ctrl_left)},
                    LiteralCase{"rxvt ctrl right", "\x1bOc", extended_key(scan::ctrl_right)},
                    LiteralCase{"rxvt ctrl up", "\x1bOa", extended_key(scan::ctrl_up)},
                    LiteralCase{"rxvt ctrl down", "\x1bOb", extended_key(scan::ctrl_down)},
                    LiteralCase{"rxvt ctrl home", "\x1b[7^", extended_key(scan::ctrl_home)},
                    LiteralCase{"rxvt ctrl end", "\x1b[8^", extended_key(scan::ctrl_end)},
                    LiteralCase{"rxvt ctrl pgup", "\x1b[5^", extended_key(scan::ctrl_page_up)},
                    LiteralCase{"rxvt ctrl pgdn", "\x1b[6^", extended_key(scan::ctrl_page_down)},
                    LiteralCase{"rxvt ctrl ins", "\x1b[2^", extended_key(scan::ctrl_insert)},
                    LiteralCase{"rxvt ctrl del", "\x1b[3^", extended_key(scan::ctrl_delete)},
                    LiteralCase{"rxvt ctrl shift ins", "\x1b[2@", extended_key(scan::ctrl_insert)},
                    LiteralCase{"rxvt shift up", "\x1b[a", extended_key(scan::up)},
                    LiteralCase{"rxvt shift down", "\x1b[b", extended_key(scan::down)},
                    LiteralCase{"rxvt shift right", "\x1b[c", extended_key(scan::right)},
                    LiteralCase{"rxvt shift left", "\x1b[d", extended_key(scan::left)},
                    LiteralCase{"rxvt shift home", "\x1b[7$", extended_key(scan::home)},
                    LiteralCase{"rxvt shift ins", "\x1b[2$", extended_key(scan::insert)},
                    LiteralCase{"rxvt shift F11", "\x1b[23$", extended_key(135)},
                    LiteralCase{"rxvt shift tab", "\x1b[Z", extended_key(scan::shift_tab)},
                    LiteralCase{"rxvt keypad 7", "\x1bOw", char_key('7')},
                    LiteralCase{"rxvt keypad enter", "\x1bOM", host::key_enter},
                    LiteralCase{"rxvt alt x", "\x1bx", extended_key(45)},
                    LiteralCase{"rxvt enter", "\r", host::key_enter},
                    LiteralCase{"rxvt tab", "\t", host::key_tab},
                    LiteralCase{"rxvt backspace", "\x7f", host::key_backspace},
                    LiteralCase{"rxvt ctrl backspace", "\x08", host::key_ctrl_backspace},
                    LiteralCase{"rxvt ctrl c", "\x03", host::key_ctrl_c},
                    LiteralCase{"rxvt ctrl z", "\x1a", host::key_ctrl_z}),
    test_support::NumberedCaseName());

// The Linux console sends F1 to F5 with a second bracket, ESC [ [ A to ESC [ [ E. If the decoder
// took that bracket for the final byte, the letter would show up as typed text. Home and End are 1
// and 4 here, against 7 and 8 in the rxvt table.
INSTANTIATE_TEST_SUITE_P(
    LinuxConsole, KeyDecoderLiteral,
    testing::Values(LiteralCase{"linux", "\x1b[[A", extended_key(scan::f1)},
                    LiteralCase{"linux", "\x1b[[B", extended_key(scan::f1 + 1)},
                    LiteralCase{"linux", "\x1b[[C", extended_key(scan::f1 + 2)},
                    LiteralCase{"linux", "\x1b[[D", extended_key(scan::f1 + 3)},
                    LiteralCase{"linux", "\x1b[[E", extended_key(scan::f1 + 4)},
                    LiteralCase{"linux", "\x1b[17~", extended_key(scan::f1 + 5)},
                    LiteralCase{"linux", "\x1b[21~", extended_key(scan::f10)},
                    LiteralCase{"linux", "\x1b[1~", extended_key(scan::home)},
                    LiteralCase{"linux", "\x1b[4~", extended_key(scan::end)},
                    LiteralCase{"linux", "\x1b[2~", extended_key(scan::insert)},
                    LiteralCase{"linux", "\x1b[3~", extended_key(scan::del)},
                    LiteralCase{"linux", "\x1b[5~", extended_key(scan::page_up)},
                    LiteralCase{"linux", "\x1b[6~", extended_key(scan::page_down)},
                    LiteralCase{"linux", "\x1b[A", extended_key(scan::up)},
                    LiteralCase{"linux", "\x1b[D", extended_key(scan::left)},
                    LiteralCase{"linux", "\x1b[G", std::nullopt},  // keypad 5
                    LiteralCase{"linux", "\x1b[Z", extended_key(scan::shift_tab)},
                    LiteralCase{"linux", "\x7f", host::key_backspace},
                    LiteralCase{"linux", "\x1b[B", extended_key(scan::down)},
                    LiteralCase{"linux", "\x1b[C", extended_key(scan::right)},
                    LiteralCase{"linux", "\x1b[18~", extended_key(scan::f1 + 6)},
                    LiteralCase{"linux", "\x1b[19~", extended_key(scan::f1 + 7)},
                    LiteralCase{"linux", "\x1b[20~", extended_key(scan::f1 + 8)},
                    LiteralCase{"linux", "\r", host::key_enter},
                    LiteralCase{"linux", "\t", host::key_tab},
                    LiteralCase{"linux", "\x08", host::key_ctrl_backspace},
                    LiteralCase{"linux", "\x03", host::key_ctrl_c},
                    LiteralCase{"linux", "\x1a", host::key_ctrl_z}),
    test_support::NumberedCaseName());

// What tmux 3.3 sends to a pane with TERM=tmux-256color (recorded from a real session).
INSTANTIATE_TEST_SUITE_P(
    Tmux, KeyDecoderLiteral,
    testing::Values(LiteralCase{"tmux Up", "\x1b[A", extended_key(scan::up)},
                    LiteralCase{"tmux Up (keypad mode)", "\x1bOA", extended_key(scan::up)},
                    LiteralCase{"tmux Home", "\x1b[1~", extended_key(scan::home)},
                    LiteralCase{"tmux End", "\x1b[4~", extended_key(scan::end)},
                    LiteralCase{"tmux PPage", "\x1b[5~", extended_key(scan::page_up)},
                    LiteralCase{"tmux NPage", "\x1b[6~", extended_key(scan::page_down)},
                    LiteralCase{"tmux IC", "\x1b[2~", extended_key(scan::insert)},
                    LiteralCase{"tmux DC", "\x1b[3~", extended_key(scan::del)},
                    LiteralCase{"tmux BTab", "\x1b[Z", extended_key(scan::shift_tab)},
                    LiteralCase{"tmux F1", "\x1bOP", extended_key(scan::f1)},
                    LiteralCase{"tmux F4", "\x1bOS", extended_key(scan::f1 + 3)},
                    LiteralCase{"tmux F5", "\x1b[15~", extended_key(scan::f1 + 4)},
                    LiteralCase{"tmux F10", "\x1b[21~", extended_key(scan::f10)},
                    LiteralCase{"tmux C-Left", "\x1b[1;5D", extended_key(scan::ctrl_left)},
                    LiteralCase{"tmux C-Right", "\x1b[1;5C", extended_key(scan::ctrl_right)},
                    LiteralCase{"tmux C-Home", "\x1b[1;5H", extended_key(scan::ctrl_home)},
                    LiteralCase{"tmux C-End", "\x1b[1;5F", extended_key(scan::ctrl_end)},
                    LiteralCase{"tmux C-PPage", "\x1b[5;5~", extended_key(scan::ctrl_page_up)},
                    LiteralCase{"tmux C-NPage", "\x1b[6;5~", extended_key(scan::ctrl_page_down)},
                    LiteralCase{"tmux S-F1", "\x1b[1;2P", extended_key(scan::shift_f1)},
                    LiteralCase{"tmux C-F1", "\x1b[1;5P", extended_key(scan::ctrl_f1)},
                    LiteralCase{"tmux M-F1", "\x1b[1;3P", extended_key(scan::alt_f1)},
                    LiteralCase{"tmux M-Left", "\x1b[1;3D", extended_key(scan::alt_left)},
                    LiteralCase{"tmux S-Left", "\x1b[1;2D", extended_key(scan::left)},
                    LiteralCase{"tmux BSpace", "\x7f", host::key_backspace},
                    LiteralCase{"tmux Enter", "\r", host::key_enter},
                    LiteralCase{"tmux Tab", "\t", host::key_tab},
                    LiteralCase{"tmux C-c", "\x03", host::key_ctrl_c},
                    LiteralCase{"tmux C-z", "\x1a", host::key_ctrl_z},
                    LiteralCase{"tmux M-x", "\x1bx", extended_key(45)},
                    LiteralCase{"tmux Down", "\x1b[B", extended_key(scan::down)},
                    LiteralCase{"tmux Left", "\x1b[D", extended_key(scan::left)},
                    LiteralCase{"tmux Right", "\x1b[C", extended_key(scan::right)},
                    LiteralCase{"tmux Down (keypad mode)", "\x1bOB", extended_key(scan::down)},
                    LiteralCase{"tmux F2", "\x1bOQ", extended_key(scan::f1 + 1)},
                    LiteralCase{"tmux F3", "\x1bOR", extended_key(scan::f1 + 2)},
                    LiteralCase{"tmux F6", "\x1b[17~", extended_key(scan::f1 + 5)},
                    LiteralCase{"tmux F7", "\x1b[18~", extended_key(scan::f1 + 6)},
                    LiteralCase{"tmux F8", "\x1b[19~", extended_key(scan::f1 + 7)},
                    LiteralCase{"tmux F9", "\x1b[20~", extended_key(scan::f1 + 8)},
                    LiteralCase{"tmux C-h", "\x08", host::key_ctrl_backspace}),
    test_support::NumberedCaseName());

// Other forms of the xterm family: older modifier placement, the keypad in application
// mode, modifyOtherKeys and CSI u.
INSTANTIATE_TEST_SUITE_P(
    XtermVariants, KeyDecoderLiteral,
    testing::Values(LiteralCase{"ss3 modifier", "\x1bO5D", extended_key(scan::ctrl_left)},
                    LiteralCase{"ss3 1;5", "\x1bO1;5C", extended_key(scan::ctrl_right)},
                    LiteralCase{"ss3 shift F1", "\x1bO2P", extended_key(scan::shift_f1)},
                    LiteralCase{"ss3 home", "\x1bOH", extended_key(scan::home)},
                    LiteralCase{"ss3 end", "\x1bOF", extended_key(scan::end)},
                    LiteralCase{"csi home", "\x1b[H", extended_key(scan::home)},
                    LiteralCase{"csi end", "\x1b[F", extended_key(scan::end)},
                    LiteralCase{"vt220 F6", "\x1b[17~", extended_key(scan::f1 + 5)},
                    LiteralCase{"ctrl shift F5", "\x1b[15;6~", extended_key(scan::ctrl_f1 + 4)},
                    LiteralCase{"meta bit", "\x1b[1;9A", extended_key(scan::alt_up)},
                    LiteralCase{"keypad 0", "\x1bOp", char_key('0')},
                    LiteralCase{"keypad 9", "\x1bOy", char_key('9')},
                    LiteralCase{"keypad *", "\x1bOj", char_key('*')},
                    LiteralCase{"keypad +", "\x1bOk", char_key('+')},
                    LiteralCase{"keypad -", "\x1bOm", char_key('-')},
                    LiteralCase{"keypad .", "\x1bOn", char_key('.')},
                    LiteralCase{"keypad /", "\x1bOo", char_key('/')},
                    LiteralCase{"modifyOtherKeys ctrl enter", "\x1b[27;5;13~", BiosKey{10, 28}},
                    LiteralCase{"modifyOtherKeys ctrl a", "\x1b[27;5;97~", char_key(1)},
                    LiteralCase{"modifyOtherKeys shift tab", "\x1b[27;2;9~",
                                extended_key(scan::shift_tab)},
                    LiteralCase{"csi u escape", "\x1b[27u", host::key_escape},
                    LiteralCase{"csi u e acute", "\x1b[233u", char_key(0x82)},
                    LiteralCase{"csi u ctrl backspace", "\x1b[127;5u", host::key_ctrl_backspace},
                    LiteralCase{"csi u kitty function key", "\x1b[57399u", std::nullopt},
                    LiteralCase{"lf", "\n", host::key_enter},
                    LiteralCase{"nul", std::string(1, '\0'), extended_key(3)},
                    LiteralCase{"ctrl backslash", "\x1c", char_key(0x1c)}),
    test_support::NumberedCaseName());

// ---- Backspace, configured both ways ------------------------------------------------------

struct BackspaceCase {
    // The byte the terminal is set to send for Backspace. Of 7Fh and 08h, the one not named here
    // stands for Ctrl+Backspace.
    std::uint8_t backspace_byte;
    std::string bytes;
    BiosKey expected;
};

class KeyDecoderBackspace : public testing::TestWithParam<BackspaceCase> {};

// The same byte must change its meaning with the setting: 08h is Ctrl+Backspace when the setting
// is 7Fh, and Backspace when it is 08h.
TEST_P(KeyDecoderBackspace, TheKbsByteIsBackspaceAndTheOtherCtrlBackspace) {
    KeyDecoderConfig config;
    config.backspace_byte = GetParam().backspace_byte;
    EXPECT_EQ(decode_keys(GetParam().bytes, config), std::vector<BiosKey>{GetParam().expected});
}

// The first four rows try both bytes under both settings. The CSI u rows use 08h on purpose: under
// that setting a raw 7Fh means Ctrl+Backspace, so a decoder that treated the number 127 like the
// raw byte would fail on the first of them.
INSTANTIATE_TEST_SUITE_P(BothWays, KeyDecoderBackspace,
                         testing::Values(BackspaceCase{0x7f, "\x7f", host::key_backspace},
                                         BackspaceCase{0x7f, "\x08", host::key_ctrl_backspace},
                                         BackspaceCase{0x08, "\x08", host::key_backspace},
                                         BackspaceCase{0x08, "\x7f", host::key_ctrl_backspace},
                                         // CSI u names the key itself, whatever kbs says.
                                         BackspaceCase{0x08, "\x1b[127u", host::key_backspace},
                                         BackspaceCase{0x08, "\x1b[127;5u",
                                                       host::key_ctrl_backspace}),
                         test_support::NumberedCaseName());

// Pins the values of the constants, since the other tests compare against the constants themselves
// and would not notice a change. Under the default setting the character is the reverse of the
// byte on the wire: 7Fh arrives for Backspace and yields 8, while 08h yields 127. This is a plain
// test that shares only its suite name with the fixture; the parameterised ones run under the
// BothWays prefix.
TEST(KeyDecoderBackspace, ExpectedValuesAreTheBiosOnes) {
    EXPECT_EQ(host::key_backspace.ch, 8);
    EXPECT_EQ(host::key_ctrl_backspace.ch, 127);
}

// ---- sequences that are no key -------------------------------------------------------------

class KeyDecoderSwallow : public testing::TestWithParam<std::string> {};

// Checks each sequence alone with decode_key and then between two letters with decode_keys.
// Neither way may yield a key for it or disturb its neighbours.
TEST_P(KeyDecoderSwallow, IsSwallowedWholeAndNeverShownAsText) {
    const std::string& bytes = GetParam();
    KeyDecoderConfig config;
    // Both settings must give the same answer: these sequences are finished, so the decoder has no
    // reason to ask for more input.
    for (bool complete : {false, true}) {
        host::DecodeStep step = decode_key(bytes, config, complete);
        EXPECT_EQ(step.status, DecodeStatus::swallowed) << printable(bytes);
        // If fewer bytes were consumed, the rest would be decoded as typing; stopping after ESC [
        // of a paste marker would leave 200~ on the screen.
        EXPECT_EQ(step.consumed, bytes.size()) << printable(bytes);
    }
    EXPECT_EQ(decode_keys("a" + bytes + "b", config),
              (std::vector<BiosKey>{char_key('a'), char_key('b')}))
        << printable(bytes);
}

// Several rows lie close to real keys. ESC [ 16 ~ falls in the gap between F5 at 15 and F6 at 17.
// A cursor position report ends in R, the letter of F3, so ESC [ 2 ; 5 R has to be told apart by
// its first number, which is 1 in the key forms. The OSC reply appears with both of its possible
// endings, BEL and ESC \.
INSTANTIATE_TEST_SUITE_P(Unknown, KeyDecoderSwallow,
                         testing::Values("\x1b[200~", "\x1b[201~",  // bracketed paste markers
                                         "\x1b[I", "\x1b[O",        // focus in and out
                                         "\x1b[99~", "\x1b[16~", "\x1b[1;5E", "\x1b[E", "\x1bOE",
                                         "\x1b[?1;2c", "\x1b[>0;276;0c",    // device attributes
                                         "\x1b[<0;10;5M", "\x1b[<0;10;5m",  // SGR mouse
                                         "\x1b[12;40R",  // cursor position report
                                         "\x1b[3;5;7x", "\x1b[1 q", "\x1b[9;5;7;1P", "\x1b[2;5R",
                                         "\x1bOz", "\x1bO2~",
                                         "\x1b]11;rgb:0000/0000/0000\x07",    // OSC, ended by BEL
                                         "\x1b]11;rgb:0000/0000/0000\x1b\\",  // OSC, ended by ST
                                         "\x1bP1$r0m\x1b\\",                  // DCS reply
                                         "\x1bP>|xterm(388)\x1b\\", "\x1b_Gi=1;OK\x1b\\",
                                         "\x1b[57399u"),
                         test_support::NumberedCaseName());

// Pasted text is treated as if typed: the carriage return between the markers becomes Enter, and
// no trace of the paste itself reaches the key list.
TEST(KeyDecoderSwallow, BracketedPasteKeepsTheTextAndDropsTheMarkers) {
    EXPECT_EQ(decode_keys("\x1b[200~hi\r\x1b[201~", KeyDecoderConfig{}),
              (std::vector<BiosKey>{char_key('h'), char_key('i'), host::key_enter}));
}

TEST(KeyDecoderSwallow, ABrokenSequenceIsDroppedAndTheNextKeyKept) {
    // A control character cuts a CSI short; an Esc starts a new sequence.
    EXPECT_EQ(decode_keys("\x1b[1;\r", KeyDecoderConfig{}), std::vector<BiosKey>{host::key_enter});
    // The second Esc drops ESC [ 1 ; 5 and begins afresh, so the result is plain Up. The Ctrl
    // modifier of the cut sequence must not carry over.
    EXPECT_EQ(decode_keys("\x1b[1;5\x1b[A", KeyDecoderConfig{}),
              std::vector<BiosKey>{extended_key(scan::up)});
    // Inside an OSC string an Esc may be the first half of the ending ESC \. Here a bracket
    // follows instead, so the string is given up, its title text is not shown, and ESC [ B is read
    // as Down.
    EXPECT_EQ(decode_keys("\x1b]0;title\x1b[B", KeyDecoderConfig{}),
              std::vector<BiosKey>{extended_key(scan::down)});
}

// ---- UTF-8 ----------------------------------------------------------------------------------

struct Utf8Case {
    // One input, which may mix good and malformed characters.
    std::string bytes;
    // A list rather than an optional, because some inputs contain ordinary keys beside the
    // character under test; an empty list means that nothing comes out.
    std::vector<BiosKey> expected;
};

class KeyDecoderUtf8 : public testing::TestWithParam<Utf8Case> {};

// Each character is looked up by its code point: C3h A9h is U+00E9, which CP437 has at 82h. A
// character that CP437 lacks is dropped without a substitute.
TEST_P(KeyDecoderUtf8, BecomesCp437OrIsIgnored) {
    EXPECT_EQ(decode_keys(GetParam().bytes, KeyDecoderConfig{}), GetParam().expected)
        << printable(GetParam().bytes);
}

// Malformed input costs only its own bytes: in C3h 'a' the lead byte goes and the letter stays.
// C0h AFh is an overlong slash and must not come out as one. Esc before an accented letter gives
// two keys, not an Alt combination. Some literals are split in two because a hex escape takes in
// every hex digit that follows, so the 'a' after \xff would otherwise become part of the number.
INSTANTIATE_TEST_SUITE_P(
    Characters, KeyDecoderUtf8,
    testing::Values(Utf8Case{"\xc3\xa9", {char_key(0x82)}},      // e acute
                    Utf8Case{"\xe2\x96\xa0", {char_key(0xFE)}},  // black square
                    Utf8Case{"\xc3\x9c", {char_key(0x9A)}},      // U umlaut
                    Utf8Case{"\xe2\x94\x8c", {char_key(0xDA)}},  // box corner
                    Utf8Case{"\xc2\xa0", {char_key(0xFF)}},      // no-break space
                    Utf8Case{"\xe2\x82\xac", {}},                // euro sign: no CP437 form
                    Utf8Case{"\xf0\x9f\x98\x80", {}},            // emoji
                    Utf8Case{"\xc2\x85", {}},                    // C1 control
                    Utf8Case{"a\xe2\x82\xac"
                             "b",
                             {char_key('a'), char_key('b')}},
                    Utf8Case{"\xff"
                             "a",
                             {char_key('a')}},  // invalid byte
                    Utf8Case{"\xc3"
                             "a",
                             {char_key('a')}},  // cut-off character
                    Utf8Case{"\xc0\xaf", {}},   // overlong form
                    Utf8Case{"\xed\xa0\x80"
                             "z",
                             {char_key('z')}},  // surrogate
                    Utf8Case{"\x1b\xc3\xa9", {host::key_escape, char_key(0x82)}}),
    test_support::NumberedCaseName());

// Without UTF-8 each byte is a character by itself: E9h is e acute and becomes 82h, FCh is u
// umlaut and becomes 81h. A4h is the currency sign, which has no CP437 form, so three bytes give
// two keys.
TEST(KeyDecoderUtf8, ASingleByteLocaleReadsLatin1) {
    KeyDecoderConfig config;
    // With UTF-8 on, E9h would be the lead byte of a three-byte character and would not stand for
    // a letter.
    config.utf8_input = false;
    EXPECT_EQ(decode_keys("\xe9\xfc\xa4", config),
              (std::vector<BiosKey>{char_key(0x82), char_key(0x81)}));
}

// ---- waiting for the rest of a sequence ----------------------------------------------------

struct PartialCase {
    // Input that breaks off where more bytes could still complete or change it.
    std::string bytes;
    // With input_complete: the key, or nothing when swallowed.
    std::optional<BiosKey> when_complete;
};

class KeyDecoderPartial : public testing::TestWithParam<PartialCase> {};

// Puts the same bytes to the decoder twice, first as input that may go on and then as input that
// has ended. The first answer must be to wait; the second has to settle the matter and use up all
// the bytes.
TEST_P(KeyDecoderPartial, WaitsUntilInputIsCompleteThenDecidesWithoutShowingText) {
    const PartialCase& c = GetParam();
    KeyDecoderConfig config;
    host::DecodeStep waiting = decode_key(c.bytes, config, false);
    EXPECT_EQ(waiting.status, DecodeStatus::need_more) << printable(c.bytes);
    // Nothing is consumed while waiting, so the caller can keep the bytes, append what arrives and
    // ask again from the start.
    EXPECT_EQ(waiting.consumed, 0u);
    host::DecodeStep decided = decode_key(c.bytes, config, true);
    // This holds for swallowed input too; bytes left over would come back as typed characters in
    // the next step.
    EXPECT_EQ(decided.consumed, c.bytes.size()) << printable(c.bytes);
    if (c.when_complete) {
        EXPECT_EQ(decided.status, DecodeStatus::key) << printable(c.bytes);
        EXPECT_EQ(decided.key, *c.when_complete) << printable(c.bytes);
    } else {
        EXPECT_EQ(decided.status, DecodeStatus::swallowed) << printable(c.bytes);
    }
}

// ESC followed by [, O, ] or P opens a sequence but is also what Alt with that key sends, so when
// nothing more comes it counts as the Alt key, with scan codes 26, 24, 27 and 25. One byte
// further, as in ESC [ 1, it can only be a broken sequence and is dropped. The row ending in a
// lone Esc stops halfway through the ending ESC \. Cut-off UTF-8 characters are dropped as well.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, KeyDecoderPartial,
    testing::Values(PartialCase{"\x1b", host::key_escape},
                    PartialCase{"\x1b[", extended_key(26)},  // Alt+[
                    PartialCase{"\x1bO", extended_key(24)},  // Alt+O
                    PartialCase{"\x1b[1", std::nullopt}, PartialCase{"\x1b[1;", std::nullopt},
                    PartialCase{"\x1b[1;5", std::nullopt}, PartialCase{"\x1b[15", std::nullopt},
                    PartialCase{"\x1b[[", std::nullopt}, PartialCase{"\x1bO5", std::nullopt},
                    PartialCase{"\x1b]11;rgb:00", std::nullopt},
                    PartialCase{"\x1b]11;rgb:00\x1b", std::nullopt},
                    PartialCase{"\x1bP1$r", std::nullopt}, PartialCase{"\x1b]", extended_key(27)},
                    PartialCase{"\x1bP", extended_key(25)},  // Alt+P
                    PartialCase{"\xc3", std::nullopt}, PartialCase{"\xe2\x96", std::nullopt},
                    PartialCase{"\xf0\x9f\x98", std::nullopt}),
    test_support::NumberedCaseName());

// Cuts real sequences at each possible place. For ESC [ 1 ; 5 D these are the five prefixes from
// ESC to ESC [ 1 ; 5, and none of them may be decided early as Esc, an Alt key or a dropped
// sequence.
TEST(KeyDecoderPartial, EveryPrefixOfAKeySequenceWaits) {
    KeyDecoderConfig config;
    for (const std::string& whole :
         {std::string("\x1b[1;5D"), std::string("\x1b[21~"), std::string("\x1bOP"),
          std::string("\x1b[[C"), std::string("\x1b[6;5~"), std::string("\xe2\x96\xa0")}) {
        // Starts at 1 because an empty input is not a prefix worth waiting on, and ends before the
        // full length, which is checked separately below.
        for (std::size_t n = 1; n < whole.size(); ++n) {
            EXPECT_EQ(decode_key(whole.substr(0, n), config, false).status, DecodeStatus::need_more)
                << printable(whole.substr(0, n));
        }
        // The input is still marked as unfinished, so the key must be recognised by its own last
        // byte. The 'x' behind it must stay unread, which the count of consumed bytes shows.
        host::DecodeStep step = decode_key(whole + "x", config, false);
        EXPECT_EQ(step.status, DecodeStatus::key) << printable(whole);
        EXPECT_EQ(step.consumed, whole.size()) << printable(whole);
    }
}

// Waiting after Esc only makes sense if the next byte could belong to it. A second Esc or a
// carriage return cannot, so the first Esc is decided at once even though more input may follow.
TEST(KeyDecoderPartial, EscFollowedByAnotherKeyNeedsNoWait) {
    KeyDecoderConfig config;
    host::DecodeStep step = decode_key("\x1b\x1b", config, false);
    EXPECT_EQ(step.status, DecodeStatus::key);
    EXPECT_EQ(step.key, host::key_escape);
    // Only the Esc itself is used up; the byte that settled the question stays for the next step.
    EXPECT_EQ(step.consumed, 1u);
    step = decode_key("\x1b\r", config, false);
    EXPECT_EQ(step.key, host::key_escape);
    EXPECT_EQ(step.consumed, 1u);
    // The third Esc has nothing behind it, and still comes out as a key because decode_keys takes
    // its input as complete.
    EXPECT_EQ(decode_keys("\x1b\x1b\x1b", config),
              (std::vector<BiosKey>{host::key_escape, host::key_escape, host::key_escape}));
}

// A CSI that keeps sending digits would otherwise hold back all later keys. With 202 bytes and no
// final one, the decoder must have given up, although the input is marked as unfinished.
TEST(KeyDecoderPartial, AnEndlessSequenceIsDroppedRatherThanWaitedFor) {
    std::string bytes = "\x1b[" + std::string(200, '1');
    host::DecodeStep step = decode_key(bytes, KeyDecoderConfig{}, false);
    EXPECT_EQ(step.status, DecodeStatus::swallowed);
    // How much is dropped at once is left open, but it has to be more than nothing, or a caller
    // that loops over the input would not move on.
    EXPECT_GT(step.consumed, 0u);
}

// ---- the terminal's own key strings --------------------------------------------------------

TEST(KeyDecoderTerminfo, TerminalKeyStringsComeFirst) {
    KeyDecoderConfig config;
    // Pairs of a byte string and its key, chosen to contradict the built-in rules: ESC [ 11 ~ is
    // F1 there and F10 here. The literal for ESC A is split because A is a hex digit and would be
    // read as part of the \x1b escape.
    config.terminal_keys = {
        {"\x1bOw", extended_key(scan::home)},  // built in: keypad 7
        {"\x1b"
         "A",
         extended_key(scan::up)},  // a VT52-style key; built in: Alt+A
        {"\x1b[11~", extended_key(scan::f10)},
    };
    // The last sequence, ESC [ 12 ~, is not in the list and still gives F2, so the terminal's
    // strings go before the built-in rules without replacing them.
    EXPECT_EQ(decode_keys("\x1bOw\x1b"
                          "A\x1b[11~\x1b[12~",
                          config),
              (std::vector<BiosKey>{extended_key(scan::home), extended_key(scan::up),
                                    extended_key(scan::f10), extended_key(scan::f1 + 1)}));
}

// True only if one entry has both these exact bytes and this key; the same bytes listed for
// another key do not count. The order of the entries plays no part.
bool has_key(const KeyDecoderConfig& config, const std::string& bytes, BiosKey key) {
    for (const auto& [text, k] : config.terminal_keys) {
        if (text == bytes && k == key) {
            return true;
        }
    }
    return false;
}

// Goes through three values of TERM, one to a block. The braces end each ScopedEnvironment before
// the next one sets the variable again.
TEST(KeyDecoderTerminfo, ReadsTheEntryOfTerm) {
    {
        test_support::ScopedEnvironment term("TERM", "xterm-256color");
        KeyDecoderConfig config = host::key_config_from_terminfo();
        // An empty list is taken to mean that the machine lacks this entry. GTEST_SKIP leaves the
        // whole test, so the blocks for the other two terminals do not run either.
        if (config.terminal_keys.empty()) {
            GTEST_SKIP() << "no terminfo entry for xterm-256color on this machine";
        }
        EXPECT_EQ(config.backspace_byte, 0x7f);
        // The entry lists Up as ESC O A, the form sent in application mode, and not as ESC [ A.
        EXPECT_TRUE(has_key(config, "\x1bOA", extended_key(scan::up)));
        EXPECT_TRUE(has_key(config, "\x1bOP", extended_key(scan::f1)));
        EXPECT_TRUE(has_key(config, "\x1b[21~", extended_key(scan::f10)));
        EXPECT_TRUE(has_key(config, "\x1b[Z", extended_key(scan::shift_tab)));
        EXPECT_TRUE(has_key(config, "\x1b[1;5D", extended_key(scan::ctrl_left)));
        EXPECT_TRUE(has_key(config, "\x1b[5;5~", extended_key(scan::ctrl_page_up)));
    }
    {
        test_support::ScopedEnvironment term("TERM", "vt100");
        KeyDecoderConfig config = host::key_config_from_terminfo();
        // A missing vt100 entry passes over this block without a skip, so the last block still
        // runs.
        if (!config.terminal_keys.empty()) {
            EXPECT_EQ(config.backspace_byte, 0x08);
            // This entry names 08h as the Backspace byte, the reverse of the default, so 08h has
            // to decode as Backspace and 7Fh as Ctrl+Backspace.
            EXPECT_EQ(decode_keys("\x08\x7f", config),
                      (std::vector<BiosKey>{host::key_backspace, host::key_ctrl_backspace}));
        }
    }
    {
        // An unknown terminal type must not be an error: the result is a configuration without key
        // strings and with Backspace on 7Fh, which leaves decoding to the built-in rules.
        test_support::ScopedEnvironment term("TERM", "no-such-terminal-type");
        KeyDecoderConfig config = host::key_config_from_terminfo();
        EXPECT_TRUE(config.terminal_keys.empty());
        EXPECT_EQ(config.backspace_byte, 0x7f);
    }
}

}  // namespace
