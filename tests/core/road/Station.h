#pragma once
// Test support for the road of a sentence: a main window on a virtual clock in a folder of its
// own, messages written field by field, and a loopback UDP receiver for what is forwarded.

#include "core/main.h"
#include "platform/rtl/Clock.h"
#include "tests/core/aisparser/AisSentenceWriter.h"
#include "tests/core/settings/TestFiles.h"
#include "tests/support/UdpReceiver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace road_test {

using aistest::MessageBits;

using testing_support::UdpReceiver;

// Type 1 position report with the given identity and position (1/10000 minute), 168 bits.
inline std::string positionReport(std::uint32_t mmsi, std::int32_t latitude = 3000000,
                                  std::int32_t longitude = 600000, int type = 1) {
    MessageBits m;
    m.put(static_cast<std::uint64_t>(type), 6).put(0, 2).put(mmsi, 30).put(0, 4).putSigned(-128, 8).put(123, 10);
    m.put(1, 1).putSigned(longitude, 28).putSigned(latitude, 27).put(900, 12).put(90, 9).put(30, 6);
    m.put(0, 168 - m.size());
    return m.bits();
}

// A message of any type: the type, a header MMSI and fixed filler up to `bits` bits.
inline std::string messageOfType(int type, std::uint32_t mmsi, int bits = 168) {
    MessageBits m;
    m.put(static_cast<std::uint64_t>(type), 6).put(0, 2).put(mmsi, 30);
    while (m.size() < bits)
        m.put(0x5, std::min(3, bits - m.size()));
    return m.bits();
}

// Type 5 static and voyage data, 424 bits, in two fragments.
inline std::string staticVoyage(std::uint32_t mmsi) {
    MessageBits m;
    m.put(5, 6).put(0, 2).put(mmsi, 30).put(0, 2).put(9123456, 30).putText("CALL", 7).putText("SHIP", 20);
    m.put(70, 8).put(100, 9).put(20, 9).put(5, 6).put(5, 6).put(1, 4).put(0, 20).put(80, 8);
    m.putText("HARBOUR", 20).put(0, 1).put(0, 1);
    return m.bits();
}

inline std::string single(const std::string& bits, const std::string& channel = "A") {
    return aistest::toSentences(bits, {}, "", channel).front();
}

inline std::vector<std::string> fragments(const std::string& bits, int count, const std::string& sequence,
                                          const std::string& channel = "A") {
    return aistest::toEvenSentences(bits, count, sequence, channel);
}

// The caption rule of the input byte total, written out once more for the tests.
inline std::string byteTotalCaption(std::uint64_t total) {
    char text[64];
    if (total >= (1ull << 30))
        std::snprintf(text, sizeof text, "%.2f G", static_cast<double>(total) / (1ull << 30));
    else if (total >= (1ull << 20))
        std::snprintf(text, sizeof text, "%.2f M", static_cast<double>(total) / (1ull << 20));
    else if (total >= 1024)
        std::snprintf(text, sizeof text, "%.2f K", static_cast<double>(total) / 1024);
    else
        std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(total));
    return text;
}

// A main window in a fresh folder, on a virtual clock, with statistics cleared as its activation
// clears them, and a fresh duplicate filter.
class StationTest : public ::testing::Test {
protected:
    StationTest() {
        Main::Finalize();
        Main::Initialize();
        window.btnClearStatisticsClick(nullptr);
    }

    void feed(const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            window.dispatchLine(line);
    }
    void feed(const std::string& line) { window.dispatchLine(line); }
    void advanceSeconds(int seconds) { clock->advance(static_cast<rtl::Ticks>(seconds) * 1000); }

    // Writes params.db with the three tables and one active destination without interval per
    // receiver, and loads the destinations into the forwarder as Start does.
    void forwardTo(const std::vector<UdpReceiver*>& receivers) {
        std::vector<std::string> rows;
        for (UdpReceiver* receiver : receivers)
            rows.push_back(usersRow(*receiver, ",DST", ",0"));
        loadDestinations(rows);
    }

    // An INSERT of one destination for `receiver`; `columns` and `values` (each starting with a
    // comma) give further fields, the others keep the defaults of the users table as the program
    // creates it (ACTIVE 1, DST 30, no box).
    static std::string usersRow(const UdpReceiver& receiver, const std::string& columns = "",
                                const std::string& values = "") {
        return "INSERT INTO users (USERIP,UDPPORT,NAME" + columns + ") VALUES ('127.0.0.1'," +
               std::to_string(receiver.port()) + ",'test'" + values + ");\n";
    }

    // Writes params.db with the three tables and the given rows of users, and loads the
    // destinations into the forwarder as Start does.
    void loadDestinations(const std::vector<std::string>& rows) {
        std::string sql = settings_test::allTables();
        for (const std::string& row : rows)
            sql += row;
        settings_test::runSqliteTool(folder.file("params.db"), sql);
        std::lock_guard lock(window.stationMutex);
        window.forwarder->load();
        ASSERT_EQ(window.forwarder->destinationCount(), rows.size());
    }

    rtl::ScopedVirtualClock clock;
    settings_test::TemporaryFolder folder;
    TfrmMain window{folder.path()};
};

} // namespace road_test
