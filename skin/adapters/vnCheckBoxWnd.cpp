/*
 * Paints check boxes, radio buttons and group boxes through two window-procedure adapters. Each
 * vnWndProc decides whether the window's own handling runs first, runs with redraw off, or is left
 * out. AC_WMPaint then refreshes the window geometry, has PrepareCache compose the picture in the
 * skin data's CacheBitmap, and copies that to the window or to a DC passed in the message. The
 * check box must store its window style in the global Style before composing, because
 * GlyphMaskIndex reads it. The group box must load background_ before parentBackground or
 * WriteText runs.
 */
#include "skin/adapters/vnCheckBoxWnd.h"

#include <algorithm>

#include "skin/adapters/vnButtonWnd.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinCtrls.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

std::uint32_t Style = 0;

namespace {

constexpr int kDefaultCheckSize = 16;

void assignFont(TvCommonData* data) {
    TCanvas* canvas = data->CacheBitmap->Canvas();
    if (TControl* host = data->HostControl)
        canvas->SetFont(host->Font());
    else
        AssignSystemFont(canvas, 5);
}

// Redraw off, the step, redraw on.
template <class Step>
void quietly(HWND window, Step&& step) {
    // With redraw off, the window's own procedure can change its state without flashing its
    // default look over the skin. Nothing is repainted here; callers ask for the skin paint
    // afterwards.
    SendMessage(window, WM_SETREDRAW, 0, 0);
    step();
    SendMessage(window, WM_SETREDRAW, 1, 0);
}

}  // namespace

// ---- TvnCheckBoxWnd ----

TvnCheckBoxWnd::TvnCheckBoxWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                               bool repaint)
    : TvnMainWnd(handle, skinData, manager, section, repaint) {
    // BS_OWNERDRAW is 0xB, so all three of its bits must be set. An automatic check box (3) or
    // automatic radio button (9) has only two of them and is therefore painted from the skin.
    FIsOwnerDrawn = (GetWindowLongPtr(handle, GWL_STYLE) & 0xB) == 0xB;
    if (section.empty()) FSkinData->SetSkinSection("CHECKBOX");
}

TCheckBoxState TvnCheckBoxWnd::State() {
    const LRESULT state = SendMessage(FHandle, BM_GETSTATE, 0, 0);
    if (state & BST_INDETERMINATE) return cbGrayed;
    return (state & BST_CHECKED) ? cbChecked : cbUnchecked;
}

// A press wins over focus: a focused box that is held down has both bits and gives 2.
int TvnCheckBoxWnd::CtlState() {
    const LRESULT state = SendMessage(FHandle, BM_GETSTATE, 0, 0);
    if (state & BST_PUSHED) return 2;
    if (state & BST_FOCUS) return 1;
    return DefaultManager && DefaultManager->ActiveControl == FHandle ? 1 : 0;
}

// Sorts the button type by its bits. BS_CHECKBOX (2), BS_AUTOCHECKBOX (3), BS_3STATE (5) and
// BS_AUTO3STATE (6) come out as boxes; BS_RADIOBUTTON (4) and BS_AUTORADIOBUTTON (9) match none of
// the four tests and come out as radio buttons.
int TvnCheckBoxWnd::GlyphMaskIndex(TCheckBoxState state) {
    TvSkinManager* manager = FSkinData->GetSkinManager();
    if (!manager) return -1;
    const std::uint32_t s = Style;
    const bool box = ((s & 4) != 4 && (s & 9) != 9) || (s & 3) == 3 || (s & 2) == 2 || (s & 5) == 5;
    static const char* const boxKeys[] = {"BOXUNCHECKED", "BOXCHECKED", "BOXGRAYED"};
    static const char* const radioKeys[] = {"RADIOUNCHECKED", "RADIOCHECKED", "BOXGRAYED"};
    // The check state doubles as the array index, so both key lists must stay in the order
    // unchecked, checked, grayed.
    const char* key = (box ? boxKeys : radioKeys)[static_cast<int>(state)];
    return manager->GetMaskIndex(manager->ConstData.GlobalInfo, "GLOBALINFO", key);
}

// A separate picture is cut into three columns and, in SkinGlyphHeight, two rows: 48 by 32 pixels
// gives a glyph of 16 by 16. Without one, the size comes from the entry's rectangle. The index is
// not checked here, so callers must have done that.
int TvnCheckBoxWnd::SkinGlyphWidth(int index) {
    TvMaskData& md = FSkinData->GetSkinManager()->SkinImages()[static_cast<std::size_t>(index)];
    // The correction is written into the manager's own entry, so later readers also find at least
    // one frame to divide by.
    if (md.FrameCount == 0) md.FrameCount = 1;
    if (md.ImageBitmap) return md.ImageBitmap->Width() / 3;
    return SkinDiv(WidthOf(md.SrcRect), md.FrameCount);
}

int TvnCheckBoxWnd::SkinGlyphHeight(int index) {
    const TvMaskData& md = FSkinData->GetSkinManager()->SkinImages()[static_cast<std::size_t>(index)];
    if (md.ImageBitmap) return md.ImageBitmap->Height() / 2;
    // A mask kind below 0 leaves no picture height to divide.
    return SkinDiv(HeightOf(md.SrcRect), md.MaskKind + 1);
}

// Centres the glyph vertically: 13 pixels in a window 20 high start at row 3. BS_LEFTTEXT puts the
// caption on the left, so the glyph moves to the right edge.
TRect TvnCheckBoxWnd::SkinCheckRect(int index) {
    if (index < 0) return TRect{};
    const int gw = SkinGlyphWidth(index), gh = SkinGlyphHeight(index);
    const int w = FWindowSize.cx, h = FWindowSize.cy;
    const int top = (h - gh) / 2;
    if (GetWindowLongPtr(FHandle, GWL_STYLE) & BS_LEFTTEXT) return TRect{w - gw, top, w, top + gh};
    return TRect{0, top, gw, top + gh};
}

// Measures the checked glyph whatever the current state, so the caption does not shift when the
// box is toggled. Style must already belong to this window.
TRect TvnCheckBoxWnd::CheckRect() {
    const int index = GlyphMaskIndex(cbChecked);
    TvSkinManager* manager = FSkinData->GetSkinManager();
    if (manager && manager->IsValidImgIndex(index)) return SkinCheckRect(index);
    return TRect{0, 0, kDefaultCheckSize, kDefaultCheckSize};
}

void TvnCheckBoxWnd::DrawSkinGlyph(int index) {
    TBitmap* cache = FSkinData->CacheBitmap;
    TvSkinManager* manager = FSkinData->GetSkinManager();
    if (!cache || cache->Width() < 1 || index < 0 || !manager || !manager->IsValidImgIndex(index)) return;
    // An entry without pictures to cut draws nothing.
    if (SkinGlyphWidth(index) <= 0 || SkinGlyphHeight(index) <= 0) return;
    const TRect r = SkinCheckRect(index);
    ::DrawSkinGlyph(cache, TPoint{r.Left, r.Top}, CtlState(), 1,
                    manager->SkinImages()[static_cast<std::size_t>(index)], MakeCacheInfo(cache, 0, 0));
}

// Measures the caption first, then places it beside the glyph. With a window of 120 by 20, a glyph
// 13 wide and a single-line text of 50 by 14, dy is 3 and the text rectangle is 17, 3, 67, 17,
// moved up one pixel before drawing.
void TvnCheckBoxWnd::DrawCheckText() {
    if (FWindowText.empty()) return;
    TCanvas* canvas = FSkinData->CacheBitmap->Canvas();
    const int w = FWindowSize.cx, h = FWindowSize.cy;
    const int cw = CheckRect().Width();
    const int available = w - (cw + 2);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtr(FHandle, GWL_STYLE));
    const bool multiLine = (style & BS_MULTILINE) != 0;
    const bool focused = (SendMessage(FHandle, BM_GETSTATE, 0, 0) & BST_FOCUS) != 0;
    // Without a host control the system font chosen in PrepareCache stays selected.
    if (TControl* host = FSkinData->HostControl) canvas->SetFont(host->Font());
    TRect r{0, 0, available, 0};
    vnDrawText(canvas->Handle(), FWindowText, r, DT_CALCRECT | (multiLine ? DT_WORDBREAK : DT_SINGLELINE));
    const int tw = r.Width(), th = r.Height();
    // Text taller than the window starts at the top instead of at a negative row.
    const int dy = std::max((h - th) / 2, 0);
    UINT flags = 0;
    if (!(style & BS_LEFTTEXT)) {
        r = TRect{cw + 4, dy, cw + 4 + tw, h - dy};
        r = r.Offset(multiLine ? -1 : 0, -1);
    } else if (GetWindowLongPtr(FHandle, GWL_EXSTYLE) & WS_EX_RTLREADING) {
        // In right-to-left reading the text ends 6 pixels before the glyph, and its left edge
        // follows from the measured width.
        const int right = w - cw - 6;
        r = TRect{right - tw, dy, right, h - dy};
        if (!multiLine) flags |= DT_RIGHT;
        flags |= DT_RTLREADING;
    } else {
        r = TRect{2, dy, tw + 2, h - dy};
    }
    flags |= multiLine ? DT_WORDBREAK : DT_SINGLELINE;
    vnWriteTextEx(canvas, FWindowText, true, r, flags, FSkinData, ControlIsActive(FSkinData));
    canvas->Pen()->SetStyle(psClear);
    canvas->Brush()->SetStyle(bsSolid);
    if (focused) FocusRect(canvas, TRect{r.Left - 1, r.Top, r.Right + 1, r.Bottom}, clBtnFace, clBlack);
}

// Builds the picture from back to front: section background, caption, glyph. The veil for a
// disabled window comes last because it has to dim all of them, and it uses the same parent cache
// as the background.
void TvnCheckBoxWnd::PrepareCache() {
    InitCacheBmp(FSkinData);
    if (FIsOwnerDrawn) return;
    TBitmap* cache = FSkinData->CacheBitmap;
    cache->SetSize(FWindowSize.cx, FWindowSize.cy);
    AssignSystemFont(cache->Canvas(), 5);
    TCacheInfo ci;
    GetParentCacheHwnd(FHandle, ci);
    const TRect whole{0, 0, FWindowSize.cx, FWindowSize.cy};
    PaintItem(FSkinData, ci, true, ControlIsActive(FSkinData) ? 1 : 0, whole, FWindowPos, cache, false, 0, 0);
    DrawCheckText();
    DrawSkinGlyph(GlyphMaskIndex(State()));
    if (!IsWindowEnabled(FHandle)) VeilDisabled(cache, ci, FWindowPos, FWindowSize);
}

void TvnCheckBoxWnd::AC_WMPaint(TMessage& message) {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even when nothing is drawn, because they validate the update
    // region; otherwise Windows would keep sending WM_PAINT.
    BeginPaint(FHandle, &ps);
    FSkinData->PaintSuspended = FSkinData->GetUpdating();
    if (!FSkinData->PaintSuspended && !FIsOwnerDrawn) {
        Style = static_cast<std::uint32_t>(GetWindowLongPtr(FHandle, GWL_STYLE));
        HDC given = reinterpret_cast<HDC>(message.WParam);
        if (IsWindowVisible(FHandle) || given) {
            InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
            // The drawing does not use the DC from BeginPaint. Many repaints here are WM_PAINT
            // messages sent directly, with no invalid region, and that DC would clip everything
            // away.
            HDC dc = given ? given : GetDC(FHandle);
            PrepareCache();
            BitBlt(dc, 0, 0, FSkinData->CacheBitmap->Width(), FSkinData->CacheBitmap->Height(),
                   FSkinData->CacheBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
            if (!given) ReleaseDC(FHandle, dc);
        }
    }
    EndPaint(FHandle, &ps);
}

void TvnCheckBoxWnd::vnWndProc(TMessage& message) {
    auto base = [&] { TvnMainWnd::vnWndProc(message); };
    // The test against 0 keeps message 0 from being taken for a skin command while SM_SKINCMD has
    // no value.
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0) {
        const WORD command = HIWORD(message.WParam);
        if (command == SCMD_MOUSEENTER || command == SCMD_MOUSELEAVE) {
            // AC_WMPaint draws nothing while the skin data is updating, so the flag is cleared
            // before the hover repaint.
            FSkinData->SetUpdating(false);
            SendMessage(FHandle, WM_PAINT, 0, 0);
        }
        base();
        return;
    }
    switch (message.Msg) {
    case WM_ENABLE:
    case BM_SETCHECK:
    case BM_SETSTATE:
    case CM_TEXTCHANGED:
        // Hidden windows take the plain path: WM_SETREDRAW with 1, sent at the end of quietly,
        // would make them visible.
        if (!IsWindowVisible(FHandle)) break;
        quietly(FHandle, base);
        SendMessage(FHandle, WM_PAINT, 0, 0);
        return;
    case WM_PAINT: AC_WMPaint(message); return;
    case WM_ERASEBKGND:
        // An owner-drawn button gets the parent's picture or colour as its background, since
        // AC_WMPaint draws nothing for it. Other buttons only report the erase as done, because
        // their paint covers the whole window.
        if (FIsOwnerDrawn) {
            InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
            HDC given = reinterpret_cast<HDC>(message.WParam);
            HDC dc = given ? given : GetDC(FHandle);
            TCacheInfo ci;
            GetParentCacheHwnd(FHandle, ci);
            if (ci.IsValid && ci.SourceBitmap)
                BitBlt(dc, 0, 0, FWindowSize.cx, FWindowSize.cy, ci.SourceBitmap->Canvas()->Handle(),
                       FWindowPos.X + ci.SourceX, FWindowPos.Y + ci.SourceY, SRCCOPY);
            else
                FillDC(dc, TRect{0, 0, FWindowSize.cx, FWindowSize.cy}, ci.PlainColor);
            if (!given) ReleaseDC(FHandle, dc);
        }
        message.Result = 1;
        return;
    case WM_NCPAINT: return;
    default: break;
    }
    // The window's own handling comes first, so the repaints below already read the new focus and
    // pressed state.
    base();
    switch (message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: SendMessage(FHandle, WM_PAINT, 0, 0); break;
    case WM_NCHITTEST:
        // The hit test serves as the hover signal. Comparing handles first avoids setting the
        // active control again on each mouse move.
        if (IsWindowEnabled(FHandle) && DefaultManager && DefaultManager->ActiveControl != FHandle)
            DefaultManager->SetActiveControl(FHandle);
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
        // The space bar presses and releases the button, which changes the glyph that CtlState
        // selects.
        if (LOWORD(message.WParam) == VK_SPACE) SendMessage(FHandle, WM_PAINT, 0, 0);
        break;
    default: break;
    }
}

// ---- TvnGroupBoxWnd ----

TvnGroupBoxWnd::TvnGroupBoxWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                               bool repaint)
    : TvnMainWnd(handle, skinData, manager, section, repaint) {
    if (section.empty()) FSkinData->SetSkinSection("GROUPBOX");
}

void TvnGroupBoxWnd::setFont() {
    InitCacheBmp(FSkinData);
    assignFont(FSkinData);
}

// Measures with the font used for drawing and adds room around the text. In a window 200 wide, a
// caption of 60 by 13 gives 6, 0, 74, 15; in right-to-left reading it spans 126 to 194, the mirror
// image. An empty caption still yields a height of 6.
TRect TvnGroupBoxWnd::CaptionRect() {
    setFont();
    TRect measured{0, 0, 0, 0};
    if (!FWindowText.empty())
        vnDrawText(FSkinData->CacheBitmap->Canvas()->Handle(), FWindowText, measured, DT_CALCRECT | DT_CENTER);
    const int tw = measured.Width(), th = measured.Height(), w = FWindowSize.cx;
    const int left = (GetWindowLongPtr(FHandle, GWL_EXSTYLE) & WS_EX_RTLREADING) ? w - tw - 14 : 6;
    // A caption wider than the window is cut at its last pixel.
    const int right = left + tw + 8 > w ? w - 1 : left + tw + 8;
    return TRect{left, 0, right, std::max(4, th) + 2};
}

// Source coordinates are the window's position in the parent plus the offset of the parent's
// cache, so the texture continues without a seam. Any other background kind is filled with its
// flat colour.
void TvnGroupBoxWnd::parentBackground(const TRect& r) {
    TCanvas* canvas = FSkinData->CacheBitmap->Canvas();
    if (background_.BgKind == btCache && background_.BgBitmap) {
        BitBlt(canvas->Handle(), r.Left, r.Top, r.Width(), r.Height(), background_.BgBitmap->Canvas()->Handle(),
               FWindowPos.X + r.Left + background_.SourceX, FWindowPos.Y + r.Top + background_.SourceY, SRCCOPY);
    } else {
        FillDC(canvas->Handle(), r, background_.BgColor);
    }
}

void TvnGroupBoxWnd::WriteText(const TRect& r) {
    // The frame's top line runs behind the caption; putting the background back first makes the
    // gap in which the text stands.
    parentBackground(r);
    TCanvas* canvas = FSkinData->CacheBitmap->Canvas();
    canvas->Brush()->SetStyle(bsClear);
    UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (GetWindowLongPtr(FHandle, GWL_EXSTYLE) & WS_EX_RTLREADING) flags |= DT_RTLREADING;
    TRect written = r;
    vnWriteTextEx(canvas, FWindowText, true, written, flags, FSkinData, false);
}

// Loads the parent's background, fills the caption strip with it, draws the frame and then the
// caption. The order matters, because WriteText erases part of the frame.
void TvnGroupBoxWnd::PrepareCache() {
    InitCacheBmp(FSkinData);
    TBitmap* cache = FSkinData->CacheBitmap;
    cache->SetSize(FWindowSize.cx, FWindowSize.cy);
    const TRect caption = CaptionRect();
    const HWND parent = GetParent(FHandle);
    background_ = TvnBGInfo{};
    if (parent) GetBGInfo(&background_, parent, false);
    if (background_.BgKind == btCache && background_.BgBitmap) {
        POINT at = FWindowRect.TopLeft();
        // This early exit leaves BackgroundDirty as it was, so an erase that found it set does not
        // copy the unfinished cache.
        if (!parent || !ScreenToClient(parent, &at)) return;
        FWindowPos = TPoint{at.X, at.Y};
    }
    parentBackground(TRect{0, 0, FWindowSize.cx, caption.Height()});
    // The frame starts at half the caption height, so its top line meets the middle of the text:
    // height 15 gives row 7. The position passed on moves down equally to keep the background
    // aligned.
    const int half = caption.Height() / 2;
    PaintItem(FSkinData, BGInfoToCI(&background_), false, 0, TRect{0, half, FWindowSize.cx, FWindowSize.cy},
              TPoint{FWindowPos.X, FWindowPos.Y + half}, cache, true, 0, 0);
    if (!FWindowText.empty()) WriteText(caption);
    FSkinData->BackgroundDirty = false;
}

void TvnGroupBoxWnd::AC_WMPaint(TMessage& message) {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    PAINTSTRUCT ps;
    BeginPaint(FHandle, &ps);
    FSkinData->PaintSuspended = FSkinData->GetUpdating();
    if (FSkinData->PaintSuspended) {
        EndPaint(FHandle, &ps);
        return;
    }
    // A DC in WParam is accepted only together with LParam 1, the mark that the WM_PRINT case
    // sets.
    HDC given = message.WParam && message.LParam == 1 ? reinterpret_cast<HDC>(message.WParam) : nullptr;
    HDC dc = given ? given : GetWindowDC(FHandle);
    PrepareCache();
    const int w = FWindowSize.cx, h = FWindowSize.cy;
    if (FDialogMode && DefaultManager) {
        const int border = FSkinData->BorderImageIndex;
        const int left = DefaultManager->IsValidImgIndex(border) ? DefaultManager->MaskWidthLeft(border) : 0;
        const int right = DefaultManager->IsValidImgIndex(border) ? DefaultManager->MaskWidthRight(border) : 0;
        const int bottom = DefaultManager->IsValidImgIndex(border) ? DefaultManager->MaskWidthBottom(border) : 0;
        // In dialog mode the interior is clipped out, so the copy touches only the caption strip
        // and the borders and does not paint over the contents.
        ExcludeClipRect(dc, left, CaptionRect().Height(), w - right, h - bottom);
    }
    CopyHwndCache(FHandle, FSkinData, TRect{}, TRect{0, 0, w, h}, dc, false);
    if (auto* host = dynamic_cast<TWinControl*>(FSkinData->HostControl)) PaintControls(dc, host, true, TPoint{0, 0});
    if (!given) ReleaseDC(FHandle, dc);
    SetParentUpdated(FHandle);
    EndPaint(FHandle, &ps);
}

void TvnGroupBoxWnd::vnWndProc(TMessage& message) {
    auto base = [&] { TvnMainWnd::vnWndProc(message); };
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0) {
        switch (HIWORD(message.WParam)) {
        case SCMD_REMOVESKIN:
            if (TControl* host = FSkinData->HostControl) host->SetControlStyle(host->ControlStyle() - csOpaque);
            break;
        case SCMD_GETCAPTIONHEIGHT: message.Result = CaptionRect().Height(); return;
        default: break;
        }
        base();
        return;
    }
    // Marks the cache stale and only invalidates; the drawing follows with the next paint
    // messages.
    const auto redraw = [&] {
        FSkinData->BackgroundDirty = true;
        RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
    };
    switch (message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        quietly(FHandle, base);
        redraw();
        return;
    case WM_SETTEXT:
        base();
        redraw();
        return;
    case WM_PAINT:
        // In dialog mode the window's own procedure handles painting and erasing, and the skin is
        // drawn from WM_NCPAINT instead.
        if (FDialogMode) break;
        AC_WMPaint(message);
        message.Result = 0;
        return;
    case WM_ERASEBKGND:
        if (FDialogMode) break;
        message.Result = 1;
        // Only an erase that carries the same DC in both parameters is drawn here. Others are just
        // reported as done, and WM_PAINT supplies the picture.
        if (message.LParam == static_cast<LPARAM>(message.WParam)) {
            HDC dc = reinterpret_cast<HDC>(message.WParam);
            InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
            if (FSkinData->BackgroundDirty) PrepareCache();
            // Tested again because PrepareCache can return before it has cleared the flag.
            if (!FSkinData->BackgroundDirty) {
                if (IsCached(FSkinData))
                    BitBlt(dc, 0, 0, FWindowSize.cx, FWindowSize.cy, FSkinData->CacheBitmap->Canvas()->Handle(), 0,
                           0, SRCCOPY);
                else
                    FillDC(dc, TRect{0, 0, FWindowSize.cx, FWindowSize.cy}, GetControlColor(FHandle));
            }
        }
        return;
    case WM_NCPAINT:
        if (!FDialogMode) break;
        {
            TMessage paint{WM_PAINT, 0, 0, 0};
            AC_WMPaint(paint);
        }
        message.Result = 1;
        return;
    case WM_PARENTNOTIFY:
        if (LOWORD(message.WParam) == WM_CREATE || LOWORD(message.WParam) == WM_DESTROY) {
            base();
            // A child that has just been created is offered to the adapters after the base has
            // seen the notification; a destroyed child needs no such step.
            if (LOWORD(message.WParam) == WM_CREATE)
                if (auto* host = dynamic_cast<TWinControl*>(FSkinData->HostControl)) AddToAdapter(host);
            return;
        }
        break;
    case WM_PRINT:
        FSkinData->BackgroundDirty = true;
        // Overwrites the print flags with the mark that makes AC_WMPaint draw into the DC of this
        // message.
        message.LParam = 1;
        AC_WMPaint(message);
        return;
    default: break;
    }
    base();
}
