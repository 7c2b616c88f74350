/*
 * Skins panel windows through two window-procedure adapters that render a picture of the whole
 * window, border included, into the skin data's cache bitmap and then copy parts of it: the inside
 * on WM_ERASEBKGND, the frame on WM_NCPAINT. The first adapter paints from a host control and
 * renders again when the cache is marked stale or no longer fits; the second works from the window
 * rectangle and renders whenever it paints. BackgroundDirty links the handlers: text changes and
 * moves of a transparent section raise it, PrepareCache clears it. Messages not settled here go on
 * to TvnMainWnd, which hands them to the procedure it replaced.
 */
#include "skin/adapters/vnPanelWnd.h"

#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinCtrls.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

// The band of a dialog panel that the skin paints reaches this far into the client area.
constexpr int kDialogBand = 6;

// Missing skin data or a missing section counts as transparency 0, so a caller need not test for
// either.
int panelWndTransparency(TvCommonData* data) {
    const TvGeneralData* section = data ? data->SectionData() : nullptr;
    return section ? section->Transparency : 0;
}

// The bevels and border of a standard panel choose its section.
String sectionOfPanel(const TPanel* panel) {
    // Outer and inner bevels of opposite direction make a group box. The inner bevel counts only
    // beside an outer one: bvLowered outside with bvNone inside gives PANEL_LOW, while without an
    // outer bevel the border style alone decides.
    switch (panel->BevelOuter()) {
    case bvLowered: return panel->BevelInner() == bvRaised ? "GROUPBOX" : "PANEL_LOW";
    case bvRaised: return panel->BevelInner() == bvLowered ? "GROUPBOX" : "PANEL";
    default: return panel->BorderStyle() == bsSingle ? "PANEL_LOW" : "CHECKBOX";
    }
}

// The window rectangle is in screen coordinates and the client rectangle starts at 0,0, so only
// their sizes may be compared. A window 204 wide with a client area 200 wide has a border of (204
// - 200) / 2 = 2, taken as equal on all sides.
struct WindowGeometry {
    RECT window{};
    RECT client{};
    int width() const { return window.Right - window.Left; }
    int height() const { return window.Bottom - window.Top; }
    // The border around the client area (half the difference of the widths).
    int border() const { return (width() - (client.Right - client.Left)) / 2; }
};

WindowGeometry geometryOf(HWND handle) {
    WindowGeometry g;
    GetWindowRect(handle, &g.window);
    GetClientRect(handle, &g.client);
    return g;
}

}  // namespace

// ---- TvnPanelWnd --------------------------------------------------------------------------------

TvnPanelWnd::TvnPanelWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                         bool repaint)
    : TvnMainWnd(handle, skinData, manager, section, repaint) {
    if (!FSkinData || !FSkinData->HostControl) return;
    FHostPanel = dynamic_cast<TPanel*>(FSkinData->HostControl);
    const bool suspended = FSkinData->PaintSuspended;
    // Painting is suspended while the section changes. The earlier state is put back rather than
    // cleared, so a suspension set by someone else survives.
    FSkinData->PaintSuspended = true;
    if (section.empty() && FHostPanel) FSkinData->SetSkinSection(sectionOfPanel(FHostPanel));
    FSkinData->PaintSuspended = suspended;
}

// A control that is not a TPanel leaves FHostPanel null: bevels and alignment are then ignored and
// the caption is centred. The section is not chosen again here.
void TvnPanelWnd::SetOwnerControl(TWinControl* control) {
    if (!FSkinData) return;
    FSkinData->HostControl = control;
    FHostPanel = dynamic_cast<TPanel*>(control);
}

// A result other than null also proves that FSkinData exists, which is why callers test the host
// first and then use the skin data freely.
TWinControl* TvnPanelWnd::host() const {
    return FSkinData ? dynamic_cast<TWinControl*>(FSkinData->HostControl) : nullptr;
}

int TvnPanelWnd::borderWidth() const { return geometryOf(FHandle).border(); }

void TvnPanelWnd::PrepareCache() {
    TWinControl* panel = host();
    if (!panel) return;
    InitCacheBmp(FSkinData);
    TCacheInfo ci;
    GetParentCache(FSkinData, ci);
    TBitmap* cache = FSkinData->CacheBitmap;
    // The item covers the full window and not just the client area, because AC_WMNCPaint takes its
    // frame strips from the same bitmap. The caption is written afterwards, over the finished
    // background.
    PaintItem(FSkinData, ci, false, 0, TRect{0, 0, panel->Width(), panel->Height()}, TPoint{panel->Left(), panel->Top()},
              cache, true);
    int bevels = 0;
    // The caption keeps clear of the bevels: a BorderWidth of 2 with both bevels set and a
    // BevelWidth of 1 gives 2 + 1 * 2 = 4 pixels on each side.
    int inset = panel->BorderWidth();
    if (FHostPanel) {
        bevels = (FHostPanel->BevelInner() != bvNone ? 1 : 0) + (FHostPanel->BevelOuter() != bvNone ? 1 : 0);
        inset += FHostPanel->BevelWidth() * bevels;
    }
    // The client rectangle, placed in the window's picture past the window border.
    const int border = borderWidth();
    // With a client area of 200 x 50, a border of 2 and an inset of 4, the offset gives 2,2,202,52
    // and the deflation 6,6,198,48.
    TRect r = panel->ClientRect().Offset(border, border).Inflate(-inset, -inset);
    WriteText(r, cache->Canvas(), nullptr);
    FSkinData->BackgroundDirty = false;
}

void TvnPanelWnd::WriteText(TRect r, TCanvas* canvas, HDC) {
    if (!canvas) return;
    TControl* panel = FSkinData ? FSkinData->HostControl : nullptr;
    if (panel) canvas->Font()->Assign(panel->Font());
    // A clear brush draws the letters without filling their cells, so the background already in
    // the cache stays visible between them.
    canvas->Brush()->SetStyle(bsClear);
    const int h = canvas->TextHeight("W");
    // The rectangle shrinks to one line around its middle: top 6, bottom 48 and a line height of
    // 13 give a top of (6 + 48 - 13) / 2 = 20 and a bottom of 33.
    r.Top = (r.Top + r.Bottom - h) / 2;
    r.Bottom = r.Top + h;
    UINT flags = DT_CENTER | DT_VCENTER;
    if (FHostPanel) flags = DT_VCENTER | GetStringFlags(FHostPanel, FHostPanel->Alignment()) | DT_WORDBREAK;
    vnWriteTextEx(canvas, FWindowText, panel ? panel->Enabled() : true, r, flags, FSkinData, false);
}

void TvnPanelWnd::AC_WMPaint(HDC dc) {
    TWinControl* panel = host();
    if (!panel || InState(panel, csDestroying)) return;
    if (panel->Parent() && panel->Parent()->ControlState().Contains(TControlStateItem::csCreating)) return;
    if (FSkinData->GetUpdating()) return;
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    TvnWindowDC target(FHandle, dc, true);
    SavedDC saved(target.get());
    // Taken before PartlyVisible is set anew below, so a paint that was clipped last time makes
    // this one render again even when nothing marked the cache stale.
    const bool needRender = FSkinData->PartlyVisible || FSkinData->BackgroundDirty;
    RECT clip{};
    GetClipBox(target.get(), &clip);
    FSkinData->PartlyVisible =
        FSkinData->RepaintIfMoved() && (clip.Width() != panel->Width() || clip.Height() != panel->Height());
    if (needRender) PrepareCache();
    const int b = borderWidth();
    // Both rectangles have the same size: the first is the client part within the window's
    // picture, the second the same area in client coordinates. For a width of 204 and a border of
    // 2 they run from 2 to 202 and from 0 to 200.
    CopyWinControlCache(panel, FSkinData, TRect{b, b, panel->Width() - b, panel->Height() - b},
                        TRect{0, 0, panel->Width() - 2 * b, panel->Height() - 2 * b}, target.get(), true, 0, 0);
    // The children come after the copy, which would otherwise cover them.
    PaintControls(target.get(), panel, needRender && FSkinData->RepaintIfMoved(), TPoint{0, 0});
    SetParentUpdated(panel);
}

void TvnPanelWnd::AC_WMNCPaint(HDC dc) {
    const WindowGeometry g = geometryOf(FHandle);
    FWindowSize = TSize{g.width(), g.height()};
    TvnWindowDC target(FHandle, dc);
    SendAMessage(FHandle, SCMD_PREPARECACHE, 0);
    // The frame is painted before the client area: a cache not rendered yet is rendered here.
    TBitmap* cache = FSkinData->CacheBitmap;
    // The size is compared as well as the flag: the right and bottom strips of a bitmap of another
    // size would come from the wrong place.
    if (FSkinData->BackgroundDirty || !cache || cache->Width() != g.width() || cache->Height() != g.height())
        PrepareCache();
    const int b = g.border();
    if (b > 0 && FSkinData->CacheBitmap)
        BitBltBorder(target.get(), 0, 0, g.width(), g.height(), FSkinData->CacheBitmap->Canvas()->Handle(), 0, 0, b);
}

void TvnPanelWnd::vnWndProc(TMessage& message) {
    auto inherited = [&] { TvnMainWnd::vnWndProc(message); };
    TWinControl* panel = host();
    if (!panel || !panel->ControlStyle().Contains(csAcceptsControls)) {
        inherited();
        // The frame is painted again as soon as the window moves or changes size.
        if (message.Msg == WM_WINDOWPOSCHANGING) SendMessage(FHandle, WM_NCPAINT, 0, 0);
        return;
    }
    // The second test keeps WM_NULL, which is also 0, from being taken for a skin command while
    // SM_SKINCMD is 0.
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0) {
        const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(FSkinManager);
        switch (HIWORD(message.WParam)) {
        case SCMD_NEWSKIN:
        case SCMD_REFRESH:
            inherited();
            // The base passes its own manager's news on already.
            if (!(ownManager && managerActive())) SkinBroadCastCheck(panel, FHandle, message);
            return;
        case SCMD_REMOVESKIN: {
            // The section index is cleared before the base and the replaced procedure see the
            // command, so they already find the panel without a section. Taking out csOpaque
            // undoes what the base constructor added: the panel no longer claims to cover its
            // whole client area.
            FSkinData->SectionIndex = -1;
            TControlStyle style = panel->ControlStyle();
            style.Exclude(csOpaque);
            panel->SetControlStyle(style);
            inherited();
            return;
        }
        case SCMD_PARENTUPDATED:
            // Unlike the base, this ends the suspension without asking whether the skin data is
            // still updating. The redraw is only queued, as RDW_UPDATENOW is not set.
            FSkinData->PaintSuspended = false;
            RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
            return;
        case SCMD_ISSKINNED: message.Result = 1; return;
        // Rendering is left to the paint handlers, which check the cache themselves.
        case SCMD_PREPARECACHE: return;
        case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return;
        default: inherited(); return;
        }
    }
    if (!FSkinData->Skinned()) {
        inherited();
        return;
    }
    switch (message.Msg) {
    case WM_SETTEXT:
        if (!IsWindowVisible(FHandle)) break;
        // The text changes without a flicker: redrawing is off meanwhile, then one repaint.
        SendMessage(FHandle, WM_SETREDRAW, 0, 0);
        inherited();
        SendMessage(FHandle, WM_SETREDRAW, 1, 0);
        // The caption is part of the cached picture, so new text shows only after a fresh render.
        // The inherited call must come first, since it is what refreshes FWindowText.
        FSkinData->BackgroundDirty = true;
        SendMessage(FHandle, WM_PAINT, 0, 0);
        return;
    case WM_PAINT: {
        // Nothing is drawn here directly: invalidating with erase makes BeginPaint send
        // WM_ERASEBKGND, whose handler paints. The BeginPaint and EndPaint pair also validates the
        // window; without it WM_PAINT would keep coming back.
        InvalidateRect(FHandle, nullptr, TRUE);
        PAINTSTRUCT ps;
        BeginPaint(FHandle, &ps);
        EndPaint(FHandle, &ps);
        message.Result = 0;
        return;
    }
    case WM_ERASEBKGND:
        AC_WMPaint(reinterpret_cast<HDC>(message.WParam));
        message.Result = 1;
        return;
    case WM_UPDATEUISTATE: message.Result = 1; return;
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
        // A transparent section shows the parent's picture through it, so a move makes the cache
        // stale; with transparency 0 the cache stays usable.
        if (panelWndTransparency(FSkinData) != 0) FSkinData->BackgroundDirty = true;
        inherited();
        if (message.Msg == WM_WINDOWPOSCHANGING) SendMessage(FHandle, WM_NCPAINT, 0, 0);
        return;
    case WM_NCPAINT:
        AC_WMNCPaint(nullptr);
        message.Result = 0;
        return;
    case WM_PARENTNOTIFY: {
        const WORD event = LOWORD(message.WParam);
        if (event != WM_CREATE && event != WM_DESTROY) break;
        inherited();
        if (event == WM_CREATE) AddToAdapter(panel);
        return;
    }
    // The base would turn this message into WM_PAINT; here both parts go straight to the caller's
    // DC.
    case WM_PRINT:
        AC_WMPaint(reinterpret_cast<HDC>(message.WParam));
        AC_WMNCPaint(reinterpret_cast<HDC>(message.WParam));
        return;
    case CM_TEXTCHANGED: FSkinData->BackgroundDirty = true; break;
    case CM_SHOWINGCHANGED:
        if (panel->Visible()) {
            AddToAdapter(panel);
            // Children that got their adapters just now have missed earlier news, so both commands
            // are sent after AddToAdapter. The LParam names the manager, which receivers compare
            // with their own.
            for (const WORD command : {SCMD_NEWSKIN, SCMD_REFRESH}) {
                TMessage news{SM_SKINCMD, SkinCommand(command), reinterpret_cast<LPARAM>(FSkinManager), 0};
                SkinBroadCastCheck(panel, FHandle, news);
            }
        }
        break;
    default: break;
    }
    inherited();
}

// ---- TvnDlgPanelWnd -----------------------------------------------------------------------------

TvnDlgPanelWnd::TvnDlgPanelWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                               bool repaint)
    : TvnMainWnd(handle, skinData, manager, section, repaint) {
    // The search goes through the components owned by the application. The class name must match
    // exactly, so a TPanel descendant, like a window with no control at all, gets GROUPBOX; the
    // section passed in is replaced either way.
    FHostPanel = FindControlByHandle(handle, Application);
    if (FHostPanel && FHostPanel->ClassName() == "TPanel") {
        if (FSkinManager) FHostPanel->SetColor(FSkinManager->GetGlobalColor());
        FSkinData->SetSkinSection("CHECKBOX");
    } else {
        FSkinData->SetSkinSection("GROUPBOX");
    }
}

void TvnDlgPanelWnd::takeGlobalColor() {
    if (!FHostPanel || !FSkinManager) return;
    const TColor global = FSkinManager->GetGlobalColor();
    // This runs on WM_PAINT too, so the colour is set only on a real difference.
    if (FHostPanel->Color() != global) FHostPanel->SetColor(global);
}

void TvnDlgPanelWnd::SetSkinParams() {
    TvnMainWnd::SetSkinParams();
    takeGlobalColor();
}

void TvnDlgPanelWnd::PrepareCache() {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    if (!FSkinData->CacheBitmap) FSkinData->CacheBitmap = CreateBmp32(0, 0);
    TBitmap* cache = FSkinData->CacheBitmap;
    if (cache->Width() != FWindowSize.cx || cache->Height() != FWindowSize.cy)
        cache->SetSize(FWindowSize.cx, FWindowSize.cy);
    TCacheInfo ci;
    GetParentCacheHwnd(FHandle, ci);
    // FWindowPos is the window's place in its parent's client area, which lines the background up
    // with the parent's picture.
    PaintItem(FSkinData, ci, false, 0, TRect{0, 0, FWindowSize.cx, FWindowSize.cy}, FWindowPos, cache, true);
    FSkinData->BackgroundDirty = false;
}

void TvnDlgPanelWnd::AC_WMPaint(HDC dc) {
    if (!FSkinData->Skinned()) return;
    TvnWindowDC target(FHandle, dc, true);
    SavedDC saved(target.get());
    if (FSkinData->PaintSuspended) return;
    // This also refreshes FWindowSize, which the copy below relies on.
    PrepareCache();
    const int b = geometryOf(FHandle).border();
    // The client DC starts at the window border.
    BitBlt(target.get(), 0, 0, FWindowSize.cx - 2 * b, FWindowSize.cy - 2 * b, FSkinData->CacheBitmap->Canvas()->Handle(),
           b, b, SRCCOPY);
}

void TvnDlgPanelWnd::AC_WMNCPaint(HDC dc) {
    const WindowGeometry g = geometryOf(FHandle);
    // With a window border of 2 the strips are 2 + 6 = 8 pixels deep and so reach into the client
    // area, which the window DC allows.
    const int b = g.border() + kDialogBand;
    if (b <= 0) return;
    FSkinData->BackgroundDirty = true;
    PrepareCache();
    TvnWindowDC target(FHandle, dc);
    BitBltBorder(target.get(), 0, 0, g.width(), g.height(), FSkinData->CacheBitmap->Canvas()->Handle(), 0, 0, b);
}

void TvnDlgPanelWnd::vnWndProc(TMessage& message) {
    auto inherited = [&] { TvnMainWnd::vnWndProc(message); };
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0) {
        if (HIWORD(message.WParam) == SCMD_NEWSKIN) SkinBroadCastCheck(FHostPanel, FHandle, message);
        inherited();
        return;
    }
    switch (message.Msg) {
    case WM_SETTEXT:
        if (IsWindowVisible(FHandle)) FSkinData->BackgroundDirty = true;
        break;
    case WM_PAINT: {
        takeGlobalColor();
        PAINTSTRUCT ps;
        BeginPaint(FHandle, &ps);
        EndPaint(FHandle, &ps);
        return;
    }
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        {
            // The clip set below must not outlast this block, because the DC belongs to the sender
            // of the message.
            SavedDC saved(dc);
            AC_WMPaint(dc);
            // Inside the band the window paints itself.
            const WindowGeometry g = geometryOf(FHandle);
            IntersectClipRect(dc, kDialogBand, kDialogBand, g.width() - kDialogBand, g.height() - kDialogBand);
            LPARAM lParam = message.LParam;
            // The replaced procedure is called directly; sending WM_PAINT to the window would end
            // in the case above, which draws nothing of the panel's own. It paints after the skin,
            // so its content lies on top.
            CallPrevWndProc(FHandle, WM_PAINT, message.WParam, lParam);
        }
        message.Result = 1;
        return;
    }
    case WM_NCPAINT:
        AC_WMNCPaint(nullptr);
        message.Result = 1;
        return;
    case WM_UPDATEUISTATE: message.Result = 1; return;
    case WM_PARENTNOTIFY: {
        const WORD event = LOWORD(message.WParam);
        if (event != WM_CREATE && event != WM_DESTROY) break;
        inherited();
        takeGlobalColor();
        if (event == WM_CREATE && FHostPanel) AddToAdapter(FHostPanel);
        return;
    }
    case WM_PRINT:
        AC_WMPaint(reinterpret_cast<HDC>(message.WParam));
        AC_WMNCPaint(reinterpret_cast<HDC>(message.WParam));
        return;
    case WM_THEMECHANGED:
        // This lasts only until the next WM_PAINT, where takeGlobalColor sets the manager's colour
        // again if there is a manager.
        if (FHostPanel && FHostPanel->Color() != clBtnFace) FHostPanel->SetColor(clBtnFace);
        break;
    default: break;
    }
    inherited();
}
