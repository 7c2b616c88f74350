#pragma once
// Shared fixtures of the vessel-picture tests: a temporary program folder, a main window on it at
// a fixed time, vessels placed directly in its list, and the command-line tools used as oracles.

#include "core/main.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Clock.h"
#include "platform/shell/NotifyIcon.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

namespace kml_test {

// A fresh folder below the system's temporary folder, removed with its contents at the end.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("quaymor-kml-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::string path() const { return path_.string() + "/"; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// Runs a shell command; gives its exit status and standard output.
inline int runCommand(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    std::array<char, 4096> buffer;
    std::size_t read = 0;
    while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        text.append(buffer.data(), read);
    const int status = pclose(pipe);
    if (output)
        *output = text;
    return WEXITSTATUS(status);
}

inline std::size_t countOf(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

// 2026-03-14 09:26:53 UTC.
inline constexpr std::time_t fixedNow = 1773480413;
inline const std::string fixedNowText = "14-03-2026 09:26:53 UTC";

// The ETA 14 March 07:05.
inline constexpr std::uint32_t sampleEta = (3u << 16) | (14u << 11) | (7u << 6) | 5u;

inline TVessel makeVessel(std::uint32_t mmsi, const char* name) {
    TVessel vessel;
    vessel.mmsi = mmsi;
    std::snprintf(vessel.name, sizeof vessel.name, "%s", name);
    vessel.lastSeen = fixedNow - 60;
    return vessel;
}

// The balloons shown since the last clear, as (text, title), oldest first. Runs the changes that
// worker threads have handed to this (the user-interface) thread first.
inline std::vector<std::pair<String, String>> shownBalloons() {
    while (CheckSynchronize()) {
    }
    std::vector<std::pair<String, String>> balloons;
    for (const shell::NotifyIconRequest& request : shell::NotificationArea::current().requests()) {
        if (request.message == NIM_MODIFY && (request.data.uFlags & NIF_INFO) && request.data.szInfo[0] != 0)
            balloons.emplace_back(WideFieldText(request.data.szInfo, 256), WideFieldText(request.data.szInfoTitle, 64));
    }
    return balloons;
}

// A main window on a temporary program folder with the platform clock stopped at fixedNow.
class StationFixture : public ::testing::Test {
protected:
    StationFixture() {
        clock->setWallTime(std::chrono::system_clock::from_time_t(fixedNow));
        station = std::make_unique<TfrmMain>(folder.path());
        shell::NotificationArea::current().clearRequests();
    }

    void addVessel(const TVessel& vessel) {
        std::lock_guard lock(station->vessels.mutex());
        station->vessels.vessels().push_back(vessel);
    }

    // Two vessels: a moving tanker with an ETA and a name that needs escaping, and a vessel
    // without ETA at 0/0 of an unknown ship type.
    void addTwoVessels() {
        TVessel tanker = makeVessel(244123456, "R&D <ONE>");
        tanker.shipType = 80; // tanker
        tanker.speedOverGround = 11;
        tanker.courseOverGround = 900;
        tanker.trueHeading = 91;
        tanker.latitude = 32100000;
        tanker.longitude = -2700000;
        tanker.eta = sampleEta;
        tanker.imo = 9074729;
        std::snprintf(tanker.callSign, sizeof tanker.callSign, "PD'X");
        std::snprintf(tanker.destination, sizeof tanker.destination, "ROTTERDAM \"EUR\"");
        tanker.toBow = 100;
        tanker.toStern = 20;
        tanker.toPort = 8;
        tanker.toStarboard = 12;
        tanker.draught = 87;
        tanker.distance = 12.345;
        tanker.bearing = 271;
        addVessel(tanker);

        TVessel drifting = makeVessel(211000001, "DRIFTER");
        drifting.shipType = 150;
        drifting.courseOverGround = 3600;
        drifting.navigationStatus = 5;
        addVessel(drifting);
    }

    // The text of the document just built (the caller holds the builder as the station would).
    std::string build(bool fileMode, const std::string& host = "station.example:7080") {
        TKmlBuilderLock builder(station->kmlBuilderMutex);
        station->buildKml(fileMode, host);
        return std::string(station->kmlStream.str());
    }

    std::vector<std::pair<String, String>> balloons() { return shownBalloons(); }

    rtl::ScopedVirtualClock clock;
    TemporaryFolder folder;
    std::unique_ptr<TfrmMain> station;
};

// Whether xmllint reads `document` as well-formed XML; its complaint otherwise.
inline ::testing::AssertionResult wellFormed(const std::string& document, const TemporaryFolder& folder) {
    const std::string path = folder.file("check.xml");
    writeFile(path, document);
    std::string complaint;
    const int status = runCommand("xmllint --noout '" + path + "' 2>&1", &complaint);
    if (status == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << complaint;
}

} // namespace kml_test
