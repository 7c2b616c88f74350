// The tab-control and page-control adapters and the page adapters of page controls.

#include <algorithm>

#include "platform/controls/ComCtl.h"
#include "platform/win/Gdi.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/controls/vTabControl.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/graphics/vGraphUtils.h"

// Owns the page adapters made by InitPages and EnumPageProc. It is created by the first
// rememberPage and stays null until then.
TList* vnPageAdapters = nullptr;

namespace {

// Reaches the child windows too, and erases and paints at once, so that no skinned pixels remain
// after a skin is removed.
constexpr UINT kRemoveRedraw =
    RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW | RDW_FRAME;
// Has no RDW_UPDATENOW, so the repaint waits for the next WM_PAINT, and it leaves the children
// alone.
constexpr UINT kShrinkRedraw = RDW_FRAME | RDW_NOCHILDREN | RDW_NOERASE | RDW_NOINTERNALPAINT | RDW_INVALIDATE;

bool isSkinned(TvCommonData* data) { return data && data->Skinned(); }

void rememberPage(TvnPageWnd* page) {
    if (!vnPageAdapters) vnPageAdapters = new TList;
    vnPageAdapters->Add(page);
}

// The tab and page adapters answer this with 1, which is how a window that already has an adapter
// is recognised.
bool answersSkinned(HWND window) { return SendAMessage(window, SCMD_ISSKINNED) != 0; }

}  // namespace

void FreePageAdapters() {
    if (!vnPageAdapters) return;
    // The entries are plain pointers, so they are deleted one by one before the list. Clearing the
    // pointer makes a second call harmless and lets rememberPage start a new list.
    for (int i = 0; i < vnPageAdapters->Count(); ++i) delete static_cast<TvnPageWnd*>(vnPageAdapters->Get(i));
    delete vnPageAdapters;
    vnPageAdapters = nullptr;
}

// ---- TvnTabControlWnd -------------------------------------------------------------------------

TvnTabControlWnd::TvnTabControlWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager,
                                   const String& section, bool repaint)
    : TvnMainWnd(handle, skinData, manager, section, repaint) {
    // An empty section name selects the page control's own look.
    if (section.empty()) FSkinData->SetSkinSection("PAGECONTROL");
}

TvnTabControlWnd::~TvnTabControlWnd() {
    delete FUpDownAdapter;
    FUpDownAdapter = nullptr;
}

namespace {

// Builds a fresh description of the strip from the adapter's present fields. The width and height
// are those of the last InitCtrlData, so a caller that needs the current size has to refresh them
// first. Host is null when the window has no TWinControl behind it.
TvnTabStrip stripOf(TvnTabControlWnd& adapter) {
    TvnTabStrip s;
    s.Handle = adapter.FHandle;
    s.SkinData = adapter.FSkinData;
    s.Manager = adapter.FSkinManager;
    s.Host = dynamic_cast<TWinControl*>(adapter.FSkinData->HostControl);
    s.Width = adapter.FWindowSize.cx;
    s.Height = adapter.FWindowSize.cy;
    s.ImageTopFromWidth = true;
    s.HotFontNeedsStates = true;
    auto* pageControl = dynamic_cast<TPageControl*>(s.Host);
    s.OwnerDraw = [pageControl](int tab, int state, const TRect& r, TBitmap* target) {
        // False tells the strip that nobody drew the tab: there is no page control, owner drawing
        // is off, or no handler is set.
        if (!pageControl || !pageControl->OwnerDraw() || !pageControl->OnDrawTab) return false;
        TCanvas* canvas = pageControl->Canvas();
        // The canvas borrows the target's handle for the length of the handler and gives it up
        // again, so it does not keep a DC that belongs to the bitmap.
        canvas->SetHandle(target->Canvas()->Handle());
        pageControl->OnDrawTab(pageControl, tab, r, state == 2);
        canvas->SetHandle(nullptr);
        return true;
    };
    return s;
}

}  // namespace

// These forwarders build a strip per call, so nothing is cached between them and a change in the
// control shows at the next question.
int TvnTabControlWnd::TabCount() { return stripOf(*this).TabCount(); }
int TvnTabControlWnd::ActiveTabIndex() { return stripOf(*this).ActiveTabIndex(); }
void TvnTabControlWnd::TabRect(int index, TRect& r) { r = stripOf(*this).TabRect(index); }
TTabPosition TvnTabControlWnd::TabPosition() { return stripOf(*this).TabPosition(); }
TTabStyle TvnTabControlWnd::Style() { return stripOf(*this).Style(); }
void TvnTabControlWnd::ClientRect(TRect& r) { r = stripOf(*this).ClientRect(); }
void TvnTabControlWnd::PageRect(TRect& r) { r = stripOf(*this).PageRect(); }
void TvnTabControlWnd::TabsRect(TRect& r) { r = stripOf(*this).TabsRect(); }
int TvnTabControlWnd::TabRow(int index) { return stripOf(*this).TabRow(index); }
void TvnTabControlWnd::SkinTabRect(int index, bool selected, TRect& r) { r = stripOf(*this).SkinTabRect(index, selected); }
void TvnTabControlWnd::DrawSkinTabs(const TCacheInfo& ci) { stripOf(*this).DrawSkinTabs(ci, FWindowPos); }

void TvnTabControlWnd::DrawSkinTab(int index, int state, TBitmap* target, TPoint offset) {
    stripOf(*this).DrawSkinTab(index, state, target, offset);
}

void TvnTabControlWnd::DrawSkinTab(int index, int state, HDC dc) { stripOf(*this).DrawSkinTab(index, state, dc); }

void TvnTabControlWnd::CheckUpDown() {
    if (!isSkinned(FSkinData)) return;
    // FindWindowEx looks at direct children, which is where a tab control keeps the scroller it
    // creates when the tabs do not fit.
    HWND scroller = FindWindowEx(FHandle, nullptr, UPDOWN_CLASS, nullptr);
    // The adapter of the scroller that is there stays: it may be the one whose message is
    // being handled.
    if (FUpDownAdapter && scroller && FUpDownAdapter->FHandle == scroller && !FUpDownAdapter->FDestroyed) return;
    // Reached when the scroller is gone, has been replaced by another window, or has an adapter
    // marked destroyed. The old adapter goes first, then a scroller that exists gets a new one.
    delete FUpDownAdapter;
    FUpDownAdapter = nullptr;
    if (scroller) FUpDownAdapter = new TvnSpinWnd(scroller, nullptr, FSkinManager, "UPDOWNBTN", true);
}

void TvnTabControlWnd::AC_WMPaint(TMessage& message) {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    FSkinData->PaintSuspended = FSkinData->GetUpdating();
    if (FSkinData->PaintSuspended) return;
    // WParam is taken as the target DC in just these three cases. For an ordinary erase message it
    // is ignored and the window's own DC is used.
    const bool given = message.LParam == 1 || InAnimationProcess || (FSkinData->CacheState & csfPrintMode);
    HDC dc = given ? reinterpret_cast<HDC>(message.WParam) : GetDC(FHandle);
    if (!dc) return;
    // A given DC is neither saved nor restored here; 0 tells Present that there is no saved state.
    int saved = given ? 0 : SaveDC(dc);
    FSkinData->BackgroundDirty = true;
    const TvnTabStrip s = stripOf(*this);
    // Without tabs there is no strip to join the body to, so the plain CHECKBOX section is drawn.
    const String body = s.TabCount() == 0 ? String("CHECKBOX") : s.BodySection(FSkinData->SkinSection);
    if (FSkinManager) FSkinData->SectionIndex = FSkinManager->GetSkinIndex(body);
    TCacheInfo ci;
    GetParentCacheHwnd(FHandle, ci);
    s.Compose(ci, FWindowPos, body, FWindowPos);
    TBitmap* cache = FSkinData->CacheBitmap;
    // Present decides where the body goes by calling the lambda with a DC; the lambda copies the
    // whole cache to that DC's origin.
    s.Present(
        dc,
        [&](HDC target) {
            BitBlt(target, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
        },
        saved);
    // Runs after the body is on the DC, since the child controls lie over it.
    if (auto* host = dynamic_cast<TWinControl*>(FSkinData->HostControl)) PaintControls(dc, host, true, TPoint{0, 0});
    if (!given) {
        RestoreDC(dc, saved);
        ReleaseDC(FHandle, dc);
    }
}

void TvnTabControlWnd::vnWndProc(TMessage& message) {
    if (!FSkinData) {
        TvnMainWnd::vnWndProc(message);
        return;
    }
    const bool skinned = isSkinned(FSkinData);
    if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD) {
        // LParam names the manager the command is about. A command for another manager leaves this
        // control's skin alone but is still handed to SkinBroadCastCheck, as controls further down
        // may use that manager.
        const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(FSkinManager);
        TControl* host = FSkinData->HostControl;
        switch (HIWORD(message.WParam)) {
        case SCMD_NEWSKIN:
            if (ownManager) CommonWndProc(message, FSkinData);
            SkinBroadCastCheck(host, FHandle, message);
            return;
        case SCMD_REMOVESKIN:
            if (ownManager) {
                CommonWndProc(message, FSkinData);
                CheckUpDown();
            }
            SkinBroadCastCheck(host, FHandle, message);
            // The repaint comes last, after the command has gone on, because it covers the child
            // windows as well.
            if (ownManager) {
                InvalidateRect(FHandle, nullptr, TRUE);
                RedrawWindow(FHandle, nullptr, nullptr, kRemoveRedraw);
            }
            return;
        case SCMD_REFRESH:
            if (ownManager) {
                CommonWndProc(message, FSkinData);
                InvalidateRect(FHandle, nullptr, TRUE);
                CheckUpDown();
            }
            SkinBroadCastCheck(host, FHandle, message);
            return;
        case SCMD_PARENTUPDATED:
            if (!skinned) break;
            FSkinData->PaintSuspended = false;
            // The TRUE matters: the skinned picture is drawn by the erase message, so an
            // invalidation without erasing would not bring it up.
            InvalidateRect(FHandle, nullptr, TRUE);
            return;
        case SCMD_ISSKINNED: message.Result = 1; return;
        case SCMD_ISWAITING:
            if (!skinned) break;
            message.Result = FSkinData->PaintSuspended ? 1 : 0;
            return;
        case SCMD_GETCAPTIONHEIGHT:
            // The page enumeration asks the tab window for its manager this way.
            message.Result = reinterpret_cast<LRESULT>(FSkinManager);
            return;
        case SCMD_GETBGINFO:
            if (!skinned) break;
            CommonWndProc(message, FSkinData);
            return;
        default: break;
        }
        TvnMainWnd::vnWndProc(message);
        return;
    }
    if (!skinned) {
        TvnMainWnd::vnWndProc(message);
        return;
    }
    switch (message.Msg) {
    // Swallowed, so the native frame is not drawn over the skinned border.
    case WM_NCPAINT: return;
    case WM_PAINT: {
        // Marks the whole window for erasing, so that BeginPaint sends WM_ERASEBKGND, and that
        // case does the drawing through AC_WMPaint. Nothing is drawn between BeginPaint and
        // EndPaint.
        InvalidateRect(FHandle, nullptr, TRUE);
        PAINTSTRUCT ps;
        BeginPaint(FHandle, &ps);
        EndPaint(FHandle, &ps);
        message.Result = 0;
        return;
    }
    case WM_ERASEBKGND:
        // A hidden window takes the inherited path below instead of being painted.
        if (!IsWindowVisible(FHandle)) break;
        if (!InAnimationProcess) {
            AC_WMPaint(message);
            // Checked after painting, because the scroller can appear or vanish without a message
            // of its own reaching this procedure.
            CheckUpDown();
        }
        message.Result = 0;
        return;
    case WM_PRINT:
        CheckUpDown();
        AC_WMPaint(message);
        return;
    case TCM_SETCURSEL:
        // With redrawing off, the native control cannot show its own unskinned tabs while the
        // selection changes.
        SendMessage(FHandle, WM_SETREDRAW, 0, 0);
        TvnMainWnd::vnWndProc(message);
        SendMessage(FHandle, WM_SETREDRAW, 1, 0);
        return;
    default: break;
    }
    // Kept from before the inherited handling, which may update FWindowSize, so that the new size
    // has something to be compared with.
    const TSize stored = FWindowSize;
    TvnMainWnd::vnWndProc(message);
    // Tested again because the handling just finished may have taken the skin away.
    if (!isSkinned(FSkinData)) return;
    if (message.Msg == WM_SIZE) {
        CheckUpDown();
        RECT r;
        GetWindowRect(FHandle, &r);
        // Going from 300 x 200 to 280 x 200 redraws, since the right border has moved onto pixels
        // that were already valid. Growing uncovers new area, which Windows invalidates itself.
        if (r.Width() < stored.cx || r.Height() < stored.cy) RedrawWindow(FHandle, nullptr, nullptr, kShrinkRedraw);
    } else if (message.Msg == CM_CONTROLLISTCHANGE) {
        CheckUpDown();
    }
}

// ---- TvnPageControlWnd ------------------------------------------------------------------------

TvnPageControlWnd::TvnPageControlWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager,
                                     const String& section, bool repaint)
    : TvnTabControlWnd(handle, skinData, manager, section, repaint) {
    // Pages that exist already get their adapters now; later ones are picked up by the calls in
    // vnWndProc.
    InitPages();
}

void TvnPageControlWnd::ClientRect(TRect& r) { TvnTabControlWnd::ClientRect(r); }

void TvnPageControlWnd::PageRect(TRect& r) { TvnTabControlWnd::PageRect(r); }

BOOL EnumPageProc(HWND child, LPARAM parentHandle) {
    // The parameter points at a local variable of InitPages. That holds because EnumChildWindows
    // returns only after the last callback.
    const HWND parent = *reinterpret_cast<const HWND*>(parentHandle);
    // EnumChildWindows also delivers grandchildren and deeper windows, which are not pages.
    if (GetParent(child) != parent) return TRUE;
    // The tab adapter answers this command with its manager; a null answer means there is nothing
    // to skin the page with.
    auto* manager = reinterpret_cast<TvSkinManager*>(SendAMessage(parent, SCMD_GETCAPTIONHEIGHT));
    if (manager && !answersSkinned(child)) rememberPage(new TvnPageWnd(child, nullptr, manager, "CHECKBOX", true));
    return TRUE;
}

void TvnPageControlWnd::InitPages(bool) {
    // A TPageControl lists its own sheets, so the adapters learn their FTabSheet. Otherwise the
    // child windows are enumerated and FTabSheet stays null. Pages that have an adapter are
    // skipped on both ways, so repeated calls add just the new ones.
    if (auto* pages = dynamic_cast<TPageControl*>(FSkinData->HostControl)) {
        for (int i = 0; i < pages->PageCount(); ++i) {
            TTabSheet* sheet = pages->Pages(i);
            const HWND page = sheet->Handle();
            if (answersSkinned(page)) continue;
            auto* adapter = new TvnPageWnd(page, nullptr, FSkinManager, "CHECKBOX", true);
            // Set after construction, because the constructor clears the field.
            adapter->FTabSheet = sheet;
            rememberPage(adapter);
        }
        return;
    }
    HWND self = FHandle;
    EnumChildWindows(FHandle, EnumPageProc, reinterpret_cast<LPARAM>(&self));
}

void TvnPageControlWnd::vnWndProc(TMessage& message) {
    if (!isSkinned(FSkinData)) {
        TvnTabControlWnd::vnWndProc(message);
        return;
    }
    switch (message.Msg) {
    case WM_ERASEBKGND:
        if (!IsWindowVisible(FHandle)) break;
        if (!InAnimationProcess) AC_WMPaint(message);
        // Answers 1, so Windows takes the background as erased.
        message.Result = 1;
        return;
    // Swallowed as in the tab control, but used as an occasion to adapt pages added since the last
    // call.
    case WM_NCPAINT: InitPages(); return;
    case WM_PARENTNOTIFY:
        if (LOWORD(message.WParam) == WM_CREATE || LOWORD(message.WParam) == WM_DESTROY) InitPages();
        break;
    case WM_PRINT:
        CheckUpDown();
        InitPages();
        AC_WMPaint(message);
        return;
    case TCM_SETCURSEL:
        if (auto* host = dynamic_cast<TWinControl*>(FSkinData->HostControl)) {
            // Done before the inherited handling switches pages, so that the page about to appear
            // is already skinned.
            InitPages();
            AddToAdapter(host);
        }
        break;
    default: break;
    }
    TvnTabControlWnd::vnWndProc(message);
}

// ---- TvnPageWnd -------------------------------------------------------------------------------

TvnPageWnd::TvnPageWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                       bool repaint)
    : TvnMainWnd(handle, skinData, manager, section, repaint) {
    FTabSheet = nullptr;
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
}

TTabPosition TvnPageWnd::TabPosition() {
    TvnTabStrip s;
    // The parent's handle is the only field set, as this one question is about the tab window
    // itself.
    s.Handle = GetParent(FHandle);
    return s.TabPosition();
}

void TvnPageWnd::AC_WMEraseBKGnd(TMessage& message) {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    TvnBGInfo info;
    info.BgBitmap = nullptr;
    info.SourceX = info.SourceY = 0;
    info.DrawRequested = 0;
    // The answer is either a bitmap of the parent (btCache) or a colour, and the two branches
    // below handle them separately.
    GetBGInfo(&info, FParentHandle, false);
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    const int w = FWindowSize.cx, h = FWindowSize.cy;
    const int x = FWindowPos.X, y = FWindowPos.Y;
    if (info.BgKind == btCache) {
        auto empty = [&info] { return !info.BgBitmap || info.BgBitmap->Empty(); };
        // A parent bitmap that exists but has no content yet is filled by asking the parent to
        // paint into it. Then emptiness is tested afresh, and nothing is drawn if it still holds.
        if (empty() && info.BgBitmap)
            SendMessage(FParentHandle, WM_PAINT, reinterpret_cast<WPARAM>(info.BgBitmap->Canvas()->Handle()), 0);
        if (empty()) return;
        // The page shows the piece of the parent's picture that lies under it: its position in the
        // parent plus the offset the parent reported.
        BitBlt(dc, 0, 0, w, h, info.BgBitmap->Canvas()->Handle(), x + info.SourceX, y + info.SourceY, SRCCOPY);
    } else if (FTabSheet && FTabSheet->PageControl()) {
        FillDC(dc, TRect{0, 0, w, h}, info.BgColor);
        // The colour fill hides the seam between the page and the tabs, so three pixels along the
        // edge that faces the tabs are taken from the parent's bitmap. With tabs at the bottom and
        // h = 100 these are rows 97 to 99.
        if (SendMessage(FParentHandle, TCM_GETITEMCOUNT, 0, 0) > 0 && info.BgBitmap) {
            HDC source = info.BgBitmap->Canvas()->Handle();
            switch (TabPosition()) {
            case tpTop: BitBlt(dc, 0, 0, w, 3, source, x + info.SourceX, y + info.SourceY, SRCCOPY); break;
            case tpBottom: BitBlt(dc, 0, h - 3, w, 3, source, x, y + h - 3, SRCCOPY); break;
            case tpLeft: BitBlt(dc, 0, 0, 3, h, source, x, y, SRCCOPY); break;
            case tpRight: BitBlt(dc, w - 3, 0, 3, h, source, x + w - 3, y, SRCCOPY); break;
            }
        }
    }
    // The controls are painted over the finished background and only then told that their parent
    // has changed, so they pick up the new picture.
    if (FTabSheet) {
        PaintControls(dc, FTabSheet, true, TPoint{0, 0}, FHandle);
        SetParentUpdated(FTabSheet);
    }
    message.Result = 1;
}

void TvnPageWnd::vnWndProc(TMessage& message) {
    if (!FSkinData) {
        TvnMainWnd::vnWndProc(message);
        return;
    }
    if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD) {
        const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(FSkinManager);
        TControl* host = FSkinData->HostControl;
        switch (HIWORD(message.WParam)) {
        case SCMD_NEWSKIN:
            SkinBroadCastCheck(host, FHandle, message);
            if (ownManager) CommonWndProc(message, FSkinData);
            return;
        case SCMD_REMOVESKIN:
        case SCMD_REFRESH:
            if (ownManager) {
                CommonWndProc(message, FSkinData);
                InvalidateRect(FHandle, nullptr, TRUE);
            }
            SkinBroadCastCheck(host, FHandle, message);
            // A removed skin is also reported to the inherited procedure; a refresh ends here.
            if (HIWORD(message.WParam) == SCMD_REMOVESKIN) TvnMainWnd::vnWndProc(message);
            return;
        case SCMD_PARENTUPDATED:
            // Acts just while the page is held back by an update; otherwise the inherited
            // procedure gets the command.
            if (!FSkinData->GetUpdating()) break;
            FSkinData->PaintSuspended = false;
            InvalidateRect(FHandle, nullptr, FALSE);
            return;
        case SCMD_ISSKINNED: message.Result = 1; return;
        case SCMD_ISWAITING: message.Result = FSkinData->PaintSuspended ? 1 : 0; return;
        case SCMD_GETBGINFO: {
            auto* info = reinterpret_cast<TvnBGInfo*>(message.LParam);
            if (!info) return;
            // The parent is asked first, then the page's own offset is added. A source offset of
            // 10 and a page at 4 give 14, so a control on the page can index the parent's bitmap
            // directly.
            GetBGInfo(info, GetParent(FHandle), info->DrawRequested != 0);
            if (FTabSheet) {
                info->SourceX += FTabSheet->Left();
                info->SourceY += FTabSheet->Top();
            } else {
                // Without a sheet the offset is measured from the window itself.
                InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
                info->SourceX += FWindowPos.X;
                info->SourceY += FWindowPos.Y;
            }
            return;
        }
        default: break;
        }
        TvnMainWnd::vnWndProc(message);
        return;
    }
    if (isSkinned(FSkinData) && IsWindowVisible(FHandle)) {
        switch (message.Msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(FHandle, &ps);
            // Works on a copy, so the sender's message keeps its WParam. A DC that came in WParam
            // wins over the one from BeginPaint, which lets WM_PRINT draw into a foreign DC.
            TMessage paint = message;
            if (!paint.WParam) paint.WParam = reinterpret_cast<WPARAM>(dc);
            AC_WMEraseBKGnd(paint);
            EndPaint(FHandle, &ps);
            return;
        }
        case WM_ERASEBKGND: AC_WMEraseBKGnd(message); return;
        case WM_NCPAINT: return;
        case WM_PRINT:
            AC_WMEraseBKGnd(message);
            SendMessage(FHandle, WM_PAINT, message.WParam, message.LParam);
            return;
        default: break;
        }
    }
    TvnMainWnd::vnWndProc(message);
    // Comes after the inherited handling, when a control has just been created on the page and
    // still needs an adapter.
    if (message.Msg == WM_PARENTNOTIFY && LOWORD(message.WParam) == WM_CREATE) AdaptTopLevelControls(FHandle);
}
