// DOS file names on the Unix file system: look-up without regard to letter case, renames
// and whole-file writes that replace an older file in any letter case, and command names
// found the same way.
#include "host/files.h"

#include "host/channel.h"
#include "host/file_lookup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/headless_rig.h"

namespace {

namespace fs = std::filesystem;
using test_support::HeadlessRig;
using test_support::TempDir;

std::set<std::string> files_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

struct LookUpCase {
    const char* what;
    std::vector<std::string> files;
    std::string looked_up;
    std::optional<std::string> found;
};

void PrintTo(const LookUpCase& c, std::ostream* out) {
    *out << c.what;
}

class DosLookUp : public testing::TestWithParam<LookUpCase> {};

TEST_P(DosLookUp, FindsTheFileWithoutRegardToLetterCase) {
    TempDir dir;
    for (const std::string& file : GetParam().files) {
        dir.write(file, file);
    }
    std::optional<fs::path> found = host::find_in_directory(dir.path(), GetParam().looked_up);
    if (!GetParam().found) {
        EXPECT_FALSE(found) << found->string();
        EXPECT_EQ(host::dos_path(GetParam().looked_up),
                  fs::path(host::disk_name(GetParam().looked_up)));  // to create
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->filename().string(), *GetParam().found);
    EXPECT_EQ(host::dos_path(GetParam().looked_up), *GetParam().found);
}

// A file named with its directory is that file, also when it exists: a whole-file write
// replaces it there and puts nothing into the current directory.
TEST(DosPath, ANameWithADirectoryIsThatFile) {
    TempDir dir;
    dir.write("demo.rom", "old");
    fs::path target = dir.path() / "demo.rom";
    EXPECT_EQ(host::dos_path(target.string()), target);
    std::set<std::string> here = files_in(".");
    ASSERT_TRUE(host::write_file_whole(target.string(), "new"));
    EXPECT_EQ(dir.read("demo.rom"), "new");
    EXPECT_EQ(files_in("."), here);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosLookUp,
    testing::Values(
        LookUpCase{
            "upper case file, lower case name", {"QUARVEL.DBA"}, "quarvel.dba", "QUARVEL.DBA"},
        LookUpCase{"mixed case", {"Quarvel1.Scr"}, "QUARVEL1.SCR", "Quarvel1.Scr"},
        LookUpCase{
            "the exact name wins", {"quarvel.dba", "QUARVEL.DBA"}, "QUARVEL.DBA", "QUARVEL.DBA"},
        // Among several that differ only in case the same one is taken every time.
        LookUpCase{
            "several in other cases", {"Quarvel.dba", "QUARVEL.dba"}, "quarvel.DBA", "QUARVEL.dba"},
        LookUpCase{"a longer name is another file", {"quarvel.dbak"}, "quarvel.dba", std::nullopt},
        // CP437 82h is "é" (C3h A9h in UTF-8), 90h is "É" (C3h 89h).
        LookUpCase{"only ASCII letters fold", {"\xC3\x89.TXT"}, "\x82.txt", std::nullopt},
        LookUpCase{"a CP437 name finds its UTF-8 file",
                   {"\xC3\xA9t\xC3\xA9.ROM"},
                   "\x82T\x82.rom",
                   "\xC3\xA9t\xC3\xA9.ROM"},
        LookUpCase{"and a file named with the raw CP437 bytes",
                   {"\x82t\x82.rom"},
                   "\x82T\x82.ROM",
                   "\x82t\x82.rom"},
        LookUpCase{"the UTF-8 form wins over the raw one",
                   {"\x82t\x82.rom", "\xC3\xA9t\xC3\xA9.rom"},
                   "\x82t\x82.rom",
                   "\xC3\xA9t\xC3\xA9.rom"},
        LookUpCase{"also in other letters",
                   {"\x82t\x82.ROM", "\xC3\xA9T\xC3\xA9.rom"},
                   "\x82t\x82.rom",
                   "\xC3\xA9T\xC3\xA9.rom"}),
    test_support::CaseName());

TEST(DosRename, ReplacesAnOlderFileOfTheNewNameInAnyLetterCase) {
    TempDir dir;
    dir.write("all_64k.rom", "new image");
    dir.write("MINE.ROM", "old image");
    EXPECT_TRUE(host::rename_replacing("ALL_64K.ROM", "Mine.rom"));
    EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"Mine.rom"});
    EXPECT_EQ(dir.read("Mine.rom"), "new image");
}

// A name typed in CP437 is written as UTF-8, and replaces an older file of that name in
// either form, so `ls` shows "été.rom".
TEST(DosRename, ACp437NameIsUtf8OnTheDiskAndReplacesEitherForm) {
    for (const char* older :
         {"\x82t\x82.ROM", "\xC3\xA9t\xC3\xA9.rom", static_cast<const char*>(nullptr)}) {
        TempDir dir;
        dir.write("ALL_64K.ROM", "new image");
        if (older != nullptr) {
            dir.write(older, "old image");
        }
        EXPECT_TRUE(host::rename_replacing("ALL_64K.ROM", "\x82t\x82.rom"));
        EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"\xC3\xA9t\xC3\xA9.rom"});
        EXPECT_EQ(dir.read("\xC3\xA9t\xC3\xA9.rom"), "new image");
    }
}

// The same for the files a program writes and reads through its channels and streams.
TEST(DosWrite, ACp437NameIsWrittenAndReadAsUtf8) {
    TempDir dir;
    EXPECT_TRUE(
        host::write_file_whole("\x9A"
                               "bc.TXT",
                               "whole"));  // 9Ah is "Ü"
    EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"\xC3\x9C"
                                                          "bc.TXT"});
    EXPECT_EQ(host::dos_path("\x9A"
                             "BC.txt"),
              fs::path("\xC3\x9C"
                       "bc.TXT"));
    auto channel = host::TextChannel::open_file("\x81.txt", true);  // 81h is "ü"
    ASSERT_TRUE(channel);
    ASSERT_TRUE(channel->close());
    EXPECT_TRUE(fs::exists(dir.path() / "\xC3\xBC.txt"));
}

TEST(DosRename, ToItsOwnNameInOtherLettersKeepsTheFile) {
    TempDir dir;
    dir.write("mine.rom", "image");
    EXPECT_TRUE(host::rename_replacing("mine.rom", "MINE.ROM"));
    EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"MINE.ROM"});
    EXPECT_EQ(dir.read("MINE.ROM"), "image");
}

TEST(DosRename, AMissingFileIsReportedByNameAndTheOlderFileKept) {
    TempDir dir;
    dir.write("KEEP.ROM", "kept");
    base::Result<void> renamed = host::rename_replacing("ALL_64K.ROM", "keep.rom");
    ASSERT_FALSE(renamed);
    const std::string& message = renamed.error().message;
    EXPECT_NE(message.find("ALL_64K.ROM"), std::string::npos) << message;
    EXPECT_EQ(dir.read("KEEP.ROM"), "kept");  // a rename that fails deletes nothing
}

TEST(DosWrite, AWholeFileReplacesTheOlderOneAndLeavesNothingElse) {
    TempDir dir;
    dir.write("ALL_64K.ROM", "older");
    EXPECT_TRUE(host::write_file_whole("all_64k.rom", "newer"));
    EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"ALL_64K.ROM"});
    EXPECT_EQ(dir.read("ALL_64K.ROM"), "newer");
}

// A command name is found as DOS finds it, without regard to letter case, on PATH.
TEST(DosCommand, TheNameFindsTheProgramInAnyLetterCase) {
    TempDir dir;
    fs::create_directory(dir.path() / "bin");
    dir.write("bin/qv_probe", "#!/bin/sh\nprintf '%s|' \"$@\" > ran.txt\nexit 4\n");
    fs::permissions(dir.path() / "bin/qv_probe", fs::perms::owner_all);
    std::string saved_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", ((dir.path() / "bin").string() + ":" + saved_path).c_str(), 1);
    HeadlessRig rig;
    int status = rig.host.run_command("QV_PROBE first second");
    setenv("PATH", saved_path.c_str(), 1);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(dir.read("ran.txt"), "first|second|");
    EXPECT_EQ(rig.host.read_memory(0x0000, 0x046B), 4);  // the capture status byte
    EXPECT_EQ(rig.keys.releases, 1);                     // the terminal was handed over
}

// A command's output does not reach the program's standard output or error (the
// terminal, whose normal screen would show it after the program ends); its last line is
// kept, in CP437.
TEST(DosCommand, WhatTheCommandWritesIsKeptFromTheTerminal) {
    TempDir dir;
    std::fflush(stdout);
    std::fflush(stderr);
    int saved_out = dup(STDOUT_FILENO);
    int saved_err = dup(STDERR_FILENO);
    int file = open("seen.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDOUT_FILENO);
    dup2(file, STDERR_FILENO);
    close(file);
    HeadlessRig rig;
    int status =
        rig.host.run_command("printf 'first\\n'; printf 'd\\303\\251j\\303\\240\\tvu\\n\\n' >&2");
    std::string after_nothing_said;
    rig.host.run_command("true");
    after_nothing_said = rig.host.command_message();
    dup2(saved_out, STDOUT_FILENO);
    dup2(saved_err, STDERR_FILENO);
    close(saved_out);
    close(saved_err);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("seen.txt"), "");
    EXPECT_EQ(after_nothing_said, "");
    rig.host.run_command("echo 'the last line'; echo; echo '  '");
    EXPECT_EQ(rig.host.command_message(), "the last line");
    rig.host.run_command("printf 'd\\303\\251j\\303\\240\\tvu\\342\\202\\254\\377\\n'");
    EXPECT_EQ(rig.host.command_message(), "d\x82j\x85 vu??");  // no CP437 euro; FFh is not UTF-8
}

}  // namespace
