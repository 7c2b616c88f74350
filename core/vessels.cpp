/*
 * Keeps vessel records up to date from decoded AIS messages and computes where a vessel lies from
 * the station. updateVessel finds the record by MMSI through the index, lets recordFromMessage
 * turn the message into a temporary record, and copies over the field groups that groupsOf names
 * for the message type. purgeVessels removes records that have gone silent, and copyRecords hands
 * out a copy in pieces. Callers hold the list's mutex around these calls, except for copyRecords,
 * which takes it itself; removals_ tells it that a purge came between two pieces.
 */
#include "core/vessels.h"

#include "platform/rtl/Clock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>

namespace {

constexpr double PI = 3.141592653589793;
// Radius of the sphere on which distances are measured, in metres.
constexpr double EARTH_RADIUS = 6356752.33;
constexpr double METRES_PER_NAUTICAL_MILE = 1852.0;
constexpr std::int64_t LATITUDE_LIMIT = 54000000;   // 90 degrees
constexpr std::int64_t LONGITUDE_LIMIT = 108000000; // 180 degrees

// Latitude must stay strictly inside the poles, where the Mercator ordinate in rhumbBearing has no
// finite value; longitude may reach 180 degrees exactly. llabs works in 64 bits, so even the
// lowest 32-bit value has an absolute value.
bool positionsInRange(std::int32_t latitude1, std::int32_t longitude1, std::int32_t latitude2,
                      std::int32_t longitude2)
{
    return std::llabs(latitude1) < LATITUDE_LIMIT && std::llabs(latitude2) < LATITUDE_LIMIT &&
           std::llabs(longitude1) <= LONGITUDE_LIMIT && std::llabs(longitude2) <= LONGITUDE_LIMIT;
}

// A degree is 60 * 10000 = 600000 units. The product with PI is already a double, so the divisions
// lose no fraction: 27000000 units are 45 degrees, which gives about 0.785.
double radians(std::int32_t value) { return value * PI / 600000 / 180; }

template <std::size_t N>
void copyText(char (&to)[N], const char (&from)[N])
{
    std::memcpy(to, from, N);
}

// What a message can tell about a vessel, in three groups that the message types update.
void copyPositionFields(TVessel& to, const TVessel& from)
{
    to.navigationStatus = from.navigationStatus;
    to.rateOfTurn = from.rateOfTurn;
    to.speedOverGround = from.speedOverGround;
    to.positionAccuracy = from.positionAccuracy;
    to.longitude = from.longitude;
    to.latitude = from.latitude;
    to.courseOverGround = from.courseOverGround;
    to.trueHeading = from.trueHeading;
    // Distance and bearing belong to the coordinates just copied; left out, they would still
    // describe the previous position.
    to.distance = from.distance;
    to.bearing = from.bearing;
}

void copyVoyageFields(TVessel& to, const TVessel& from)
{
    to.imo = from.imo;
    copyText(to.callSign, from.callSign);
    to.shipType = from.shipType;
    to.toBow = from.toBow;
    to.toStern = from.toStern;
    to.toPort = from.toPort;
    to.toStarboard = from.toStarboard;
    to.eta = from.eta;
    to.draught = from.draught;
    copyText(to.destination, from.destination);
}

struct UpdatedGroups {
    bool position = false;
    bool voyage = false;
    bool name = false;
};

// For type 24 the choice depends on the part number, so the parser must still hold the message
// being applied. A type not listed gives three false flags, which updateVessel takes as nothing to
// store.
UpdatedGroups groupsOf(std::uint8_t type, const AISParser& parser)
{
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 18:
        return {true, false, false};
    case 19:
        return {true, true, true};
    case 5:
        return {false, true, true};
    case 24:
        return parser.staticReport.partNumber == 0 ? UpdatedGroups{false, false, true}
                                                   : UpdatedGroups{false, true, false};
    default:
        return {};
    }
}

// The record that the message describes: what the message does not carry stays at its start value.
TVessel recordFromMessage(const AISParser& parser, std::uint8_t type, const StationPosition& station)
{
    TVessel v;
    v.mmsi = parser.mmsi;
    // Until a name is heard, the MMSI in decimal takes its place. A 32-bit number has at most 10
    // digits, and the zeros already in the array end the text. In updateVessel the name reaches a
    // known record only with the name group, whose message types overwrite these digits first.
    std::to_chars(v.name, v.name + sizeof v.name - 1, v.mmsi);
    switch (type) {
    case 1:
    case 2:
    case 3: {
        const PositionReport& r = parser.positionReport;
        v.navigationStatus = r.navigationStatus;
        v.rateOfTurn = r.rateOfTurn;
        v.speedOverGround = r.speedOverGround;
        v.positionAccuracy = r.positionAccuracy;
        v.longitude = r.longitude;
        v.latitude = r.latitude;
        v.courseOverGround = r.courseOverGround;
        v.trueHeading = r.trueHeading;
        break;
    }
    case 18: {
        const ClassBPosition& r = parser.classBPosition;
        v.navigationStatus = 0;
        v.rateOfTurn = static_cast<std::int8_t>(0xFF); // class B reports carry no rate of turn
        v.speedOverGround = r.speedOverGround;
        v.positionAccuracy = r.positionAccuracy;
        v.longitude = r.longitude;
        v.latitude = r.latitude;
        v.courseOverGround = r.courseOverGround;
        v.trueHeading = r.trueHeading;
        break;
    }
    case 19: {
        const ClassBExtended& r = parser.classBExtended;
        v.navigationStatus = 0;
        v.rateOfTurn = static_cast<std::int8_t>(0xFF);
        v.speedOverGround = r.speedOverGround;
        v.positionAccuracy = r.positionAccuracy;
        v.longitude = r.longitude;
        v.latitude = r.latitude;
        v.courseOverGround = r.courseOverGround;
        v.trueHeading = r.trueHeading;
        copyText(v.name, r.name);
        v.shipType = r.shipType;
        v.toBow = r.toBow;
        v.toStern = r.toStern;
        v.toPort = r.toPort;
        v.toStarboard = r.toStarboard;
        break;
    }
    case 5: {
        const StaticVoyageData& r = parser.staticVoyage;
        v.imo = r.imo;
        copyText(v.callSign, r.callSign);
        copyText(v.name, r.name);
        v.shipType = r.shipType;
        v.toBow = r.toBow;
        v.toStern = r.toStern;
        v.toPort = r.toPort;
        v.toStarboard = r.toStarboard;
        v.eta = r.eta;
        v.draught = r.draught;
        copyText(v.destination, r.destination);
        break;
    }
    case 24: {
        const StaticReport& r = parser.staticReport;
        if (r.partNumber == 0) {
            copyText(v.name, r.name);
        } else {
            copyText(v.callSign, r.callSign);
            v.shipType = r.shipType;
            v.toBow = r.toBow;
            v.toStern = r.toStern;
            v.toPort = r.toPort;
            v.toStarboard = r.toStarboard;
        }
        break;
    }
    default:
        break;
    }
    // The station is point 1, so the bearing runs from the station to the vessel. With an unknown
    // station, or a position out of range, both values are 0.
    if (groupsOf(type, parser).position && station.known) {
        v.bearing = rhumbBearing(station.latitude, station.longitude, v.latitude, v.longitude);
        v.distance = greatCircleDistance(station.latitude, station.longitude, v.latitude, v.longitude);
    }
    return v;
}

} // namespace

// clang-format off
const TShipTypes shipTypes[100] = {
    {"Unknown", 0}, {"Unknown (HAZ-A)", 7}, {"Unknown (HAZ-B)", 7}, {"Unknown (HAZ-C)", 7},
    {"Unknown (HAZ-D)", 7}, {"Unknown", 0}, {"Unknown", 0}, {"Unknown", 0}, {"Unknown", 0},
    {"Unknown", 0},
    // 10
    {"Unknown", 0}, {"Unknown (HAZ-A)", 7}, {"Unknown (HAZ-B)", 7}, {"Unknown (HAZ-C)", 7},
    {"Unknown (HAZ-D)", 7}, {"Unknown", 0}, {"Unknown", 0}, {"Unknown", 0}, {"Unknown", 0},
    {"Unknown", 0},
    // 20: wing in ground
    {"WIG", 5}, {"WIG (HAZ-A)", 7}, {"WIG (HAZ-B)", 7}, {"WIG (HAZ-C)", 7}, {"WIG (HAZ-D)", 7},
    {"WIG", 5}, {"WIG", 5}, {"WIG", 5}, {"WIG", 5}, {"WIG", 5},
    // 30
    {"Fishing vessel", 1}, {"Towing vessel", 1}, {"Towing vessel (tow>200)", 1},
    {"Dredging or UW ops", 7}, {"Diving ops", 7}, {"Military ops", 7}, {"Sailing vessel", 3},
    {"Pleasure craft", 3}, {"Unknown", 0}, {"Unknown", 0},
    // 40: high-speed craft
    {"HSC", 5}, {"HSC (HAZ-A)", 7}, {"HSC (HAZ-B)", 7}, {"HSC (HAZ-C)", 7}, {"HSC (HAZ-D)", 7},
    {"HSC", 5}, {"HSC", 5}, {"HSC", 5}, {"HSC", 5}, {"HSC", 5},
    // 50
    {"Pilot", 1}, {"SAR", 1}, {"Tug", 1}, {"Port tender", 1}, {"Anti-polution", 7},
    {"Law enforcment", 7}, {"Local type", 1}, {"Local type", 1}, {"Medical", 1},
    {"Resolution 18 ship", 1},
    // 60
    {"Passenger ship", 3}, {"Passenger ship (HAZ-A)", 7}, {"Passenger ship (HAZ-B)", 7},
    {"Passenger ship (HAZ-C)", 7}, {"Passenger ship (HAZ-D)", 7}, {"Passenger ship", 3},
    {"Passenger ship", 3}, {"Passenger ship", 3}, {"Passenger ship", 3}, {"Passenger ship", 3},
    // 70
    {"Cargo ship", 4}, {"Cargo ship (HAZ-A)", 7}, {"Cargo ship (HAZ-B)", 7},
    {"Cargo ship (HAZ-C)", 7}, {"Cargo ship (HAZ-D)", 7}, {"Cargo ship", 4}, {"Cargo ship", 4},
    {"Cargo ship", 4}, {"Cargo ship", 4}, {"Cargo ship", 4},
    // 80
    {"Tanker", 6}, {"Tanker (HAZ-A)", 7}, {"Tanker (HAZ-B)", 7}, {"Tanker (HAZ-C)", 7},
    {"Tanker (HAZ-D)", 7}, {"Tanker", 6}, {"Tanker", 6}, {"Tanker", 6}, {"Tanker", 6},
    {"Tanker", 6},
    // 90
    {"Other type", 0}, {"Other type (HAZ-A)", 7}, {"Other type (HAZ-B)", 7},
    {"Other type (HAZ-C)", 7}, {"Other type (HAZ-D)", 7}, {"Other type", 0}, {"Other type", 0},
    {"Other type", 0}, {"Other type", 0}, {"Other type", 0},
};
// clang-format on

const char* const navigationStatusNames[16] = {
    "Underway",     "At anchor",    "Not under command", "Restricted mnvr.",
    "Constraigned", "Moored",       "Aground",           "Fishing",
    "Underway",     "Reserved HSC", "Reserved WIG",      "Unknown",
    "Unknown",      "Unknown",      "Unknown",           "Unknown",
};

std::uint16_t rhumbBearing(std::int32_t latitude1, std::int32_t longitude1, std::int32_t latitude2,
                           std::int32_t longitude2)
{
    if (!positionsInRange(latitude1, longitude1, latitude2, longitude2))
        return 0;
    // Mercator coordinates; the longitude difference is not folded across the 180-degree meridian.
    const double x1 = radians(longitude1) * EARTH_RADIUS;
    // The ordinate is ln(tan(latitude / 2 + 45 degrees)): 0 at the equator and growing without
    // bound towards the poles. The radius scales both axes alike, so it does not alter the angle.
    const double y1 = std::log(std::tan(radians(latitude1) / 2 + PI / 4)) * EARTH_RADIUS;
    const double x2 = radians(longitude2) * EARTH_RADIUS;
    const double y2 = std::log(std::tan(radians(latitude2) / 2 + PI / 4)) * EARTH_RADIUS;
    // On a Mercator map a rhumb line is straight. With east as the first argument and north as the
    // second, atan2 counts clockwise from north: due east gives 90, due west -90, which becomes
    // 270.
    double degrees = std::atan2(x2 - x1, y2 - y1) * 180 / PI;
    if (degrees < 0)
        degrees += 360;
    const auto whole = static_cast<std::uint16_t>(degrees);
    // A tiny negative angle plus 360 can round up to 360 itself.
    return whole >= 360 ? 0 : whole;
}

double greatCircleDistance(std::int32_t latitude1, std::int32_t longitude1, std::int32_t latitude2,
                           std::int32_t longitude2)
{
    if (!positionsInRange(latitude1, longitude1, latitude2, longitude2))
        return 0.0;
    // Without this shortcut equal points could come out a little apart: a cosine one rounding step
    // below 1 already means an angle of about 1.5e-8 radians, some 9 centimetres.
    if (latitude1 == latitude2 && longitude1 == longitude2)
        return 0.0;
    const double phi1 = radians(latitude1);
    const double lambda1 = radians(longitude1);
    const double phi2 = radians(latitude2);
    const double lambda2 = radians(longitude2);
    // This is the dot product of the two points' unit vectors (x, y and z terms in turn), which
    // equals the cosine of the angle between them at the sphere's centre.
    const double cosine = std::cos(phi2) * std::cos(lambda2) * std::cos(phi1) * std::cos(lambda1) +
                          std::cos(phi2) * std::sin(lambda2) * std::cos(phi1) * std::sin(lambda1) +
                          std::sin(phi2) * std::sin(phi1);
    // Rounding can carry the sum of nearly equal points past 1, outside the arc cosine's domain.
    const double clamped = std::fmin(1.0, std::fmax(-1.0, cosine));
    // Angle times radius is the arc in metres. One degree gives about 110946 m, or 59.9 nautical
    // miles.
    return std::acos(clamped) * EARTH_RADIUS / METRES_PER_NAUTICAL_MILE;
}

// Unlike positionsInRange this accepts the poles themselves; latitude 91, or 54600000 units, fails
// the test.
bool positionAvailable(std::int32_t latitude, std::int32_t longitude)
{
    return std::llabs(latitude) <= LATITUDE_LIMIT && std::llabs(longitude) <= LONGITUDE_LIMIT;
}

// The index is rebuilt here when a removal or a handing out of the whole list has marked it stale.
// It can hold iterators because those of a std::list survive appends and the removal of other
// records. try_emplace keeps the first record of an MMSI that occurs twice.
TVesselsList::iterator VesselList::findVessel(std::uint32_t mmsi)
{
    if (!indexed_) {
        index_.clear();
        for (auto it = vessels_.begin(); it != vessels_.end(); ++it)
            index_.try_emplace(it->mmsi, it);
        indexed_ = true;
    }
    const auto found = index_.find(mmsi);
    return found == index_.end() ? vessels_.end() : found->second;
}

bool VesselList::updateVessel(const AISParser& parser, std::uint8_t type, const StationPosition& station)
{
    const auto found = findVessel(parser.mmsi);
    const UpdatedGroups groups = groupsOf(type, parser);
    if (found == vessels_.end()) {
        // Only a position report makes a vessel known; static data alone creates nothing.
        if (!groups.position)
            return false;
        TVessel& created = vessels_.emplace_back(recordFromMessage(parser, type, station));
        created.lastSeen = UnixTime();
        // findVessel above has left the index complete, so this one entry keeps it so without a
        // rebuild.
        index_.try_emplace(created.mmsi, std::prev(vessels_.end()));
        changes_.fetch_add(1, std::memory_order_release);
        return true;
    }
    // A message that updates no group leaves a known vessel alone: neither lastSeen nor the change
    // count moves.
    if (!groups.position && !groups.voyage && !groups.name)
        return true;
    changes_.fetch_add(1, std::memory_order_release);
    const TVessel message = recordFromMessage(parser, type, station);
    TVessel& vessel = *found;
    vessel.lastSeen = UnixTime();
    if (groups.position)
        copyPositionFields(vessel, message);
    if (groups.voyage)
        copyVoyageFields(vessel, message);
    if (groups.name)
        copyText(vessel.name, message.name);
    return true;
}

std::size_t VesselList::purgeVessels(std::uint32_t expirySeconds)
{
    // One clock reading serves the whole pass. With an expiry of 600, a record 600 seconds old
    // stays and one 601 seconds old goes; one stamped 5 seconds ahead gives 4294967291 and goes
    // too.
    const std::time_t now = UnixTime();
    std::size_t removed = 0;
    for (auto it = vessels_.begin(); it != vessels_.end();) {
        // Unsigned, so that a record stamped in the future counts as long expired.
        if (static_cast<std::uint32_t>(now - it->lastSeen) > expirySeconds) {
            // The index is built again by the next search (about once a minute).
            indexed_ = false;
            // copyRecords compares this count after each pause to learn whether the iterator it
            // holds may be gone.
            ++removals_;
            it = vessels_.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    if (removed > 0)
        changes_.fetch_add(1, std::memory_order_release);
    return removed;
}

// The caller must not hold mutex(), which is taken here and is not recursive. The outer loop is
// one attempt at a full copy; the inner loop copies a piece, lets other threads in, and goes on
// from the same iterator.
std::uint64_t VesselList::copyRecords(std::vector<TVessel>& records, std::size_t piece)
{
    // A piece of 0 would copy nothing and never reach the end of the list.
    piece = std::max<std::size_t>(piece, 1);
    for (;;) {
        std::unique_lock lock(mutex_);
        // The count is read before the first record is copied, so a change made during a pause
        // leaves changes() above the number returned, and the reader can tell that the copy is
        // behind.
        const std::uint64_t changes = changes_.load(std::memory_order_relaxed);
        const std::uint64_t removals = removals_;
        records.clear();
        auto it = vessels_.begin();
        for (;;) {
            for (std::size_t copied = 0; it != vessels_.end() && copied < piece; ++it, ++copied) {
                // The ship-type tables cover 0-99; a type beyond them reads as unknown from now on.
                if (it->shipType > 99)
                    it->shipType = 0;
                records.push_back(*it);
            }
            if (it == vessels_.end())
                return changes;
            // The road takes its turn. The mutex is not fair: taken back at once, it would keep a
            // waiting message out for the whole copy, so it is left free until another thread has
            // taken it, or for a few turns of the scheduler when none wants it. Records are
            // appended at the end and changed in place, so the next record is still where it was
            // unless some were removed.
            lock.unlock();
            for (int turn = 0; turn < 64; ++turn) {
                std::this_thread::yield();
                if (!mutex_.try_lock())
                    break;
                mutex_.unlock();
            }
            lock.lock();
            // removals_ is guarded by the mutex, so it is read after locking again and before the
            // iterator is used. On a difference the break ends this attempt, its lock is released,
            // and the copy starts from the first record.
            if (removals_ != removals)
                break;
        }
    }
}
