#pragma once
// The KML document of the station's vessel picture: the texts it is made of, the stream it is
// written into and the lock that gives the builder to one thread at a time.
//
// Threads: xmlEscape and replaceAll may be called from any thread. A TKmlStream and the builder
// (TfrmMain::buildKml) are used only by the thread that holds TKmlBuilderLock.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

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
    const std::string& str() const { return text_; }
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
