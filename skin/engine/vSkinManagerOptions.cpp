// The options file of a skin and its three readers: images (with the master bitmap), textures and
// sections, each followed by what the manager's CommonSections add.
//
// Skin files come from outside. Beyond what the format itself checks, the readers refuse what
// would later divide by zero or read outside a bitmap: an image whose reading divides by its
// frames or mask parts and has none, and a section with fewer than one state, end the load with an
// error that names them; any other image without frames, and an image whose rectangle does not lie
// inside its bitmap, is dropped alone. What is kept has its geometry bounded by its picture: no
// more frames than columns, no more mask parts than rows, opposite borders within a frame's width
// or a mask part's height; the form measures of GLOBALINFO and the glow margins are bounded too.
// A chain of parent sections stops at a section met before or after SkinMaxParentDepth steps. The
// decoded pictures of one skin share a budget; each is measured by its header before it is
// decoded, with all that its decoding holds at once.

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>

#include "platform/vcl/Jpeg.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGradient.h"
#include "skin/graphics/vnPNG.h"
#include "skin/graphics/vnPNG.h"

std::unique_ptr<TvSkinOptions> SkinFile;

namespace {

constexpr const char* kGlobalInfo = "GLOBALINFO";
// Indexes into the images and sections are kept in 16 bits by the index cache.
constexpr std::size_t kMaxEntries = 32767;
// JPEG textures of this many pixels or more stay compressed; beyond the cap they are skipped.
constexpr std::int64_t kJpegBitmapLimit = 900000;
constexpr std::int64_t kJpegPixelCap = 8192ll * 8192;
// What the decoded pictures of one skin may take, at 4 bytes a pixel: 64 million pixels, more than
// ten times what a large skin holds (a 2048 x 2048 master bitmap and a few hundred small images
// come to about 20 MB).
constexpr std::int64_t kSkinImageBudget = 256ll * 1024 * 1024;
// The frame, caption and caption-button measures of GLOBALINFO stay within this many pixels
// either way: far beyond any skin's, and small enough that a form's picture stays of a size the
// system can make.
constexpr std::int32_t kMaxFormMeasure = 1024;

// ---- Values

// Decimal, or hexadecimal after "$", "0x" or "0X".
bool parseInteger(const String& text, std::int32_t& value) { return TryStrToInt(Trim(text), value); }

std::int32_t integerOr(const String& text, std::int32_t defaultValue) {
    std::int32_t value = 0;
    return parseInteger(text, value) ? value : defaultValue;
}

// A number that must be one: anything else fails the load with the conversion error.
std::int32_t strictInteger(const String& text) { return StrToInt(text); }

// An image's geometry field: file numbers beyond 16 bits stand at its ends instead of wrapping
// round (65536 frames would read 0, 40000 pixels of border a negative width).
std::int16_t smallInt(std::int32_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

// The characters at 1-based columns first..last (fewer at the end of the text).
String columns(const String& text, int first, int last) { return Copy(text, first, last - first + 1); }

// ---- The options text with the reading rules of the file

class OptionsReader {
public:
    explicit OptionsReader(const TvSkinOptions& options) : options_(options) {}

    String text(const String& section, const String& key, const String& defaultValue) const {
        return options_.ReadString(section, key, defaultValue);
    }
    std::int32_t integer(const String& section, const String& key, std::int32_t defaultValue) const {
        String value;
        return options_.Find(section, key, value) ? integerOr(value, defaultValue) : defaultValue;
    }
    double version() const {
        TFormatSettings settings = FormatSettings;
        settings.DecimalSeparator = '.';
        double value = 0;
        return TryStrToFloat(text(kGlobalInfo, "VERSION", "0"), value, settings) ? value : 0;
    }

    // K in S, else in S's parents: a value found in a parent is converted to RGB, one found in S
    // is used as written; -1 counts as missing.
    std::int32_t inheritedInteger(const String& section, const String& key, std::int32_t defaultValue) const {
        bool inParent = false;
        for (const String& current : chain(section)) {
            const std::int32_t value = integer(current, key, -1);
            if (value != -1) return inParent ? ColorToRGB(value) : value;
            inParent = true;
        }
        return defaultValue;
    }
    // "?" stands for missing, also when written.
    String inheritedText(const String& section, const String& key, const String& defaultValue) const {
        for (const String& current : chain(section)) {
            const String value = text(current, key, "?");
            if (value != "?") return value;
        }
        return defaultValue;
    }
    bool inheritedFlag(const String& section, const String& key) const {
        const String value = UpperCase(inheritedText(section, key, "0"));
        return value == "1" || value == "TRUE";
    }

private:
    // S and its parents, nearest first, ending at a section met before or after
    // SkinMaxParentDepth parents; walked once per section and kept for all its inherited keys.
    const std::vector<String>& chain(const String& section) const {
        const auto [at, added] = chains_.try_emplace(section);
        std::vector<String>& names = at->second;
        if (!added) return names;
        std::set<String> visited{section};
        names.push_back(section);
        for (int depth = 0; depth < SkinMaxParentDepth; ++depth) {
            String parent = text(names.back(), "PARENTCLASS", "?");
            if (parent.empty() || parent == "?" || !visited.insert(parent).second) break;
            names.push_back(std::move(parent));
        }
        return names;
    }

    const TvSkinOptions& options_;
    mutable std::unordered_map<String, std::vector<String>> chains_;
};

// ---- The budget of decoded pictures

std::uint32_t littleEndian(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// What a BMP or PNG file's header says of the bitmap it decodes into.
struct PictureHeader {
    bool bitmapFile = false;  // a BMP file, read into a copy of its rows first; else a PNG file
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bits = 32;  // bits a pixel of the decoded bitmap
};

// The decoded bitmap's bits a pixel by a PNG's colour type and depth: grey and indexed pixels of
// 2 bits take 4, grey of 16 bits and grey with alpha take 8. What the reader refuses counts as 32.
int pngBitmapBits(int colourType, int depth) {
    switch (colourType) {
        case 0:
        case 3:
            if (depth == 2) return 4;
            if (depth == 16 && colourType == 0) return 8;
            return depth == 1 || depth == 4 || depth == 8 ? depth : 32;
        case 2: return 24;
        case 4: return 8;
        default: return 32;
    }
}

// The header of a BMP or PNG file, read without moving the stream; false for any other data.
bool readPictureHeader(TStream& stream, PictureHeader& header) {
    std::uint8_t b[30] = {};
    const std::int64_t start = stream.Position();
    const std::int32_t got = stream.Read(b, sizeof b);
    stream.SetPosition(start);
    if (got < 26) return false;
    if (b[0] == 'B' && b[1] == 'M') {
        header.bitmapFile = true;
        // The old 12-byte information header holds 16-bit sizes, the others 32-bit signed ones
        // (a negative height means rows top-down).
        const bool core = littleEndian(b + 14, 4) == 12;
        if (core) {
            header.width = littleEndian(b + 18, 2);
            header.height = littleEndian(b + 20, 2);
        } else {
            header.width = std::abs(std::int64_t(static_cast<std::int32_t>(littleEndian(b + 18, 4))));
            header.height = std::abs(std::int64_t(static_cast<std::int32_t>(littleEndian(b + 22, 4))));
        }
        const int at = core ? 24 : 28;
        const auto bits = static_cast<int>(littleEndian(b + at, 2));
        if (got >= at + 2 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24)) header.bits = bits;
        return true;
    }
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::equal(png, png + 8, b) && std::equal(b + 12, b + 16, "IHDR")) {
        header.width = ReadBigEndian32(b + 16);
        header.height = ReadBigEndian32(b + 20);
        header.bits = pngBitmapBits(b[25], b[24]);
        return true;
    }
    return false;
}

// The most a picture's decoding holds at once, in bytes: the decoded bitmap, beside the file's
// copy of its rows that a BMP is read into first, or beside the 32-bit skin bitmap it becomes
// (makeSkinBitmap, where 16-bit pixels go through the system's conversion, which may hold a 32-bit
// copy of its own).
std::int64_t decodingPeak(const PictureHeader& header) {
    const std::int64_t pixels = header.width * header.height;
    const std::int64_t decoded = (header.width * header.bits + 31) / 32 * 4 * header.height;
    const std::int64_t converted = header.bits == 32 ? 0 : header.bits == 16 ? 8 * pixels : 4 * pixels;
    return decoded + std::max(header.bitmapFile ? decoded : 0, converted);
}

// The pictures one load decodes, counted at 4 bytes a pixel against kSkinImageBudget. A picture
// whose header tells its size is admitted before it is decoded when everything its decoding holds
// at once fits beside the pictures already counted; once decoded it counts at its final size. A
// picture that does not fit ends the load with an error naming it.
class ImageBudget {
public:
    explicit ImageBudget(std::int64_t used) : used_(used) {}

    void admitHeader(TStream& stream, const String& name) const {
        PictureHeader header;
        if (!readPictureHeader(stream, header)) return;
        // A side longer than the budget has bytes leaves no room whatever the other side (unless
        // that is 0, which the decoders refuse); refused before the sums can overflow.
        if (header.width > 0 && header.height > 0 &&
            (header.width > kSkinImageBudget || header.height > kSkinImageBudget))
            refuse(name);
        admit(decodingPeak(header), name);
    }
    void charge(TGraphic& picture, const String& name) {
        const std::int64_t bytes = std::int64_t(picture.Width()) * picture.Height() * 4;
        if (picture.Width() < 0 || picture.Height() < 0) refuse(name);
        admit(bytes, name);
        used_ += bytes;
    }

private:
    void admit(std::int64_t bytes, const String& name) const {
        if (bytes > kSkinImageBudget - used_) refuse(name);
    }
    [[noreturn]] static void refuse(const String& name) {
        throw EConvertError("Skin image " + name + " does not fit in the " +
                            IntToStr(static_cast<int>(kSkinImageBudget >> 20)) + " MB a skin's pictures may take");
    }

    std::int64_t used_;
};

std::int64_t pictureBytes(TGraphic* picture) {
    return picture ? std::int64_t(std::max(picture->Width(), 0)) * std::max(picture->Height(), 0) * 4 : 0;
}

// What the manager's skin holds now: its master bitmap, its images' own bitmaps and its JPEG
// textures (decoded when first painted).
std::int64_t heldPictureBytes(TvSkinManager& manager) {
    std::int64_t bytes = pictureBytes(manager.MasterBitmap());
    for (const TvMaskData& md : manager.SkinImages()) bytes += pictureBytes(md.ImageBitmap);
    for (const TvPatternData& pattern : manager.SkinTextures()) bytes += pictureBytes(pattern.Image);
    return bytes;
}

// ---- Bitmaps

// A skin pixel of a colour given as 0x00RRGGBB: opaque, except the key colour, which stays
// transparent.
std::uint32_t skinPixel(std::uint32_t rgb) { return rgb == 0xFF00FFu ? rgb : 0xFF000000u | rgb; }

// 32 bits a pixel; pixels converted from another depth become opaque except the key colour. The
// picture is converted into a new bitmap that then takes its place: it and the old one are all
// this holds on the way (a change of the bitmap's format would hold more copies), and only the
// system's conversion of 16-bit pixels may hold one more.
void makeSkinBitmap(TBitmap* bitmap) {
    const TPixelFormat format = bitmap->PixelFormat();
    if (format == pf32bit) return;
    const int w = bitmap->Width(), h = bitmap->Height();
    if (w == 0 || h == 0) {
        bitmap->SetPixelFormat(pf32bit);
        return;
    }
    TBitmap converted;
    converted.SetPixelFormat(pf32bit);
    converted.SetSize(w, h);
    const int bits = format == pf1bit ? 1 : format == pf4bit ? 4 : format == pf8bit ? 8 : 0;
    RGBQUAD colours[256];
    const UINT colourCount = bits ? GetDIBColorTable(bitmap->Canvas()->Handle(), 0, 1u << bits, colours) : 0;
    if (format == pf24bit) {
        // The usual skin picture.
        for (int y = 0; y < h; ++y) {
            const auto* in = static_cast<const std::uint8_t*>(bitmap->ScanLine(y));
            auto* out = static_cast<std::uint32_t*>(converted.ScanLine(y));
            for (int x = 0; x < w; ++x, in += 3)
                out[x] = skinPixel(std::uint32_t(in[2]) << 16 | std::uint32_t(in[1]) << 8 | in[0]);
        }
    } else if (colourCount > 0) {
        // Indexes through the colour table; one beyond it takes its last colour.
        std::uint32_t pixelOf[256];
        for (UINT i = 0; i < 256; ++i) {
            const RGBQUAD& q = colours[std::min(i, colourCount - 1)];
            pixelOf[i] = skinPixel(std::uint32_t(q.rgbRed) << 16 | std::uint32_t(q.rgbGreen) << 8 | q.rgbBlue);
        }
        const int perByte = 8 / bits;
        const unsigned mask = (1u << bits) - 1;
        for (int y = 0; y < h; ++y) {
            const auto* in = static_cast<const std::uint8_t*>(bitmap->ScanLine(y));
            auto* out = static_cast<std::uint32_t*>(converted.ScanLine(y));
            // The first pixel of a byte in its highest bits.
            for (int x = 0; x < w; ++x)
                out[x] = pixelOf[(in[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & mask];
        }
    } else {
        // The system converts the rows straight into the new bitmap, given them in the order they
        // lie in its memory.
        auto* top = static_cast<std::uint8_t*>(converted.ScanLine(0));
        auto* bottom = static_cast<std::uint8_t*>(converted.ScanLine(h - 1));
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = top <= bottom ? -h : h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HBITMAP old = bitmap->ReleaseHandle();  // out of its canvas, as the system wants it
        GetDIBits(nullptr, old, 0, static_cast<UINT>(h), std::min(top, bottom), &info, DIB_RGB_COLORS);
        DeleteObject(old);
        FillAlphaRect(&converted, TRect{0, 0, w, h}, 255, true);
    }
    bitmap->SetHandle(converted.ReleaseHandle());
}

// A plain bitmap holding what a copy of `picture` would hold, its pixels taken over rather than
// copied; `picture` is left empty.
std::unique_ptr<TBitmap> takePixels(TBitmap& picture) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetAlphaFormat(picture.AlphaFormat());
    if (picture.TransparentMode() == tmFixed) bitmap->SetTransparentColor(picture.TransparentColor());
    bitmap->SetTransparent(picture.Transparent());
    bitmap->SetHandle(picture.ReleaseHandle());
    return bitmap;
}

// A file of the skin: the first of the container's items whose upper-cased name is `name` when
// the skin is packed, else the file in the skin's folder (names there compare without case, as
// the skins were written for).
template <typename Load>
bool loadSkinFile(const TvSkinManager& manager, const String& name, Load load) {
    if (manager.SkinIsPacked) {
        if (!sc) return false;
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(sc->ImageCount, 0)),
                                                        sc->Files.size());
        for (std::size_t i = 0; i < count; ++i) {
            TvnImageItem& item = sc->Files[i];
            if (AnsiUpperCase(item.FileName) != name) continue;
            item.Data->SetPosition(0);
            load(static_cast<TStream&>(*item.Data));
            return true;
        }
        return false;
    }
    const String path = name.find(':') == String::npos ? manager.SkinData()->SkinFolder + name : name;
    const String found = FindFileIgnoringCase(path);
    if (found.empty() || !FileExists(found)) return false;
    TFileStream file(found, fmOpenRead | fmShareDenyWrite);
    load(static_cast<TStream&>(file));
    return true;
}

std::unique_ptr<TBitmap> loadBitmap(const TvSkinManager& manager, const String& name, ImageBudget& budget) {
    auto bitmap = std::make_unique<TBitmap>();
    if (!loadSkinFile(manager, name, [&](TStream& stream) {
            budget.admitHeader(stream, name);
            bitmap->LoadFromStream(&stream);
        }))
        return nullptr;
    budget.charge(*bitmap, name);
    return bitmap;
}

// ---- Image entries

TvMaskData newEntry(TvSkinManager* manager, const String& section, const String& key, TvnImgType type) {
    TvMaskData md;
    md.OwnerManager = manager;
    md.SectionName = section;
    md.KeyName = key;
    md.EntryType = type;
    md.FrameCount = 0;
    return md;
}

bool hasFrames(const TvMaskData& md) { return md.FrameCount >= 1 && md.MaskKind >= 0; }

// Frames and mask parts are what every later division of the entry's geometry counts on.
void requireFrames(const TvMaskData& md) {
    if (!hasFrames(md))
        throw EConvertError("Skin image " + md.SectionName + "/" + md.KeyName +
                            " has an invalid frame count or mask kind");
}

// The rectangle, normal and inside the bitmap it is cut from (an empty one lies anywhere).
bool liesInside(const TvMaskData& md, TBitmap* bitmap) {
    const TRect& r = md.SrcRect;
    if (r.Left == 0 && r.Top == 0 && r.Right == 0 && r.Bottom == 0) return true;
    const int w = bitmap ? bitmap->Width() : 0, h = bitmap ? bitmap->Height() : 0;
    return r.Left >= 0 && r.Top >= 0 && r.Left <= r.Right && r.Top <= r.Bottom && r.Right <= w && r.Bottom <= h;
}

// Borders a third of a frame and of a mask part wide, when none was given.
void computeBorders(TvMaskData& md) {
    const int w = md.SrcRect.Width(), h = md.SrcRect.Height();
    md.LeftBorder = static_cast<std::int16_t>(SkinDiv(w, md.FrameCount * 3));
    md.TopBorder = static_cast<std::int16_t>(SkinDiv(h, (md.MaskKind + 1) * 3));
    md.RightBorder = md.LeftBorder;
    md.BottomBorder = md.TopBorder;
}

void bordersFromSize(TvMaskData& md) {
    if (md.LeftBorder + md.TopBorder + md.RightBorder + md.BottomBorder != 0) return;
    if (md.BorderSize != 0) md.LeftBorder = md.TopBorder = md.RightBorder = md.BottomBorder = md.BorderSize;
    else computeBorders(md);
}

// Two opposite borders, each at least 0, sharing at most `extent` pixels in their own proportion.
void shareBetween(std::int16_t& first, std::int16_t& second, int extent) {
    const std::int64_t a = std::max<int>(first, 0), b = std::max<int>(second, 0);
    if (a + b > extent) {
        first = static_cast<std::int16_t>(extent * a / (a + b));
        second = static_cast<std::int16_t>(extent - first);
        return;
    }
    first = static_cast<std::int16_t>(a);
    second = static_cast<std::int16_t>(b);
}

// Geometry that no picture of the entry's rectangle can hold stands at the nearest value it can:
// one frame at least and no more than the rectangle has columns, no more mask parts than it has
// rows, left and right borders within a frame's width, top and bottom ones within a mask part's
// height, and BorderSize, which may stand for all four, within half of either. A well-made skin
// never reaches these ends.
void boundToPicture(TvMaskData& md) {
    const int w = std::max(md.SrcRect.Width(), 0), h = std::max(md.SrcRect.Height(), 0);
    md.FrameCount = smallInt(std::clamp<int>(md.FrameCount, 1, std::max(w, 1)));
    md.MaskKind = smallInt(std::clamp<int>(md.MaskKind, 0, std::max(h - 1, 0)));
    const int frameWidth = w / md.FrameCount, partHeight = h / (md.MaskKind + 1);
    shareBetween(md.LeftBorder, md.RightBorder, frameWidth);
    shareBetween(md.TopBorder, md.BottomBorder, partHeight);
    md.BorderSize = smallInt(std::clamp<int>(md.BorderSize, 0, std::min(frameWidth, partHeight) / 2));
}

std::uint32_t pixelAt(TBitmap* bitmap, int x, int y) { return static_cast<const std::uint32_t*>(bitmap->ScanLine(y))[x]; }

// 1 when a corner of the first frame holds the key colour 0x00FF00FF (alpha 0) in its bitmap.
// The scan stays inside the bitmap at both ends.
std::int16_t cornerKind(const TvMaskData& md, TBitmap* master) {
    if (md.SectionName == "BUTTON_HUGE" && md.KeyName == "BORDERSMASK") return 2;
    const TRect& r = md.SrcRect;
    if (r.Height() <= 0) return 0;
    TBitmap* b = md.ImageBitmap ? md.ImageBitmap : master;
    if (!b || b->Width() <= 0 || b->Height() <= 0 || b->PixelFormat() != pf32bit) return 0;
    const int fw = SkinDiv(r.Width(), md.FrameCount), ph = SkinDiv(r.Height(), md.MaskKind + 1);
    const int lastX = b->Width() - 1, lastY = b->Height() - 1;
    const int left = r.Left, top = r.Top;
    const int rightX = left + fw - md.RightBorder, bottomY = top + ph - md.BottomBorder;
    const struct {
        int x0, x1, y0, y1;
    } regions[] = {
        {left, std::min(left + md.LeftBorder, lastX), top, std::min(top + md.TopBorder, lastY)},
        {rightX, std::min(rightX + md.RightBorder, lastX), top, std::min(top + md.TopBorder, lastY)},
        {left, std::min(left + md.LeftBorder, lastX), bottomY, std::min(bottomY + md.BottomBorder, lastY)},
        {rightX, std::min(rightX + md.RightBorder, lastX), bottomY, std::min(bottomY + md.BottomBorder, lastY)},
    };
    for (const auto& region : regions)
        for (int y = std::max(region.y0, 0); y < region.y1; ++y)
            for (int x = std::max(region.x0, 0); x < region.x1; ++x)
                if (pixelAt(b, x, y) == 0x00FF00FFu) return 1;
    return 0;
}

class ImageReader {
public:
    ImageReader(TvSkinManager* manager, double version)
        : manager_(manager), version_(version), budget_(heldPictureBytes(*manager)) {}

    // Keeps the entry (and its own bitmap) when its rectangle lies in its bitmap, its geometry
    // bounded by that rectangle; `corners` asks for the corner check of a border image.
    void add(TvMaskData md, bool corners = false) {
        TBitmap* bitmap = md.ImageBitmap ? md.ImageBitmap : manager_->MasterBitmap();
        if (!liesInside(md, bitmap)) {
            delete md.ImageBitmap;
            return;
        }
        if (manager_->SkinImages().size() >= kMaxEntries) {
            delete md.ImageBitmap;
            throw EConvertError("The skin has too many images");
        }
        boundToPicture(md);
        if (corners) md.CornerKind = cornerKind(md, manager_->MasterBitmap());
        manager_->SkinImages().push_back(md);
    }

    ImageBudget& budget() { return budget_; }

    // "@": a glyph cut from the master bitmap, fixed columns.
    void glyph(const String& section, const String& key, const String& value) {
        TvMaskData md = newEntry(manager_, section, key, itisaGlyph);
        md.SrcRect = rectangleAt(value);
        md.FrameCount = smallInt(strictInteger(columns(value, 22, 22)));
        md.MaskKind = smallInt(strictInteger(columns(value, 24, 24)));
        // Nothing of a glyph's reading divides by its frames: one without any is only unusable.
        if (!hasFrames(md)) return;
        add(md);
    }

    // "^": a border image cut from the master bitmap, fixed columns.
    void border(const String& section, const String& key, const String& value) {
        TvMaskData md = newEntry(manager_, section, key, itisaBorder);
        md.SrcRect = rectangleAt(value);
        md.LeftBorder = smallInt(strictInteger(columns(value, 22, 25)));
        md.TopBorder = smallInt(strictInteger(columns(value, 27, 30)));
        md.RightBorder = smallInt(strictInteger(columns(value, 32, 35)));
        md.BottomBorder = smallInt(strictInteger(columns(value, 37, 40)));
        md.FrameCount = smallInt(strictInteger(columns(value, 42, 42)));
        md.MaskKind = smallInt(strictInteger(columns(value, 44, 44)));
        md.DrawFlags = smallInt(strictInteger(columns(value, 46, 46)));
        requireFrames(md);
        if (md.MaskKind > 0 && version_ < 7.4) {
            // Older skins mark stretched images by a middle part exactly one pixel wide and high.
            const int w = md.SrcRect.Width(), h = md.SrcRect.Height();
            const bool stretch = SkinDiv(w, md.FrameCount) - md.LeftBorder - md.RightBorder == 1 &&
                                 SkinDiv(h, md.MaskKind + 1) - md.TopBorder - md.BottomBorder == 1;
            md.DrawFlags = static_cast<std::int16_t>(stretch ? (md.DrawFlags | 1) : (md.DrawFlags & ~1));
        }
        md.BorderSize = smallInt(strictInteger(columns(value, 48, 48)));
        bordersFromSize(md);
        add(md, true);
    }

    // "~": a texture cut from the master bitmap.
    void texture(const String& section, const String& key, const String& value) {
        TvMaskData md = newEntry(manager_, section, key, itisaTexture);
        md.SrcRect = rectangleAt(value);
        md.FrameCount = 1;
        md.DrawFlags = smallInt(strictInteger(columns(value, 22, 23)));
        md.MaskKind = value.size() < 25 ? 0 : smallInt(strictInteger(columns(value, 25, 25)));
        requireFrames(md);
        add(md);
    }

    // "!": an image of its own (bitmap or PNG), fields separated by "!".
    void ownImage(const String& section, const String& key, const String& value) {
        const TSysCharSet bang{'!'};
        const String file = ExtractWord(1, value, bang);
        const bool isBitmap = file.find(".BMP") != String::npos;
        const bool isPng = file.find(".PNG") != String::npos;
        if (!isBitmap && !isPng) return;
        std::unique_ptr<TBitmap> image;
        if (isBitmap) {
            image = loadBitmap(*manager_, file, budget_);
        } else {
            auto png = std::make_unique<TPNGGraphic>();
            if (loadSkinFile(*manager_, file, [&](TStream& stream) {
                    budget_.admitHeader(stream, file);
                    png->LoadFromStream(&stream);
                })) {
                budget_.charge(*png, file);
                image = takePixels(*png);
                makeSkinBitmap(image.get());
                if (version_ <= 7.45) UpdateTransPixels(image.get());
                else UpdateAlpha(image.get());
            }
        }
        if (!image || image->Width() == 0) return;
        const int words = WordCount(value, bang);
        auto word = [&](int n, std::int32_t defaultValue) { return integerOr(ExtractWord(n, value, bang), defaultValue); };
        TvMaskData md = newEntry(manager_, section, key, itisaBorder);
        const int type = word(4, 0);
        // Word 4 numbers the kinds; a negative one is taken as a border.
        md.EntryType = type >= 4 ? itisaPngGlyph : type <= 0 ? itisaBorder : static_cast<TvnImgType>(type);
        makeSkinBitmap(image.get());
        md.FrameCount = smallInt(word(2, 0));
        md.MaskKind = smallInt(word(3, 0));
        md.SrcRect = TRect{0, 0, image->Width(), image->Height()};
        // Computed borders and the corner check of a border image divide by the frames and mask
        // parts; an image that needs neither is only unusable without them.
        if (!hasFrames(md) && words >= 5 && md.EntryType != itisaBorder) return;
        requireFrames(md);
        if (words >= 5) {
            md.LeftBorder = smallInt(word(5, 0));
            md.TopBorder = smallInt(word(6, 0));
            md.RightBorder = smallInt(word(7, 0));
            md.BottomBorder = smallInt(word(8, 0));
        } else {
            computeBorders(md);
        }
        md.DrawFlags = smallInt(words >= 9 ? word(9, 0) : 1);
        md.ImageBitmap = image.release();
        add(md, md.EntryType == itisaBorder);
    }

    // A value holding "#": a border image cut from the master bitmap, numbers in parentheses.
    void numbered(const String& section, const String& key, const String& value) {
        if (value == "#") return;
        const TSysCharSet outer{' ', '(', ')'}, inner{' ', ','};
        TvMaskData md = newEntry(manager_, AnsiUpperCase(section), AnsiUpperCase(key), itisaBorder);
        const String rect = ExtractWord(2, value, outer), geometry = ExtractWord(3, value, outer);
        auto number = [&](const String& text, int n) { return integerOr(ExtractWord(n, text, inner), 0); };
        md.SrcRect = TRect{number(rect, 1), number(rect, 2), number(rect, 3), number(rect, 4)};
        md.FrameCount = smallInt(std::max(number(geometry, 1), 1));
        md.MaskKind = smallInt(std::max(number(geometry, 2), 0));
        const int words = WordCount(geometry, inner);
        md.BorderSize = smallInt(words >= 3 ? std::max(strictInteger(ExtractWord(3, geometry, inner)), 0) : 0);
        md.DrawFlags = smallInt(words >= 4 ? strictInteger(ExtractWord(4, geometry, inner)) : 1);
        bordersFromSize(md);
        add(md, true);
    }

    // Anything else: a bitmap file of its own when the name holds ".BMP".
    void plainBitmap(const String& section, const String& key, const String& value) {
        const String name = AnsiUpperCase(value);
        if (name.find(".BMP") == String::npos) return;
        std::unique_ptr<TBitmap> image = loadBitmap(*manager_, name, budget_);
        if (!image || image->Width() <= 0) return;
        makeSkinBitmap(image.get());
        TvMaskData md = newEntry(manager_, AnsiUpperCase(section), AnsiUpperCase(key), itisaBorder);
        plainGeometry(md, *image);
        md.ImageBitmap = image.release();
        add(md, true);
    }

    // Three frames and a mask below, borders a ninth and a sixth of the picture.
    static void plainGeometry(TvMaskData& md, TBitmap& image) {
        md.MaskKind = 1;
        md.FrameCount = 3;
        md.SrcRect = TRect{0, 0, image.Width(), image.Height()};
        md.LeftBorder = static_cast<std::int16_t>(image.Width() / 9);
        md.TopBorder = static_cast<std::int16_t>(image.Height() / 6);
        md.RightBorder = md.LeftBorder;
        md.BottomBorder = md.TopBorder;
        md.DrawFlags = 0;
    }

private:
    // Columns 2-5, 7-10, 12-15 and 17-20: left, top, right, bottom.
    static TRect rectangleAt(const String& value) {
        return TRect{strictInteger(columns(value, 2, 5)), strictInteger(columns(value, 7, 10)),
                     strictInteger(columns(value, 12, 15)), strictInteger(columns(value, 17, 20))};
    }

    TvSkinManager* manager_;
    double version_;
    ImageBudget budget_;
};

// ---- The manager's CommonSections as INI text over string lists

class CommonText {
public:
    explicit CommonText(TStringList* lines) : lines_(lines) {
        sections_.SetCaseSensitive(true);
        if (lines_) GetIniSections(lines_, &sections_);
    }
    ~CommonText() {
        for (int i = 0; i < sections_.Count(); ++i) delete sections_.Objects(i);
    }
    int count() const { return sections_.Count(); }
    String name(int index) const { return sections_.Strings(index); }
    std::vector<String> keys(const String& section) {
        TStringList keys;
        GetIniSection(section, &sections_, &keys);
        return keys.ToVector();
    }
    bool has(const String& section, const String& key) {
        return ReadIniString(lines_, &sections_, section, key, "\x01") != "\x01";
    }
    String text(const String& section, const String& key, const String& defaultValue) {
        return ReadIniString(lines_, &sections_, section, key, defaultValue);
    }
    std::int32_t integer(const String& section, const String& key, std::int32_t defaultValue) {
        return ReadIniInteger(lines_, &sections_, section, key, defaultValue);
    }

private:
    TStringList* lines_;
    TStringList sections_;
};

// ---- Sections

void prepareGradient(const String& data, TvGradArray& array, std::int32_t& percent, bool resetPercent) {
    array.clear();
    if (data.size() < 2) {
        if (resetPercent) percent = 0;
        return;
    }
    PrepareGradArray(data, array);
}

void copyNormalState(TvGeneralData& g) {
    TvGenState& n = g.Props[0];
    n.Color = g.Color;
    n.FontColor = g.FontColor;
    n.TCLeft = g.TCLeft;
    n.TCTop = g.TCTop;
    n.TCRight = g.TCRight;
    n.TCBottom = g.TCBottom;
    n.GradientPercent = g.GradientPercent;
    n.GradientData = g.GradientData;
    n.GradientArray = g.GradientArray;
    n.ImagePercent = g.ImagePercent;
    n.GlowColor = g.GlowColor;
    n.GlowSize = g.GlowSize;
    n.Transparency = g.Transparency;
}

void copyHotState(TvGeneralData& g) {
    if (g.StateCount < 2) {
        g.Props[1] = g.Props[0];
        return;
    }
    TvGenState& h = g.Props[1];
    h.Color = g.HotColor;
    h.FontColor = g.HotFontColor;
    h.TCLeft = g.HotTCLeft;
    h.TCTop = g.HotTCTop;
    h.TCRight = g.HotTCRight;
    h.TCBottom = g.HotTCBottom;
    h.GradientPercent = g.HotGradientPercent;
    h.GradientData = g.HotGradientData;
    h.GradientArray = g.HotGradientArray;
    h.ImagePercent = g.HotImagePercent;
    h.GlowColor = g.HotGlowColor;
    h.GlowSize = g.HotGlowSize;
    h.Transparency = g.HotTransparency;
}

// Without a hot state the hot fields stay empty.
void clearHotFields(TvGeneralData& g) {
    g.HotColor = g.HotFontColor = 0;
    g.HotTCLeft = g.HotTCTop = g.HotTCRight = g.HotTCBottom = 0;
    g.HotTransparency = g.HotGradientPercent = g.HotImagePercent = 0;
    g.HotGradientData.clear();
    g.HotGradientArray.clear();
    g.HotGlowColor = 0;
    g.HotGlowSize = 0;
}

void requireStates(const TvGeneralData& g) {
    if (g.StateCount < 1) throw EConvertError("Skin section " + g.SectionName + " has no states");
}

// The fields of one section from `integer` (key, fallback), `text` (key, fallback) and `flag`
// (key, fallback); `base` gives every fallback. The skin's own sections convert their COLOR, GCOL
// and HGCOL values and take a gradient text shorter than 2 as no gradient percent; the common
// sections do neither.
template <typename Integer, typename Text, typename Flag>
TvGeneralData readFields(const String& name, const TvGeneralData& base, Integer integer, Text text, Flag flag,
                         bool ownSection) {
    TvGeneralData g;
    g.SectionName = name;
    auto color = [&](const char* key, TColor fallback) {
        const TColor value = integer(key, fallback);
        return ownSection ? ColorToRGB(value) : value;
    };
    g.StateCount = integer("STATES", base.StateCount);
    requireStates(g);
    g.Color = color("COLOR", base.Color);
    g.FontColor = integer("FONTCOLOR", base.FontColor);
    g.TCLeft = integer("TCLEFT", base.TCLeft);
    g.TCTop = integer("TCTOP", base.TCTop);
    g.TCRight = integer("TCRIGHT", base.TCRight);
    g.TCBottom = integer("TCBOTTOM", base.TCBottom);
    g.Transparency = integer("TRANSPARENCY", base.Transparency);
    g.GradientPercent = integer("GRADIENTPERCENT", base.GradientPercent);
    g.GradientData = text("GRADIENTDATA", base.GradientData);
    prepareGradient(g.GradientData, g.GradientArray, g.GradientPercent, ownSection);
    g.ImagePercent = integer("IMAGEPERCENT", base.ImagePercent);
    g.Glow = integer("GLOW", 0);
    // A glow reaches at most its image's borders outside the control: a negative margin would
    // widen it without end.
    g.GlowMargin = std::max(integer("GLOWMARGIN", 0), 0);
    g.GiveOwnFont = flag("GIVEOWNFONT", base.GiveOwnFont);
    g.ReservedBoolean = flag("RESERVEDBOOLEAN", base.ReservedBoolean);
    g.ShowFocus = flag("SHOWFOCUS", base.ShowFocus);
    g.FadingEnabled = flag("FADINGENABLED", base.FadingEnabled);
    g.FadingIterations = integer("FADINGITERATIONS", base.FadingIterations);
    g.GlowColor = color("GCOL", base.GlowColor);
    g.GlowSize = static_cast<std::uint8_t>(integer("GSIZE", 0));
    if (g.StateCount >= 2) {
        g.HotColor = integer("HOTCOLOR", base.HotColor);
        g.HotFontColor = integer("HOTFONTCOLOR", base.HotFontColor);
        g.HotTCLeft = integer("HOTTCLEFT", base.HotTCLeft);
        g.HotTCTop = integer("HOTTCTOP", base.HotTCTop);
        g.HotTCRight = integer("HOTTCRIGHT", base.HotTCRight);
        g.HotTCBottom = integer("HOTTCBOTTOM", base.HotTCBottom);
        g.HotTransparency = integer("HOTTRANSPARENCY", base.HotTransparency);
        g.HotGradientPercent = integer("HOTGRADIENTPERCENT", base.HotGradientPercent);
        g.HotGradientData = text("HOTGRADIENTDATA", base.HotGradientData);
        prepareGradient(g.HotGradientData, g.HotGradientArray, g.HotGradientPercent, ownSection);
        g.HotImagePercent = integer("HOTIMAGEPERCENT", base.HotImagePercent);
        g.HotGlowColor = color("HGCOL", base.HotGlowColor);
        g.HotGlowSize = static_cast<std::uint8_t>(integer("HGSIZE", 0));
    } else {
        clearHotFields(g);
    }
    copyNormalState(g);
    copyHotState(g);
    return g;
}

// A section of the skin: each key from the section or its parents, else the default.
TvGeneralData readSection(const OptionsReader& o, const String& s) {
    const TvGeneralData defaults;
    TvGeneralData g = readFields(
        s, defaults, [&](const char* key, std::int32_t fallback) { return o.inheritedInteger(s, key, fallback); },
        [&](const char* key, const String& fallback) { return o.inheritedText(s, key, fallback); },
        [&](const char* key, bool) { return o.inheritedFlag(s, key); }, true);
    g.ParentSection = o.text(s, "PARENTCLASS", "");
    return g;
}

// A section of CommonSections: its own keys, else its parent's fields, else the defaults.
TvGeneralData readCommonSection(CommonText& c, const String& s, const TvGeneralData* parent) {
    const TvGeneralData defaults;
    TvGeneralData g = readFields(
        s, parent ? *parent : defaults,
        [&](const char* key, std::int32_t fallback) { return c.integer(s, key, fallback); },
        [&](const char* key, const String& fallback) { return c.has(s, key) ? c.text(s, key, "") : fallback; },
        [&](const char* key, bool fallback) {
            const String value = UpperCase(c.text(s, key, "?"));
            return value == "?" ? fallback : value == "1" || value == "TRUE";
        },
        false);
    g.ParentSection = AnsiUpperCase(c.text(s, "PARENTCLASS", "-1"));
    return g;
}

}  // namespace

// ---- The options text

TvSkinOptions::TvSkinOptions(const TStrings& lines) {
    Section* current = nullptr;
    for (int i = 0; i < lines.Count(); ++i) {
        const String line = Trim(lines.Strings(i));
        if (line.empty() || line[0] == ';') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const String name = line.substr(1, line.size() - 2);
            const auto [at, added] = index_.emplace(name, sections_.size());
            if (added) {
                order_.push_back(name);
                sections_.emplace_back();
            }
            current = &sections_[at->second];
            continue;
        }
        if (!current) continue;
        const std::size_t equals = line.find('=');
        const String key = equals == String::npos ? line : Trim(line.substr(0, equals));
        const String value = equals == String::npos ? String() : Trim(line.substr(equals + 1));
        if (current->index.emplace(key, current->keys.size()).second) {
            current->keys.push_back(key);
            current->values.push_back(value);
        }
    }
}

const TvSkinOptions::Section* TvSkinOptions::section(const String& name) const {
    const auto at = index_.find(name);
    return at == index_.end() ? nullptr : &sections_[at->second];
}

const std::vector<String>& TvSkinOptions::Keys(const String& name) const {
    static const std::vector<String> none;
    const Section* s = section(name);
    return s ? s->keys : none;
}

bool TvSkinOptions::Find(const String& sectionName, const String& key, String& value) const {
    const Section* s = section(sectionName);
    if (!s) return false;
    const auto at = s->index.find(key);
    if (at == s->index.end()) return false;
    value = s->values[at->second];
    return true;
}

String TvSkinOptions::ReadString(const String& sectionName, const String& key, const String& defaultValue) const {
    String value;
    return Find(sectionName, key, value) ? value : defaultValue;
}

// ---- Images

void TvSkinManager::LoadAllMasks() {
    FreeBitmaps();
    const double version = SkinFile ? OptionsReader(*SkinFile).version() : skinData_->SkinVersion;
    ImageReader reader(this, version);
    if (SkinFile) {
        const OptionsReader o(*SkinFile);
        const String masterName = o.text(kGlobalInfo, "MASTERBITMAP", "");
        if (!masterName.empty() && loadSkinFile(*this, masterName, [&](TStream& stream) {
                reader.budget().admitHeader(stream, masterName);
                masterBitmap_->LoadFromStream(&stream);
            }))
            reader.budget().charge(*masterBitmap_, masterName);
        makeSkinBitmap(masterBitmap_.get());
        masterBitmap_->SetTransparent(true);
        masterBitmap_->SetTransparentColor(static_cast<TColor>(0xFF00FF));

        for (const String& section : SkinFile->Sections())
            for (const String& key : SkinFile->Keys(section)) {
                if (section == kGlobalInfo && key == "MASTERBITMAP") continue;
                const String value = o.text(section, key, "");
                if (value.empty()) continue;
                switch (value[0]) {
                case '!': reader.ownImage(section, key, value); continue;
                case '@': reader.glyph(section, key, value); continue;
                case '^': reader.border(section, key, value); continue;
                case '~': reader.texture(section, key, value); continue;
                default: break;
                }
                if (value.find('#') != String::npos) reader.numbered(section, key, value);
                else reader.plainBitmap(section, key, value);
            }
    }

    CommonText common(commonSections_.get());
    for (int i = 0; i < common.count(); ++i) {
        const String section = common.name(i);
        if (AnsiUpperCase(section) == kGlobalInfo) continue;
        for (const String& key : common.keys(section)) {
            const String value = common.text(section, key, "-");
            if (!masterBitmap_->Empty() && value.find('#') != String::npos) {
                reader.numbered(section, key, value);
                continue;
            }
            const String name = AnsiUpperCase(value);
            if (name.find(".BMP") == String::npos) continue;
            const String path = FindFileIgnoringCase(name.find(':') == String::npos ? skinData_->SkinFolder + name : name);
            if (path.empty() || !FileExists(path)) continue;
            auto image = std::make_unique<TBitmap>();
            {
                TFileStream file(path, fmOpenRead | fmShareDenyWrite);
                reader.budget().admitHeader(file, name);
                image->LoadFromStream(&file);
            }
            reader.budget().charge(*image, name);
            if (image->Width() < 1) continue;
            makeSkinBitmap(image.get());
            TvMaskData md = newEntry(this, AnsiUpperCase(section), AnsiUpperCase(key), itisaBorder);
            // The common sections give no geometry; the entry takes that of the skin's own plain
            // bitmaps.
            ImageReader::plainGeometry(md, *image);
            md.ImageBitmap = image.release();
            reader.add(md);
        }
    }
}

// ---- Textures

void TvSkinManager::LoadAllPatterns() {
    FreeJpegs();
    // A JPEG is measured when read and decoded when drawn: it is counted by its size at once.
    ImageBudget budget(heldPictureBytes(*this));
    auto addJpeg = [&](std::unique_ptr<TJPEGImage> jpeg, const String& section, const String& key, bool small) {
        const std::int64_t pixels = std::int64_t(jpeg->Width()) * jpeg->Height();
        if (jpeg->Width() <= 0 || pixels > kJpegPixelCap) return;
        budget.charge(*jpeg, section + "/" + key);
        if (small && pixels < kJpegBitmapLimit) {
            auto bitmap = std::make_unique<TBitmap>();
            bitmap->Assign(jpeg->Bitmap());
            makeSkinBitmap(bitmap.get());
            TvMaskData md = newEntry(this, section, key, itisaTexture);
            md.FrameCount = 1;
            md.ImageBitmap = bitmap.release();
            if (skinImages_.size() >= kMaxEntries) {
                delete md.ImageBitmap;
                throw EConvertError("The skin has too many images");
            }
            skinImages_.push_back(md);
            return;
        }
        TvPatternData pattern;
        pattern.Image = jpeg.release();
        pattern.SectionName = section;
        pattern.KeyName = key;
        skinTextures_.push_back(pattern);
    };
    auto isJpeg = [](const String& name) {
        return name.find(".JPG") != String::npos || name.find(".JPEG") != String::npos;
    };

    if (SkinFile) {
        const OptionsReader o(*SkinFile);
        for (const String& section : SkinFile->Sections())
            for (const String& key : SkinFile->Keys(section)) {
                const String name = AnsiUpperCase(o.text(section, key, "-"));
                if (!isJpeg(name)) continue;
                auto jpeg = std::make_unique<TJPEGImage>();
                if (!loadSkinFile(*this, name, [&](TStream& stream) { jpeg->LoadFromStream(&stream); })) continue;
                addJpeg(std::move(jpeg), AnsiUpperCase(section), AnsiUpperCase(key), true);
            }
    }

    CommonText common(commonSections_.get());
    for (int i = 0; i < common.count(); ++i) {
        const String section = common.name(i);
        for (const String& key : common.keys(section)) {
            const String name = AnsiUpperCase(common.text(section, key, "-"));
            if (!isJpeg(name)) continue;
            const String path = FindFileIgnoringCase(name.find(':') == String::npos ? skinData_->SkinFolder + name : name);
            if (path.empty() || !FileExists(path)) continue;
            auto jpeg = std::make_unique<TJPEGImage>();
            jpeg->LoadFromFile(path);
            addJpeg(std::move(jpeg), AnsiUpperCase(section), AnsiUpperCase(key), false);
        }
    }
}

// ---- Sections

void TvSkinManager::LoadAllGeneralData() {
    if (SkinFile) {
        const OptionsReader o(*SkinFile);
        TvSkinData& d = *skinData_;
        auto i16 = [](std::int32_t v) { return static_cast<std::int16_t>(v); };
        // The frame, caption, caption-button and text-shadow measures.
        auto measure = [&](std::int32_t v) { return i16(std::clamp(v, -kMaxFormMeasure, kMaxFormMeasure)); };
        d.SkinVersion = o.version();
        d.Author = o.text(kGlobalInfo, "AUTHOR", "");
        d.Description = o.text(kGlobalInfo, "DESCRIPTION", "");
        d.Shadow1Color = o.integer(kGlobalInfo, "SHADOW1COLOR", 0);
        d.Shadow1Offset = measure(strictInteger(o.text(kGlobalInfo, "SHADOW1OFFSET", "0")));
        d.Shadow1Blur = measure(strictInteger(o.text(kGlobalInfo, "SHADOW1BLUR", "-1")));
        d.Shadow1Transparency = i16(strictInteger(o.text(kGlobalInfo, "SHADOW1TRANSPARENCY", "0")));
        d.BorderWidth = measure(o.integer(kGlobalInfo, "BORDERWIDTH", 4));
        d.TitleHeight = measure(o.integer(kGlobalInfo, "TITLEHEIGHT", 30));
        if (d.TitleHeight == 0) d.TitleHeight = 30;
        d.MaxHeight = measure(o.integer(kGlobalInfo, "MAXHEIGHT", 0));
        if (d.MaxHeight == 0) d.MaxHeight = d.TitleHeight;
        d.FormOffset = measure(o.integer(kGlobalInfo, "FORMOFFSET", GetSystemMetrics(SM_CXFRAME)));
        d.AlignOffset = measure(o.integer(kGlobalInfo, "ALIGNOFFSET", 0));
        d.CenterOffset = measure(o.integer(kGlobalInfo, "CENTEROFFSET", 0));
        d.BorderMode = i16(o.integer(kGlobalInfo, "BORDERMODE", 0));
        d.BorderColor = o.integer(kGlobalInfo, "BORDERCOLOR", 0);
        d.BISpace = measure(o.integer(kGlobalInfo, "BISPACE", 0));
        d.BIVAlign = i16(o.integer(kGlobalInfo, "BIVALIGN", 0));
        d.BIRight = measure(o.integer(kGlobalInfo, "BIRIGHT", 0));
        d.BILeft = measure(o.integer(kGlobalInfo, "BILEFT", 0));
        d.BITop = measure(o.integer(kGlobalInfo, "BITOP", 0));
        d.BIKeepHue = i16(o.integer(kGlobalInfo, "BIKEEPHUE", 0));
        // The title buttons' glow margins, as the sections' ones, are never negative.
        auto margin = [&](const char* key) {
            return i16(std::clamp(strictInteger(o.text(kGlobalInfo, key, "0")), 0, kMaxFormMeasure));
        };
        d.BICloseGlow = i16(strictInteger(o.text(kGlobalInfo, "BICONCLOSEGLOW", "0")));
        d.BICloseGlowMargin = margin("BICONCLOSEGLOWMARGIN");
        d.BIMaxGlow = i16(strictInteger(o.text(kGlobalInfo, "BICONMAXGLOW", "0")));
        d.BIMaxGlowMargin = margin("BICONMAXGLOWMARGIN");
        d.BIMinGlow = i16(strictInteger(o.text(kGlobalInfo, "BICONMINGLOW", "0")));
        d.BIMinGlowMargin = margin("BICONMINGLOWMARGIN");
        d.AeroBlur = o.integer(kGlobalInfo, "AEROBLUR", 0) != 0;
        d.ExtShadow = o.integer(kGlobalInfo, "EXTSHADOW", 0);
        CheckVersion();

        skinSections_.clear();
        if (SkinFile->Sections().size() > kMaxEntries) throw EConvertError("The skin has too many sections");
        for (const String& section : SkinFile->Sections()) skinSections_.push_back(readSection(o, section));
    }

    CommonText common(commonSections_.get());
    for (int i = 0; i < common.count(); ++i) {
        const String section = common.name(i);
        if (GetSkinIndex(section) >= 0) continue;
        const String parentName = AnsiUpperCase(common.text(section, "PARENTCLASS", "-1"));
        const TvGeneralData* parent = nullptr;
        for (const TvGeneralData& s : skinSections_)
            if (AnsiUpperCase(s.SectionName) == parentName) {
                parent = &s;
                break;
            }
        TvGeneralData g = readCommonSection(common, section, parent);
        if (skinSections_.size() >= kMaxEntries) throw EConvertError("The skin has too many sections");
        skinSections_.push_back(std::move(g));
    }

    InitMaskIndexes();
    ChangeSkinHue(this, hueOffset_);
    ChangeSkinSaturation(this, saturation_);
}

// ---- A whole skin read at once

void TvSkinManager::exchangeSkin(LoadedSkin& other) {
    std::swap(skinData_, other.data);
    std::swap(skinImages_, other.images);
    std::swap(skinTextures_, other.textures);
    std::swap(skinSections_, other.sections);
    std::swap(ConstData, other.cache);
    std::swap(masterBitmap_, other.master);
    std::swap(shadowTemplateActive_, other.shadowActive);
    std::swap(shadowTemplateInactive_, other.shadowInactive);
    std::swap(FormShadowSize, other.shadowSize);
    std::swap(SkinIsPacked, other.packed);
}

void TvSkinManager::freeSkin(LoadedSkin& skin) {
    while (!skin.images.empty()) {
        delete skin.images.back().ImageBitmap;
        skin.images.pop_back();
    }
    while (!skin.textures.empty()) {
        delete skin.textures.back().Image;
        skin.textures.pop_back();
    }
}

void TvSkinManager::readSkin(bool packed, const String& folder) {
    LoadedSkin previous;
    previous.data = std::make_unique<TvSkinData>();
    previous.master = std::make_unique<TBitmap>();
    previous.shadowActive = std::make_unique<TBitmap>();
    previous.shadowInactive = std::make_unique<TBitmap>();
    exchangeSkin(previous);
    // The fresh skin is applied or not as the one it replaces.
    skinData_->SkinActive = previous.data->SkinActive;
    skinData_->SkinFolder = folder;
    SkinIsPacked = packed;
    try {
        skinData_->SkinVersion = OptionsReader(*SkinFile).version();
        CheckVersion();
        LoadAllMasks();
        LoadAllPatterns();
        LoadAllGeneralData();
        InitConstantIndexes();
    } catch (...) {
        exchangeSkin(previous);
        freeSkin(previous);
        throw;
    }
    freeSkin(previous);
}
