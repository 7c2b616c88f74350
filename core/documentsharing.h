#pragma once
// How the documents served over HTTP are shared out among the clients whose answers hold them:
// how many documents answers under way may hold, each client's share of that room, when the
// newest document answers a request in place of a build of its own, and which answers are cut
// when a build needs room.
//
// Threads: TDocumentSharing holds only its limits and decides from what it is given (no clock,
// no sockets, no lock of its own); any thread may call it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TDocumentSharingLimits {
    // Documents besides the newest that answers under way may hold.
    std::size_t olderDocumentsHeld = 4;
    // Milliseconds without anything taken after which an answer is cut, short of room, even when
    // the newest document could answer the request.
    std::uint64_t stallLimit = 150000;
    // Milliseconds by which the build of the newest document may have begun before a request
    // that it answers in place of a build that would cost a reader its answer. Counted from the
    // build's beginning, not its end: the build copies the station after it begins (later still
    // when an export holds the builder), so the document shows at least all heard until then,
    // however long the build takes; on the platform's ticks, which the wall clock's steps do not
    // move. The document's time stamp is of the wall clock in whole seconds: up to a second more.
    std::uint64_t freshness = 10000;
};

// One answer under way, as the rules see it. Times are platform ticks (milliseconds).
struct TAnswerUnderWay {
    // The client's address. The room is shared by client as the server counts its connections:
    // an address, an IPv6 address by its /64 network.
    std::string client;
    // The document the answer holds; answers of one document name the same.
    const void* document = nullptr;
    // The bytes the answer sends; 0 when not known.
    std::uint64_t size = 0;
    // The bytes its client has taken since the answer began.
    std::uint64_t taken = 0;
    std::uint64_t began = 0;
    // When its client was last seen to take something (or the answer began).
    std::uint64_t lastMoved = 0;
    // Its client has shown it reads: it was seen to take more after it had taken something.
    bool shown = false;
};

// A request that waits for a build.
struct TRequestWaiting {
    std::string client;
    std::uint64_t arrived = 0;
    // The newest document shows everything the request saw as it arrived but for the clock.
    bool newestShowsAllItSaw = false;
};

// What to do before the waiting requests are answered: which answers to cut, and whether a build
// then runs or the newest document answers them.
struct TRoomDecision {
    // Indices into the answers given, ascending.
    std::vector<std::size_t> cut;
    bool build = true;
};

class TDocumentSharing {
public:
    explicit TDocumentSharing(TDocumentSharingLimits limits = {}) : limits_(limits) {}
    const TDocumentSharingLimits& limits() const { return limits_; }

    // What the requests `waiting` need before a build can begin, with `answers` under way at
    // `now` and the newest document's build begun at `newestBegan` (none when there is no newest
    // document). A build begins while at most olderDocumentsHeld documents are held; beyond that,
    // room is made in this order:
    // 1. each client that holds more documents than its share (the bound divided evenly among the
    //    clients holding documents and those asking, at least one) loses its answers of as many
    //    documents as bring it back to its share, those its answers took something of longest ago
    //    first: one client's stalled answers never cost another client its document;
    // 2. if as many documents as are still too many have had every answer's client take nothing
    //    for stallLimit, those stalled longest go;
    // 3. otherwise, when the newest document is fresh for every request waiting (freshFor), it
    //    answers them and nothing more is cut;
    // 3a. otherwise, while an answer's client has still to show whether it reads (it has taken
    //    something, nothing since, and its answer began less than stallLimit ago: a reader with
    //    the system's default buffers shows it only once it has read nearly all they hold, over two
    //    minutes at a kilobyte a second), the newest document answers them when its build began at
    //    most stallLimit before each request: such a client looks the same as one that never
    //    reads, and no reader is cut in its stead;
    // 4. otherwise as many documents go as bring the documents held within the bound: first
    //    those stalled for stallLimit, then those no client that has shown it reads holds (one
    //    stalled since counting as none), then those that would stay held longest at their
    //    clients' pace (answerTimeLeft), where a document shared by several answers stays for
    //    the one that needs the least time (its other clients gain nothing from cutting it),
    //    those stalled longest first among equals. A client that never reads thus goes before
    //    one that reads, and of readers the slowest, with the most left to send, goes first.
    // A document goes only when all its answers are cut.
    TRoomDecision roomForABuild(const std::vector<TAnswerUnderWay>& answers,
                                const std::vector<TRequestWaiting>& waiting,
                                std::optional<std::uint64_t> newestBegan, std::uint64_t now) const;

    // Whether the newest document, its build begun at `newestBegan`, may answer `request` in
    // place of a build of its own: it shows everything the request saw but for the clock, or its
    // build began at most `freshness` before the request arrived.
    bool freshFor(const TRequestWaiting& request, std::uint64_t newestBegan) const;

    // The milliseconds an answer still needs at its client's pace so far (the bytes it took over
    // the time since it began): infinity for one whose client has taken nothing, 0 for one that
    // began just now or has sent what it knows of.
    static double answerTimeLeft(const TAnswerUnderWay& answer, std::uint64_t now);
    // Whether the answer's client has still to show whether it reads (rule 3a).
    bool unjudged(const TAnswerUnderWay& answer, std::uint64_t now) const;

private:
    const TDocumentSharingLimits limits_;
};
