/*
 * Decodes PNG files into a bitmap and builds icons from 32-bit pictures. LoadFromStream drives the
 * work: ReadImageProperties reads the header in a first pass, then the stream is rewound and the
 * chunks are walked again, with handlers for palette, gamma, background, transparency and image
 * data. loadIDAT pulls each row through readRow, which inflates across chunk borders, then
 * applyFilter, then the colour manager's row conversion into the bitmap. The steps share the
 * current chunk header, its raw bytes and a running CRC, so a chunk's header must be read before
 * its data. Draw and the icon functions work on the finished bitmap.
 */
#include "skin/graphics/vnPNG.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "skin/engine/vConst.h"
#include "skin/engine/vnUtils.h"
#include "skin/engine/vnZLibEx.h"
#include "skin/graphics/vGraphUtils.h"

const std::uint8_t PNGMagic[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// When false, both CanLoad overloads answer false before they touch the file or stream.
// LoadFromStream does not look at it.
bool UseACPng = true;

namespace {

const String kPNG = "PNG";

[[noreturn]] void invalidFormat() {
    throw EInvalidGraphic("Cannot load image. Invalid or unexpected %s image format.", {kPNG});
}

// Whether `left` bytes of a file can hold the image data of a `width` x `height` picture of
// `bitsPerPixel` bits: the rows' pixel bits, without filter bytes, at zlib's best ratio. A header
// that asks for more is refused before memory is taken for the picture (a few bytes could
// otherwise ask for gigabytes).
bool imageDataFits(std::uint64_t width, std::uint64_t height, std::uint64_t bitsPerPixel, std::int64_t left) {
    // ReadImageProperties keeps width at or below 0x7FFFFFFF and the bits per pixel fit a byte, so
    // this product stays far inside 64 bits.
    const std::uint64_t rowBits = width * bitsPerPixel;
    if (rowBits == 0 || left <= 0) return rowBits == 0;
    const std::uint64_t maxBits = static_cast<std::uint64_t>(left) * static_cast<std::uint64_t>(kMaxInflateRatio) * 8;
    // Dividing the limit by the row size, instead of multiplying height by it, avoids a second
    // large product.
    return height <= maxBits / rowBits;
}

// The standard CRC-32 table, made by the first CRC computation.
const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        // The reflected polynomial assembled from its exponents.
        constexpr int exponents[] = {0, 1, 2, 4, 5, 7, 8, 10, 11, 12, 16, 22, 23, 26};
        std::uint32_t polynomial = 0;
        // Exponent e lands on bit 31 - e because the CRC runs low bit first: exponent 0 sets bit
        // 31 and exponent 26 sets bit 5. The fourteen terms together give 0xEDB88320.
        for (int e : exponents) polynomial |= 1u << (31 - e);
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            // Eight shift steps work out the effect of one whole byte, so updateCRC needs a single
            // lookup per byte.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? polynomial ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Inverts on entry and again on exit, so a finished CRC can be passed back in to continue it.
// readChunkHeader starts from 0 over the chunk type, and readDataAndCheckCRC carries on over the
// data with the same result as one run over both.
std::uint32_t updateCRC(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    const auto& table = crcTable();
    std::uint32_t c = ~crc;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

std::uint16_t bigEndian16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// Adam7, indexed by pass.
constexpr int kRowStart[7] = {0, 0, 4, 0, 2, 0, 1};
// Start and step give the columns a pass holds: index 3 starts at 2 and steps by 4, so it holds
// columns 2, 6, 10 and so on.
constexpr int kColumnStart[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int kRowIncrement[7] = {8, 8, 8, 4, 4, 2, 2};
constexpr int kColumnIncrement[7] = {8, 8, 4, 4, 2, 2, 1};
// One bit for each of eight neighbouring columns, 0x80 being the leftmost. It must agree with the
// column tables: index 5 starts at column 1 with step 2, which is 0x55. Index 6 fills whole rows,
// hence 0xFF.
constexpr std::uint8_t kPassMask[7] = {0x80, 0x08, 0x88, 0x22, 0xAA, 0x55, 0xFF};

// Registers the picture class for "png" while the program runs.
struct Registration {
    Registration() {
        TPicture::RegisterFileFormat("png", "Portable network graphics (skinning library)", &NewGraphic<TPNGGraphic>);
    }
    ~Registration() { TPicture::UnregisterGraphicClass(&NewGraphic<TPNGGraphic>); }
};
// Its constructor registers the class during static initialisation, and its destructor unregisters
// with the same function pointer at program end.
const Registration registration;

}  // namespace

// Reverses the bytes of `count` consecutive 4-byte values in place: 12 34 56 78 becomes 78 56 34
// 12. It works byte by byte, so the buffer needs no alignment.
void SwapLong(void* p, int count) {
    auto* bytes = static_cast<std::uint8_t*>(p);
    for (int i = 0; i < count; ++i, bytes += 4) {
        std::swap(bytes[0], bytes[3]);
        std::swap(bytes[1], bytes[2]);
    }
}

// ---- TLZ77Decoder ----

TLZ77Decoder::TLZ77Decoder(int flushMode, bool autoReset) : flushMode_(flushMode), autoReset_(autoReset) {}

void TLZ77Decoder::DecodeInit() {
    if (InflateInit(stream_) < 0) throw EGraphicCompression("LZ77 decompression error.");
}

// Inflates as much as the input and output allow and moves both pointers past what was used, so
// the caller can see its progress and call again with the rest.
void TLZ77Decoder::Decode(std::uint8_t*& source, std::uint8_t*& dest, unsigned packedSize, unsigned unpackedSize) {
    stream_.next_in = source;
    stream_.avail_in = packedSize;
    if (autoReset_) zlibResult_ = inflateReset(&stream_);
    // A result other than Z_OK sticks when autoReset_ is off: later calls return here with the
    // pointers unmoved, and ZLibResult keeps reporting the end or the error.
    if (zlibResult_ != Z_OK) return;
    stream_.next_out = dest;
    stream_.avail_out = unpackedSize;
    zlibResult_ = inflate(&stream_, flushMode_);
    source = stream_.next_in;
    dest = stream_.next_out;
}

void TLZ77Decoder::DecodeEnd() {
    if (inflateEnd(&stream_) < 0) throw EGraphicCompression("LZ77 decompression error.");
}

// ---- TPNGGraphic ----

TPNGGraphic::TPNGGraphic() : colorManager_(std::make_unique<TColorManager>()) {}

TPNGGraphic::~TPNGGraphic() { releasePalette(); }

// Clearing the handle after deletion makes repeated calls harmless; loading calls this from
// several places.
void TPNGGraphic::releasePalette() {
    if (palette_) DeleteObject(palette_);
    palette_ = nullptr;
}

void TPNGGraphic::Assign(TPersistent* source) {
    // The header properties are copied just from another PNG picture; any other source leaves them
    // as they were and supplies the bitmap alone.
    if (auto* png = dynamic_cast<TPNGGraphic*>(source)) imageProperties_ = png->imageProperties_;
    TBitmap::Assign(source);
}

bool TPNGGraphic::CanLoad(const String& fileName) {
    if (!UseACPng) return false;
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    return CanLoad(&stream);
}

bool TPNGGraphic::CanLoad(TStream* stream) {
    if (!UseACPng) return false;
    const std::int64_t position = stream->Position();
    bool result = false;
    // Asks for more than the signature, so a stream with exactly 8 bytes left is refused even if
    // they match.
    if (stream->Size() - position > 8) {
        std::uint8_t magic[8];
        result = stream->Read(magic, 8) == 8 && std::memcmp(magic, PNGMagic, 8) == 0;
    }
    // Puts the position back whatever the answer, so the caller can hand the same stream straight
    // to LoadFromStream.
    stream->SetPosition(position);
    return result;
}

// Compares the current header's type without regard to letter case, since bit 0x20 is masked out
// on both sides. Code that needs the case bit must look at header_.Type itself.
bool TPNGGraphic::isChunk(const char* type) const {
    for (int i = 0; i < 4; ++i)
        if ((header_.Type[i] & ~0x20) != (static_cast<std::uint8_t>(type[i]) & ~0x20)) return false;
    return true;
}

void TPNGGraphic::readChunkHeader() {
    std::uint8_t bytes[8];
    stream_->ReadBuffer(bytes, 8);
    header_.Length = ReadBigEndian32(bytes);
    std::memcpy(header_.Type, bytes + 4, 4);
    // The CRC covers the type and the data but not the length, so it starts here with the four
    // type bytes.
    currentCRC_ = updateCRC(0, header_.Type, 4);
}

// Reads the data of the chunk whose header was read last into rawBuffer_, replacing what was
// there, and leaves the stream at the next chunk's header. It must run once at most for each
// readChunkHeader, because it continues the CRC begun there.
void TPNGGraphic::readDataAndCheckCRC() {
    // A length beyond the data left is a truncated stream; refuse it before allocating.
    if (header_.Length > 0x7FFFFFFFu || static_cast<std::int64_t>(header_.Length) > stream_->Size() - stream_->Position())
        throw EReadError("Stream read error");
    rawBuffer_.resize(header_.Length);
    if (header_.Length) stream_->ReadBuffer(rawBuffer_.data(), header_.Length);
    std::uint8_t stored[4];
    stream_->ReadBuffer(stored, 4);
    currentCRC_ = updateCRC(currentCRC_, rawBuffer_.data(), rawBuffer_.size());
    if (currentCRC_ != ReadBigEndian32(stored)) throw EInvalidGraphic("Cannot load image. CRC error found in %s file.", {kPNG});
}

// Fills imageProperties_ and returns false for a wrong signature or an unusable header; a
// truncated stream or a bad CRC raises instead. The stream is left wherever the search for gAMA
// stopped, so LoadFromStream has to reposition it.
bool TPNGGraphic::ReadImageProperties(TStream* stream, unsigned) {
    imageProperties_ = TImageProperties{};
    imageProperties_.FileGamma = 1.0f;
    stream_ = stream;
    std::uint8_t magic[8];
    if (stream_->Read(magic, 8) != 8 || std::memcmp(magic, PNGMagic, 8) != 0) return false;
    readChunkHeader();
    if (!isChunk("IHDR")) return false;
    imageProperties_.Options += ioBigEndian;
    readDataAndCheckCRC();
    if (rawBuffer_.size() < 13) return false;
    const std::uint8_t* d = rawBuffer_.data();
    auto& p = imageProperties_;
    p.Width = ReadBigEndian32(d);
    p.Height = ReadBigEndian32(d + 4);
    // Sizes are cast to int later, so anything above the signed 32-bit range is refused here, as
    // are empty pictures.
    if (p.Width == 0 || p.Height == 0 || p.Width > 0x7FFFFFFFu || p.Height > 0x7FFFFFFFu) return false;
    p.BitsPerSample = d[8];
    switch (d[9]) {
        case 0: p.ColorScheme = csG; break;
        case 2: p.ColorScheme = csRGB; break;
        case 3: p.ColorScheme = csIndexed; break;
        case 4: p.ColorScheme = csGA; break;
        case 6: p.ColorScheme = csRGBA; break;
        default: p.ColorScheme = csUnknown; break;
    }
    p.SamplesPerPixel = d[9] == 2 ? 3 : d[9] == 6 ? 4 : 1;
    p.BitsPerPixel = static_cast<std::uint8_t>(p.SamplesPerPixel * p.BitsPerSample);
    p.Compression = d[10] == 0 ? ctLZ77 : ctUnknown;
    p.FilterMode = d[11];
    p.Interlaced = d[12] != 0;
    p.HasAlpha = p.ColorScheme == csGA || p.ColorScheme == csRGBA || p.ColorScheme == csBGRA;
    // Looks for the gamma, skipping other chunks, and stops at the first gAMA or at IEND.
    // FileGamma stays 1.0 when there is none.
    for (;;) {
        readChunkHeader();
        if (isChunk("gAMA")) {
            readDataAndCheckCRC();
            if (rawBuffer_.size() < 4) return false;
            // The file stores gamma times 100000, so 45455 becomes 0.45455.
            p.FileGamma = static_cast<float>(ReadBigEndian32(rawBuffer_.data())) / 100000.0f;
            break;
        }
        if (isChunk("IEND")) break;
        // The length counts the data alone; the extra 4 bytes are the chunk's CRC.
        stream_->Seek(static_cast<std::int64_t>(header_.Length) + 4, soCurrent);
    }
    rawBuffer_.clear();
    rawBuffer_.shrink_to_fit();
    return true;
}

// Sets the colour manager's source and target layout and the bitmap's pixel format, and returns
// the distance in bytes between a sample and its left neighbour for the row filters. That distance
// is at least 1: 1-bit grey gives (1 + 7) / 8 = 1, 16-bit grey gives 2 and 16-bit RGB gives 6. A
// combination of type and depth not listed raises.
int TPNGGraphic::setupColorDepth(int colorType, int bitDepth) {
    TColorManager& cm = *colorManager_;
    auto layout = [&](TColorScheme source, TColorScheme target, int samples, int targetBits) {
        cm.SetSourceColorScheme(source);
        cm.SetTargetColorScheme(target);
        cm.SetSourceSamplesPerPixel(static_cast<std::uint8_t>(samples));
        cm.SetTargetSamplesPerPixel(static_cast<std::uint8_t>(samples));
        cm.SetSourceBitsPerSample(static_cast<std::uint8_t>(bitDepth));
        cm.SetTargetBitsPerSample(static_cast<std::uint8_t>(targetBits));
    };
    auto greyPalette = [&] {
        releasePalette();
        palette_ = cm.CreateGrayscalePalette(false);
    };
    switch (colorType) {
        case 0:
            if (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16) {
                // 2-bit samples are widened to 4 bits and 16-bit ones cut to 8; the other depths
                // are kept. The layout comes before GetPixelFormat, which is asked of the manager
                // just configured.
                layout(csG, csG, 1, bitDepth == 2 ? 4 : bitDepth == 16 ? 8 : bitDepth);
                SetPixelFormat(cm.GetPixelFormat(1));
                greyPalette();
                return (bitDepth + 7) / 8;
            }
            break;
        case 2:
            if (bitDepth == 8 || bitDepth == 16) {
                layout(csRGB, csBGR, 3, 8);
                SetPixelFormat(pf24bit);
                return bitDepth * 3 / 8;
            }
            break;
        case 3:
            if (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8) {
                layout(csIndexed, csIndexed, 1, bitDepth == 2 ? 4 : bitDepth);
                SetPixelFormat(cm.GetPixelFormat(1));
                return 1;
            }
            break;
        case 4:
            if (bitDepth == 8 || bitDepth == 16) {
                // Grey with alpha ends as an 8-bit picture over a grey palette. The returned
                // distance still counts both source samples, 2 or 4 bytes.
                layout(csGA, csIndexed, 1, 8);
                SetPixelFormat(pf8bit);
                greyPalette();
                return bitDepth * 2 / 8;
            }
            break;
        case 6:
            if (bitDepth == 8 || bitDepth == 16) {
                layout(csRGBA, csBGRA, 4, 8);
                SetPixelFormat(pf32bit);
                return bitDepth * 4 / 8;
            }
            break;
        default: break;
    }
    throw EInvalidGraphic("Invalid color format in %s file.", {kPNG});
}

namespace {
// The reverse of the mapping in ReadImageProperties. An unknown scheme gives -1, which
// setupColorDepth rejects.
int ihdrColourType(const TImageProperties& p) {
    switch (p.ColorScheme) {
        case csG: return 0;
        case csRGB: return 2;
        case csIndexed: return 3;
        case csGA: return 4;
        case csRGBA: return 6;
        default: return -1;
    }
}
}  // namespace

void TPNGGraphic::LoadFromStream(TStream* stream) {
    TBitmap::Assign(nullptr);
    // pfDevice marks that the colour depth has not been set up yet. A PLTE chunk of an indexed
    // picture changes it; otherwise loadIDAT finds it unchanged and does the setup.
    SetPixelFormat(pfDevice);
    basePosition_ = stream->Position();
    decoder_.reset();
    stream_ = stream;
    if (!ReadImageProperties(stream, 0)) invalidFormat();
    // Back to just after the 8-byte signature: the properties pass ran ahead, and the second walk
    // starts again at IHDR.
    stream_->SetPosition(basePosition_ + 8);
    progressRect_ = TRect(0, 0, static_cast<std::int32_t>(imageProperties_.Width), 1);
    Progress(psStarting, 0, false, progressRect_, "Preparing...");

    releasePalette();
    backgroundColor_ = clWhite;
    transparentColor_ = clNone;
    readChunkHeader();
    rawBuffer_.clear();
    // PNG stores 16-bit samples high byte first, so the conversion has to swap them.
    colorManager_->SourceOptions = TConvertOptions{coNeedByteSwap};

    auto cleanup = [this] {
        rawBuffer_.clear();
        rawBuffer_.shrink_to_fit();
        releasePalette();
        Progress(psEnding, 0, false, progressRect_, "");
    };
    auto endDecoder = [this] {
        if (!decoder_) return;
        // The decoder leaves the member before it is ended, so decoder_ is empty and the object is
        // freed even when DecodeEnd raises.
        std::unique_ptr<TLZ77Decoder> decoder = std::move(decoder_);
        decoder->DecodeEnd();
    };
    try {
        readDataAndCheckCRC();
        if (rawBuffer_.size() < 13) invalidFormat();
        if (imageProperties_.Compression != ctLZ77)
            throw EInvalidGraphic("Cannot load image. %s not supported for %s files.", {"The compression scheme is", kPNG});
        // No reset between calls: the IDAT chunks form one continuous zlib stream, and a row may
        // begin in one chunk and end in the next.
        decoder_ = std::make_unique<TLZ77Decoder>(Z_PARTIAL_FLUSH, false);
        decoder_->DecodeInit();

        const int colourType = ihdrColourType(imageProperties_);
        const int depth = imageProperties_.BitsPerSample;
        // loadIDAT returns with the header of the following chunk already read. This flag makes
        // the next round use that header instead of reading another, and sends it past the
        // handlers to the skipping code below.
        bool afterImageData = false;
        for (;;) {
            if (!afterImageData) readChunkHeader();
            if (!afterImageData && isChunk("IDAT")) {
                Progress(psEnding, 0, false, progressRect_, "");
                loadIDAT();
                afterImageData = true;
                continue;
            }
            if (!afterImageData && isChunk("PLTE")) {
                if (header_.Length % 3 != 0) throw EInvalidGraphic("Cannot load image. Palette in %s file is invalid.", {kPNG});
                readDataAndCheckCRC();
                // A palette in a picture that is not indexed is checked against its CRC and then
                // dropped.
                if (colourType == 3) {
                    sourceBPP_ = setupColorDepth(colourType, depth);
                    releasePalette();
                    const void* planes[1] = {rawBuffer_.data()};
                    // Three bytes make an entry, so 768 bytes give 256 colours. loadIDAT later
                    // hands this palette to the bitmap, once its size is set.
                    palette_ = colorManager_->CreateColorPalette(planes, pfInterlaced8Triple, header_.Length / 3, false);
                }
                continue;
            }
            if (!afterImageData && isChunk("gAMA")) {
                readDataAndCheckCRC();
                if (rawBuffer_.size() < 4) invalidFormat();
                colorManager_->SetGamma(static_cast<float>(ReadBigEndian32(rawBuffer_.data())) / 100000.0f, 2.2f);
                colorManager_->TargetOptions += coApplyGamma;
                imageProperties_.Options += ioUseGamma;
                continue;
            }
            if (!afterImageData && isChunk("bKGD")) {
                loadBackgroundColor();
                continue;
            }
            if (!afterImageData && isChunk("tRNS")) {
                loadTransparency();
                continue;
            }
            afterImageData = false;
            // The skip comes before the IEND test, so a successful load leaves the stream just
            // after the picture's last byte.
            stream_->Seek(static_cast<std::int64_t>(header_.Length) + 4, soCurrent);
            if (isChunk("IEND")) break;
            // A clear 0x20 bit is an upper-case first letter, which marks a chunk the decoder must
            // understand. tEXt begins in lower case and is skipped; an unknown type beginning with
            // a capital raises.
            if ((header_.Type[0] & 0x20) == 0)
                throw EInvalidGraphic("Cannot load PNG image. Unexpected but critical chunk detected.");
        }
    } catch (...) {
        // The decoder's end can fail too; the first failure is the one reported.
        try {
            endDecoder();
        } catch (const EGraphicCompression&) {
            cleanup();
            throw;
        }
        cleanup();
        throw;
    }
    endDecoder();
    cleanup();
}

// A grey level in 16 bits: a sample beyond what its depth holds (a 2-bit image may store 0xFFFF)
// wraps there instead of growing.
TColor TPNGGraphic::sampleToLevel(const std::uint8_t* sample) const {
    const std::uint16_t value = bigEndian16(sample);
    switch (imageProperties_.BitsPerSample) {
        // Follows the widening of 2-bit samples to 4 bits in setupColorDepth, so level 2 becomes
        // 10 and level 3 becomes 15.
        case 2: return MulDiv16(value, 15, 3);
        case 16: return MulDiv16(value, 255, 65535);
        default: return sample[1];
    }
}

void TPNGGraphic::loadBackgroundColor() {
    readDataAndCheckCRC();
    const std::uint8_t* d = rawBuffer_.data();
    switch (ihdrColourType(imageProperties_)) {
        case 0:
        case 4:
            if (rawBuffer_.size() < 2) invalidFormat();
            backgroundColor_ = sampleToLevel(d);
            break;
        case 2:
        case 6: {
            if (rawBuffer_.size() < 6) invalidFormat();
            const bool wide = imageProperties_.BitsPerSample == 16;
            auto channel = [&](int i) -> TColor {
                const std::uint8_t* s = d + 2 * i;
                // 16-bit channels are scaled down with truncation: 32768 * 255 / 65535 gives 127.
                // Narrower ones sit in the low byte of their two-byte field.
                return wide ? static_cast<TColor>(bigEndian16(s) * 255u / 65535u) : s[1];
            };
            // A TColor keeps red in the lowest byte, then green, then blue, so the file's channel
            // order maps to factors 1, 256 and 65536.
            backgroundColor_ = channel(0) + channel(1) * 256 + channel(2) * 65536;
            break;
        }
        default:
            if (rawBuffer_.empty()) invalidFormat();
            backgroundColor_ = d[0];
            break;
    }
}

void TPNGGraphic::loadTransparency() {
    readDataAndCheckCRC();
    const std::uint8_t* d = rawBuffer_.data();
    switch (ihdrColourType(imageProperties_)) {
        case 0:
            if (rawBuffer_.size() < 2) invalidFormat();
            // The level in all three channels, as a colour's 32 bits (a level above 255 spills over).
            transparentColor_ = static_cast<TColor>(static_cast<std::uint32_t>(sampleToLevel(d)) * 0x010101u);
            break;
        case 2: {
            if (rawBuffer_.size() < 6) invalidFormat();
            const bool wide = imageProperties_.BitsPerSample == 16;
            auto channel = [&](int i) -> TColor {
                const std::uint8_t* s = d + 2 * i;
                return wide ? static_cast<TColor>(bigEndian16(s) * 255u / 65535u) : s[1];
            };
            // Packed like the background colour; loadIDAT makes it the bitmap's transparent
            // colour.
            transparentColor_ = channel(0) + channel(1) * 256 + channel(2) * 65536;
            break;
        }
        default: break;  // indexed and alpha images carry their transparency in the pixels
    }
}

// Fills `buffer` with `count` inflated bytes, the filter byte included, loading further IDAT
// chunks whenever the decoder has used up its input. On entry header_ must hold the first chunk
// not yet loaded.
void TPNGGraphic::readRow(std::uint8_t* buffer, unsigned count) {
    std::uint8_t* out = buffer;
    unsigned missing = count;
    for (;;) {
        if (decoder_->GetAvailableInput() == 0) {
            idatSize_ = 0;
            // Loops because an IDAT chunk may be empty and would give the decoder nothing to work
            // on.
            while (idatSize_ == 0) {
                // No more image data: the row keeps what the buffer held.
                if (!isChunk("IDAT")) return;
                readDataAndCheckCRC();
                currentSource_ = rawBuffer_.data();
                idatSize_ = static_cast<std::int32_t>(header_.Length);
                // The next header is read at once, so that the type test above can tell whether
                // more image data follows.
                readChunkHeader();
            }
        }
        // currentSource_ keeps its place in rawBuffer_ between rows. If 3000 bytes of an 8192-byte
        // chunk are used, the decoder is offered the remaining 5192.
        const auto consumed = static_cast<unsigned>(currentSource_ - rawBuffer_.data());
        decoder_->Decode(currentSource_, out, static_cast<unsigned>(idatSize_) - consumed, missing);
        const int result = decoder_->ZLibResult();
        if (result == Z_STREAM_END) {
            // The zlib stream may end just when the row is full and the chunk is used up. Missing
            // output or leftover input both raise here.
            if (decoder_->GetAvailableOutput() > 0 || decoder_->GetAvailableInput() > 0)
                throw EInvalidGraphic("Cannot load image. Extra compressed data found in %s file.", {kPNG});
            return;
        }
        if (result != Z_OK) throw EInvalidGraphic("Cannot load image. Compression error found in %s file.", {kPNG});
        // Decode has advanced `out`, so the distance from the start is what this row already has.
        // A row still short goes round again for more input.
        missing = count - static_cast<unsigned>(out - buffer);
        if (missing == 0) return;
    }
}

// Undoes the row's filter in place. It runs from left to right because the left neighbour must
// already be restored, and `previous` must be the restored row above, or zeros for the first row.
// Sums wrap at 256, as the filters require.
void TPNGGraphic::applyFilter(std::uint8_t* row, const std::uint8_t* previous, unsigned count) const {
    // row[0] is the filter type; the samples follow it.
    const unsigned bpp = static_cast<unsigned>(std::max(sourceBPP_, 1));
    std::uint8_t* d = row + 1;
    const std::uint8_t* up = previous + 1;
    const unsigned n = count - 1;
    switch (row[0]) {
        case 1:
            // The first pixel has no left neighbour and stays as read, so the loop starts at bpp.
            for (unsigned i = bpp; i < n; ++i) d[i] = static_cast<std::uint8_t>(d[i] + d[i - bpp]);
            break;
        case 2:
            for (unsigned i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>(d[i] + up[i]);
            break;
        case 3:
            for (unsigned i = 0; i < n; ++i) {
                const unsigned left = i >= bpp ? d[i - bpp] : 0;
                // The sum is taken in unsigned before halving, so it does not wrap at a byte: 200
                // and 101 give 150.
                d[i] = static_cast<std::uint8_t>(d[i] + (left + up[i]) / 2);
            }
            break;
        case 4:
            for (unsigned i = 0; i < n; ++i) {
                const int a = i >= bpp ? d[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                // Picks the neighbour nearest to a + b - c, ties going to left, then up, then
                // upper left. With a = 100, b = 120, c = 90 the estimate is 130, the distances are
                // 30, 10 and 40, and 120 is used. The order of the comparisons matters for a
                // correct result.
                const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                d[i] = static_cast<std::uint8_t>(d[i] + predictor);
            }
            break;
        default: break;  // type 0, and unknown types left as read
    }
}

void TPNGGraphic::loadIDAT() {
    Progress(psStarting, 0, false, progressRect_, "Transfering...");
    const TImageProperties& p = imageProperties_;
    const int depth = p.BitsPerSample;
    if (PixelFormat() == pfDevice) sourceBPP_ = setupColorDepth(ihdrColourType(p), depth);
    // The row formula already counts the bits of one sample, so this factor must be samples per
    // pixel. At depth 16 the filter distance counts two bytes per sample and is halved: 16-bit RGB
    // gives 6 / 2 = 3.
    const unsigned samplesFactor = static_cast<unsigned>(depth == 16 ? sourceBPP_ / 2 : sourceBPP_);
    // Has to come before SetSize, which takes the memory for the picture.
    if (!imageDataFits(p.Width, p.Height, p.BitsPerPixel, stream_->Size() - stream_->Position())) invalidFormat();
    const auto width = static_cast<int>(p.Width), height = static_cast<int>(p.Height);
    SetSize(width, height);
    if (palette_) {
        SetPalette(palette_);  // the bitmap takes the palette over
        palette_ = nullptr;
    }
    TCanvas* canvas = Canvas();
    canvas->Lock();
    canvas->Brush()->SetColor(backgroundColor_);
    canvas->FillRect(TRect(0, 0, width, height));
    canvas->Unlock();
    if (transparentColor_ != clNone) {
        SetTransparentColor(transparentColor_);
        SetTransparent(true);
    }

    // The added byte is the filter type. Ten pixels of 16-bit RGB need (160 + 7) / 8 * 3 + 1 = 61
    // bytes, and ten of 1-bit grey need 2 + 1 = 3.
    const unsigned rowSize = (static_cast<unsigned>(width) * static_cast<unsigned>(depth) + 7) / 8 * samplesFactor + 1;
    std::vector<std::uint8_t> current(rowSize, 0), previous(rowSize, 0);
    auto convert = [&](int row, std::uint8_t mask) {
        // The conversion starts after the filter byte.
        const void* source[1] = {current.data() + 1};
        colorManager_->ConvertRow(source, ScanLine(row), static_cast<unsigned>(width), mask);
    };
    if (p.Interlaced) {
        for (int pass = 0; pass < 7; ++pass) {
            // A picture too narrow to reach the pass's first column has no data for that pass, not
            // even filter bytes. Reading rows here would put all later passes out of step.
            if (kColumnStart[pass] >= width) continue;
            // The number of this pass's columns inside the picture, rounded up. For width 10,
            // index 3 gives (10 + 4 - 2 - 1) / 4 = 2, the columns 2 and 6.
            const unsigned passWidth =
                static_cast<unsigned>((width + kColumnIncrement[pass] - kColumnStart[pass] - 1) / kColumnIncrement[pass]);
            const unsigned passRowSize = (static_cast<unsigned>(depth) * passWidth + 7) / 8 * samplesFactor + 1;
            // Each pass is filtered as a picture of its own, so its first row must see zeros above
            // it and not the last row of the pass before.
            std::fill(previous.begin(), previous.end(), 0);
            for (int row = kRowStart[pass]; row < height; row += kRowIncrement[pass]) {
                readRow(current.data(), passRowSize);
                applyFilter(current.data(), previous.data(), passRowSize);
                convert(row, kPassMask[pass]);
                std::swap(current, previous);
                if (pass == 6) progressRect_ = progressRect_.Offset(0, 1);
            }
        }
    } else {
        for (int row = 0; row < height; ++row) {
            readRow(current.data(), rowSize);
            applyFilter(current.data(), previous.data(), rowSize);
            convert(row, 0xFF);
            // The restored row becomes the row above for the next filter, and the older buffer is
            // reused without copying.
            std::swap(current, previous);
            progressRect_ = progressRect_.Offset(0, 1);
        }
    }
    // Image data left over in later chunks are checked and dropped.
    while (isChunk("IDAT")) {
        readDataAndCheckCRC();
        // Ends with header_ on the first chunk that is not IDAT, which the loop in LoadFromStream
        // relies on.
        readChunkHeader();
    }
}

// Reads what WriteData wrote: a 32-bit byte count and then that many bytes. The qualified call
// loads them with the bitmap's own reader, not with the PNG decoder above.
void TPNGGraphic::ReadData(TStream* stream) {
    const auto size = stream->ReadValue<std::int32_t>();
    TMemoryStream data;
    if (size > 0) data.CopyFrom(stream, size);
    data.SetPosition(0);
    TBitmap::LoadFromStream(&data);
}

void TPNGGraphic::WriteData(TStream* stream) {
    TMemoryStream data;
    SaveToStream(&data);
    stream->WriteValue(static_cast<std::int32_t>(data.Size()));
    // Saving left the position at the end, so it is rewound before the bytes are copied out after
    // their count.
    data.SetPosition(0);
    stream->CopyFrom(&data, data.Size());
}

// ---- Drawing ----

void TPNGGraphic::Draw(TCanvas* canvas, const TRect& r) {
    if (PixelFormat() != pf32bit) {
        TBitmap::Draw(canvas, r);
        return;
    }
    const int w = WidthOf(r), h = HeightOf(r);
    if (w <= 0 || h <= 0 || Empty()) return;
    const bool sameSize = Width() == w && Height() == h;
    // The reflection is drawn just at the picture's own size; a stretched picture is drawn without
    // one.
    const bool reflect = Reflected && sameSize;
    // A reflection adds half the height below the picture, so a height of 40 needs 60 rows. The
    // final BitBlt therefore also writes below `r`.
    std::unique_ptr<TBitmap> work(CreateBmp32(w, reflect ? h + h / 2 : h));
    HDC workDc = work->Canvas()->Handle();
    // The canvas content is fetched first, so the picture is blended over what is already there
    // and the result can be copied back whole.
    BitBlt(workDc, 0, 0, work->Width(), work->Height(), canvas->Handle(), r.Left, r.Top, SRCCOPY);
    const TRect area(0, 0, w, h);
    if (sameSize) {
        CopyBmp32(area, area, work.get(), this, EmptyCI, false, clNone, 0, Reflected);
    } else {
        // Colour and alpha are scaled apart, each by nearest-pixel stretching.
        auto colour = std::make_unique<TBitmap>();
        colour->SetSize(w, h);
        SetStretchBltMode(colour->Canvas()->Handle(), COLORONCOLOR);
        StretchBlt(colour->Canvas()->Handle(), 0, 0, w, h, Canvas()->Handle(), 0, 0, Width(), Height(), SRCCOPY);
        colour->SetPixelFormat(pf32bit);
        {
            std::unique_ptr<TBitmap> alpha(CreateBmpLike(this));
            alpha->SetPixelFormat(pf8bit);
            // Channel 3 is the alpha. It goes out to an 8-bit bitmap here, is stretched on its
            // own, and is put back into the scaled colours by the second CopyChannel.
            CopyChannel(this, alpha.get(), 3, true);
            alpha->SetPixelFormat(pfDevice);
            auto scaled = std::make_unique<TBitmap>();
            scaled->SetSize(w, h);
            SetStretchBltMode(scaled->Canvas()->Handle(), COLORONCOLOR);
            StretchBlt(scaled->Canvas()->Handle(), 0, 0, w, h, alpha->Canvas()->Handle(), 0, 0, alpha->Width(),
                       alpha->Height(), SRCCOPY);
            scaled->SetPixelFormat(pf8bit);
            CopyChannel(colour.get(), scaled.get(), 3, false);
        }
        CopyBmp32(area, area, work.get(), colour.get(), EmptyCI, false, clNone, 0, false);
    }
    BitBlt(canvas->Handle(), r.Left, r.Top, work->Width(), work->Height(), workDc, 0, 0, SRCCOPY);
}

// ---- Icons ----

namespace {
std::uint32_t* iconRow(TBitmap* b, int y) { return static_cast<std::uint32_t*>(b->ScanLine(y)); }
}  // namespace

// Makes an icon from a bitmap. With real 32-bit pixels and no forced mask, the mask stays black
// and the alpha decides; otherwise the top-left pixel's value becomes transparent. In the second
// case the caller's bitmap is itself turned into 32 bits.
HICON MakeIcon32(TBitmap* img, bool forceMask) {
    auto mask = std::make_unique<TBitmap>();
    mask->SetPixelFormat(pf8bit);
    mask->SetSize(img->Width(), img->Height());
    if (img->PixelFormat() != pf32bit || forceMask) {
        img->SetPixelFormat(pf32bit);
        if (!img->Empty()) {
            const std::uint32_t key = iconRow(img, 0)[0];
            for (int y = 0; y < img->Height(); ++y) {
                const std::uint32_t* pixels = iconRow(img, y);
                auto* bytes = static_cast<std::uint8_t*>(mask->ScanLine(y));
                // White in the mask means transparent. The full 32-bit value is compared, so a
                // pixel of the same colour with a different top byte stays visible.
                for (int x = 0; x < img->Width(); ++x) bytes[x] = pixels[x] == key ? 255 : 0;
            }
        }
        mask->SetPixelFormat(pf1bit);
    } else {
        mask->SetPixelFormat(pf1bit);
        if (!mask->Empty()) {
            mask->Canvas()->Brush()->SetColor(clBlack);
            mask->Canvas()->FillRect(TRect(0, 0, mask->Width(), mask->Height()));
        }
    }
    ICONINFO info;
    info.fIcon = TRUE;
    info.hbmColor = img->Handle();
    info.hbmMask = mask->Handle();
    // The system copies both bitmaps, so the mask may be freed on return. The caller owns the icon
    // and has to destroy it.
    return CreateIconIndirect(&info);
}

HICON MakeCompIcon(TPNGGraphic* img, TColor) {
    const int w = img->Width(), h = img->Height();
    auto mask = std::make_unique<TBitmap>();
    mask->SetPixelFormat(pf1bit);
    mask->SetSize(w, h);
    std::unique_ptr<TBitmap> colour(CreateBmp32(w, h));
    // A picture without alpha gets one from its colours: pure magenta (0x00FF00FF) becomes alpha 0
    // and everything else 255. This changes the caller's picture, not a copy.
    if (img->PixelFormat() != pf32bit) {
        img->SetPixelFormat(pf32bit);
        for (int y = 0; y < h; ++y) {
            std::uint32_t* pixels = iconRow(img, y);
            for (int x = 0; x < w; ++x)
                pixels[x] = (pixels[x] & 0x00FFFFFFu) | (pixels[x] == 0x00FF00FFu ? 0u : 0xFF000000u);
        }
    }
    HDC maskDc = mask->Canvas()->Handle();
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* source = iconRow(img, y);
        std::uint32_t* target = iconRow(colour.get(), y);
        for (int x = 0; x < w; ++x) {
            target[x] = source[x];
            // Just alpha 0 is masked out. A pixel with alpha 1 gets a black mask bit and is left
            // to the alpha channel.
            SetPixelV(maskDc, x, y, (source[x] >> 24) == 0 ? 0xFFFFFF : 0x000000);
        }
    }
    ICONINFO info;
    info.fIcon = TRUE;
    info.hbmColor = colour->Handle();
    info.hbmMask = mask->Handle();
    return CreateIconIndirect(&info);
}

// Turns fully transparent white pixels (0x00FFFFFF) into zero, in place. White with an alpha of 1
// or more is kept, and a null bitmap or one that is not 32-bit is left alone.
void UpdateTransPixels(TBitmap* bitmap) {
    if (!bitmap || bitmap->PixelFormat() != pf32bit) return;
    for (int y = 0; y < bitmap->Height(); ++y) {
        std::uint32_t* pixels = iconRow(bitmap, y);
        for (int x = 0; x < bitmap->Width(); ++x)
            if (pixels[x] == 0x00FFFFFFu) pixels[x] = 0;
    }
}
