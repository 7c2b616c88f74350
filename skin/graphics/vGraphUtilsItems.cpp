// Item backgrounds: a skin section's colour, gradient, texture and transparency over what lies
// behind the item, its corner images and border, and the requests for a parent's background.
#include <algorithm>
#include <memory>

#include "platform/rtl/Math.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinUser.h"
#include "skin/controls/vSplitter.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGradient.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

void fillColour(TBitmap* bitmap, const TRect& r, TColor color) {
    // GDI fills know nothing of alpha, so a 32-bit bitmap goes through FillRect32 with 255
    // instead.
    if (bitmap->PixelFormat() == pf32bit)
        FillRect32(bitmap, r, color, 255);
    else
        FillDC(bitmap->Canvas()->Handle(), r, color);
}

// BlendColorRect takes its rectangle inclusive; the painters hand it the item's own pixels only.
void blendToward(TBitmap* bitmap, const TRect& r, int percent, TColor color) {
    BlendColorRect(bitmap, TRect{r.Left, r.Top, r.Right - 1, r.Bottom - 1}, percent, color);
}

// Right and Bottom are exclusive, so they may equal the bitmap's size. An empty rectangle is not
// ruled out here.
bool coversInside(const TRect& r, const TBitmap* bitmap) {
    return r.Left >= 0 && r.Top >= 0 && r.Right <= bitmap->Width() && r.Bottom <= bitmap->Height();
}

// The layers of one state of a section.
struct Layers {
    TColor color = 0;
    int transparency = 0, gradientPercent = 0, imagePercent = 0;
    // Points into the skin section's data and is not owned, so Layers must not outlive the
    // section.
    const TvGradArray* gradient = nullptr;
    bool gradientEmpty = true;
    int image = -1;    // texture from the image array
    int pattern = -1;  // texture from the pattern array
};

TBitmap* bitmapOf(const TvMaskData& md, TvSkinManager* manager) {
    return md.ImageBitmap ? md.ImageBitmap : manager->MasterBitmap();
}

// Null when the texture is some other kind of image. The index must be in range, which paintLayers
// checks before calling.
TBitmap* patternBitmap(TvSkinManager* manager, int pattern) {
    return dynamic_cast<TBitmap*>(manager->SkinTextures()[static_cast<std::size_t>(pattern)].Image);
}

// Lays the texture first, then the gradient over it, and gives the colour whatever share both
// leave of 100 per cent. The state's transparency is left to the callers.
void paintLayers(TBitmap* target, const TRect& r, const Layers& l, TvSkinManager* manager, const TCacheInfo& ci,
                 bool combinedCase, bool limitWeight) {
    const int g = l.gradientPercent, i = l.imagePercent;
    const auto& images = manager->SkinImages();
    const bool validImage = manager->IsValidImgIndex(l.image);
    // Mixes texture and gradient in one pass when they add up to 100 and neither is 0. For 60 per
    // cent image the weight is 60 * 255 / 100 = 153. A gradient mode of 2 or more, or an image
    // with DrawFlags set, takes the longer route.
    if (combinedCase && i + g == 100 && g >= 1 && g <= 99 && validImage &&
        images[static_cast<std::size_t>(l.image)].DrawFlags == 0 && l.gradient && !l.gradient->empty() &&
        (*l.gradient)[0].Mode < 2) {
        const TvMaskData& md = images[static_cast<std::size_t>(l.image)];
        PaintGradTxt(target, r, *l.gradient, bitmapOf(md, manager), md.SrcRect, i * 255 / 100, 255);
        return;
    }
    bool textured = false;
    if (i > 0) {
        const bool validPattern = l.pattern >= 0 && l.pattern < static_cast<int>(manager->SkinTextures().size());
        // rest is what the texture leaves uncovered. TileMasked empties it after tiling but
        // returns with it untouched for a mode it does not draw, and then the colour fills r
        // below.
        TRect rest = r;
        if (validPattern && patternBitmap(manager, l.pattern)) {
            TileBitmap(target->Canvas(), r, patternBitmap(manager, l.pattern));
            rest = vnEmptyTileRect;
            textured = true;
        } else if (validImage) {
            const TvMaskData& md = images[static_cast<std::size_t>(l.image)];
            const auto mode = static_cast<TvnFillMode>(vnFillModes[std::clamp<int>(md.DrawFlags, 0, 14)]);
            if (md.MaskKind == 0)
                TileBitmap(target->Canvas(), rest, nullptr, md, mode);
            else
                TileMasked(target, rest, ci, md, mode);
            textured = true;
        }
        if (!textured)
            fillColour(target, r, l.color);
        else if (!rest.IsEmpty())
            fillColour(target, rest, l.color);
    }
    if (g > 0) {
        if (textured) {
            // The gradient would hide the texture if it were painted straight onto target, so it
            // goes into a bitmap of its own, with its origin at 0, 0, and is then summed in.
            const TRect local{0, 0, r.Width(), r.Height()};
            std::unique_ptr<TBitmap> layer(CreateBmp32(r.Width(), r.Height()));
            if (l.gradientEmpty || !l.gradient)
                FillRect32(layer.get(), local, l.color, 255);
            else
                PaintGrad(layer.get(), local, *l.gradient, 0, 0);
            const int weight = i * 255 / 100;
            // The weight comes from the texture's share: 30 per cent gives 76. PaintItemBGFast
            // passes limitWeight as false because it has already checked that both shares add up
            // to 100 at most, which keeps the cast to a byte from wrapping.
            SumBmpRect(target, layer.get(), static_cast<std::uint8_t>(limitWeight ? std::clamp(weight, 0, 255) : weight),
                       r.TopLeft(), local);
        } else if (l.gradientEmpty || !l.gradient) {
            fillColour(target, r, l.color);
        } else {
            PaintGrad(target, r, *l.gradient, 0, 0);
        }
    }
    // Shares of 20 and 30 hand 50 to blendToward, so the colour has the other half; from 100
    // upwards no colour is mixed in.
    if (g + i == 0)
        fillColour(target, r, l.color);
    else if (g + i <= 99)
        blendToward(target, r, g + i, l.color);
}

// The background behind R: copied from the cache info's bitmap, else its plain colour.
void putBackground(TBitmap* item, const TRect& r, TPoint pP, const TCacheInfo& ci) {
    // Leaves the item alone when the cache's bitmap is the item itself, as its pixels are already
    // there, or when there is no bitmap. pP is the item's place relative to the cache's origin.
    if (ci.IsValid) {
        if (ci.SourceBitmap && ci.SourceBitmap != item)
            BitBlt(item->Canvas()->Handle(), r.Left, r.Top, r.Width(), r.Height(), ci.SourceBitmap->Canvas()->Handle(),
                   ci.SourceX + pP.X, ci.SourceY + pP.Y, SRCCOPY);
        return;
    }
    fillColour(item, r, ci.PlainColor);
}

Layers readLayers(TvSkinManager* manager, int sectionIndex, const String& sectionName, int state, int textureIndex,
                  int hotTextureIndex, TColor customColor) {
    const TvGeneralData& section = manager->SkinSections()[static_cast<std::size_t>(sectionIndex)];
    Layers l;
    // 0xFF00FF stands for no custom colour. A real one replaces the whole look: transparency and
    // percentages stay 0, so the item is opaque and plain.
    if (customColor != 0xFF00FF) {
        l.color = customColor;
        return l;
    }
    const TvGenState& s = section.Props[state > 0 ? 1 : 0];
    l.color = s.Color;
    l.transparency = s.Transparency;
    if (l.transparency == 100) return l;
    l.imagePercent = s.ImagePercent;
    l.gradientPercent = s.GradientPercent;
    if (l.gradientPercent != 0) {
        l.gradient = &s.GradientArray;
        l.gradientEmpty = s.GradientData.empty();
    }
    if (l.imagePercent <= 0) return l;
    // In state 0 the caller's texture goes before the section's own; in the other states there is
    // no such fallback and a negative index leads to the lookup by name.
    int index = state == 0 ? (textureIndex >= 0 ? textureIndex : section.TextureIndex) : hotTextureIndex;
    const char* key = state == 0 ? "PATTERN" : "HOTPATTERN";
    if (index >= 0) {
        // A masked image is not taken as a layer here; PaintItemBG may draw it afterwards over the
        // finished background.
        if (manager->IsValidImgIndex(index) && manager->SkinImages()[static_cast<std::size_t>(index)].MaskKind == 0)
            l.image = index;
    } else {
        index = manager->GetMaskIndex(sectionIndex, sectionName, key);
        if (manager->IsValidImgIndex(index)) l.image = index;
    }
    if (l.image < 0) l.pattern = manager->GetPatternIndex(sectionIndex, sectionName, key);
    return l;
}


// Caps the state at the section's last one: with StateCount 2, state 3 becomes 1. There is no
// lower bound.
int limitState(const TvGeneralData& section, int state) { return std::min(state, section.StateCount - 1); }

}  // namespace

void DrawCornerImages(TBitmap* item, const TRect& r, const TvGeneralData& section, int state, TvSkinManager* manager) {
    // The item serves as its own background, so the corners are combined with what is already
    // painted; they have to come after PaintItemBG.
    const TCacheInfo self = MakeCacheInfo(item, 0, 0);
    const struct {
        int index;
        bool right, bottom;
    } corners[4] = {{section.ImgTopLeft, false, false},
                    {section.ImgTopRight, true, false},
                    {section.ImgBottomLeft, false, true},
                    {section.ImgBottomRight, true, true}};
    for (const auto& corner : corners) {
        if (!manager->IsValidImgIndex(corner.index)) continue;
        const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(corner.index)];
        const TPoint at{corner.right ? r.Right - WidthOfImage(md) : r.Left,
                        corner.bottom ? r.Bottom - HeightOfImage(md) : r.Top};
        DrawSkinGlyph(item, at, state, 1, md, self);
    }
}

// r tells the caller what is still uncovered: untouched when one of the first checks ends the
// call, empty after tiling. paintLayers depends on it.
void TileMasked(TBitmap* bitmap, TRect& r, const TCacheInfo& ci, const TvMaskData& md, TvnFillMode mode) {
    if (!bitmap || !md.OwnerManager || md.FrameCount < 1) return;
    if (mode != fmTiled && mode != fmDisTiled) return;
    const int w = SkinDiv(md.SrcRect.Width(), md.FrameCount), h = md.SrcRect.Height() / 2;
    if (w <= 0 || h <= 0) return;
    // One tile is the first frame and the upper half of the source height.
    const TRect tileSource{md.SrcRect.Left, md.SrcRect.Top, md.SrcRect.Left + w, md.SrcRect.Top + h};
    int x = r.Left, rowsEnd = r.Top;
    // Draws tiles downwards and notes in rowsEnd where they stopped; for height 50 and h 20 that
    // is 40.
    auto column = [&](int left, int right) {
        int y = r.Top;
        for (; y < r.Bottom - h; y += h) CopyMasterRect(TRect{left, y, right, y + h}, tileSource, bitmap, ci, md);
        rowsEnd = y;
    };
    for (; x < r.Right - w; x += w) column(x, x + w);
    if (mode == fmTiled) {
        column(x, r.Right);
    } else {
        // The strips no whole tile covers show the background.
        auto background = [&](const TRect& strip) {
            if (strip.IsEmpty()) return;
            if (ci.IsValid && ci.SourceBitmap)
                BitBlt(bitmap->Canvas()->Handle(), strip.Left, strip.Top, strip.Width(), strip.Height(),
                       ci.SourceBitmap->Canvas()->Handle(), ci.SourceX + strip.Left, ci.SourceY + strip.Top, SRCCOPY);
            else
                fillColour(bitmap, strip, ci.PlainColor);
        };
        if (x == r.Left) rowsEnd = r.Top;
        // The lower strip takes the full width and the right one stops at rowsEnd, so they do not
        // overlap. With width 50 and w 16, x stops at 48 and the right strip is 2 pixels wide.
        background(TRect{r.Left, rowsEnd, r.Right, r.Bottom});
        background(TRect{x, r.Top, r.Right, rowsEnd});
    }
    r = TRect{};
}

// Asks the window to describe its background. True means that it answered through BgKind; false
// means that it was told to paint into TargetDC or that a plain colour was filled in.
bool GetBGInfo(TvnBGInfo* info, HWND window, bool pleaseDraw) {
    if (!info) return false;
    // Read first, because DrawRequested is overwritten with pleaseDraw two lines down.
    const bool drawOnEntry = info->DrawRequested != 0;
    info->BgKind = btUnknown;
    info->DrawRequested = pleaseDraw;
    if (window) SendMessage(window, SM_SKINCMD, SCMD_GETBGINFO << 16, reinterpret_cast<LPARAM>(info));
    if (info->BgKind != btUnknown) return true;
    if (drawOnEntry && window && info->TargetDC) {
        SavedDC saved(info->TargetDC);
        // The origin moves back by the offset and BgRect forward by it, so they cancel on the
        // device: with SourceX 30, a left edge of 0 becomes 30 and still lands where it was. The
        // caller gets BgRect back in its moved form.
        OffsetViewportOrgEx(info->TargetDC, -info->SourceX, -info->SourceY, nullptr);
        info->BgRect = info->BgRect.Offset(info->SourceX, info->SourceY);
        IntersectClipRect(info->TargetDC, info->BgRect.Left, info->BgRect.Top, info->BgRect.Right, info->BgRect.Bottom);
        SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(info->TargetDC), 0);
        SendMessage(window, WM_PAINT, reinterpret_cast<WPARAM>(info->TargetDC), 0);
        return false;
    }
    info->BgKind = btFill;
    info->BgColor = DefaultManager ? DefaultManager->GetGlobalColor() : clBtnFace;
    return false;
}

// Follows the same steps as the window version, but reaches windowless controls too and asks the
// control for a colour before settling for its own.
bool GetBGInfo(TvnBGInfo* info, TControl* control, bool pleaseDraw) {
    if (!info || !control) return false;
    const bool drawOnEntry = info->DrawRequested != 0;
    info->BgKind = btUnknown;
    info->DrawRequested = pleaseDraw;
    auto* windowed = dynamic_cast<TWinControl*>(control);
    auto send = [&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // Handle() would create the window if there were none yet, so without one the message goes
        // straight to the control.
        if (windowed && windowed->HandleAllocated()) return SendMessage(windowed->Handle(), message, wParam, lParam);
        return control->Perform(message, wParam, lParam);
    };
    send(SM_SKINCMD, SCMD_GETBGINFO << 16, reinterpret_cast<LPARAM>(info));
    if (info->BgKind != btUnknown) return true;
    if (drawOnEntry && info->TargetDC) {
        SavedDC saved(info->TargetDC);
        OffsetViewportOrgEx(info->TargetDC, -info->SourceX, -info->SourceY, nullptr);
        info->BgRect = info->BgRect.Offset(info->SourceX, info->SourceY);
        IntersectClipRect(info->TargetDC, info->BgRect.Left, info->BgRect.Top, info->BgRect.Right, info->BgRect.Bottom);
        send(WM_ERASEBKGND, reinterpret_cast<WPARAM>(info->TargetDC), 0);
        send(WM_PAINT, reinterpret_cast<WPARAM>(info->TargetDC), 0);
        return false;
    }
    info->BgKind = btFill;
    // 0 counts as no answer, and the control's own Color is used.
    const auto reply = static_cast<TColor>(send(SM_SKINCMD, SCMD_GETBGCOLOR << 16, 0));
    info->BgColor = reply != 0 ? reply : ColorToRGB(control->Color());
    if (info->DrawRequested && info->BgBitmap && info->TargetDC) FillDC(info->TargetDC, info->BgRect, info->BgColor);
    return false;
}

// A cache answer becomes a record with the bitmap; other kinds are reduced to a plain colour with
// IsValid false, which is what putBackground tests.
TCacheInfo BGInfoToCI(const TvnBGInfo* info) {
    if (info->BgKind == btCache) return MakeCacheInfo(info->BgBitmap, info->SourceX, info->SourceY);
    return TCacheInfo{nullptr, info->SourceX, info->SourceY, ColorToRGB(info->BgColor), false};
}

void ExcludeControls(HDC dc, TWinControl* parent, int, int offsetX, int offsetY) {
    if (!parent || StdTransparency) return;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* child = parent->Controls(i);
        // Windowless controls paint on the parent's DC, so their area is cut out of the clipping
        // to keep the parent's painting from covering them. Splitters and hidden controls are not
        // cut out.
        if (!dynamic_cast<TGraphicControl*>(child) || dynamic_cast<TvSplitter*>(child) || !child->Visible()) continue;
        ExcludeClipRect(dc, child->Left() + offsetX, child->Top() + offsetY, child->Left() + child->Width() + offsetX,
                        child->Top() + child->Height() + offsetY);
    }
}

void PaintItemBG(int sectionIndex, const String& sectionName, const TCacheInfo& ci, int state, const TRect& r,
                 TPoint pP, TBitmap* itemBitmap, TvSkinManager* manager, int textureIndex, int hotTextureIndex,
                 TColor customColor) {
    if (!manager) manager = DefaultManager;
    if (!manager || !itemBitmap || r.IsEmpty() || !manager->IsValidSkinIndex(sectionIndex)) return;
    state = limitState(manager->SkinSections()[static_cast<std::size_t>(sectionIndex)], state);
    const Layers l = readLayers(manager, sectionIndex, sectionName, state, textureIndex, hotTextureIndex, customColor);
    const int t = l.transparency;
    // With neither a bitmap nor a real colour behind the item (0xFF00FF), there is nothing to
    // shine through, so it is painted opaque whatever t says.
    if ((!ci.IsValid && ci.PlainColor == 0xFF00FF) || t == 0) {
        paintLayers(itemBitmap, r, l, manager, ci, true, true);
    } else if (t == 100) {
        putBackground(itemBitmap, r, pP, ci);
    } else if (ci.IsValid || l.gradientPercent + l.imagePercent != 0) {
        // Painted apart, since the item itself has to hold the background before both are summed.
        // t 40 gives a weight of 102.
        std::unique_ptr<TBitmap> layer(CreateBmp32(r.Width(), r.Height()));
        const TRect local{0, 0, r.Width(), r.Height()};
        paintLayers(layer.get(), local, l, manager, ci, true, true);
        putBackground(itemBitmap, r, pP, ci);
        const auto weight = static_cast<std::uint8_t>(std::clamp<std::int64_t>(Round(t * 255 / 100.0), 0, 255));
        SumBmpRect(itemBitmap, layer.get(), weight, r.TopLeft(), local);
    } else {
        // Plain colour over plain colour: one mixed fill gives the result without a second bitmap.
        fillColour(itemBitmap, r, MixColors(ci.PlainColor, l.color, t / 100.0));
    }
    if (state != 0) return;
    // Handles masked textures that readLayers passes over, in state 0 and after the blending, so
    // the transparency does not weaken them.
    const int overlay = textureIndex != -1 ? textureIndex : hotTextureIndex;
    if (overlay == -1 || !manager->IsValidImgIndex(overlay)) return;
    const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(overlay)];
    if (md.MaskKind > 0 && md.DrawFlags == 10) {
        // TileMasked knows nothing of pP, so the offset goes into a copy of ci; area is a copy as
        // well, because the call empties its rectangle.
        TCacheInfo shifted = ci;
        shifted.SourceX += pP.X;
        shifted.SourceY += pP.Y;
        TRect area = r;
        TileMasked(itemBitmap, area, shifted, md, static_cast<TvnFillMode>(vnFillModes[10]));
    }
}

void PaintItemBG(TvCommonData* skinData, const TCacheInfo& ci, int state, const TRect& r, TPoint pP,
                 TBitmap* itemBitmap, int, int) {
    if (!skinData) return;
    TvSkinManager* manager = skinData->GetSkinManager();
    if (!manager || !manager->IsValidSkinIndex(skinData->SectionIndex)) return;
    // Tells PaintItemBG to use the section's colours; it stays unless CustomColor is set and there
    // is a control to take the colour from.
    TColor custom = 0xFF00FF;
    if (skinData->CustomColor) {
        auto* control = skinData->HostControl;
        if (auto* provider = dynamic_cast<TComponent*>(skinData->HostObject); provider && !control) {
            // A skinned form's provider is owned by the form it serves.
            if (auto* form = dynamic_cast<TControl*>(provider->Owner())) custom = ColorToRGB(form->Color());
        } else if (control) {
            custom = ColorToRGB(control->Color());
        }
    }
    state = limitState(manager->SkinSections()[static_cast<std::size_t>(skinData->SectionIndex)], state);
    PaintItemBG(skinData->SectionIndex, skinData->SkinSection, ci, state, r, pP, itemBitmap, manager,
                skinData->PatternIndex, skinData->HotPatternIndex, custom);
}

// Skips the lookups by name: the caller supplies the texture indexes, the section name is ignored,
// and state is not capped here, as PaintItemFast has done it already.
void PaintItemBGFast(int sectionIndex, int textureIndex, int hotTextureIndex, const String&, const TCacheInfo& ci,
                     int state, const TRect& r, TPoint pP, TBitmap* itemBitmap, TvSkinManager* manager) {
    if (!manager) manager = DefaultManager;
    if (!manager || !itemBitmap || r.IsEmpty() || !manager->IsValidSkinIndex(sectionIndex)) return;
    const TvGeneralData& section = manager->SkinSections()[static_cast<std::size_t>(sectionIndex)];
    const TvGenState& s = section.Props[state > 0 ? 1 : 0];
    Layers l;
    l.color = s.Color;
    l.transparency = s.Transparency;
    l.imagePercent = s.ImagePercent;
    l.gradientPercent = s.GradientPercent;
    if (l.gradientPercent != 0) {
        l.gradient = &s.GradientArray;
        l.gradientEmpty = s.GradientData.empty();
    }
    const int index = state == 0 ? textureIndex : hotTextureIndex;
    if (manager->IsValidImgIndex(index)) l.image = index;
    const int t = l.transparency;
    auto opaque = [&](TBitmap* target, const TRect& area) {
        const int gi = l.gradientPercent + l.imagePercent;
        if (gi >= 1 && gi <= 100) {
            paintLayers(target, area, l, manager, ci, false, false);
        } else {
            // Without a valid cache even a fully transparent item comes this way, and its
            // background is then the plain colour.
            fillColour(target, area, !ci.IsValid && t == 100 ? ci.PlainColor : l.color);
        }
    };
    if (!ci.IsValid || t == 0) {
        opaque(itemBitmap, r);
    } else if (t == 100) {
        if (ci.SourceBitmap != itemBitmap) putBackground(itemBitmap, r, pP, ci);
    } else if (t > 0) {
        std::unique_ptr<TBitmap> layer(CreateBmp32(r.Width(), r.Height()));
        const TRect local{0, 0, r.Width(), r.Height()};
        opaque(layer.get(), local);
        // Has to precede SumBmpRect, which needs the background on the item. If the item is the
        // cache bitmap, it is already there.
        if (ci.SourceBitmap && ci.SourceBitmap != itemBitmap) putBackground(itemBitmap, r, pP, ci);
        SumBmpRect(itemBitmap, layer.get(), static_cast<std::uint8_t>(std::clamp(t * 255 / 100, 0, 255)), r.TopLeft(), local);
    }
}

// Paints from back to front: background and texture, corner images, border. ci is a copy, so the
// caller's offsets do not change.
void PaintItem(int sectionIndex, const String& sectionName, TCacheInfo ci, bool filling, int state, const TRect& r,
               TPoint pP, TBitmap* itemBitmap, TvSkinManager* manager, int textureIndex, int hotTextureIndex) {
    if (!manager) manager = DefaultManager;
    if (!itemBitmap || r.IsEmpty() || !manager || !manager->IsValidSkinIndex(sectionIndex) ||
        !coversInside(r, itemBitmap))
        return;
    const TvGeneralData& section = manager->SkinSections()[static_cast<std::size_t>(sectionIndex)];
    state = limitState(section, state);
    PaintItemBG(sectionIndex, sectionName, ci, state, r, pP, itemBitmap, manager, textureIndex, hotTextureIndex, 0xFF00FF);
    DrawCornerImages(itemBitmap, r, section, state, manager);
    // Shifted only after PaintItemBG, which takes pP separately and would otherwise count it
    // twice.
    ci.SourceX += pP.X;
    ci.SourceY += pP.Y;
    if (manager->IsValidImgIndex(section.BorderIndex))
        DrawSkinRect(itemBitmap, r, filling, ci, manager->SkinImages()[static_cast<std::size_t>(section.BorderIndex)],
                     state, true);
}

void PaintItem(TvCommonData* skinData, TCacheInfo ci, bool, int state, const TRect& r, TPoint pP, TBitmap* itemBitmap,
               bool updateCorners, int unused1, int unused2) {
    if (!skinData || !itemBitmap) return;
    TvSkinManager* manager = skinData->GetSkinManager();
    if (!manager || !manager->IsValidSkinIndex(skinData->SectionIndex) || !coversInside(r, itemBitmap)) return;
    const TvGeneralData& section = manager->SkinSections()[static_cast<std::size_t>(skinData->SectionIndex)];
    state = limitState(section, state);
    PaintItemBG(skinData, ci, state, r, pP, itemBitmap, unused1, unused2);
    ci.SourceX += pP.X;
    ci.SourceY += pP.Y;
    DrawCornerImages(itemBitmap, r, section, state, manager);
    bool recolour;
    // The bit of value 2 in DrawFlags suppresses the border in state 0.
    if (manager->IsValidImgIndex(skinData->BorderImageIndex) &&
        !(state == 0 && (manager->SkinImages()[static_cast<std::size_t>(skinData->BorderImageIndex)].DrawFlags & 2))) {
        DrawSkinRect(itemBitmap, r, true, ci, manager->SkinImages()[static_cast<std::size_t>(skinData->BorderImageIndex)],
                     state, updateCorners);
        recolour = true;
    } else {
        // Without a border, colours are changed only for an opaque section; in a transparent one
        // the bitmap also holds the background behind the item.
        recolour = section.Props[std::min(state, 1)].Transparency == 0;
    }
    if (!recolour) return;
    // Both calls work on the entire bitmap, not just r, and in place, so painting twice without a
    // fresh background would shift its pixels again.
    if (skinData->HUEOffset != 0) ChangeBmpHUE(itemBitmap, skinData->HUEOffset);
    if (skinData->Saturation != 0) ChangeBmpSaturation(itemBitmap, skinData->Saturation);
}

void PaintItem(int sectionIndex, const String& sectionName, const TCacheInfo& ci, bool filling, int state,
               const TRect& r, TPoint pP, HDC dc, TvSkinManager* manager) {
    if (!manager) manager = DefaultManager;
    if (!dc || !manager || !manager->IsValidSkinIndex(sectionIndex) || r.Left < 0 || r.Top < 0 || r.Width() <= 0 ||
        r.Height() <= 0)
        return;
    SavedDC saved(dc);
    // The item is built at 0, 0 in a bitmap of its own size, so its layers are blended there and
    // dc receives one finished copy.
    std::unique_ptr<TBitmap> work(CreateBmp32(r.Width(), r.Height()));
    PaintItem(sectionIndex, sectionName, ci, filling, state, TRect{0, 0, r.Width(), r.Height()}, pP, work.get(), manager,
              -1, -1);
    BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), work->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// ci is a reference: it is shifted for the border and shifted back at the end, so the caller's
// offsets come out as they went in. The earlier returns lie before the shift.
void PaintItemFast(int sectionIndex, int borderIndex, int textureIndex, int hotTextureIndex, const String& sectionName,
                   TCacheInfo& ci, bool filling, int state, const TRect& r, TPoint pP, TBitmap* itemBitmap,
                   TvSkinManager* manager) {
    if (!manager) manager = DefaultManager;
    if (!manager || !itemBitmap || !manager->IsValidSkinIndex(sectionIndex) || !coversInside(r, itemBitmap)) return;
    state = limitState(manager->SkinSections()[static_cast<std::size_t>(sectionIndex)], state);
    PaintItemBGFast(sectionIndex, textureIndex, hotTextureIndex, sectionName, ci, state, r, pP, itemBitmap, manager);
    if (!manager->IsValidImgIndex(borderIndex)) return;
    ci.SourceX += pP.X;
    ci.SourceY += pP.Y;
    DrawSkinRect(itemBitmap, r, filling, ci, manager->SkinImages()[static_cast<std::size_t>(borderIndex)], state, true,
                 manager);
    ci.SourceX -= pP.X;
    ci.SourceY -= pP.Y;
}

void PaintSmallItem(int sectionIndex, const String& sectionName, TCacheInfo ci, bool filling, int state,
                    const TRect& r, TPoint pP, TBitmap* itemBitmap, TvSkinManager* manager) {
    if (!manager) manager = DefaultManager;
    if (!manager || !itemBitmap || !manager->IsValidSkinIndex(sectionIndex) || !coversInside(r, itemBitmap)) return;
    PaintItemBG(sectionIndex, sectionName, ci, state, r, pP, itemBitmap, manager, -1, -1, 0xFF00FF);
    // The border is found by name on each call, and no corner images are drawn for small items.
    const int border = manager->GetMaskIndex(sectionIndex, sectionName, "BORDERSMASK");
    if (!manager->IsValidImgIndex(border)) return;
    ci.SourceX += pP.X;
    ci.SourceY += pP.Y;
    DrawSmallSkinRect(itemBitmap, r, filling, ci, manager->SkinImages()[static_cast<std::size_t>(border)], state);
}

// Returns the index of the section used, even with a null bitmap, when nothing is painted; -1
// stands for a missing manager. The second name is tried when the first has no valid section.
int PaintSection(TBitmap* bitmap, const String& sectionName, const String& secondName, int state,
                 TvSkinManager* manager, TPoint pP, TColor backgroundColor, HDC dc) {
    if (!manager) manager = DefaultManager;
    if (!manager) return -1;
    String name = sectionName;
    int index = manager->GetSkinIndex(name);
    if (!manager->IsValidSkinIndex(index)) {
        name = secondName;
        index = manager->GetSkinIndex(name);
    }
    if (!bitmap || !manager->IsValidSkinIndex(index)) return index;
    TCacheInfo ci = EmptyCI;
    ci.PlainColor = backgroundColor;
    if (dc) {
        // What dc shows at pP is copied in first, and the bitmap then acts as its own background:
        // putBackground sees the same bitmap and leaves it, and the section is blended over the
        // copy.
        BitBlt(bitmap->Canvas()->Handle(), 0, 0, bitmap->Width(), bitmap->Height(), dc, pP.X, pP.Y, SRCCOPY);
        ci = MakeCacheInfo(bitmap, 0, 0);
        ci.PlainColor = backgroundColor;
    }
    // pP is 0, 0 because the BitBlt above has already applied the offset.
    PaintItem(index, name, ci, true, state, TRect{0, 0, bitmap->Width(), bitmap->Height()}, TPoint{0, 0}, bitmap,
              manager, -1, -1);
    return index;
}

// Fetches the background from the parent by itself, where PaintItem is handed one. Corner images
// come last here, over the border.
void PaintSkinControl(TvCommonData* skinData, TControl* parent, bool, int state, const TRect& r, TPoint pP,
                      TBitmap* itemBitmap, bool updateCorners, int unused1, int unused2) {
    if (!skinData || !itemBitmap) return;
    TvSkinManager* manager = skinData->GetSkinManager();
    if (!manager || !manager->IsValidSkinIndex(skinData->SectionIndex) || !coversInside(r, itemBitmap)) return;
    const TvGeneralData& section = manager->SkinSections()[static_cast<std::size_t>(skinData->SectionIndex)];
    state = limitState(section, state);
    TvnBGInfo info;
    // With 0 here GetBGInfo will not have the parent paint; a parent that gives no answer yields a
    // plain colour, which BGInfoToCI passes on.
    info.DrawRequested = 0;
    GetBGInfo(&info, parent, false);
    TCacheInfo ci = BGInfoToCI(&info);
    PaintItemBG(skinData, ci, state, r, pP, itemBitmap, unused1, unused2);
    ci.SourceX += pP.X;
    ci.SourceY += pP.Y;
    if (manager->IsValidImgIndex(skinData->BorderImageIndex)) {
        const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(skinData->BorderImageIndex)];
        if (!(state == 0 && (md.DrawFlags & 2))) DrawSkinRect(itemBitmap, r, true, ci, md, state, updateCorners);
    }
    DrawCornerImages(itemBitmap, r, section, state, manager);
}
