/*
 * Draws straight into the scan lines of 32-bit bitmaps: fills, colour blends, text and whole skin
 * sections. A TColor has red in its low byte while a scan line has blue there, so colours go
 * through SwapRedBlue before they meet a pixel. The fills and colour blends first cut their area
 * with clipTo32Bit. PaintItem32 leads the section path: it saves the old pixels, lets
 * PaintItemBG32 lay the background and DrawSkinRect32 the border, and runs UpdateAlpha last, since
 * that multiplies the colours in place and must happen once. Text and section calls without a
 * manager use DefaultManager.
 */
#include "skin/graphics/vAlphaGraph.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGradient.h"
#include "skin/graphics/vGraphUtils.h"
#include "skin/graphics/vPixelRows.h"

namespace {

// Scan-line value of an RGB colour with the given alpha.
std::uint32_t pixelOf(TColor color, std::uint8_t alpha) {
    // The mask drops the colour's top byte so that alpha alone fills it; system colours are not
    // resolved here. Red 0x0000FF with alpha 255 gives 0xFFFF0000.
    return (static_cast<std::uint32_t>(alpha) << 24) | (SwapRedBlue(static_cast<std::uint32_t>(color)) & 0x00FFFFFFu);
}

// Half-open test: equal edges are empty, and so are inverted ones, which clipTo32Bit relies on.
bool isEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// True only when the whole rectangle fits; Right may equal the width because it is exclusive. The
// bitmap must not be null.
bool insideBitmap(const TRect& r, const TBitmap* b) {
    return r.Left >= 0 && r.Top >= 0 && r.Right <= b->Width() && r.Bottom <= b->Height();
}

// Checks the pixel format along with the point, because the answer guards a 32-bit read or write.
// The bitmap must not be null.
bool insideBitmap(const TBitmap* b, int x, int y) {
    return b->PixelFormat() == pf32bit && x >= 0 && y >= 0 && x < b->Width() && y < b->Height();
}

// The part of R inside a 32-bit bitmap (half-open); false when nothing of it is, or when the
// bitmap holds pixels of another size, which 32-bit writes would run past.
bool clipTo32Bit(const TBitmap* b, TRect& r) {
    if (!b || b->PixelFormat() != pf32bit) return false;
    // For a bitmap of 100 by 50, {-5, 10, 120, 40} becomes {0, 10, 100, 40}. A rectangle wholly to
    // the right, with Left 120, ends up with Right 100 and is caught as empty below.
    r = TRect{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, b->Width()), std::min(r.Bottom, b->Height())};
    return !isEmpty(r);
}

}  // namespace

// Points come from skin files too: outside the bitmap a read gives clear black and a write is dropped.
TvColor GetAPixel(TBitmap* bitmap, int x, int y) { return insideBitmap(bitmap, x, y) ? scanLine32(bitmap, y)[x] : 0; }

// The value is in scan-line order, as GetAPixel returns it, so a TColor has to be swapped first.
void SetAPixel(TBitmap* bitmap, int x, int y, TvColor value) {
    if (insideBitmap(bitmap, x, y)) scanLine32(bitmap, y)[x] = value;
}

// Reverses all four bytes, so the alpha byte moves too: 0x11223344 becomes 0x44332211.
std::uint32_t SwapLong(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Is its own inverse, so one function converts both ways: 0x80112233 becomes 0x80332211 and back.
std::uint32_t SwapColor(std::uint32_t v) { return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu); }

std::uint32_t SwapRedBlue(std::uint32_t v) { return SwapColor(v); }

// Count is in 32-bit values, not bytes, and the memory must hold that many from the address on.
void FillLongword(void* address, int count, std::uint32_t value) {
    if (count <= 0) return;
    std::fill_n(static_cast<std::uint32_t*>(address), count, value);
}

void UpdateAlpha(TBitmap* bitmap) {
    // The size is read on the next line, before clipTo32Bit could catch a null bitmap.
    if (!bitmap) return;
    UpdateAlpha(bitmap, TRect{0, 0, bitmap->Width(), bitmap->Height()});
}

// Works in place and cannot be repeated without harm: with alpha 128 a channel of 200 becomes 100,
// and a second run would make it 50.
void UpdateAlpha(TBitmap* bitmap, const TRect& area) {
    TRect r = area;
    if (!clipTo32Bit(bitmap, r)) return;
    for (int y = r.Top; y < r.Bottom; ++y) {
        std::uint32_t* line = scanLine32(bitmap, y);
        for (int x = r.Left; x < r.Right; ++x) {
            const std::uint32_t p = line[x];
            // Untouched white of a new bitmap is nothing at all.
            if (p == 0x00FFFFFFu) {
                // The general path would also give 0, since alpha 0 wipes each channel; this only
                // saves the work.
                line[x] = 0;
                continue;
            }
            const std::uint32_t a = p >> 24;
            std::uint32_t out = a << 24;
            // The shift divides by 256 rather than 255, so even at alpha 255 a non-zero channel
            // loses one: 255 becomes 254.
            for (int shift = 0; shift < 24; shift += 8) out |= ((((p >> shift) & 0xFF) * a) >> 8) << shift;
            line[x] = out;
        }
    }
}

// Overwrites colour and alpha without mixing, and stores the colour unmultiplied; UpdateAlpha does
// the multiplying later.
void FillRect32(TBitmap* bitmap, const TRect& area, TColor color, std::uint8_t alpha) {
    TRect r = area;
    if (!clipTo32Bit(bitmap, r)) return;
    const std::uint32_t value = pixelOf(color, alpha);
    for (int y = r.Top; y < r.Bottom; ++y) FillLongword(scanLine32(bitmap, y) + r.Left, r.Right - r.Left, value);
}

// Here percent is the share of the new colour, the reverse of BlendColorRect. The given alpha
// replaces the old one instead of being mixed.
void BlendFillRect32(TBitmap* bitmap, const TRect& area, TColor color, std::uint8_t alpha, int percent) {
    TRect r = area;
    if (!clipTo32Bit(bitmap, r)) return;
    const std::uint32_t key = SwapRedBlue(static_cast<std::uint32_t>(color));
    for (int y = r.Top; y < r.Bottom; ++y) {
        std::uint32_t* line = scanLine32(bitmap, y);
        for (int x = r.Left; x < r.Right; ++x) {
            std::uint32_t out = static_cast<std::uint32_t>(alpha) << 24;
            for (int shift = 0; shift < 24; shift += 8) {
                const double c = (line[x] >> shift) & 0xFF, k = (key >> shift) & 0xFF;
                // With a pixel channel of 200, a colour channel of 100 and 25 percent, the result
                // is 200 - 100 * 0.25 = 175.
                const long v = std::lrint(c - (c - k) * percent / 100.0);
                // A percent outside 0 to 100 overshoots the two colours, and without the clamp the
                // value would spill into the neighbouring channel.
                out |= static_cast<std::uint32_t>(std::clamp<long>(v, 0, 255)) << shift;
            }
            line[x] = out;
        }
    }
}

// Changes the alpha byte alone and leaves the colour as it is, so the pixels are not premultiplied
// to match.
void FillAlphaRect(TBitmap* bitmap, const TRect& area, std::uint8_t alpha, bool keyOnly) {
    TRect r = area;
    if (!clipTo32Bit(bitmap, r)) return;
    for (int y = r.Top; y < r.Bottom; ++y) {
        std::uint32_t* line = scanLine32(bitmap, y);
        for (int x = r.Left; x < r.Right; ++x) {
            // The whole value is compared, so a pixel of the key colour whose alpha is not 0 does
            // get the new alpha.
            if (keyOnly && line[x] == 0x00FF00FFu) continue;
            line[x] = (line[x] & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha) << 24);
        }
    }
}

// The four strips share no pixel: the top takes the full width, the left runs from below it to the
// bottom, the bottom starts right of the left strip, and the right fills the gap between. With
// widths of 1 in a 10 by 10 rectangle they cover 10 + 9 + 9 + 8 = 36 pixels.
void FillDCBorder32(TBitmap* bitmap, const TRect& r, int wl, int wt, int wr, int wb, TColor color) {
    FillRect32(bitmap, TRect{r.Left, r.Top, r.Right, r.Top + wt}, color, 255);
    FillRect32(bitmap, TRect{r.Left, r.Top + wt, r.Left + wl, r.Bottom}, color, 255);
    FillRect32(bitmap, TRect{r.Left + wl, r.Bottom - wb, r.Right, r.Bottom}, color, 255);
    FillRect32(bitmap, TRect{r.Right - wr, r.Top + wt, r.Right, r.Bottom - wb}, color, 255);
}

void BlendColorRect(TBitmap* bitmap, TRect r, int percent, TColor color) {
    // R is inclusive: one more row and column than its half-open form.
    if (r.Right < r.Left || r.Bottom < r.Top) return;
    r = TRect{r.Left, r.Top, r.Right + 1, r.Bottom + 1};
    if (!clipTo32Bit(bitmap, r)) return;
    // ColorToRGB has to come before the swap, since a system colour holds an index, not channels.
    const std::uint32_t key = SwapRedBlue(static_cast<std::uint32_t>(ColorToRGB(color)));
    const double e = percent / 100.0, f = 1 - e;
    for (int y = r.Top; y < r.Bottom; ++y) {
        std::uint32_t* line = scanLine32(bitmap, y);
        for (int x = r.Left; x < r.Right; ++x) {
            std::uint32_t out = line[x] & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const double c = (line[x] >> shift) & 0xFF, k = (key >> shift) & 0xFF;
                // With 25 percent, a pixel channel of 200 and a colour channel of 100 give 0.25 *
                // 200 + 0.75 * 100 = 125.
                out |= static_cast<std::uint32_t>(std::clamp<long>(std::lrint(e * c + f * k), 0, 255)) << shift;
            }
            line[x] = out;
        }
    }
}

// Graying comes first so that the background or colour blended in afterwards keeps its tint. Both
// bits may be set together.
void BmpDisabledKind(TBitmap* bitmap, TvDisabledKind kind, TControl* parent, const TCacheInfo& ci, TPoint offset) {
    if (!bitmap) return;
    if (kind & dkGrayed) GrayScale(bitmap);
    if (!(kind & dkBlended)) return;
    TRect r{0, 0, bitmap->Width(), bitmap->Height()};
    if (ci.IsValid && ci.SourceBitmap) {
        // Moves the bitmap's own rectangle to the place it covers in the parent's picture.
        r = r.Offset(ci.SourceX + offset.X, ci.SourceY + offset.Y);
        BlendTransRectangle(bitmap, 0, 0, ci.SourceBitmap, r, 0.4, 0xFF00FF);
        return;
    }
    // 0xFF00FF stands for "no plain colour", in which case the parent control's colour is taken.
    const TColor colour = ci.PlainColor != 0xFF00FF ? ci.PlainColor : GetControlColor(parent);
    // The half-open rectangle is read as inclusive here; the extra row and column lie outside the
    // bitmap and are cut off by the clip.
    BlendColorRect(bitmap, r, 50, colour);
}

void ConvertMaskToAlpha(TBitmap* bitmap, TBitmap* mask, const TRect& r1, const TRect& r2) {
    if (!bitmap || !mask) return;
    const int w = WidthOf(r2, true), h = HeightOf(r2, true) / 2;
    if (w == 0 || h == 0 || WidthOf(r1) != w || HeightOf(r1) != h) return;
    // Both rectangles whole inside their 32-bit bitmaps, or nothing.
    TRect target = r1, source = r2;
    // Clipping serves as a containment test: if it changes a rectangle, part of that rectangle lay
    // outside and nothing is written.
    if (!clipTo32Bit(bitmap, target) || target != r1 || !clipTo32Bit(mask, source) || source != r2) return;
    for (int j = 0; j < h; ++j) {
        std::uint32_t* target = scanLine32(bitmap, r1.Top + j) + r1.Left;
        // The picture takes the first h rows of R2, so the mask starts h rows further down. Its
        // red value is inverted below: 0 gives alpha 255, and 255 gives alpha 0.
        const std::uint32_t* m = scanLine32(mask, r2.Top + h + j) + r2.Left;
        for (int i = 0; i < w; ++i)
            target[i] = (target[i] & 0x00FFFFFFu) | ((255u - ((m[i] >> 16) & 0xFF)) << 24);
    }
}

namespace {

// One pass of WriteText32: black text on white in a work bitmap, then every touched pixel mixes
// the colour into the target per channel (ClearType fringes keep their tint) and turns opaque.
void writeTextPass(TBitmap* bitmap, const String& text, const TRect& r, UINT flags, TColor color, bool systemText) {
    const int w = WidthOf(r), h = HeightOf(r);
    std::unique_ptr<TBitmap> work(CreateBmp32(w, h));
    // The text takes the font of the target's canvas, so a caller sets the font there before
    // writing.
    work->Canvas()->Font()->Assign(bitmap->Canvas()->Font());
    HDC dc = work->Canvas()->Handle();
    // Black on white turns each channel into a coverage value: 0 is fully covered by text and 255
    // is untouched.
    SetTextColor(dc, 0);
    SetBkColor(dc, 0xFFFFFF);
    SetBkMode(dc, TRANSPARENT);
    TRect tr{0, 0, w, h};
    if (systemText)
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &tr, flags);
    else
        vnDrawText(dc, text, tr, flags);
    const std::uint32_t key = SwapRedBlue(static_cast<std::uint32_t>(ColorToRGB(color)));
    // R may hang over the bitmap's edges. With r.Left at -3, x starts at 3, so the first target
    // column is 0.
    const int top = std::max(0, -r.Top), bottom = std::min(h, bitmap->Height() - r.Top);
    const int left = std::max(0, -r.Left), right = std::min(w, bitmap->Width() - r.Left);
    for (int y = top; y < bottom; ++y) {
        const std::uint32_t* t = scanLine32(work.get(), y);
        std::uint32_t* b = scanLine32(bitmap, r.Top + y);
        for (int x = left; x < right; ++x) {
            // Pixels that stayed white keep the target's colour and alpha. The top byte is masked
            // out because GDI text output gives it no meaning.
            if ((t[x] & 0x00FFFFFFu) == 0x00FFFFFFu) continue;
            std::uint32_t out = 0xFF000000u;
            const std::uint32_t bp = b[r.Left + x];
            for (int shift = 0; shift < 24; shift += 8) {
                const int bc = static_cast<int>((bp >> shift) & 0xFF), k = static_cast<int>((key >> shift) & 0xFF);
                const int tc = static_cast<int>((t[x] >> shift) & 0xFF);
                // A coverage value of 0 gives the text colour exactly. With 128, a background of
                // 200 and a text channel of 100, it gives (100 * 128 + 25600) >> 8 = 150.
                out |= static_cast<std::uint32_t>((((bc - k) * tc + k * 256) >> 8) & 0xFF) << shift;
            }
            b[r.Left + x] = out;
        }
    }
}

}  // namespace

void WriteText32(TBitmap* bitmap, const String& text, bool enabled, TRect r, UINT flags, int sectionIndex, bool hot,
                 TvSkinManager* manager, bool systemText) {
    if (!bitmap || text.empty() || isEmpty(r)) return;
    if (!manager) manager = DefaultManager;
    if (!manager || !manager->IsValidSkinIndex(sectionIndex)) {
        // Without a valid section the canvas font supplies the colour, and no contours are drawn.
        writeTextPass(bitmap, text, r, flags, bitmap->Canvas()->Font()->Color(), systemText);
        return;
    }
    const TvGeneralData& section = manager->SkinSections()[static_cast<std::size_t>(sectionIndex)];
    // The hot look needs StateCount above 0; otherwise the normal state is used even when hot is
    // set.
    const TvGenState& state = section.Props[hot && section.StateCount > 0 ? 1 : 0];
    constexpr TColor none = static_cast<TColor>(-1);
    if (enabled) {
        const struct {
            TColor color;
            int dx, dy;
        } contours[4] = {{state.TCLeft, -1, 0}, {state.TCTop, 0, -1}, {state.TCRight, 1, 0}, {state.TCBottom, 0, 1}};
        // Contours are copies of the text shifted by one pixel, drawn before the text itself so
        // that it ends up on top. Where two contours overlap, the later one wins.
        for (const auto& contour : contours) {
            if (contour.color == none) continue;
            writeTextPass(bitmap, text, r.Offset(contour.dx, contour.dy), flags, contour.color, systemText);
        }
    }
    writeTextPass(bitmap, text, r, flags, state.FontColor, systemText);
}

// Picks one of several ways to paint: nothing for full transparency, gradient and texture
// combined, texture and gradient as layers, or a plain colour. Each of the first ones returns
// before the plain colour is reached.
void PaintItemBG32(int sectionIndex, int stateIndex, const TRect& r, TPoint, TBitmap* bitmap, TvSkinManager* manager,
                   int, int, TColor customColor) {
    if (!manager) manager = DefaultManager;
    if (!bitmap || !manager || !manager->IsValidSkinIndex(sectionIndex)) return;
    const TvGeneralData& section = manager->SkinSections()[static_cast<std::size_t>(sectionIndex)];
    const TvGenState& state = section.Props[std::clamp(stateIndex, 0, 1)];
    const bool wholeBitmap = r.Left == 0 && r.Top == 0 && r.Right == bitmap->Width() && r.Bottom == bitmap->Height();
    int transparency = state.Transparency;
    if (transparency == 100) {
        // Only a bitmap painted as a whole is cleared; in a larger one the pixels already there
        // stay visible.
        if (wholeBitmap) FillRect32(bitmap, r, 0, 0);
        return;
    }
    TColor colour;
    int imagePercent = 0, gradientPercent = 0, textureIndex = -1;
    const TvGradArray* gradient = nullptr;
    bool gradientEmpty = true;
    // 0xFF00FF means that no custom colour was given. A real custom colour switches off texture,
    // gradient and transparency together.
    if (customColor == 0xFF00FF) {
        colour = state.Color;
        imagePercent = state.ImagePercent;
        gradientPercent = state.GradientPercent;
        if (gradientPercent > 0) {
            gradient = &state.GradientArray;
            gradientEmpty = state.GradientData.empty();
        }
        if (imagePercent > 0) textureIndex = state.TextureIndex;
    } else {
        colour = customColor;
        transparency = 0;
    }
    const auto& images = manager->SkinImages();
    auto imageBitmap = [&](const TvMaskData& md) { return md.ImageBitmap ? md.ImageBitmap : manager->MasterBitmap(); };
    // Combined layer: the gradient with the texture worked into it.
    if (imagePercent + gradientPercent == 100 && gradientPercent >= 1 && gradientPercent <= 99 && gradient &&
        !gradient->empty() && (*gradient)[0].Mode < 2 && manager->IsValidImgIndex(textureIndex) &&
        images[static_cast<std::size_t>(textureIndex)].DrawFlags == 0) {
        const TvMaskData& md = images[static_cast<std::size_t>(textureIndex)];
        // Percentages become byte values: an image share of 40 gives 102, and a transparency of 20
        // gives 204.
        PaintGradTxt(bitmap, r, *gradient, imageBitmap(md), md.SrcRect, imagePercent * 255 / 100,
                     (100 - transparency) * 255 / 100);
        return;
    }
    bool textured = false;
    if (imagePercent > 0) {
        // Starts as the whole area. With a texture index out of range it stays so, and the plain
        // colour fills everything below; a Right of -1 skips that fill.
        TRect rest = r;
        if (textureIndex >= 0 && textureIndex < static_cast<int>(images.size())) {
            const TvMaskData& md = images[static_cast<std::size_t>(textureIndex)];
            const int mode = std::clamp<int>(md.DrawFlags, 0, 14);
            const auto fill = static_cast<TvnFillMode>(vnFillModes[mode]);
            if (md.MaskKind != 0)
                TileMasked(bitmap, rest, EmptyCI, md, fill);
            else
                TileBitmap(bitmap->Canvas(), rest, nullptr, md, fill);
        }
        if (rest.Right != -1) FillRect32(bitmap, rest, colour, 255);
        textured = true;
    }
    if (gradientPercent > 0) {
        if (textured) {
            // The gradient gets its own layer so that it can be mixed with the texture already in
            // the bitmap instead of covering it.
            std::unique_ptr<TBitmap> layer(CreateBmp32(WidthOf(r), HeightOf(r)));
            const TRect local{0, 0, WidthOf(r), HeightOf(r)};
            if (gradientEmpty)
                FillRect32(layer.get(), local, colour, 255);
            else
                PaintGrad(layer.get(), local, *gradient, 0, 0);
            SumBmpRect(bitmap, layer.get(), static_cast<std::uint8_t>(std::clamp(imagePercent * 255 / 100, 0, 255)),
                       TPoint{r.Left, r.Top}, local);
        } else if (gradientEmpty) {
            // Returns at once, since the area already holds the plain colour and blending it in
            // again would change nothing useful.
            FillRect32(bitmap, r, colour, 255);
            return;
        } else {
            PaintGrad(bitmap, r, *gradient, 0, 0);
        }
    }
    // The share covered by texture and gradient. At 30, BlendColorRect keeps 30 percent of what
    // was painted and takes 70 percent from the plain colour.
    const int layered = gradientPercent + imagePercent;
    if (layered != 0) {
        // BlendColorRect takes its rectangle inclusive; only R's own pixels are blended.
        if (layered >= 1 && layered <= 99)
            BlendColorRect(bitmap, TRect{r.Left, r.Top, r.Right - 1, r.Bottom - 1}, layered, colour);
        return;
    }
    // GetAPixel answers 0 for a point outside, which the test below would take for a blank bitmap.
    if (!insideBitmap(TRect{r.Left, r.Top, r.Left + 1, r.Top + 1}, bitmap)) return;
    // One pixel speaks for the whole area: if it is not 0, something is already painted there and
    // the colour is blended over it; if it is 0, the colour is written with its own alpha.
    const TvColor first = GetAPixel(bitmap, r.Left, r.Top);
    if (first != 0) {
        // At transparency 40 the blend below uses 60 percent of the colour and an alpha of at most
        // 153, lowered to the first pixel's alpha if that is smaller.
        if (transparency == 0)
            FillRect32(bitmap, r, colour, 255);
        else if (transparency > 0 && transparency < 100)
            BlendFillRect32(bitmap, r, colour,
                            static_cast<std::uint8_t>(std::min<int>(first >> 24, (25500 - transparency * 255) / 100)),
                            100 - transparency);
    } else {
        FillRect32(bitmap, r, colour, static_cast<std::uint8_t>((100 - transparency) * 255 / 100));
    }
}

void PaintItem32(int sectionIndex, bool filling, int state, const TRect& r, TPoint point, TBitmap* bitmap,
                 TvSkinManager* manager) {
    if (!bitmap || isEmpty(r)) return;
    if (!manager) manager = DefaultManager;
    // The rectangle must lie fully inside the bitmap; a partly visible one is not clipped but
    // skipped.
    if (!manager || !manager->IsValidSkinIndex(sectionIndex) || !insideBitmap(r, bitmap)) return;
    const TvGeneralData& section = manager->SkinSections()[static_cast<std::size_t>(sectionIndex)];
    state = std::min(state, section.StateCount - 1);
    // What the bitmap held before shows through the border's transparent corners.
    std::unique_ptr<TBitmap> before(CreateBmp32(WidthOf(r) + 1, HeightOf(r) + 1));
    // Must run before PaintItemBG32 overwrites these pixels. The copy starts at 0, 0, hence the
    // negative offsets given to MakeCacheInfo, which turn bitmap positions into positions in the
    // copy.
    BitBlt(before->Canvas()->Handle(), 0, 0, WidthOf(r), HeightOf(r), bitmap->Canvas()->Handle(), r.Left, r.Top, SRCCOPY);
    // Any state above 0 shares the second set of background properties, while the border below
    // still gets the exact state.
    PaintItemBG32(sectionIndex, state > 0 ? 1 : state, r, point, bitmap, manager, 0, 0, 0xFF00FF);
    if (manager->IsValidImgIndex(section.BorderIndex))
        DrawSkinRect32(bitmap, r, filling, MakeCacheInfo(before.get(), -r.Left, -r.Top),
                       manager->SkinImages()[static_cast<std::size_t>(section.BorderIndex)], state, manager);
    before.reset();
    // A part painted into a larger bitmap stays unmultiplied; otherwise a later pass over the
    // whole would multiply it twice.
    if (r.Left == 0 && r.Top == 0 && r.Right == bitmap->Width() && r.Bottom == bitmap->Height()) UpdateAlpha(bitmap, r);
}
