// Button glyph strips, check boxes and the layered-window binding.
#include <algorithm>
#include <memory>

#include "platform/win/Gdi.h"
#include "platform/win/Metrics.h"
#include "platform/win/Screen.h"
#include "skin/engine/vSkinManager.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

using UpdateLayeredWindowProc = decltype(&UpdateLayeredWindow);
using SetLayeredWindowAttributesProc = decltype(&SetLayeredWindowAttributes);

// Bound once at start-up: the system answers whether layered windows exist.
struct LayeredBinding {
    // Both pointers stay null where the system has no layered windows; vnLayered tests the first.
    UpdateLayeredWindowProc update = nullptr;
    SetLayeredWindowAttributesProc attributes = nullptr;
    LayeredBinding() {
        if (win::platformSettings().layeredAvailable) {
            update = &UpdateLayeredWindow;
            attributes = &SetLayeredWindowAttributes;
        }
    }
};

const LayeredBinding& layeredBinding() {
    // Built at the first call and kept from then on, so the system's answer is not asked for
    // again.
    static const LayeredBinding binding;
    return binding;
}

// The system's check box bitmap holds 4 x 3 pictures of 13 x 13 pixels.
constexpr int kSystemCheckWidth = 52 / 4;
constexpr int kSystemCheckHeight = 39 / 3;

// Converts a copy, so the caller's glyph keeps its pixel format; DrawGlyphEx still tests that
// format afterwards.
std::unique_ptr<TBitmap> copy32(TBitmap* source) {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(source);
    copy->SetPixelFormat(pf32bit);
    return copy;
}

TColor pixelColour(TBitmap* bitmap, int x, int y) { return bitmap->Canvas()->Pixel(x, y); }

// BlendTransRectangle compares whole scan-line values.
TColor scanKey(TColor color) { return static_cast<TColor>(SwapRedBlue(static_cast<std::uint32_t>(color)) & 0x00FFFFFFu); }

}  // namespace

bool vnLayered() { return layeredBinding().update != nullptr; }

void DrawGlyphEx(TBitmap* glyph, TBitmap* target, const TRect& r, int count, bool enabled, TvDisabledGlyphKind kind,
                 int state, int blend, bool down, bool) {
    if (!glyph || !target || count < 1 || glyph->Empty()) return;
    const std::unique_ptr<TBitmap> strip = copy32(glyph);
    const double weight = blend / 100.0;
    const int h = strip->Height();
    if (count == 1) {
        const std::unique_ptr<TBitmap> picture = copy32(strip.get());
        // The lower left pixel names the transparent colour.
        TColor key = pixelColour(picture.get(), 0, h - 1);
        const TRect whole{0, 0, r.Width(), r.Height()};
        if (enabled) {
            if (state == 0 && blend > 0)
                BlendTransRectangle(target, r.Left, r.Top, picture.get(), whole, weight, 0xFF00FF);
            else
                CopyTransBitmaps(target, picture.get(), r.Left, r.Top, static_cast<TvColor>(key));
            return;
        }
        if (kind & dgGrayed) {
            GrayScale(picture.get());
            // Greying changed the key pixel as well: magenta becomes 0xAAAAAA. Without reading it
            // again the glyph's background would be drawn.
            key = pixelColour(picture.get(), 0, h - 1);
        }
        if (kind & dgBlended)
            BlendTransRectangle(target, r.Left, r.Top, picture.get(), whole, 0.5, scanKey(key));
        else
            CopyTransBitmaps(target, picture.get(), r.Left, r.Top, static_cast<TvColor>(key));
        return;
    }
    // Asks glyph and not strip, whose format copy32 has already changed.
    const bool oldOrder = glyph->PixelFormat() == pf4bit || vnOldGlyphsOrder;
    int index = 0;
    if (enabled) {
        switch (state) {
        case 0: index = 0; break;
        case 1: index = oldOrder ? 0 : 1; break;
        case 2: {
            // The pressed picture is 2, or 3 when down. With three pictures and down, 3 is out of
            // range, so picture 1 is used, or 0 in the old order.
            const int pressed = (down ? 1 : 0) + 2;
            index = pressed < count ? pressed : (oldOrder ? 0 : std::min(count - 1, 1));
            break;
        }
        default: return;
        }
    }
    const int w = strip->Width() / count;
    // Right and bottom are inclusive: a 64 pixel strip of four gives picture 2 the columns 32 to
    // 47.
    const TRect picture{index * w, 0, (index + 1) * w - 1, h - 1};
    if (enabled)
        CopyTransRectA(target, strip.get(), r.Left, r.Top, picture, pixelColour(strip.get(), index * w, h - 1), EmptyCI);
    else if (state == 0 && blend > 0)
        BlendTransRectangle(target, r.Left, r.Top, strip.get(), picture, weight, 0xFF00FF);
    else
        CopyTransRectA(target, strip.get(), r.Left, r.Top, picture, pixelColour(strip.get(), 0, h - 1), EmptyCI);
}

// Measures the checked picture on behalf of all three states and adds 2 pixels; without an active
// skin or a valid picture the system width of 13 is returned.
int CheckWidth(TvSkinManager* manager) {
    if (manager && manager->SkinData() && manager->SkinData()->SkinActive &&
        manager->IsValidImgIndex(manager->ConstData.SmallCheckBoxChecked))
        return WidthOfImage(manager->SkinImages()[static_cast<std::size_t>(manager->ConstData.SmallCheckBoxChecked)]) + 2;
    return kSystemCheckWidth;
}

// Follows the same choice as CheckWidth, but adds no margin.
int CheckHeight(TvSkinManager* manager) {
    if (manager && manager->SkinData() && manager->SkinData()->SkinActive &&
        manager->IsValidImgIndex(manager->ConstData.SmallCheckBoxChecked))
        return HeightOfImage(manager->SkinImages()[static_cast<std::size_t>(manager->ConstData.SmallCheckBoxChecked)]);
    return kSystemCheckHeight;
}

void vnDrawCheck(const TRect& r, int state, bool enabled, TBitmap* bitmap, const TCacheInfo& ci, TvSkinManager* manager) {
    if (!bitmap) return;
    // Stays at -1 for a state outside 0 to 2 or without a manager, which leads to the system's
    // check box below.
    int glyph = -1;
    if (manager && state >= 0 && state <= 2) {
        const std::int16_t cached[3] = {manager->ConstData.SmallCheckBoxUnChecked, manager->ConstData.SmallCheckBoxChecked,
                                        manager->ConstData.SmallCheckBoxGrayed};
        // The array order has to match the states: 0 unchecked, 1 checked, 2 grayed.
        glyph = cached[state];
    }
    const int cw = CheckWidth(manager), ch = CheckHeight(manager);
    if (manager && manager->IsValidImgIndex(glyph)) {
        const TPoint at{r.Left + (r.Width() - cw) / 2, (r.Height() - ch) / 2};
        DrawSkinGlyph(bitmap, at, 0, enabled ? 1 : 2, manager->SkinImages()[static_cast<std::size_t>(glyph)], ci);
        return;
    }
    TRect q{0, 0, r.Width(), r.Height()};
    HDC dc = bitmap->Canvas()->Handle();
    // The box covers just a part of the area, so the background goes in first: copied from the
    // cache bitmap, or else the plain colour.
    if (ci.IsValid && ci.SourceBitmap)
        BitBlt(dc, q.Left, q.Top, cw + 2, r.Height(), ci.SourceBitmap->Canvas()->Handle(), ci.SourceX + r.Left + 1,
               ci.SourceY + r.Top + 1, SRCCOPY);
    else
        FillDC(dc, TRect{q.Left, q.Top, q.Left + cw + 2, q.Top + r.Height()}, ci.PlainColor);
    // Both offsets are taken from the full size, before Right and Bottom shrink to the box: width
    // 21 and box 13 move Left to 4.
    q.Left += (q.Width() - cw) / 2;
    q.Top += (q.Height() - ch) / 2;
    q.Right = q.Left + cw;
    q.Bottom = q.Top + ch;
    UINT flags = state == 1 ? 0x400 : state == 2 ? 0x408 : DFCS_BUTTONCHECK;
    // Added to the other flags, so a disabled box still shows its state.
    if (!enabled) flags |= DFCS_INACTIVE;
    DrawFrameControl(dc, &q, DFC_BUTTON, flags);
}
