#include "skin/engine/vnSkinPack.h"

#include <algorithm>
#include <limits>

#include "platform/vcl/Dialogs.h"
#include "skin/engine/vnUtils.h"
#include "skin/engine/vnZLibEx.h"

namespace {

constexpr char kMagic[4] = {'V', 'S', 'z', 'f'};
constexpr const char* kNotPacked = "Loaded data is not a packed skin file";
// A name is a file name without folder: no longer than a path.
constexpr std::int32_t kMaxNameLength = 260;
// No skin file is this large (a 8192 x 8192 32-bit bitmap).
constexpr std::int64_t kMaxEntrySize = 256ll * 1024 * 1024;
// What all entries of one packed skin may take together once unpacked: they are all held while the
// skin loads.
constexpr std::int64_t kMaxUnpackedSkinSize = 256ll * 1024 * 1024;
// Entries up to this size get their room before they are read.
constexpr std::int32_t kTrustedEntrySize = 32 * 1024 * 1024;
const char* const kPackedMasks[] = {"*.dat", "*.bmp", "*.png", "*.jpg"};

[[noreturn]] void notPacked() { throw Exception(kNotPacked); }

std::int32_t readInt32(TStream& stream) {
    std::uint8_t b[4];
    stream.ReadBuffer(b, 4);
    return static_cast<std::int32_t>(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                     std::uint32_t(b[3]) << 24);
}

void writeInt32(TStream& stream, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    stream.WriteBuffer(b, 4);
}

bool hasMagic(TStream& stream) {
    char magic[4] = {};
    return stream.Read(magic, 4) == 4 && std::equal(magic, magic + 4, kMagic);
}

struct EntryHeader {
    String name;
    std::int32_t size = 0;
};

// L, the name and S, each checked against what a packer writes and what the stream still holds.
EntryHeader readEntryHeader(TStream& stream) {
    const std::int64_t streamSize = stream.Size();
    const std::int32_t length = readInt32(stream);
    if (length <= 0 || length > kMaxNameLength || length > streamSize - stream.Position()) notPacked();
    EntryHeader header;
    header.name.resize(static_cast<std::size_t>(length));
    stream.ReadBuffer(header.name.data(), length);
    header.size = readInt32(stream);
    const std::int64_t left = streamSize - stream.Position();
    if (header.size < 0 || header.size > kMaxEntrySize || header.size > left * kMaxInflateRatio) notPacked();
    return header;
}

// Copies the entry's content and reads its stream to the end, so that `packed` stands just behind
// it. A stream holding more than its size, or ending early, is a damaged entry.
void readEntry(TStream& packed, std::int32_t size, TStream& target) {
    TZDecompressionStream entry(&packed);
    // Room for the content at once, rather than growing with every piece; a size that lies is
    // found out by the copy, so only a moderate one is taken on trust.
    const std::int64_t start = target.Position();
    if (size <= kTrustedEntrySize) {
        target.SetSize(start + size);
        target.SetPosition(start);
    }
    // A count of 0 would copy "everything from the start"; an empty entry copies nothing.
    if (size > 0) target.CopyFrom(&entry, size);
    std::uint8_t more = 0;
    if (size == 0) entry.Read(&more, 0);
    if (entry.StreamEnded()) return;
    if (entry.Read(&more, 1) > 0) throw EZDecompressionError(Z_DATA_ERROR, String());
    throw EZDecompressionError(Z_BUF_ERROR, String());
}

// Adds an entry's size to what the skin's entries take together; false once that is more than a
// skin may take.
bool addUnpacked(std::int64_t& total, std::int32_t size) {
    total += size;
    return total <= kMaxUnpackedSkinSize;
}

[[noreturn]] void tooLarge(const String& name) {
    throw Exception("Packed skin files take more than " + IntToStr(static_cast<int>(kMaxUnpackedSkinSize >> 20)) +
                    " MB: " + name);
}

// The entry count: a packer never writes a negative one.
std::int32_t readEntryCount(TStream& stream) {
    const std::int32_t count = readInt32(stream);
    if (count < 0) notPacked();
    return count;
}

bool isOptionsName(const String& name) { return UpperCase(name) == "OPTIONS.DAT"; }

// A name for a file inside the target folder: no folder part, no way up, no drive or stream
// name, nothing the file system would read differently.
bool isPlainFileName(const String& name) {
    if (name.empty() || name.find_first_of("\\/:") != String::npos || name.find("..") != String::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::vector<String> packedFiles(const String& folder) {
    std::vector<String> names;
    for (const char* mask : kPackedMasks) {
        TSearchRec rec;
        // Attribute 0: ordinary files only, no folders.
        for (int found = FindFirst(folder + mask, 0, rec); found == 0; found = FindNext(rec))
            if (rec.Name[0] != '.' && !(rec.Attr & faDirectory)) names.push_back(rec.Name);
        FindClose(rec);
    }
    return names;
}

}  // namespace

TvnSkinConvertor::~TvnSkinConvertor() { Clear(); }

void TvnSkinConvertor::Clear() {
    while (!Files.empty()) Files.pop_back();
    Options.reset();
    if (OwnsPackedData) delete PackedData;
    PackedData = nullptr;
    OwnsPackedData = true;
}

void PackDir(const String& srcPath, const String& fileName) {
    const String folder = NormalDir(srcPath);
    const std::vector<String> names = packedFiles(folder);
    if (names.empty()) return;
    // Packed in memory and written whole: a failed pack leaves no cut file.
    TMemoryStream target;
    target.WriteBuffer(kMagic, 4);
    writeInt32(target, static_cast<std::int32_t>(names.size()));
    for (const String& name : names) {
        TFileStream source(folder + name, fmOpenRead | fmShareDenyWrite);
        const std::int64_t size = source.Size();
        if (size > std::numeric_limits<std::int32_t>::max()) throw EStreamError("File too large to pack: " + name);
        writeInt32(target, static_cast<std::int32_t>(name.size()));
        target.WriteBuffer(name.data(), static_cast<std::int64_t>(name.size()));
        writeInt32(target, static_cast<std::int32_t>(size));
        TMemoryStream packed;
        {
            TZCompressionStream compressor(&packed, zcDefault);
            if (size > 0) compressor.CopyFrom(&source, size);
            compressor.Finish();
        }
        packed.SaveToStream(&target);
    }
    target.SaveToFile(fileName);
}

void UnpackSkinFile(const String& fileName, const String& dstPath) {
    const String folder = NormalDir(dstPath);
    if (!vnDirExists(folder)) vnCreateDir(folder);
    TFileStream packed(fileName, fmOpenRead | fmShareDenyWrite);
    if (!hasMagic(packed)) {
        ShowMessage(fileName + " is not packed skin file");
        return;
    }
    const std::int32_t count = readEntryCount(packed);
    std::vector<String> written;
    std::int64_t unpacked = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const EntryHeader header = readEntryHeader(packed);
        if (!isPlainFileName(header.name)) throw Exception("Packed skin entry name leaves its folder: " + header.name);
        if (!addUnpacked(unpacked, header.size)) {
            // A skin too large to load is not left half unpacked.
            for (const String& path : written) DeleteFile(path);
            tooLarge(header.name);
        }
        const String path = folder + header.name;
        if (FileExists(path)) DeleteFile(path);
        // A damaged entry leaves no half-written file behind: an entry is written once whole.
        TMemoryStream file;
        readEntry(packed, header.size, file);
        file.SaveToFile(path);
        written.push_back(path);
    }
}

void LoadSkinFromFile(const String& fileName, std::unique_ptr<TvnSkinConvertor>& convertor, bool freePacked) {
    if (!FileExists(fileName)) return;
    if (convertor) convertor->Clear();
    else convertor = std::make_unique<TvnSkinConvertor>();
    convertor->PackedData = new TMemoryStream;
    convertor->OwnsPackedData = true;
    convertor->PackedData->LoadFromFile(fileName);
    ExtractPackedData(convertor);
    if (freePacked && convertor) {
        delete convertor->PackedData;
        convertor->PackedData = nullptr;
    }
}

void ExtractPackedData(std::unique_ptr<TvnSkinConvertor>& convertor) {
    TMemoryStream& packed = *convertor->PackedData;
    packed.SetPosition(0);
    if (!hasMagic(packed)) {
        convertor.reset();  // a lent stream is not freed with it
        notPacked();
    }
    const std::int32_t count = readEntryCount(packed);
    convertor->ImageCount = count - 1;
    std::int64_t unpacked = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const EntryHeader header = readEntryHeader(packed);
        if (!addUnpacked(unpacked, header.size)) tooLarge(header.name);
        auto data = std::make_unique<TMemoryStream>();
        readEntry(packed, header.size, *data);
        if (isOptionsName(header.name)) {
            convertor->Options = std::move(data);
        } else {
            TvnImageItem item;
            item.FileName = header.name;
            item.IsBitmap = UpperCase(ExtractFileExt(header.name)) == ".BMP";
            item.Data = std::move(data);
            convertor->Files.push_back(std::move(item));
        }
    }
}
