// Fonts: LOGFONT objects, face resolution through fontconfig, glyphs and metrics from FreeType,
// the fixed-metric test face and the symbol faces.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SYNTHESIS_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <numbers>
#include <unordered_map>

#include "platform/win/FontFace.h"
#include "platform/win/GdiObjects.h"
#include "platform/win/GdiRaster.h"
#include "platform/win/GdiSymbols.h"
#include "platform/win/LeakChecker.h"

namespace gdi {

namespace {

// Recursive, because resolveFace takes the lock itself and may be called by code that already
// holds a FontLock; a plain mutex would deadlock there. Being a function-local static, it exists
// from its first use, whatever the order of static construction.
std::recursive_mutex& fontMutex() {
    static std::recursive_mutex m;
    return m;
}

// Folds case byte by byte for name comparison. The cast to unsigned char is needed because
// std::tolower is undefined for negative values, which the bytes of non-ASCII names are where char
// is signed.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// ---- FreeType and fontconfig ----

// The library lives as long as the process: faces held by font objects may be released during
// static destruction, after any other static would have gone.
FT_Library freeType() {
    // The initialiser runs once, even with several threads arriving together. If FreeType fails to
    // start, null is kept for good, and OutlineFace::open checks for it.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        {
#if defined(QUAYMOR_LEAK_CHECKER)
            // What fontconfig's start-up keeps until FcFini is reached by no pointer the leak
            // checker can follow; a check between inputs of a fuzzer would take it for a leak.
            // Only the start-up is exempt: a pattern a caller forgets is still reported.
            __lsan::ScopedDisabler startUp;
#endif
            // Fontconfig is started here too, so a call to freeType() is enough to make both
            // libraries ready.
            FcInit();
        }
        // Fontconfig keeps caches of its own; releasing them at exit keeps leak checkers quiet.
        std::atexit([] { FcFini(); });
        return lib;
    }();
    return library;
}

// Result of a font search. The bold and italic flags describe the file that was found, not the
// style asked for; OutlineFace::open compares the two to decide what has to be synthesised.
struct FontFile {
    std::string path;
    int index = 0;
    bool bold = false;
    bool italic = false;
    bool found = false;
};

// Asks fontconfig for the closest installed file and remembers the answer per family and style.
// The static cache has no lock of its own: it relies on the FontLock that resolveFace holds while
// opening a face.
FontFile findFontFile(const std::string& family, bool bold, bool italic) {
    static std::map<std::string, FontFile> cache;
    std::string key = family;
    // Two letters after a bar keep the four styles apart: "Liberation Sans" in bold italic becomes
    // "Liberation Sans|bi", in regular "Liberation Sans|rn".
    key += bold ? "|b" : "|r";
    key += italic ? 'i' : 'n';
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // Called for its side effect: fontconfig has to be initialised before the first pattern is
    // made.
    freeType();
    FontFile out;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Fontconfig expects both substitutions, in this order, before a match: the first applies the
    // configured aliases and rules, the second fills in properties still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* file = nullptr;
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        // The string returned belongs to the match pattern, so it is copied into out.path before
        // that pattern is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            out.path = reinterpret_cast<const char*>(file);
            out.found = true;
        }
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
        // Demibold files count as bold, in step with open, which treats FW_SEMIBOLD and heavier as
        // a request for bold. Such a file is therefore not thickened a second time.
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch) out.bold = weight >= FC_WEIGHT_DEMIBOLD;
        // Oblique counts as italic too, so a file that already slants gets no extra shear.
        if (FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch) out.italic = slant != FC_SLANT_ROMAN;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    // A failed search is stored as well, with found left false, so the same missing family is not
    // looked up again.
    cache[key] = out;
    return out;
}

// The installed face standing in for a face name the programs ask for, and how wide it is set.
struct StandIn {
    // Name handed to fontconfig, which may still answer with another installed family.
    std::string family;
    // Horizontal size over vertical size. The dialog faces of the windows ("MS Sans Serif",
    // Tahoma and their aliases) are narrower designs than the Arial-metric stand-in at the same
    // height: set at full width, Liberation Sans takes a tenth more room than the windows were laid
    // out for, and their longest captions are cut at the control's edge. At 8 points (11 pixels)
    // the stand-in is set 10 pixels wide, which keeps the character height and the line height
    // and gives the texts back the width they were designed in.
    double widthFactor = 1.0;
    // Character heights (pixels) up to which text is drawn unsmoothed, as the bitmap face stood in
    // for draws it: every pixel of a character then has the text's colour.
    int unsmoothedUpTo = 0;
};

// Used by setUp to scale the horizontal em only: 11 pixels times 10/11 gives 10, while the
// vertical em stays 11.
constexpr double dialogFaceWidth = 10.0 / 11.0;
// The dialog faces' bitmap sizes end at 10 points.
constexpr int dialogFaceBitmapHeight = 13;

// Maps a requested name, regardless of case, to an installed family. A known name wins; an empty
// name is decided by pitch and family; an unknown name is passed on as it is, leaving the choice
// to fontconfig.
StandIn standInFor(const std::string& face, BYTE pitchAndFamily) {
    static const StandIn dialogFace{"Liberation Sans", dialogFaceWidth, dialogFaceBitmapHeight};
    // Entries that give only a family keep the defaults: full width, and no size below which
    // smoothing is switched off.
    static const std::map<std::string, StandIn> map = {
        {"ms sans serif", dialogFace},
        {"tahoma", dialogFace},
        {"ms shell dlg", dialogFace},
        {"ms shell dlg 2", dialogFace},
        {"microsoft sans serif", dialogFace},
        {"segoe ui", {"Liberation Sans"}},
        {"system", {"Liberation Sans"}},
        {"arial", {"Liberation Sans"}},
        {"verdana", {"DejaVu Sans"}},
        {"courier new", {"DejaVu Sans Mono"}},
        {"fixedsys", {"DejaVu Sans Mono"}},
        {"courier", {"DejaVu Sans Mono"}},
        {"terminal", {"DejaVu Sans Mono"}},
        {"lucida console", {"DejaVu Sans Mono"}},
        {"times new roman", {"Liberation Serif"}}};
    const std::string key = lower(face);
    if (auto it = map.find(key); it != map.end()) return it->second;
    if (key.empty()) {
        // The low two bits hold the pitch and the high four the family. Fixed pitch is tested
        // first, so 0x11 (fixed and roman) yields the monospaced face, not the serif one.
        if ((pitchAndFamily & 0x03) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN) return {"DejaVu Sans Mono"};
        if ((pitchAndFamily & 0xF0) == FF_ROMAN) return {"Liberation Serif"};
        return {"Liberation Sans"};
    }
    return {face};
}

// lfEscapement counts tenths of a degree: 900 is 90 degrees, or pi/2.
double escapementAngle(const LOGFONT& lf) { return lf.lfEscapement / 10.0 * std::numbers::pi / 180.0; }

// Fills the metrics that follow from the LOGFONT alone; heights, widths and the pitch byte are
// left to each face. A weight of 0 is reported as 400.
void commonMetrics(TEXTMETRIC& tm, const LOGFONT& lf) {
    tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm.tmItalic = lf.lfItalic ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    // DEFAULT_CHARSET is a request to choose, not a character set a resolved font can report, so
    // it is turned into ANSI_CHARSET.
    tm.tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    // Where char is signed this is stored as -1, so readers must convert it to unsigned char
    // before comparing.
    tm.tmLastChar = static_cast<char>(0xFF);
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
}

// Coverage of a region given relative to the pen position.
GlyphImage imageOf(const Region& r) {
    GlyphImage g;
    // An empty region yields a 0 by 0 image with no coverage, the same form blank characters have.
    if (r.empty()) return g;
    // Only the bounding box is stored, and its corner becomes the glyph's offset from the pen. A
    // region from (1,-11) to (7,0) gives left 1, top -11 and 6 by 11 bytes.
    const TRect box = r.box();
    g.left = box.Left;
    g.top = box.Top;
    g.width = box.Width();
    g.height = box.Height();
    g.coverage.assign(static_cast<std::size_t>(g.width) * g.height, 0);
    for (const auto& rc : r.rects())
        for (std::int32_t y = rc.Top; y < rc.Bottom; ++y)
            for (std::int32_t x = rc.Left; x < rc.Right; ++x)
                g.coverage[static_cast<std::size_t>(y - box.Top) * g.width + (x - box.Left)] = 255;
    return g;
}

// A rectangle relative to the pen, rotated counter-clockwise by angle around the pen.
Region rotatedRect(double x0, double y0, double x1, double y1, double angle) {
    // Without rotation the corners are just rounded to whole pixels, which skips the polygon path
    // and keeps the test face's boxes exact.
    if (angle == 0) {
        return Region(TRect(static_cast<std::int32_t>(std::lround(x0)), static_cast<std::int32_t>(std::lround(y0)),
                            static_cast<std::int32_t>(std::lround(x1)), static_cast<std::int32_t>(std::lround(y1))));
    }
    const double c = std::cos(angle), s = std::sin(angle);
    // The signs are those for y pointing down: at 90 degrees the point (1,0) goes to (0,-1),
    // straight up on the screen, so positive angles turn counter-clockwise.
    auto rot = [&](double x, double y) { return PointF{x * c + y * s, -x * s + y * c}; };
    return polygonRegion({{rot(x0, y0), rot(x1, y0), rot(x1, y1), rot(x0, y1)}}, 1);
}

// Characters with no ink: control characters, space, DEL, the range 0x80 to 0x9F and the no-break
// space. They get an empty glyph, but their advance is worked out separately.
bool isBlank(char32_t ch) { return ch <= 0x20 || ch == 0xA0 || (ch >= 0x7F && ch < 0xA0); }

// ---- The fixed-metric test face ----

class FixedFace final : public FontFace {
public:
    // Derives all numbers from the LOGFONT without opening a font file. Positive and negative
    // heights mean the same here, and zero means 16: that gives width 8, ascent 12 and descent 4.
    explicit FixedFace(const LOGFONT& lf, const std::string& name) {
        lf_ = lf;
        faceName_ = name;
        angle_ = escapementAngle(lf);
        const std::int32_t h = lf.lfHeight < 0 ? -lf.lfHeight : (lf.lfHeight > 0 ? lf.lfHeight : 16);
        width_ = lf.lfWidth > 0 ? lf.lfWidth : std::max(1, h / 2);
        // Subtracting the rounded-down quarter keeps ascent plus descent equal to the height: for
        // 11 it is 9 and 2.
        ascent_ = h - h / 4;
        commonMetrics(metrics_, lf);
        metrics_.tmHeight = h;
        metrics_.tmAscent = ascent_;
        metrics_.tmDescent = h / 4;
        metrics_.tmAveCharWidth = width_;
        metrics_.tmMaxCharWidth = width_;
        // TMPF_FIXED_PITCH is left out on purpose, since the set bit would report variable pitch.
        metrics_.tmPitchAndFamily = TMPF_TRUETYPE | TMPF_VECTOR | FF_MODERN;
        underlineOffset = 1;
        strikeOffset = -ascent_ / 2;
    }
    std::int32_t advance(char32_t) override { return width_; }
    // Builds a glyph on first use and keeps it. The returned reference survives later insertions,
    // because unordered_map does not move its elements, but it lasts only as long as the face.
    // Call it under a FontLock, as it changes the map.
    const GlyphImage& glyph(char32_t ch) override {
        auto it = glyphs_.find(ch);
        if (it != glyphs_.end()) return it->second;
        GlyphImage g;
        if (!isBlank(ch)) {
            // A solid box: columns 1 .. width-2, rows from ascent-1 above the baseline down to it.
            const double x0 = width_ >= 3 ? 1 : 0, x1 = width_ >= 3 ? width_ - 1 : width_;
            // With width 8 and ascent 12 the box runs from (1,-11) to (7,0), right and bottom
            // excluded: 6 columns by 11 rows. Widths below 3 fill the whole cell, as trimming both
            // sides would leave nothing.
            g = imageOf(rotatedRect(x0, -(ascent_ - 1), x1, 0, angle_));
        }
        return glyphs_.emplace(ch, std::move(g)).first->second;
    }

private:
    std::int32_t width_ = 8;
    std::int32_t ascent_ = 12;
    std::unordered_map<char32_t, GlyphImage> glyphs_;
};

// ---- Symbol faces ----

class SymbolFace final : public FontFace {
public:
    // Each character gets a square cell standing on the baseline, so ascent equals height and
    // descent is 0. Width and escapement from the LOGFONT play no part in the pictures.
    SymbolFace(const LOGFONT& lf, const std::string& name) {
        lf_ = lf;
        faceName_ = name;
        size_ = lf.lfHeight < 0 ? -lf.lfHeight : (lf.lfHeight > 0 ? lf.lfHeight : 16);
        commonMetrics(metrics_, lf);
        metrics_.tmHeight = size_;
        metrics_.tmAscent = size_;
        metrics_.tmDescent = 0;
        metrics_.tmAveCharWidth = size_;
        metrics_.tmMaxCharWidth = size_;
        metrics_.tmPitchAndFamily = TMPF_TRUETYPE | TMPF_VECTOR | FF_DECORATIVE;
        // Must follow commonMetrics, which has just written the character set from the LOGFONT.
        metrics_.tmCharSet = SYMBOL_CHARSET;
    }
    std::int32_t advance(char32_t) override { return size_; }
    const GlyphImage& glyph(char32_t ch) override {
        auto it = glyphs_.find(ch);
        if (it != glyphs_.end()) return it->second;
        // A character without a picture gets an empty glyph, yet still advances by a full cell.
        const Symbol s = symbolForChar(ch);
        GlyphImage g = s == Symbol::None ? GlyphImage{} : imageOf(symbolRegion(s, TRect(0, -size_, size_, 0)));
        return glyphs_.emplace(ch, std::move(g)).first->second;
    }

private:
    std::int32_t size_ = 16;
    std::unordered_map<char32_t, GlyphImage> glyphs_;
};

// ---- Outline faces ----

class OutlineFace final : public FontFace {
public:
    // Opens the font in steps that depend on each other: width factor and synthesis flags are set
    // before setUp reads them, and the smoothing decision comes after it because it needs
    // emPixels_. A null result makes resolveFace fall back to the fixed face.
    static std::shared_ptr<FontFace> open(const LOGFONT& lf, const std::string& name) {
        const bool bold = lf.lfWeight >= FW_SEMIBOLD;
        const StandIn standIn = standInFor(name, lf.lfPitchAndFamily);
        const FontFile file = findFontFile(standIn.family, bold, lf.lfItalic != 0);
        if (!file.found || !freeType()) return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Face(freeType(), file.path.c_str(), file.index, &face) != 0) return nullptr;
        // The constructor is private, so make_shared cannot be used. From here the object owns the
        // FreeType face, and its destructor releases it.
        auto f = std::shared_ptr<OutlineFace>(new OutlineFace(face, lf, name));
        f->widthFactor_ = standIn.widthFactor;
        f->embolden_ = bold && !file.bold;
        f->oblique_ = lf.lfItalic && !file.italic;
        f->setUp();
        const bool smoothingAsked = lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY;
        // The limit is compared with the em height, after a cell height has been converted. Tahoma
        // at -11 is drawn unsmoothed, at -14 smoothed, and at -11 with ANTIALIASED_QUALITY
        // smoothed as well.
        f->unsmoothed_ = f->mono_ || (!smoothingAsked && f->emPixels_ <= standIn.unsmoothedUpTo);
        return f;
    }
    ~OutlineFace() override { FT_Done_Face(face_); }
    // A copy would release the same FreeType face twice.
    OutlineFace(const OutlineFace&) = delete;
    OutlineFace& operator=(const OutlineFace&) = delete;

    // Measures along the baseline, unrotated, whatever the escapement. A character that fails to
    // load is cached with advance 0.
    std::int32_t advance(char32_t ch) override {
        auto it = advances_.find(ch);
        if (it != advances_.end()) return it->second;
        std::int32_t adv = 0;
        if (ch >= 0x20 && ch != 0x7F) {
            // Clears the matrix that render leaves on the shared face; FreeType applies it to the
            // advance as well, so rotated text would otherwise measure wrongly.
            FT_Set_Transform(face_, nullptr, nullptr);
            if (FT_Load_Char(face_, ch, loadFlags()) == 0) {
                // FreeType counts in 1/64 pixel, and adding 32 rounds to the nearest pixel: 416
                // (6.5 pixels) becomes 448 >> 6 = 7.
                adv = static_cast<std::int32_t>((face_->glyph->advance.x + 32) >> 6);
                if (embolden_) ++adv;
            }
        }
        advances_[ch] = adv;
        return adv;
    }

    const GlyphImage& glyph(char32_t ch) override {
        auto it = glyphs_.find(ch);
        if (it != glyphs_.end()) return it->second;
        GlyphImage g;
        if (!isBlank(ch)) g = render(ch);
        return glyphs_.emplace(ch, std::move(g)).first->second;
    }

private:
    // Takes over the opened face and copies the request. Metrics are not usable until setUp has
    // run.
    OutlineFace(FT_Face face, const LOGFONT& lf, const std::string& name) : face_(face) {
        lf_ = lf;
        faceName_ = name;
        angle_ = escapementAngle(lf);
        mono_ = lf.lfQuality == NONANTIALIASED_QUALITY;
    }

    // Embedded bitmaps are skipped so that there is an outline to rotate, slant or thicken. The
    // target depends on mono_ and not on unsmoothed_, so small dialog text drawn without smoothing
    // keeps the advances of smoothed text.
    FT_Int32 loadFlags() const {
        return FT_LOAD_NO_BITMAP | (mono_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    }

    // Converts the requested height to an em size, sets it in FreeType and derives the metrics.
    // Needs widthFactor_ and embolden_ to be final.
    void setUp() {
        // The fallback avoids dividing by zero for a face that states no units per em.
        const double upm = face_->units_per_EM ? face_->units_per_EM : 2048;
        const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        const double winAscent = os2 && os2->usWinAscent ? os2->usWinAscent : face_->ascender;
        // The table's descent is positive, FreeType's descender negative below the baseline, hence
        // the minus sign. The table pointer may be null, so each use checks it first.
        const double winDescent = os2 && os2->usWinDescent ? os2->usWinDescent : -face_->descender;
        const std::int32_t requested = lf_.lfHeight;
        // For a font of 2000 units per em whose window ascent and descent add up to 2500, height
        // -20 gives an em of 20, while height 20 gives 20 * 2000 / 2500 = 16.
        double em;
        // Negative heights give the character (em) height, positive the cell height, zero the default cell.
        if (requested < 0) em = -requested;
        else em = (requested > 0 ? requested : 16) * upm / (winAscent + winDescent);
        emPixels_ = em;
        double xEm = em * widthFactor_;
        if (lf_.lfWidth > 0 && os2 && os2->xAvgCharWidth > 0) xEm = lf_.lfWidth * upm / os2->xAvgCharWidth;
        // Sizes are passed in 1/64 point; at 72 dots per inch a point is a pixel, so these are
        // pixel sizes.
        FT_Set_Char_Size(face_, static_cast<FT_F26Dot6>(std::lround(xEm * 64)), static_cast<FT_F26Dot6>(std::lround(em * 64)),
                         72, 72);
        const double scale = em / upm, xScale = xEm / upm;
        commonMetrics(metrics_, lf_);
        metrics_.tmAscent = static_cast<LONG>(std::lround(winAscent * scale));
        // For a cell height the descent is the remainder, so the total matches the request
        // exactly. At height 15, 11.5 and 3.5 would round to 12 and 4; the remainder gives 3.
        metrics_.tmDescent = requested > 0 ? requested - metrics_.tmAscent : static_cast<LONG>(std::lround(winDescent * scale));
        metrics_.tmHeight = metrics_.tmAscent + metrics_.tmDescent;
        metrics_.tmInternalLeading = std::max<LONG>(0, metrics_.tmHeight - static_cast<LONG>(std::lround(em)));
        const double lineGap = face_->height - (face_->ascender - face_->descender);
        // Only the part of the line gap that the window ascent and descent do not already cover. A
        // gap of 100 units, with 2450 against 2400 units of height, leaves 50.
        metrics_.tmExternalLeading =
            std::max<LONG>(0, static_cast<LONG>(std::lround((lineGap - ((winAscent + winDescent) - (face_->ascender - face_->descender))) * scale)));
        // Measuring 'x' instead works only because the character size has been set above.
        metrics_.tmAveCharWidth = os2 && os2->xAvgCharWidth ? static_cast<LONG>(std::lround(os2->xAvgCharWidth * xScale)) : advance('x');
        metrics_.tmMaxCharWidth = static_cast<LONG>(std::lround((face_->bbox.xMax - face_->bbox.xMin) * xScale));
        const bool fixed = FT_IS_FIXED_WIDTH(face_);
        // A family named in the request is reported back unchanged; only FF_DONTCARE is filled in
        // from the font.
        BYTE family = lf_.lfPitchAndFamily & 0xF0;
        if (family == FF_DONTCARE) family = fixed ? FF_MODERN : FF_SWISS;
        // The pitch bit set means variable pitch, as the window system defines it.
        metrics_.tmPitchAndFamily = static_cast<BYTE>(TMPF_TRUETYPE | TMPF_VECTOR | (fixed ? 0 : TMPF_FIXED_PITCH) | family);
        if (embolden_) {
            metrics_.tmAveCharWidth += 1;
            metrics_.tmMaxCharWidth += 1;
        }
        // FreeType gives the position with y upwards, so below the baseline is negative; the sign
        // is turned for offsets that grow downwards. Both values are kept at 1 pixel or more so
        // the line stays visible.
        underlineOffset = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(-face_->underline_position * scale)));
        underlineThickness = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(face_->underline_thickness * scale)));
        if (os2 && os2->yStrikeoutPosition) {
            strikeOffset = -static_cast<std::int32_t>(std::lround(os2->yStrikeoutPosition * scale));
            strikeThickness = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(os2->yStrikeoutSize * scale)));
        } else {
            // Without a strike-out position the line goes a third of the ascent above the
            // baseline, at -4 for an ascent of 12, with the default thickness of 1.
            strikeOffset = -metrics_.tmAscent / 3;
        }
    }

    // Loads, thickens and rasterises one character, then copies the pixels out. Any FreeType error
    // returns an empty image, which glyph caches. The matrix stays set on the face, which is why
    // advance resets it.
    GlyphImage render(char32_t ch) {
        GlyphImage g;
        // Rotation by the escapement, after a shear for synthesised italics (font units: y up).
        const double c = std::cos(angle_), s = std::sin(angle_), shear = oblique_ ? 0.2 : 0.0;
        // Fixed point with 65536 as 1, the product of the rotation and the shear. Unrotated
        // synthetic italics give xx 65536 and xy 13107, moving a point right by 0.2 pixel for each
        // pixel above the baseline.
        FT_Matrix m;
        m.xx = static_cast<FT_Fixed>(std::lround(c * 65536));
        m.xy = static_cast<FT_Fixed>(std::lround((c * shear - s) * 65536));
        m.yx = static_cast<FT_Fixed>(std::lround(s * 65536));
        m.yy = static_cast<FT_Fixed>(std::lround((s * shear + c) * 65536));
        FT_Set_Transform(face_, &m, nullptr);
        if (FT_Load_Char(face_, ch, loadFlags()) != 0) return g;
        FT_GlyphSlot slot = face_->glyph;
        // Has to come between loading and rendering, while the slot still holds an outline.
        if (embolden_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Embolden(slot);
        if (FT_Render_Glyph(slot, unsmoothed_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return g;
        const FT_Bitmap& bm = slot->bitmap;
        g.left = slot->bitmap_left;
        // bitmap_top measures upwards from the baseline to the first row: 9 becomes -9 with y
        // pointing down.
        g.top = -slot->bitmap_top;
        g.width = static_cast<std::int32_t>(bm.width);
        g.height = static_cast<std::int32_t>(bm.rows);
        // The pixels are copied because the slot's bitmap belongs to FreeType and is overwritten
        // by the next character loaded.
        g.coverage.assign(static_cast<std::size_t>(g.width) * g.height, 0);
        for (std::int32_t y = 0; y < g.height; ++y) {
            // Rows are stepped by pitch, not width: it is signed, may include padding, and covers
            // eight pixels per byte in a monochrome bitmap.
            const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            for (std::int32_t x = 0; x < g.width; ++x) {
                std::uint8_t v = 0;
                // One bit per pixel, leftmost in the highest bit: x = 10 reads byte 1, shifted
                // right by 5. Spreading it to 0 or 255 gives both render modes the same coverage
                // format.
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO) v = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
                else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) v = row[x];
                g.coverage[static_cast<std::size_t>(y) * g.width + x] = v;
            }
        }
        return g;
    }

    FT_Face face_;
    bool mono_ = false;        // asked for: glyphs and advances fitted to whole pixels
    bool unsmoothed_ = false;  // drawn without smoothing
    double emPixels_ = 0;
    bool embolden_ = false;
    bool oblique_ = false;
    double widthFactor_ = 1.0;
    std::unordered_map<char32_t, std::int32_t> advances_;
    std::unordered_map<char32_t, GlyphImage> glyphs_;
};

}  // namespace

FontLock::FontLock() { fontMutex().lock(); }
FontLock::~FontLock() { fontMutex().unlock(); }

// Returns one shared face per distinct LOGFONT. The cache keeps a strong reference and drops
// nothing, so a face and its glyphs stay alive after the fonts that used them are deleted.
std::shared_ptr<FontFace> resolveFace(const LOGFONT& requested) {
    FontLock lock;
    // Starts zeroed, and only the name's real characters are copied in. The bytes of the record
    // are the cache key, so leftovers after the terminator would otherwise make equal fonts look
    // different.
    LOGFONT lf;
    std::memcpy(static_cast<void*>(&lf), &requested, offsetof(LOGFONT, lfFaceName));
    // At most 31 bytes are copied, so the last one stays zero and the name is terminated even if
    // the caller's was not.
    std::memcpy(lf.lfFaceName, requested.lfFaceName, strnlen(requested.lfFaceName, LF_FACESIZE - 1));
    static std::map<std::string, std::shared_ptr<FontFace>> cache;
    const std::string key(reinterpret_cast<const char*>(&lf), sizeof(LOGFONT));
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const std::string name = lf.lfFaceName;
    const std::string lname = lower(name);
    std::shared_ptr<FontFace> face;
    if (lname == "quaymortestfixed") face = std::make_shared<FixedFace>(lf, name);
    else if (lname == "marlett" || lname == "webdings") face = std::make_shared<SymbolFace>(lf, name);
    else face = OutlineFace::open(lf, name);
    if (!face) face = std::make_shared<FixedFace>(lf, name);  // no font files at all: still measurable
    cache[key] = face;
    return face;
}

// Decodes greedily and recovers byte by byte: a bad sequence costs one U+FFFD and one byte, then
// decoding resumes at the next. E2 82 41 gives U+FFFD, U+FFFD and 'A'.
std::u32string decodeUtf8(const char* text, std::size_t bytes) {
    std::u32string out;
    // Enough without growing, since each code point uses up at least one byte.
    out.reserve(bytes);
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < bytes) {
        const unsigned char c = s[i];
        // Number of continuation bytes announced by the lead byte; -1 marks a stray continuation
        // byte or a value of 0xF8 and above.
        const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The shift leaves just the payload bits of the lead byte: mask 0x1F for two-byte
        // sequences, 0x0F for three and 0x07 for four.
        char32_t cp = extra == 0 ? c : static_cast<char32_t>(c & (0x3F >> extra));
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            // The bounds test comes first, so a sequence cut off at the end of the text is not
            // read past.
            if (i + static_cast<std::size_t>(k) >= bytes || (s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Picks the shortest form by value: 7 bits fit one byte, 11 two, 16 three, and the rest take four.
std::string encodeUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+20AC becomes E2 82 AC: the top 4 bits in the lead byte, then two groups of 6.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace gdi

using namespace gdi;

// Only stores the request; no font file is opened here, so an unknown face name does not make it
// fail. Only a null pointer is turned away at this point.
HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) return nullptr;
    auto f = std::make_shared<FontObj>();
    f->lf = *font;
    // The caller's name may fill the whole array, so the stored copy is terminated here.
    f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    return reinterpret_cast<HFONT>(registerObject(f));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, const char* face) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // The record starts zeroed and at most 31 bytes are copied, so the terminator is in place. A
    // null face leaves the name empty, and standInFor then chooses by pitch and family.
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}
