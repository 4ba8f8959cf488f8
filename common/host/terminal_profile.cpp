#include "host/terminal_profile.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/ascii.h"
#include "host/terminfo.h"

namespace host {

namespace {

// The VT100's own line-drawing set, for a terminal that terminfo does not describe.
constexpr const char* vt100_acsc = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
constexpr const char* vt100_enter_line_drawing = "\x1b(0";
constexpr const char* vt100_leave_line_drawing = "\x1b(B";

// Sent on the way in after the terminal's own strings: no auto-wrap, so that writing the
// bottom-right cell never scrolls the screen; and back on the way out.
constexpr const char* auto_wrap_off = "\x1b[?7l";
constexpr const char* auto_wrap_on = "\x1b[?7h";

// Terminfo strings may carry padding ("$<5>") meant for tputs; we send them directly.
std::string without_padding(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
            std::size_t end = text.find('>', i);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A string capability of the loaded entry, without padding; empty when there is no entry
// or it lacks the capability.
std::string capability(const char* name) {
    return without_padding(terminfo::string_capability(name));
}

std::string capability_or(const char* name, const char* fallback) {
    std::string value = capability(name);
    return value.empty() ? std::string(fallback) : value;
}

bool names_utf8(const char* text) {
    if (text == nullptr) {
        return false;
    }
    std::string lower = ascii::lower_case(text);
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8. The program's own locale
// is left as it was.
bool locale_is_utf8() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    std::string previous = current != nullptr ? current : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        utf8 = names_utf8(nl_langinfo(CODESET));
    } else {
        // The locale is not installed here; its name still says what the terminal expects.
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(variable);
            if (value != nullptr && *value != '\0') {
                utf8 = names_utf8(value);
                break;
            }
        }
    }
    std::setlocale(LC_CTYPE, previous.c_str());
    return utf8;
}

bool term_is_set() {
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0';
}

// Colours as terminfo's `colors` says; none with fewer than 8, or when NO_COLOR asks for
// none. A terminal that declares true colour (COLORTERM) gets the exact CGA colours.
ColourMode colour_mode(bool have_terminfo) {
    if (no_color_requested()) {
        return ColourMode::monochrome;
    }
    int colours = terminfo::number_capability("colors");
    if (have_terminfo && colours < 8) {
        return ColourMode::monochrome;
    }
    if (!have_terminfo && !term_is_set()) {
        return ColourMode::monochrome;  // taken for a VT100
    }
    const char* colorterm = std::getenv("COLORTERM");
    if (colorterm != nullptr &&
        (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
        return ColourMode::truecolor;
    }
    if (!have_terminfo || colours >= 16) {
        return ColourMode::ansi16;
    }
    return ColourMode::ansi8;
}

}  // namespace

bool no_color_requested() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
}

base::Result<TerminalProfile> profile_terminal() {
    bool have_terminfo = terminfo::load();
    if (have_terminfo && terminfo::string_capability("cup").empty()) {
        const char* term = std::getenv("TERM");
        return base::Error{std::string("the terminal type \"") + (term != nullptr ? term : "") +
                           "\" cannot place the cursor; start the program in a full-screen "
                           "terminal (and set TERM to its type)"};
    }
    // Without an entry: an xterm-like terminal for an unknown TERM, a VT100 for none.
    const bool xterm_like = !have_terminfo && term_is_set();

    TerminalProfile profile;
    profile.keys = key_config_from_terminfo();
    profile.caps.utf8 = locale_is_utf8();
    profile.keys.utf8_input = profile.caps.utf8;
    profile.caps.colours = colour_mode(have_terminfo);
    profile.caps.scroll_region =
        have_terminfo ? !terminfo::string_capability("csr").empty() : xterm_like;
    profile.caps.background_erase = have_terminfo ? terminfo::flag_capability("bce") : xterm_like;

    std::string enter_line_drawing;
    std::string leave_line_drawing;
    if (!profile.caps.utf8) {
        std::string acsc = have_terminfo ? terminfo::string_capability("acsc") : vt100_acsc;
        enter_line_drawing = have_terminfo ? capability("smacs") : vt100_enter_line_drawing;
        leave_line_drawing = have_terminfo ? capability("rmacs") : vt100_leave_line_drawing;
        if (!acsc.empty() && !enter_line_drawing.empty() && !leave_line_drawing.empty()) {
            profile.caps.line_drawing =
                line_drawing_from_acsc(acsc, enter_line_drawing, leave_line_drawing);
        } else {
            leave_line_drawing.clear();
        }
    }

    std::string alternate_on = capability("smcup");
    std::string alternate_off = capability("rmcup");
    if (xterm_like) {
        alternate_on = "\x1b[?1049h";
        alternate_off = "\x1b[?1049l";
    }
    profile.alternate_screen = !alternate_on.empty();

    std::string keypad_on = capability("smkx");
    std::string keypad_off = capability("rmkx");
    std::string enable_line_drawing =
        profile.caps.line_drawing ? capability("enacs") : std::string();

    profile.enter = alternate_on + keypad_on + enable_line_drawing + auto_wrap_off;
    profile.restore = capability_or("sgr0", "\x1b[0m") + leave_line_drawing + auto_wrap_on +
                      capability_or("cnorm", "\x1b[?25h") + keypad_off;
    if (profile.alternate_screen) {
        profile.restore += alternate_off;
    } else {
        // No screen of its own to leave: the program's screen is cleared instead, so the
        // shell goes on on a clean one, as after leaving an alternate screen.
        profile.restore += capability_or("clear", "\x1b[H\x1b[2J");
    }
    return profile;
}

}  // namespace host
