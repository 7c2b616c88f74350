/*
 * Builds a ZIP archive in memory, in the caller's buffer or in one of its own that grows up to a
 * fixed capacity. zip_create_in_memory gives a handle, zip_add_from_memory appends one entry at a
 * time, and zip_get_memory or zip_close ends the archive with the central directory, after which
 * no entry can be added. An entry's local header is written first, then its data, then the header
 * again with the final CRC and sizes. The first output error sticks and stops later additions.
 * zipFrameOfDeflatedEntry makes just the bytes that go around data already deflated.
 */
#include "core/zip.h"

#include "core/deflate.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateUtils.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <ctime>
#include <new>

#include <zlib.h>

namespace {

constexpr std::int32_t kZipHandleKind = 2;
constexpr std::uint16_t kVersionMadeBy = 0x0B17;
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kFlagDataDescriptor = 8;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
constexpr std::uint32_t kMemoryInputAttributes = 0x80000000;
constexpr int kPackLevel = 8;

constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t kEndRecordSignature = 0x06054B50;
constexpr std::uint16_t kExtendedTimestampTag = 0x5455; // "UT"
constexpr std::uint8_t kTimestampFlags = 7;             // modification, access, creation
// Tag and length take 4 bytes, the flags 1 and three times 12, together 17; the central copy has
// one time, so 4 + 1 + 4 = 9.
constexpr std::uint16_t kLocalExtraLength = 17;
constexpr std::uint16_t kCentralExtraLength = 9;

// Extensions of files that are already packed; they are stored, not deflated.
constexpr const char* kStoredExtensions[] = {".z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};

std::atomic<std::uint32_t> lastResult{zipOk};

TZipResult remember(TZipResult result) {
    lastResult.store(result);
    return result;
}

// Only the text from the last dot counts, with ASCII capitals lowered: DATA.ZIP and a.tar.gz are
// stored, while a name without a dot is deflated.
bool isStoredExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = name.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return std::any_of(std::begin(kStoredExtensions), std::end(kStoredExtensions),
                       [&](const char* stored) { return extension == stored; });
}

// Little-endian header bytes.
class THeaderBytes {
public:
    // Only the low 16 bits are kept, low byte first; u32 builds on this, so 0x04034B50 becomes the
    // bytes 50 4B 03 04.
    void u16(std::uint32_t value) {
        bytes_[size_++] = static_cast<std::uint8_t>(value);
        bytes_[size_++] = static_cast<std::uint8_t>(value >> 8);
    }
    void u32(std::uint32_t value) {
        u16(value & 0xFFFF);
        u16(value >> 16);
    }
    void u8(std::uint8_t value) { bytes_[size_++] = value; }
    // The text goes in without a length or terminator, so the caller writes its length field
    // beforehand. The array's end is not checked here: names must already be cut to
    // kMaxNameLength, as newEntry does.
    void text(const std::string& value) {
        std::memcpy(bytes_.data() + size_, value.data(), value.size());
        size_ += value.size();
    }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(size_); }

private:
    std::array<std::uint8_t, 512> bytes_{}; // the largest header: 46 + 260 + 17 bytes
    std::size_t size_ = 0;
};

// DOS date and time of a moment in local time (2-second resolution, years from 1980). Archives
// are framed on several threads at once: the local time comes from the platform, which keeps no
// shared result as std::localtime does.
void dosDateTime(std::time_t when, std::uint16_t& dosDate, std::uint16_t& dosTime) {
    const std::int64_t local = std::int64_t{when} + std::int64_t{LocalTimeOffsetMinutes(when)} * 60;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    DecodeDateTime(UnixToDateTime(local), year, month, day, hour, minute, second, millisecond);
    if (year < 1980) {
        dosDate = (0 << 9) | (1 << 5) | 1; // 1980-01-01
        dosTime = 0;
        return;
    }
    dosDate = static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
    // Hours take 5 bits, minutes 6 and two-second steps 5: 13:45:30 becomes 26624 + 1440 + 15 =
    // 28079.
    dosTime = static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// The kind is read from the handle itself, so a handle that zip_close has deleted must not be
// passed again. On failure the pointer is null and `result` tells why.
TZip* zipOf(HZIP handle, TZipResult& result) {
    if (handle == nullptr) {
        result = zipBadArgument;
        return nullptr;
    }
    if (handle->kind != kZipHandleKind || handle->zip == nullptr) {
        result = zipNotZipHandle;
        return nullptr;
    }
    result = zipOk;
    return handle->zip;
}

} // namespace

std::uint32_t zipCrc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    return static_cast<std::uint32_t>(crc32_z(crc, data, size));
}

std::uint32_t zipCrc32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
    return static_cast<std::uint32_t>(crc32_combine64(first, second, static_cast<z_off64_t>(secondLength)));
}

std::vector<std::uint8_t> zipDeflatePiece(std::span<const std::uint8_t> data, bool last, std::uint16_t& entryFlags) {
    std::vector<std::uint8_t> packed = deflateToVector(data, kPackLevel, last, &entryFlags);
    packed.shrink_to_fit();
    return packed;
}

std::string zipStoredBlockHead(std::uint16_t length) {
    // Not the last block, stored: three bits of 0, then nothing more of the byte; the length and
    // its complement, little-endian.
    const auto complement = static_cast<std::uint16_t>(~length);
    // For a length of 5 the bytes are 00 05 00 FA FF. The 5 data bytes must follow as they are,
    // and the head must start on a byte boundary, since its three bits are taken as the low bits
    // of the first byte.
    return {'\0', static_cast<char>(length & 0xFF), static_cast<char>(length >> 8), static_cast<char>(complement & 0xFF),
            static_cast<char>(complement >> 8)};
}

TZipFrame zipFrameOfDeflatedEntry(const std::string& name, std::time_t when, std::uint16_t entryFlags,
                                  std::uint32_t crc, std::uint32_t compressedSize, std::uint32_t size) {
    return TZip::frameOfDeflatedEntry(name, when, entryFlags, crc, compressedSize, size);
}

// ---------------------------------------------------------------------------------------------
// Entry points

HZIP zip_create_in_memory(void* buffer, std::uint32_t capacity, const char* password) {
    if (capacity == 0) {
        remember(zipBeyondCapacity);
        return nullptr;
    }
    // A null or an empty password passes; entries are written unencrypted, so any other one is
    // refused.
    if (password != nullptr && password[0] != '\0') {
        remember(zipBadArgument);
        return nullptr;
    }
    std::unique_ptr<std::uint8_t[]> owned;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::uint32_t allocated = capacity;
    if (bytes == nullptr) {
        // A buffer of its own starts small and grows as the archive does, up to the capacity.
        allocated = std::min(capacity, TZip::kInitialOwnedSize);
        owned.reset(new (std::nothrow) std::uint8_t[allocated]);
        if (!owned) {
            remember(zipMappingFailed);
            return nullptr;
        }
        bytes = owned.get();
    }
    // `bytes` was taken before the move, which hands over ownership and leaves the address as it
    // is. For a caller's buffer `owned` is empty, and the archive will neither free nor grow it.
    // The handle and the archive live until zip_close.
    auto* handle = new TZipHandle{kZipHandleKind, new TZip(bytes, std::move(owned), capacity, allocated)};
    remember(zipOk);
    return handle;
}

TZipResult zip_add_from_memory(HZIP handle, const char* name, const void* data, std::uint32_t length) {
    TZipResult result;
    TZip* zip = zipOf(handle, result);
    if (zip == nullptr) return remember(result);
    return remember(zip->addFromMemory(name, data, length));
}

// Asking for the memory ends the archive: finish writes the central directory, and later additions
// are refused. Asking again gives the same result, as finish keeps it.
TZipResult zip_get_memory(HZIP handle, void** data, std::uint32_t* length) {
    TZipResult result;
    TZip* zip = zipOf(handle, result);
    if (zip == nullptr) return remember(result);
    if (data == nullptr || length == nullptr) return remember(zipBadArgument);
    // A failed central directory is reported, not passed off as a finished archive.
    result = zip->finish();
    if (result != zipOk) {
        *data = nullptr;
        *length = 0;
        return remember(result);
    }
    *data = zip->bytes();
    *length = zip->length();
    return remember(zipOk);
}

// Finishes an archive that is not finished yet, so a caller's buffer ends up complete. A buffer of
// the archive's own is freed here, and the pointer that zip_get_memory gave out goes with it.
TZipResult zip_close(HZIP handle) {
    TZipResult result;
    TZip* zip = zipOf(handle, result);
    if (zip == nullptr) return remember(result);
    if (!zip->finished()) result = zip->finish();
    delete zip;
    delete handle;
    return remember(result);
}

TZipResult zip_last_result() {
    return static_cast<TZipResult>(lastResult.load());
}

// ---------------------------------------------------------------------------------------------
// TZip

TZip::TZip(std::uint8_t* buffer, std::unique_ptr<std::uint8_t[]> ownedBuffer, std::uint32_t capacity,
           std::uint32_t allocated)
    : buffer_(buffer), ownedBuffer_(std::move(ownedBuffer)), capacity_(capacity),
      allocated_(ownedBuffer_ ? allocated : capacity),
      workBuffer_(std::make_unique<std::uint8_t[]>(kWorkBufferSize)) {}

TZip::~TZip() = default;

// A write must end strictly below the capacity, so at most capacity - 1 bytes are ever written.
// After one failure every later write fails with the same error.
bool TZip::write(const std::uint8_t* data, std::uint32_t size) {
    if (outputError_ != zipOk) return false;
    if (size == 0) return true;
    // The sum is taken in 64 bits so that it cannot wrap. With a capacity of 100 and position 90,
    // 9 bytes fit and 10 are refused.
    if (std::uint64_t(position_) + size >= capacity_) {
        outputError_ = zipBeyondCapacity;
        return false;
    }
    if (position_ + size > allocated_ && !grow(position_ + size)) {
        outputError_ = zipMappingFailed;
        return false;
    }
    std::memcpy(buffer_ + position_, data, size);
    position_ += size;
    // After a seek back the position lies below the end, so written_ keeps the furthest byte
    // reached; rewriting a header must not shorten the archive.
    written_ = std::max(written_, position_);
    return true;
}

// Doubles the buffer of its own (at least to `needed` bytes, at most to the capacity).
bool TZip::grow(std::uint32_t needed) {
    // A caller's buffer cannot be replaced; its allocated_ equals the capacity, so write does not
    // get here for it.
    if (!ownedBuffer_) return false;
    // With 1000 bytes allocated and a capacity of 10000, a need of 1200 gives 2000 and a need of
    // 2500 gives 2500; a capacity of 1500 would hold the first to 1500.
    const std::uint32_t size =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(capacity_, std::max<std::uint64_t>(needed, 2ull * allocated_)));
    std::unique_ptr<std::uint8_t[]> larger(new (std::nothrow) std::uint8_t[size]);
    if (!larger) return false;
    std::memcpy(larger.get(), buffer_, std::max(written_, position_));
    // The copy above must come first: this assignment frees the old block, to which buffer_ still
    // points.
    ownedBuffer_ = std::move(larger);
    buffer_ = ownedBuffer_.get();
    allocated_ = size;
    return true;
}

bool TZip::seek(std::uint32_t position) {
    if (position >= capacity_) {
        outputError_ = zipBeyondCapacity;
        return false;
    }
    position_ = position;
    return true;
}

// addFromMemory calls this twice for an entry. The length depends on the name alone, 30 bytes +
// name + 17, so the second header covers the first exactly and leaves the data untouched.
bool TZip::writeLocalHeader(const TEntry& entry) {
    THeaderBytes header;
    header.u32(kLocalHeaderSignature);
    header.u16(entry.versionNeeded);
    header.u16(entry.flags);
    header.u16(entry.method);
    header.u16(entry.dosTime);
    header.u16(entry.dosDate);
    header.u32(entry.crc);
    header.u32(entry.compressedSize);
    header.u32(entry.size);
    header.u16(static_cast<std::uint32_t>(entry.name.size()));
    header.u16(kLocalExtraLength);
    header.text(entry.name);
    header.u16(kExtendedTimestampTag);
    header.u16(kLocalExtraLength - 4);
    header.u8(kTimestampFlags);
    header.u32(entry.modificationTime);
    header.u32(entry.accessTime);
    header.u32(entry.creationTime);
    return write(header.data(), header.size());
}

bool TZip::writeCentralHeader(const TEntry& entry) {
    THeaderBytes header;
    header.u32(kCentralHeaderSignature);
    header.u16(entry.versionMadeBy);
    header.u16(entry.versionNeeded);
    header.u16(entry.flags);
    header.u16(entry.method);
    header.u16(entry.dosTime);
    header.u16(entry.dosDate);
    header.u32(entry.crc);
    header.u32(entry.compressedSize);
    header.u32(entry.size);
    header.u16(static_cast<std::uint32_t>(entry.name.size()));
    header.u16(kCentralExtraLength);
    header.u16(0); // comment length
    header.u16(0); // disk number
    header.u16(entry.internalAttributes);
    header.u32(entry.externalAttributes);
    header.u32(entry.localHeaderOffset);
    header.text(entry.name);
    header.u16(kExtendedTimestampTag);
    header.u16(kCentralExtraLength - 4);
    // The flags still name three times while just the modification time follows; the local header
    // carries all three.
    header.u8(kTimestampFlags);
    header.u32(entry.modificationTime);
    return write(header.data(), header.size());
}

bool TZip::writeEndRecord(std::uint32_t centralOffset, std::uint32_t centralSize) {
    THeaderBytes record;
    record.u32(kEndRecordSignature);
    record.u16(0); // this disk
    record.u16(0); // disk of the central directory
    record.u16(static_cast<std::uint32_t>(central_.size()));
    record.u16(static_cast<std::uint32_t>(central_.size()));
    record.u32(centralSize);
    record.u32(centralOffset);
    record.u16(0); // comment length
    return write(record.data(), record.size());
}

// Both ways of packing read their input here, so the CRC covers the unpacked bytes once and in
// order. A return of 0 marks the end.
unsigned TZip::readInput(std::uint8_t* buffer, unsigned size) {
    const std::uint32_t count = std::min<std::uint32_t>(size, inputLength_ - inputPosition_);
    if (count == 0) return 0;
    std::memcpy(buffer, input_ + inputPosition_, count);
    crc_ = zipCrc32(crc_, buffer, count);
    inputPosition_ += count;
    return count;
}

bool TZip::deflateInput(TEntry& entry) {
    if (!state_) state_ = std::make_unique<TState>();
    auto read = [](void* context, std::uint8_t* buffer, unsigned size) {
        return static_cast<TZip*>(context)->readInput(buffer, size);
    };
    auto write = [](void* context, const std::uint8_t* data, unsigned size) {
        auto* zip = static_cast<TZip*>(context);
        if (!zip->write(data, size)) return false;
        zip->bytesWritten_ += size;
        return true;
    };
    bytesWritten_ = 0;
    state_->prepare(read, write, this, kPackLevel, workBuffer_.get(), kWorkBufferSize, &entry.flags);
    const std::uint32_t compressedSize = state_->compress();
    // A failure in the compressor, a refused write, or a count that differs from the bytes write
    // accepted fails the entry; otherwise a wrong size would go into the headers.
    if (state_->failure() != nullptr || state_->outputRefused() || compressedSize != bytesWritten_)
        return false;
    entry.compressedSize = compressedSize;
    return true;
}

bool TZip::storeInput(TEntry& entry) {
    std::uint32_t copied = 0;
    for (unsigned count; (count = readInput(workBuffer_.get(), kWorkBufferSize)) != 0;) {
        if (!write(workBuffer_.get(), count)) return false;
        copied += count;
    }
    entry.compressedSize = copied;
    return true;
}

TZipResult TZip::addFromMemory(const char* name, const void* data, std::uint32_t length) {
    if (outputError_ != zipOk) return zipAfterOutputError;
    if (centralWritten_) return zipCentralWritten;
    if (name == nullptr || name[0] == '\0') return zipBadArgument;

    TEntry entry = newEntry(name, UnixTime());
    entry.method = isStoredExtension(entry.name) ? kMethodStored : kMethodDeflated;
    if (data == nullptr || length == 0) return zipBadArgument;

    input_ = static_cast<const std::uint8_t*>(data);
    inputLength_ = length;
    inputPosition_ = 0;
    crc_ = 0;
    entry.flags = kFlagDataDescriptor; // until the header is rewritten with the final sizes
    entry.compressedSize = entry.method == kMethodDeflated ? 0 : length;
    entry.size = length;
    // written_ is where this header lands, as each successful addition seeks back to the end.
    entry.localHeaderOffset = written_;

    if (!writeLocalHeader(entry)) return failureResult();
    const bool dataWritten = entry.method == kMethodDeflated ? deflateInput(entry) : storeInput(entry);
    input_ = nullptr;
    if (!dataWritten || inputPosition_ != length) return failureResult();

    entry.crc = crc_;
    entry.size = inputPosition_;
    // The memory output can seek: the local header gets the final values instead of a trailing
    // data descriptor.
    entry.flags &= ~kFlagDataDescriptor;
    // The end is noted before going back to the header and restored afterwards; otherwise the next
    // entry would overwrite this one's data.
    const std::uint32_t end = written_;
    if (!seek(entry.localHeaderOffset)) return zipCannotSeek;
    if (!writeLocalHeader(entry)) return failureResult();
    if (!seek(end)) return zipCannotSeek;

    central_.push_back(std::move(entry));
    return zipOk;
}

// Longer names are cut to kMaxNameLength bytes, and backslashes become the forward slashes that
// ZIP requires: logs\a.txt is stored as logs/a.txt. The one moment serves as modification, access
// and creation time.
TZip::TEntry TZip::newEntry(const char* name, std::time_t when) {
    TEntry entry;
    std::size_t nameLength = 0;
    while (nameLength < kMaxNameLength && name[nameLength] != '\0') ++nameLength;
    entry.name.assign(name, nameLength);
    std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
    dosDateTime(when, entry.dosDate, entry.dosTime);
    entry.modificationTime = entry.accessTime = entry.creationTime = static_cast<std::uint32_t>(when);
    entry.versionMadeBy = kVersionMadeBy;
    entry.versionNeeded = kVersionNeeded;
    entry.externalAttributes = kMemoryInputAttributes;
    return entry;
}

// The header, then compressedSize bytes of deflated data, then the trailer make a complete archive
// of one entry; the caller puts the data between. The CRC and sizes are final, so the header is
// written once.
TZipFrame TZip::frameOfDeflatedEntry(const std::string& name, std::time_t when, std::uint16_t entryFlags,
                                     std::uint32_t crc, std::uint32_t compressedSize, std::uint32_t size) {
    TEntry entry = newEntry(name.c_str(), when);
    entry.method = kMethodDeflated;
    entry.flags = entryFlags;
    entry.crc = crc;
    entry.compressedSize = compressedSize;
    entry.size = size;
    entry.localHeaderOffset = 0;
    // Each part is written into a small archive buffer of its own, from its start.
    constexpr std::uint32_t kFrameCapacity = 1024;
    const auto written = [&](auto write) {
        auto owned = std::make_unique<std::uint8_t[]>(kFrameCapacity);
        std::uint8_t* bytes = owned.get();
        TZip zip(bytes, std::move(owned), kFrameCapacity, kFrameCapacity);
        write(zip);
        return std::string(reinterpret_cast<const char*>(bytes), zip.written_);
    };
    TZipFrame frame;
    frame.header = written([&](TZip& zip) { zip.writeLocalHeader(entry); });
    // The central directory begins right after the data: an 8-letter name gives a header of 30 + 8
    // + 17 = 55 bytes, so 1000 bytes of data put it at 1055.
    const auto centralOffset = static_cast<std::uint32_t>(frame.header.size() + compressedSize);
    frame.trailer = written([&](TZip& zip) {
        // The end record takes its entry count from central_, so the entry must be there first.
        zip.central_.push_back(entry);
        zip.writeCentralHeader(entry);
        zip.writeEndRecord(centralOffset, zip.written_);
    });
    return frame;
}

TZipResult TZip::finish() {
    if (centralWritten_) return finishResult_;
    const std::uint32_t centralOffset = written_;
    bool ok = true;
    for (const TEntry& entry : central_) ok = ok && writeCentralHeader(entry);
    ok = ok && writeEndRecord(centralOffset, written_ - centralOffset);
    central_.clear();
    // Set after a failure as well: no second attempt is made, and addFromMemory refuses more
    // entries.
    centralWritten_ = true;
    finishResult_ = ok ? zipOk : failureResult();
    return finishResult_;
}
