#include "core/quaymor.h"

#include "core/database.h"
#include "core/filterbox.h"
#include "platform/rtl/Clock.h"

#include <algorithm>
#include <cstring>

namespace {

// Every message type selected: the mask of a destination without a filter.
constexpr std::uint32_t allTypes = 0x7FFFFFF;
constexpr std::uint32_t activeFilterBit = 2;

std::uint32_t nowSeconds() { return static_cast<std::uint32_t>(UnixTime()); }

// Why an active row of `users` cannot be forwarded to: "" when it can. Its numbers must be whole
// numbers in their ranges, not wrapped into others; a DST above the record lifetime is cut to it.
std::string destinationProblem(Query& query, bool filtered) {
    struct Check {
        const char* column;
        std::int64_t low, high;
        bool filterOnly; // read only when the row's filter is in force
    };
    static constexpr Check checks[] = {
        {"UDPPORT", 1, 65535, false},           {"DST", 0, 0xFFFFFFFF, false},
        {"LAT1", -54000000, 54000000, true},    {"LON1", -108000000, 108000000, true},
        {"LAT2", -54000000, 54000000, true},    {"LON2", -108000000, 108000000, true},
        {"MSG_FLAGS", 0, 0xFFFFFFFF, true}};
    for (const Check& check : checks) {
        if (check.filterOnly && !filtered)
            continue;
        const std::optional<std::int64_t> value = query.get_integer(check.column);
        if (!value || *value < check.low || *value > check.high)
            return std::string(check.column) + " '" + shownValue(query.get_text(check.column)) +
                   "' is not a whole number from " +
                   std::to_string(check.low) + " to " + std::to_string(check.high);
    }
    if (filtered) {
        const FilterBox box{query.get_int("LAT1"), query.get_int("LON1"), query.get_int("LAT2"), query.get_int("LON2")};
        const auto inverted = [&query](const char* min, const char* max) {
            return std::string(min) + " '" + shownValue(query.get_text(min)) + "' is not below " + max + " '" +
                   shownValue(query.get_text(max)) + "': the box passes no position";
        };
        if (box.latitudeInverted())
            return inverted("LAT1", "LAT2");
        if (box.longitudeInverted())
            return inverted("LON1", "LON2");
    }
    return "";
}

} // namespace

Quaymor::Quaymor(const std::string& databasePath)
    : databasePath_(databasePath), udpClient_(std::make_unique<TIdUDPClient>()) {}

bool Quaymor::load() {
    destinationCount_ = 0;
    loadReport_.clear();
    Database database(databasePath_, nullptr);
    Query query(database);
    if (!database.is_connected()) {
        loadReport_.push_back("Destination list unusable (the settings file cannot be opened): nothing is forwarded");
    } else if (query.get_result("SELECT USERIP,UDPPORT,LAT1,LON1,LAT2,LON2,MSG_FLAGS,ACTIVE,DST FROM users "
                                "WHERE ACTIVE=1 OR ACTIVE=3") == nullptr) {
        loadReport_.push_back("Destination list unusable (" + query.last_error() + "): nothing is forwarded");
    } else {
        // The first rows that cannot be used are named; the others are counted, so that a long
        // list makes a message of a few lines.
        std::uint64_t moreNotUsed = 0;
        std::uint64_t moreLeftOut = 0;
        auto tell = [this](std::uint64_t& more, const auto& line) {
            if (loadReport_.size() < reportedRowLimit)
                loadReport_.push_back(line());
            else
                ++more;
        };
        for (int row = 1; query.next_row(); ++row) {
            auto name = [&query, row] {
                return "Destination " + std::to_string(row) + " (" + shownValue(query.get_text("USERIP")) + ":" +
                       shownValue(query.get_text("UDPPORT")) + ")";
            };
            const bool filtered = (query.get_uint("ACTIVE") & activeFilterBit) != 0;
            if (const std::string problem = destinationProblem(query, filtered); !problem.empty()) {
                tell(moreNotUsed, [&] { return name() + " not used: " + problem; });
                continue;
            }
            // Only 12 destinations can be held; the operator learns which rows were left out.
            if (destinationCount_ == maxDestinations) {
                tell(moreLeftOut, [&] {
                    return name() + " left out: only " + std::to_string(maxDestinations) +
                           " destinations are forwarded to";
                });
                continue;
            }
            TUsers& user = destinations_[destinationCount_];
            user.address = query.get_text("USERIP");
            user.UDPPORT = static_cast<std::uint16_t>(query.get_uint("UDPPORT"));
            user.DST = std::min<std::uint32_t>(query.get_uint("DST"), recordLifetime);
            if (filtered) {
                user.LAT1 = query.get_int("LAT1");
                user.LON1 = query.get_int("LON1");
                user.LAT2 = query.get_int("LAT2");
                user.LON2 = query.get_int("LON2");
                user.MSG_FLAGS = query.get_uint("MSG_FLAGS");
            } else {
                user.LAT1 = user.LON1 = user.LAT2 = user.LON2 = 0;
                user.MSG_FLAGS = allTypes;
            }
            ++destinationCount_;
        }
        if (moreNotUsed > 0 || moreLeftOut > 0) {
            std::string more = "... and";
            if (moreNotUsed > 0)
                more += " " + std::to_string(moreNotUsed) + " more rows not used";
            if (moreLeftOut > 0)
                more += (moreNotUsed > 0 ? ", " : " ") + std::to_string(moreLeftOut) + " more rows left out";
            loadReport_.push_back(more);
        }
        if (destinationCount_ == 0)
            loadReport_.push_back("Destination list is empty: nothing is forwarded");
    }
    query.close_result();
    // Names are looked up from now on, apart from the road: a message for a destination whose
    // name has no address yet skips it and is reported, as a failed send is.
    for (std::uint32_t i = 0; i < destinationCount_; ++i)
        udpClient_->Prepare(destinations_[i].address);
    return true;
}

namespace {

// The record on which a message of `type` is rated; noKind for types without a rate limit.
std::int32_t recordKind(std::uint32_t type, std::uint8_t partNumber) {
    switch (type) {
    case 1: case 2: case 3: case 4: case 18: case 19:
        return Quaymor::positionKind;
    case 5:
        return Quaymor::voyageKind;
    case 24:
        return partNumber == 0 ? Quaymor::staticPartAKind : Quaymor::staticPartBKind;
    default:
        return Quaymor::noKind;
    }
}

} // namespace

void Quaymor::forward(std::uint32_t type, std::uint32_t mmsi, std::int32_t latitude,
                      std::int32_t longitude, const char* text, std::uint8_t partNumber) {
    if (destinationCount_ == 0)
        return;
    const std::uint32_t now = nowSeconds();
    const std::int32_t kind = recordKind(type, partNumber);
    TTargetState* record = kind == noKind ? nullptr : &touchTarget(mmsi, kind, latitude, longitude);
    // Static data goes out only while a position of the same vessel is known, and the box is
    // judged on that position.
    const bool staticData = kind != noKind && kind != positionKind;
    const TTargetState* position = staticData ? findPosition(mmsi) : nullptr;
    if (staticData && position == nullptr)
        return;
    // Messages that carry or stand for a position are judged by the box; the others are not.
    const bool boxed = record != nullptr || type == 9;
    const std::int32_t boxLatitude = position ? position->latitude : latitude;
    const std::int32_t boxLongitude = position ? position->longitude : longitude;

    int chosen[maxDestinations];
    std::size_t count = 0;
    for (int i = 0; i < static_cast<int>(destinationCount_); ++i) {
        if (!typeAllowed(type, i))
            continue;
        if (record != nullptr && !rateAllows(*record, i, now))
            continue;
        if (boxed && !inBox(boxLatitude, boxLongitude, i))
            continue;
        chosen[count++] = i;
    }
    sendToEach(chosen, count, text);
    if (record == nullptr)
        return;
    for (std::size_t k = 0; k < count; ++k)
        if (targets_[k].Sent)
            record->lastSent[chosen[k]] = now;
}

void Quaymor::forwardOther(const char* text) {
    int chosen[maxDestinations];
    for (int i = 0; i < static_cast<int>(destinationCount_); ++i)
        chosen[i] = i;
    sendToEach(chosen, destinationCount_, text);
}

void Quaymor::sendToEach(const int* indexes, std::size_t count, const char* text) {
    if (count == 0)
        return;
    const std::string_view data(text);
    for (std::size_t k = 0; k < count; ++k) {
        targets_[k].Host = destinations_[indexes[k]].address;
        targets_[k].Port = destinations_[indexes[k]].UDPPORT;
    }
    // One datagram to each chosen destination, in load order, in as few system calls as can be.
    udpClient_->SendToEach(data, targets_, count);
    for (std::size_t k = 0; k < count; ++k) {
        const TIdUDPClient::Target& target = targets_[k];
        if (target.Sent) {
            outputBytes_ += data.size();
            continue;
        }
        // A failure is counted and kept for the operator, so that the other destinations and the
        // input go on. One line for the status and the balloon: the socket's text comes on two.
        ++sendFailures_;
        lastSendError_ = "Forwarding to " + target.Host + ":" + std::to_string(target.Port) +
                         " failed: " + StringReplace(target.Error, "\r\n", " ", {rfReplaceAll});
    }
}

std::string Quaymor::takeSendError() {
    std::string taken;
    taken.swap(lastSendError_);
    return taken;
}

void Quaymor::reset() {
    clearTargets();
    outputBytes_ = 1;
}

void Quaymor::clearTargets() {
    // The memory of a busy run is given back.
    slots_ = {};
    freeSlots_ = {};
    index_ = {};
    indexBits_ = 0;
    newest_ = oldest_ = noSlot;
    liveRecords_ = 0;
}

std::size_t Quaymor::homeOf(std::uint64_t key) const {
    // Fibonacci hashing: the high bits of the product spread neighbouring MMSIs and kinds apart.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - indexBits_));
}

std::size_t Quaymor::indexPosition(std::uint64_t key) const {
    const std::size_t mask = index_.size() - 1;
    std::size_t at = homeOf(key);
    while (index_[at] != 0) {
        const TTargetState& held = slots_[index_[at] - 1].state;
        if (recordKey(held.MMSI, held.kind) == key)
            break;
        at = (at + 1) & mask;
    }
    return at;
}

void Quaymor::growIndex() {
    indexBits_ = std::max(indexBits_ + 1, 6);
    index_.assign(std::size_t{1} << indexBits_, 0);
    for (std::uint32_t slot = newest_; slot != noSlot; slot = slots_[slot].older) {
        const TTargetState& held = slots_[slot].state;
        index_[indexPosition(recordKey(held.MMSI, held.kind))] = slot + 1;
    }
}

void Quaymor::unlinkRecord(std::uint32_t slot) {
    RecordSlot& record = slots_[slot];
    (record.newer == noSlot ? newest_ : slots_[record.newer].older) = record.older;
    (record.older == noSlot ? oldest_ : slots_[record.older].newer) = record.newer;
}

void Quaymor::linkNewest(std::uint32_t slot) {
    RecordSlot& record = slots_[slot];
    record.newer = noSlot;
    record.older = newest_;
    (newest_ == noSlot ? oldest_ : slots_[newest_].newer) = slot;
    newest_ = slot;
}

void Quaymor::dropOldest() {
    const std::uint32_t slot = oldest_;
    const TTargetState& held = slots_[slot].state;
    std::size_t hole = indexPosition(recordKey(held.MMSI, held.kind));
    unlinkRecord(slot);
    freeSlots_.push_back(slot);
    --liveRecords_;
    // Backward-shift deletion: records after the hole that may sit nearer their home move up, so
    // that every probe still meets its record before an empty position.
    const std::size_t mask = index_.size() - 1;
    index_[hole] = 0;
    for (std::size_t at = (hole + 1) & mask; index_[at] != 0; at = (at + 1) & mask) {
        const TTargetState& moved = slots_[index_[at] - 1].state;
        const std::size_t home = homeOf(recordKey(moved.MMSI, moved.kind));
        // The record stays when its home lies cyclically after the hole, up to its own position.
        if (((at - home) & mask) < ((at - hole) & mask))
            continue;
        index_[hole] = index_[at];
        index_[at] = 0;
        hole = at;
    }
}

TTargetState& Quaymor::touchTarget(std::uint32_t mmsi, std::int32_t kind, std::int32_t latitude,
                                   std::int32_t longitude) {
    const std::uint64_t key = recordKey(mmsi, kind);
    if ((liveRecords_ + 1) * 2 > index_.size())
        growIndex();
    const std::size_t at = indexPosition(key);
    std::uint32_t slot;
    if (index_[at] == 0) {
        if (freeSlots_.empty()) {
            slot = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        } else {
            slot = freeSlots_.back();
            freeSlots_.pop_back();
            slots_[slot] = RecordSlot{};
        }
        slots_[slot].state.MMSI = mmsi;
        slots_[slot].state.kind = kind;
        index_[at] = slot + 1;
        ++liveRecords_;
        linkNewest(slot);
    } else {
        slot = index_[at] - 1;
        if (slot != newest_) {
            unlinkRecord(slot);
            linkNewest(slot);
        }
    }
    const std::uint32_t now = nowSeconds();
    TTargetState& record = slots_[slot].state;
    record.lastTouched = now;
    record.latitude = latitude;
    record.longitude = longitude;

    // Records of vessels no longer heard are dropped by the traffic of the others; exactly the
    // lifetime still stays.
    while (liveRecords_ > 1 && now - slots_[oldest_].state.lastTouched > recordLifetime)
        dropOldest();
    return record;
}

const TTargetState* Quaymor::findPosition(std::uint32_t mmsi) const {
    if (index_.empty())
        return nullptr;
    const std::uint32_t held = index_[indexPosition(recordKey(mmsi, positionKind))];
    return held == 0 ? nullptr : &slots_[held - 1].state;
}

bool Quaymor::rateAllows(const TTargetState& record, int index, std::uint32_t now) const {
    // Unsigned: a clock set back gives a large difference, which passes.
    return now - record.lastSent[index] >= destinations_[index].DST;
}

bool Quaymor::inBox(std::int32_t latitude, std::int32_t longitude, int index) const {
    const TUsers& user = destinations_[index];
    // Only four zero bounds mean "no box": a box centred on 0, 0 has bounds that add up to 0 too.
    if (user.LAT1 == 0 && user.LON1 == 0 && user.LAT2 == 0 && user.LON2 == 0)
        return true;
    return user.LAT1 < latitude && latitude < user.LAT2 && user.LON1 < longitude && longitude < user.LON2;
}

bool Quaymor::typeAllowed(std::uint32_t type, int index) const {
    // The mask has bits for types 1 to 27 only; the other types match none of its bits.
    return type >= 1 && type <= 27 && ((destinations_[index].MSG_FLAGS >> (type - 1)) & 1) != 0;
}
