#include "core/kml.h"

#include "core/main.h"
#include "core/zip.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Memory.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

std::string xmlEscape(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '\'': escaped += "&apos;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// The range of the byte after the lead byte of a UTF-8 sequence, and the sequence's length; the
// bytes after that one are 0x80 to 0xBF. A length of 0: the byte begins no sequence.
struct Utf8Lead {
    std::size_t length;
    unsigned char secondLow, secondHigh;
};

Utf8Lead utf8Lead(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F}; // not the surrogates
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F}; // up to U+10FFFF
    return {0, 0, 0};
}

} // namespace

std::string xmlSafeText(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            const bool control = lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r';
            safe += control ? ' ' : static_cast<char>(lead);
            ++at;
            continue;
        }
        const Utf8Lead sequence = utf8Lead(lead);
        std::size_t length = sequence.length == 0 ? 0 : 1;
        while (length > 0 && length < sequence.length && at + length < text.size()) {
            const auto next = static_cast<unsigned char>(text[at + length]);
            const bool fits = length == 1 ? next >= sequence.secondLow && next <= sequence.secondHigh
                                          : next >= 0x80 && next <= 0xBF;
            if (!fits)
                break;
            ++length;
        }
        if (length == 0 || length < sequence.length) {
            // Not a character: the piece read so far stands for one.
            safe += replacementCharacter;
            at += std::max<std::size_t>(length, 1);
            continue;
        }
        const std::string_view character = text.substr(at, length);
        safe += character == "\xEF\xBF\xBE" || character == "\xEF\xBF\xBF" ? replacementCharacter : character;
        at += length;
    }
    return safe;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty())
        return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// ---- TKmlStream

void TKmlStream::assign(const void* bytes, std::size_t length) {
    text_.assign(static_cast<const char*>(bytes), length);
}

TKmlStream& TKmlStream::operator<<(std::uint64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text_.append(digits, end);
    return *this;
}

TKmlStream& TKmlStream::operator<<(int value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text_.append(digits, end);
    return *this;
}

TKmlStream& TKmlStream::operator<<(double value) {
    char digits[40];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, precision_).ptr;
    text_.append(digits, end);
    return *this;
}

TKmlStream& TKmlStream::fixed(double value, int decimals, int width) {
    char digits[400];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals).ptr;
    const std::size_t length = static_cast<std::size_t>(end - digits);
    const bool negative = digits[0] == '-';
    if (negative)
        text_.push_back('-');
    // Zeros go between the sign and the digits, as printf's "0" flag puts them.
    if (width > 0 && length < static_cast<std::size_t>(width))
        text_.append(static_cast<std::size_t>(width) - length, '0');
    text_.append(digits + (negative ? 1 : 0), end);
    return *this;
}

// ---- TKmlBuilderLock

TKmlBuilderLock::TKmlBuilderLock(std::mutex& builderMutex, const std::atomic<bool>* giveUp) : mutex_(builderMutex) {
    while (!mutex_.try_lock()) {
        if (giveUp && *giveUp)
            throw std::runtime_error("The KML builder was not free before its wait ended.");
        Sleep(10);
    }
}

// ---- TKmlTextSpare

TLargeText TKmlTextSpare::take() {
    std::lock_guard lock(mutex_);
    TLargeText text = std::move(text_);
    text_ = TLargeText();
    text.clear();
    return text;
}

void TKmlTextSpare::keep(TLargeText text) {
    {
        std::lock_guard lock(mutex_);
        if (text.capacity() > text_.capacity())
            std::swap(text, text_);
    }
    // The smaller is given back as it goes, outside the lock.
}

// ---- TKmlDocument

namespace {

// Calls `add` with the pieces of `text` and the host in turn: the host goes in at each place.
template <class Add>
void withHostAt(std::string_view text, const std::vector<std::size_t>& places, std::string_view host, Add add) {
    std::size_t from = 0;
    for (const std::size_t place : places) {
        add(text.substr(from, place - from));
        add(host);
        from = place;
    }
    add(text.substr(from));
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Appends `data` to `packed` as stored blocks of a packed entry's data: nothing for no data.
template <class Text>
void appendStored(Text& packed, std::string_view data) {
    for (std::size_t at = 0; at < data.size(); at += zipStoredBlockMost) {
        const std::string_view block = data.substr(at, zipStoredBlockMost);
        packed.append(zipStoredBlockHead(static_cast<std::uint16_t>(block.size())));
        packed.append(block);
    }
}

} // namespace

struct TKmlDocument::THostPiece {
    // KML: the text up to its last place of the host, with the host put in at every place.
    std::string head;
    // KMZ: the text from the first place to the last, with the host put in, packed; and the
    // archive's headers that give the entry's CRC and lengths with it.
    std::string packedMiddle;
    TZipFrame frame;
    // KMZ, stored: the host as a stored block, put in at each place as the answer is sent.
    std::string storedHost;
};

namespace {

// The archive's headers for the entry of `document` whose middle, with the host in, has
// `middleCrc` and `middleLength` and goes as `middlePacked` bytes.
TZipFrame frameWith(const TKmlDocument& document, std::uint32_t middleCrc, std::uint64_t middleLength,
                    std::uint64_t middlePacked) {
    const std::uint32_t crc = zipCrc32Combine(zipCrc32Combine(document.startCrc, middleCrc, middleLength),
                                              document.endCrc, document.endLength);
    const std::uint64_t size = document.startLength + middleLength + document.endLength;
    const std::uint64_t packedSize = document.packedStart.size() + middlePacked + document.packedEnd.size();
    return zipFrameOfDeflatedEntry(kmzEntryName, document.packedAt, document.entryFlags, crc,
                                   static_cast<std::uint32_t>(packedSize), static_cast<std::uint32_t>(size));
}

} // namespace

std::shared_ptr<const TKmlDocument::THostPiece> TKmlDocument::madeFor(const std::string& host) const {
    {
        std::lock_guard lock(hostPiecesMutex_);
        for (auto it = hostPieces_.begin(); it != hostPieces_.end(); ++it)
            if (it->first == host) {
                std::shared_ptr<const THostPiece> kept = it->second;
                hostPieces_.erase(it);
                hostPieces_.emplace_front(host, kept);
                return kept;
            }
        std::erase_if(heldPieces_, [](const auto& held) { return held.second.expired(); });
        for (const auto& [heldHost, held] : heldPieces_)
            if (heldHost == host)
                if (std::shared_ptr<const THostPiece> piece = held.lock()) {
                    hostPieces_.emplace_front(host, piece);
                    if (hostPieces_.size() > hostPiecesKept)
                        hostPieces_.pop_back();
                    return piece;
                }
        // A crowd asking under hosts of its own gets nothing made beyond those held, or being made
        // on other threads: its answers put the host in as they are sent.
        if (heldPieces_.size() + piecesBeingMade_ >= hostHeadsHeld)
            return nullptr;
        ++piecesBeingMade_;
    }
    // Counted among those being made until it is in, also when making it fails.
    struct Making {
        std::size_t& beingMade;
        std::mutex& mutex;
        ~Making() {
            std::lock_guard lock(mutex);
            --beingMade;
        }
    } const counted{piecesBeingMade_, hostPiecesMutex_};
    std::string withHost;
    const std::size_t last = hostPlaces.empty() ? text.size() : hostPlaces.back();
    withHost.reserve(last + hostPlaces.size() * host.size());
    withHostAt(std::string_view(text).substr(0, last), hostPlaces, host,
               [&](std::string_view piece) { withHost.append(piece); });
    auto made = std::make_shared<THostPiece>();
    if (!packed) {
        made->head = std::move(withHost);
    } else {
        const std::string& middle = withHost;
        std::uint16_t flags = 0;
        const std::vector<std::uint8_t> packedBytes = zipDeflatePiece(bytesOf(middle), false, flags);
        made->packedMiddle.assign(packedBytes.begin(), packedBytes.end());
        made->frame = frameWith(*this, zipCrc32(0, bytesOf(middle).data(), middle.size()), middle.size(),
                                made->packedMiddle.size());
    }
    std::lock_guard lock(hostPiecesMutex_);
    hostPieces_.emplace_front(host, made);
    heldPieces_.emplace_back(host, made);
    if (hostPieces_.size() > hostPiecesKept)
        hostPieces_.pop_back();
    return made;
}

std::shared_ptr<const TKmlDocument::THostPiece> TKmlDocument::storedFor(const std::string& host) const {
    auto made = std::make_shared<THostPiece>();
    appendStored(made->storedHost, host);
    std::uint32_t middleCrc = 0;
    withHostAt(text, hostPlaces, host, [&](std::string_view piece) {
        middleCrc = zipCrc32(middleCrc, bytesOf(piece).data(), piece.size());
    });
    // The middle's places are counted from its start, and the last lies at its end.
    const std::uint64_t middleLength = text.size() + std::uint64_t{hostPlaces.size()} * host.size();
    const std::uint64_t middlePacked =
        storedMiddle.size() + std::uint64_t{storedPlaces.size()} * made->storedHost.size();
    made->frame = frameWith(*this, middleCrc, middleLength, middlePacked);
    return made;
}

TKmlAnswerBody TKmlDocument::answerFor(std::shared_ptr<const TKmlDocument> document, std::string_view host) {
    // What the answer keeps alive: the document, and what was made for its host.
    struct Made {
        std::shared_ptr<const TKmlDocument> document;
        std::string host;
        std::shared_ptr<const THostPiece> forHost;
    };
    auto made = std::make_shared<Made>();
    made->document = std::move(document);
    const TKmlDocument& kept = *made->document;
    TKmlAnswerBody body;
    if (!kept.packed && kept.hostPlaces.empty()) {
        body.pieces = std::vector<std::string_view>{kept.text};
    } else {
        // As the document's builder writes a host.
        made->host = xmlSafeText(host);
        made->forHost = kept.madeFor(made->host);
        if (!made->forHost && !kept.packed) {
            // The host goes in at each of its places as the answer is sent: no copy for this host.
            body.pieces = TIdBodyPieces(kept.text, kept.hostPlaces, made->host);
        } else if (!made->forHost) {
            // The same within the archive: the middle goes stored, the host a block of its own at
            // each place; only the headers, with the entry's CRC for this host, are made here.
            made->forHost = kept.storedFor(made->host);
            const THostPiece& own = *made->forHost;
            body.pieces = TIdBodyPieces({own.frame.header, kept.packedStart, kept.storedMiddle, kept.packedEnd,
                                         own.frame.trailer},
                                        2, kept.storedPlaces, own.storedHost);
        } else if (!kept.packed) {
            // Every place of the host lies in the head (the icon styles): the rest is shared as it lies.
            const THostPiece& own = *made->forHost;
            body.pieces =
                std::vector<std::string_view>{own.head, std::string_view(kept.text).substr(kept.hostPlaces.back())};
        } else {
            const THostPiece& own = *made->forHost;
            body.pieces = std::vector<std::string_view>{own.frame.header, kept.packedStart, own.packedMiddle,
                                                        kept.packedEnd, own.frame.trailer};
        }
    }
    body.owner = std::move(made);
    return body;
}

// ---- TKmlDocumentCache

class TKmlDocumentCache::Hold {
public:
    Hold(TKmlDocumentCache& cache, std::shared_ptr<const TKmlDocument> document, std::list<Held>::iterator entry)
        : cache_(cache), document_(std::move(document)), entry_(entry) {}
    // The document goes after the entry, outside the lock: the last holder frees it.
    ~Hold() {
        std::lock_guard lock(cache_.mutex_);
        cache_.held_.erase(entry_);
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    TKmlDocumentCache& cache_;
    std::shared_ptr<const TKmlDocument> document_;
    std::list<Held>::iterator entry_;
};

void TKmlDocumentCache::request(const Key& observed, Delivery deliver, std::string client) {
    std::unique_lock lock(mutex_);
    if (kept_ && key_ == observed) {
        Outcome outcome{kept_};
        lock.unlock();
        deliver(std::move(outcome));
        return;
    }
    waiting_.push_back({observed, std::move(client), GetTickCount64(), started_, std::move(deliver)});
    if (building_)
        return; // the thread that builds answers it
    building_ = true;
    buildWhileWaiting(lock);
    building_ = false;
}

std::shared_ptr<const TKmlDocument> TKmlDocumentCache::last() {
    std::lock_guard lock(mutex_);
    return kept_;
}

std::shared_ptr<const void> TKmlDocumentCache::hold(std::shared_ptr<const TKmlDocument> document, TKmlAnswerLine line) {
    const std::int64_t taken = line.taken ? line.taken() : -1;
    const std::uint64_t now = GetTickCount64();
    std::lock_guard lock(mutex_);
    held_.push_back({document.get(), std::move(line), taken, now, taken, now, false});
    return std::make_shared<Hold>(*this, std::move(document), std::prev(held_.end()));
}

std::size_t TKmlDocumentCache::documentsHeld() {
    std::lock_guard lock(mutex_);
    return countHeld();
}

std::size_t TKmlDocumentCache::countHeld() const {
    std::vector<const TKmlDocument*> documents;
    for (const Held& held : held_)
        if (!held.cut && std::find(documents.begin(), documents.end(), held.document) == documents.end())
            documents.push_back(held.document);
    return documents.size();
}

bool TKmlDocumentCache::keptShowsAllBut(const Key& observed) const {
    return kept_ && key_.settings == observed.settings && key_.counters == observed.counters &&
           key_.vesselChanges == observed.vesselChanges;
}

bool TKmlDocumentCache::makeRoom() {
    if (countHeld() <= sharing_.limits().olderDocumentsHeld)
        return true;
    const std::uint64_t now = GetTickCount64();
    std::vector<std::list<Held>::iterator> entries;
    std::vector<TAnswerUnderWay> answers;
    for (auto entry = held_.begin(); entry != held_.end(); ++entry) {
        if (entry->cut)
            continue;
        const std::int64_t taken = entry->line.taken ? entry->line.taken() : -1;
        if (taken != entry->taken) {
            // More after it had taken some of this answer: its window opened again.
            if (entry->takenBefore >= 0 && entry->taken > entry->takenBefore && taken > entry->taken)
                entry->shown = true;
            entry->taken = taken;
            entry->lastMoved = now;
        }
        // A connection closed, or one whose count is not known, counts as taking nothing.
        const std::uint64_t takenSince =
            taken >= 0 && entry->takenBefore >= 0 && taken > entry->takenBefore
                ? static_cast<std::uint64_t>(taken - entry->takenBefore)
                : 0;
        entries.push_back(entry);
        answers.push_back({entry->line.client, entry->document, entry->line.size, takenSince, entry->began,
                           entry->lastMoved, entry->shown});
    }
    std::vector<TRequestWaiting> waiting;
    for (const Waiting& request : waiting_)
        waiting.push_back({request.client, request.arrived, keptShowsAllBut(request.observed)});
    const TRoomDecision decision =
        sharing_.roomForABuild(answers, waiting, kept_ ? std::optional(keptBegan_) : std::nullopt, now);
    // Their connections go, and with them the answers' holds.
    for (const std::size_t index : decision.cut) {
        Held& held = *entries[index];
        held.cut = true;
        if (held.line.cut)
            held.line.cut();
    }
    return decision.build;
}

void TKmlDocumentCache::buildWhileWaiting(std::unique_lock<std::mutex>& lock) {
    while (!waiting_.empty()) {
        std::vector<std::pair<Delivery, Outcome>> answers;
        // The kept document when a build replaces it: let go outside the lock.
        std::shared_ptr<const TKmlDocument> dropped;
        if (!makeRoom()) {
            // A build would cost a reader its answer: the newest document, fresh enough, answers.
            for (Waiting& request : waiting_)
                answers.emplace_back(std::move(request.deliver), Outcome{kept_});
            waiting_.clear();
        } else {
            const std::uint64_t ticket = ++started_;
            const std::uint64_t began = GetTickCount64();
            lock.unlock();
            Key key;
            std::shared_ptr<const TKmlDocument> built;
            try {
                built = build_(key);
            } catch (...) {
                built = nullptr;
            }
            lock.lock();
            if (!built) {
                // Refuses the request it was begun for, which is still first: requests only join the end.
                answers.emplace_back(std::move(waiting_.front().deliver),
                                     Outcome{nullptr, Refusal::buildFailed, retryAfterFailure});
                waiting_.pop_front();
            } else {
                dropped = std::exchange(kept_, std::move(built));
                key_ = std::move(key);
                keptBuild_ = ticket;
                keptBegan_ = began;
                // A document from a build begun after a request arrived shows all the request saw.
                for (auto it = waiting_.begin(); it != waiting_.end();) {
                    if (key_ == it->observed || keptBuild_ > it->begunBefore) {
                        answers.emplace_back(std::move(it->deliver), Outcome{kept_});
                        it = waiting_.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
        }
        lock.unlock();
        dropped.reset();
        for (auto& [deliver, outcome] : answers) {
            // One answer that cannot be given keeps neither the others nor the builds from going on.
            try {
                deliver(std::move(outcome));
            } catch (...) {
            }
        }
        answers.clear();
        lock.lock();
    }
}

// ---- The document

namespace {

// Vessel records copied at a time while the station is held (about 2 MB, a millisecond or two):
// the longest a message waits for a document.
constexpr std::size_t kmlCopyPiece = 16384;

// "dd-mm-yyyy <time of day> UTC" of a moment in seconds since 1970.
std::string timeText(std::time_t seconds) {
    const TDateTime moment = UnixToDateTime(seconds);
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(moment, year, month, day);
    char date[40];
    std::snprintf(date, sizeof date, "%02u-%02u-%04u ", static_cast<unsigned>(day), static_cast<unsigned>(month),
                  static_cast<unsigned>(year));
    return date + TimeToStr(moment) + " UTC";
}

// "dd-mm hh:mm" of a packed ETA (month, day, hour, minute from the high bits down); unknown when 0.
std::string etaText(std::uint32_t eta) {
    if (eta == 0)
        return "?\?-?\? ?\?:?\?"; // escaped: "??-" would read as a trigraph
    char text[40];
    std::snprintf(text, sizeof text, "%02u-%02u %02u:%02u", (eta >> 11) & 0x1F, (eta >> 16) & 0x0F, (eta >> 6) & 0x1F,
                  eta & 0x3F);
    return text;
}

// A text field of a vessel record (which may fill its array without a terminating zero) as the
// document carries it.
template <std::size_t N>
std::string vesselText(const char (&field)[N]) {
    return xmlEscape(xmlSafeText(std::string_view(field, strnlen(field, N))));
}

// The position as "53.500000 &#xb0;N / 004.500000 &#xb0;W"; exactly 0 counts as south and west.
void writePosition(TKmlStream& out, std::int32_t latitude, std::int32_t longitude) {
    out.fixed(std::abs(static_cast<double>(latitude)) / 600000.0, 6, 9) << " &#xb0;" << (latitude > 0 ? 'N' : 'S')
                                                                        << " / ";
    out.fixed(std::abs(static_cast<double>(longitude)) / 600000.0, 6, 10) << " &#xb0;" << (longitude > 0 ? 'E' : 'W');
}

void writeCoordinates(TKmlStream& out, std::int32_t latitude, std::int32_t longitude) {
    out << "<coordinates>" << longitude / 600000.0 << ',' << latitude / 600000.0 << ",0.0</coordinates>";
}

// Where the request's host goes: written as it stands, or left out with its place noted (for a
// document that every host shares).
struct THostText {
    const std::string& host;
    std::vector<std::size_t>* places;
};

// The icon pieces of one style map's pair, from "<IconStyle>" to "</IconStyle>".
void writeServedIcon(TKmlStream& out, const THostText& host, std::string_view iconName) {
    out << "<IconStyle><Icon><href>http://";
    if (host.places)
        host.places->push_back(out.size());
    else
        out << host.host;
    out << '/' << iconName << ".png</href><x>33</x><y>0</y><w>33</w><h>33</h></Icon></IconStyle>";
}

void writeServedStyleMap(TKmlStream& out, const THostText& host, std::string_view iconName, char labelScale) {
    out << "<StyleMap id=\"ICon" << iconName << "\"><Pair><key>normal</key><Style><LabelStyle><scale>" << labelScale
        << "</scale></LabelStyle>";
    writeServedIcon(out, host, iconName);
    out << "</Style></Pair><Pair><key>highlight</key><Style><LabelStyle><scale>1</scale></LabelStyle>";
    writeServedIcon(out, host, iconName);
    out << "</Style></Pair></StyleMap>";
}

constexpr std::string_view paletteIcon =
    "<IconStyle><Icon><href>root://icons/palette-4.png</href><x>32</x><y>0</y><w>32</w><h>32</h></Icon>"
    "</IconStyle>";

constexpr std::string_view rowHeads[] = {
    "<tr><td>Last seen at</td><td>", "<tr><td>Name</td><td>",    "<tr><td>MMSI</td><td>",
    "<tr><td>Callsign</td><td>",     "<tr><td>IMO</td><td>",     "<tr><td>Type</td><td>",
    "<tr><td>Navstat</td><td>",      "<tr><td>Dest</td><td>",    "<tr><td>Eta (dd-mm hh:mm)</td><td>",
    "<tr><td>Position</td><td>",     "<tr><td>Speed</td><td>",   "<tr><td>Course</td><td>",
    "<tr><td>Heading</td><td>",      "<tr><td>Length</td><td>",  "<tr><td>Width</td><td>",
    "<tr><td>Draught</td><td>",      "<tr><td>Bearing</td><td>", "<tr><td>Distance</td><td>",
};
enum Row { lastSeenRow, nameRow, mmsiRow, callsignRow, imoRow, typeRow, navstatRow, destRow, etaRow, positionRow,
           speedRow, courseRow, headingRow, lengthRow, widthRow, draughtRow, bearingRow, distanceRow };

constexpr std::string_view rowEnd = "</td></tr>";
constexpr std::string_view degreeRowEnd = "&#xb0;</td></tr>";
constexpr std::string_view metreRowEnd = " m</td></tr>";
constexpr std::string_view tableStart =
    "<description><![CDATA[<table cellpadding=\"0\" cellspacing=\"1\" width=\"350\">";
constexpr std::string_view tableEnd = "</table>]]></description>";

// Holds an archive until it is closed, also on the early returns of a failed packing.
struct ZipCloser {
    void operator()(TZipHandle* handle) const { zip_close(handle); }
};

// Writes the document. With `hostPlaces`, the host is left out and the places where it goes are
// noted there, in the order of the text.
void writeKml(TKmlStream& out, const TKmlSource& source, bool fileMode, const std::string& host,
              std::vector<std::size_t>* hostPlaces = nullptr) {
    const TStationSettings* current = source.settings.get();
    const std::string now = timeText(source.now);
    // Texts from outside (the settings file, the request, the vessels' messages) may hold what
    // no XML document carries.
    const std::string siteName = xmlSafeText(current->siteName);
    const std::string safeHost = xmlSafeText(host);
    const THostText iconHost{safeHost, hostPlaces};

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml xmlns=\"http://earth.google.com/kml/2.0\"><Document>"
        << "<Data name=\"AisQuaymor\"><StationName>" << siteName << "</StationName><TimeStamp>" << now
        << "</TimeStamp>";
    const auto& counters = source.counters;
    out << "<InputStatistics vdm='" << counters[0] << "' other='" << counters[1] << "' crcerr='" << counters[2]
        << "' dup='" << counters[3] << "' chA='" << counters[4] << "' chB='" << counters[5] << "' />";
    out << "<VdmStatistics msg1='" << counters[6];
    for (int type = 2; type <= 24; ++type)
        out << "' msg" << type << "='" << counters[static_cast<std::size_t>(type + 5)];
    out << "' />" << "</Data>";

    if (fileMode) {
        if (current->vesselNames) {
            out << "<Style id=\"IConFile\"><LabelStyle><scale>1</scale></LabelStyle>" << paletteIcon << "</Style>";
        } else {
            // Names show only while the pointer is over a vessel.
            out << "<StyleMap id=\"IConFile\"><Pair><key>normal</key><Style><LabelStyle><scale>0</scale>"
                << "</LabelStyle>" << paletteIcon << "</Style></Pair><Pair><key>highlight</key><Style>"
                << "<LabelStyle><scale>1</scale></LabelStyle>" << paletteIcon << "</Style></Pair></StyleMap>";
        }
    } else {
        const char labelScale = current->vesselNames ? '1' : '0';
        char iconName[8];
        for (int colourClass = 0; colourClass < iconClassCount; ++colourClass) {
            for (int direction = 0; direction < iconRoundSlot; ++direction) {
                const int length = std::snprintf(iconName, sizeof iconName, "%d%d", direction, colourClass);
                writeServedStyleMap(out, iconHost, std::string_view(iconName, static_cast<std::size_t>(length)),
                                    labelScale);
            }
        }
        for (int colourClass = 0; colourClass < iconClassCount; ++colourClass) {
            const int length = std::snprintf(iconName, sizeof iconName, "%d%d", iconRoundSlot, colourClass);
            writeServedStyleMap(out, iconHost, std::string_view(iconName, static_cast<std::size_t>(length)),
                                labelScale);
        }
    }

    if (current->stationPositionKnown) {
        out << "<Style id=\"StationStyle\"><LabelStyle><scale>0.8</scale></LabelStyle><IconStyle><Icon>"
            << "<href>root://icons/palette-4.png</href><x>96</x><y>32</y><w>32</w><h>32</h></Icon></IconStyle>"
            << "</Style>";
    }

    out << "<name>" << siteName << "</name><description>Vessels cached by Google at " << now << "</description>";

    if (current->stationPositionKnown) {
        out << "<Placemark>" << tableStart << rowHeads[nameRow] << siteName << rowEnd
            << rowHeads[positionRow];
        writePosition(out, current->stationLatitude, current->stationLongitude);
        out << rowEnd << tableEnd << "<name>" << siteName << "</name><styleUrl>#StationStyle</styleUrl>"
            << "<visibility>1</visibility><Point><altitudeMode>absolute</altitudeMode>";
        writeCoordinates(out, current->stationLatitude, current->stationLongitude);
        out << "</Point></Placemark>";
    }

    {
        for (const TVessel& vessel : source.vessels) {
            // A vessel that sends no position stays on the list but has no place on the map.
            if (!positionAvailable(vessel.latitude, vessel.longitude))
                continue;
            const int direction =
                static_cast<int>(std::floor(vessel.courseOverGround / 10.0 * 32.0 / 360.0 + 0.5)) % 32;
            // Unknown ship types were cleared when the records were copied.
            const TShipTypes& type = shipTypes[vessel.shipType > 99 ? 0 : vessel.shipType];
            const std::string name = vesselText(vessel.name);

            out << "<Placemark>" << tableStart;
            out << rowHeads[lastSeenRow] << timeText(vessel.lastSeen) << rowEnd;
            out << rowHeads[nameRow] << name << rowEnd;
            out << rowHeads[mmsiRow] << vessel.mmsi << rowEnd;
            out << rowHeads[callsignRow] << vesselText(vessel.callSign) << rowEnd;
            out << rowHeads[imoRow] << vessel.imo << rowEnd;
            out << rowHeads[typeRow] << type.name << rowEnd;
            out << rowHeads[navstatRow]
                << (vessel.navigationStatus < 16 ? navigationStatusNames[vessel.navigationStatus] : "") << rowEnd;
            out << rowHeads[destRow] << vesselText(vessel.destination) << rowEnd;
            out << rowHeads[etaRow] << etaText(vessel.eta) << rowEnd;
            out << rowHeads[positionRow];
            writePosition(out, vessel.latitude, vessel.longitude);
            out << rowEnd;
            out << rowHeads[speedRow];
            out.fixed(vessel.speedOverGround * 0.1, 2) << "kts</td></tr>";
            // The course is worked out in single precision, which shows in the second decimal.
            out << rowHeads[courseRow];
            out.fixed(static_cast<float>(vessel.courseOverGround) * 0.1f, 2) << degreeRowEnd;
            out << rowHeads[headingRow] << vessel.trueHeading << degreeRowEnd;
            out << rowHeads[lengthRow] << vessel.toBow + vessel.toStern << metreRowEnd;
            out << rowHeads[widthRow] << vessel.toPort + vessel.toStarboard << metreRowEnd;
            out << rowHeads[draughtRow];
            out.fixed(vessel.draught * 0.1, 2) << metreRowEnd;
            if (current->stationPositionKnown) {
                out << rowHeads[bearingRow] << std::uint32_t{vessel.bearing} << degreeRowEnd;
                out << rowHeads[distanceRow];
                out.fixed(vessel.distance, 2) << " nm</td></tr>";
            }
            out << tableEnd << "<name>" << name << "</name>";

            if (fileMode) {
                out << "<styleUrl>#IConFile</styleUrl>";
            } else if (vessel.speedOverGround * 0.1 > 1.0) {
                out << "<styleUrl>#ICon" << direction << type.colourClass << "</styleUrl>";
            } else {
                // Vessels making 1 knot or less get the round icon.
                out << "<styleUrl>#ICon" << iconRoundSlot << type.colourClass << "</styleUrl>";
            }
            out << "<visibility>1</visibility><Point><altitudeMode>absolute</altitudeMode>";
            writeCoordinates(out, vessel.latitude, vessel.longitude);
            out << "</Point></Placemark>";
        }
    }
    out << "</Document></kml>";
}

} // namespace

String TfrmMain::exportFolder() const {
    return programFolder + kmlExportFolderName + PathDelim;
}

std::array<std::uint64_t, 30> TfrmMain::kmlCounters() const {
    std::array<std::uint64_t, 30> counters{};
    const TCounterLabel* const inputs[] = {lblVDMcount, lblOtherCount, lblCRCCount, lblDup, lblChannelACount,
                                           lblChannelBCount};
    std::size_t at = 0;
    for (const TCounterLabel* label : inputs)
        counters[at++] = label->value();
    for (std::size_t type = 0; type < 24; ++type)
        counters[at++] = lblM[type]->value();
    return counters;
}

TKmlSource TfrmMain::takeKmlSource(std::vector<TVessel> records) {
    TKmlSource source;
    source.settings = settings();
    source.now = UnixTime();
    source.counters = kmlCounters();
    // The records' memory is made ready before the station is held, so that holding it costs a
    // plain copy of the records.
    std::size_t expected = 0;
    {
        std::lock_guard listLock(vessels.mutex());
        expected = vessels.count();
    }
    source.vessels = std::move(records);
    source.vessels.resize(expected + expected / 16 + 16);
    source.vesselChanges = vessels.copyRecords(source.vessels, kmlCopyPiece);
    return source;
}

TKmlBuild TfrmMain::buildKml(bool fileMode, const std::string& host) {
    // One snapshot for the whole document, whatever loads and messages come meanwhile.
    const TKmlSource source = takeKmlSource();
    kmlStream.clear();
    writeKml(kmlStream, source, fileMode, host);

    TKmlBuild result;
    if (source.settings->useKmz) {
        result.packed = packKmz();
        if (!result.packed)
            return result;
    }

    if (fileMode)
        result.exported = writeExportFile(source.settings->useKmz);
    return result;
}

void TfrmMain::requestServedDocument(const std::string& client, TKmlDocumentCache::Delivery deliver) {
    kmlDocuments.request({settings(), UnixTime(), kmlCounters(), vessels.changes()}, std::move(deliver), client);
}

std::shared_ptr<const TKmlDocument> TfrmMain::buildServedDocument(TKmlDocumentCache::Key& built) {
    // An export under way holds the builder through its upload: the build waits for it, unless the
    // HTTP output stops meanwhile.
    TKmlBuilderLock builder(kmlBuilderMutex, &httpStopping);
    TKmlSource source = takeKmlSource(std::move(servedRecords));
    built = {source.settings, source.now, source.counters, source.vesselChanges};
    TKmlStream out(11);
    out.adopt(servedTextSpare->take());
    // About the last document's size: the text rarely moves to a larger block.
    out.reserve(servedDocumentSize + servedDocumentSize / 8);
    std::vector<std::size_t> hostPlaces;
    writeKml(out, source, false, {}, &hostPlaces);
    servedRecords = std::move(source.vessels);
    servedDocumentSize = out.size();
    // A document's text goes back to the spare when the last answer that sends it lets go.
    auto* made = new TKmlDocument;
    std::shared_ptr<const TKmlDocument> document(made, [spare = servedTextSpare](const TKmlDocument* gone) {
        spare->keep(std::move(const_cast<TKmlDocument*>(gone)->text));
        delete gone;
    });
    if (source.settings->useKmz && packServedKmz(out.str(), hostPlaces, *made)) {
        servedTextSpare->keep(out.take());
    } else {
        made->text = out.take();
        made->hostPlaces = std::move(hostPlaces);
    }
    return document;
}

bool TfrmMain::packServedKmz(std::string_view text, const std::vector<std::size_t>& hostPlaces, TKmlDocument& made) {
    // Three pieces: before the host's first place, from there to its last, and after.
    const std::size_t first = hostPlaces.empty() ? text.size() : hostPlaces.front();
    const std::size_t last = hostPlaces.empty() ? text.size() : hostPlaces.back();
    const std::string_view start = text.substr(0, first);
    const std::string_view middle = text.substr(first, last - first);
    const std::string_view end = text.substr(last);
    const auto packed = [](std::string_view piece, bool final, std::uint16_t& flags) {
        const std::vector<std::uint8_t> bytes = zipDeflatePiece(bytesOf(piece), final, flags);
        return TLargeText(bytes.begin(), bytes.end());
    };
    const auto crcOf = [](std::string_view piece) {
        return zipCrc32(0, reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
    };
    made.packedStart = packed(start, false, made.entryFlags);
    made.packedEnd = packed(end, true, made.entryFlags);
    made.startCrc = crcOf(start);
    made.endCrc = crcOf(end);
    made.startLength = start.size();
    made.endLength = end.size();
    made.packedAt = UnixTime();
    // The archive of any host must fit: its middle piece packs to no more than it holds stored, in
    // blocks of at most 65,535 bytes of 5 bytes' overhead each; sent stored, it has a block more
    // for each place and each piece between two.
    const std::uint64_t withLongestHost = middle.size() + hostPlaces.size() * longestServedHost;
    const std::uint64_t packedMost = withLongestHost + 5 * (withLongestHost / zipStoredBlockMost + 1) + 8;
    const std::uint64_t storedMost = withLongestHost + 5 * (middle.size() / zipStoredBlockMost + 2 * hostPlaces.size());
    const TZipFrame frame = zipFrameOfDeflatedEntry(kmzEntryName, made.packedAt, made.entryFlags, 0, 0, 0);
    const std::uint64_t archiveMost = frame.header.size() + made.packedStart.size() +
                                      std::max(packedMost, storedMost) + made.packedEnd.size() +
                                      frame.trailer.size();
    if (made.packedStart.empty() || made.packedEnd.empty() || archiveMost >= kmzCapacity ||
        text.size() + hostPlaces.size() * longestServedHost >= std::numeric_limits<std::uint32_t>::max()) {
        made.packedStart = made.packedEnd = TLargeText();
        showFailureBalloon(FailureSource::kml, "Can't add file to zip!", kmlBalloonTitle);
        return false;
    }
    made.text.assign(middle);
    made.hostPlaces.reserve(hostPlaces.size());
    for (const std::size_t place : hostPlaces)
        made.hostPlaces.push_back(place - first);
    // The middle as it goes stored: the text between two places of the host in blocks, each place
    // where an answer puts its host in as a block of its own.
    made.storedMiddle.reserve(middle.size() + 5 * (hostPlaces.size() + middle.size() / zipStoredBlockMost + 1));
    for (std::size_t index = 0; index < made.hostPlaces.size(); ++index) {
        made.storedPlaces.push_back(made.storedMiddle.size());
        const std::size_t from = made.hostPlaces[index];
        const std::size_t to = index + 1 < made.hostPlaces.size() ? made.hostPlaces[index + 1] : middle.size();
        appendStored(made.storedMiddle, middle.substr(from, to - from));
    }
    made.packed = true;
    return true;
}

bool TfrmMain::packKmz() {
    TLargeText archive;
    if (!packKmz(kmlStream.str(), archive))
        return false;
    kmlStream.assign(archive.data(), archive.size());
    return true;
}

bool TfrmMain::packKmz(std::string_view document, TLargeText& archive) {
    // The archive grows as the entry needs, up to kmzCapacity.
    std::unique_ptr<TZipHandle, ZipCloser> zip(zip_create_in_memory(nullptr, kmzCapacity, nullptr));
    if (!zip) {
        showFailureBalloon(FailureSource::kml, "Can't create zip file!", kmlBalloonTitle);
        return false;
    }
    void* bytes = nullptr;
    std::uint32_t length = 0;
    if (document.size() >= std::numeric_limits<std::uint32_t>::max() ||
        zip_add_from_memory(zip.get(), kmzEntryName, document.data(), static_cast<std::uint32_t>(document.size())) !=
            zipOk ||
        zip_get_memory(zip.get(), &bytes, &length) != zipOk) {
        showFailureBalloon(FailureSource::kml, "Can't add file to zip!", kmlBalloonTitle);
        return false;
    }
    archive.assign(static_cast<const char*>(bytes), length);
    return true;
}
