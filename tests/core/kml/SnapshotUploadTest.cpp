// What a reader of the FTP server finds of the station's uploads: the previous document or the new
// one, whole, at every moment and whatever cuts an upload; and what the station does with servers
// that refuse part of the way it gets there.

#include "FtpUploadSupport.h"
#include "tests/support/StandardErrorCapture.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace kml_test;

namespace {

// Where the document goes on the server.
constexpr const char* uploaded = "incoming/aisQuaymorSnapshot.kmz";

// Whether unzip finds every member of the archive `content` whole.
::testing::AssertionResult unzipTests(const std::string& content, const TemporaryFolder& folder) {
    const std::string path = folder.file("checked.kmz");
    writeFile(path, content);
    std::string output;
    const int status = runCommand("unzip -t '" + path + "' 2>&1", &output);
    if (status == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "unzip -t: " << output;
}

// The texts of `balloons`.
std::vector<std::string> textsOf(const std::vector<std::pair<String, String>>& balloons) {
    std::vector<std::string> texts;
    for (const auto& [text, title] : balloons)
        texts.push_back(text);
    return texts;
}

// Uploads to servers of the test's own, some slow, of documents of many vessels.
class UploadTest : public FtpUploadTest {
protected:
    static testing_support::FtpServerOptions readingAt(int bytesPerSecond) {
        testing_support::FtpServerOptions options;
        options.readLimit = bytesPerSecond;
        return options;
    }
    // Points the station at `other`, with the remote folder made there.
    void uploadTo(const FtpServer& other) {
        std::filesystem::create_directories(other.file("incoming"));
        station->ftpPort = other.port();
        station->configureFtpClient();
    }
    // Vessels enough for a document that a slow server takes seconds to read, each told apart so
    // that the archive stays large.
    void addManyVessels(std::uint32_t count, std::uint32_t first) {
        for (std::uint32_t mmsi = first; mmsi < first + count; ++mmsi) {
            TVessel vessel = makeVessel(mmsi, ("V" + std::to_string(mmsi * 2654435761u)).c_str());
            vessel.latitude = static_cast<std::int32_t>((mmsi * 7919u) % 50000000);
            vessel.longitude = static_cast<std::int32_t>((mmsi * 104729u) % 100000000);
            vessel.courseOverGround = static_cast<std::uint16_t>(mmsi % 3600);
            vessel.speedOverGround = static_cast<std::uint16_t>(mmsi % 300);
            addVessel(vessel);
        }
    }
    // Two uploads of documents a vessel apart (from `firstMmsi` on): each goes up whole to
    // `other`, which holds nothing else after it, and nothing is told.
    void uploadTwiceWhole(const FtpServer& other, std::uint32_t firstMmsi) {
        for (std::uint32_t upload = 0; upload < 2; ++upload) {
            addVessel(makeVessel(firstMmsi + upload, "ONE MORE"));
            exportNow();
            EXPECT_TRUE(balloons().empty()) << balloons()[0].first;
            EXPECT_EQ(readFile(other.file(uploaded)), exportFile()) << upload;
            EXPECT_EQ(namesIn(other.file("incoming")), std::set<std::string>{"aisQuaymorSnapshot.kmz"}) << upload;
        }
    }
    // An export written but not uploaded: the document the server had before.
    std::string exportWithoutUpload() {
        station->ftpEnabled = false;
        exportNow();
        station->ftpEnabled = true;
        return exportFile();
    }
};

} // namespace

// Every upload goes under one temporary name of the station's own, hidden and not ending as the
// document does, and is renamed onto the document's name once the server has it whole; another
// station (another folder) has another.
TEST_F(FtpUploadTest, EachUploadGoesUnderATemporaryNameOfTheStationsOwnAndIsRenamedOntoTheDocument) {
    ASSERT_TRUE(server.started());
    exportNow();
    addVessel(makeVessel(311000001, "SECOND"));
    exportNow();
    ASSERT_TRUE(balloons().empty()) << balloons()[0].first;
    ASSERT_TRUE(server.awaitEvents(12));
    const std::vector<std::string> stored = server.stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(isTemporaryOf(stored[0], uploaded, true)) << stored[0];
    EXPECT_EQ(stored[1], stored[0]) << "the same name at every upload";
    EXPECT_TRUE(server.noted("rename " + stored[1] + " " + uploaded));
    EXPECT_EQ(readFile(server.file(uploaded)), exportFile());
    EXPECT_TRUE(unzipTests(readFile(server.file(uploaded)), folder));
    EXPECT_EQ(namesIn(server.file("incoming")), std::set<std::string>{"aisQuaymorSnapshot.kmz"});

    TemporaryFolder other;
    station->programFolder = other.path();
    exportNow();
    ASSERT_TRUE(server.awaitEvents(18));
    ASSERT_EQ(server.stored().size(), 3u);
    EXPECT_TRUE(isTemporaryOf(server.stored()[2], uploaded, true)) << server.stored()[2];
    EXPECT_NE(server.stored()[2], stored[0]) << "another station's name";
    EXPECT_EQ(readFile(server.file(uploaded)), readFile(other.file("kml_export/aisQuaymorSnapshot.kmz")));
}

// A reader that reads the server's file over and over while a slow upload goes finds the previous
// document until the upload has gone whole, and the new one from then on: never a part of either.
TEST_F(UploadTest, AReaderOfTheServerFindsThePreviousDocumentOrTheNewOneAtEveryMoment) {
    // Seconds for the document's some 200 kB.
    FtpServer slow(readingAt(40000));
    ASSERT_TRUE(slow.started());
    uploadTo(slow);
    addManyVessels(3000, 200000000);
    const std::string previous = exportWithoutUpload();
    writeFile(slow.file(uploaded), previous);
    addManyVessels(1000, 210000000);
    station->configureFtpClient();
    // The settings as a thread other than the window's reads them.
    station->publishSettings();

    std::atomic<bool> done{false};
    std::thread uploading([&] {
        station->exportSnapshot();
        done = true;
    });
    // What the reader found, and how often; how often it read while the temporary file was there.
    std::map<std::string, int> found;
    int readsDuringUpload = 0;
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (!done && std::chrono::steady_clock::now() < limit) {
        const bool underWay = !slow.stored().empty() && slow.stored().size() == 1 &&
                              std::filesystem::exists(slow.file(slow.stored()[0]));
        ++found[readFile(slow.file(uploaded))];
        if (underWay)
            ++readsDuringUpload;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    uploading.join();
    ++found[readFile(slow.file(uploaded))];

    const std::string exported = exportFile();
    ASSERT_FALSE(exported == previous) << "a new document";
    std::printf("%zu bytes at 40 kB/s: %d reads while the upload went\n", exported.size(), readsDuringUpload);
    // A few are enough to have met the upload at different moments; a loaded machine reads slowly.
    EXPECT_GE(readsDuringUpload, 3);
    EXPECT_EQ(found.size(), 2u);
    for (const auto& [content, reads] : found) {
        EXPECT_TRUE(content == previous || content == exported)
            << reads << " reads found " << content.size() << " bytes, neither uploaded";
        EXPECT_TRUE(unzipTests(content, folder));
    }
    EXPECT_TRUE(readFile(slow.file(uploaded)) == exported) << "the new document in place";
    EXPECT_EQ(namesIn(slow.file("incoming")), std::set<std::string>{"aisQuaymorSnapshot.kmz"});
}

// A server that refuses renames (an account that may not, a server without the command) gets each
// refused upload straight under the document's name, and once it refused three in a row, the
// uploads that follow too, told once; what went under the temporary name is removed.
TEST_F(UploadTest, AServerThatRefusesRenamesGetsTheDocumentUnderItsNameToldOnce) {
    for (const std::string refusal : {"550 Not enough privileges.", "502 Command not implemented."}) {
        testing_support::FtpServerOptions options;
        options.renameRefusal = refusal;
        FtpServer refusing(options);
        ASSERT_TRUE(refusing.started());
        uploadTo(refusing);
        shell::NotificationArea::current().clearRequests();
        testing_support::StandardErrorCapture standardError;
        std::vector<std::string> told;
        for (int upload = 0; upload < 4; ++upload) {
            addVessel(makeVessel(320000000 + upload, "ONE MORE"));
            exportNow();
            const std::vector<std::string> shown = textsOf(balloons());
            told.insert(told.end(), shown.begin(), shown.end());
            shell::NotificationArea::current().clearRequests();
            EXPECT_EQ(readFile(refusing.file(uploaded)), exportFile()) << refusal << ", upload " << upload;
            EXPECT_EQ(namesIn(refusing.file("incoming")), std::set<std::string>{"aisQuaymorSnapshot.kmz"})
                << refusal << ", upload " << upload;
        }
        const std::string notice = "FTP server 127.0.0.1 refused the rename (RNFR: " + refusal +
                                   "): uploads now go straight to " + uploaded +
                                   ", which a reader may find part-written while one goes";
        EXPECT_EQ(told, std::vector<std::string>{notice}) << refusal;
        std::vector<std::string> printed;
        for (const std::string& line : standardError.timedLines())
            printed.push_back(line.substr(20));
        EXPECT_EQ(printed, std::vector<std::string>{notice}) << refusal;
        // The first three uploads tried the rename, removed their temporary file and stored the
        // document; the fourth stored it at once.
        ASSERT_TRUE(refusing.awaitEvent("quit"));
        const std::vector<std::string> stored = refusing.stored();
        ASSERT_EQ(stored.size(), 7u) << refusal;
        EXPECT_TRUE(isTemporaryOf(stored[0], uploaded, true)) << stored[0];
        EXPECT_TRUE(refusing.noted("delete " + stored[0])) << refusal;
        EXPECT_EQ(stored, (std::vector<std::string>{stored[0], uploaded, stored[0], uploaded, stored[0], uploaded,
                                                    uploaded}))
            << refusal;
    }
}

// A server that renames onto no file that exists has the previous document deleted just before the
// rename: a reader finds it, then for that moment none, then the new one; never a part of one.
TEST_F(UploadTest, AServerThatRenamesOntoNoExistingFileHasThePreviousDocumentDeletedFirst) {
    testing_support::FtpServerOptions options;
    options.renameOntoFileRefused = true;
    FtpServer strict(options);
    ASSERT_TRUE(strict.started());
    uploadTo(strict);
    uploadTwiceWhole(strict, 330000000);
    ASSERT_TRUE(strict.awaitEvents(13));
    const std::string temporary = strict.stored()[0];
    const std::vector<std::string> events = strict.events();
    EXPECT_EQ(std::vector<std::string>(events.begin() + 6, events.end()),
              (std::vector<std::string>{"connect", "login", "store " + temporary, "received " + temporary,
                                        "delete " + std::string(uploaded), "rename " + temporary + " " + uploaded,
                                        "quit"}));
}

// A server that keeps dot files from its users gets the temporary name without the dot, from the
// first refusal on, and the document stays whole: nothing is told.
TEST_F(UploadTest, AServerThatRefusesDotFilesGetsTheTemporaryNameWithoutTheDot) {
    testing_support::FtpServerOptions options;
    options.dotFilesRefused = true;
    FtpServer strict(options);
    ASSERT_TRUE(strict.started());
    uploadTo(strict);
    uploadTwiceWhole(strict, 340000000);
    ASSERT_TRUE(strict.awaitEvents(13));
    const std::vector<std::string> events = strict.events();
    const std::vector<std::string> stored = strict.stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(isTemporaryOf(stored[0], uploaded, false)) << stored[0];
    EXPECT_EQ(stored[1], stored[0]);
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("refused ", 0) == 0; }),
              1);
    EXPECT_TRUE(strict.noted("rename " + stored[1] + " " + uploaded));
}

// A stop in the middle of an upload (the station stopped, or ended by SIGTERM) ends the snapshot
// thread within a second. The server keeps the previous document whole, and the temporary file is
// removed where the server allows it; where it does not, the next upload replaces it. The server
// stops reading part-way, so that the upload is under way for as long as the test needs: a
// document of some 150 kB goes to a server reading "100 kB/s" in milliseconds (its throttling lets
// the first 200 kB through), and a test that missed them waited for a file renamed away.
TEST_F(UploadTest, AStoppedUploadLeavesThePreviousDocumentAndItsTemporaryFileGoesWhereTheServerAllows) {
    for (const bool deleteRefused : {false, true}) {
        testing_support::FtpServerOptions options = stallingAfter(65536);
        options.deleteRefused = deleteRefused;
        FtpServer slow(options);
        ASSERT_TRUE(slow.started());
        uploadTo(slow);
        station->exportInterval = 60;
        station->vesselExpiry = 1000000;
        addManyVessels(3000, deleteRefused ? 220000000 : 230000000);
        const std::string previous = exportWithoutUpload();
        writeFile(slow.file(uploaded), previous);
        addManyVessels(500, deleteRefused ? 240000000 : 250000000);

        station->publishSettings();
        station->snapshotThread->Start();
        ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
        clock->advance(60000);
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (slow.stored().empty() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(slow.stored().size(), 1u);
        const std::string temporary = slow.stored()[0];
        // The server notes the store before it makes the file: none yet is nothing yet.
        const auto storedBytes = [&] {
            std::error_code noFile;
            const std::uintmax_t size = std::filesystem::file_size(slow.file(temporary), noFile);
            return noFile ? 0 : size;
        };
        ASSERT_TRUE(slow.awaitEvent("stalled"));
        while (storedBytes() == 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GT(storedBytes(), 0u);

        const auto stopped = std::chrono::steady_clock::now();
        station->snapshotThread->TerminateAndWaitFor();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped);
        std::printf("the thread ended %lld ms after the stop\n", static_cast<long long>(took.count()));
        EXPECT_LT(took.count(), 1000);
        EXPECT_TRUE(readFile(slow.file(uploaded)) == previous) << "the previous document kept";
        EXPECT_TRUE(unzipTests(readFile(slow.file(uploaded)), folder));
        EXPECT_EQ(std::filesystem::exists(slow.file(temporary)), deleteRefused) << deleteRefused;
        // A stop is no failure: nothing is told.
        EXPECT_TRUE(balloons().empty()) << balloons()[0].first;

        // The next upload, after another start, puts the new document in place under the same
        // temporary name, leaving nothing else.
        station->snapshotThread->Start();
        ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
        clock->advance(60000);
        EXPECT_TRUE(slow.awaitEvent("rename " + temporary + " " + uploaded));
        station->snapshotThread->TerminateAndWaitFor();
        EXPECT_EQ(slow.stored(), std::vector<std::string>(2, temporary));
        EXPECT_TRUE(readFile(slow.file(uploaded)) == exportFile()) << "the document uploaded is the last one exported";
        EXPECT_EQ(namesIn(slow.file("incoming")), std::set<std::string>{"aisQuaymorSnapshot.kmz"}) << deleteRefused;
        std::lock_guard lock(station->vessels.mutex());
        station->vessels.vessels().clear();
    }
}
