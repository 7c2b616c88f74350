// A station killed in the middle of an export leaves the export's temporary file in kml_export
// (".aisQuaymorSnapshot.kml." and eight characters, as docs/export.md names it); the next station
// started from the folder removes it, and the KMZ's, as soon as it holds the folder, and nothing
// else: not the export, not the user's files, not a link of a temporary's name nor what it leads
// to. The kill is the system's: a limit on the size of the files the station writes, past which
// a write ends the process (SIGXFSZ). It comes at the first export, a minute after the start.

#include "tests/program/ProgramSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace {

using namespace program_test;
namespace fs = std::filesystem;

// Below any document and above what the station writes before its first export.
constexpr rlim_t killedPastBytes = 384;

TEST(HeadlessLeftovers, WhatAStationKilledInTheMiddleOfAnExportLeftIsRemovedAtTheNextStartAndNothingElse) {
    settings_test::TemporaryFolder folder;
    settings_test::TemporaryFolder elsewhere;
    UdpSocket destination;
    UdpSocket sender;
    const std::uint16_t inputPort = nettest::stationPort();
    settings_test::runSqliteTool(
        folder.file("params.db"),
        settings_test::allTables() + udpForwardingSql(inputPort, destination.port()) +
            "REPLACE INTO misc (NAME,VALUE) VALUES ('EXPORT_KML',1);\n"
            "REPLACE INTO misc (NAME,VALUE) VALUES ('EXPORT_KML_INTERVAL',1);\n");
    const std::string exports = folder.file("kml_export");
    fs::create_directory(exports);
    std::ofstream(exports + "/aisQuaymorSnapshot.kml") << "the last export\n";

    Program killed(folder);
    killed.fileSizeLimit = killedPastBytes;
    killed.start("", folder.file("killed.txt"));
    ASSERT_EQ(killed.endsWithin(exportIntervalMs + readyWithinMs), 128 + SIGXFSZ) << fileContent(folder.file("killed.txt"));
    const std::regex temporary(R"(\.aisQuaymorSnapshot\.km[lz]\.[0-9a-z]{8})");
    std::string leftover;
    for (const std::string& name : namesIn(exports))
        if (std::regex_match(name, temporary))
            leftover = name;
    ASSERT_FALSE(leftover.empty()) << "the killed export left its temporary";
    EXPECT_EQ(fs::file_size(exports + "/" + leftover), killedPastBytes) << "cut in the middle";
    EXPECT_EQ(fileContent(exports + "/aisQuaymorSnapshot.kml"), "the last export\n");

    // What the folder holds besides: the KMZ's leftover (as a station would name it), and what is
    // not the station's to remove.
    std::ofstream(exports + "/.aisQuaymorSnapshot.kmz.0123abcd") << "cut";
    std::ofstream(exports + "/notes.txt") << "the user's\n";
    std::ofstream(exports + "/.aisQuaymorSnapshot.kml.notmine") << "a name alike, not the station's\n";
    std::ofstream(elsewhere.file("target.txt")) << "led to\n";
    fs::create_symlink(elsewhere.file("target.txt"), exports + "/.aisQuaymorSnapshot.kml.linkhere");
    const std::set<std::string> kept = {"aisQuaymorSnapshot.kml", "notes.txt", ".aisQuaymorSnapshot.kml.notmine",
                                        ".aisQuaymorSnapshot.kml.linkhere"};

    Program next(killed, Program::SameFile{});
    next.start("", folder.file("next.txt"));
    ASSERT_TRUE(waitUntil([&] { return fileContent(folder.file("quaymor.lock")) == std::to_string(next.pid()) + "\n"; }))
        << fileContent(folder.file("next.txt"));
    EXPECT_TRUE(waitUntil([&] { return namesIn(exports) == kept; })) << "left: " << [&] {
        std::string names;
        for (const std::string& name : namesIn(exports))
            names += name + " ";
        return names;
    }();
    // The station goes on as ever: it forwards.
    const std::string sentence = withChecksum("AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0") + "\r\n";
    EXPECT_EQ(sendUntilForwarded(sender, inputPort, sentence, destination), sentence);
    EXPECT_EQ(fileContent(elsewhere.file("target.txt")), "led to\n");
    EXPECT_EQ(fileContent(exports + "/notes.txt"), "the user's\n");
    EXPECT_EQ(next.stopWith(SIGTERM, readyWithinMs), 0);
    EXPECT_EQ(fileContent(folder.file("next.txt")), "");
}

} // namespace
