// JPEG pictures over libjpeg.
//
// libjpeg reports errors through a callback that must not return; it jumps back (longjmp) to the
// call that started the work, which then cleans up and raises EJPEG. Everything that lives across
// such a jump is kept in a heap job created before the jump target, and no object with a
// destructor is created between the target and the libjpeg calls.
#include "platform/vcl/Jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (for example of data that end early) are not shown; the picture decodes as far as it goes.
void ignoreMessage(j_common_ptr) {}

void setUpErrors(ErrorManager& errors) {
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = errorExit;
    errors.pub.output_message = ignoreMessage;
    errors.message[0] = 0;
}

[[noreturn]] void raiseJpeg(const char* message) { throw EJPEG(String("JPEG error: ") + message); }

struct DecodeOptions {
    int scaleDenominator = 1;
    bool grayscale = false;
    bool eightBit = false;
    bool bestSpeed = false;
    bool smoothing = true;
    bool headerOnly = false;
};

// A complete Huffman-coded file spends at least one bit on each 8 x 8 block of its image (the
// first scan of the DC values codes every block), so it holds at most 512 pixels per byte. A
// picture whose header claims more is not decoded: a few bytes could otherwise ask for gigabytes.
// Its size is still read and told, so that a reader may measure it and leave it out.
constexpr std::uint64_t maxPixelsPerByte = 64 * 8;
// Arithmetic coding can spend far less than a bit on a block (libjpeg writes a plain 4096 x 4096
// picture in under 400 bytes), so no ratio to the file's size holds; but the decoder's time and
// memory still follow the size the header claims (past the data it decodes zeros). Such a
// picture is decoded up to 2048 x 2048 pixels, more than any texture or screen-sized background,
// or up to what its bytes would allow a Huffman-coded one when that is more.
constexpr std::uint64_t arithmeticPixelBudget = 2048 * 2048;

bool beyondItsData(const jpeg_decompress_struct& info, std::size_t bytes) {
    const std::uint64_t pixels = std::uint64_t{info.image_width} * info.image_height;
    const std::uint64_t allowed = bytes * maxPixelsPerByte;
    return pixels > (info.arith_code ? std::max(allowed, arithmeticPixelBudget) : allowed);
}

// The decoded rows: 1 component (grey, or palette indexes when quantised), 3 (B, G, R) or 4 (CMYK).
struct DecodeJob {
    jpeg_decompress_struct info;
    ErrorManager errors;
    int width = 0;
    int height = 0;
    int components = 0;
    bool quantized = false;
    bool adobeCmyk = false;
    bool beyondItsData = false;
    std::vector<std::uint8_t> pixels;
    std::vector<PALETTEENTRY> colormap;
};

void runDecode(DecodeJob& job, const std::vector<std::uint8_t>& data, const DecodeOptions& options) {
    jpeg_decompress_struct& info = job.info;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    job.width = static_cast<int>(info.image_width);
    job.height = static_cast<int>(info.image_height);
    if (options.headerOnly) return;
    if (beyondItsData(info, data.size())) {
        job.beyondItsData = true;
        return;
    }

    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(options.scaleDenominator);
    info.dct_method = options.bestSpeed ? JDCT_IFAST : JDCT_ISLOW;
    info.do_fancy_upsampling = options.bestSpeed ? FALSE : TRUE;
    info.do_block_smoothing = options.smoothing ? TRUE : FALSE;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (options.grayscale) {
        info.out_color_space = JCS_GRAYSCALE;
    } else if (cmyk) {
        info.out_color_space = JCS_CMYK;
        job.adobeCmyk = info.saw_Adobe_marker;
    } else if (options.eightBit) {
        info.out_color_space = JCS_RGB;
        info.quantize_colors = TRUE;
        info.desired_number_of_colors = 256;
        info.two_pass_quantize = options.bestSpeed ? FALSE : TRUE;
        info.dither_mode = options.bestSpeed ? JDITHER_NONE : JDITHER_FS;
    } else {
        info.out_color_space = JCS_EXT_BGR;
    }
    jpeg_start_decompress(&info);
    job.width = static_cast<int>(info.output_width);
    job.height = static_cast<int>(info.output_height);
    job.components = info.output_components;
    job.quantized = info.quantize_colors != 0;
    const std::size_t rowBytes = static_cast<std::size_t>(job.width) * job.components;
    job.pixels.resize(rowBytes * job.height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = job.pixels.data() + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    if (job.quantized) {
        for (int i = 0; i < info.actual_number_of_colors; ++i) {
            PALETTEENTRY e;
            e.peRed = info.colormap[0][i];
            e.peGreen = info.colormap[1][i];
            e.peBlue = info.colormap[2][i];
            job.colormap.push_back(e);
        }
    }
    jpeg_finish_decompress(&info);
}

std::unique_ptr<DecodeJob> decode(const std::vector<std::uint8_t>& data, const DecodeOptions& options) {
    if (data.empty()) raiseJpeg("Empty input file");
    auto job = std::make_unique<DecodeJob>();
    setUpErrors(job->errors);
    job->info.err = &job->errors.pub;
    if (setjmp(job->errors.jump)) {
        jpeg_destroy_decompress(&job->info);
        raiseJpeg(job->errors.message);
    }
    runDecode(*job, data, options);
    jpeg_destroy_decompress(&job->info);
    if (job->beyondItsData) raiseJpeg("Image is larger than its data can hold");
    return job;
}

struct EncodeJob {
    jpeg_compress_struct info;
    ErrorManager errors;
    std::vector<std::uint8_t> rows;  // B, G, R
    int width = 0;
    int height = 0;
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
};

void runEncode(EncodeJob& job, int quality, bool grayscale, bool progressive, bool bestSpeed) {
    jpeg_compress_struct& info = job.info;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &job.output, &job.outputSize);
    info.image_width = static_cast<JDIMENSION>(job.width);
    info.image_height = static_cast<JDIMENSION>(job.height);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    if (grayscale) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    info.dct_method = bestSpeed ? JDCT_IFAST : JDCT_ISLOW;
    jpeg_start_compress(&info, TRUE);
    const std::size_t rowBytes = static_cast<std::size_t>(job.width) * 3;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = job.rows.data() + rowBytes * info.next_scanline;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
}

}  // namespace

// ---- TJPEGImage ----

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::Assign(TPersistent* source) {
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(source)) {
        if (jpeg == this) return;
        data_ = jpeg->data_;
        quality_ = jpeg->quality_;
        progressive_ = jpeg->progressive_;
        grayscale_ = jpeg->grayscale_;
        pixelFormat_ = jpeg->pixelFormat_;
        scale_ = jpeg->scale_;
        performance_ = jpeg->performance_;
        smoothing_ = jpeg->smoothing_;
        progressiveDisplay_ = jpeg->progressiveDisplay_;
        dataWidth_ = jpeg->dataWidth_;
        dataHeight_ = jpeg->dataHeight_;
        bitmap_.reset();
        if (jpeg->bitmap_) {
            bitmap_ = std::make_unique<TBitmap>();
            bitmap_->Assign(jpeg->bitmap_.get());
        }
        Changed();
        return;
    }
    if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(bitmap);
        bitmap_ = std::move(copy);
        data_.clear();
        dataWidth_ = dataHeight_ = -1;
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

void TJPEGImage::AssignTo(TPersistent* dest) {
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
        bitmap->Assign(Bitmap());
        return;
    }
    TGraphic::AssignTo(dest);
}

void TJPEGImage::readHeader() const {
    if (dataWidth_ >= 0 || data_.empty()) return;
    DecodeOptions options;
    options.headerOnly = true;
    const auto job = decode(data_, options);
    dataWidth_ = job->width;
    dataHeight_ = job->height;
}

int TJPEGImage::Width() const {
    if (bitmap_) return bitmap_->Width();
    if (data_.empty()) return 0;
    readHeader();
    const int denominator = 1 << scale_;
    return (dataWidth_ + denominator - 1) / denominator;
}

int TJPEGImage::Height() const {
    if (bitmap_) return bitmap_->Height();
    if (data_.empty()) return 0;
    readHeader();
    const int denominator = 1 << scale_;
    return (dataHeight_ + denominator - 1) / denominator;
}

void TJPEGImage::LoadFromStream(TStream* stream) {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(std::max<std::int64_t>(0, stream->Size() - stream->Position())));
    if (!data.empty()) stream->ReadBuffer(data.data(), static_cast<std::int32_t>(data.size()));
    DecodeOptions options;
    options.headerOnly = true;
    const auto header = decode(data, options);
    data_ = std::move(data);
    dataWidth_ = header->width;
    dataHeight_ = header->height;
    bitmap_.reset();
    Changed();
}

void TJPEGImage::SaveToStream(TStream* stream) {
    JPEGNeeded();
    if (!data_.empty()) stream->WriteBuffer(data_.data(), static_cast<std::int32_t>(data_.size()));
}

void TJPEGImage::Draw(TCanvas* canvas, const TRect& r) {
    if (Empty()) return;
    canvas->StretchDraw(r, Bitmap());
}

void TJPEGImage::SetCompressionQuality(TJPEGQualityRange quality) { quality_ = std::clamp(quality, 1, 100); }

void TJPEGImage::dropBitmap() {
    // Only a bitmap decoded from data can be made again; an assigned bitmap stays.
    if (!data_.empty() && bitmap_) {
        bitmap_.reset();
        Changed();
    }
}

void TJPEGImage::SetGrayscale(bool value) {
    if (value == grayscale_) return;
    grayscale_ = value;
    dropBitmap();
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat format) {
    if (format == pixelFormat_) return;
    pixelFormat_ = format;
    dropBitmap();
}

void TJPEGImage::SetScale(TJPEGScale scale) {
    if (scale == scale_) return;
    scale_ = scale;
    dropBitmap();
}

void TJPEGImage::SetPerformance(TJPEGPerformance performance) {
    if (performance == performance_) return;
    performance_ = performance;
    dropBitmap();
}

void TJPEGImage::SetSmoothing(bool value) {
    if (value == smoothing_) return;
    smoothing_ = value;
    dropBitmap();
}

TBitmap* TJPEGImage::Bitmap() {
    DIBNeeded();
    if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
    return bitmap_.get();
}

void TJPEGImage::DIBNeeded() {
    if (bitmap_ || data_.empty()) return;
    DecodeOptions options;
    options.scaleDenominator = 1 << scale_;
    options.grayscale = grayscale_;
    options.eightBit = pixelFormat_ == jf8Bit;
    options.bestSpeed = performance_ == jpBestSpeed;
    options.smoothing = smoothing_;
    const auto job = decode(data_, options);

    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(job->components == 1 ? pf8bit : pf24bit);
    bitmap->SetSize(job->width, job->height);
    if (job->quantized) {
        std::vector<BYTE> block(sizeof(LOGPALETTE) + job->colormap.size() * sizeof(PALETTEENTRY));
        auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
        palette->palVersion = 0x300;
        palette->palNumEntries = static_cast<WORD>(job->colormap.size());
        std::copy(job->colormap.begin(), job->colormap.end(), palette->palPalEntry);
        bitmap->SetPalette(CreatePalette(palette));
    }
    const std::size_t rowBytes = static_cast<std::size_t>(job->width) * job->components;
    for (int y = 0; y < job->height; ++y) {
        const std::uint8_t* src = job->pixels.data() + rowBytes * y;
        auto* dst = static_cast<std::uint8_t*>(bitmap->ScanLine(y));
        if (job->components != 4) {
            std::memcpy(dst, src, rowBytes);
            continue;
        }
        // CMYK; files written by the common editors store the inks inverted (Adobe marker).
        for (int x = 0; x < job->width; ++x, src += 4, dst += 3) {
            int c = src[0], m = src[1], yellow = src[2], k = src[3];
            if (!job->adobeCmyk) {
                c = 255 - c;
                m = 255 - m;
                yellow = 255 - yellow;
                k = 255 - k;
            }
            dst[0] = static_cast<std::uint8_t>(yellow * k / 255);
            dst[1] = static_cast<std::uint8_t>(m * k / 255);
            dst[2] = static_cast<std::uint8_t>(c * k / 255);
        }
    }
    bitmap_ = std::move(bitmap);
}

void TJPEGImage::JPEGNeeded() {
    if (data_.empty() && bitmap_ && !bitmap_->Empty()) Compress();
}

void TJPEGImage::Compress() {
    if (!bitmap_ || bitmap_->Empty()) return;
    TBitmap rgb;
    rgb.Assign(bitmap_.get());
    rgb.SetPixelFormat(pf24bit);

    auto job = std::make_unique<EncodeJob>();
    job->width = rgb.Width();
    job->height = rgb.Height();
    const std::size_t rowBytes = static_cast<std::size_t>(job->width) * 3;
    job->rows.resize(rowBytes * job->height);
    for (int y = 0; y < job->height; ++y) std::memcpy(job->rows.data() + rowBytes * y, rgb.ScanLine(y), rowBytes);

    setUpErrors(job->errors);
    job->info.err = &job->errors.pub;
    if (setjmp(job->errors.jump)) {
        jpeg_destroy_compress(&job->info);
        std::free(job->output);
        raiseJpeg(job->errors.message);
    }
    runEncode(*job, quality_, grayscale_, progressive_, performance_ == jpBestSpeed);
    jpeg_destroy_compress(&job->info);
    data_.assign(job->output, job->output + job->outputSize);
    std::free(job->output);
    job->output = nullptr;
    dataWidth_ = job->width;
    dataHeight_ = job->height;
}

bool RegisterJPEGFileFormats() {
    static const bool registered = [] {
        TPicture::RegisterFileFormat("jpeg", "JPEG Image File", &NewGraphic<TJPEGImage>);
        TPicture::RegisterFileFormat("jpg", "JPEG Image File", &NewGraphic<TJPEGImage>);
        return true;
    }();
    return registered;
}
