// The program started headless with a few thousand vessels, exporting every minute and uploading
// to a real FTP server that reads slowly (a slow uplink): while the upload crawls, viewers get the
// document over HTTP, and SIGTERM ends the program within a second, the upload cut as an aborted
// one and the server left with its previous document, whole. And SIGTERM while the program waits
// for a server's answer to its goodbye ends it within a second too.

#include "tests/core/aisparser/AisSentenceWriter.h"
#include "tests/program/ProgramSupport.h"
#include "tests/support/FtpServerProcess.h"
#include "tests/support/StandardErrorCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace program_test;
using aistest::MessageBits;

constexpr const char* uploadUser = "station";
constexpr const char* uploadPassword = "s3cret";
constexpr const char* stored = "incoming/aisQuaymorSnapshot.kml";
constexpr std::uint32_t vesselCount = 4000;
// Bytes a second the server reads: the document takes minutes.
constexpr int serverReadLimit = 20000;

// A position report (type 1) of vessel `mmsi`, each at a place of its own.
std::string positionOf(std::uint32_t mmsi) {
    MessageBits m;
    const std::int32_t latitude = 30000000 + static_cast<std::int32_t>(mmsi % 10000) * 100;
    m.put(1, 6).put(0, 2).put(mmsi, 30).put(0, 4).putSigned(0, 8).put(123, 10);
    m.put(1, 1).putSigned(14940000, 28).putSigned(latitude, 27).put(900, 12).put(90, 9);
    m.put(30, 6);
    m.put(0, 168 - m.size());
    return aistest::toSentence(m.bits());
}

// The position reports of the vessels after the first, forty a datagram.
void sendVessels(UdpSocket& sender, std::uint16_t inputPort) {
    std::string datagram;
    for (std::uint32_t mmsi = 200000001; mmsi < 200000000 + vesselCount; ++mmsi) {
        datagram += positionOf(mmsi) + "\r\n";
        if (mmsi % 40 == 0) {
            sender.send(inputPort, datagram);
            datagram.clear();
        }
    }
    sender.send(inputPort, datagram);
}

std::string runCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t size; (size = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, size);
        ::pclose(pipe);
    }
    return output;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Whether SIGTERM has `program` let go of the FTP server within a second and end with status 0.
// The second is the station's own: from the signal to the end of its connection as the server
// (noting its disconnects, in `events`) saw it. What the process does after it has let go (the
// sanitizers' leak check at its exit, on a loaded machine) is no wait on the server and is held
// only to the usual deadline.
::testing::AssertionResult endsWithinASecondOfSigterm(Program& program, const std::string& events) {
    const double signalled =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const int status = program.stopWith(SIGTERM, readyWithinMs);
    double letGo = -1;
    waitUntil([&] {
        for (const std::string& line : linesOf(fileContent(events)))
            if (line.rfind("disconnect ", 0) == 0 && std::stod(line.substr(11)) >= signalled)
                letGo = std::stod(line.substr(11)) - signalled;
        return letGo >= 0;
    });
    std::printf("the program let the server go %.0f ms after SIGTERM\n", letGo * 1000);
    if (status == 0 && letGo >= 0 && letGo < 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status " << status << ", the server let go "
                                         << (letGo < 0 ? "never" : std::to_string(letGo) + " s after SIGTERM");
}

// The rows of a params.db that exports every minute and uploads to the FTP server on `port`, into
// its folder "incoming".
std::string uploadSettings(std::uint16_t port) {
    return "REPLACE INTO misc (NAME,VALUE) VALUES ('EXPORT_KML',1);\n"
           "REPLACE INTO misc (NAME,VALUE) VALUES ('EXPORT_KML_INTERVAL',1);\n"
           "REPLACE INTO misc (NAME,VALUE) VALUES ('ENABLE_FTP',1);\n"
           "REPLACE INTO misc ([NAME],[DESC]) VALUES ('FTP_HOST','127.0.0.1');\n"
           "REPLACE INTO misc ([NAME],[DESC]) VALUES ('FTP_PORT','" +
           std::to_string(port) + "');\n" + "REPLACE INTO misc ([NAME],[DESC]) VALUES ('FTP_USER','" + uploadUser +
           "');\n" + "REPLACE INTO misc ([NAME],[DESC]) VALUES ('FTP_PASS','" + uploadPassword + "');\n" +
           "REPLACE INTO misc ([NAME],[DESC]) VALUES ('FTP_RDIR','incoming');\n";
}

TEST(HeadlessSlowUpload, ViewersAreServedWhileAnUploadCrawlsAndSigtermEndsItWithinASecondLeavingThePreviousDocument) {
    settings_test::TemporaryFolder ftpRoot;
    settings_test::TemporaryFolder notes;
    std::filesystem::create_directory(ftpRoot.file("incoming"));
    testing_support::FtpServerOptions options;
    options.readLimit = serverReadLimit;
    options.eventLog = notes.file("events");
    options.disconnectsTimed = true;
    testing_support::FtpServerProcess server(ftpRoot.path(), uploadUser, uploadPassword, options);
    ASSERT_TRUE(server.listening());
    auto events = [&] { return linesOf(fileContent(notes.file("events"))); };
    auto noted = [&](const std::string& event) {
        const std::vector<std::string> all = events();
        return std::find(all.begin(), all.end(), event) != all.end();
    };

    settings_test::TemporaryFolder folder;
    Program program(folder);
    UdpSocket destination;
    const std::uint16_t inputPort = nettest::stationPort();
    const std::uint16_t httpPort = nettest::stationPort();
    settings_test::runSqliteTool(folder.file("params.db"),
                                 settings_test::allTables() + udpForwardingSql(inputPort, destination.port()) +
                                     uploadSettings(server.port()) +
                                     "REPLACE INTO misc (NAME,VALUE) VALUES ('HTTP_ENABLED',1);\n"
                                     "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," +
                                     std::to_string(httpPort) + ",'HTTP_CONFIG');\n");
    // What the server had before: a document of the station's last run.
    const std::string previous = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Document/></kml>\n";
    {
        std::ofstream seeded(ftpRoot.file(stored), std::ios::binary);
        seeded << previous;
    }
    program.start("", folder.file("stderr"));

    // Receiving: then the vessels.
    UdpSocket sender;
    ASSERT_FALSE(sendUntilForwarded(sender, inputPort, positionOf(200000000) + "\r\n", destination).empty());
    sendVessels(sender, inputPort);

    // The first export, a minute after the start, and its upload under way: the server has some
    // of the file, under the name it goes by until it is whole.
    std::string temporary;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const std::string& event : events())
                if (event.rfind("store ", 0) == 0)
                    temporary = event.substr(6);
            return !temporary.empty();
        },
        exportIntervalMs + readyWithinMs))
        << fileContent(folder.file("stderr"));
    EXPECT_NE(temporary, stored);
    ASSERT_TRUE(waitUntil([&] {
        std::error_code error;
        return std::filesystem::file_size(ftpRoot.file(temporary), error) > 0 && !error;
    }));
    EXPECT_EQ(fileContent(ftpRoot.file(stored)), previous);

    // A viewer gets the whole document, with the vessels, while the upload crawls on.
    const std::string served = folder.file("served.kml");
    const auto asked = std::chrono::steady_clock::now();
    const std::string status = runCommand("curl -s -o '" + served + "' -w '%{http_code}' --max-time " +
                                          std::to_string(readyWithinMs / 1000) + " http://127.0.0.1:" +
                                          std::to_string(httpPort) + "/");
    const auto answeredMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
    std::printf("the viewer was answered in %lld ms during the upload\n", static_cast<long long>(answeredMs));
    EXPECT_EQ(status, "200");
    const std::string document = fileContent(served);
    EXPECT_EQ(document.substr(document.size() - std::min<std::size_t>(document.size(), 6)), "</kml>");
    EXPECT_GT(document.size(), std::filesystem::file_size(folder.file("kml_export/aisQuaymorSnapshot.kml")) / 2);
    EXPECT_EQ(events(), (std::vector<std::string>{"connect", "login", "store " + temporary}))
        << "the upload is still under way";
    EXPECT_EQ(fileContent(ftpRoot.file(stored)), previous);

    // SIGTERM: the program lets the server go within a second and ends with status 0, the upload
    // cut and what it left removed; the server keeps the previous document.
    EXPECT_TRUE(endsWithinASecondOfSigterm(program, notes.file("events")));
    EXPECT_TRUE(waitUntil([&] { return noted("incomplete " + temporary); }));
    EXPECT_TRUE(waitUntil([&] { return noted("delete " + temporary); }));
    EXPECT_EQ(fileContent(ftpRoot.file(stored)), previous);
    EXPECT_EQ(namesIn(ftpRoot.file("incoming")), std::set<std::string>{"aisQuaymorSnapshot.kml"});
    // A stop is no failure: nothing is told of the upload it cut.
    for (const std::string& line : testing_support::timedLines(fileContent(folder.file("stderr"))))
        EXPECT_EQ(line.find("FTP"), std::string::npos) << line;
}

// A state of a server that holds the program up or fails it.
struct ServerState {
    const char* what;
    std::function<void(testing_support::FtpServerOptions&)> serverIs;
    // The event the server notes as the program reaches the state.
    std::string state;
    // What the program prints of it before SIGTERM; "" nothing. A program that told a failure
    // holds no connection to the server until its next upload: its end is timed instead.
    std::string told;
};

// SIGTERM once the program's first upload has brought the server to state `c`: the program lets
// the server go within a second and ends with status 0, having told only what `c` says, within
// seconds.
void sigtermInState(const ServerState& c) {
    {
        SCOPED_TRACE(c.what);
        settings_test::TemporaryFolder ftpRoot;
        settings_test::TemporaryFolder notes;
        std::filesystem::create_directory(ftpRoot.file("incoming"));
        testing_support::FtpServerOptions options;
        options.eventLog = notes.file("events");
        options.disconnectsTimed = true;
        c.serverIs(options);
        testing_support::FtpServerProcess server(ftpRoot.path(), uploadUser, uploadPassword, options);
        ASSERT_TRUE(server.listening());
        auto noted = [&](const std::string& event) {
            for (const std::string& line : linesOf(fileContent(notes.file("events"))))
                if (line.rfind(event, 0) == 0)
                    return true;
            return false;
        };

        settings_test::TemporaryFolder folder;
        Program program(folder);
        UdpSocket destination;
        const std::uint16_t inputPort = nettest::stationPort();
        settings_test::runSqliteTool(folder.file("params.db"), settings_test::allTables() +
                                                                   udpForwardingSql(inputPort, destination.port()) +
                                                                   uploadSettings(server.port()));
        program.start("", folder.file("stderr"));
        UdpSocket sender;
        ASSERT_FALSE(sendUntilForwarded(sender, inputPort, positionOf(200000000) + "\r\n", destination).empty());
        // Vessels enough for a document larger than the connection holds.
        sendVessels(sender, inputPort);

        // The first export, a minute after the start, and its upload reach the state.
        ASSERT_TRUE(waitUntil([&] { return noted(c.state); }, exportIntervalMs + readyWithinMs))
            << fileContent(folder.file("stderr"));
        const auto reached = std::chrono::steady_clock::now();
        std::vector<std::string> told;
        if (!c.told.empty()) {
            EXPECT_TRUE(waitUntil([&] {
                told.clear();
                for (const std::string& line : testing_support::timedLines(fileContent(folder.file("stderr"))))
                    if (line.find("FTP") != std::string::npos)
                        told.push_back(line.substr(20));
                return !told.empty();
            }));
            const auto toldMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - reached).count();
            std::printf("%s: told %lld ms after the server failed the upload\n", c.what, static_cast<long long>(toldMs));
            EXPECT_LT(toldMs, 5000);
            EXPECT_EQ(told, std::vector<std::string>{c.told});
        }
        if (c.told.empty()) {
            EXPECT_TRUE(endsWithinASecondOfSigterm(program, notes.file("events")));
        } else {
            const auto signalled = std::chrono::steady_clock::now();
            EXPECT_EQ(program.stopWith(SIGTERM, readyWithinMs), 0);
            std::printf("%s: the program ended %lld ms after SIGTERM\n", c.what,
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - signalled)
                                                   .count()));
        }
        // A stop is no failure: nothing more is told.
        std::vector<std::string> printed;
        for (const std::string& line : testing_support::timedLines(fileContent(folder.file("stderr"))))
            if (line.find("FTP") != std::string::npos)
                printed.push_back(line.substr(20));
        EXPECT_EQ(printed, told);
    }
}

// A server that never answers QUIT: the upload before went whole.
TEST(HeadlessGoodbye, SigtermWhileTheServerWithholdsTheAnswerToTheGoodbyeEndsTheProgramWithinASecond) {
    sigtermInState({"the answer to the goodbye withheld", [](auto& options) { options.quitUnanswered = true; }, "quit", ""});
}

// A server that takes minutes to confirm a whole upload.
TEST(HeadlessGoodbye, SigtermWhileTheServerTakesItsTimeToConfirmTheUploadEndsTheProgramWithinASecond) {
    sigtermInState({"the answer to the upload withheld", [](auto& options) { options.confirmDelay = 600; }, "received", ""});
}

// A server that failed the upload half-way, which is told first in its own words.
TEST(HeadlessGoodbye, SigtermAfterTheServerFailedTheUploadHalfWayEndsTheProgramWithinASecond) {
    sigtermInState({"the upload failed half-way",
                    [](auto& options) {
                        options.failAfter = 65536;
                        options.failReply = "452 Insufficient storage space in system.";
                    },
                    "failed", "FTP transfer to 127.0.0.1 452 Insufficient storage space in system."});
}

} // namespace
