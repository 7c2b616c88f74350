#pragma once
// The KML document of the station's vessel picture: the texts it is made of, the stream it is
// written into and the lock that gives the builder to one thread at a time.
//
// Threads: xmlEscape and replaceAll may be called from any thread. A TKmlStream and the builder
// (TfrmMain::buildKml) are used only by the thread that holds TKmlBuilderLock. A TKmlDocument
// never changes once built and is shared by every thread that serves it; TKmlDocumentCache may be
// used from any thread.

#include "core/vessels.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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
// Added to the export file's name while it is being written.
inline constexpr const char* kmlPartSuffix = ".part";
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
    void release() { std::string().swap(text_); }
    void reserve(std::size_t length) { text_.reserve(length); }
    const std::string& str() const { return text_; }
    // Hands the content over, leaving the stream empty.
    std::string take() { return std::move(text_); }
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
    std::string text_;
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

// Everything a document shows, taken at one moment: the settings, the time, the counters and a
// copy of the vessel records, so that the document is written without holding the station.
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
    std::string bytes;
    bool packed = false;
};

// The document served over HTTP, built once for every request that finds it current. A request
// is answered by the document last built when nothing it shows has changed since (the settings,
// the second of the time stamp, the counters, the vessel list and the request's host); otherwise
// by a build that begins after the request arrived. One build runs at a time; the requests that
// arrive meanwhile wait for it, without polling, and each is then answered by it if it is current
// for them, or else by the next, which the first of them to wake begins.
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
    };
    // Builds a document and sets the key of what it was built from.
    using Builder = std::function<std::shared_ptr<const TKmlDocument>(Key& built)>;

    // The document for a request that saw `observed` as it arrived; `build` runs on this thread
    // when a build is to begin. A build that throws answers no one: its exception goes to the
    // caller that ran it, and the requests waiting for it try again.
    std::shared_ptr<const TKmlDocument> document(const Key& observed, const Builder& build);

private:
    std::mutex mutex_;
    std::condition_variable built_;
    std::shared_ptr<const TKmlDocument> current_;
    Key key_;
    bool building_ = false;
    std::uint64_t started_ = 0;
    std::uint64_t finished_ = 0;
    // The number, in the order builds began, of the build that made current_.
    std::uint64_t currentBuild_ = 0;
};
