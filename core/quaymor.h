#pragma once
// The forwarder: sends the station's traffic on to up to 12 UDP destinations, each with its own
// message-type mask, area box and per-vessel minimum interval.
//
// Threads and locking. The destinations, the per-vessel records, the UDP client and the last
// send error are guarded by the station mutex, which the forwarder does not take itself: every
// operation below except the two counters must be called with the station mutex held.
//   - `forward` and `forwardOther`: the thread of the active input, inside the road of a message.
//   - `load` (Start, before the threads run), `clearTargets` (Stop), `reset` (Clear statistics) and
//     `takeSendError` (the main window's status refresh): the user-interface thread.
//   - `outputBytes` and `sendFailures`: atomics, readable from any thread without the mutex.
// The sends happen under the mutex too, so a Stop or Clear statistics waits at most for the
// datagrams of one message. No send waits for a name server: destination names are looked up
// apart from the road (from `load` on), and a destination without an address is skipped and
// reported as a failed send.

#include "platform/net/IdUDPClient.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One forwarding destination as loaded from the `users` table.
struct TUsers {
    std::uint32_t DST = 0; // seconds between two forwards of one vessel's same kind of message
    // Area box in 1/600000 degree, bounds excluded; all four 0 means no box.
    std::int32_t LAT1 = 0;
    std::int32_t LON1 = 0;
    std::int32_t LAT2 = 0;
    std::int32_t LON2 = 0;
    std::uint32_t MSG_FLAGS = 0; // bit n-1 for AIS message n
    std::string address;
    std::uint16_t UDPPORT = 0;
};

// What the forwarder remembers of one vessel and one kind of message.
struct TTargetState {
    std::uint32_t MMSI = 0;
    std::int32_t kind = 0; // one of Quaymor's record kinds
    std::uint32_t lastTouched = 0; // seconds since 1970
    std::int32_t latitude = 0;     // at the last touch, 1/600000 degree
    std::int32_t longitude = 0;
    // Per destination index, when a message of this record was last sent there; 0 = never.
    std::uint32_t lastSent[12] = {};
};

class Quaymor {
public:
    static constexpr int maxDestinations = 12;
    // Kinds of forwarding record. Each kind keeps its own interval per vessel and destination, so
    // that a class B unit's part A, sent just before its part B, leaves part B its own allowance.
    static constexpr std::int32_t noKind = 0;          // types without a rate limit
    static constexpr std::int32_t positionKind = 1;    // types 1-4, 18, 19
    static constexpr std::int32_t voyageKind = 5;      // type 5
    static constexpr std::int32_t staticPartAKind = 6; // type 24 part A (the name)
    static constexpr std::int32_t staticPartBKind = 7; // type 24 part B (call sign, type, dimensions)
    // A record untouched for longer than this many seconds is dropped.
    static constexpr std::uint32_t recordLifetime = 120;

    explicit Quaymor(const std::string& databasePath);

    Quaymor(const Quaymor&) = delete;
    Quaymor& operator=(const Quaymor&) = delete;

    // Replaces the destinations with the active rows of `users` (ACTIVE 1 or 3; the first 12
    // usable ones). A file that cannot be read leaves none. Always true.
    bool load();
    // Rows that the load report names one by one; it counts the rest.
    static constexpr std::size_t reportedRowLimit = 10;

    // What the last load could not use, one line each for the operator: rows refused (a number
    // out of its range), rows left out beyond 12 (the first reportedRowLimit of these named, then
    // one line counting the others), a list that is empty or cannot be read.
    const std::vector<std::string>& loadReport() const { return loadReport_; }

    // Forwards one complete AIS message to every destination whose tests it passes: its type in
    // the mask (types 1-27 only), the interval since the vessel's last message of the same kind
    // sent there, the area box, and for static data a known position of the vessel. A message is
    // rated as sent to a destination only once it went out there. `text` holds the message's
    // sentences, each followed by CR LF. Positions in 1/600000 degree: the message's own for types
    // 1-4, 9, 18, 19, otherwise 0, 0. `partNumber` is a type-24 message's part number (0: part A).
    void forward(std::uint32_t type, std::uint32_t mmsi, std::int32_t latitude, std::int32_t longitude,
                 const char* text, std::uint8_t partNumber = 0);
    // Forwards a sentence that is not an AIS message (followed by CR LF) to every destination.
    void forwardOther(const char* text);

    // Drops every record and sets the output bytes back to 1; the destinations stay. Clear
    // statistics.
    void reset();
    // Drops every record; the destinations and the output bytes stay. Stop: the output total goes
    // on over the next run, as the input total does, so that the ratio and the output rate, which
    // set it against the input total and the time since Clear statistics, cover one span.
    void clearTargets();

    // Bytes sent since the last reset, plus 1 (it divides the input count).
    std::uint64_t outputBytes() const { return outputBytes_.load(); }
    // Datagrams that could not be sent, since construction.
    std::uint64_t sendFailures() const { return sendFailures_.load(); }
    // The text of the latest failed send not yet taken ("" when none): "Forwarding to host:port
    // failed: reason".
    std::string takeSendError();

    std::uint32_t destinationCount() const { return destinationCount_; }
    // The client that sends every datagram; its name look-ups run apart from the road.
    TIdUDPClient& udpClient() { return *udpClient_; }
    const TUsers& destination(int index) const { return destinations_[index]; }
    std::size_t recordCount() const { return liveRecords_; }

private:
    TTargetState& touchTarget(std::uint32_t mmsi, std::int32_t kind, std::int32_t latitude,
                              std::int32_t longitude);
    const TTargetState* findPosition(std::uint32_t mmsi) const;
    // Whether the record's interval to destination `index` has passed; stamps nothing.
    bool rateAllows(const TTargetState& record, int index, std::uint32_t now) const;
    bool inBox(std::int32_t latitude, std::int32_t longitude, int index) const;
    bool typeAllowed(std::uint32_t type, int index) const;
    // Sends `text` to the destinations `indexes` (in that order); a failure is counted and kept
    // for the operator, so that the other destinations and the input go on.
    void sendToEach(const int* indexes, std::size_t count, const char* text);

    std::atomic<std::uint64_t> outputBytes_{1};
    std::atomic<std::uint64_t> sendFailures_{0};
    std::string lastSendError_;
    std::uint32_t destinationCount_ = 0;
    // The records sit in one flat table, linked by slot number from the most recently touched to
    // the least, the order that the expiry walks; an open-addressed index finds each by MMSI and
    // kind. A touch allocates nothing once the table has grown to the traffic, and costs one probe
    // of the index and the record itself.
    static constexpr std::uint32_t noSlot = 0xFFFFFFFF;
    struct RecordSlot {
        TTargetState state;
        std::uint32_t newer = noSlot;
        std::uint32_t older = noSlot;
    };
    std::vector<RecordSlot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::uint32_t newest_ = noSlot;
    std::uint32_t oldest_ = noSlot;
    std::size_t liveRecords_ = 0;
    // Slot number + 1 per position, 0 for an empty one; a power of two in size, at most half full.
    std::vector<std::uint32_t> index_;
    int indexBits_ = 0;

    static std::uint64_t recordKey(std::uint32_t mmsi, std::int32_t kind) {
        return std::uint64_t{mmsi} << 32 | static_cast<std::uint32_t>(kind);
    }
    std::size_t homeOf(std::uint64_t key) const;
    // The index position that holds the record of `key`, or the empty one where it would go.
    std::size_t indexPosition(std::uint64_t key) const;
    void growIndex();
    void unlinkRecord(std::uint32_t slot);
    void linkNewest(std::uint32_t slot);
    void dropOldest();
    TUsers destinations_[maxDestinations];
    std::string databasePath_;
    std::unique_ptr<TIdUDPClient> udpClient_;
    std::vector<std::string> loadReport_;
    TIdUDPClient::Target targets_[maxDestinations];
};
