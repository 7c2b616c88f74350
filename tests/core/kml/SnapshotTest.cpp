#include "FtpUploadSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/StandardErrorCapture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

using namespace kml_test;

namespace {

// A loopback port that nothing listens on at the moment of the call.
std::uint16_t freeLoopbackPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

} // namespace

TEST_F(FtpUploadTest, UploadedFileEqualsTheExportFile) {
    ASSERT_TRUE(server.started());
    exportNow();
    EXPECT_TRUE(balloons().empty()) << balloons()[0].first;
    const std::string exported = exportFile();
    ASSERT_EQ(exported.rfind("PK\x03\x04", 0), 0u);
    EXPECT_EQ(readFile(server.file("incoming/aisQuaymorSnapshot.kmz")), exported);
    EXPECT_FALSE(station->ftpClient->Connected());

    // The next export replaces the file on the server (a vessel fewer, so a different file).
    {
        std::lock_guard lock(station->vessels.mutex());
        station->vessels.vessels().pop_back();
    }
    station->useKmz = false;
    exportNow();
    EXPECT_TRUE(balloons().empty());
    EXPECT_EQ(readFile(server.file("incoming/aisQuaymorSnapshot.kml")),
              readFile(folder.file("kml_export/aisQuaymorSnapshot.kml")));
    EXPECT_EQ(countOf(readFile(server.file("incoming/aisQuaymorSnapshot.kml")), "<Placemark>"), 1u);
}

// What the server sees of two uploads: each is one connection with one login.
TEST_F(FtpUploadTest, EachUploadIsOneConnectionAndOneLogin) {
    FtpServer counting;
    ASSERT_TRUE(counting.started());
    std::filesystem::create_directories(counting.file("incoming"));
    station->ftpPort = counting.port();
    exportNow();
    exportNow();
    ASSERT_TRUE(balloons().empty()) << balloons()[0].first;
    const std::string document = "incoming/aisQuaymorSnapshot.kmz";
    ASSERT_TRUE(counting.awaitEvents(12));
    ASSERT_FALSE(counting.stored().empty());
    const std::string temporary = counting.stored()[0];
    const std::vector<std::string> upload{"connect", "login", "store " + temporary, "received " + temporary,
                                          "rename " + temporary + " " + document, "quit"};
    std::vector<std::string> twice = upload;
    twice.insert(twice.end(), upload.begin(), upload.end());
    EXPECT_EQ(counting.events(), twice);
    EXPECT_EQ(readFile(counting.file(document)), exportFile());
}

TEST_F(FtpUploadTest, EachFailingStepShowsItsBalloonAndTheExportFileIsWritten) {
    ASSERT_TRUE(server.started());
    struct Case {
        const char* what;
        std::uint16_t port;
        const char* password;
        const char* remoteFolder;
        const char* prefix;
    };
    const Case cases[] = {
        {"closed port", freeLoopbackPort(), FtpServer::password, "incoming", "FTP connect to 127.0.0.1 "},
        {"wrong password", server.port(), "wrong", "incoming", "FTP login to 127.0.0.1 "},
        {"missing remote folder", server.port(), FtpServer::password, "absent", "FTP transfer to 127.0.0.1 "},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder.file("kml_export"));
        shell::NotificationArea::current().clearRequests();
        // A fresh client each time: a failed connect or login leaves the client as it is.
        station->ftpClient = station->createFtpClient();
        station->ftpPort = c.port;
        station->ftpPassword = c.password;
        station->ftpRemoteFolder = c.remoteFolder;
        exportNow();

        const auto shown = balloons();
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0].first.rfind(c.prefix, 0), 0u) << c.what << ": " << shown[0].first;
        EXPECT_GT(shown[0].first.size(), std::string(c.prefix).size()) << c.what << ": the failure's own text";
        EXPECT_EQ(shown[0].second, "AIS Quaymor FTP info");
        EXPECT_FALSE(exportFile().empty()) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(server.file("absent")));
}

TEST_F(FtpUploadTest, TransferFailureStillDisconnectsSoTheNextUploadWorks) {
    ASSERT_TRUE(server.started());
    station->ftpRemoteFolder = "later";
    exportNow();
    ASSERT_EQ(balloons().size(), 1u);
    EXPECT_FALSE(station->ftpClient->Connected());

    std::filesystem::create_directories(server.file("later"));
    shell::NotificationArea::current().clearRequests();
    exportNow();
    // The upload that works again after a failure is told, once.
    EXPECT_EQ(balloons(), (std::vector<std::pair<String, String>>{
                              {"FTP upload to 127.0.0.1 works again", "AIS Quaymor FTP info"}}));
    EXPECT_EQ(readFile(server.file("later/aisQuaymorSnapshot.kmz")), exportFile());
}

TEST_F(FtpUploadTest, FailedExportUploadsNothingAndLeavesTheLastWholeFile) {
    ASSERT_TRUE(server.started());
    const std::string exported = folder.file("kml_export/aisQuaymorSnapshot.kmz");
    const std::string kept = folder.file("kept.kmz");
    const std::string uploaded = server.file("incoming/aisQuaymorSnapshot.kmz");
    exportNow();
    ASSERT_TRUE(balloons().empty());
    const std::string lastGood = readFile(exported);
    ASSERT_EQ(readFile(uploaded), lastGood);

    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> undo;
        std::string balloon;
    };
    std::optional<testing_support::FileSizeLimit> fullDisk;
    const Case cases[] = {
        {"packing failed", [&] { station->kmzCapacity = 100; }, [&] { station->kmzCapacity = 10000000; },
         "Can't add file to zip!"},
        // A folder where the export file belongs is left as it is.
        {"a folder at the file's name",
         [&] {
             std::filesystem::rename(exported, kept);
             std::filesystem::create_directory(exported);
             writeFile(exported + "/inside", "x");
         },
         [&] {
             EXPECT_EQ(readFile(exported + "/inside"), "x");
             std::filesystem::remove_all(exported);
             std::filesystem::rename(kept, exported);
         },
         "Can't open file " + exported + " for writing! (" + std::strerror(EISDIR) + ")"},
        // The disk refuses the document partway (the system's limit on the size of a file).
        {"write cut short", [&] { fullDisk.emplace(64); }, [&] { fullDisk.reset(); },
         "Can't write file " + exported + "! (" + std::strerror(EFBIG) + ")"},
        {"program folder taken by a file",
         [&] {
             writeFile(folder.file("blocked"), "x");
             station->programFolder = folder.file("blocked") + "/";
         },
         [&] { station->programFolder = folder.path(); },
         "Can't create directory: " + folder.file("blocked") + "/kml_export (" + std::strerror(ENOTDIR) + ")"},
    };
    std::uint32_t later = 311000000;
    for (const Case& c : cases) {
        // Each failing export has a document of its own to lose: one vessel more each time.
        addVessel(makeVessel(++later, "LATER"));
        shell::NotificationArea::current().clearRequests();
        c.arrange();
        exportNow();
        c.undo();
        const auto shown = balloons();
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0], std::make_pair(String(c.balloon), String("AIS Quaymor info"))) << c.what;
        // The server keeps the last whole file, and so does the export folder, with nothing
        // half-written beside it.
        EXPECT_EQ(readFile(uploaded), lastGood) << c.what;
        EXPECT_EQ(readFile(exported), lastGood) << c.what;
        EXPECT_EQ(namesIn(folder.file("kml_export")), std::set<std::string>{"aisQuaymorSnapshot.kmz"}) << c.what;
    }

    // The next good export goes out whole: the server's copy unpacks (by unzip) to the document
    // with every vessel added meanwhile. That the export works again is told.
    shell::NotificationArea::current().clearRequests();
    exportNow();
    EXPECT_EQ(balloons(), (std::vector<std::pair<String, String>>{
                              {"Export to " + exported + " works again", "AIS Quaymor info"}}));
    ASSERT_NE(readFile(exported), lastGood);
    EXPECT_EQ(readFile(uploaded), readFile(exported));
    std::string unpacked;
    ASSERT_EQ(runCommand("unzip -p '" + uploaded + "' aisQuaymorSnapshot.kml", &unpacked), 0);
    EXPECT_EQ(countOf(unpacked, "<name>LATER</name>"), std::size(cases));
    EXPECT_EQ(unpacked.substr(unpacked.size() - 17), "</Document></kml>");
}

// Links that another user of a shared export folder puts where the station writes (the export
// file's name, the name of the part file the station once wrote beside it) lead no write to the
// file they name: the export is a file of the station's own, and what the links named stays whole.
TEST_F(FtpUploadTest, LinksInTheExportFolderLeadNoWriteElsewhere) {
    ASSERT_TRUE(server.started());
    const std::string exported = folder.file("kml_export/aisQuaymorSnapshot.kmz");
    std::filesystem::create_directories(folder.file("kml_export"));
    const std::string victim = folder.file("victim.txt");
    const std::string other = folder.file("other.txt");
    writeFile(victim, "someone's own\n");
    writeFile(other, "another's own\n");
    std::filesystem::create_symlink(victim, exported);
    std::filesystem::create_symlink(other, exported + ".part");
    exportNow();
    EXPECT_TRUE(balloons().empty());
    EXPECT_EQ(readFile(victim), "someone's own\n");
    EXPECT_EQ(readFile(other), "another's own\n");
    EXPECT_FALSE(std::filesystem::is_symlink(exported));
    EXPECT_EQ(readFile(server.file("incoming/aisQuaymorSnapshot.kmz")), readFile(exported));
}

// Without windows the operator reads standard error: each failing upload is shown as a balloon,
// and the failure is printed there with its time once, until its text changes or an upload goes
// through, which is told once too.
TEST_F(FtpUploadTest, AFailingUploadIsPrintedOnceUntilItChangesOrAnUploadSucceeds) {
    ASSERT_TRUE(server.started());
    testing_support::StandardErrorCapture standardError;
    const std::string now = testing_support::localTimeText(std::chrono::system_clock::from_time_t(fixedNow));
    struct Step {
        const char* what;
        const char* password;
        const char* remoteFolder;
        const char* prefix; // of the balloon, "" for none
        bool printed;
    };
    const Step steps[] = {
        {"wrong password", "wrong", "incoming", "FTP login to 127.0.0.1 ", true},
        {"wrong password again", "wrong", "incoming", "FTP login to 127.0.0.1 ", false},
        {"and again", "wrong", "incoming", "FTP login to 127.0.0.1 ", false},
        {"now a missing folder", FtpServer::password, "absent", "FTP transfer to 127.0.0.1 ", true},
        {"the missing folder again", FtpServer::password, "absent", "FTP transfer to 127.0.0.1 ", false},
        {"an upload that goes through", FtpServer::password, "incoming", "FTP upload to 127.0.0.1 works again", true},
        {"another one", FtpServer::password, "incoming", "", false},
        {"the missing folder once more", FtpServer::password, "absent", "FTP transfer to 127.0.0.1 ", true},
    };
    std::vector<std::string> expected;
    for (const Step& step : steps) {
        shell::NotificationArea::current().clearRequests();
        station->ftpClient = station->createFtpClient();
        station->ftpPassword = step.password;
        station->ftpRemoteFolder = step.remoteFolder;
        exportNow();
        const auto shown = balloons();
        if (step.prefix[0] == '\0') {
            EXPECT_TRUE(shown.empty()) << step.what;
        } else {
            ASSERT_EQ(shown.size(), 1u) << step.what;
            EXPECT_EQ(shown[0].first.rfind(step.prefix, 0), 0u) << step.what << ": " << shown[0].first;
            if (step.printed)
                expected.push_back(now + " " + shown[0].first);
        }
        EXPECT_EQ(standardError.timedLines(), expected) << step.what;
    }
}

TEST(FtpClientSettingsTest, ClientTakesTheSettingsAndPortZeroMeansTwentyOne) {
    TemporaryFolder folder;
    TfrmMain station(folder.path());
    EXPECT_TRUE(station.ftpClient->Passive);
    EXPECT_EQ(station.ftpClient->TransferType, ftBinary);
    EXPECT_EQ(station.ftpClient->IPVersion, Id_IPv4);

    station.ftpHost = "ftp.example";
    station.ftpUser = "u";
    station.ftpPassword = "p";
    station.ftpPort = 0;
    station.configureFtpClient();
    EXPECT_EQ(station.ftpClient->Port, 21);
    EXPECT_EQ(station.ftpClient->Host, "ftp.example");
    EXPECT_EQ(station.ftpClient->Username, "u");
    EXPECT_EQ(station.ftpClient->Password, "p");
    EXPECT_EQ(station.ftpClient->ConnectTimeout, 10000);
    EXPECT_EQ(station.ftpClient->ReadTimeout, 10000);
    // A server may take a minute to confirm a whole upload.
    EXPECT_EQ(station.ftpClient->TransferAnswerTimeout, 60000);
    // A transfer that moves less than a kilobyte in a minute is cut.
    EXPECT_EQ(station.ftpClient->TransferTimeout, 60000);
    EXPECT_EQ(station.ftpClient->TransferLowSpeedLimit, 1024);
    station.ftpPort = 2121;
    station.configureFtpClient();
    EXPECT_EQ(station.ftpClient->Port, 2121);
}

TEST_F(SnapshotThreadTest, PurgesAndExportsAtItsIntervals) {
    station->exportEnabled = true;
    station->exportInterval = 300;
    station->vesselExpiry = 60;
    station->stationPositionKnown = true;
    TVessel stale = makeVessel(1, "STALE");
    stale.lastSeen = fixedNow - 100;
    stale.distance = 99.0;
    addVessel(stale);
    TVessel fresh = makeVessel(2, "FRESH");
    fresh.lastSeen = fixedNow + 250;
    fresh.distance = 12.5;
    addVessel(fresh);
    EXPECT_FALSE(station->snapshotThread->Loop);
    const std::string exported = folder.file("kml_export/aisQuaymorSnapshot.kml");

    // The first pass has run once the thread sleeps: nothing is exported at the start.
    startThread();
    EXPECT_FALSE(std::filesystem::exists(exported));

    // The pass at 299 s purges (which shows that it ran) and then sleeps again.
    advanceOnePass(299000);
    ASSERT_EQ(vesselCount(), 1u);
    EXPECT_FALSE(std::filesystem::exists(exported));

    advanceOnePass(1000);
    ASSERT_TRUE(std::filesystem::exists(exported));
    station->snapshotThread->Stop();
    clock->advance(1000);
    station->snapshotThread->WaitFor();

    // The purge at 299 s dropped the vessel not heard for more than 60 s before the export.
    const std::string document = readFile(exported);
    EXPECT_EQ(document.find("<name>STALE</name>"), std::string::npos);
    EXPECT_NE(document.find("<name>FRESH</name>"), std::string::npos);
    EXPECT_NE(document.find("<TimeStamp>14-03-2026 09:31:53 UTC</TimeStamp>"), std::string::npos);
    EXPECT_EQ(station->lblMaxDistance->Caption(), "12.50 nm");
    EXPECT_DOUBLE_EQ(station->maxDistance, 12.5);
}

// The local time zone set to `zone` (a POSIX TZ text) while it lives.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* previous = std::getenv("TZ"))
            previous_ = previous;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (previous_)
            ::setenv("TZ", previous_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

// Without windows the operator reads standard error: a failing export is shown as a balloon at
// every interval, and printed there with its local time once, until its text changes or an
// export is written whole.
TEST_F(SnapshotThreadTest, AFailingExportIsPrintedOnceUntilItChangesOrAnExportSucceeds) {
    // 5 h 45 min east of Greenwich, so that the local time is not the universal one.
    ScopedTimeZone zone("NPT-5:45");
    station->exportEnabled = true;
    station->exportInterval = 60;
    addTwoVessels();
    // A file where the export folder belongs.
    writeFile(folder.file("kml_export"), "not a folder");
    const std::string exported = folder.file("kml_export/aisQuaymorSnapshot.kml");
    constexpr std::uintmax_t fullDiskBytes = 1024;
    testing_support::StandardErrorCapture standardError;
    startThread();

    std::vector<std::string> expected;
    std::size_t balloonsShown = 0;
    // One interval: the export runs, and the thread sleeps again. `printed` is the line expected
    // from it, if any.
    auto interval = [&](const char* what, const std::string& printed) {
        const std::uint64_t begun = clock->waitsBegun();
        clock->advance(60000);
        ASSERT_TRUE(clock->awaitWaitsBegun(begun + 1)) << what;
        if (!printed.empty())
            expected.push_back(printed);
        balloonsShown = balloons().size();
        EXPECT_EQ(standardError.timedLines(), expected) << what;
    };
    // The intervals end 1, 2, 3... minutes after 09:26:53 UTC.
    interval("a file where the folder belongs",
             "2026-03-14 15:12:53 Can't create directory: " + folder.file("kml_export") + " (" +
                 std::strerror(EEXIST) + ")");
    interval("the same again", "");
    interval("and again", "");
    EXPECT_EQ(balloonsShown, 3u);

    // The disk full: the file is cut short (by the system's limit on the size of a file, above
    // what standard error takes meanwhile), and nothing is left of it.
    std::filesystem::remove(folder.file("kml_export"));
    std::filesystem::create_directory(folder.file("kml_export"));
    const std::string diskFull = "Can't write file " + exported + "! (" + std::strerror(EFBIG) + ")";
    std::optional<testing_support::FileSizeLimit> full;
    full.emplace(fullDiskBytes);
    interval("the disk full", "2026-03-14 15:15:53 " + diskFull);
    interval("the disk still full", "");
    full.reset();
    EXPECT_EQ(balloonsShown, 5u);
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("kml_export")));

    // An export written whole ends the failure, which is told: the next one is printed, though
    // its text is the same.
    interval("room again", "2026-03-14 15:17:53 Export to " + exported + " works again");
    ASSERT_TRUE(std::filesystem::exists(exported));
    ASSERT_GT(std::filesystem::file_size(exported), fullDiskBytes) << "a document the limit cuts short";
    full.emplace(fullDiskBytes);
    interval("the disk full once more", "2026-03-14 15:18:53 " + diskFull);
    full.reset();
    EXPECT_EQ(balloonsShown, 7u);
    stopThread();
}

// A server that stops reading part-way through a document larger than the connection holds: the
// low-speed rule cuts the upload, which is told; as it outlasted the export interval, the export
// that fell due meanwhile is written on schedule and its upload waits for the cut one, which is
// told once; that export goes out whole, and the uploads working again is told once. Meanwhile the
// server keeps the previous document whole, and what the cut upload left is removed.
TEST_F(SnapshotThreadTest, AStalledUploadIsCutToldAndTheExportHeldUpByItGoesOutWhole) {
    FtpServer stalling(stallingAfter(65536));
    ASSERT_TRUE(stalling.started());
    exportEveryMinuteTo(*station, stalling);
    // Longer than the export interval.
    station->ftpLowSpeedTime = 90000;
    for (std::uint32_t mmsi = 200000000; mmsi < 200008000; ++mmsi)
        addVessel(makeVessel(mmsi, "MANY"));
    const std::string stored = "incoming/aisQuaymorSnapshot.kml";
    const std::string previous = "<?xml version=\"1.0\"?><kml><Document/></kml>\n";
    writeFile(stalling.file(stored), previous);
    testing_support::StandardErrorCapture standardError;
    startThread();

    // The export falls due; its upload stalls at the server.
    clock->advance(60000);
    ASSERT_TRUE(stalling.awaitEvent("stalled"));
    const std::string exported = folder.file("kml_export/aisQuaymorSnapshot.kml");
    ASSERT_GT(std::filesystem::file_size(exported), 2u * 1024 * 1024) << "a document larger than the connection holds";
    ASSERT_EQ(stalling.stored().size(), 1u);
    const std::string temporary = stalling.stored()[0];
    EXPECT_TRUE(isTemporaryOf(temporary, stored, true)) << temporary;
    EXPECT_EQ(readFile(stalling.file(stored)), previous);
    // The next export falls due and is written on schedule; its upload waits for the stalled one.
    const std::string first = readFile(exported);
    addVessel(makeVessel(200009000, "ONE MORE"));
    const std::uint64_t begun = clock->waitsBegun();
    clock->advance(60000);
    ASSERT_TRUE(clock->awaitWaitsBegun(begun + 1));
    const std::string second = readFile(exported);
    EXPECT_NE(second, first);
    // Time passes, five seconds at a time (short of the next export), until the rule has cut the
    // upload; then the export that waited goes out.
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    for (int step = 0; step < 11 && !stalling.noted("incomplete " + temporary); ++step) {
        clock->advance(5000);
        const auto stepLimit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!stalling.noted("incomplete " + temporary) && std::chrono::steady_clock::now() < stepLimit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(stalling.awaitEvent("incomplete " + temporary));
    EXPECT_TRUE(stalling.awaitEvent("delete " + temporary));
    EXPECT_TRUE(stalling.awaitEvent("rename " + temporary + " " + stored));
    while (standardError.timedLines().size() < 3 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stopThread();

    std::vector<std::string> texts;
    for (const std::string& line : standardError.timedLines())
        texts.push_back(line.substr(20));
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "FTP upload to 127.0.0.1 outlasted the export interval: the newest export goes up once it ends",
                         "FTP transfer to 127.0.0.1 The transfer moved fewer than 1024 bytes in 90 s.",
                         "FTP upload to 127.0.0.1 works again"}));
    EXPECT_EQ(readFile(stalling.file(stored)), second);
    EXPECT_EQ(namesIn(stalling.file("incoming")), std::set<std::string>{"aisQuaymorSnapshot.kml"});
}

TEST_F(SnapshotThreadTest, WithoutExportOnlyPurges) {
    station->exportEnabled = false;
    station->exportInterval = 60;
    TVessel stale = makeVessel(1, "STALE");
    stale.lastSeen = fixedNow - 100;
    addVessel(stale);
    station->lblMaxDistance->SetCaption("? nm");
    startThread();
    EXPECT_EQ(vesselCount(), 1u);
    advanceOnePass(120000);
    ASSERT_EQ(vesselCount(), 0u);
    station->snapshotThread->Stop();
    clock->advance(1000);
    station->snapshotThread->WaitFor();
    EXPECT_FALSE(std::filesystem::exists(folder.file("kml_export")));
    // Without a known station position the maximum distance is not shown.
    EXPECT_EQ(station->lblMaxDistance->Caption(), "? nm");
}

TEST_F(SnapshotThreadTest, SettingTheWallClockNeitherHoldsUpNorHastensPurgeAndExport) {
    station->exportEnabled = true;
    station->exportInterval = 300;
    station->vesselExpiry = 600;
    station->stationPositionKnown = true;
    const std::string exported = folder.file("kml_export/aisQuaymorSnapshot.kml");
    struct Case {
        const char* what;
        std::time_t jump; // seconds the wall clock is set by, just after the start
    };
    for (const Case& c : {Case{"set back a day", -86400}, Case{"set forward a day", 86400}}) {
        clock->setWallTime(std::chrono::system_clock::from_time_t(fixedNow));
        startThread();
        const std::time_t wallNow = fixedNow + c.jump;
        clock->setWallTime(std::chrono::system_clock::from_time_t(wallNow));
        // Heard after the clock was set: one long ago, one just now.
        TVessel stale = makeVessel(1, "STALE");
        stale.lastSeen = wallNow - 700;
        stale.distance = 7.5;
        addVessel(stale);
        TVessel fresh = makeVessel(2, "FRESH");
        fresh.lastSeen = wallNow;
        fresh.distance = 12.5;
        addVessel(fresh);

        advanceOnePass(59000);
        EXPECT_EQ(vesselCount(), 2u) << c.what;
        EXPECT_FALSE(std::filesystem::exists(exported)) << c.what;

        // A minute after the start, by the monotonic clock, the list is purged.
        advanceOnePass(1000);
        ASSERT_EQ(vesselCount(), 1u) << c.what;
        EXPECT_EQ(station->lblMaxDistance->Caption(), "12.50 nm") << c.what;
        EXPECT_FALSE(std::filesystem::exists(exported)) << c.what;

        // The export interval after the start, the document is written.
        advanceOnePass(240000);
        EXPECT_TRUE(std::filesystem::exists(exported)) << c.what;
        stopThread();

        std::filesystem::remove_all(folder.file("kml_export"));
        std::lock_guard lock(station->vessels.mutex());
        station->vessels.vessels().clear();
        station->maxDistance = 0.0;
    }
}
