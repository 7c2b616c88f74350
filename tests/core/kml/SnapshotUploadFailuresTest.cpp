// Servers that fail half-way through an upload, as an operator meets them: killed and started
// again, out of room or aborting with their reply on the control connection, refusing a rename
// once, taking their time to confirm. Each failure is told within seconds in the server's words,
// the exports keep their schedule meanwhile, the next upload goes whole, no temporary file stays
// once renames work, and a stop in each state ends the station's threads within two seconds.

#include "FtpUploadSupport.h"
#include "HttpTestSupport.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace kml_test;

namespace {

constexpr const char* uploadedKml = "incoming/aisQuaymorSnapshot.kml";
constexpr auto toldWithin = std::chrono::seconds(5);
constexpr auto stoppedWithin = std::chrono::seconds(2);

using Clock = std::chrono::steady_clock;

long long millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Waits until `holds` is true.
bool waitFor(const std::function<bool()>& holds) {
    const auto until = Clock::now() + testing_support::mustHappenWithin;
    while (!holds() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return holds();
}

// A station exporting a large KML every minute on the virtual clock and uploading it to `server`.
class HalfWayTest : public StationFixture {
protected:
    void uploadTo(const FtpServer& server) {
        {
            std::lock_guard lock(station->vessels.mutex());
            station->vessels.vessels().clear();
        }
        exportEveryMinuteTo(*station, server);
        // A megabyte or so: larger than the connection holds.
        addManyVessels(*station, 3000);
        station->publishSettings();
        station->snapshotThread->Start();
        ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    }
    // An export interval passes, with a vessel more heard: the thread writes the new document and
    // sleeps again, whatever the upload does. Gives the document written.
    std::string nextExport() {
        addVessel(makeVessel(300000000 + ++exports_, "ONE MORE"));
        const std::uint64_t begun = clock->waitsBegun();
        const std::string before = exportFile();
        clock->advance(60000);
        EXPECT_TRUE(clock->awaitWaitsBegun(begun + 1, 5000)) << "the export waited for the upload";
        const std::string written = exportFile();
        EXPECT_NE(written, before) << "export " << exports_ << " rewrote the file";
        return written;
    }
    std::string exportFile() const { return readFile(folder.file("kml_export/aisQuaymorSnapshot.kml")); }
    // Waits for a balloon beginning with `start`; gives its text, "" for none within `limit`.
    std::string awaitBalloon(const std::string& start, Clock::duration limit = testing_support::mustHappenWithin) {
        const auto until = Clock::now() + limit;
        do {
            for (const auto& [text, title] : balloons())
                if (text.rfind(start, 0) == 0)
                    return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (Clock::now() < until);
        return "";
    }
    // Stops the station's threads; how long that took.
    long long stopTook() {
        const auto stopped = Clock::now();
        station->snapshotThread->TerminateAndWaitFor();
        return millisecondsSince(stopped);
    }
public:
    // Waits until `server` has some of the upload of `name`.
    static bool awaitUploadUnderWay(const FtpServer& server, const std::string& name) {
        const auto until = Clock::now() + testing_support::mustHappenWithin;
        std::error_code noFile;
        while (Clock::now() < until) {
            if (std::filesystem::file_size(server.file(name), noFile) > 0 && !noFile)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
protected:
    static std::size_t countOf(const std::vector<std::string>& events, const std::string& start) {
        std::size_t count = 0;
        for (const std::string& event : events)
            count += event.rfind(start, 0) == 0;
        return count;
    }
    static void printCounts(const char* what, const FtpServer& server, int exports) {
        const std::vector<std::string> events = server.events();
        std::string names;
        for (const std::string& name : namesIn(server.file("incoming")))
            names += " " + name;
        std::printf("%s: %d exports; server: %zu stores, %zu whole, %zu cut, %zu renames; holds%s\n", what, exports,
                    countOf(events, "store "), countOf(events, "received "), countOf(events, "incomplete "),
                    countOf(events, "rename incoming/"), names.c_str());
    }

    int exports_ = 0;
};

struct HalfWayCase {
    const char* what;
    testing_support::FtpServerOptions options;
    // What the server does half-way, once the first upload is under way; the moment of the
    // failure, from which it must be told.
    std::function<Clock::time_point(FtpServer&, const std::string& temporary)> fails;
    // The failure told; "" for one whose start is enough (the system's words for a server gone).
    std::string told;
};

testing_support::FtpServerOptions failingWith(const std::string& reply) {
    testing_support::FtpServerOptions options;
    options.failAfter = 65536;
    options.failReply = reply;
    return options;
}

Clock::time_point whenNoted(FtpServer& server, const std::string&) {
    EXPECT_TRUE(server.awaitEvent("failed"));
    return Clock::now();
}

std::vector<HalfWayCase> failingCases() {
    testing_support::FtpServerOptions slow;
    slow.readLimit = 40000;
    return {
        {"killed mid-upload and started again", slow,
         [](FtpServer& server, const std::string& temporary) {
             EXPECT_TRUE(HalfWayTest::awaitUploadUnderWay(server, temporary));
             const auto killed = Clock::now();
             EXPECT_TRUE(server.killAndRestart());
             return killed;
         },
         ""},
        {"452 half-way", failingWith("452 Insufficient storage space in system."), whenNoted,
         "FTP transfer to 127.0.0.1 452 Insufficient storage space in system."},
        {"426 half-way", failingWith("426 Connection closed; transfer aborted."), whenNoted,
         "FTP transfer to 127.0.0.1 426 Connection closed; transfer aborted."},
    };
}

} // namespace

// The failure is told within seconds, in the server's words where it gave some; the export falls
// due meanwhile and is written on schedule; the next upload goes whole under the temporary name
// and leaves nothing else on the server; a stop in the failing state ends the threads at once.
TEST_F(HalfWayTest, AServerFailingHalfWayIsToldAtOnceAndTheNextUploadGoesWhole) {
    for (const HalfWayCase& c : failingCases()) {
        for (const bool stopInTheFailure : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (stopInTheFailure ? ", stopped in the failure" : ""));
            shell::NotificationArea::current().clearRequests();
            FtpServer server(c.options);
            ASSERT_TRUE(server.started());
            uploadTo(server);
            exports_ = 0;
            const std::string first = nextExport();
            ASSERT_TRUE(waitFor([&] { return !server.stored().empty(); }));
            const std::string temporary = server.stored()[0];
            ASSERT_TRUE(isTemporaryOf(temporary, uploadedKml, true)) << temporary;
            const auto failed = c.fails(server, temporary);
            if (stopInTheFailure) {
                const long long took = stopTook();
                std::printf("%s: stopped in %lld ms\n", c.what, took);
                EXPECT_LT(took, std::chrono::milliseconds(stoppedWithin).count());
                continue;
            }
            // The next export falls due meanwhile and is written on schedule.
            const std::string second = nextExport();
            const std::string told = awaitBalloon("FTP transfer to ");
            const long long toldAfter = millisecondsSince(failed);
            std::printf("%s: told in %lld ms: %s\n", c.what, toldAfter, told.c_str());
            EXPECT_LT(toldAfter, std::chrono::milliseconds(toldWithin).count());
            if (c.told.empty())
                EXPECT_EQ(told.rfind("FTP transfer to 127.0.0.1 ", 0), 0u) << told;
            else
                EXPECT_EQ(told, c.told);

            // That export goes up whole under the temporary name, which is told once.
            EXPECT_TRUE(server.awaitEvent("rename " + temporary + " " + uploadedKml));
            EXPECT_TRUE(waitFor([&] { return readFile(server.file(uploadedKml)) == second; }));
            EXPECT_EQ(namesIn(server.file("incoming")), std::set<std::string>{"aisQuaymorSnapshot.kml"});
            EXPECT_EQ(awaitBalloon("FTP upload to 127.0.0.1 works again"), "FTP upload to 127.0.0.1 works again");
            const long long took = stopTook();
            EXPECT_LT(took, std::chrono::milliseconds(stoppedWithin).count());
            printCounts(c.what, server, exports_);
            EXPECT_NE(first, second);
        }
    }
}

// A server that confirms an upload 20 s after its data ended (it checks or moves it first): the
// upload counts as whole, the export due meanwhile is written on schedule and goes up after it, and
// a stop while the station waits for the answer ends the threads at once.
TEST_F(HalfWayTest, AServerSlowToConfirmGetsItsAnswerAwaitedAndTheExportsKeepTheirSchedule) {
    testing_support::FtpServerOptions options;
    options.confirmDelay = 20;
    for (const bool stopWhileAwaited : {true, false}) {
        SCOPED_TRACE(stopWhileAwaited ? "stopped while the answer is awaited" : "answered");
        shell::NotificationArea::current().clearRequests();
        FtpServer server(options);
        ASSERT_TRUE(server.started());
        uploadTo(server);
        exports_ = 0;
        nextExport();
        ASSERT_TRUE(waitFor([&] { return !server.stored().empty(); }));
        const std::string temporary = server.stored()[0];
        ASSERT_TRUE(server.awaitEvent("received " + temporary));
        const auto dataEnded = Clock::now();
        if (stopWhileAwaited) {
            const long long took = stopTook();
            std::printf("stopped %lld ms into the wait for the answer\n", took);
            EXPECT_LT(took, std::chrono::milliseconds(stoppedWithin).count());
            EXPECT_FALSE(server.noted("rename " + temporary + " " + uploadedKml));
            continue;
        }
        const std::string second = nextExport();
        EXPECT_TRUE(server.awaitEvent("rename " + temporary + " " + uploadedKml));
        std::printf("the answer came and the rename went %lld ms after the data ended\n", millisecondsSince(dataEnded));
        // The export written meanwhile goes up after it, as slowly confirmed.
        EXPECT_TRUE(waitFor([&] { return readFile(server.file(uploadedKml)) == second; }));
        EXPECT_EQ(namesIn(server.file("incoming")), std::set<std::string>{"aisQuaymorSnapshot.kml"});
        for (const auto& [text, title] : balloons())
            EXPECT_EQ(text.find("FTP transfer"), std::string::npos) << text;
        EXPECT_LT(stopTook(), std::chrono::milliseconds(stoppedWithin).count());
        printCounts("226 20 s late", server, exports_);
        EXPECT_EQ(server.stored(), std::vector<std::string>(2, temporary));
    }
}

// One refused rename counts for that upload alone: it goes straight under the document's name,
// its temporary file removed, nothing told; the next upload goes under the temporary name again.
// A stop while the refused upload goes straight ends the threads at once.
TEST_F(HalfWayTest, ARenameRefusedOnceCountsForThatUploadAlone) {
    testing_support::FtpServerOptions options;
    options.renameRefusal = "550 Not enough privileges.";
    options.renameRefusals = 1;
    for (const bool stopWhileDirect : {true, false}) {
        SCOPED_TRACE(stopWhileDirect ? "stopped while it goes straight" : "not stopped");
        shell::NotificationArea::current().clearRequests();
        FtpServer server(options);
        ASSERT_TRUE(server.started());
        uploadTo(server);
        exports_ = 0;
        const std::string first = nextExport();
        ASSERT_TRUE(server.awaitEvent("rename refused"));
        if (stopWhileDirect) {
            const long long took = stopTook();
            std::printf("stopped %lld ms after the refused rename\n", took);
            EXPECT_LT(took, std::chrono::milliseconds(stoppedWithin).count());
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return server.stored().size() == 2; }));
        EXPECT_TRUE(waitFor([&] { return readFile(server.file(uploadedKml)) == first; }));
        const std::string second = nextExport();
        ASSERT_TRUE(waitFor([&] { return server.stored().size() == 3; }));
        const std::vector<std::string> stored = server.stored();
        EXPECT_TRUE(isTemporaryOf(stored[0], uploadedKml, true)) << stored[0];
        EXPECT_EQ(stored, (std::vector<std::string>{stored[0], uploadedKml, stored[0]}));
        EXPECT_TRUE(server.noted("delete " + stored[0]));
        EXPECT_TRUE(server.awaitEvent("rename " + stored[0] + " " + uploadedKml));
        EXPECT_TRUE(waitFor([&] { return readFile(server.file(uploadedKml)) == second; }));
        EXPECT_EQ(namesIn(server.file("incoming")), std::set<std::string>{"aisQuaymorSnapshot.kml"});
        EXPECT_TRUE(balloons().empty()) << balloons()[0].first;
        EXPECT_LT(stopTook(), std::chrono::milliseconds(stoppedWithin).count());
        printCounts("rename refused once", server, exports_);
    }
}

// A server that refuses both the rename and the removal: each upload tries the temporary name
// again, replacing the file it left; after several refusals in a row uploads go straight under the
// document's name, told once; an hour on, the temporary name is tried again, and once the rename
// works the file left is gone, which is told once too.
TEST_F(HalfWayTest, RenamesRefusedInARowSendUploadsStraightForAnHourAndTheLeftoverGoesOnceRenamesWork) {
    testing_support::FtpServerOptions options;
    options.renameRefusal = "550 Not enough privileges.";
    options.renameRefusals = 3;
    options.deleteRefused = true;
    FtpServer server(options);
    ASSERT_TRUE(server.started());
    uploadTo(server);
    const std::string straight = "FTP server 127.0.0.1 refused the rename (RNFR: 550 Not enough privileges.): "
                                 "uploads now go straight to incoming/aisQuaymorSnapshot.kml, which a reader may "
                                 "find part-written while one goes";
    std::string temporary;
    for (std::size_t upload = 1; upload <= 4; ++upload) {
        const std::string exported = nextExport();
        EXPECT_TRUE(waitFor([&] { return readFile(server.file(uploadedKml)) == exported; })) << upload;
        temporary = server.stored()[0];
        EXPECT_TRUE(isTemporaryOf(temporary, uploadedKml, true)) << temporary;
        // The file left by the refused rename stays, refused its removal, until renames work.
        EXPECT_EQ(namesIn(server.file("incoming")),
                  (std::set<std::string>{"aisQuaymorSnapshot.kml", temporary.substr(9)}))
            << upload;
        // Told once the third in a row was refused.
        std::vector<std::string> told;
        for (const auto& [text, title] : balloons())
            told.push_back(text);
        EXPECT_EQ(told, upload < 3 ? std::vector<std::string>{} : std::vector<std::string>{straight}) << upload;
    }
    // Two stores for each of the first three, the fourth straight to the name.
    EXPECT_EQ(server.stored(), (std::vector<std::string>{temporary, uploadedKml, temporary, uploadedKml, temporary,
                                                         uploadedKml, uploadedKml}));

    // An hour later the temporary name is tried again, and the rename now goes: nothing is left.
    addVessel(makeVessel(399000000, "AN HOUR ON"));
    const std::uint64_t begun = clock->waitsBegun();
    clock->advance(3600 * 1000);
    ASSERT_TRUE(clock->awaitWaitsBegun(begun + 1, 5000));
    const std::string exported = exportFile();
    EXPECT_TRUE(server.awaitEvent("rename " + temporary + " " + uploadedKml));
    EXPECT_TRUE(waitFor([&] { return readFile(server.file(uploadedKml)) == exported; }));
    EXPECT_EQ(namesIn(server.file("incoming")), std::set<std::string>{"aisQuaymorSnapshot.kml"});
    EXPECT_EQ(awaitBalloon("FTP server 127.0.0.1 renames again"),
              "FTP server 127.0.0.1 renames again: uploads go under a temporary name again, renamed onto "
              "incoming/aisQuaymorSnapshot.kml once whole");
    EXPECT_LT(stopTook(), std::chrono::milliseconds(stoppedWithin).count());
    printCounts("rename and removal refused", server, exports_ + 1);
}
