#pragma once
// Resolved fonts: what a LOGFONT becomes when text is measured or drawn. Internal to platform/win;
// FreeType and fontconfig stay inside Font.cpp.
//
// Three kinds of face exist: outline fonts found through fontconfig and rendered by FreeType;
// the fixed-metric test face "QuaymorTestFixed" (every character the same advance and a solid box
// as its glyph, so layout numbers in tests are exact); and the symbol faces "Marlett" and
// "Webdings", whose characters are the window pictures of GdiSymbols.h in square cells.
//
// Faces are shared between fonts with equal LOGFONTs; a global lock serialises their use.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/Gdi.h"

namespace gdi {

// Coverage of one glyph (0..255), placed relative to the pen position on the baseline
// (left and top in pixels, y downwards), already rotated by the font's escapement.
struct GlyphImage {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> coverage;
};

class FontFace {
public:
    virtual ~FontFace() = default;
    const TEXTMETRIC& metrics() const { return metrics_; }
    const LOGFONT& logFont() const { return lf_; }
    // The face name reported by GetTextFace: the name asked for.
    const std::string& faceName() const { return faceName_; }
    // Horizontal advance of a character in whole pixels, along the baseline.
    virtual std::int32_t advance(char32_t ch) = 0;
    virtual const GlyphImage& glyph(char32_t ch) = 0;
    // Escapement in radians, counter-clockwise.
    double angle() const { return angle_; }
    // Underline and strike-out: offset below the baseline (negative: above) and thickness.
    std::int32_t underlineOffset = 1;
    std::int32_t underlineThickness = 1;
    std::int32_t strikeOffset = -3;
    std::int32_t strikeThickness = 1;

protected:
    TEXTMETRIC metrics_;
    LOGFONT lf_;
    std::string faceName_;
    double angle_ = 0;
};

// The face for a font (shared, cached by its LOGFONT).
std::shared_ptr<FontFace> resolveFace(const LOGFONT& lf);

// The global lock of the text machinery.
class FontLock {
public:
    FontLock();
    ~FontLock();
    FontLock(const FontLock&) = delete;
    FontLock& operator=(const FontLock&) = delete;
};

// UTF-8 to code points; malformed bytes become U+FFFD, each.
std::u32string decodeUtf8(const char* text, std::size_t bytes);
std::string encodeUtf8(const std::u32string& text);

}  // namespace gdi
