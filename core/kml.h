#pragma once
// The KML document of the station's vessel picture: the texts it is made of, the stream it is
// written into and the lock that gives the builder to one thread at a time.
//
// Threads: xmlEscape and replaceAll may be called from any thread. A TKmlStream and the builder
// (TfrmMain::buildKml) are used only by the thread that holds TKmlBuilderLock. A TKmlDocument
// never changes once built and is shared by every thread that serves it; TKmlDocumentCache may be
// used from any thread.

#include "core/vessels.h"
#include "platform/rtl/Memory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <ctime>
#include <functional>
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
// holds it, sleeps 10 ms on the platform clock and tries again, without a time limit. Released on
// destruction, also when an exception passes.
class TKmlBuilderLock {
public:
    explicit TKmlBuilderLock(std::mutex& builderMutex);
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

// One built document as it is served: the KML text, or the KMZ archive holding it when `packed`.
// Never changed once built; every request that it answers shares it.
struct TKmlDocument {
    TLargeText bytes;
    bool packed = false;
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

// The documents served over HTTP, built once for every request that finds them current. The
// document names its icons through the request's host, so a few documents are kept, one per host,
// the least recently asked for going first; one built from an older state than the latest build's
// goes as that build ends. A request is answered by its host's document when nothing it shows has
// changed since (the settings, the second of the time stamp, the counters, the vessel list);
// otherwise by a build for its host that begins after the request arrived. One build runs at a
// time. A request that has to wait holds no thread: it is queued, and the thread that runs the
// builds answers it when one is current for it, and goes on building while requests wait.
class TKmlDocumentCache {
public:
    // What a document shows besides the vessel records themselves.
    struct Key {
        std::shared_ptr<const TStationSettings> settings;
        std::time_t second = 0;
        std::array<std::uint64_t, 30> counters{};
        std::uint64_t vesselChanges = 0;
        std::string host;
        bool operator==(const Key& other) const = default;
        // The same state, whatever the host.
        bool sameState(const Key& other) const;
    };
    // Builds the document for `host` and sets the key of what it was built from.
    using Builder = std::function<std::shared_ptr<const TKmlDocument>(const std::string& host, Key& built)>;
    // Answers one request. No document: the build that was begun for it failed.
    using Delivery = std::function<void(std::shared_ptr<const TKmlDocument> document)>;
    // Hosts whose documents are kept at most.
    static constexpr std::size_t hostsKept = 4;

    explicit TKmlDocumentCache(Builder build) : build_(std::move(build)) {}

    // Answers a request that saw `observed` as it arrived: at once on this thread when its host's
    // document is current, else when a build begun after its arrival ends. This thread runs the
    // builds when none is running, until no request waits. A build that fails (throws) answers the
    // request it was begun for without a document; the others go on waiting for the next.
    void request(const Key& observed, Delivery deliver);
    // The document last built for `host` and still kept, current or not; null when none is.
    std::shared_ptr<const TKmlDocument> last(const std::string& host);

private:
    struct Entry {
        Key key;
        std::shared_ptr<const TKmlDocument> document;
        // The number, in the order builds began, of the build that made it.
        std::uint64_t build = 0;
        // When it was last asked for, in requests.
        std::uint64_t used = 0;
    };
    struct Waiting {
        Key observed;
        // Builds begun before the request arrived: they may have taken the station before a change
        // that the request has seen.
        std::uint64_t begunBefore = 0;
        Delivery deliver;
    };
    Entry* find(const std::string& host);
    // Runs builds until no request waits; called with the lock held, returns with it held.
    void buildWhileWaiting(std::unique_lock<std::mutex>& lock);

    const Builder build_;
    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::deque<Waiting> waiting_;
    bool building_ = false;
    std::uint64_t started_ = 0;
    std::uint64_t requests_ = 0;
};
