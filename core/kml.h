#pragma once
// The KML document of the station's vessel picture: the texts it is made of, the stream it is
// written into and the lock that gives the builder to one thread at a time.
//
// Threads: xmlEscape and replaceAll may be called from any thread. A TKmlStream and the builder
// (TfrmMain::buildKml) are used only by the thread that holds TKmlBuilderLock. A TKmlDocument
// never changes once built and is shared by every thread that serves it; TKmlDocumentCache may be
// used from any thread.

#include "core/documentsharing.h"
#include "core/vessels.h"
#include "platform/net/IdBodyPieces.h"
#include "platform/rtl/Memory.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <ctime>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct TStationSettings;

// Escapes the five XML special characters in one pass, which gives what replacing "&" first and
// then "<", ">", "'" and '"' gives: an ampersand of the input is escaped once and the ampersands
// of the entities put in are not touched again.
std::string xmlEscape(const std::string& text);

// The text with what an XML document cannot carry put right, for every text that comes into the
// document from outside (the station's name, the vessels' texts, the request's host): a control
// character other than TAB, LF and CR becomes a space; a byte sequence that is not UTF-8 becomes
// U+FFFD, one for each longest piece that could have begun a character, as decoders of the web
// do; so do U+FFFE and U+FFFF, which are not XML characters. Anything else, escapes included,
// stays as it is, so that applying it twice changes nothing more.
std::string xmlSafeText(std::string_view text);

// Replaces every occurrence of `from` in `text` by `to`, searching on just after each text put
// in, so that `to` may itself contain `from`. An empty `from` leaves the text as it is.
std::string replaceAll(std::string text, const std::string& from, const std::string& to);

// Names of the document's outputs.
inline constexpr const char* kmlExportFolderName = "kml_export";
inline constexpr const char* kmlSnapshotKml = "aisQuaymorSnapshot.kml";
inline constexpr const char* kmlSnapshotKmz = "aisQuaymorSnapshot.kmz";
// The single entry of a KMZ archive.
inline constexpr const char* kmzEntryName = "aisQuaymorSnapshot.kml";
inline constexpr const char* kmlBalloonTitle = "AIS Quaymor info";
inline constexpr const char* kmlContentType = "application/vnd.google-earth.kml+xml";
inline constexpr const char* kmzContentType = "application/vnd.google-earth.kmz";
// The host text the snapshot thread passes; file mode does not use it.
inline constexpr const char* kmlLocalHost = "localhost";
// The longest host a served document is asked for: a host name of 254 characters with a port.
inline constexpr std::size_t longestServedHost = 260;

// What a build gives besides the document in the stream.
struct TKmlBuild {
    // The stream holds a KMZ archive (USE_KMZ set and the packing succeeded), not the KML text.
    bool packed = false;
    // File mode: the export file was written whole.
    bool exported = false;
};

// The main window's text stream of the document: bytes appended one piece after another, numbers
// written in the "C" locale. Real numbers are written with `precision` significant digits in the
// shortest form (printf's %g). After a KMZ build it holds the archive's bytes instead of text.
class TKmlStream {
public:
    explicit TKmlStream(int precision) : precision_(precision) {}

    void clear() { text_.clear(); }
    // Empties the stream and gives its memory back.
    void release() { TLargeText().swap(text_); }
    void reserve(std::size_t length) { text_.reserve(length); }
    std::string_view str() const { return text_; }
    // Hands the content over, leaving the stream empty.
    TLargeText take() { return std::move(text_); }
    // Writes on in `text`, which takes the place of the content (its memory is reused).
    void adopt(TLargeText text) { text_ = std::move(text); }
    // Replaces the content (the KMZ archive takes the document's place).
    void assign(const void* bytes, std::size_t length);
    std::size_t size() const { return text_.size(); }

    TKmlStream& operator<<(std::string_view text) {
        text_.append(text);
        return *this;
    }
    TKmlStream& operator<<(char c) {
        text_.push_back(c);
        return *this;
    }
    TKmlStream& operator<<(std::uint64_t value);
    TKmlStream& operator<<(std::uint32_t value) { return *this << std::uint64_t{value}; }
    TKmlStream& operator<<(int value);
    TKmlStream& operator<<(double value);

    // `value` as printf's "%0<width>.<decimals>f" gives it.
    TKmlStream& fixed(double value, int decimals, int width = 0);

private:
    TLargeText text_;
    int precision_;
};

// Takes the KML builder for the lifetime of the object: tries the mutex and, while another thread
// holds it, sleeps 10 ms on the platform clock and tries again, without a time limit; with
// `giveUp`, only until that is set, and then raises std::runtime_error. Released on destruction,
// also when an exception passes.
class TKmlBuilderLock {
public:
    explicit TKmlBuilderLock(std::mutex& builderMutex, const std::atomic<bool>* giveUp = nullptr);
    ~TKmlBuilderLock() { mutex_.unlock(); }
    TKmlBuilderLock(const TKmlBuilderLock&) = delete;
    TKmlBuilderLock& operator=(const TKmlBuilderLock&) = delete;

private:
    std::mutex& mutex_;
};

// Everything a document shows, copied so that the document is written without holding the
// station: the settings, the time, the counters, then the vessel records. They are taken one after
// another, not at one moment: a message heard meanwhile may show in the counters and not in the
// records, or the other way round. Each record is whole, as it stood when its piece of the list
// was copied; a list of more than one piece is not one moment either (a record changed after its
// piece was copied shows as it was, one added meanwhile shows as it is). The change count is the
// list's as the copy began, so that a change made during the copy makes the document stale for
// the next request, which then sees a build of its own.
struct TKmlSource {
    std::shared_ptr<const TStationSettings> settings;
    std::time_t now = 0;
    // VDM, other, CRC errors, duplicates, channel A, channel B, then message types 1 to 24.
    std::array<std::uint64_t, 30> counters{};
    // The vessel list's change count when the records were copied.
    std::uint64_t vesselChanges = 0;
    std::vector<TVessel> vessels;
};

// What an answer sends: the pieces of its body, in order, which `owner` keeps alive (the document
// they lie in and what was made for the answer's host).
struct TKmlAnswerBody {
    std::shared_ptr<const void> owner;
    TIdBodyPieces pieces;
    std::size_t size() const { return static_cast<std::size_t>(pieces.size()); }
};

// One document as it is served, built once for every request it is current for, whatever the
// request's host. The document names its icons through the host the viewer asked, which is put in
// where the document names it as each answer is made (answerFor): hosts do not multiply builds,
// and every viewer gets the bytes a build for its own host would give. Never changed once built
// (but for what it keeps of the answers it made), and shared by every thread that serves it.
//
// KML: `text` is the document without the host, which goes in at each of `hostPlaces`
// (ascending). Every place lies in the icon styles at the document's head: an answer is the head
// up to the last place with the host put in, made for each host as it is asked for (for a few
// hosts at once: beyond them, the host is put in at each place as the answer is sent), and the
// rest of the text as it lies; a document without places is its text alone. KMZ (`packed`): the
// archive's one entry is packed in three pieces, each on its own so that they join without one
// referring into another: the text before the first place of the host (`packedStart`), packed
// once; the text from there to the last place, with the host put in (`text`, its `hostPlaces`
// counted from its start, the last at its end); the rest (`packedEnd`), packed once. The middle
// is packed for each host as it is asked for (for a few hosts at once, as KML's heads are made);
// beyond them an answer sends it stored, as `storedMiddle` lies with a stored block of the host
// put in at each of `storedPlaces` as it is sent. An answer is then two or five pieces: a few
// kilobytes of its host's beside bytes that every answer shares; or, beyond the few hosts, the
// shared bytes with the host put in as for KML, and the archive's headers made for the answer.
struct TKmlDocument {
    bool packed = false;
    TLargeText text;
    std::vector<std::size_t> hostPlaces;
    // KMZ only: the pieces packed once, the CRC-32 and length of the text each holds, and what the
    // archive's headers give of the entry.
    TLargeText packedStart;
    TLargeText packedEnd;
    std::uint32_t startCrc = 0;
    std::uint32_t endCrc = 0;
    std::uint64_t startLength = 0;
    std::uint64_t endLength = 0;
    std::time_t packedAt = 0;
    std::uint16_t entryFlags = 0;
    TLargeText storedMiddle;
    std::vector<std::size_t> storedPlaces;

    // The answer's body for a request with `host` (as the document carries it: XML-escaped).
    // Raises std::bad_alloc.
    static TKmlAnswerBody answerFor(std::shared_ptr<const TKmlDocument> document, std::string_view host);

private:
    // What was made for one host (the KML head with the host in, or the KMZ middle packed with
    // it), kept for the few hosts asked for last (viewers mostly ask under one or two names),
    // whose answers share it, and shared by the answers under way for its host. Made for at most
    // hostHeadsHeld hosts at once; null for a host beyond them.
    struct THostPiece;
    static constexpr std::size_t hostPiecesKept = 4;
    static constexpr std::size_t hostHeadsHeld = 8;
    std::shared_ptr<const THostPiece> madeFor(const std::string& host) const;
    // KMZ: what an answer under a host beyond them sends of its own (the archive's headers, the
    // host as a stored block), made for the answer alone.
    std::shared_ptr<const THostPiece> storedFor(const std::string& host) const;
    mutable std::mutex hostPiecesMutex_;
    mutable std::deque<std::pair<std::string, std::shared_ptr<const THostPiece>>> hostPieces_;
    // Every piece made and not yet gone, kept or held by answers, and those being made.
    mutable std::vector<std::pair<std::string, std::weak_ptr<const THostPiece>>> heldPieces_;
    mutable std::size_t piecesBeingMade_ = 0;
};

// The memory of one document's text kept for the next build: a document that goes hands its
// bytes back, the larger kept. Used from any thread.
class TKmlTextSpare {
public:
    // The kept text, emptied, with its memory; an empty text when none is kept.
    TLargeText take();
    void keep(TLargeText text);

private:
    std::mutex mutex_;
    TLargeText text_;
};

// The connection an answer goes out on, as the cache sees it: the client's address, how much of
// what was sent on it the client has taken so far (bytes, any count that grows as the client
// reads; -1 when unknown), how to end it at once, and the bytes the answer sends (0 when not known).
struct TKmlAnswerLine {
    std::function<std::int64_t()> taken;
    std::function<void()> cut;
    std::string client;
    std::uint64_t size = 0;
};

// The documents served over HTTP, built once for every request that finds the one kept current.
// A request is answered by the kept document when nothing it shows has changed since (the
// settings, the second of the time stamp, the counters, the vessel list); otherwise by a build
// that begins after the request arrived. One build runs at a time. A request that has to wait
// holds no thread: it is queued, and the thread that runs the builds answers it when one is
// current for it, and goes on building while requests wait.
//
// What clients can hold is bounded, and shared out by client address: each answer under way
// holds its document (hold()), and a build begins only while at most olderDocumentsHeld documents
// are held; TDocumentSharing says how room is made past that, and when the requests waiting are
// answered with the newest document, the kept one, in place of a build: when it shows all they
// saw but for the clock, or its build began at most `freshness` before they arrived. The
// cache looks at what each answer's client has taken only short of room: a client that reads,
// however slowly, shows its progress in bursts (its system acknowledges more only once it
// has read most of its receive buffer: about 128 kB with the default buffers, a minute apart for
// a client reading 2 kB a second), so its pace is measured over its answer's whole time.
class TKmlDocumentCache {
public:
    // What a document shows besides the vessel records themselves.
    struct Key {
        std::shared_ptr<const TStationSettings> settings;
        std::time_t second = 0;
        std::array<std::uint64_t, 30> counters{};
        std::uint64_t vesselChanges = 0;
        bool operator==(const Key& other) const = default;
    };
    // Builds the document and sets the key of what it was built from.
    using Builder = std::function<std::shared_ptr<const TKmlDocument>(Key& built)>;
    // What one request is answered with: a document, or why none.
    enum class Refusal { none, buildFailed };
    struct Outcome {
        std::shared_ptr<const TKmlDocument> document;
        Refusal refusal = Refusal::none;
        // When refused: seconds after which asking again may be answered.
        unsigned retryAfter = 0;
    };
    using Delivery = std::function<void(Outcome outcome)>;
    // Seconds a request refused because its build failed is told to wait.
    static constexpr unsigned retryAfterFailure = 2;

    explicit TKmlDocumentCache(Builder build) : build_(std::move(build)) {}

    // Answers a request from `client` (its address) that saw `observed` as it arrived: at once on
    // this thread when the kept document is current, else when a build begun after its arrival
    // ends, or with the kept document when the rules of sharing say so. This thread runs the
    // builds when none is running, until no request waits. A build that fails (throws) refuses
    // the request it was begun for; the others go on waiting for the next.
    void request(const Key& observed, Delivery deliver, std::string client = {});
    // The document last built and still kept, current or not; null when none is.
    std::shared_ptr<const TKmlDocument> last();
    // Holds `document` for an answer that sends it on `line`, until the returned hold goes (the
    // answer has gone, or its connection closed).
    std::shared_ptr<const void> hold(std::shared_ptr<const TKmlDocument> document, TKmlAnswerLine line);
    // Documents held by answers under way, not counting those whose answers were cut.
    std::size_t documentsHeld();
    // The limits the documents are shared out by.
    const TDocumentSharingLimits& limits() const { return sharing_.limits(); }

private:
    struct Waiting {
        Key observed;
        std::string client;
        // Platform ticks.
        std::uint64_t arrived = 0;
        // Builds begun before the request arrived: they may have taken the station before a change
        // that the request has seen.
        std::uint64_t begunBefore = 0;
        Delivery deliver;
    };
    // One answer under way.
    struct Held {
        const TKmlDocument* document = nullptr;
        TKmlAnswerLine line;
        // What its client had taken as the answer began, and when (platform ticks).
        std::int64_t takenBefore = -1;
        std::uint64_t began = 0;
        // What its client had taken when last looked at, and when that was seen to change: it is
        // looked at only short of room, so that the client may have taken something earlier,
        // never later.
        std::int64_t taken = -1;
        std::uint64_t lastMoved = 0;
        // Seen to take more after it had taken something of the answer: it reads.
        bool shown = false;
        bool cut = false;
    };
    class Hold;
    // Runs builds until no request waits; called with the lock held, returns with it held.
    void buildWhileWaiting(std::unique_lock<std::mutex>& lock);
    std::size_t countHeld() const;
    // Cuts what the rules of sharing say; gives whether a build may then begin (else the kept
    // document answers the requests waiting). Called with the lock held.
    bool makeRoom();
    // The kept document shows all that `observed` shows but the second of its time stamp.
    bool keptShowsAllBut(const Key& observed) const;

    const Builder build_;
    const TDocumentSharing sharing_;
    std::mutex mutex_;
    Key key_;
    std::shared_ptr<const TKmlDocument> kept_;
    // The number, in the order builds began, of the build that made the kept document, and when
    // it began (platform ticks): the moment the document shows is no earlier.
    std::uint64_t keptBuild_ = 0;
    std::uint64_t keptBegan_ = 0;
    std::deque<Waiting> waiting_;
    bool building_ = false;
    std::uint64_t started_ = 0;
    std::list<Held> held_;
};
