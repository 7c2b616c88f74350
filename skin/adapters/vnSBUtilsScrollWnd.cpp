// The scroll-window adapter: takes a window's standard scroll bars out of its own non-client
// handling and hands them to the scroll-bar engine. Its procedure replaces the base one: it
// answers its own subset of the skin commands and passes everything else to the window.

#include <exception>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/controls/vFrameAdapter.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"

// The base class sets up the hook first, and only then are the bars created, since
// InitializeACScrolls works on the finished base object.
TvnScrollWnd::TvnScrollWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                           bool repaint)
    : TvnMainWnd(handle, skinData, manager, section, HookWay::Scrolls) {
    InitializeACScrolls(this, handle, repaint);
    keepHostStyle();
}

TvnScrollWnd::~TvnScrollWnd() {
    freeBars();
    // The engine's state must not point at a window whose adapter is gone.
    if (ScrollEngine.HotWindow == FHandle) {
        // The timers belong to the window, so they are stopped only while it still exists. Their
        // ids must be used before the state is reset.
        if (ScrollEngine.HotTimerId && IsWindow(FHandle)) KillTimer(FHandle, ScrollEngine.HotTimerId);
        if (ScrollEngine.RepeatTimerId && IsWindow(FHandle)) KillTimer(FHandle, ScrollEngine.RepeatTimerId);
        ScrollEngine = TvnScrollEngineState();
    }
}

// Each field is cleared before its bar is deleted, so nothing can reach a half-destroyed bar
// through the adapter. The owner link is cut for the same reason in the other direction. Calling
// this twice does no harm, as the fields are null by then.
void TvnScrollWnd::freeBars() {
    for (TvnScrollBar** field : {&FHorzBar, &FVertBar}) {
        TvnScrollBar* bar = *field;
        *field = nullptr;
        if (bar) bar->FOwner = nullptr;
        delete bar;
    }
}

// Handles messages in stages: destruction first, then a plain pass-through for an adapter that is
// destroyed or not skinned, then skin commands or window messages, and last the bars' update. A
// branch that returns keeps the message from the window, unless it has passed it on itself; one
// that breaks after passOnAndMark reaches the update.
void TvnScrollWnd::vnWndProc(TMessage& message) {
    const UINT msg = message.Msg;
    switch (msg) {
    case WM_DESTROY:
    case WM_NCDESTROY:
        if (HasPrevProc()) {
            passOn(message);
            // Unhooking waits until the window has handled its own destruction and answered 0. The
            // method then returns without touching a member again, because the adapter may be
            // gone.
            if (message.Result == 0) {
                try {
                    TvnScrollWnd* self = this;
                    UninitializeACScroll(FHandle, false, false, self);
                } catch (const std::exception&) {
                    // The window goes away whatever unhooking meets; its own answer stands.
                }
            }
        } else {
            // Sending the message to the window again would come back here without end.
            message.Result = DefWindowProc(FHandle, msg, message.WParam, message.LParam);
        }
        return;
    case WM_CONTEXTMENU: HookHostPopupMenu(FSkinData, FSkinManager); break;
    // Swallowed: the window does not see this message.
    case WM_UPDATEUISTATE: return;
    case CM_RECREATEWND:
        // A hidden combo box without a name is not recreated; all others go on to normal handling.
        if (!IsWindowVisible(FHandle) && FSkinData) {
            auto* combo = dynamic_cast<TCustomComboBox*>(FSkinData->HostControl);
            if (combo && combo->Name().empty()) return;
        }
        break;
    default: break;
    }
    if (FDestroyed) return;
    if (!FSkinData || !FSkinData->Skinned()) {
        // An unskinned adapter still listens for a new skin from its own manager, since looking up
        // the indexes again may make it skinned. The test against 0 keeps an unregistered command
        // id from matching message 0, WM_NULL.
        if (FSkinData && SM_SKINCMD != 0 && msg == SM_SKINCMD && HIWORD(message.WParam) == SCMD_NEWSKIN &&
            message.LParam == reinterpret_cast<LPARAM>(FSkinData->GetSkinManager()))
            FSkinData->UpdateIndexes();
        passOn(message);
        return;
    }
    bool passedOn = false;
    auto passOnAndMark = [&] {
        passOn(message);
        passedOn = true;
    };
    if (SM_SKINCMD != 0 && msg == SM_SKINCMD) {
        // Skin commands carry the sending manager in LParam, so a change in another manager's skin
        // does not touch this control's data.
        const bool fromOwnManager = message.LParam == reinterpret_cast<LPARAM>(FSkinData->GetSkinManager());
        // The command is in the high word of WParam; the low word is left for an argument, as with
        // SCMD_SETSUSPENDED.
        switch (HIWORD(message.WParam)) {
        case SCMD_NEWSKIN:
            if (fromOwnManager) {
                FSkinData->UpdateIndexes();
                SkinBroadCastCheck(FSkinData->HostControl, FHandle, message);
            }
            passOnAndMark();
            break;
        case SCMD_REMOVESKIN:
            // The standard parameters are restored before the window hears of the removal.
            if (fromOwnManager) RestoreStdParams();
            passOnAndMark();
            break;
        case SCMD_REFRESH:
            if (fromOwnManager) {
                FSkinData->UpdateIndexes();
                FSkinData->BackgroundDirty = true;
            }
            passOnAndMark();
            break;
        case SCMD_PARENTUPDATED:
            if (FSkinData->PaintSuspended) {
                // A frame placing its children updates them itself when it is done.
                if (auto* frameAdapter = dynamic_cast<TvFrameAdapter*>(FSkinData->HostObject);
                    frameAdapter && frameAdapter->AdaptedFrame() &&
                    frameAdapter->AdaptedFrame()->ControlState().Contains(csAligning))
                    return;
                FSkinData->PaintSuspended = false;
                FSkinData->PaintSuspended = FSkinData->GetUpdating();
                // The window is repainted only if no update is running any more; children and
                // frame are included because they were held back as well.
                if (!FSkinData->PaintSuspended)
                    RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
            }
            passOnAndMark();
            break;
        // Reached only while skinned; otherwise the earlier branch has already left the answer to
        // the window.
        case SCMD_ISSKINNED: message.Result = 1; return;
        case SCMD_SETSUSPENDED:
            FSkinData->SetUpdating(LOWORD(message.WParam) == 1);
            passOnAndMark();
            break;
        case SCMD_SETSECTION:
            if (message.LParam)
                FSkinData->SetSkinSection(reinterpret_cast<TvnSectionInfo*>(message.LParam)->SectionName);
            passOnAndMark();
            break;
        case SCMD_GETBGCOLOR:
            passOnAndMark();
            // The window answers first, and the adapter fills in only if it gave nothing.
            // SCMD_GETBGINFO works the same way, with btUnknown as the sign of no answer.
            if (message.Result == 0) message.Result = static_cast<LRESULT>(GetBGColor(FSkinData, 0, nullptr));
            break;
        case SCMD_GETBGINFO: {
            passOnAndMark();
            auto* info = reinterpret_cast<TvnBGInfo*>(message.LParam);
            if (info && info->BgKind == btUnknown) InitBGInfo(FSkinData, info, 0, nullptr);
            break;
        }
        case SCMD_GETCOMMONDATA: message.Result = reinterpret_cast<LRESULT>(FSkinData); return;
        case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return;
        default: passOnAndMark(); break;
        }
    } else {
        switch (msg) {
        case WM_NOTIFY: message.Result = Ac_Notify(this, FHandle, message.WParam, message.LParam); return;
        case WM_STYLECHANGED:
            // The adapter's own style changes come back as this message and must not be treated as
            // changes made by the program.
            if (FChangingOwnStyle) {
                message.Result = 0;
                return;
            }
            message.Result = Ac_StyleChange(this, FHandle, message.WParam, message.LParam);
            return;
        case WM_NCCALCSIZE: message.Result = Ac_NCCalcSize(this, FHandle, message.WParam, message.LParam); return;
        case WM_NCHITTEST: message.Result = Ac_NCHitTest(this, FHandle, message.WParam, message.LParam); return;
        case WM_NCPAINT: {
            // The window paints its own frame first (standard bars included); the skinned bars are
            // then painted over them, so that they are what the screen shows.
            passOn(message);
            if (IsWindowVisible(FHandle)) {
                FSkinData->PaintSuspended = FSkinData->GetUpdating();
                // Here -1 asks for the thumb at its computed position, and a null DC means that
                // the caller has none to offer.
                if (!FSkinData->PaintSuspended && !FSendingScroll)
                    Ac_NCDraw(this, FHandle, message.WParam, message.LParam, -1, nullptr);
            }
            return;
        }
        case WM_NCMOUSEMOVE: message.Result = Ac_NCMouseMove(this, FHandle, message.WParam, message.LParam); return;
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
            // Only presses on the bars go to the engine; those on the caption or borders stay with
            // the window.
            if (message.WParam == HTHSCROLL || message.WParam == HTVSCROLL) {
                message.Result = Ac_NCLButtonDown(this, FHandle, message.WParam, message.LParam);
                return;
            }
            passOnAndMark();
            break;
        case WM_NCRBUTTONDOWN:
        case WM_NCRBUTTONUP:
        case WM_NCMBUTTONDOWN:
        case WM_NCMBUTTONUP:
            // No system context menu over a skinned bar.
            if (message.WParam == HTHSCROLL || message.WParam == HTVSCROLL) {
                message.Result = 0;
                return;
            }
            passOnAndMark();
            break;
        case WM_SYSCOMMAND:
            // The system's own tracking of a vertical bar (SC_VSCROLL with HTVSCROLL).
            if (LOWORD(message.WParam) == 0xF077) return;
            passOnAndMark();
            break;
        case WM_TIMER:
            message.Result = Ac_Timer(this, FHandle, message.WParam, message.LParam);
            // Scrolling may have moved the position, so the bars are updated after the timer's
            // work, but not in the middle of a scroll message or a thumb drag, which are still
            // changing it.
            if (!FSendingScroll && !FDraggingThumb) UpdateScrolls(this, true);
            return;
        case WM_MOUSEMOVE: message.Result = Ac_MouseMove(this, FHandle, message.WParam, message.LParam); return;
        case WM_LBUTTONUP: message.Result = Ac_LButtonUp(this, FHandle, message.WParam, message.LParam); return;
        default: passOnAndMark(); break;
        }
    }
    // Only messages the window has already handled get here, so the update below sees the position
    // after a wheel turn and not the one before it.
    if (!passedOn) return;
    switch (msg) {
    case WM_MOUSEWHEEL:
    case CM_MOUSEWHEEL:
        if (!FSendingScroll) UpdateScrolls(this, true);
        break;
    case CM_FOCUSCHANGED: UpdateScrolls(this, true); break;
    default: break;
    }
}
