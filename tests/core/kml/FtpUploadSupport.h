#pragma once
// Shared fixtures of the upload tests: a real FTP server noting its events, a station uploading to
// it, and a station whose snapshot thread runs on the virtual clock.

#include "KmlTestSupport.h"
#include "tests/support/FtpServerProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kml_test {

inline testing_support::FtpServerOptions stallingAfter(long bytes) {
    testing_support::FtpServerOptions options;
    options.stallAfter = bytes;
    return options;
}

using testing_support::namesIn;

// A real FTP server serving a temporary folder to one user with write rights, noting its events
// (tests/support/FtpServerProcess.h) in a folder of their own.
class FtpServer {
public:
    static constexpr const char* user = "station";
    static constexpr const char* password = "s3cret";

    explicit FtpServer(testing_support::FtpServerOptions options = {})
        : options_(withLog(options, notes_.file("events"))),
          process_(std::make_unique<testing_support::FtpServerProcess>(root_.path(), user, password, options_)) {}

    bool started() const { return process_->listening(); }
    std::uint16_t port() const { return process_->port(); }
    // Kills the server (SIGKILL) and starts it again on the same port, on the same folder, as a
    // plain server; whether it listens again.
    bool killAndRestart() {
        const std::uint16_t listened = port();
        process_->kill();
        testing_support::FtpServerOptions plain;
        plain.eventLog = options_.eventLog;
        plain.port = listened;
        process_ = std::make_unique<testing_support::FtpServerProcess>(root_.path(), user, password, plain);
        return started() && port() == listened;
    }
    std::string file(const std::string& name) const { return root_.file(name); }
    std::vector<std::string> events() const {
        std::vector<std::string> lines;
        std::istringstream text(readFile(notes_.file("events")));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }
    bool noted(const std::string& event) const {
        const std::vector<std::string> all = events();
        return std::find(all.begin(), all.end(), event) != all.end();
    }
    // Waits until the server has noted `event`.
    bool awaitEvent(const std::string& event) const {
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (!noted(event) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return noted(event);
    }
    // Waits until the server has noted `count` events.
    bool awaitEvents(std::size_t count) const {
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (events().size() < count && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return events().size() >= count;
    }
    // The files stored, in the order their uploads began.
    std::vector<std::string> stored() const {
        std::vector<std::string> paths;
        for (const std::string& event : events())
            if (event.rfind("store ", 0) == 0)
                paths.push_back(event.substr(6));
        return paths;
    }

private:
    static testing_support::FtpServerOptions withLog(testing_support::FtpServerOptions options, const std::string& log) {
        options.eventLog = log;
        return options;
    }

    TemporaryFolder root_;
    TemporaryFolder notes_;
    testing_support::FtpServerOptions options_;
    std::unique_ptr<testing_support::FtpServerProcess> process_;
};

// Points `station` at `server`'s folder "incoming", made there, with a KML exported every minute
// and kept vessels.
inline void exportEveryMinuteTo(TfrmMain& station, const FtpServer& server) {
    std::filesystem::create_directories(server.file("incoming"));
    station.exportEnabled = true;
    station.exportInterval = 60;
    station.vesselExpiry = 1000000;
    station.useKmz = false;
    station.ftpEnabled = true;
    station.ftpHost = "127.0.0.1";
    station.ftpPort = server.port();
    station.ftpUser = FtpServer::user;
    station.ftpPassword = FtpServer::password;
    station.ftpRemoteFolder = "incoming";
}

class FtpUploadTest : public StationFixture {
protected:
    FtpUploadTest() {
        std::filesystem::create_directories(server.file("incoming"));
        station->exportEnabled = true;
        station->ftpEnabled = true;
        station->useKmz = true;
        station->ftpHost = "127.0.0.1";
        station->ftpPort = server.port();
        station->ftpUser = FtpServer::user;
        station->ftpPassword = FtpServer::password;
        station->ftpRemoteFolder = "incoming";
        addTwoVessels();
    }

    void exportNow() {
        station->configureFtpClient();
        station->exportSnapshot();
    }

    std::string exportFile() const { return readFile(folder.file("kml_export/aisQuaymorSnapshot.kmz")); }

    FtpServer server;
};

class SnapshotThreadTest : public StationFixture {
protected:
    std::size_t vesselCount() {
        std::lock_guard lock(station->vessels.mutex());
        return station->vessels.count();
    }
    // Starts the thread on the settings as the test set them, and waits for its first pass.
    void startThread() {
        station->publishSettings();
        station->snapshotThread->Start();
        ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    }
    void stopThread() {
        station->snapshotThread->TerminateAndWaitFor();
    }
    // Moves the clock on by `ms`, which wakes the sleeping thread, and waits until the pass that
    // follows has ended in the thread's next sleep. The count of sleepers cannot tell that: it
    // counts the woken thread until it runs. A clock moved on again during the pass would put the
    // thread's next wake-up past the time the test moves it to.
    void advanceOnePass(rtl::Ticks ms) {
        const std::uint64_t begun = clock->waitsBegun();
        clock->advance(ms);
        ASSERT_TRUE(clock->awaitWaitsBegun(begun + 1, testing_support::mustHappenWithinMs));
    }
};

// Whether `path` is a temporary name for the document `document` in its folder: the document's
// name (after a dot when `hidden`), a dot, eight hexadecimal digits and ".part".
inline bool isTemporaryOf(const std::string& path, const std::string& document, bool hidden) {
    const std::size_t slash = document.rfind('/') + 1;
    const std::string folder = document.substr(0, slash);
    const std::string start = folder + (hidden ? "." : "") + document.substr(slash) + ".";
    if (path.rfind(start, 0) != 0 || path.size() != start.size() + 8 + 5 || path.substr(path.size() - 5) != ".part")
        return false;
    return std::all_of(path.begin() + static_cast<std::ptrdiff_t>(start.size()), path.end() - 5,
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

} // namespace kml_test
