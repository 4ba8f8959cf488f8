// The one table of makers' names (maker_names.h), as its two readings find them: the facts'
// first name of a text, and the maker a notice names.
#include "quarvel/maker_names.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "support/case_name.h"

namespace {

// An empty named_in or first means that reading finds no maker, which is a valid result and not a
// missing value.
struct NamedCase {
    std::string name;
    std::string text;
    std::string named_in;  // maker_named_in
    std::string first;     // first_maker_named
};
// gtest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// NamedCase. Without it a failure would dump the bytes of the object.
void PrintTo(const NamedCase& c, std::ostream* out) {
    *out << c.name;
}
class MakerNames : public testing::TestWithParam<NamedCase> {};
// One text goes through both functions, so a row shows where they part: "IBM COMPATIBLE" gives ""
// from maker_named_in and "IBM" from first_maker_named.
TEST_P(MakerNames, AreReadByEachReadingsRules) {
    EXPECT_EQ(quarvel::maker_named_in(GetParam().text), GetParam().named_in);
    EXPECT_EQ(quarvel::first_maker_named(GetParam().text), GetParam().first);
}
INSTANTIATE_TEST_SUITE_P(
    Texts, MakerNames,
    testing::Values(
        NamedCase{"HewlettPackard", "Copyright (C) 1992 Hewlett-Packard Company", "HP", "HP"},
        NamedCase{"ChipsAndTechnologies", "(C)Copyright Chips & Technologies, Inc.", "C&T", "C&T"},
        NamedCase{"IbmForCompatibility", "IBM COMPATIBLE", "", "IBM"},
        NamedCase{"IbmsOwnNotice", "COPR. IBM 1981", "IBM", "IBM"},
        NamedCase{"AmiBios", "AMIBIOS", "AMI", "AMI"},
        NamedCase{"LowerCase", "american megatrends", "", "AMI"},
        NamedCase{"ShortNameGluedToCapitals", "AwardBIOS", "", "Award"},
        NamedCase{"ShortNameGluedToItsLongOne", "AMIAmerican", "AMI", "AMI"},
        NamedCase{"BiosMakerBeforeItsLicensee", "(C)1993, Intel Corporation, American Megatrends",
                  "AMI", "Intel"},
        NamedCase{"AcerIncorporated", "Acer Incorporated", "Acer", "Acer"},
        NamedCase{"DellAlone", "Dell", "", "Dell"},
        NamedCase{"ANameOnlyNoticesKnow", "SAMSUNG", "Samsung", ""},
        NamedCase{"NoMaker", "Memory test", "", ""}),
    test_support::CaseName());

// Samsung has a tier too, although first_maker_named does not find it in the table of texts above.
TEST(MakerTiers, AreTheMakersOwn) {
    EXPECT_EQ(quarvel::tier_of("AMI"), quarvel::MakerTier::bios_maker);
    EXPECT_EQ(quarvel::tier_of("IBM"), quarvel::MakerTier::machine_maker);
    EXPECT_EQ(quarvel::tier_of("Microsoft"), quarvel::MakerTier::part_maker);
    EXPECT_EQ(quarvel::tier_of("Samsung"), quarvel::MakerTier::machine_maker);
    EXPECT_EQ(quarvel::tier_of("Micoms System"), quarvel::MakerTier::machine_maker);
}

TEST(MakerNameTable, EachNameIsReadAndEachMakerHasOneTier) {
    std::map<std::string, quarvel::MakerTier> tiers;
    for (const quarvel::MakerName& name : quarvel::maker_name_table()) {
        // A row that is both unread and unnamed would be found by neither reading, so it could
        // never have an effect.
        EXPECT_TRUE(name.facts != quarvel::FactsMatch::unread ||
                    name.named_in != quarvel::NamedIn::unnamed)
            << name.text;
        // emplace leaves an existing key alone, so the first row of a maker sets its tier and it
        // points to that one. Each later row of the maker is compared with it.
        auto [it, added] = tiers.emplace(std::string(name.maker), name.tier);
        EXPECT_EQ(it->second, name.tier) << name.text;
    }
}

}  // namespace
