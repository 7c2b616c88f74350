#pragma once
// The list of vessels heard, the ship-type and navigation-status names, and the geometry between
// the station and a vessel.

#include "core/aisparser.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

// One heard vessel. Positions in 1/10000 minute, speed in 1/10 knot, course in 1/10 degree.
struct TVessel {
    // Seconds since 1970 (UnixTime) of the last message that updated the record.
    std::time_t lastSeen = 0;
    std::uint32_t mmsi = 0;
    std::uint8_t navigationStatus = 0;
    std::int8_t rateOfTurn = 0;
    std::uint32_t speedOverGround = 0;
    std::uint8_t positionAccuracy = 0;
    std::int32_t longitude = 0;
    std::int32_t latitude = 0;
    std::uint32_t courseOverGround = 0;
    std::uint32_t trueHeading = 0;
    std::uint32_t imo = 0;
    char callSign[8] = {};
    char name[21] = {};
    std::uint8_t shipType = 0;
    std::uint32_t toBow = 0;
    std::uint32_t toStern = 0;
    std::uint32_t toPort = 0;
    std::uint32_t toStarboard = 0;
    // Month (4 bits), day (5), hour (5), minute (6), most significant first.
    std::uint32_t eta = 0;
    std::uint8_t draught = 0;
    char destination[21] = {};
    // Nautical miles and whole degrees (rhumb line) from the station; 0 when not computed.
    double distance = 0.0;
    std::uint16_t bearing = 0;
};

// Records held by value; new vessels are appended at the end.
using TVesselsList = std::list<TVessel>;

// One entry of the ship-type table: the type's name and the colour class (0-7) of its icon.
struct TShipTypes {
    const char* name;
    std::uint16_t colourClass;
};

// Indexed by AIS ship type 0-99.
extern const TShipTypes shipTypes[100];
// Indexed by AIS navigation status 0-15.
extern const char* const navigationStatusNames[16];

// Whole degrees 0-359 from point 1 to point 2 along the rhumb line; 0 for positions out of range.
std::uint16_t rhumbBearing(std::int32_t latitude1, std::int32_t longitude1, std::int32_t latitude2,
                           std::int32_t longitude2);
// Nautical miles along the great circle; 0 for positions out of range and for equal points.
double greatCircleDistance(std::int32_t latitude1, std::int32_t longitude1, std::int32_t latitude2,
                           std::int32_t longitude2);

// Whether a position (1/10000 minute) lies on the globe: latitude within 90 degrees and longitude
// within 180 degrees either way. AIS sends latitude 91 and longitude 181 when it has no position.
bool positionAvailable(std::int32_t latitude, std::int32_t longitude);

// Where the station stands, from its settings; distance and bearing are computed only when known.
struct StationPosition {
    bool known = false;
    std::int32_t latitude = 54000000;
    std::int32_t longitude = 108000000;
};

// The station's vessel list.
//
// Threads: the input's thread updates it, the snapshot thread purges it, the KML builder (snapshot
// or HTTP thread) walks it. The list does not lock by itself: every caller holds mutex() around
// each call and around each walk of vessels(). That mutex is the station mutex; the main window
// guards the duplicate filter and the forwarder with the same one, so that the road of a message
// takes it once.
class VesselList {
public:
    std::mutex& mutex() { return mutex_; }

    // Applies the message that `parser` has just decoded (its type is `type`). Returns true when the
    // count shown beside "Distinct vessels" is to be refreshed from count(); false when the message
    // carried no position for a vessel not yet in the list, which changes nothing.
    bool updateVessel(const AISParser& parser, std::uint8_t type, const StationPosition& station);

    // The first record with `mmsi`, or vessels().end().
    TVesselsList::iterator findVessel(std::uint32_t mmsi);

    // Removes every record not heard within `expirySeconds` (also records stamped in the future).
    // Returns the number removed. The count shown is refreshed by the next update.
    std::size_t purgeVessels(std::uint32_t expirySeconds);

    std::size_t count() const { return vessels_.size(); }
    const TVesselsList& vessels() const { return vessels_; }
    // For changing the list as a whole (tests, tools): the index of the records is built anew by
    // the next search. Readers walk the const list or take copyRecords().
    TVesselsList& vessels() {
        indexed_ = false;
        changes_.fetch_add(1, std::memory_order_relaxed);
        ++removals_;
        return vessels_;
    }

    // Every record in list order, copied into `records` (whose capacity is kept), with an unknown
    // ship type (above 99) cleared in the list as well as in the copy. Takes mutex() itself, for
    // `piece` records at a time, so that a message waits for no more than that whatever the list
    // holds: a list of up to `piece` records is copied as it stood at one moment, a longer one
    // piece by piece, each record as it stood when its piece was copied (a purge meanwhile starts
    // the copy again). Leaves the index as it is, so that the next message finds its vessel at
    // once. Gives the change count as it was when the copy began.
    std::uint64_t copyRecords(std::vector<TVessel>& records, std::size_t piece);

    // How many times the list has changed since it was made; any thread, without the mutex. A
    // reader that saw the same number before and after holds what the list held meanwhile.
    std::uint64_t changes() const { return changes_.load(std::memory_order_acquire); }

private:
    std::mutex mutex_;
    TVesselsList vessels_;
    // The first record of each MMSI, so that a message finds its vessel at once however many are
    // heard; built again on the first search after the list was handed out for changes.
    std::unordered_map<std::uint32_t, TVesselsList::iterator> index_;
    bool indexed_ = false;
    std::atomic<std::uint64_t> changes_{0};
    // Records removed (or the list handed out for changes): iterators held across an unlock may
    // be gone.
    std::uint64_t removals_ = 0;
};
