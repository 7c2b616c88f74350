// The rules that share out the served documents, on their own: answers under way with their
// sizes and progress, requests waiting, and which answers are cut before a build. Every expected
// value is worked out by hand from the default limits (4 documents besides the newest, 150 s
// without progress for a stall, 10 s of freshness).

#include "core/documentsharing.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Documents told apart by address, as the cache tells its own.
const void* document(int number) {
    static const std::array<char, 16> documents{};
    return &documents[static_cast<std::size_t>(number)];
}

// Platform ticks at which every case decides: 200 s.
constexpr std::uint64_t now = 200000;

// A reader's answer of a document of 1 MB begun at 100 s, last seen taking something at 199 s,
// which has taken `taken` bytes and shown that it reads.
TAnswerUnderWay reader(const std::string& client, int documentNumber, std::uint64_t taken) {
    return {client, document(documentNumber), 1000000, taken, 100000, 199000, true};
}

// An answer of a document of 1 MB whose client took its receive buffer's 8 kB as it began, at
// `began`, and nothing since.
TAnswerUnderWay neverReader(const std::string& client, int documentNumber, std::uint64_t began) {
    return {client, document(documentNumber), 1000000, 8192, began, began};
}

TRequestWaiting viewer(bool showsAllItSaw = false) { return {"192.0.2.99", now, showsAllItSaw}; }

struct RoomCase {
    const char* name;
    std::vector<TAnswerUnderWay> answers;
    std::vector<TRequestWaiting> waiting;
    std::optional<std::uint64_t> newestBegan;
    std::vector<std::size_t> cut;
    bool build;
};

// Five readers of a document each, at 1 MB: their time left at the pace since 100 s is
// 800 kB / 2 kB/s = 400 s, 900 kB / 1 kB/s = 900 s, 700 kB / 3 kB/s = 233 s, 400 s for the one of
// a 500-kB document at 1 kB/s, and 850 kB / 1.5 kB/s = 567 s: the second has the most left at its
// pace.
std::vector<TAnswerUnderWay> fiveReaders() {
    std::vector<TAnswerUnderWay> answers = {reader("192.0.2.1", 1, 200000), reader("192.0.2.2", 2, 100000),
                                            reader("192.0.2.3", 3, 300000), reader("192.0.2.4", 4, 100000),
                                            reader("192.0.2.5", 5, 150000)};
    answers[3].size = 500000;
    return answers;
}

} // namespace

TEST(DocumentSharing, TheAnswersCutBeforeABuildAreThoseThatCostTheLeast) {
    const std::vector<RoomCase> cases = {
        {"four documents held leave room", {reader("192.0.2.1", 1, 0), reader("192.0.2.2", 2, 0),
                                            reader("192.0.2.3", 3, 0), reader("192.0.2.4", 4, 0)},
         {viewer()}, 100000, {}, true},
        // Six clients: a share of one each, all within it; the newest began 50 s before.
        {"five readers, the newest too old: the one with the most left at its pace goes", fiveReaders(), {viewer()},
         150000, {1}, true},
        {"no newest document: the same", fiveReaders(), {viewer()}, std::nullopt, {1}, true},
        {"the newest began 10 s before the request: it answers", fiveReaders(), {viewer()}, 190000, {}, false},
        {"the newest began 10.001 s before: too old", fiveReaders(), {viewer()}, 189999, {1}, true},
        {"the newest shows all the request saw but the clock: it answers", fiveReaders(), {viewer(true)}, 100000, {},
         false},
        {"one request of two finds the newest too old: room is made",
         fiveReaders(), {viewer(true), {"192.0.2.98", now, false}}, 100000, {1}, true},
        // Clients that took 8 kB as they began and nothing since, 30 to 80 s ago, have still to show
        // whether they read: the newest, 50 s old, answers, and no one is cut.
        {"a lone slow reader beside clients that have still to show whether they read keeps its answer",
         {reader("192.0.2.1", 1, 200000), neverReader("192.0.2.2", 2, 150000), neverReader("192.0.2.3", 3, 120000),
          neverReader("192.0.2.4", 4, 160000), neverReader("192.0.2.5", 5, 170000)},
         {viewer()}, 150000, {}, false},
        // The same with the newest 160 s old: a reader at 2 kB/s has 400 s left; clients that took
        // 8 kB as they began and nothing since have (1 MB - 8 kB) x (their time) / 8 kB left: 6054 s
        // for the one begun at 150 s, more for those before it.
        {"with the newest older than the stall limit, a client that took only its buffer goes before the reader",
         {reader("192.0.2.1", 1, 200000), neverReader("192.0.2.2", 2, 150000), neverReader("192.0.2.3", 3, 120000),
          neverReader("192.0.2.4", 4, 160000), neverReader("192.0.2.5", 5, 170000)},
         {viewer()}, 40000, {2}, true},
        // A reader at 1 kB/s has 900 s left; a client that took 128 kB as it began 20 s ago, and
        // nothing since, looks faster (872 kB x 20 s / 128 kB: 136 s left) but has not shown that
        // it reads: its document goes.
        {"a client that took its buffer a moment ago goes before a slow reader",
         {reader("192.0.2.1", 1, 100000), {"192.0.2.2", document(2), 1000000, 128000, 180000, 180000},
          reader("192.0.2.3", 3, 300000), reader("192.0.2.4", 4, 300000), reader("192.0.2.5", 5, 300000)},
         {viewer()}, 40000, {1}, true},
        // Nothing taken at all: no pace; those stalled longest first.
        {"clients that took nothing go, the one stalled longest first",
         {reader("192.0.2.1", 1, 200000), {"192.0.2.2", document(2), 1000000, 0, 150000, 150000},
          {"192.0.2.3", document(3), 1000000, 0, 140000, 140000}, {"192.0.2.4", document(4), 1000000, 0, 130000, 160000},
          {"192.0.2.5", document(5), 1000000, 0, 160000, 160000}},
         {viewer()}, 150000, {2}, true},
        // Four clients (three holding, one asking): a share of one. The first holds three; its
        // answers last moved at 100 s, 150 s and 120 s.
        {"a client beyond its share loses its longest stalled documents first",
         {{"192.0.2.1", document(1), 1000000, 0, 90000, 100000}, {"192.0.2.1", document(2), 1000000, 0, 90000, 150000},
          {"192.0.2.1", document(3), 1000000, 0, 90000, 120000}, reader("192.0.2.2", 4, 100000),
          reader("192.0.2.3", 5, 100000)},
         {viewer()}, 199000, {0, 2}, true},
        // The same three documents held from three addresses of one IPv6 /64 network: one client
        // (the server counts its connections so), beyond its share as the single address was.
        {"three addresses of one /64 are one client beyond its share",
         {{"2001:db8:1:2::1", document(1), 1000000, 0, 90000, 100000},
          {"2001:db8:1:2:ffff:ffff:ffff:fffe", document(2), 1000000, 0, 90000, 150000},
          {"2001:db8:1:2::3", document(3), 1000000, 0, 90000, 120000}, reader("2001:db8:1:3::1", 4, 100000),
          reader("2001:db8:1:4::1", 5, 100000)},
         {viewer()}, 199000, {0, 2}, true},
        {"an IPv4 address mapped into IPv6 is the address itself",
         {{"192.0.2.1", document(1), 1000000, 0, 90000, 100000},
          {"::ffff:192.0.2.1", document(2), 1000000, 0, 90000, 150000},
          {"192.0.2.1", document(3), 1000000, 0, 90000, 120000}, reader("192.0.2.2", 4, 100000),
          reader("192.0.2.3", 5, 100000)},
         {viewer()}, 199000, {0, 2}, true},
        // Three /64 networks: six clients, a share of one each, all within it. One document too
        // many: the one stalled longest (since 50 s, for the 150 s) goes.
        {"addresses of three /64 networks are three clients",
         {{"2001:db8:1:2::1", document(1), 1000000, 0, 40000, 50000},
          {"2001:db8:1:5::1", document(2), 1000000, 0, 90000, 150000},
          {"2001:db8:1:6::1", document(3), 1000000, 0, 90000, 120000}, reader("2001:db8:1:3::1", 4, 100000),
          reader("2001:db8:1:4::1", 5, 100000)},
         {viewer()}, 199000, {0}, true},
        // A request from the /64 of a client that holds documents adds no client to share with:
        // two clients, a share of two; the first, holding four (last moved at 100 s, 150 s, 120 s
        // and 130 s), loses two. Counted apart, the request would make three clients, a share of
        // one, and cost the first three.
        {"a request from a holding client's /64 is that client",
         {{"2001:db8:1:2::1", document(1), 1000000, 0, 90000, 100000},
          {"2001:db8:1:2::1", document(2), 1000000, 0, 90000, 150000},
          {"2001:db8:1:2::1", document(3), 1000000, 0, 90000, 120000},
          {"2001:db8:1:2::1", document(4), 1000000, 0, 90000, 130000}, reader("2001:db8:1:3::1", 5, 100000)},
         {{"2001:db8:1:2::99", now, false}}, 199000, {0, 2}, true},
        // The first's client has taken nothing for exactly 150 s; the newest is fresh.
        {"a document stalled for the limit goes though the newest could answer",
         {{"192.0.2.1", document(1), 1000000, 5000, 40000, 50000}, reader("192.0.2.2", 2, 100000),
          reader("192.0.2.3", 3, 100000), reader("192.0.2.4", 4, 100000), reader("192.0.2.5", 5, 100000)},
         {viewer()}, 195000, {0}, true},
        // Two too many; one has stalled for the limit, the next 130 s: not enough to make room.
        {"stalled documents go only when enough have stalled; until then the fresh newest answers",
         {{"192.0.2.1", document(1), 1000000, 5000, 40000, 50000},
          {"192.0.2.2", document(2), 1000000, 5000, 40000, 70000}, reader("192.0.2.3", 3, 100000),
          reader("192.0.2.4", 4, 100000), reader("192.0.2.5", 5, 100000), reader("192.0.2.6", 6, 100000)},
         {viewer()}, 195000, {}, false},
        // The same with the newest too old: the stalled one goes first whatever its pace (it
        // took 900 kB: 18 s left at it), then the one no reader holds (the readers have 900 s left).
        {"with the newest too old, a stalled document goes first, then one no reader holds",
         {{"192.0.2.1", document(1), 1000000, 900000, 40000, 50000},
          {"192.0.2.2", document(2), 1000000, 5000, 40000, 70000}, reader("192.0.2.3", 3, 100000),
          reader("192.0.2.4", 4, 100000), reader("192.0.2.5", 5, 100000), reader("192.0.2.6", 6, 100000)},
         {viewer()}, 150000, {0, 1}, true},
        // The first document is shared by a client that never reads and a reader with 10 s left;
        // the second's reader has 400 s left, the others 233 s. The newest is 160 s old.
        {"a document shared with a reader near its end stays",
         {neverReader("192.0.2.1", 1, 100000), reader("192.0.2.2", 1, 909091), reader("192.0.2.3", 2, 200000),
          reader("192.0.2.4", 3, 300000), reader("192.0.2.5", 4, 300000), reader("192.0.2.6", 5, 300000)},
         {viewer()}, 40000, {2}, true},
    };
    const TDocumentSharing sharing;
    for (const RoomCase& test : cases) {
        const TRoomDecision decided = sharing.roomForABuild(test.answers, test.waiting, test.newestBegan, now);
        EXPECT_EQ(decided.cut, test.cut) << test.name;
        EXPECT_EQ(decided.build, test.build) << test.name;
    }
}

TEST(DocumentSharing, AnAnswersTimeLeftIsWhatRemainsAtItsPaceSoFar) {
    struct Case {
        const char* name;
        TAnswerUnderWay answer;
        double milliseconds;
    };
    const double never = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {"1 MB, 200 kB taken in 100 s: 800 kB at 2 kB/s", {"a", document(1), 1000000, 200000, 100000, 0}, 400000},
        {"begun just now", {"a", document(1), 1000000, 0, now, now}, 0},
        {"nothing taken", {"a", document(1), 1000000, 0, 100000, 100000}, never},
        {"size not known", {"a", document(1), 0, 5000, 100000, 100000}, 0},
        {"the answer's head taken beyond the body", {"a", document(1), 1000, 1200, 100000, 100000}, 0},
    };
    for (const Case& test : cases)
        EXPECT_DOUBLE_EQ(TDocumentSharing::answerTimeLeft(test.answer, now), test.milliseconds) << test.name;
}
