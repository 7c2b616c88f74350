#pragma once
// The zip writer that packs the KML document into a KMZ: one archive in one preallocated memory
// buffer, entries added from memory and deflated by our own compressor (core/deflate.h).
//
// The four zip_* entry points work on a handle; each also stores its result as the last result.
// Threads: one archive (handle) is used by one thread at a time; the last result is shared by all
// archives and safe to read from any thread.

#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TState;
class TZip;

// Result codes of the entry points (0 = success).
enum TZipResult : std::uint32_t {
    zipOk = 0,
    zipMappingFailed = 0x300,        // the output buffer could not be allocated
    zipWriteFailed = 0x400,          // a header, the central directory or the data failed
    zipBadArgument = 0x10000,        // null handle, empty name, null data or length 0
    zipNotMemory = 0x20000,          // the archive's output is not memory
    zipBeyondCapacity = 0x30000,     // capacity 0, or a write or seek beyond the capacity
    zipAfterOutputError = 0x40000,   // an earlier output error: no entry can be added
    zipCentralWritten = 0x50000,     // the central directory exists: no entry can be added
    zipNotZipHandle = 0x80000,       // the handle is not a zip handle
    zipNoOutput = 0x1000000,         // output already open, or nothing to write to
    zipCannotSeek = 0x2000000,       // a header cannot be rewritten
    zipHeaderChanged = 0x4000000,    // an entry's method or size changed after its header
};

// The handle of one archive; kind is 2 for a zip.
struct TZipHandle {
    std::int32_t kind;
    TZip* zip;
};
using HZIP = TZipHandle*;

// Creates an archive in `buffer` of `capacity` bytes, or in a buffer of its own when `buffer` is
// null, which starts small and grows as needed. At most capacity - 1 bytes can be written. Gives null on failure (the reason in the last
// result). Encryption is not provided: a non-empty password gives zipBadArgument.
HZIP zip_create_in_memory(void* buffer, std::uint32_t capacity, const char* password);
// Adds an entry named `name` (backslashes become slashes, at most 260 bytes) holding `length`
// bytes of `data`, deflated unless the name's extension marks an already packed file.
TZipResult zip_add_from_memory(HZIP handle, const char* name, const void* data, std::uint32_t length);
// Finishes the archive (once) and gives its bytes, which stay valid until zip_close.
TZipResult zip_get_memory(HZIP handle, void** data, std::uint32_t* length);
// Finishes the archive unless zip_get_memory did, then frees it and the handle.
TZipResult zip_close(HZIP handle);
// The result of the most recent entry-point call.
TZipResult zip_last_result();

// An archive of one deflated entry whose data is packed apart, in pieces that several archives may
// share: the pieces joined are the entry's data. Each piece is packed on its own at the writer's
// level (no match reaches back into an earlier piece); a piece that is not `last` ends on a byte
// boundary without ending the data. The level's flag bits go to `entryFlags`.
std::vector<std::uint8_t> zipDeflatePiece(std::span<const std::uint8_t> data, bool last, std::uint16_t& entryFlags);
// The head of a piece of such data stored as it is, not last: a block of `length` bytes (up to
// 65,535) that follow the head, beginning on a byte boundary as every piece does.
std::string zipStoredBlockHead(std::uint16_t length);
inline constexpr std::size_t zipStoredBlockMost = 65535;
// The bytes around such an entry's data: the local header before it, the central directory and the
// end record after it, as zip_add_from_memory and zip_get_memory write them for an entry `name` of
// `size` bytes made at `when`.
struct TZipFrame {
    std::string header;
    std::string trailer;
};
TZipFrame zipFrameOfDeflatedEntry(const std::string& name, std::time_t when, std::uint16_t entryFlags,
                                  std::uint32_t crc, std::uint32_t compressedSize, std::uint32_t size);

// One archive. Threads: see above.
class TZip {
public:
    // `buffer` holds `capacity` bytes, or is `ownedBuffer`, of `allocated` bytes, which grows
    // as the archive does up to `capacity`.
    TZip(std::uint8_t* buffer, std::unique_ptr<std::uint8_t[]> ownedBuffer, std::uint32_t capacity,
         std::uint32_t allocated);
    ~TZip();
    TZip(const TZip&) = delete;
    TZip& operator=(const TZip&) = delete;

    TZipResult addFromMemory(const char* name, const void* data, std::uint32_t length);
    static TZipFrame frameOfDeflatedEntry(const std::string& name, std::time_t when, std::uint16_t entryFlags,
                                          std::uint32_t crc, std::uint32_t compressedSize, std::uint32_t size);
    // Writes the central directory and end record the first time; gives the result of that.
    TZipResult finish();
    bool finished() const { return centralWritten_; }
    std::uint8_t* bytes() const { return buffer_; }
    std::uint32_t length() const { return written_; }

    static constexpr std::uint32_t kWorkBufferSize = 16384;
    // The first size of an archive's own buffer.
    static constexpr std::uint32_t kInitialOwnedSize = 65536;
    static constexpr std::size_t kMaxNameLength = 260;

private:
    // The fields of one entry's headers, kept for its central header.
    struct TEntry {
        std::uint16_t versionMadeBy = 0;
        std::uint16_t versionNeeded = 0;
        std::uint16_t flags = 0;
        std::uint16_t method = 0;
        std::uint16_t dosTime = 0;
        std::uint16_t dosDate = 0;
        std::uint32_t crc = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t size = 0;
        std::uint16_t internalAttributes = 0;
        std::uint32_t externalAttributes = 0;
        std::uint32_t localHeaderOffset = 0;
        std::uint32_t modificationTime = 0;
        std::uint32_t accessTime = 0;
        std::uint32_t creationTime = 0;
        std::string name;
    };

    // Output into the memory buffer.
    bool write(const std::uint8_t* data, std::uint32_t size);
    bool seek(std::uint32_t position);
    bool grow(std::uint32_t needed);
    TZipResult failureResult() const { return outputError_ != zipOk ? outputError_ : zipWriteFailed; }
    bool writeLocalHeader(const TEntry& entry);
    bool writeCentralHeader(const TEntry& entry);
    bool writeEndRecord(std::uint32_t centralOffset, std::uint32_t centralSize);
    // An entry called `name` (at most kMaxNameLength bytes of it, backslashes made slashes) made at
    // `when`, with every field that does not depend on its data.
    static TEntry newEntry(const char* name, std::time_t when);

    // Input of the current entry.
    unsigned readInput(std::uint8_t* buffer, unsigned size);
    bool deflateInput(TEntry& entry);
    bool storeInput(TEntry& entry);

    std::uint8_t* buffer_;
    std::unique_ptr<std::uint8_t[]> ownedBuffer_;
    std::uint32_t capacity_;
    std::uint32_t allocated_;
    std::uint32_t position_ = 0;
    std::uint32_t written_ = 0; // the archive's length
    TZipResult outputError_ = zipOk;
    TZipResult finishResult_ = zipOk;

    std::vector<TEntry> central_;
    bool centralWritten_ = false;
    std::unique_ptr<TState> state_;

    const std::uint8_t* input_ = nullptr;
    std::uint32_t inputLength_ = 0;
    std::uint32_t inputPosition_ = 0;
    std::uint32_t crc_ = 0;
    std::uint32_t bytesWritten_ = 0; // by the compressor, for the current entry

    std::unique_ptr<std::uint8_t[]> workBuffer_;
};

// CRC-32 as used by the ZIP format (reflected polynomial 0xEDB88320), zlib's; `crc` is the running
// value (0 to start).
std::uint32_t zipCrc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
// The CRC-32 of two byte sequences joined, from the CRC-32 of each and the second one's length.
std::uint32_t zipCrc32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength);
