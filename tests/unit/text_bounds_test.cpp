// Where a text begins and ends inside a run of printable bytes (text_bounds.h).
#include "quarvel/text_bounds.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Where a found text really begins and ends inside its run of printable bytes: a
// neighbouring byte that happens to be printable is no part of it.
struct BoundsCase {
    // Becomes the last part of the test's full name through the lambda at the end of the table, so
    // it must be unique within the table and use only characters GoogleTest accepts there:
    // letters, digits and underscores.
    std::string name;
    // The whole input, stray bytes included.
    std::string run;
    // Must be one contiguous piece of `run`, because the test cuts it out with `substr`. Where it
    // equals `run`, the row demands that nothing is trimmed.
    std::string text;  // what remains of the run
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BoundsCase. Without it a failure would show the parameter as a dump of the object's bytes.
void PrintTo(const BoundsCase& c, std::ostream* out) {
    *out << c.name;
}
class TextBounds : public testing::TestWithParam<BoundsCase> {};
TEST_P(TextBounds, LeaveOutTheStrayNeighbouringBytes) {
    const std::string& run = GetParam().run;
    quarvel::TextBounds bounds = quarvel::text_bounds(run);
    // Comes before the subtraction below: with start past end the length would turn into a huge
    // count, and `substr` would return everything up to the end of the run. Equal offsets pass, as
    // an empty text.
    ASSERT_LE(bounds.start, bounds.end);
    // `substr` clips a count that is too long, so an end of 12 for the 9 characters of "PCjr BIOS"
    // would otherwise still compare equal.
    ASSERT_LE(bounds.end, run.size());
    // The end is exclusive: "oRev 1.00.*" needs start 1 and end 10, which gives the 9 characters
    // of "Rev 1.00.".
    EXPECT_EQ(run.substr(bounds.start, bounds.end - bounds.start), GetParam().text);
}
// Many trimmed rows have a whole counterpart that limits the rule: "BIOSux" loses its small
// letters but "ROMs" keeps its own, and "0Die" loses its digit but "386SX" does not. In
// LengthByteDigit the stray '0' is byte 48, exactly the length of the text after it. In
// LengthByteCoincidence the leading 'I' is byte 73 and 73 characters follow, yet it belongs to the
// text. A change to the trimming should keep both sides of such pairs passing.
INSTANTIATE_TEST_SUITE_P(
    Runs, TextBounds,
    testing::Values(
        // Starts.
        BoundsCase{"KnownStartAfterAWord", "SoftwareIBM COMPATIBLE 486 BIOS",
                   "IBM COMPATIBLE 486 BIOS"},
        BoundsCase{"KnownStartAfterOneLetter", "YPhoenixBIOS Version 4.05",
                   "PhoenixBIOS Version 4.05"},
        BoundsCase{"KnownStartAfterACapital", "RAward Software", "Award Software"},
        BoundsCase{"KnownStartAfterCodeBytes", "Z)AMIBOOT ROM", "AMIBOOT ROM"},
        BoundsCase{"KnownStartAfterThreeBytes", "T+IAMIBOOT ROM", "AMIBOOT ROM"},
        BoundsCase{"KnownStartAfterADigit", "8AMIBOOT ROM", "AMIBOOT ROM"},
        BoundsCase{"KnownStartAfterADoubledText", "RREESSEERRVVEEDDIBM COMPATIBLE.*",
                   "IBM COMPATIBLE."},
        BoundsCase{"CopyrightAfterAByte", "xCopyright (C) 1991 Quarvel",
                   "Copyright (C) 1991 Quarvel"},
        BoundsCase{"LowerCaseBeforeACapitalisedWord", "oRev 1.00", "Rev 1.00"},
        BoundsCase{"LowerCaseBeforeCapitals", "rLEFT DRIVE", "LEFT DRIVE"},
        BoundsCase{"CapitalBeforeACapitalisedWord", "ETaper ENTREE pour garder",
                   "Taper ENTREE pour garder"},
        BoundsCase{"LengthByteDigit", "0Die Bildschirm Information dient nur zur Anzeige",
                   "Die Bildschirm Information dient nur zur Anzeige"},
        BoundsCase{"MarkThatCannotBeginAWord", "}Invalid configuration", "Invalid configuration"},
        BoundsCase{"ByteAndMarkBeforeAWord", "C;BIOS Version 3.20", "BIOS Version 3.20"},
        // Ends.
        BoundsCase{"KnownStartGluedToTheEnd", "IBM COMPATIBLEIBM IS A TRADEMARK OF IBM",
                   "IBM COMPATIBLE"},
        BoundsCase{"KnownStartAfterAFullStop", "(C)1994 American Megatrends Inc.AMIBIOSP",
                   "(C)1994 American Megatrends Inc."},
        BoundsCase{"CapitalisedWordGluedToCapitals", "IBM-Compatible BIOSParity Check 1",
                   "IBM-Compatible BIOS"},
        BoundsCase{"ByteAfterAFullStop", "IBM COMPATIBLE.*", "IBM COMPATIBLE."},
        BoundsCase{"CharacterAfterASentence", "VGA Compatible BIOS. 7", "VGA Compatible BIOS."},
        BoundsCase{"LowerCaseAfterCapitals", "IBM COMPATIBLE 286 BIOSux",
                   "IBM COMPATIBLE 286 BIOS"},
        BoundsCase{"MarkThatCannotEndAText", "PARITY CHECK 1+", "PARITY CHECK 1"},
        BoundsCase{"AmiBiosIdentifier", "AMIBIOSC0626{5*d{8", "AMIBIOSC0626"},
        BoundsCase{"BothEnds", "oRev 1.00.*", "Rev 1.00."},
        // Texts that stay whole.
        BoundsCase{"CopyrightSign", "(C)1985-1992,AMI", "(C)1985-1992,AMI"},
        BoundsCase{"CopyrightSignAfterTheWord", "Copyright(c)1984-89 Award Software Inc.",
                   "Copyright(c)1984-89 Award Software Inc."},
        BoundsCase{"MakerAfterTheCopyrightSign", "(C)AMI 11/11/1992", "(C)AMI 11/11/1992"},
        BoundsCase{"KnownStartAtTheStart", "AMIBIOSC0627", "AMIBIOSC0627"},
        BoundsCase{"NameWithKnownLetters", "DYNAMIC RAM", "DYNAMIC RAM"},
        BoundsCase{"NameWithFewLowerCase", "PCjr BIOS", "PCjr BIOS"},
        BoundsCase{"DigitsBeforeAWord", "386SX BIOS", "386SX BIOS"},
        BoundsCase{"WordAfterAnAbbreviation", "BIOS Ver. 2", "BIOS Ver. 2"},
        BoundsCase{"NumberAfterAWord", "Parity Check 1", "Parity Check 1"},
        BoundsCase{"PluralOfCapitals", "Shadow ROMs", "Shadow ROMs"},
        BoundsCase{"OneLetterWord", "A Phoenix BIOS", "A Phoenix BIOS"},
        BoundsCase{"LengthByteCoincidence",
                   "IBM COMPATIBLE IBM IS A TRADEMARK OF INTERNATIONAL BUSINESS MACHINES CORP.",
                   "IBM COMPATIBLE IBM IS A TRADEMARK OF INTERNATIONAL BUSINESS MACHINES CORP."},
        BoundsCase{"QuarvelNotice", "Copyright (C) 1991 Quarvel Project",
                   "Copyright (C) 1991 Quarvel Project"}),
    [](const testing::TestParamInfo<BoundsCase>& case_info) { return case_info.param.name; });

}  // namespace
