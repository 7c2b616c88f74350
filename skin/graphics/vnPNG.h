#pragma once
// The skinning library's PNG picture: a bitmap that reads PNG data straight into its scan lines
// (indexed, 24-bit, or 32-bit with straight alpha), the colour manager that converts decoded rows
// into the bitmap's pixel format, the zlib inflater it feeds chunk by chunk, and the icon makers.
// Pictures, managers and decoders belong to the UI thread; none of them locks.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/rtl/Set.h"
#include "platform/vcl/Graphics.h"
#include "skin/engine/vnZLibEx.h"

// A 32-bit number stored most significant byte first, as PNG files store theirs.
inline std::uint32_t ReadBigEndian32(const std::uint8_t* bytes) {
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) | bytes[3];
}

// ---- Colour manager ----

QUAYMOR_EXCEPTION(EColorConversionError, Exception);

enum TColorScheme : std::uint8_t {
    csUnknown, csIndexed, csG, csGA, csRGB, csRGBA, csBGR, csBGRA, csCMY, csCMYK, csCIELab, csYCbCr, csPhotoYCC
};

enum class TConvertOption : std::uint8_t { coAlpha, coApplyGamma, coNeedByteSwap, coLabByteRange, coLabChromaOffset };
using TConvertOptions = TSet<TConvertOption>;
inline constexpr auto coAlpha = TConvertOption::coAlpha;
inline constexpr auto coApplyGamma = TConvertOption::coApplyGamma;
inline constexpr auto coNeedByteSwap = TConvertOption::coNeedByteSwap;
inline constexpr auto coLabByteRange = TConvertOption::coLabByteRange;
inline constexpr auto coLabChromaOffset = TConvertOption::coLabChromaOffset;

enum TRawPaletteFormat : std::uint8_t {
    pfInterlaced8Triple, pfInterlaced8Quad, pfPlane8Triple, pfPlane8Quad,
    pfInterlaced16Triple, pfInterlaced16Quad, pfPlane16Triple, pfPlane16Quad
};

// Source pointers of a row: one for interleaved samples, one per plane for planar data.
using TRowSource = std::span<const void* const>;

std::uint8_t ClampByte(int value);
std::uint16_t MulDiv16(std::uint16_t number, std::uint16_t numerator, std::uint16_t denominator);

// Converts rows of samples from a source layout into a target layout, picking one row converter
// whenever a setting changed; makes palettes and keeps a gamma table.
class TColorManager {
public:
    using TConversionMethod = void (TColorManager::*)(TRowSource source, void* target, unsigned count, std::uint8_t mask);

    TColorManager();

    std::uint8_t SourceBitsPerSample() const { return sourceBPS_; }
    std::uint8_t TargetBitsPerSample() const { return targetBPS_; }
    std::uint8_t SourceSamplesPerPixel() const { return sourceSPP_; }
    std::uint8_t TargetSamplesPerPixel() const { return targetSPP_; }
    TColorScheme SourceColorScheme() const { return sourceScheme_; }
    TColorScheme TargetColorScheme() const { return targetScheme_; }
    void SetSourceBitsPerSample(std::uint8_t bits);
    void SetTargetBitsPerSample(std::uint8_t bits);
    void SetSourceSamplesPerPixel(std::uint8_t samples);
    void SetTargetSamplesPerPixel(std::uint8_t samples);
    void SetSourceColorScheme(TColorScheme scheme);
    void SetTargetColorScheme(TColorScheme scheme);

    // Written directly by the user.
    TConvertOptions SourceOptions;
    TConvertOptions TargetOptions;

    void SetGamma(float mainGamma, float displayGamma = 2.2f);
    const std::uint8_t* GammaTable() const { return gammaTable_; }
    void ConvertRow(TRowSource source, void* target, unsigned count, std::uint8_t mask);
    // The caller owns the palettes.
    HPALETTE CreateColorPalette(TRowSource data, TRawPaletteFormat format, unsigned colorCount, bool blueFirst);
    HPALETTE CreateGrayscalePalette(bool minimumIsWhite);
    // The bitmap pixel format of the source layout (index 0) or the target layout (other).
    TPixelFormat GetPixelFormat(int index) const;
    [[noreturn]] void Error(const String& message) const;

    std::uint8_t ComponentNoConvert8(std::uint8_t v) const { return v; }
    std::uint16_t ComponentNoConvert16(std::uint16_t v) const { return v; }
    std::uint8_t ComponentGammaConvert(std::uint8_t v) const { return gammaTable_[v]; }
    std::uint8_t ComponentScaleConvert(std::uint16_t v) const;
    std::uint8_t ComponentScaleGammaConvert(std::uint16_t v) const;
    std::uint8_t ComponentSwapScaleGammaConvert(std::uint16_t v) const;
    std::uint8_t ComponentSwapScaleConvert(std::uint16_t v) const;
    std::uint16_t ComponentSwapConvert(std::uint16_t v) const;

    void RowConvertIndexed8(TRowSource source, void* target, unsigned count, std::uint8_t mask);
    void RowConvertIndexedBoth16(TRowSource source, void* target, unsigned count, std::uint8_t mask);
    void RowConvertIndexedSource16(TRowSource source, void* target, unsigned count, std::uint8_t mask);
    void RowConvertIndexedTarget16(TRowSource source, void* target, unsigned count, std::uint8_t mask);
    void RowConvertGray(TRowSource source, void* target, unsigned count, std::uint8_t mask);
    void RowConvertRGB2BGR(TRowSource source, void* target, unsigned count, std::uint8_t mask);
    void RowConvertRGB2RGB(TRowSource source, void* target, unsigned count, std::uint8_t mask);
    void RowConvertBGR2BGR(TRowSource source, void* target, unsigned count, std::uint8_t mask);
    void RowConvertBGR2RGB(TRowSource source, void* target, unsigned count, std::uint8_t mask);
    void RowConvertCMYK2BGR(TRowSource source, void* target, unsigned count, std::uint8_t mask);
    void RowConvertCMYK2RGB(TRowSource source, void* target, unsigned count, std::uint8_t mask);
    void RowConvertCIELAB2BGR(TRowSource source, void* target, unsigned count, std::uint8_t mask);
    void RowConvertCIELAB2RGB(TRowSource source, void* target, unsigned count, std::uint8_t mask);
    void RowConvertYCbCr2BGR(TRowSource source, void* target, unsigned count, std::uint8_t mask);
    void RowConvertYCbCr2RGB(TRowSource source, void* target, unsigned count, std::uint8_t mask);
    void RowConvertPhotoYCC2BGR(TRowSource source, void* target, unsigned count, std::uint8_t mask);
    void RowConvertPhotoYCC2RGB(TRowSource source, void* target, unsigned count, std::uint8_t mask);

private:
    void PrepareConversion();
    void rowConvertColour(TRowSource source, void* target, unsigned count, std::uint8_t mask, bool sourceBlueFirst,
                          bool targetBlueFirst);
    void rowConvertCMYK(TRowSource source, void* target, unsigned count, std::uint8_t mask, bool targetBlueFirst);
    void rowConvertLab(TRowSource source, void* target, unsigned count, std::uint8_t mask, bool targetBlueFirst);
    void rowConvertYCC(TRowSource source, void* target, unsigned count, std::uint8_t mask, bool targetBlueFirst);
    void createYCbCrTables(float chromaOffsetRed, float chromaOffsetBlue);
    std::uint8_t fromSixteen(std::uint16_t v) const;

    bool changed_ = true;
    std::uint8_t sourceBPS_ = 8;
    std::uint8_t targetBPS_ = 8;
    std::uint8_t sourceSPP_ = 3;
    std::uint8_t targetSPP_ = 3;
    float mainGamma_ = 1.0f;
    float displayGamma_ = 2.2f;
    std::uint8_t gammaTable_[256] = {};
    float yCbCrCoefficients_[3] = {0.299f, 0.587f, 0.114f};
    std::int32_t crToRed_[256] = {};
    std::int32_t cbToBlue_[256] = {};
    std::int32_t crToGreen_[256] = {};
    std::int32_t cbToGreen_[256] = {};
    TColorScheme sourceScheme_ = csRGB;
    TColorScheme targetScheme_ = csBGR;
    TConversionMethod rowConversion_ = nullptr;
};

// ---- PNG picture ----

QUAYMOR_EXCEPTION(EGraphicCompression, Exception);

enum class TImageOption : std::uint8_t { ioBigEndian, ioUseGamma };
using TImageOptions = TSet<TImageOption>;
inline constexpr auto ioBigEndian = TImageOption::ioBigEndian;
inline constexpr auto ioUseGamma = TImageOption::ioUseGamma;

enum TCompressionType : std::uint8_t { ctUnknown, ctNone, ctLZ77 };

// What the signature and header chunk say about an image.
struct TImageProperties {
    TImageOptions Options;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    TColorScheme ColorScheme = csUnknown;
    std::uint8_t BitsPerSample = 0;
    std::uint8_t SamplesPerPixel = 0;
    std::uint8_t BitsPerPixel = 0;
    TCompressionType Compression = ctUnknown;
    float FileGamma = 1.0f;
    bool Interlaced = false;
    bool HasAlpha = false;
    std::uint8_t FilterMode = 0;
};

// The inflater of one load.
class TLZ77Decoder {
public:
    TLZ77Decoder(int flushMode, bool autoReset);
    TLZ77Decoder(const TLZ77Decoder&) = delete;
    TLZ77Decoder& operator=(const TLZ77Decoder&) = delete;

    // Raises EGraphicCompression "LZ77 decompression error." when zlib refuses.
    void DecodeInit();
    // Inflates from `source` into `dest`; both pointers come back advanced. After the end of the
    // stream (or any error) nothing more is inflated.
    void Decode(std::uint8_t*& source, std::uint8_t*& dest, unsigned packedSize, unsigned unpackedSize);
    void DecodeEnd();
    unsigned GetAvailableInput() const { return stream_.avail_in; }
    unsigned GetAvailableOutput() const { return stream_.avail_out; }
    int ZLibResult() const { return zlibResult_; }
    void Encode() {}

private:
    TZStreamRec stream_{};
    int zlibResult_ = 0;
    int flushMode_;
    bool autoReset_;
};

extern const std::uint8_t PNGMagic[8];
// When false, CanLoad answers false.
extern bool UseACPng;

// Reverses the byte order of `count` consecutive 32-bit values in place.
void SwapLong(void* p, int count);

// A bitmap read from PNG data. Saving, copying and storing write the bitmap's own BMP data.
class TPNGGraphic : public TBitmap {
public:
    TPNGGraphic();
    ~TPNGGraphic() override;
    void Assign(TPersistent* source) override;

    // Decodes the PNG that begins at the stream's position.
    void LoadFromStream(TStream* stream) override;
    // Paints the picture into r; a 32-bit picture is blended over what the canvas shows.
    void Draw(TCanvas* canvas, const TRect& r) override;
    bool CanLoad(const String& fileName);
    bool CanLoad(TStream* stream);
    // Reads the signature, the header and the gamma; false when the data are not a PNG image.
    bool ReadImageProperties(TStream* stream, unsigned imageIndex);
    const TImageProperties& ImageProperties() const { return imageProperties_; }
    TColorManager& ColorManager() { return *colorManager_; }

    // The stored form of the picture in window resources: a 32-bit byte count and a BMP file.
    void ReadData(TStream* stream);
    void WriteData(TStream* stream);

    bool Reflected = false;

private:
    struct ChunkHeader {
        std::uint32_t Length = 0;
        std::uint8_t Type[4] = {};
    };

    void readChunkHeader();
    void readDataAndCheckCRC();
    bool isChunk(const char* type) const;
    int setupColorDepth(int colorType, int bitDepth);
    void loadIDAT();
    void readRow(std::uint8_t* buffer, unsigned count);
    void applyFilter(std::uint8_t* row, const std::uint8_t* previous, unsigned count) const;
    void loadBackgroundColor();
    void loadTransparency();
    TColor sampleToLevel(const std::uint8_t* sample) const;
    void releasePalette();

    std::unique_ptr<TColorManager> colorManager_;
    TRect progressRect_;
    std::int64_t basePosition_ = 0;
    TStream* stream_ = nullptr;
    TImageProperties imageProperties_;
    std::unique_ptr<TLZ77Decoder> decoder_;
    std::int32_t idatSize_ = 0;
    std::vector<std::uint8_t> rawBuffer_;
    std::uint8_t* currentSource_ = nullptr;
    ChunkHeader header_;
    std::uint32_t currentCRC_ = 0;
    std::int32_t sourceBPP_ = 0;
    HPALETTE palette_ = nullptr;
    TColor transparentColor_ = clNone;
    TColor backgroundColor_ = clWhite;
};

// ---- Icons ----

// An icon from a bitmap of any format; the bitmap becomes 32-bit when it was not or when
// forceMask is set, and then the colour of its top-left pixel is transparent. The caller destroys
// the icon.
HICON MakeIcon32(TBitmap* img, bool forceMask = false);
// An icon from a picture with alpha; a picture that was not 32-bit becomes so, its magenta pixels
// transparent. The background colour does not change the result.
HICON MakeCompIcon(TPNGGraphic* img, TColor backgroundColor = clNone);
// Clears the white, fully transparent pixels of a 32-bit bitmap to 0.
void UpdateTransPixels(TBitmap* bitmap);
