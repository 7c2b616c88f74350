// The program started headless, exporting every minute (the shortest interval the settings take),
// with its export (a full disk, a folder where the file belongs), its upload or its sound input
// failing: what a windowed operator would be shown as a balloon or on the status line comes on
// standard error, each failure with its local time, once while it repeats, and again once it
// changes. The programs run side by side, each for two
// export intervals of real time.

#include "tests/program/ProgramSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FtpServerProcess.h"
#include "tests/support/StandardErrorCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace program_test;

constexpr const char* ftpUser = "station";
constexpr const char* ftpPassword = "s3cret";
// Real milliseconds: how long a wait for what must not be printed lasts once the export or the
// upload that would print it has run.
constexpr int quietMs = 5000;
// A full disk: files cut short past this many bytes, below any document (its statistics alone
// take more) and above the two lines a station here prints.
constexpr rlim_t fullDiskBytes = 384;

// The time at the start of a printed line, read as local time; -1 when it is none.
std::time_t printedTime(const std::string& line) {
    std::tm local{};
    const char* end = ::strptime(line.c_str(), "%Y-%m-%d %H:%M:%S", &local);
    if (!end || *end != ' ')
        return -1;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// One program in a folder of its own with its settings, its standard error in a file.
struct Station {
    // With `fileSizeLimit`, the program's files are cut short past that many bytes, as on a full
    // disk (the system's limit on the size of a file, which the program keeps for its life).
    explicit Station(const std::string& settingsSql, const std::string& soundInput = "", rlim_t fileSizeLimit = 0)
        : program(folder) {
        UdpSocket destination;
        settings_test::runSqliteTool(
            folder.file("params.db"),
            settings_test::allTables() + settingsSql + "REPLACE INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);\n" +
                "REPLACE INTO misc (NAME,VALUE) VALUES ('EXPORT_KML',1);\n" +
                "REPLACE INTO misc (NAME,VALUE) VALUES ('EXPORT_KML_INTERVAL',1);\n" +
                "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1'," +
                std::to_string(destination.port()) + ",1,'local',0);\n");
        std::filesystem::create_directory(folder.file("kml_export"));
        if (!soundInput.empty())
            ::setenv("SONAVEL_INPUT", soundInput.c_str(), 1);
        started = std::time(nullptr);
        std::optional<testing_support::FileSizeLimit> limit;
        if (fileSizeLimit > 0)
            limit.emplace(fileSizeLimit);
        program.start("", folder.file("stderr"));
        ::unsetenv("SONAVEL_INPUT");
    }
    std::string exported() const { return folder.file("kml_export/aisQuaymorSnapshot.kml"); }
    std::vector<std::string> printed() const { return testing_support::timedLines(fileContent(folder.file("stderr"))); }
    // Waits (generously: the interval and far more) until the program has printed `count` lines.
    bool printedAtLeast(std::size_t count) const {
        return waitUntil([&] { return printed().size() >= count; }, exportIntervalMs + readyWithinMs);
    }
    // The printed lines without their times, each time checked: not before the program started,
    // not after now, and never going back.
    std::vector<std::string> printedTexts() const {
        std::vector<std::string> texts;
        std::time_t last = started;
        for (const std::string& line : printed()) {
            const std::time_t when = printedTime(line);
            EXPECT_GE(when, last) << line;
            EXPECT_LE(when, std::time(nullptr)) << line;
            last = when;
            texts.push_back(line.substr(20));
        }
        return texts;
    }

    // Two lines printed, the second an export interval (or more) after the first.
    void expectTheSecondAnIntervalLater() const {
        const std::vector<std::string> lines = printed();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_GE(printedTime(lines[1]) - printedTime(lines[0]), exportIntervalMs / 1000 - 1);
    }
    std::string standardError() const { return fileContent(folder.file("stderr")); }

    settings_test::TemporaryFolder folder;
    Program program;
    std::time_t started = 0;
};

std::string startOf(const std::string& text, std::size_t length) { return text.substr(0, length); }

TEST(HeadlessFailures, EachIsPrintedWithItsTimeOnceWhileItRepeatsAndAgainWhenItChanges) {
    // A UDP input of its own for each station, which listens and is not heard from.
    auto udpInput = [] {
        return "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',2,'MODE_CONFIG');\n"
               "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," +
               std::to_string(nettest::stationPort()) + ",'UDP_CONFIG');\n";
    };
    auto ftpSettings = [](std::uint16_t port, const char* password) {
        return "REPLACE INTO misc (NAME,VALUE) VALUES ('ENABLE_FTP',1);\n"
               "REPLACE INTO misc ([NAME],[DESC]) VALUES ('FTP_HOST','127.0.0.1');\n"
               "REPLACE INTO misc ([NAME],[DESC]) VALUES ('FTP_PORT','" +
               std::to_string(port) + "');\n" + "REPLACE INTO misc ([NAME],[DESC]) VALUES ('FTP_USER','" + ftpUser +
               "');\n" + "REPLACE INTO misc ([NAME],[DESC]) VALUES ('FTP_PASS','" + password + "');\n" +
               "REPLACE INTO misc ([NAME],[DESC]) VALUES ('FTP_RDIR','incoming');\n";
    };
    // One FTP server for each station that uploads.
    settings_test::TemporaryFolder ftpRoot;
    std::filesystem::create_directory(ftpRoot.file("incoming"));
    testing_support::FtpServerProcess keptServer(ftpRoot.path(), ftpUser, ftpPassword);
    auto goneServer = std::make_unique<testing_support::FtpServerProcess>(ftpRoot.path(), ftpUser, ftpPassword);
    ASSERT_TRUE(keptServer.listening());
    ASSERT_TRUE(goneServer->listening());

    // A sound input whose recording is missing, and a full disk under the export at both
    // intervals.
    settings_test::TemporaryFolder soundFolder;
    const std::string missingRecording = soundFolder.file("missing.wav");
    Station soundAndDiskFull("REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',5,'MODE_CONFIG');\n"
                             "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('WAVE_MAPPER',1,'SOUND_CONFIG');\n",
                             missingRecording, fullDiskBytes);
    // The full disk, then a folder where the export file belongs.
    Station diskFullThenFolder(udpInput(), "", fullDiskBytes);
    // An FTP server that refuses the password at both intervals.
    Station refusedTwice(udpInput() + ftpSettings(keptServer.port(), "wrong"));
    // The same, then the server gone.
    Station refusedThenGone(udpInput() + ftpSettings(goneServer->port(), "wrong"));

    std::vector<std::thread> plays;
    plays.emplace_back([&] {
        Station& station = soundAndDiskFull;
        // The sound input fails at the Start, the export at the first interval.
        ASSERT_TRUE(station.printedAtLeast(2)) << station.standardError();
        // The second interval fails alike, and nothing more is printed.
        std::this_thread::sleep_for(std::chrono::milliseconds(exportIntervalMs + quietMs));
        EXPECT_EQ(station.printedTexts(),
                  (std::vector<std::string>{"Cannot open " + missingRecording + ": " + std::strerror(ENOENT),
                                            "Can't write file " + station.exported() + "! (" + std::strerror(EFBIG) +
                                                ")"}));
        EXPECT_TRUE(std::filesystem::is_empty(station.folder.file("kml_export"))) << "nothing cut is left";
        // The export failed an interval after the Start.
        station.expectTheSecondAnIntervalLater();
    });
    plays.emplace_back([&] {
        Station& station = diskFullThenFolder;
        ASSERT_TRUE(station.printedAtLeast(1)) << station.standardError();
        std::filesystem::create_directory(station.exported());
        ASSERT_TRUE(station.printedAtLeast(2)) << station.standardError();
        EXPECT_EQ(station.printedTexts(),
                  (std::vector<std::string>{"Can't write file " + station.exported() + "! (" + std::strerror(EFBIG) + ")",
                                            "Can't open file " + station.exported() + " for writing! (" +
                                                std::strerror(EISDIR) + ")"}));
        station.expectTheSecondAnIntervalLater();
    });
    plays.emplace_back([&] {
        Station& station = refusedTwice;
        ASSERT_TRUE(station.printedAtLeast(1)) << station.standardError();
        // The second interval: the export is written anew (a file of its own), then uploaded.
        struct stat first{};
        ASSERT_EQ(::stat(station.exported().c_str(), &first), 0);
        ASSERT_TRUE(waitUntil(
            [&] {
                struct stat now{};
                return ::stat(station.exported().c_str(), &now) == 0 && now.st_ino != first.st_ino;
            },
            exportIntervalMs + readyWithinMs));
        std::this_thread::sleep_for(std::chrono::milliseconds(quietMs));
        const std::vector<std::string> texts = station.printedTexts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(startOf(texts[0], 23), "FTP login to 127.0.0.1 ");
        EXPECT_GT(texts[0].size(), 23u) << "the server's answer";
    });
    plays.emplace_back([&] {
        Station& station = refusedThenGone;
        ASSERT_TRUE(station.printedAtLeast(1)) << station.standardError();
        goneServer.reset();
        ASSERT_TRUE(station.printedAtLeast(2)) << station.standardError();
        const std::vector<std::string> texts = station.printedTexts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(startOf(texts[0], 23), "FTP login to 127.0.0.1 ");
        EXPECT_EQ(startOf(texts[1], 25), "FTP connect to 127.0.0.1 ");
    });
    for (std::thread& play : plays)
        play.join();

    for (Station* station : {&soundAndDiskFull, &diskFullThenFolder, &refusedTwice, &refusedThenGone})
        EXPECT_EQ(station->program.stopWith(SIGINT, readyWithinMs), 0);
}

} // namespace
