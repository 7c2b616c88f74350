// The combo box adapters: the combo box itself, its drop-down list and foreign combo controls.

#include "skin/adapters/vnComboWnd.h"

#include <memory>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"

// One flag for all combo boxes, set and cleared by the drop-down and close-up notifications that
// TvnComboBoxWnd::vnWndProc receives.
bool bListDropped = false;

namespace {

// Width in pixels of the border ring copied over the window's own painting, and the left border
// reported after WM_NCCALCSIZE. PaintText insets its text by a literal 3, which has to stay in
// step.
constexpr int kComboWndBorder = 3;

// A whole 32-bit copy of the cache, or nil when it is empty.
std::unique_ptr<TBitmap> copyOfCache(TBitmap* cache) {
    if (!cache || cache->Width() <= 0 || cache->Height() <= 0) return nullptr;
    std::unique_ptr<TBitmap> copy(CreateBmpLike(cache));
    BitBlt(copy->Canvas()->Handle(), 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
    return copy;
}

// Copies only the ring along the edges, so that what the window's own procedure painted inside
// stays on screen.
void copyBorder(HDC dc, TBitmap* cache, int border) {
    if (dc && cache && cache->Width() > 0)
        BitBltBorder(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, border);
}

}  // namespace

// Asks for the length first, because CB_GETLBTEXT takes no buffer size and would write past a
// buffer that is too small. The extra byte holds the terminator. An index without an item gives
// CB_ERR and so an empty string.
String ComboItemText(HWND combo, int index) {
    const LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR || length < 0) return String();
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT copied =
        SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    if (copied == CB_ERR || copied < 0) return String();
    // The smaller of the two counts is taken, so the string cannot reach beyond the measured text.
    return String(buffer.data(), std::min<std::size_t>(static_cast<std::size_t>(copied), static_cast<std::size_t>(length)));
}

namespace {

String windowTextOf(HWND handle) {
    const LRESULT length = SendMessage(handle, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0) return String();
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT copied =
        SendMessage(handle, WM_GETTEXT, static_cast<WPARAM>(buffer.size()), reinterpret_cast<LPARAM>(buffer.data()));
    // WM_GETTEXTLENGTH may report more than the text needs, so the number of characters actually
    // copied sets the length.
    return String(buffer.data(), static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
}

}  // namespace

// ---- TvnComboBoxWnd -----------------------------------------------------------------------------

TvnComboBoxWnd::TvnComboBoxWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                               bool repaint)
    : TvnComboBoxWnd(handle, skinData, manager, section, Unhooked{}) {
    // Hooking waits until the base parts are built. During a base constructor virtual calls would
    // still go to the base class, and messages would miss this class's vnWndProc.
    if (handle) hookWindow(repaint);
}

TvnComboBoxWnd::TvnComboBoxWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                               Unhooked)
    : TvnEditWnd(handle, skinData, manager, section, Unhooked{}) {
    FPreparingList = false;
}

TvnComboBoxWnd::~TvnComboBoxWnd() {
    // The list adapter is ended before its window handle is forgotten, because
    // UninitializeACScroll needs both. The brush is owned by this object and released here.
    if (FListAdapter) {
        TvnScrollWnd* list = FListAdapter;
        UninitializeACScroll(FDropListHandle, true, false, list);
        FListAdapter = nullptr;
    }
    FDropListHandle = nullptr;
    if (listBrush_) DeleteObject(listBrush_);
}

bool TvnComboBoxWnd::simpleStyle() const { return (GetWindowLongW(FHandle, GWL_STYLE) & 3) == CBS_SIMPLE; }

// Null without a host control of the combo class. Callers test for that before comparing with
// GetFocus, which can also return null and would then look like a match.
HWND TvnComboBoxWnd::editWindow() const {
    auto* combo = dynamic_cast<TCustomComboBox*>(FSkinData ? FSkinData->HostControl : nullptr);
    return combo ? combo->EditHandle() : nullptr;
}

// The CBS_DROPDOWN bit is also part of CBS_DROPDOWNLIST, so only a simple combo box gets width 0.
// In a window of 200 by 24 with a scroll bar width of 17 the button is 181, 2, 198, 22, or 2, 2,
// 19, 22 in right-to-left reading.
TRect TvnComboBoxWnd::ButtonRect() {
    const int w = (GetWindowLongW(FHandle, GWL_STYLE) & CBS_DROPDOWN) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const TRect r = WindowRectOf(FHandle);
    const int left = (GetWindowLongW(FHandle, GWL_EXSTYLE) & WS_EX_RTLREADING) ? 2 : r.Width() - w - 2;
    return TRect{left, 2, left + w, r.Height() - 2};
}

int TvnComboBoxWnd::ButtonHeight() {
    TvSkinManager* manager = FSkinData->GetSkinManager();
    if (!manager || !manager->IsValidImgIndex(manager->ConstData.ComboGlyph)) return 16;
    return HeightOfImage(manager->SkinImages()[static_cast<std::size_t>(manager->ConstData.ComboGlyph)]);
}

// Draws the button into a copy of the cache, so the cache itself stays without a button and a
// later state never blends over an earlier one. State 2 stands for a visible list, 1 for an active
// or hot control, 0 for neither.
void TvnComboBoxWnd::PaintButton(HDC dc) {
    TvSkinManager* manager = FSkinData->GetSkinManager();
    if (!dc || !manager) return;
    int state = 0;
    if (FDropListHandle && IsWindowVisible(FDropListHandle))
        state = 2;
    else if (ControlIsActive(FSkinData) || (DefaultManager && DefaultManager->ActiveControl == FHandle))
        state = 1;
    const TRect r = ButtonRect();
    std::unique_ptr<TBitmap> picture = copyOfCache(FSkinData->CacheBitmap);
    if (!picture || r.Width() <= 0) return;
    const TvnSkinIndexCache& indexes = manager->ConstData;
    if (manager->IsValidSkinIndex(indexes.ComboBtn))
        PaintItem(indexes.ComboBtn, "COMBOBTN", MakeCacheInfo(picture.get()), true, state, r, r.TopLeft(), picture.get(),
                  manager, indexes.PatternComboBtn, indexes.HotPatternComboBtn);
    if (manager->IsValidImgIndex(indexes.ComboGlyph)) {
        const TvMaskData& glyph = manager->SkinImages()[static_cast<std::size_t>(indexes.ComboGlyph)];
        // The frames lie side by side, so one glyph is the source width divided by their number.
        // It is centred: a glyph 9 wide in a button from 181 to 198 starts at 185.
        const int glyphWidth = SkinDiv(WidthOf(glyph.SrcRect), glyph.FrameCount);
        const int x = r.Left + (r.Width() - glyphWidth) / 2;
        const int y = (WindowRectOf(FHandle).Height() - ButtonHeight()) / 2;
        if (glyphWidth > 0)
            DrawSkinGlyph(picture.get(), TPoint{x, y}, state, 1, glyph, MakeCacheInfo(picture.get()));
    }
    BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), picture->Canvas()->Handle(), r.Left, r.Top, SRCCOPY);
}

void TvnComboBoxWnd::RepaintButton() {
    // ButtonRect counts from the corner of the window, not of the client area, so a window DC is
    // needed.
    HDC dc = GetWindowDC(FHandle);
    PaintButton(dc);
    ReleaseDC(FHandle, dc);
}

// Writes the current text into the cache for WM_PRINT; on a normal paint the window's own
// procedure draws it. A focused drop-down list also gets the highlight bar and focus rectangle.
// The text area ends where the button begins, on whichever side that is.
void TvnComboBoxWnd::PaintText() {
    TBitmap* cache = FSkinData->CacheBitmap;
    if (!cache || cache->Width() <= 0) return;
    TCanvas* canvas = cache->Canvas();
    if (TControl* host = FSkinData->HostControl) canvas->Font()->Assign(host->Font());
    const TRect window = WindowRectOf(FHandle);
    const TRect button = ButtonRect();
    const TRect t = (GetWindowLongW(FHandle, GWL_EXSTYLE) & WS_EX_RTLREADING)
                        ? TRect{button.Right, 3, window.Width() - 3, window.Height() - 3}
                        : TRect{3, 3, button.Left, window.Height() - 3};
    const LRESULT selected = SendMessage(FHandle, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives a negative value when no item is selected; the window text is then used,
    // which covers text typed by the user.
    const String text = selected >= 0 ? ComboItemText(FHandle, static_cast<int>(selected)) : windowTextOf(FHandle);
    const bool dropList = (GetWindowLongW(FHandle, GWL_STYLE) & 3) == CBS_DROPDOWNLIST;
    const bool focused = GetFocus() == FHandle;
    if (focused && dropList) {
        canvas->Brush()->SetColor(clHighlight);
        canvas->Brush()->SetStyle(bsSolid);
        canvas->FillRect(t);
        canvas->Font()->SetColor(clHighlightText);
    }
    canvas->Brush()->SetStyle(bsClear);
    if (!text.empty()) {
        if (dropList)
            canvas->TextRect(t, t.Left + 1, t.Top + 1, text);
        else
            canvas->TextRect(t, t.Left, t.Top, text);
    }
    if (focused && dropList) canvas->DrawFocusRect(t);
}

void TvnComboBoxWnd::PrepareSimple() {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    InitCacheBmp(FSkinData);
    TBitmap* cache = FSkinData->CacheBitmap;
    if (!cache) return;
    const int itemHeight = static_cast<int>(SendMessage(FHandle, CB_GETITEMHEIGHT, 0, 0));
    // Only the field above the list is cached, not the whole window: an item height of 16 gives a
    // cache 24 high.
    cache->SetSize(FWindowSize.cx, itemHeight + 8);
    const TRect whole{0, 0, cache->Width(), cache->Height()};
    // In dialog mode a border colour other than 0xFF00FF gives a plain field with a one-pixel
    // frame; in the other cases the skin section is painted over the parent's background.
    if (FDialogMode && DefaultManager && DefaultManager->SkinData()->BorderColor != 0xFF00FF) {
        FillDC(cache->Canvas()->Handle(), whole, clWindow);
        TCanvas* canvas = cache->Canvas();
        canvas->Brush()->SetColor(DefaultManager->SkinData()->BorderColor);
        canvas->FrameRect(whole);
    } else {
        TCacheInfo ci;
        GetParentCache(FSkinData, ci);
        PaintItem(FSkinData, ci, true, ControlIsActive(FSkinData) ? 1 : 0, whole, FWindowPos, cache, true);
    }
}

// Repaints at once instead of waiting for the message queue. Without a host control it does
// nothing.
void TvnComboBoxWnd::Invalidate() {
    if (!FSkinData->HostControl) return;
    InvalidateRect(FHandle, nullptr, TRUE);
    UpdateWindow(FHandle);
}

// This request is where the combo box learns the handle of its list, from LParam. The first one
// creates the list adapter and answers with the skin's colours; removing the skin clears the
// handle, so the next request starts over.
void TvnComboBoxWnd::listAsksForColours(TMessage& message) {
    // Setting up the adapter sends messages to the list, which may ask for its colours again; the
    // flag stops that from recursing.
    if (FPreparingList) return;
    FPreparingList = true;
    TvnEditWnd::vnWndProc(message);
    if (!FDropListHandle && !FDestroyed) {
        FDropListHandle = reinterpret_cast<HWND>(message.LParam);
        if (!FListAdapter) {
            const bool simple = simpleStyle();
            const bool hasItems = SendMessage(FHandle, CB_GETCOUNT, 0, 0) > 0;
            const bool rawWindow = !FSkinData->HostControl;
            // The dialog mode reaches the list adapter's constructor through the global vnDlgMode.
            // It is switched off right afterwards, so that adapters created later do not pick it
            // up.
            if (rawWindow) vnDlgMode = FDialogMode;
            FListAdapter = new TvnComboListWnd(FDropListHandle, nullptr, FSkinManager, "EDIT", hasItems, simple);
            if (rawWindow) vnDlgMode = false;
        }
        TvnSectionInfo info;
        info.SectionIndex = -1;
        SendMessage(FDropListHandle, SM_SKINCMD, SkinCommand(SCMD_GETSKININDEX), reinterpret_cast<LPARAM>(&info));
        TvSkinManager* manager = FSkinData->GetSkinManager();
        if (manager && manager->IsValidSkinIndex(info.SectionIndex) && !FDialogMode) {
            const TvGeneralData& section = manager->SkinSections()[static_cast<std::size_t>(info.SectionIndex)];
            HDC dc = reinterpret_cast<HDC>(message.WParam);
            // A colour with its top bit set is negative as a signed number, as VCL system colours
            // are, and leaves the text colour alone.
            if (static_cast<std::int32_t>(section.Props[0].FontColor) >= 0) SetTextColor(dc, ColorToRGB(section.Props[0].FontColor));
            SetBkColor(dc, ColorToRGB(section.Color));
            // Windows does not free a brush returned from a colour request, so one brush is
            // created, kept for later use and deleted in the destructor.
            if (!listBrush_) listBrush_ = CreateSolidBrush(ColorToRGB(section.Color));
            message.Result = reinterpret_cast<LRESULT>(listBrush_);
        }
    }
    FPreparingList = false;
}

void TvnComboBoxWnd::paint(TMessage& message) {
    if (!FSkinParamsApplied) SetSkinParams();
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    // The window's own procedure paints first, then the skin's border and button go over it. It
    // may also end this adapter, hence the test that follows.
    passOn(message);
    if (FDestroyed) return;
    HDC given = reinterpret_cast<HDC>(message.WParam);
    HDC dc = given ? given : GetWindowDC(FHandle);
    if (simpleStyle()) {
        PrepareSimple();
        copyBorder(dc, FSkinData->CacheBitmap, kComboWndBorder);
    } else {
        // Marking the cache stale makes the prepare command rebuild it, so the border matches the
        // present state.
        FSkinData->BackgroundDirty = true;
        SendMessage(FHandle, SM_SKINCMD, SkinCommand(SCMD_PREPARECACHE), 0);
        copyBorder(dc, FSkinData->CacheBitmap, kComboWndBorder);
        PaintButton(dc);
    }
    if (!given) ReleaseDC(FHandle, dc);
}

// Composes the whole control for a DC supplied by the caller. Text and border go into the cache
// before the copy, while the button is drawn onto the DC last because PaintButton keeps it out of
// the cache.
void TvnComboBoxWnd::print(TMessage& message) {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    FSkinData->SetUpdating(true);
    if (!FSkinParamsApplied) SetSkinParams();
    if (FDestroyed) return;
    FSkinData->SetUpdating(false);
    FSkinData->BackgroundDirty = true;
    if (simpleStyle())
        PrepareSimple();
    else
        SendMessage(FHandle, SM_SKINCMD, SkinCommand(SCMD_PREPARECACHE), 0);
    PrepareCache(FSkinData, FHandle, FDialogMode);
    PaintText();
    borderOntoCache();
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    if (TBitmap* cache = FSkinData->CacheBitmap; dc && cache && cache->Width() > 0)
        BitBlt(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
    PaintButton(dc);
}

void TvnComboBoxWnd::vnWndProc(TMessage& message) {
    const UINT msg = message.Msg;
    if (SM_SKINCMD != 0 && msg == SM_SKINCMD && FSkinData) {
        switch (HIWORD(message.WParam)) {
        case SCMD_REMOVESKIN:
            if (!fromManager(message, FSkinManager)) break;
            // The base handles the removal first. Then the list gets a plain border in place of a
            // sizing frame and its adapter is ended; clearing both members lets a later skin set
            // the list up again.
            TvnEditWnd::vnWndProc(message);
            if (FDropListHandle) {
                const LONG_PTR style = GetWindowLongW(FDropListHandle, GWL_STYLE);
                SetWindowLongW(FDropListHandle, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_THICKFRAME)) | WS_BORDER);
                TvnScrollWnd* list = FListAdapter;
                UninitializeACScroll(FDropListHandle, true, false, list);
                FListAdapter = nullptr;
                FDropListHandle = nullptr;
            }
            return;
        case SCMD_MOUSEENTER:
        case SCMD_MOUSELEAVE:
            TvnEditWnd::vnWndProc(message);
            // The button is redrawn after the base has dealt with the hover change.
            if (!FDestroyed) RepaintButton();
            return;
        default: break;
        }
        TvnEditWnd::vnWndProc(message);
        return;
    }
    if (!FSkinData || FDestroyed) {
        TvnEditWnd::vnWndProc(message);
        return;
    }
    switch (msg) {
    case WM_SETFOCUS:
    case WM_LBUTTONUP:
        TvnEditWnd::vnWndProc(message);
        if (!FDestroyed) RepaintButton();
        return;
    case WM_KILLFOCUS:
    case CM_EXIT: {
        const HWND edit = editWindow();
        // Focus that moves into the combo box's own edit window still counts as the control's
        // focus, so the highlight does not drop out.
        FSkinData->HasFocus = edit && GetFocus() == edit;
        FSkinData->BackgroundDirty = true;
        passOn(message);
        if (FDestroyed) return;
        auto* host = dynamic_cast<TWinControl*>(FSkinData->HostControl);
        // Sending WM_NCPAINT redraws the border at once for a control that can be hot and can take
        // the focus by tab.
        if (MayBeHot(FSkinData) && host && host->CanFocus() && host->TabStop() && host->HandleAllocated())
            SendMessage(host->Handle(), WM_NCPAINT, 0, 0);
        RepaintButton();
        return;
    }
    case WM_PAINT: paint(message); return;
    case WM_ERASEBKGND: return;
    case WM_DRAWITEM:
        passOn(message);
        Invalidate();
        return;
    case WM_NCCALCSIZE:
        TvnEditWnd::vnWndProc(message);
        // Set after the base call, so that this value is the one that remains.
        FBorderLeft = kComboWndBorder;
        return;
    case WM_COMMAND:
        // Bit 0 is clear for CBS_DROPDOWN (2) and set for CBS_SIMPLE (1) and CBS_DROPDOWNLIST (3),
        // so only the drop-down with an edit field is handled here.
        if (!(GetWindowLongW(FHandle, GWL_STYLE) & 1)) {
            if (HIWORD(message.WParam) == CBN_CLOSEUP) {
                FSkinData->BackgroundDirty = true;
                bListDropped = false;
                // The button drops its pressed look now that the list is closing.
                RepaintButton();
            } else if (HIWORD(message.WParam) == CBN_DROPDOWN) {
                bListDropped = true;
            }
        }
        break;
    case CN_COMMAND:
        // The VCL parent reflects WM_COMMAND to the control as CN_COMMAND; here the notifications
        // count for all styles.
        if (HIWORD(message.WParam) == CBN_DROPDOWN) {
            bListDropped = true;
        } else if (HIWORD(message.WParam) == CBN_CLOSEUP) {
            bListDropped = false;
            FSkinData->BackgroundDirty = true;
            RepaintButton();
        }
        break;
    case WM_CTLCOLORLISTBOX: listAsksForColours(message); return;
    case WM_PRINT: print(message); return;
    case CM_MOUSEENTER:
        // Repeated enter messages stop here, so moving within the control does not cause a full
        // repaint each time.
        if (FSkinData->MouseInside) return;
        FSkinData->MouseInside = true;
        FSkinData->BackgroundDirty = true;
        TvnEditWnd::vnWndProc(message);
        if (!FDestroyed) Invalidate();
        return;
    case CM_MOUSELEAVE: {
        if (!FSkinData->MouseInside) return;
        if (!FSkinData->HasFocus) {
            const HWND edit = editWindow();
            FSkinData->HasFocus = edit && GetFocus() == edit;
        }
        TPoint cursor;
        vnMousePos(cursor);
        // Moving onto the inner edit window also produces a leave message. As long as the cursor
        // is within the outer rectangle the control stays hot.
        if (WindowRectOf(FHandle).Contains(cursor)) return;
        FSkinData->MouseInside = false;
        FSkinData->BackgroundDirty = true;
        TvnEditWnd::vnWndProc(message);
        if (!FDestroyed) Invalidate();
        return;
    }
    default: break;
    }
    TvnEditWnd::vnWndProc(message);
}

// ---- TvnComboListWnd ----------------------------------------------------------------------------

TvnComboListWnd::TvnComboListWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                                 bool repaint, bool simpleList)
    : TvnEditWnd(handle, skinData, manager, section, Unhooked{!repaint}) {
    FSimpleList = simpleList;
    FTracking = false;
    if (!handle) return;
    // The geometry is read before hooking because the resize below works from FWindowSize.
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    hookWindow(repaint);
    // The dropped list is a popup here (not a child of the desktop): widening it must not
    // activate it, which would take the focus from its combo box and close it.
    if (!simpleList)
        SetWindowPos(handle, nullptr, 0, 0, FWindowSize.cx + 1, FWindowSize.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOCOPYBITS | SWP_NOSENDCHANGING |
                         SWP_FRAMECHANGED | SWP_NOACTIVATE);
}

TvnComboListWnd::~TvnComboListWnd() {
    // Null arguments give the window its normal system theme back. The list may already be gone by
    // now, so the handle is tested first.
    if (uxthemeLib && Ac_SetWindowTheme && IsWindow(FHandle)) Ac_SetWindowTheme(FHandle, nullptr, nullptr);
}

// A simple list has its cache built by the general prepare command. A dropped list gets a flat
// rectangle in FBgColor with a one-pixel line in FBorderColor, after the skin parameters have been
// refreshed.
void TvnComboListWnd::prepareListCache() {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    if (FSimpleList) {
        SendMessage(FHandle, SM_SKINCMD, SkinCommand(SCMD_PREPARECACHE), 0);
        return;
    }
    FSkinData->UpdateIndexes();
    SetSkinParams();
    InitCacheBmp(FSkinData);
    TBitmap* cache = FSkinData->CacheBitmap;
    if (!cache) return;
    cache->SetSize(FWindowSize.cx, FWindowSize.cy);
    TCanvas* canvas = cache->Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(FBgColor);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetColor(FBorderColor);
    canvas->Rectangle(0, 0, FWindowSize.cx, FWindowSize.cy);
    FSkinData->BackgroundDirty = false;
}

// A list box may shrink to a whole number of items, which leaves a strip of the simple combo box
// uncovered. With the combo box from 100 to 250 and the list ending at 240, rows 140 to 150 of the
// combo box window get the parent's background. A list that reaches the bottom leaves nothing to
// do.
void TvnComboListWnd::paintStripBelow() {
    const HWND combo = GetParent(FHandle);
    if (!combo) return;
    const TRect list = WindowRectOf(FHandle);
    const TRect comboRect = WindowRectOf(combo);
    const int top = list.Bottom - comboRect.Top;
    const int height = comboRect.Bottom - list.Bottom;
    if (height <= 0) return;
    const TRect strip{0, top, comboRect.Width(), top + height};
    HDC dc = GetWindowDC(combo);
    if (const HWND parent = GetParent(combo)) {
        TPoint at = comboRect.TopLeft();
        ScreenToClient(parent, &at);
        TvnBGInfo info;
        info.DrawRequested = 0;
        info.SourceX = at.X;
        info.SourceY = at.Y;
        GetBGInfo(&info, parent, false);
        if (info.BgKind == btCache && info.BgBitmap)
            BitBlt(dc, strip.Left, strip.Top, strip.Width(), strip.Height(), info.BgBitmap->Canvas()->Handle(),
                   info.SourceX, info.SourceY + top, SRCCOPY);
        else
            FillDC(dc, strip, info.BgColor);
    }
    ReleaseDC(combo, dc);
}

void TvnComboListWnd::vnWndProc(TMessage& message) {
    if (!FSkinData || FDestroyed) {
        TvnEditWnd::vnWndProc(message);
        return;
    }
    const UINT msg = message.Msg;
    switch (msg) {
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        // Without a DC there is nothing to fill, so the window's own procedure gets the message.
        if (!dc) {
            passOn(message);
            return;
        }
        FillDC(dc, TRect{0, 0, FWindowSize.cx, FWindowSize.cy}, FBgColor);
        message.Result = 1;
        return;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: passOn(message); return;
    case WM_NCCALCSIZE: message.Result = Ac_NCCalcSize(this, FHandle, message.WParam, message.LParam); return;
    case WM_NCPAINT: {
        // While the engine is scrolling, the frame is left to the base class.
        if (engineScrolling()) break;
        prepareListCache();
        if (!FDialogMode) borderOntoCache();
        HDC dc = GetWindowDC(FHandle);
        // The DC state is saved around the border and scroll bar drawing, so no clipping or
        // selected object outlasts it.
        const int saved = SaveDC(dc);
        TBitmap* cache = FSkinData->CacheBitmap;
        if (cache && cache->Width() > 0)
            BitBltBorder(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, 1);
        message.Result = Ac_NCDraw(this, FHandle, message.WParam, message.LParam, -1, dc);
        RestoreDC(dc, saved);
        ReleaseDC(FHandle, dc);
        // Drawn after the list's own frame, and only here, since a dropped list has no combo box
        // area beneath it to restore.
        if (FSimpleList) paintStripBelow();
        return;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // The system's hit code is replaced by the engine's, which knows the skinned scroll bars.
        // Presses on other non-client parts end here without reaching the window.
        message.WParam = static_cast<WPARAM>(Ac_NCHitTest(this, FHandle, 0, message.LParam));
        if (message.WParam == HTHSCROLL || message.WParam == HTVSCROLL)
            message.Result = Ac_NCLButtonDown(this, FHandle, message.WParam, message.LParam);
        return;
    case WM_LBUTTONUP: {
        InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
        const LPARAM received = message.LParam;
        // The coordinates are read as signed values because a captured mouse can be released left
        // of or above the list: 0xFFF6 is -10, and with the window at 300 that gives 290.
        const int x = static_cast<short>(LOWORD(received)) + FWindowRect.Left;
        const int y = static_cast<short>(HIWORD(received)) + FWindowRect.Top;
        const LRESULT hit = Ac_NCHitTest(this, FHandle, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
        message.WParam = static_cast<WPARAM>(hit);
        if (hit == HTNOWHERE || hit == HTCLIENT) {
            // The engine ends a press of its own; the list then sees the release once, whether
            // the engine passed it on or kept it from a dropped list.
            if (ScrollEngine.PressedPart != -1) {
                message.Result = Ac_LButtonUp(this, FHandle, message.WParam, received);
                if (!Ac_ListKeepsMouse(this)) return;
            }
            passOn(message);
            return;
        }
        message.Result = Ac_LButtonUp(this, FHandle, message.WParam, received);
        // Only the simple list gives up the mouse capture; a dropped list needs it while open to
        // notice clicks outside.
        if (FSimpleList) ReleaseCapture();
        return;
    }
    case WM_PRINT:
    case WM_PRINTCLIENT: {
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        if (!dc || !IsWindowVisible(FHandle)) return;
        prepareListCache();
        passOn(message);
        // The border is added only for a full print of a list that has items, and not during a
        // scroll bar press or tracking. The scroll bars follow last, over everything else.
        if (msg == WM_PRINT && SendMessage(FHandle, LB_GETCOUNT, 0, 0) > 0 && ScrollEngine.PressedPart == -1 &&
            !FTracking) {
            TBitmap* cache = FSkinData->CacheBitmap;
            if (cache && cache->Width() > 0)
                BitBltBorder(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, 1);
        }
        message.Result = Ac_NCDraw(this, FHandle, message.WParam, message.LParam, -1, dc);
        return;
    }
    case LBM_STARTTRACK: FTracking = true; break;
    case LBM_ENDTRACK:
        FTracking = false;
        // After tracking, the cache is rebuilt on the next paint.
        FSkinData->BackgroundDirty = true;
        break;
    default: break;
    }
    TvnEditWnd::vnWndProc(message);
    // A new size changes how many items fit, so the scroll bars are recalculated once the base has
    // processed the move, unless the adapter was ended meanwhile.
    if (msg == WM_WINDOWPOSCHANGED && !FDestroyed) UpdateScrolls(this, true);
}

// ---- TvnWWComboBoxWnd ---------------------------------------------------------------------------

bool GetShowButton(TWinControl* control) {
    if (auto* combo = dynamic_cast<TComboBox*>(control))
        return combo->Style() == csDropDown || combo->Style() == csDropDownList;
    return true;
}

TvnWWComboBoxWnd::TvnWWComboBoxWnd(TWinControl* control, TvCommonData* skinData, TvSkinManager* manager,
                                   const String& section, bool repaint)
    : TvnComboBoxWnd(control ? control->Handle() : nullptr, skinData, manager, section, Unhooked{}) {
    FInnerListBox = nullptr;
    FInnerListSkinData = nullptr;
    // This must be set before hooking, because a paint caused by the hook already asks ButtonRect
    // for the button's width.
    FShowButton = GetShowButton(control);
    if (FHandle) hookWindow(repaint);
}

TvnWWComboBoxWnd::~TvnWWComboBoxWnd() {
    // The adapter works on the skin data, so it has to go first.
    delete FInnerListAdapter;
    FInnerListAdapter = nullptr;
    delete FInnerListSkinData;
    FInnerListSkinData = nullptr;
}

TRect TvnWWComboBoxWnd::ButtonRect() {
    // The width depends on FShowButton rather than on CBS style bits, which need not have that
    // meaning in a window of another class.
    const int w = FShowButton ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const TRect r = WindowRectOf(FHandle);
    const int left = (GetWindowLongW(FHandle, GWL_EXSTYLE) & WS_EX_RTLREADING) ? 2 : r.Width() - w - 2;
    return TRect{left, 2, left + w, r.Height() - 2};
}

// Looks for list boxes among the host's direct children and gives the one found its own skin data
// and scroll adapter. Earlier ones are deleted first, so repeated calls do not leak; with several
// lists, the last one keeps the adapter.
void TvnWWComboBoxWnd::adaptInnerList() {
    auto* control = dynamic_cast<TWinControl*>(FSkinData->HostControl);
    if (!control) return;
    for (int i = 0; i < control->ControlCount(); ++i) {
        auto* list = dynamic_cast<TCustomListBox*>(control->Controls(i));
        if (!list) continue;
        FInnerListBox = list;
        delete FInnerListAdapter;
        FInnerListAdapter = nullptr;
        delete FInnerListSkinData;
        FInnerListSkinData = new TvCommonData(list);
        FInnerListSkinData->HostControl = list;
        FInnerListSkinData->SetSkinSection("EDIT");
        FInnerListSkinData->UpdateIndexes();
        RefreshEditScrolls(FInnerListSkinData, FInnerListAdapter);
        // An adapter that comes back already ended is replaced, with a single second try.
        if (FInnerListAdapter && FInnerListAdapter->FDestroyed) {
            delete FInnerListAdapter;
            FInnerListAdapter = nullptr;
            RefreshEditScrolls(FInnerListSkinData, FInnerListAdapter);
        }
    }
}

void TvnWWComboBoxWnd::vnWndProc(TMessage& message) {
    // Passing this request straight on keeps the base class from treating the list as a drop-down
    // window and creating its own list adapter.
    if (message.Msg == WM_CTLCOLORLISTBOX && FSkinData && !FDestroyed) {
        passOn(message);
        return;
    }
    // Both values are saved first, because handling the message may change its fields. The inner
    // list is adapted only after the base has processed the creation of the child.
    const UINT msg = message.Msg;
    const WPARAM wParam = message.WParam;
    TvnComboBoxWnd::vnWndProc(message);
    if (msg == WM_PARENTNOTIFY && LOWORD(wParam) == WM_CREATE && FSkinData && !FDestroyed) adaptInnerList();
}
