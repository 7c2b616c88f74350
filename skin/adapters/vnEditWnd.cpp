// The adapters of client-painted windows: TvnBaseWnd and TvnEditWnd, and the edit scroll refresh
// of skinned library controls.

#include "skin/adapters/vnEditWnd.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

constexpr UINT kSwallowedMessage = 0x2100;
constexpr UINT kExitSizeMove = 0x0232;  // WM_EXITSIZEMOVE

// True only for a real device context whose clip region is empty. A null context gives false, so a
// WM_PAINT that carries no context in WParam is still handled, and so does a GetClipBox error.
bool clipBoxEmpty(HDC dc) {
    RECT box;
    return dc && GetClipBox(dc, &box) == NULLREGION;
}

}  // namespace

// ---- TvnBaseWnd ---------------------------------------------------------------------------------

TvnBaseWnd::TvnBaseWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                       bool repaint)
    : TvnScrollWnd(handle, skinData, manager, section, HookWay::Scrolls) {
    InitializeACScrolls(this, handle, repaint);
    // A virtual call made from this body stops at TvnBaseWnd's own version. That is why TvnEditWnd
    // starts from the unhooked base constructor and hooks the window itself later.
    keepHostStyle();
}

// Work that must precede the window's own handling, such as marking the cache stale, comes first.
// Then the message goes down to TvnScrollWnd, and the scroll bars and frame are refreshed last,
// from the state the message left behind.
void TvnBaseWnd::vnWndProc(TMessage& message) {
    if (FDestroyed || !FSkinData || !FSkinData->Skinned()) {
        TvnScrollWnd::vnWndProc(message);
        return;
    }
    const UINT msg = message.Msg;
    // The test against 0 matters because WM_NULL is also message 0 and would otherwise be taken
    // for a skin command. The command itself travels in the high word of WParam.
    if (SM_SKINCMD != 0 && msg == SM_SKINCMD) {
        switch (HIWORD(message.WParam)) {
        case SCMD_REFRESH:
            // A refresh sent by another manager falls through to the common call below, without
            // the frame repaint.
            if (fromManager(message, FSkinManager)) {
                TvnScrollWnd::vnWndProc(message);
                if (IsWindowVisible(FHandle)) SendMessage(FHandle, WM_NCPAINT, 0, 0);
                return;
            }
            break;
        case SCMD_PREPARECACHE: PrepareCache(FSkinData, FHandle, false); break;
        default: break;
        }
    } else {
        switch (msg) {
        case WM_SIZE:
        // Set before the message is passed on, so that any painting it triggers already rebuilds
        // the cache at the new size.
        case kExitSizeMove: FSkinData->BackgroundDirty = true; break;
        case WM_SETCURSOR: message.Result = Ac_SetCursor(this, FHandle, message.WParam, message.LParam); return;
        case kSwallowedMessage: return;
        default: break;
        }
    }
    TvnScrollWnd::vnWndProc(message);
    // Handling the message can tear the adapter down, so its state is tested again before the
    // handle and bars are used.
    if (FDestroyed) return;
    switch (msg) {
    case WM_SIZE:
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (!FSendingScroll) UpdateScrolls(this, true);
        break;
    case WM_ENABLE:
    case CM_ENABLEDCHANGED:
        if (IsWindowVisible(FHandle)) SendMessage(FHandle, WM_NCPAINT, 0, 0);
        break;
    default: break;
    }
}

namespace {

// The edit-like windows lose their visual style unless the skinned dialog draws them itself, a
// list view runs where the system draws its own look well (version 6 and later), or the host
// control has a theme switch of its own.
bool themeOffForEdit(TvCommonData* skinData, const String& section) {
    // An empty section name is not "DIALOG", so it gives the same answer as "EDIT"; the
    // constructor may therefore pass the name as it received it.
    if (!uxthemeLib || !Ac_SetWindowTheme || section == "DIALOG") return false;
    if (!skinData) return true;
    if (skinData->CtrlKind == 10 && OSVerInfo.dwMajorVersion >= 6) return false;
    return !skinData->HostControl || !HasProperty(skinData->HostControl, "UseXPThemes");
}

}  // namespace

// ---- TvnEditWnd ---------------------------------------------------------------------------------

TvnEditWnd::TvnEditWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                       bool repaint)
    : TvnEditWnd(handle, skinData, manager, section, Unhooked{}) {
    // The delegated constructor has finished by now, so messages arriving during the hook reach
    // TvnEditWnd's overrides with the standard colours already saved. Derived classes take the
    // Unhooked constructor and do their hooking at their own stage.
    if (handle) hookWindow(repaint);
}

TvnEditWnd::TvnEditWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, Unhooked tag)
    : TvnBaseWnd(handle, skinData, manager, section.empty() ? String("EDIT") : section, HookWay::Scrolls, ThemeRule::Own) {
    // A theme name of one space matches no visual style, so the window falls back to classic
    // drawing. Passing null names, as unhookWhole does, gives the default style back.
    if (handle && !tag.keepTheme && themeOffForEdit(skinData, section)) Ac_SetWindowTheme(handle, L" ", L" ");
    // Marks the client rectangle as not yet measured; ClientRect fills it in on first use.
    FClientArea.Top = -1;
    // The base saved nothing: this class's colours are saved now that it is whole.
    if (handle) SaveStdParams();
}

void TvnEditWnd::hookWindow(bool repaint) {
    InitializeACScrolls(this, FHandle, repaint);
    if (TControl* host = FSkinData ? FSkinData->HostControl : nullptr) {
        // Saved for a list view too, although its style stays unchanged, because unhookWhole
        // writes back whatever was saved.
        FSavedControlStyle = host->ControlStyle();
        // A list view paints its own background.
        if (!dynamic_cast<TCustomListView*>(host)) {
            TControlStyle style = FSavedControlStyle;
            // An opaque control is expected to fill its whole area, so the VCL does not paint what
            // lies behind it first.
            style += csOpaque;
            host->SetControlStyle(style);
        }
    }
}

TvnEditWnd::~TvnEditWnd() {
    // The base's destructor can no longer reach this class's RestoreStdParams, so the window is
    // given back here, in the base's order, while the object is whole.
    unhookWhole();
}

void TvnEditWnd::unhookWhole() {
    // During a removal pass of the control adapter the pass gives the procedures back itself.
    if (!FSkinData || FDestroyed || !FSkinManager) return;
    // The control adapter's removal pass is left to do the work only while the manager is not
    // itself removing the skin; in that case the window is unhooked here even during a pass. The
    // seam may be unset, hence the test before the call.
    const bool leftToThePass = FormSkinnerSeams.RemovingAdapters && FormSkinnerSeams.RemovingAdapters() &&
                               !FSkinManager->SkinRemoving;
    if (leftToThePass) return;
    TControl* host = FSkinData->HostControl;
    // An empty set means there is no saved style to write back, as when the window was never
    // hooked.
    if (host && !FSavedControlStyle.Empty()) host->SetControlStyle(FSavedControlStyle);
    TvnMainWnd* self = this;
    UninitializeACWnd(FHandle, false, false, self);
    // FDestroyed was false on entry, so it can be true here only if the unhooking has taken
    // effect. Until then the window keeps its theme setting.
    if (FDestroyed && uxthemeLib && Ac_SetWindowTheme && !FSkinData->SkinProvider() &&
        (FSkinData->CtrlKind != 10 || !AeroIsEnabled()))
        Ac_SetWindowTheme(FHandle, nullptr, nullptr);
}

// Moves the origin to the client area's corner and cuts the scroll bars out of the clip. The
// context stays changed, so the caller has to save and restore it.
void TvnEditWnd::clipToClient(HDC dc) {
    const int border = ClientRect().Left;
    OffsetViewportOrgEx(dc, border, border, nullptr);
    if (!FHorzBar || !FVertBar || !FSkinData->CacheBitmap) return;
    // With a 100 by 60 cache, a border of 2 and only a vertical bar visible that measures 17, the
    // clip becomes 79 wide (100 - 4 - 17) and 56 high.
    int width = FSkinData->CacheBitmap->Width() - 2 * border;
    int height = FSkinData->CacheBitmap->Height() - 2 * border;
    if (FVertBar->FVisible) width -= GetScrollMetric(FVertBar, 1, true);
    if (FHorzBar->FVisible) height -= GetScrollMetric(FHorzBar, 1, true);
    // The rectangle starts at 0, 0 because clip coordinates are logical and the origin has already
    // been moved past the border.
    IntersectClipRect(dc, 0, 0, width, height);
}

// Measured once and then reused. Callers take Left and Top as the border's thickness, not just as
// a position.
TRect TvnEditWnd::ClientRect() {
    if (FClientArea.Top == -1) FClientArea = ACClientRect(FHandle);
    return FClientArea;
}

void TvnEditWnd::SaveStdParams() {
    // Has to run before any skin colour is applied, since the values read here are what
    // RestoreStdParams writes back. Without a host control only the base's values are saved.
    TvnBaseWnd::SaveStdParams();
    TControl* host = FSkinData ? FSkinData->HostControl : nullptr;
    if (!host) return;
    FSavedColor = host->Color();
    FSavedFontColor = host->Font()->Color();
    // FocusColor is looked up by name because only some host controls publish it.
    if (HasProperty(host, "FocusColor")) FSavedFocusColor = static_cast<TColor>(GetIntProp(host, "FocusColor"));
}

void TvnEditWnd::RestoreStdParams() {
    TvnBaseWnd::RestoreStdParams();
    // Position, size and order are left alone; SWP_FRAMECHANGED makes Windows recalculate and
    // redraw the non-client frame without the skin.
    if (IsWindowVisible(FHandle))
        SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    TControl* host = FSkinData ? FSkinData->HostControl : nullptr;
    // A host already being destroyed must not be sent colour changes, which would make it notify
    // and repaint.
    if (!host || InState(host, csDestroying)) return;
    host->SetColor(FSavedColor);
    host->Font()->SetColor(FSavedFontColor);
    if (HasProperty(host, "FocusColor")) SetIntProp(host, "FocusColor", FSavedFocusColor);
}

void TvnEditWnd::SetSkinParams() {
    // Changing the host's colours sends messages that can lead back here; the flag stops that
    // recursion, and paintingAllowed also uses it to hold back painting until the colours are
    // complete.
    if (FChangingOwnStyle) return;
    FSkinData->SetUpdating(true);
    FChangingOwnStyle = true;
    TvnBaseWnd::SetSkinParams();
    TvSkinManager* manager = FSkinData->GetSkinManager();
    const TvGeneralData* section = FSkinData->SectionData();
    if (manager && section) {
        if (TControl* host = FSkinData->HostControl) {
            // State 1 is used only when the section really has a second state. An active control
            // with StateCount 1 keeps index 0, so Props is not read past its states.
            const int state = ControlIsActive(FSkinData) && section->StateCount > 1 ? 1 : 0;
            if (!FSkinData->CustomColor) {
                const TColor value = GetBGColor(FSkinData, state);
                // Such a host swaps colours by itself on focus, so both properties get the same
                // skin colour and the swap changes nothing visible.
                if (HasProperty(host, "FocusColor")) {
                    if (host->Color() != value) SetIntProp(host, "Color", value);
                    SetIntProp(host, "FocusColor", value);
                } else if (host->Color() != value) {
                    // Setting the colour only when it differs avoids needless change notifications
                    // and repaints.
                    host->SetColor(value);
                }
                FBgColor = value;
            }
            if (!FSkinData->CustomFont) {
                const TColor fontColor = section->Props[state].FontColor;
                if (fontColor != host->Font()->Color()) host->Font()->SetColor(fontColor);
                // Unhooked by the change: the adapter's flags stay as they are.
                if (FDestroyed) return;
            }
        } else {
            // Without a host control there are no properties to set, so the colours are kept in
            // the adapter's own fields.
            if (!FSkinData->CustomColor) FBgColor = FDialogMode ? clWindow : section->Color;
            FBorderColor = manager->SkinData()->BorderColor;
        }
        // The cache was drawn with the previous colours and has to be rebuilt before the next
        // paint.
        FSkinData->BackgroundDirty = true;
        FSkinData->SetUpdating(false);
    } else {
        FBorderColor = 0;
    }
    FChangingOwnStyle = false;
}

int TvnEditWnd::hotState() const {
    // Focus or the mouse alone is enough, but either counts only for a control that MayBeHot
    // accepts. The result is the state index for the corner pixels.
    return (FSkinData->HasFocus || FSkinData->MouseInside) && MayBeHot(FSkinData) ? 1 : 0;
}

void TvnEditWnd::borderOntoCache() {
    // The window's size and position are refreshed first, as they may have changed since the last
    // paint.
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    UpdateCornerPixels(FSkinData, hotState(), this);
}

bool TvnEditWnd::paintingAllowed() const { return IsWindowVisible(FHandle) && !FChangingOwnStyle; }

void TvnEditWnd::commonPath(TMessage& message) {
    const UINT msg = message.Msg;
    // The window handles the message first, so the bars below are set from the new text, selection
    // or top item rather than the old one.
    TvnBaseWnd::vnWndProc(message);
    if (FDestroyed) return;
    switch (msg) {
    case WM_SIZE:
        if (IsWindowVisible(FHandle)) SendMessage(FHandle, WM_NCPAINT, 0, 0);
        break;
    case WM_SETFONT:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case CN_KEYDOWN:
    case CN_KEYUP:
        if (!FSendingScroll) UpdateScrolls(this, true);
        break;
    case EM_REPLACESEL:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_SETCURSEL:
    case LB_SETTOPINDEX: UpdateScrolls(this, true); break;
    case LB_GETTOPINDEX:
        // For an empty list the window answers 0, which would look like a valid first item; the
        // caller gets -1 instead.
        if (auto* list = dynamic_cast<TCustomListBox*>(FSkinData->HostControl);
            list && list->Items()->Count() == 0 && message.Result == 0)
            message.Result = -1;
        break;
    case WM_MOUSEMOVE:
        if (DefaultManager && !InState(DefaultManager, csDesigning) && IsWindowEnabled(FHandle)) {
            if (DefaultManager->ActiveControl != FHandle) DefaultManager->SetActiveControl(FHandle);
            // A captured mouse usually means a selection is being dragged, which can scroll the
            // content without any scroll message.
            if (!FSkinData->PaintSuspended && GetCapture()) UpdateScrolls(this, true);
        }
        break;
    default: break;
    }
}

void TvnEditWnd::hotStateChanged(TMessage& message) {
    TvnBaseWnd::vnWndProc(message);
    if (FDestroyed || !MayBeHot(FSkinData)) return;
    auto* host = dynamic_cast<TWinControl*>(FSkinData->HostControl);
    // Hosts that cannot take the focus, or are not tab stops, keep their look when the focus
    // moves.
    if (!host || !host->CanFocus() || !host->TabStop()) return;
    FSkinData->BackgroundDirty = true;
    FSkinData->HasFocus = message.Msg == WM_SETFOCUS;
    // The frame is repainted last, because paintNonClient rebuilds the cache only when it is
    // marked stale and reads HasFocus for the new look.
    if (host->HandleAllocated()) SendMessage(host->Handle(), WM_NCPAINT, 0, 0);
}

void TvnEditWnd::paintNonClient(TMessage& message) {
    if (InAnimationProcess || FSkinData->PaintSuspended) return;
    HDC dc = GetWindowDC(FHandle);
    // An empty clip means nothing would be visible, so the cache is not rebuilt. The print target
    // is exempt and is drawn in any case. Every exit from here on must release the window context.
    if (dc != FSkinData->PrintTarget && clipBoxEmpty(dc)) {
        ReleaseDC(FHandle, dc);
        return;
    }
    if (FSkinData->BackgroundDirty) {
        if (!FSkinParamsApplied) SetSkinParams();
        PrepareCache(FSkinData, FHandle, FDialogMode);
    }
    const int saved = SaveDC(dc);
    message.Result = Ac_NCDraw(this, FHandle, message.WParam, message.LParam, -1, dc);
    // Only the ring around the client area is copied, as thick as the client rectangle's top
    // offset; the interior is left to WM_PAINT.
    if (TBitmap* cache = FSkinData->CacheBitmap; cache && cache->Width() > 0)
        BitBltBorder(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, ClientRect().Top);
    RestoreDC(dc, saved);
    ReleaseDC(FHandle, dc);
}

void TvnEditWnd::print(TMessage& message) {
    passOn(message);
    // A result of 2 is taken as the printing having been dealt with, and nothing more is drawn.
    if (message.Result == 2) return;
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    FSkinData->PaintSuspended = false;
    // Suspension is lifted and the cache forced stale, so the print shows the current state even
    // when screen painting was on hold.
    FSkinData->BackgroundDirty = true;
    if (!FSkinParamsApplied) SetSkinParams();
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    PrepareCache(FSkinData, FHandle, FDialogMode);
    if (!FDialogMode) borderOntoCache();
    TBitmap* cache = FSkinData->CacheBitmap;
    if (dc && cache && cache->Width() > 0)
        BitBltBorder(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, ClientRect().Top);
    Ac_NCDraw(this, FHandle, message.WParam, message.LParam, -1, dc);
    if (dc) {
        const int saved = SaveDC(dc);
        const int border = ClientRect().Left;
        OffsetViewportOrgEx(dc, border, border, nullptr);
        if (FHorzBar && FVertBar) {
            // The same calculation as in clipToClient, but from the window's size instead of the
            // cache's.
            int width = FWindowSize.cx - 2 * border, height = FWindowSize.cy - 2 * border;
            if (FVertBar->FVisible) width -= GetScrollMetric(FVertBar, 1, true);
            if (FHorzBar->FVisible) height -= GetScrollMetric(FHorzBar, 1, true);
            IntersectClipRect(dc, 0, 0, width, height);
        }
        // The window prints its client area by sending itself the usual messages with the target
        // context in WParam. They pass through vnWndProc again, background first and content over
        // it, inside the origin and clip set above.
        SendMessage(FHandle, WM_ERASEBKGND, message.WParam, 0);
        SendMessage(FHandle, WM_PAINT, message.WParam, 0);
        SendMessage(FHandle, WM_PRINTCLIENT, message.WParam, PRF_CLIENT | PRF_OWNED);
        RestoreDC(dc, saved);
    }
    commonPath(message);
}

void TvnEditWnd::vnWndProc(TMessage& message) {
    if (!FSkinData || FDestroyed || !FSkinData->Skinned()) {
        TvnBaseWnd::vnWndProc(message);
        return;
    }
    const UINT msg = message.Msg;
    if (SM_SKINCMD != 0 && msg == SM_SKINCMD) {
        switch (HIWORD(message.WParam)) {
        case SCMD_REFRESH:
            if (fromManager(message, FSkinManager)) {
                TvnBaseWnd::vnWndProc(message);
                if (!FDestroyed) SetSkinParams();
                return;
            }
            break;
        case SCMD_PARENTUPDATED:
            if (FSkinData->PaintSuspended) {
                // Painting resumes only once the skin data is no longer updating. The whole window
                // with its children is then redrawn at once, to make up for the paints that were
                // dropped.
                FSkinData->PaintSuspended = FSkinData->GetUpdating();
                if (!FSkinData->PaintSuspended)
                    RedrawWindow(FHandle, nullptr, nullptr,
                                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            }
            break;
        case SCMD_ISSKINNED: message.Result = 1; return;
        case SCMD_PREPARECACHE:
            InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
            PrepareCache(FSkinData, FHandle, FDialogMode);
            UpdateCornerPixels(FSkinData, hotState(), this);
            return;
        case SCMD_GETSKININDEX:
            if (message.LParam) reinterpret_cast<TvnSectionInfo*>(message.LParam)->SectionIndex = FSkinData->SectionIndex;
            return;
        case SCMD_GETBGINFO: {
            passOn(message);
            auto* info = reinterpret_cast<TvnBGInfo*>(message.LParam);
            // The window is asked first, and only an answer still left unknown is filled in from
            // the skin.
            if (info && info->BgKind == btUnknown) {
                if (FSkinData->CustomColor) {
                    info->BgKind = btFill;
                    info->BgColor = FBgColor;
                } else {
                    InitBGInfo(FSkinData, info, 0, FHandle);
                }
            }
            return;
        }
        case SCMD_BEFORESCROLL:
            // With the scroll bar on the left, redrawing is switched off before the scroll and on
            // again in the matching SCMD_AFTERSCROLL; the two must come in pairs or the window
            // stays frozen.
            if (GetWindowLongW(FHandle, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) {
                SendMessage(FHandle, WM_SETREDRAW, FALSE, 0);
                return;
            }
            TvnBaseWnd::vnWndProc(message);
            return;
        case SCMD_AFTERSCROLL:
            if (GetWindowLongW(FHandle, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) {
                SendMessage(FHandle, WM_SETREDRAW, TRUE, 0);
                // Switching redraw on does not repaint by itself, so the whole window is
                // invalidated.
                InvalidateRect(FHandle, nullptr, TRUE);
                return;
            }
            TvnBaseWnd::vnWndProc(message);
            return;
        case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return;
        default: break;
        }
        commonPath(message);
        return;
    }
    switch (msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: hotStateChanged(message); return;
    case WM_ERASEBKGND: {
        if (!paintingAllowed()) break;
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        if (dc != FSkinData->PrintTarget && clipBoxEmpty(dc)) return;
        // Every erase re-reads whether an update is running, and the WM_PAINT that follows relies
        // on this flag.
        FSkinData->PaintSuspended = FSkinData->GetUpdating();
        if (FSkinData->PaintSuspended) return;
        if (!FSkinParamsApplied) SetSkinParams();
        if (OSVerInfo.dwMajorVersion >= 6 && InAnimationProcess && dc != FSkinData->PrintTarget) {
            // Reports the background as erased, so Windows does not keep asking for it during the
            // animation.
            message.Result = 1;
            return;
        }
        break;
    }
    case WM_PAINT: {
        if (!paintingAllowed()) break;
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        if (dc != FSkinData->PrintTarget && clipBoxEmpty(dc)) return;
        if (FSkinData->PaintSuspended || (InAnimationProcess && !FSkinData->PrintTarget)) {
            PAINTSTRUCT ps;
            // The empty BeginPaint and EndPaint pair validates the update region; without it
            // Windows would go on sending WM_PAINT while painting is suspended.
            BeginPaint(FHandle, &ps);
            EndPaint(FHandle, &ps);
            return;
        }
        message.Result = Ac_NCDraw(this, FHandle, message.WParam, message.LParam, -1, dc);
        if (!FSkinParamsApplied) SetSkinParams();
        // Only the scroll bars and frame are drawn here; the text and content are painted by the
        // window itself through commonPath.
        break;
    }
    case WM_NCPAINT:
        if (!paintingAllowed()) break;
        paintNonClient(message);
        return;
    case WM_PRINT: print(message); return;
    case CM_FONTCHANGED:
        if (!FSkinData->PaintSuspended) RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        break;
    default: break;
    }
    commonPath(message);
}

// ---- The edit scroll refresh --------------------------------------------------------------------

void RefreshEditScrolls(TvCommonData* skinData, TvnScrollWnd*& scrollWnd) {
    // The adapter pointer is handed on by reference, so the shared template works on the caller's
    // own variable, with TvnEditWnd as the adapter class.
    RefreshAdapterScrolls<TvnEditWnd>(skinData, scrollWnd);
}
