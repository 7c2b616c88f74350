// The background a control shows its children, and the background behind a control.
#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinUser.h"
#include "skin/controls/vSplitter.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

// Null comes back both for data without a provider and for a provider that holds no form, so
// callers test the result before they use it.
TCustomForm* providerForm(const TvCommonData* data) {
    const TvSkinProvider* provider = data->SkinProvider();
    return provider ? provider->Form : nullptr;
}

// The owner's own colour: its control's, its form's, else the button face (not converted).
TColor ownColour(const TvCommonData* data) {
    if (data->HostControl) return data->HostControl->Color();
    if (const TCustomForm* form = providerForm(data)) return form->Color();
    return clBtnFace;
}

bool hasCache(const TvCommonData* data) { return data->CacheBitmap && !data->CacheBitmap->Empty(); }

}  // namespace

// Missing data gives the button face and an unskinned owner gives its own colour. Otherwise the
// section's transparency decides: 0 takes the section colour, 100 or more takes the colour behind,
// and a value between goes to MixColors as a fraction, so 30 is passed as 0.3.
TColor GetBGColor(TvCommonData* data, int state, HWND window) {
    if (!data) return clBtnFace;
    if (!data->Skinned()) return ownColour(data);
    const TvGeneralData& section = *data->SectionData();
    // A state above 0 reads the second set of properties only when the section has more than one
    // state. A single-state section answers with its normal set, which keeps the index within what
    // the section defines.
    const TvGenState& used = section.Props[state > 0 && section.StateCount > 1 ? 1 : 0];
    const int transparency = used.Transparency;
    // An opaque section never needs the colour behind, so the parent is not asked. CustomColor
    // counts only on this path; a see-through section ignores it.
    if (transparency == 0) return data->CustomColor ? ownColour(data) : used.Color;
    TColor behind;
    // The control's parent comes before the window handle. With neither there is nothing to look
    // through to, and the button face is returned even though the section has a colour.
    if (data->HostControl)
        behind = GetControlColor(data->HostControl->Parent());
    else if (window)
        behind = GetControlColor(GetParent(window));
    else
        return clBtnFace;
    if (transparency >= 100) return behind;
    return MixColors(behind, used.Color, transparency / 100.0);
}

// Answers a background request in info. The result is either btFill with a colour or btCache with
// a bitmap and the source position to read from. A fully transparent owner without a usable cache
// passes the same info up to its parent, so the answer can come from several levels above.
void InitBGInfo(TvCommonData* data, TvnBGInfo* info, int state, HWND window) {
    if (!data || !info) return;
    // A custom colour overrides the skin here whatever the section's transparency is. BgColor
    // keeps the value the caller put in when there is neither a control nor a form to take one
    // from.
    if (!data->Skinned() || data->CustomColor) {
        info->BgKind = btFill;
        if (data->HostControl)
            info->BgColor = data->HostControl->Color();
        else if (const TCustomForm* form = providerForm(data))
            info->BgColor = form->Color();
        return;
    }
    const TvGeneralData& section = *data->SectionData();
    const bool hot = state != 0;
    const int transparency = hot ? section.HotTransparency : section.Transparency;
    const int gradient = hot ? section.HotGradientPercent : section.GradientPercent;
    const int image = hot ? section.HotImagePercent : section.ImagePercent;
    // Without transparency, gradient or image the whole surface has one colour, so the answer does
    // not depend on position and the cache need not have been rendered.
    if (transparency == 0 && gradient < 1 && image < 1) {
        // A plain section: its colour, drawn when asked.
        info->BgKind = btFill;
        info->BgBitmap = data->CacheBitmap;
        info->BgColor = GetBGColor(data, state, nullptr);
        if (info->DrawRequested) FillDC(info->TargetDC, info->BgRect, info->BgColor);
        return;
    }
    if (transparency == 0) {
        info->BgColor = data->GetSkinManager()->GetGlobalColor();
        // An opaque section with a gradient or image can only be shown from its bitmap. Until that
        // exists the answer is a fill with 0xFF00FF, the value childBackgroundColour also checks
        // for when its parent replies.
        if (!hasCache(data)) {
            info->BgColor = 0xFF00FF;
            info->BgKind = btFill;
            return;
        }
    } else if (transparency == 100) {
        // One of three conditions sends the request upward: the owner is flagged as having no
        // cache, the bitmap is missing or empty, or it is out of date. A fully transparent owner
        // with a current bitmap skips this and answers from that bitmap below.
        if ((data->CacheState & csfNoOwnCache) || !hasCache(data) || data->BackgroundDirty) {
            // Nothing of its own to show: the request goes on to the owner's own parent.
            TWinControl* parent = nullptr;
            TPoint offset;
            if (data->HostControl) {
                parent = data->HostControl->Parent();
                offset = TPoint{data->HostControl->Left(), data->HostControl->Top()};
            } else if (TCustomForm* form = providerForm(data)) {
                parent = form->Parent();
                offset = TPoint{form->Left(), form->Top()};
            }
            if (parent) {
                GetBGInfo(info, parent, info->DrawRequested != 0);
                // A plain colour looks the same at any position, so only a bitmap answer needs the
                // offset.
                if (info->BgKind != btCache) return;
                // Turns the parent's coordinates into the owner's. If the parent answers with
                // SourceX 10 and the owner's Left is 25, the result is 35. Nested transparent
                // owners each add their own offset as the calls return.
                info->SourceX += offset.X;
                info->SourceY += offset.Y;
                return;
            }
            // The end of the chain: no parent control and no window to ask, so the global skin
            // colour stands in, or the system button face when there is no default manager.
            if (!window) {
                info->BgKind = btFill;
                info->BgColor = DefaultManager ? DefaultManager->GetGlobalColor() : ColorToRGB(clBtnFace);
                return;
            }
            const HWND parentWindow = GetParent(window);
            GetBGInfo(info, parentWindow, false);
            if (info->BgKind != btCache) return;
            RECT bounds{};
            GetWindowRect(window, &bounds);
            POINT origin{bounds.Left, bounds.Top};
            // GetWindowRect gives screen coordinates. Converted to the parent's client area, the
            // window's corner becomes the same kind of offset that Left and Top supply for a
            // control.
            ScreenToClient(parentWindow, &origin);
            info->SourceX += origin.X;
            info->SourceY += origin.Y;
            return;
        }
    } else if (!hasCache(data)) {
        info->BgColor = 0xFF00FF;
        info->BgKind = btFill;
        return;
    }
    info->BgKind = btCache;
    // SourceX and SourceY change roles here. When drawing they are input, the point in the cache
    // to copy from; otherwise they are output and restart at 0 so that the levels below can add to
    // them.
    if (info->DrawRequested) {
        BitBlt(info->TargetDC, info->BgRect.Left, info->BgRect.Top, info->BgRect.Width(), info->BgRect.Height(),
               data->CacheBitmap->Canvas()->Handle(), info->SourceX, info->SourceY, SRCCOPY);
    } else {
        // The asker adds its own position.
        info->BgBitmap = data->CacheBitmap;
        info->SourceX = 0;
        info->SourceY = 0;
    }
}

// Describes what lies behind the host. A parent control is asked first, then the parent window of
// a control that has no VCL parent. An unskinned host, or one with neither parent, gets an invalid
// entry that carries only a plain colour.
void GetParentCache(TvCommonData* data, TCacheInfo& ci) {
    TControl* host = data ? data->HostControl : nullptr;
    if (host && data->Skinned()) {
        TvnBGInfo info;
        info.DrawRequested = 0;
        info.TargetDC = nullptr;
        if (TWinControl* parent = host->Parent()) {
            GetBGInfo(&info, parent, false);
            ci = BGInfoToCI(&info);
            return;
        }
        // HandleAllocated is tested first because reading Handle in the VCL creates the window
        // when there is none yet.
        if (auto* windowed = dynamic_cast<TWinControl*>(host); windowed && windowed->HandleAllocated()) {
            if (const HWND parentWindow = GetParent(windowed->Handle())) {
                GetBGInfo(&info, parentWindow, false);
                ci = BGInfoToCI(&info);
                return;
            }
        }
    }
    ci.SourceX = 0;
    ci.SourceY = 0;
    ci.PlainColor = data ? GetBGColor(data, 0, nullptr) : clBtnFace;
    // Tells the reader that there is no bitmap to copy, so PlainColor has to be used.
    ci.IsValid = false;
}

// Works for a window without a control. GetParent also returns the owner of an owned popup, so
// such a window gets its owner's background, while a window with neither gets EmptyCI, which
// vConstInitialization fills.
void GetParentCacheHwnd(HWND window, TCacheInfo& ci) {
    if (const HWND parent = GetParent(window)) {
        TvnBGInfo info;
        GetBGInfo(&info, parent, false);
        ci = BGInfoToCI(&info);
    } else {
        ci = EmptyCI;
    }
}

// Asks whether the parent must repaint when moved. A skinned parent answers through
// needsMoveRepaint, which calls back here if it is fully transparent itself, so the question
// climbs to the first ancestor that decides on its own.
bool ParentTextured(TvCommonData* data) {
    TControl* host = data ? data->HostControl : nullptr;
    if (!host || !host->Parent() || !host->Parent()->HandleAllocated()) return false;
    return GetBoolMsg(host->Parent(), SCMD_NEEDSMOVEREPAINT);
}

namespace {

// Right and Bottom are exclusive, so rectangles that merely touch do not overlap: a child with
// Left 100 is outside an area whose Right is 100.
bool outside(const TRect& child, const TRect& r) {
    return child.Left >= r.Right || child.Top >= r.Bottom || child.Right <= r.Left || child.Bottom <= r.Top;
}

}  // namespace

// Copies part of the cache to dc and protects certain children by cutting them out of the clip
// region first. A null control means that no child is cut out. The offsets move child bounds into
// the coordinates of dc and are added, whereas CopyHwndCache subtracts its offsets.
void CopyWinControlCache(TWinControl* control, TvCommonData* data, const TRect& source, const TRect& dest, HDC dc,
                         bool updateCorners, int offsetX, int offsetY) {
    if (!data || !data->CacheBitmap) return;
    if (updateCorners) UpdateCorners(data, 0, kAllCorners);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, dest.Left, dest.Top, dest.Right, dest.Bottom);
    // Children that paint themselves opaquely are left out of the copy.
    for (int i = 0; control && i < control->ControlCount(); ++i) {
        TControl* child = control->Controls(i);
        if (!child->Visible() || dynamic_cast<TvSplitter*>(child)) continue;
        const bool windowed = dynamic_cast<TWinControl*>(child) != nullptr;
        // With StdTransparency on, graphic children are not cut out, so the copied background also
        // fills the area beneath them.
        if (!windowed && StdTransparency) continue;
        const TRect bounds = child->BoundsRect();
        if (outside(bounds, dest)) continue;
        // A windowed child that is not marked opaque still needs the background under it, so it
        // stays in the copy. At design time this exception is dropped and every visible windowed
        // child that overlaps dest is cut out, splitters excepted.
        if (windowed && !child->ComponentState().Contains(csDesigning) && !child->ControlStyle().Contains(csOpaque))
            continue;
        const TRect cut = bounds.Offset(offsetX, offsetY);
        ExcludeClipRect(dc, cut.Left, cut.Top, cut.Right, cut.Bottom);
    }
    BitBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), data->CacheBitmap->Canvas()->Handle(), source.Left,
           source.Top, SRCCOPY);
    // Also undoes the clipping, which would otherwise limit whatever the caller draws next on the
    // same dc.
    RestoreDC(dc, saved);
}

// Does the work of CopyWinControlCache for a bare window. The children are walked through the
// window list instead of a control's list, and a child is cut out whole unless it is a group box
// without a client edge.
void CopyHwndCache(HWND window, TvCommonData* data, const TRect& source, const TRect& dest, HDC dc, bool updateCorners,
                   int offsetX, int offsetY) {
    if (!data) return;
    if (updateCorners) UpdateCorners(data, 0, kAllCorners);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, dest.Left, dest.Top, dest.Right, dest.Bottom);
    RECT windowBounds{};
    GetWindowRect(window, &windowBounds);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT childBounds{};
        GetWindowRect(child, &childBounds);
        // Screen coordinates become positions relative to the window's outer corner, less the
        // offset. With the window at 200, a child at 230 and offsetX 4, the left edge is 26.
        const TRect r = childBounds.Offset(-windowBounds.Left - offsetX, -windowBounds.Top - offsetY);
        const auto style = static_cast<DWORD>(GetWindowLongPtr(child, GWL_STYLE));
        const auto exStyle = static_cast<DWORD>(GetWindowLongPtr(child, GWL_EXSTYLE));
        // The low four bits of a button's style hold its type, and 7 is the group box.
        const bool groupBox = (style & 0x0F) == 7;
        if (!groupBox || (exStyle & WS_EX_CLIENTEDGE)) {
            ExcludeClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
            continue;
        }
        // A group box lets the cache show through its inside: only its frame is cut out.
        TvSkinManager* manager = DefaultManager;
        if (!manager) continue;
        const int caption = static_cast<int>(SendAMessage(child, SCMD_GETCAPTIONHEIGHT, 0));
        const int section = manager->GetSkinIndex("GROUPBOX");
        const int image = manager->GetMaskIndex(section, "GROUPBOX", "BORDERSMASK");
        // Without a valid border mask the widths stay 0, the side and bottom strips are empty and
        // exclude nothing, and only the caption strip is cut out.
        int left = 0, right = 0, bottom = 0;
        if (manager->IsValidImgIndex(image)) {
            left = manager->MaskWidthLeft(image);
            right = manager->MaskWidthRight(image);
            bottom = manager->MaskWidthBottom(image);
        }
        // Four strips form the frame. For a box from 0,0 to 100,80 with caption 16 and borders of
        // 2, the area from 2,16 to 98,78 stays open to the cache.
        ExcludeClipRect(dc, r.Left, r.Top, r.Right, r.Top + caption);
        ExcludeClipRect(dc, r.Left, r.Top, r.Left + left, r.Bottom);
        ExcludeClipRect(dc, r.Right - right, r.Top, r.Right, r.Bottom);
        ExcludeClipRect(dc, r.Left, r.Bottom - bottom, r.Right, r.Bottom);
    }
    if (data->CacheBitmap)
        BitBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), data->CacheBitmap->Canvas()->Handle(), source.Left,
               source.Top, SRCCOPY);
    RestoreDC(dc, saved);
}
