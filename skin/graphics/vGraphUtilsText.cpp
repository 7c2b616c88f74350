// Text output, measuring and cutting, glow around text, button glyph layout and the small arrows
// of buttons.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "platform/win/Gdi.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vSkinManager.h"
#include "skin/graphics/vGraphUtils.h"

// Draws and measures text through GDI, places a button's glyph and caption, and paints small
// arrows. The `WriteText` functions first let `fitToText` adjust the caller's rectangle, while the
// `WriteTextEx` overloads draw in the rectangle they are given with colours from a skin section,
// putting contours under the text. The glow is made apart from GDI's own drawing: the text is
// drawn into an 8-bit mask, `Blur8` softens it, and the result is blended into the target's
// pixels. Lengths passed to GDI are byte counts of the string. Several functions leave the canvas
// font or brush changed, and they take the handle again after such a change before drawing on.
int vnDrawText(HDC dc, const String& text, TRect& r, UINT flags) {
    return DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
}

namespace {

// Drops the last whole character of a UTF-8 text.
void dropLastCharacter(String& text) {
    std::size_t n = text.size();
    while (n > 0) {
        --n;
        // Bytes of the form 10xxxxxx continue a character, so the walk back stops at its first
        // byte. For 61 C3 A9 it passes A9, stops at C3 and leaves just 61.
        if ((static_cast<unsigned char>(text[n]) & 0xC0) != 0x80) break;
    }
    text.resize(n);
}

}  // namespace

// Returns the text unchanged if it fits, otherwise the longest beginning that fits together with
// the dots. When not even one character fits with them, or `maxWidth` is not positive, the result
// is empty and carries no dots.
String CutText(TCanvas* canvas, const String& text, int maxWidth) {
    String result = maxWidth > 0 ? text : String();
    if (result.empty() || canvas->TextWidth(result) <= maxWidth) return result;
    while (!result.empty() && canvas->TextWidth(result + "...") > maxWidth) dropLastCharacter(result);
    if (!result.empty()) result += "...";
    return result;
}

// Works in coordinates relative to the client's corner and moves both results by that corner at
// the end. A `margin` of -1 and a negative `spacing` ask for values computed here. `DT_RIGHT`
// swaps left and right glyph layouts before anything is measured.
void CalcButtonLayout(const TRect& client, TPoint glyphSize, TSize textSize, TButtonLayout layout, TAlignment alignment,
                      int margin, int spacing, TPoint& glyphPos, TRect& textBounds, UINT biDiFlags) {
    if (biDiFlags & DT_RIGHT) {
        if (layout == blGlyphLeft)
            layout = blGlyphRight;
        else if (layout == blGlyphRight)
            layout = blGlyphLeft;
    }
    const TPoint cs{client.Width(), client.Height()};
    textBounds = TRect{0, 0, textSize.cx, textSize.cy};
    TPoint textPos;
    const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    if (horizontal) {
        // The + 1 rounds an odd remainder up: a glyph of 16 in a height of 21 starts at 3, not 2.
        glyphPos.Y = (cs.Y - glyphSize.Y + 1) / 2;
        textPos.Y = (cs.Y - textSize.cy + 1) / 2;
    } else {
        glyphPos.X = (cs.X - glyphSize.X + 1) / 2;
        textPos.X = (cs.X - textSize.cx + 1) / 2;
    }
    // With only a glyph or only a text there is nothing to keep apart. This also replaces a
    // negative spacing, so the automatic spacing below is not computed then.
    if (textSize.cx == 0 || glyphSize.X == 0) spacing = 0;
    // Sizes along the axis the glyph and text share.
    const int extent = horizontal ? cs.X : cs.Y;
    const int glyph = horizontal ? glyphSize.X : glyphSize.Y;
    const int text = horizontal ? textSize.cx : textSize.cy;
    if (margin == -1) {
        if (spacing < 0) {
            // Splits the free room into three equal parts: before, between and after. An extent of
            // 100 with a glyph of 16 and a text of 48 gives margin and spacing of 12.
            margin = (extent - (glyph + text)) / 3;
            spacing = margin;
        } else {
            const int total = glyph + text + spacing;
            // With a spacing of 4 the same sizes take 68, so a centred block gets a margin of (100
            // - 68 + 1) / 2 = 16. Other alignments get a fixed 2.
            margin = alignment == taCenter ? (extent - total + 1) / 2 : 2;
        }
    } else if (spacing < 0) {
        const int total = extent - margin - glyph;
        // Centres the text in what is left after the margin and the glyph. With a margin of 4, 80
        // remain, and a text of 48 gets a spacing of 16.
        spacing = (total - text) / 2;
    }
    switch (layout) {
    case blGlyphLeft:
        if (alignment == taLeftJustify) {
            glyphPos.X = margin;
            textPos.X = margin + glyphSize.X + spacing;
            textBounds.Right = std::min(textSize.cx, client.Right - margin - textPos.X);
        } else if (alignment == taRightJustify) {
            textPos.X = cs.X - margin - textSize.cx;
            glyphPos.X = textPos.X - spacing - glyphSize.X;
        } else {
            // Centring must not bring the glyph closer to the edge than the margin, which matters
            // when the text is too wide for the button.
            glyphPos.X = std::max(margin, (cs.X - textSize.cx - spacing - glyphSize.X) / 2);
            textPos.X = glyphPos.X + glyphSize.X + spacing;
        }
        break;
    case blGlyphRight:
        if (alignment == taLeftJustify) {
            glyphPos.X = margin + textSize.cx + spacing;
            textPos.X = margin;
        } else if (alignment == taRightJustify) {
            glyphPos.X = cs.X - margin - glyphSize.X;
            textPos.X = glyphPos.X - spacing - textSize.cx;
        } else {
            textPos.X = (cs.X - textSize.cx - spacing - glyphSize.X) / 2;
            glyphPos.X = textPos.X + textSize.cx + spacing;
        }
        break;
    case blGlyphTop:
        // The vertical layouts centre glyph, spacing and text as one block and use neither margin
        // nor alignment. In a height of 60 with 16, 4 and 12, the glyph starts at 14 and the text
        // at 34.
        glyphPos.Y = (cs.Y - glyphSize.Y - spacing - textSize.cy) / 2;
        textPos.Y = glyphPos.Y + glyphSize.Y + spacing;
        break;
    case blGlyphBottom:
        // Mirrors the top layout: for the same sizes the glyph starts at 60 - 16 - 14 = 30 and the
        // text at 14.
        glyphPos.Y = cs.Y - glyphSize.Y - (cs.Y - glyphSize.Y - spacing - textSize.cy) / 2;
        textPos.Y = glyphPos.Y - spacing - textSize.cy;
        break;
    }
    glyphPos.X += client.Left;
    glyphPos.Y += client.Top;
    textBounds = textBounds.Offset(client.Left + textPos.X, client.Top + textPos.Y);
}

// Fills a triangle pixel by pixel, centred in `r`. Direction 4 points right and 8 points down;
// other values draw nothing.
void DrawColorArrow(TCanvas* canvas, TColor color, const TRect& r, int direction) {
    if (!canvas) return;
    if (direction == 4) {
        const int x0 = r.Left + (r.Width() - 3) / 2, y0 = r.Top + (r.Height() - 6) / 2;
        // Columns of 7, 5, 3 and 1 pixels, from left to right.
        for (int i = 0; i <= 3; ++i)
            for (int y = y0 + i; y <= y0 + 6 - i; ++y) canvas->SetPixel(x0 + i, y, color);
    } else if (direction == 8) {
        // One pixel further left and up than plain centring.
        const int x0 = r.Left + (r.Width() - 6) / 2 - 1, y0 = r.Top + (r.Height() - 3) / 2 - 1;
        // Rows of 8, 6, 4 and 2 pixels, from top to bottom.
        for (int i = 0; i <= 3; ++i)
            for (int x = x0 + i; x <= x0 + 7 - i; ++x) canvas->SetPixel(x, y0 + i, color);
    }
}

// ---- Text output ----

namespace {

// Takes the rectangle by value, so that flags which make `DrawText` write to it, such as
// `DT_CALCRECT`, do not reach the caller's copy.
int drawTextRaw(HDC dc, const String& text, TRect r, UINT flags) {
    return DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
}

// Fits R to the text's extent as WriteText does; returns the rectangle to draw in.
TRect fitToText(HDC dc, const String& text, TRect& r, UINT flags, bool clampWidths) {
    TRect q = r;
    // Wrapped text has no single-line extent to fit to, so the caller's rectangle stays as it is
    // and is drawn in directly.
    if (flags & DT_WORDBREAK) return q;
    TSize extent;
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    q.Right = q.Left + extent.cx;
    q.Bottom = q.Top + extent.cy;
    auto width = [&](const TRect& x) { return clampWidths ? std::max(x.Width(), 0) : x.Width(); };
    // Half the difference goes to each side, so the middle stays in place. A height of 20 for a
    // text of 14 gives -3, and the rectangle shrinks by 3 at top and bottom.
    const int dy = (q.Height() - r.Height()) / 2;
    if (flags & DT_CENTER) {
        const int dx = (width(q) - width(r)) / 2;
        r = r.Inflate(dx, dy);
    } else {
        r.Top -= dy;
        r.Bottom += dy;
        // Right-aligned text keeps the right edge and moves the left one; otherwise the left edge
        // stays and the right one moves.
        if (flags & DT_RIGHT)
            r.Left += width(r) - width(q);
        else
            r.Right += width(q) - width(r);
    }
    // The text is drawn in the fitted rectangle, while the caller gets one a pixel larger on each
    // side. That also covers the shadow of disabled text, drawn at an offset of (1, 1).
    q = r;
    r = r.Inflate(1, 1);
    return q;
}

struct Contour {
    TColor color;
    int dx, dy;
};

// Draws the text once per side, shifted by one pixel, and skips a side whose colour is -1. The
// context keeps the last contour's colour, so callers set the text colour afterwards and draw the
// face on top.
void drawContours(HDC dc, const String& text, const TRect& r, UINT flags, const TvGenState& state,
                  TColor (*recolour)(TColor, const TvCommonData*), const TvCommonData* data) {
    const Contour contours[4] = {{state.TCLeft, -1, 0}, {state.TCTop, 0, -1}, {state.TCRight, 1, 0}, {state.TCBottom, 0, 1}};
    for (const Contour& c : contours) {
        if (c.color == static_cast<TColor>(-1)) continue;
        SetTextColor(dc, recolour ? recolour(c.color, data) : c.color);
        drawTextRaw(dc, text, r.Offset(c.dx, c.dy), flags);
    }
}

// Hue is changed before saturation, and an offset of 0 skips its step.
TColor withColourChanges(TColor color, const TvCommonData* data) {
    if (data->HUEOffset != 0) color = ChangeHue(data->HUEOffset, color);
    if (data->Saturation != 0) color = ChangeSaturation(color, data->Saturation);
    return color;
}

}  // namespace

// `r` is fitted even when the text is empty, so callers can rely on it being adjusted. The canvas
// keeps the clear brush and, for disabled text, the `clBtnShadow` font colour.
void WriteText(TCanvas* canvas, const String& text, bool enabled, TRect& r, UINT flags) {
    if (!canvas) return;
    HDC dc = canvas->Handle();
    const TRect q = fitToText(dc, text, r, flags, true);
    canvas->Brush()->SetStyle(bsClear);
    if (text.empty()) return;
    dc = canvas->Handle();
    SetBkMode(dc, TRANSPARENT);
    if (!enabled) {
        SetTextColor(dc, ColorToRGB(clBtnHighlight));
        // The light copy goes first, so that the dark text drawn at the unshifted place covers it
        // where they overlap.
        drawTextRaw(dc, text, q.Offset(1, 1), flags);
        canvas->Font()->SetColor(ColorToRGB(clBtnShadow));
        dc = canvas->Handle();
        SetTextColor(dc, ColorToRGB(clBtnShadow));
    } else {
        SetTextColor(dc, ColorToRGB(canvas->Font()->Color()));
    }
    drawTextRaw(dc, text, q, flags);
}

// Sets no text colour and selects no font: both come from the state of the context passed in.
// Unlike `WriteText`, it lets rectangles of negative width count as they are when fitting.
void WriteTextOnDC(HDC dc, const String& text, bool enabled, TRect& r, UINT flags) {
    if (!dc) return;
    SetBkMode(dc, TRANSPARENT);
    const TRect q = fitToText(dc, text, r, flags, false);
    if (text.empty()) return;
    if (!enabled) drawTextRaw(dc, text, q.Offset(1, 1), flags);
    drawTextRaw(dc, text, q, flags);
}

// Hands the caller's rectangle to `DrawText` itself, so with `DT_CALCRECT` the measured size comes
// back in `r`. The enabled state is ignored.
void vnWriteText(TCanvas* canvas, const String& text, bool, TRect& r, UINT flags) {
    if (!canvas) return;
    DrawText(canvas->Handle(), text.c_str(), static_cast<int>(text.size()), &r, flags);
}

BOOL vnGetTextExtent(HDC dc, const String& text, TSize& size) {
    return GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
}

int vnTextWidth(TCanvas* canvas, const String& text) { return canvas->TextExtent(text).cx; }
int vnTextHeight(TCanvas* canvas, const String& text) { return canvas->TextExtent(text).cy; }
TSize vnTextExtent(TCanvas* canvas, const String& text) { return canvas->TextExtent(text); }
void vnTextRect(TCanvas* canvas, const TRect& r, int x, int y, const String& text) { canvas->TextRect(r, x, y, text); }

// Without a manager the default one is used, and without a valid section the text is drawn plainly
// in the canvas font's colour. `hot` matters only for enabled text.
void WriteTextEx(TCanvas* canvas, const String& text, bool enabled, TRect& r, UINT flags, int sectionIndex, bool hot,
                 TvSkinManager* manager) {
    if (!canvas || text.empty()) return;
    if (!manager) manager = DefaultManager;
    HDC dc = canvas->Handle();
    SetBkMode(dc, TRANSPARENT);
    if (!manager || !manager->IsValidSkinIndex(sectionIndex)) {
        SetTextColor(dc, ColorToRGB(canvas->Font()->Color()));
        drawTextRaw(dc, text, r, flags);
        return;
    }
    const TvGeneralData& section = manager->SkinSections()[static_cast<std::size_t>(sectionIndex)];
    if (enabled) {
        const TvGenState& state = section.Props[hot ? 1 : 0];
        drawContours(dc, text, r, flags, state, nullptr, nullptr);
        SetTextColor(dc, state.FontColor);
    } else {
        canvas->Font()->SetColor(MixColors(section.Props[0].FontColor, section.Color, 0.4));
        // The font has just changed, so the handle is taken again and the modes and colour are set
        // on it once more before drawing.
        dc = canvas->Handle();
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, canvas->Font()->Color());
    }
    drawTextRaw(dc, text, r, flags);
}

void WriteTextEx(TCanvas* canvas, const String& text, bool enabled, TRect& r, UINT flags, TvCommonData* data, bool hot) {
    if (!canvas || !data || text.empty()) return;
    TvSkinManager* manager = data->GetSkinManager();
    // The underline has to be added before the handle is taken below, so that the text is drawn
    // with it. It stays on the canvas font afterwards.
    if (hot && manager && manager->ConstData.WebBtn >= 0 && data->SectionIndex == manager->ConstData.WebBtn)
        canvas->Font()->SetStyle(canvas->Font()->Style() + fsUnderline);
    HDC dc = canvas->Handle();
    SavedDC saved(dc);
    IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
    canvas->Brush()->SetStyle(bsClear);
    SetBkMode(dc, TRANSPARENT);
    // Text that takes no colours from the skin uses the canvas font's colour, or the embossed pair
    // of system colours when disabled.
    if (!data->Skinned() || data->CustomFont || !manager) {
        if (enabled) {
            SetTextColor(dc, ColorToRGB(canvas->Font()->Color()));
            drawTextRaw(dc, text, r, flags);
        } else {
            SetTextColor(dc, ColorToRGB(clBtnHighlight));
            drawTextRaw(dc, text, r.Offset(1, 1), flags);
            SetTextColor(dc, ColorToRGB(clBtnShadow));
            drawTextRaw(dc, text, r, flags);
        }
        return;
    }
    const int s = hot ? 1 : 0;
    int fontSection = data->SectionIndex;
    TControl* host = data->HostControl;
    const bool childKind = data->CtrlKind == 32 || data->CtrlKind == 33 || data->CtrlKind == 74 ||
                           dynamic_cast<TGraphicControl*>(host) != nullptr;
    // A control using its parent's font on a transparent section shows what lies behind it, so
    // `GetFontIndex` chooses the section whose font colours apply.
    if (host && childKind && host->ParentFont() && host->Parent() &&
        manager->SkinSections()[static_cast<std::size_t>(fontSection)].Props[s].Transparency >= 1)
        fontSection = GetFontIndex(host, fontSection, manager, s);
    // Tests the index after the possible replacement, since it is used to index the sections next.
    if (!manager->IsValidSkinIndex(fontSection)) {
        drawTextRaw(dc, text, r, flags);
        return;
    }
    const TvGeneralData& section = manager->SkinSections()[static_cast<std::size_t>(fontSection)];
    const TvGenState& state = section.Props[s];
    // The glow is written straight into the pixels of `CacheBitmap`, so the clip set on `dc` does
    // not limit it. It comes first, so that text drawn later into that bitmap lies over it.
    if (data->CacheBitmap && state.GlowSize != 0) {
        TBitmap* mask = nullptr;
        // The value 15 has all four side bits set. As `mask` starts null, the call creates a
        // bitmap that belongs to this function, hence the delete.
        vnDrawGlowForText(data->CacheBitmap, text, r, flags, 15, state.GlowSize, withColourChanges(state.GlowColor, data),
                          mask);
        delete mask;
    }
    if (!enabled) {
        SetTextColor(dc, withColourChanges(MixColors(section.FontColor, manager->GetGlobalColor(), 0.4), data));
        drawTextRaw(dc, text, r, flags);
        return;
    }
    drawContours(dc, text, r, flags, state, &withColourChanges, data);
    SetTextColor(dc, withColourChanges(state.FontColor, data));
    // `DT_NOCLIP` lifts only the clipping done by `DrawText`; the region set by
    // `IntersectClipRect` still holds the text inside `r`.
    drawTextRaw(dc, text, r, flags | DT_NOCLIP);
}

// Finds how many neighbours each way a Gaussian blur needs. `radius` is the standard deviation and
// must not be 0, because it is a divisor.
int BlurKernelRadius(double radius) {
    std::vector<float> w(201);
    float sum = 0;
    for (int i = -100; i <= 100; ++i) {
        w[static_cast<std::size_t>(i + 100)] = static_cast<float>(std::exp(-(i / radius) * (i / radius) / 2));
        sum += w[static_cast<std::size_t>(i + 100)];
    }
    for (float& v : w) v /= sum;
    int n = 100;
    double dropped = 0;
    // Drops the outermost pairs until their weight reaches 1/510, half of one grey level in 255,
    // and drops the pair that crosses the limit too. For a radius of 1, pair 4 brings the total to
    // about 0.0003 and pair 3 to about 0.009, so 2 is returned. The result is never below 1.
    while (dropped < 1.0 / 510 && n > 1) {
        dropped += 2 * w[static_cast<std::size_t>(n + 100)];
        --n;
    }
    return n;
}

// Blurs in place, rows first and then columns, which gives the two-dimensional Gaussian at far
// less cost than a square kernel. Bitmaps that are not 8-bit, and radii of 0 or less, are left
// alone.
void Blur8(TBitmap* bitmap, double radius) {
    if (!bitmap || bitmap->PixelFormat() != pf8bit || radius <= 0) return;
    std::vector<float> w(201);
    float sum = 0;
    for (int i = -100; i <= 100; ++i) {
        w[static_cast<std::size_t>(i + 100)] = static_cast<float>(std::exp(-(i / radius) * (i / radius) / 2));
        sum += w[static_cast<std::size_t>(i + 100)];
    }
    for (float& v : w) v /= sum;
    const int n = BlurKernelRadius(radius);
    float kept = 0;
    for (int k = -n; k <= n; ++k) kept += w[static_cast<std::size_t>(k + 100)];
    // Scales the kept weights back to a sum of 1; without this the dropped tails would darken even
    // areas.
    for (int k = -n; k <= n; ++k) w[static_cast<std::size_t>(k + 100)] /= kept;
    const int width = bitmap->Width(), height = bitmap->Height();
    // The rows are looked up once: a glow of a large size convolves every pixel with a hundred
    // neighbours each way.
    std::vector<std::uint8_t*> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = static_cast<std::uint8_t*>(bitmap->ScanLine(y));
    auto pixel = [&](int x, int y) -> std::uint8_t& { return rows[static_cast<std::size_t>(y)][x]; };
    auto convolve = [&](int count, auto&& at) {
        // Results are collected apart from the bitmap, because the following pixels still need the
        // unblurred values of this line.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(count));
        for (int x = 0; x < count; ++x) {
            double total = 0;
            // Past the ends the edge pixel is repeated, so the border does not fade.
            for (int k = -n; k <= n; ++k) total += w[static_cast<std::size_t>(k + 100)] * at(std::clamp(x - k, 0, count - 1));
            out[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(std::clamp(total, 0.0, 255.0));
        }
        return out;
    };
    for (int y = 0; y < height; ++y) {
        const auto out = convolve(width, [&](int x) { return pixel(x, y); });
        for (int x = 0; x < width; ++x) pixel(x, y) = out[static_cast<std::size_t>(x)];
    }
    for (int x = 0; x < width; ++x) {
        const auto out = convolve(height, [&](int y) { return pixel(x, y); });
        for (int y = 0; y < height; ++y) pixel(x, y) = out[static_cast<std::size_t>(y)];
    }
}

// `target` must have 32 bits per pixel, as its rows are read as whole 32-bit values. The mask is
// created or rebuilt when missing or of another size, and the caller owns it. One of matching size
// is used again without comparing text, font, flags or blur, so a change in those needs a new
// mask.
void vnDrawGlowForText(TBitmap* target, const String& text, const TRect& r, UINT flags, int sides, int blur,
                       TColor color, TBitmap*& mask) {
    if (!target) return;
    const TRect shifted = r.Offset(1, 1);
    // Padding on each side for the blur to spread into. A text rectangle of 50 by 20 with a blur
    // of 3 gives d = 7 and a mask of 64 by 34.
    const int d = blur + 4;
    const TRect maskRect = shifted.Inflate(d, d);
    if (!mask || mask->Width() != maskRect.Width() || mask->Height() != maskRect.Height()) {
        if (!mask) mask = new TBitmap();
        mask->SetPixelFormat(pf8bit);
        mask->SetSize(maskRect.Width(), maskRect.Height());
        // In the mask 255 means no glow and 0 full glow, so it starts white and the text is drawn
        // in black.
        for (int y = 0; y < mask->Height(); ++y)
            std::fill_n(static_cast<std::uint8_t*>(mask->ScanLine(y)), mask->Width(), std::uint8_t{255});
        TCanvas* canvas = mask->Canvas();
        canvas->Font()->Assign(target->Canvas()->Font());
        canvas->Font()->SetColor(0);
        canvas->Brush()->SetStyle(bsClear);
        HDC dc = canvas->Handle();
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, 0);
        const TRect q{d, d, d + shifted.Width(), d + shifted.Height()};
        const struct {
            int bit, dx, dy;
        } offsets[4] = {{1, -1, 0}, {2, 0, -1}, {4, 1, 0}, {8, 0, 1}};
        // Copies shifted by one pixel thicken the text on the chosen sides before it is blurred.
        for (const auto& o : offsets)
            if (sides & o.bit) drawTextRaw(dc, text, q.Offset(o.dx, o.dy), flags);
        drawTextRaw(dc, text, q, flags);
        Blur8(mask, blur);
    }
    // `TColor` keeps red in its low byte while the bitmap's pixels keep blue there.
    const std::uint32_t c = SwapRedBlue(static_cast<std::uint32_t>(color));
    for (int y = 0; y < mask->Height(); ++y) {
        const int ty = shifted.Top + y - d;
        if (ty < 0 || ty >= target->Height()) continue;
        const auto* m = static_cast<const std::uint8_t*>(mask->ScanLine(y));
        auto* line = static_cast<std::uint32_t*>(target->ScanLine(ty));
        for (int x = 0; x < mask->Width(); ++x) {
            const int tx = shifted.Left + x - d;
            if (m[x] == 255 || tx < 0 || tx >= target->Width()) continue;
            const int mv = m[x];
            std::uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int cc = static_cast<int>((c >> shift) & 0xFF), p = static_cast<int>((line[tx] >> shift) & 0xFF);
                // Moves each channel from the glow colour towards the existing pixel as the mask
                // rises. Colour 200 over pixel 100 with a mask of 51 gives 200 - 20 = 180.
                out |= static_cast<std::uint32_t>((cc + (p - cc) * mv / 255) & 0xFF) << shift;
            }
            const int a = static_cast<int>(line[tx] >> 24);
            // Alpha only grows, by the glow's share of what is missing to 255: from 0 with a mask
            // of 51 it becomes 204, and 255 stays 255.
            out |= static_cast<std::uint32_t>(a + (255 - mv) * (255 - a) / 255) << 24;
            line[tx] = out;
        }
    }
}

// A font's quality is fixed when it is created, so the description is copied, altered and used to
// make a new font. If it cannot be read, the font stays unchanged.
void SetFontSmoothing(TFont* font) {
    if (!font) return;
    LOGFONT lf{};
    if (GetObject(font->Handle(), sizeof(lf), &lf) == 0) return;
    lf.lfQuality = ANTIALIASED_QUALITY;
    font->SetHandle(CreateFontIndirect(&lf));
}

namespace {

// The screen context with a font selected, restored and released also on an exception.
class ScreenFont {
public:
    explicit ScreenFont(HFONT font) : dc_(GetDC(nullptr)), old_(SelectObject(dc_, font)) {}
    ~ScreenFont() {
        // The caller's font must be out of the context before the context is released, as the
        // caller still owns it and may delete it.
        SelectObject(dc_, old_);
        ReleaseDC(nullptr, dc_);
    }
    ScreenFont(const ScreenFont&) = delete;
    ScreenFont& operator=(const ScreenFont&) = delete;
    HDC dc() const { return dc_; }

private:
    // Declared before `old_` because members are initialised in this order and selecting the font
    // needs the context.
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace

// Adds 6 pixels to the font's own height, so a `tmHeight` of 13 gives 19.
int GetFontHeight(HFONT font) {
    ScreenFont screen(font);
    TEXTMETRIC tm{};
    GetTextMetrics(screen.dc(), &tm);
    return tm.tmHeight + 6;
}

TSize GetStringSize(HFONT font, const String& text) {
    ScreenFont screen(font);
    TSize size;
    // A failed measurement yields a zero size instead of whatever `size` held.
    if (!GetTextExtentPoint32(screen.dc(), text.c_str(), static_cast<int>(text.size()), &size)) return TSize{};
    return size;
}
