// What the terminal back end makes of TERM, terminfo, NO_COLOR, COLORTERM and the locale:
// the colours, the alternate screen, the line-drawing set and the refusal of terminals
// that cannot place the cursor.
#include "host/terminal_profile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/scoped_environment.h"

namespace {

using host::ColourMode;
using test_support::ScopedEnvironment;

// A terminal of type `term` (nullptr: TERM unset) in a UTF-8 locale, with no colour
// requests in the environment.
ScopedEnvironment terminal(const char* term, const char* locale = "C.UTF-8") {
    ScopedEnvironment env("TERM", term);
    env.set("LC_ALL", locale).unset("NO_COLOR").unset("COLORTERM");
    return env;
}

host::TerminalProfile profile() {
    auto result = host::profile_terminal();
    EXPECT_TRUE(result.has_value()) << result.error().message;
    return result ? std::move(result).value() : host::TerminalProfile{};
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct ColourCase {
    const char* name;
    const char* term;  // nullptr: TERM unset
    const char* no_color;
    const char* colorterm;
    ColourMode expected;
};

class TerminalColours : public testing::TestWithParam<ColourCase> {};

TEST_P(TerminalColours, FollowTerminfoAndTheEnvironment) {
    const ColourCase& c = GetParam();
    ScopedEnvironment env = terminal(c.term);
    if (c.no_color != nullptr) {
        env.set("NO_COLOR", c.no_color);
    }
    if (c.colorterm != nullptr) {
        env.set("COLORTERM", c.colorterm);
    }
    EXPECT_EQ(profile().caps.colours, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalColours,
    testing::Values(
        ColourCase{"xterm_256color", "xterm-256color", nullptr, nullptr, ColourMode::ansi16},
        ColourCase{"xterm_has_8", "xterm", nullptr, nullptr, ColourMode::ansi8},
        ColourCase{"vt100_has_none", "vt100", nullptr, nullptr, ColourMode::monochrome},
        // COLORTERM leaks from the terminal a user came from; terminfo decides.
        ColourCase{"vt100_despite_colorterm", "vt100", nullptr, "truecolor",
                   ColourMode::monochrome},
        ColourCase{"truecolor_declared", "xterm-256color", nullptr, "truecolor",
                   ColourMode::truecolor},
        ColourCase{"no_color_set", "xterm-256color", "1", nullptr, ColourMode::monochrome},
        ColourCase{"no_color_over_truecolor", "xterm-256color", "yes", "truecolor",
                   ColourMode::monochrome},
        ColourCase{"no_color_empty_is_not_set", "xterm-256color", "", nullptr, ColourMode::ansi16},
        ColourCase{"no_term_is_a_vt100", nullptr, nullptr, nullptr, ColourMode::monochrome},
        ColourCase{"unknown_term_is_xterm_like", "no-such-terminal-type", nullptr, nullptr,
                   ColourMode::ansi16}),
    [](const testing::TestParamInfo<ColourCase>& case_info) {
        return std::string(case_info.param.name);
    });

struct ScreenCase {
    const char* name;
    const char* term;
    bool alternate_screen;
};

class TerminalScreens : public testing::TestWithParam<ScreenCase> {};

// The alternate screen only where terminfo has smcup; elsewhere the program's screen is
// cleared when it gives the terminal back.
TEST_P(TerminalScreens, AlternateScreenOnlyWhereTerminfoHasIt) {
    ScopedEnvironment env = terminal(GetParam().term);
    host::TerminalProfile p = profile();
    EXPECT_EQ(p.alternate_screen, GetParam().alternate_screen);
    EXPECT_EQ(contains(p.enter, "\x1b[?1049h"), GetParam().alternate_screen) << p.enter.size();
    EXPECT_EQ(contains(p.restore, "\x1b[?1049l"), GetParam().alternate_screen);
    EXPECT_EQ(contains(p.restore, "\x1b[H\x1b[J") || contains(p.restore, "\x1b[H\x1b[2J"),
              !GetParam().alternate_screen);
    // Auto-wrap, attributes and the cursor are put back whatever the terminal.
    EXPECT_TRUE(contains(p.restore, "\x1b[?7h"));
    EXPECT_TRUE(contains(p.restore, "\x1b[?25h"));
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalScreens,
                         testing::Values(ScreenCase{"xterm_256color", "xterm-256color", true},
                                         ScreenCase{"tmux_256color", "tmux-256color", true},
                                         ScreenCase{"vt100", "vt100", false},
                                         ScreenCase{"no_term", nullptr, false},
                                         ScreenCase{"unknown_term", "no-such-terminal-type", true}),
                         [](const testing::TestParamInfo<ScreenCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

TEST(TerminalLineDrawing, UsesTheTerminalsOwnSetWithoutUtf8) {
    ScopedEnvironment env = terminal("vt100", "C");
    host::TerminalProfile p = profile();
    EXPECT_FALSE(p.caps.utf8);
    ASSERT_TRUE(p.caps.line_drawing.has_value());
    EXPECT_EQ(p.caps.line_drawing->enter, "\x0e");  // smacs: shift out to G1
    EXPECT_EQ(p.caps.line_drawing->leave, "\x0f");
    EXPECT_EQ(p.caps.line_drawing->glyphs['q'], 'q');
    EXPECT_EQ(p.caps.line_drawing->glyphs['l'], 'l');
    EXPECT_TRUE(contains(p.enter, "\x1b)0"));  // enacs: G1 is the line-drawing set
    EXPECT_TRUE(contains(p.restore, "\x0f"));  // never left in it
}

TEST(TerminalLineDrawing, TakesTheMappingFromAcsc) {
    // The Linux console's entry maps the VT100 letters to bytes of its own font.
    ScopedEnvironment env = terminal("linux", "C");
    host::TerminalProfile p = profile();
    ASSERT_TRUE(p.caps.line_drawing.has_value());
    EXPECT_FALSE(p.caps.line_drawing->enter.empty());
    EXPECT_NE(p.caps.line_drawing->glyphs['q'], '\0');
    EXPECT_NE(p.caps.line_drawing->glyphs['x'], '\0');
}

TEST(TerminalLineDrawing, NotUsedWithUtf8) {
    ScopedEnvironment env = terminal("vt100", "C.UTF-8");
    host::TerminalProfile p = profile();
    EXPECT_TRUE(p.caps.utf8);
    EXPECT_FALSE(p.caps.line_drawing.has_value());
    EXPECT_FALSE(contains(p.enter, "\x1b)0"));
}

TEST(TerminalLineDrawing, NoTermUsesTheVt100Set) {
    ScopedEnvironment env = terminal(nullptr, "C");
    host::TerminalProfile p = profile();
    ASSERT_TRUE(p.caps.line_drawing.has_value());
    EXPECT_EQ(p.caps.line_drawing->glyphs['j'], 'j');
}

struct ScrollCase {
    const char* name;
    const char* term;
    bool scroll_region;
    bool background_erase;
};

class TerminalScrolling : public testing::TestWithParam<ScrollCase> {};

// Rows are moved by the terminal where terminfo has csr, and the rows that come in are
// taken for blank in the pen's colours only where it has bce.
TEST_P(TerminalScrolling, FollowsTerminfo) {
    ScopedEnvironment env = terminal(GetParam().term);
    host::TerminalProfile p = profile();
    EXPECT_EQ(p.caps.scroll_region, GetParam().scroll_region);
    EXPECT_EQ(p.caps.background_erase, GetParam().background_erase);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalScrolling,
    testing::Values(ScrollCase{"xterm", "xterm-256color", true, true},
                    ScrollCase{"tmux_erases_in_default_colours", "tmux-256color", true, false},
                    ScrollCase{"vt100", "vt100", true, false},
                    ScrollCase{"ansi_without_a_scroll_region", "ansi", false, false}),
    [](const testing::TestParamInfo<ScrollCase>& case_info) {
        return std::string(case_info.param.name);
    });

TEST(TerminalRefused, DumbTerminalCannotPlaceTheCursor) {
    ScopedEnvironment env = terminal("dumb");
    auto result = host::profile_terminal();
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(contains(result.error().message, "\"dumb\" cannot place the cursor"))
        << result.error().message;
}

TEST(TerminalColoursRequest, NoColorMeansAnyNonEmptyValue) {
    ScopedEnvironment env;
    env.set("NO_COLOR", "0");
    EXPECT_TRUE(host::no_color_requested());
    env.set("NO_COLOR", "");
    EXPECT_FALSE(host::no_color_requested());
    env.unset("NO_COLOR");
    EXPECT_FALSE(host::no_color_requested());
}

}  // namespace
