// The manual pages say what the programs do where a user looks first: the keys, the
// environment, the exit statuses (those of the signals too) and the printer's question.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "support/case_name.h"
#include "support/work_dir.h"

namespace {

// The text of section `name` (".SH NAME" up to the next ".SH") of a manual page's source.
std::string section(const std::string& page, const std::string& name) {
    // The page is read from its source, for example man/quarvel.1.in beside the data directory, so
    // the test needs no installed page.
    const std::string text = test_support::read_existing_file(
        std::filesystem::path(PROJECT_DATA_DIR).parent_path() / "man" / (page + ".1.in"));
    // The line end belongs to the heading, so that "KEYS" does not match a longer heading that
    // begins with it. The name must stand without quotes in the page, even one of two words such
    // as EXIT STATUS.
    const std::string heading = ".SH " + name + "\n";
    std::size_t start = text.find(heading);
    // An empty text stands for a missing section, and the test turns it into a failure that names
    // the page.
    if (start == std::string::npos) {
        return "";
    }
    start += heading.size();
    // For the last section find returns npos. The count is then still larger than what is left,
    // and substr stops at the end of the text.
    return text.substr(start, text.find("\n.SH ", start) - start);
}

// The page is named without its ".1.in", which section() adds.
struct PhraseCase {
    std::string name;
    std::string page;
    std::string section;
    std::string phrase;
};
void PrintTo(const PhraseCase& c, std::ostream* out) {
    *out << c.name;
}

class ManualPage : public testing::TestWithParam<PhraseCase> {};

TEST_P(ManualPage, SaysItInItsSection) {
    const PhraseCase& c = GetParam();
    std::string text = section(c.page, c.section);
    // This must stop the test, or a missing section would be reported a second time as a missing
    // phrase.
    ASSERT_FALSE(text.empty()) << c.page << "(1) has no section " << c.section;
    // The search is exact, so a phrase that is wrapped over two source lines or has a font change
    // inside it is no longer found.
    EXPECT_NE(text.find(c.phrase), std::string::npos)
        << c.page << "(1), " << c.section << ": no \"" << c.phrase << "\"";
}

// The signal statuses follow the shell's rule of 128 plus the signal number: SIGHUP is 1 and gives
// 129, SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143.
INSTANTIATE_TEST_SUITE_P(
    Phrases, ManualPage,
    testing::Values(
        PhraseCase{"QuarvelCtrlC", "quarvel", "KEYS", "Ctrl+C"},
        PhraseCase{"QuarvelCtrlZ", "quarvel", "KEYS", "Ctrl+Z"},
        PhraseCase{"QuarvelCtrlD", "quarvel", "KEYS", "Ctrl+D"},
        PhraseCase{"QuarvelNoColor", "quarvel", "ENVIRONMENT", "NO_COLOR"},
        PhraseCase{"QuarvelUnknownTerm", "quarvel", "ENVIRONMENT",
                   "that terminfo does not know is taken for an xterm-like terminal"},
        PhraseCase{"QuarvelSigint", "quarvel", "EXIT STATUS", "130 after Ctrl+C or SIGINT"},
        PhraseCase{"QuarvelSigterm", "quarvel", "EXIT STATUS", "143 after SIGTERM"},
        PhraseCase{"QuarvelSighup", "quarvel", "EXIT STATUS", "129 after SIGHUP"},
        PhraseCase{"QuarvelPrinterCancel", "quarvel", "EXIT STATUS",
                   "answers a printer error with Cancel"},
        PhraseCase{"QuarvelPrinterQuestion", "quarvel", "OPTIONS",
                   "Retry, Cancel or Ignore (r/c/i)"},
        PhraseCase{"KorvathCtrlC", "korvath", "KEYS", "Ctrl+C"},
        PhraseCase{"KorvathCtrlZ", "korvath", "KEYS", "Ctrl+Z"},
        PhraseCase{"KorvathNoColor", "korvath", "ENVIRONMENT", "NO_COLOR"},
        PhraseCase{"KorvathUnknownTerm", "korvath", "ENVIRONMENT",
                   "that terminfo does not know is taken for an xterm-like terminal"},
        PhraseCase{"KorvathSigint", "korvath", "EXIT STATUS", "130 after Ctrl+C or SIGINT"},
        PhraseCase{"KorvathSigterm", "korvath", "EXIT STATUS", "143 after SIGTERM"},
        PhraseCase{"KorvathSighup", "korvath", "EXIT STATUS", "129 after SIGHUP"},
        PhraseCase{"TalvorFatalStop", "talvor", "EXIT STATUS", "1 after a fatal stop"},
        PhraseCase{"TalvorLongLine", "talvor", "DIAGNOSTICS", "is longer than 1024 characters!"}),
    test_support::CaseName());

}  // namespace
