// Build time of the station's KML document, and of its KMZ packing, per vessel: the time of 1,000
// and of 10,000 vessels less that of the empty document (the header, the styles, the counters),
// divided by the number of vessels. The document grows by one placemark per vessel, so each
// vessel should cost the same however many there are: the last line gives the increment per
// vessel at 10,000 over that at 1,000 (1 for a linear build).

#include "core/main.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

namespace {

void fillVessels(TfrmMain& station, int count) {
    std::mt19937 random(12345);
    std::lock_guard lock(station.vessels.mutex());
    station.vessels.vessels().clear();
    for (int i = 0; i < count; ++i) {
        TVessel vessel;
        vessel.mmsi = 200000000u + static_cast<std::uint32_t>(i);
        vessel.lastSeen = 1773480413 - static_cast<std::time_t>(random() % 600);
        vessel.latitude = static_cast<std::int32_t>(random() % 108000000) - 54000000;
        vessel.longitude = static_cast<std::int32_t>(random() % 216000000) - 108000000;
        vessel.speedOverGround = random() % 300;
        vessel.courseOverGround = random() % 3601;
        vessel.trueHeading = random() % 360;
        vessel.shipType = static_cast<std::uint8_t>(random() % 100);
        vessel.navigationStatus = static_cast<std::uint8_t>(random() % 16);
        vessel.eta = random() % 2 ? 0u : static_cast<std::uint32_t>(random() & 0xFFFFF);
        vessel.draught = static_cast<std::uint8_t>(random() % 200);
        vessel.toBow = random() % 300;
        vessel.toStern = random() % 100;
        vessel.imo = 9000000u + static_cast<std::uint32_t>(random() % 999999);
        vessel.distance = (random() % 100000) / 100.0;
        vessel.bearing = static_cast<std::uint16_t>(random() % 360);
        std::snprintf(vessel.name, sizeof vessel.name, "VESSEL %d & CO", i % 100000);
        std::snprintf(vessel.callSign, sizeof vessel.callSign, "C%05d", i % 100000);
        std::snprintf(vessel.destination, sizeof vessel.destination, "PORT <%d>", i % 997);
        station.vessels.vessels().push_back(vessel);
    }
}

// The best of several builds, in milliseconds; `bytes` gets the result's size.
double timeBuild(TfrmMain& station, bool kmz, std::size_t& bytes) {
    station.useKmz = kmz;
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        TKmlBuilderLock builder(station.kmlBuilderMutex);
        const auto start = std::chrono::steady_clock::now();
        station.buildKml(false, "127.0.0.1:7080");
        const auto end = std::chrono::steady_clock::now();
        bytes = station.kmlStream.size();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

} // namespace

int main() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quaymor-bench-kml";
    std::filesystem::create_directories(folder);
    TfrmMain station(folder.string() + "/");
    station.siteName = "Bench station";
    station.stationPositionKnown = true;
    station.stationLatitude = 32100000;
    station.stationLongitude = -2700000;

    // A first build warms the caches and the allocator; the empty document is the base.
    std::size_t bytes = 0;
    fillVessels(station, 100);
    timeBuild(station, true, bytes);
    fillVessels(station, 0);
    std::size_t emptyKml = 0;
    std::size_t emptyKmz = 0;
    const double baseKml = timeBuild(station, false, emptyKml);
    const double baseKmz = timeBuild(station, true, emptyKmz);
    std::printf("empty document: KML %8.3f ms (%zu bytes), KMZ %8.3f ms (%zu bytes)\n", baseKml, emptyKml, baseKmz,
                emptyKmz);

    double perVessel[2] = {0, 0};
    const int sizes[2] = {1000, 10000};
    for (int i = 0; i < 2; ++i) {
        fillVessels(station, sizes[i]);
        std::size_t kmlBytes = 0;
        std::size_t kmzBytes = 0;
        const double kml = timeBuild(station, false, kmlBytes);
        const double kmz = timeBuild(station, true, kmzBytes);
        const double kmlEach = (kml - baseKml) * 1000.0 / sizes[i];
        const double kmzEach = (kmz - baseKmz) * 1000.0 / sizes[i];
        std::printf("vessels %5d: KML %8.2f ms (%zu bytes), KMZ %8.2f ms (%zu bytes); per vessel: KML %6.2f us, "
                    "KMZ %6.2f us (%zu bytes)\n",
                    sizes[i], kml, kmlBytes, kmz, kmzBytes, kmlEach, kmzEach, (kmlBytes - emptyKml) / sizes[i]);
        perVessel[i] = kmlEach + kmzEach;
    }
    std::filesystem::remove_all(folder);
    std::printf("ratio: %.2f\n", perVessel[1] / perVessel[0]);
    return 0;
}
