#pragma once
// JPEG pictures (unit jpeg): compressed data kept as read and a bitmap decoded from it when first
// needed; a picture assigned from a bitmap is compressed when first saved. Including this header
// registers the class for the extensions "jpg" and "jpeg", as using the unit does.
//
// Properties are read with Name() and written with SetName(value). A picture belongs to one
// thread at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vcl/Graphics.h"

// A JPEG decoder or encoder failure, with the decoder's own message.
QUAYMOR_EXCEPTION(EJPEG, EInvalidGraphic);

enum TJPEGPixelFormat { jf24Bit, jf8Bit };
enum TJPEGScale { jsFullSize, jsHalf, jsQuarter, jsEighth };
enum TJPEGPerformance { jpBestQuality, jpBestSpeed };
using TJPEGQualityRange = int;  // 1 to 100

class TJPEGImage : public TGraphic {
public:
    TJPEGImage();
    ~TJPEGImage() override;
    // From another JPEG picture (data, settings and any decoded bitmap) or from a bitmap (compressed
    // when needed).
    void Assign(TPersistent* source) override;

    bool Empty() const override { return data_.empty() && !bitmap_; }
    // The size of the decoded picture at the current Scale.
    int Width() const override;
    int Height() const override;
    // The size follows the data; setting it does nothing.
    void SetWidth(int) override {}
    void SetHeight(int) override {}

    // Reads the rest of the stream as JPEG data; data that are not a JPEG file raise EJPEG.
    void LoadFromStream(TStream* stream) override;
    // Writes the data as read, or the bitmap compressed at CompressionQuality.
    void SaveToStream(TStream* stream) override;
    // Draws the decoded bitmap stretched into r.
    void Draw(TCanvas* canvas, const TRect& r) override;

    // Settings of compression; a change takes effect at the next Compress.
    TJPEGQualityRange CompressionQuality() const { return quality_; }
    void SetCompressionQuality(TJPEGQualityRange quality);
    bool ProgressiveEncoding() const { return progressive_; }
    void SetProgressiveEncoding(bool value) { progressive_ = value; }
    // Settings of decoding; a change drops the decoded bitmap so that the next use decodes again.
    bool Grayscale() const { return grayscale_; }
    void SetGrayscale(bool value);
    TJPEGPixelFormat PixelFormat() const { return pixelFormat_; }
    void SetPixelFormat(TJPEGPixelFormat format);
    TJPEGScale Scale() const { return scale_; }
    void SetScale(TJPEGScale scale);
    TJPEGPerformance Performance() const { return performance_; }
    void SetPerformance(TJPEGPerformance performance);
    bool Smoothing() const { return smoothing_; }
    void SetSmoothing(bool value);
    bool ProgressiveDisplay() const { return progressiveDisplay_; }
    void SetProgressiveDisplay(bool value) { progressiveDisplay_ = value; }

    // The bitmap the picture draws from (decoded when needed); owned by the picture.
    TBitmap* Bitmap();
    // Compresses the bitmap into new data at the current settings.
    void Compress();
    // Decodes the data into the bitmap unless it is there.
    void DIBNeeded();
    // Compresses the bitmap unless data are there.
    void JPEGNeeded();

protected:
    void AssignTo(TPersistent* dest) override;

private:
    void dropBitmap();
    void readHeader() const;

    std::vector<std::uint8_t> data_;
    std::unique_ptr<TBitmap> bitmap_;
    TJPEGQualityRange quality_ = 90;
    bool progressive_ = false;
    bool grayscale_ = false;
    TJPEGPixelFormat pixelFormat_ = jf24Bit;
    TJPEGScale scale_ = jsFullSize;
    TJPEGPerformance performance_ = jpBestQuality;
    bool smoothing_ = true;
    bool progressiveDisplay_ = false;
    // Size of the image in the data, at full scale (read from the header when first asked).
    mutable int dataWidth_ = -1;
    mutable int dataHeight_ = -1;
};

// Registers TJPEGImage for "jpg" and "jpeg" (once, however often it is called).
bool RegisterJPEGFileFormats();

namespace jpeg_unit {
inline const bool fileFormatsRegistered = RegisterJPEGFileFormats();
}
