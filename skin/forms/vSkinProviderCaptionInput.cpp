// The skinned form's window procedure for the caption and the frame: the non-client hit test,
// the caption buttons under the mouse, the system menu, double clicks and the system commands
// with the animations and the border window in step; and the mouse wheel routed to a skinned
// scroll box.
#include "skin/forms/vSkinProvider.h"

#include <algorithm>

#include "platform/controls/ComCtl.h"
#include "platform/rtl/SysUtils.h"
#include "platform/shell/DynLibs.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Menu.h"
#include "platform/win/Screen.h"
#include "platform/win/SystemLibraries.h"
#include "platform/win/WinUser.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/controls/vScrollBox.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/engine/vStyleSimply.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnThreadedTimer.h"
#include "skin/engine/vnGlow.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSysMenu.h"
#include "skin/forms/vnCtrlAdapter.h"
#include "skin/forms/vnDials.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnFormAnimations.h"
#include "skin/forms/vnTitleBar.h"
#include "skin/forms/vMDIForm.h"
#include "skin/graphics/vAlphaGraph.h"

namespace {
// The skinned scroll box under a screen point: the windowed child there (enabled ones only), one
// level at a time; nil when the way ends at no windowed control.
TvScrollBox* ControlUnderMouse(TWinControl* control, TPoint point) {
    auto* child = dynamic_cast<TWinControl*>(control->ControlAtPos(control->ScreenToClient(point), false, true));
    if (!child) return nullptr;
    if (auto* box = dynamic_cast<TvScrollBox*>(child)) return box;
    return ControlUnderMouse(child, point);
}
}  // namespace

void TvSkinProvider::AC_CMMouseWheel(TMessage& message) {
    if (InWheelRouting) return;
    struct Routing {
        Routing() { InWheelRouting = true; }
        ~Routing() { InWheelRouting = false; }
    } routing;
    if (message.Result != 0) return;
    const TPoint mouse{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
    if (TvScrollBox* box = ControlUnderMouse(Form, mouse); box && box->AutoMouseWheel())
        message.Result = box->Perform(CM_MOUSEWHEEL, message.WParam, message.LParam) != 0 ? 1 : 0;
}


void TvSkinProvider::wmNCHitTest(TMessage& message) {
    if (deferredInit_) {
        deferredInit_ = false;
        LoadInit();
    }
    if (CaptionHeight(true) == 0 || !drawNonClientArea_) {
        callPrevious(message);
        return;
    }
    // With a border window the form's own window still shows the grip and the menu line, whose
    // maximized child's buttons only this procedure knows.
    const int code = HTProcess(message);
    message.Result = code;
    // A child's buttons are drawn only while its system menu stays taken.
    if (Form->FormStyle() == fsMDIChild && (code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE)) CheckSysMenu(true);
    switch (code) {
    case HTNOWHERE:
    case HTCLIENT:
    case HTCAPTION:
    case HTMENU:
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT: {
        TvSkinManager* m = manager();
        if (IsGripVisible(this) && m && m->IsValidImgIndex(m->ConstData.GripRightBottom)) {
            const TPoint p = CursorToPoint(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
            const TPoint corner = gripCornerInWindow(m->ConstData.GripRightBottom);
            if (p.X > corner.X && p.Y > corner.Y) {
                message.Result = HTBOTTOMRIGHT;
                return;
            }
        }
        callPrevious(message);
        return;
    }
    default: return;
    }
}

namespace {
bool hotCode(int code) {
    return code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE || code == HTHELP || (code >= 101 && code <= 103) ||
           (code >= 1000 && code <= 1100) || (code >= 2000 && code <= 2100);
}
}  // namespace

void TvSkinProvider::ncMouseMove(TMessage& message) {
    const int code = HTProcess(message);
    message.WParam = static_cast<WPARAM>(code);
    if (hotCode(code)) {
        SetHotHT(code, true);
        return;
    }
    SetHotHT(0, true);
    callPrevious(message);
}

// A non-client message forwarded by the border window carries -1: the code comes from its point.
void TvSkinProvider::forwardedCode(TMessage& message) {
    if (message.WParam == static_cast<WPARAM>(-1) && exBorderWnd_) {
        const int code = exBorderWnd_->Ex_WMNCHitTest(message);
        message.WParam = static_cast<WPARAM>(code < 0 ? HTNOWHERE : code);
    }
}

// The skinned system menu dropped from the caption's icon; with unskinned popups a moment later,
// unless the form stopped painting meanwhile. With the provider drawing the frame the place is
// measured with the system's frame, without it with the skin's.
void TvSkinProvider::dropSysMenuFromIcon(bool providerDrawsFrame) {
    TvSkinManager* m = manager();
    if (m && !m->SkinnedPopups()) {
        Delay(200);
        if (skinData_->PaintSuspended) return;
    }
    const HWND window = Form->Handle();
    if (Form->FormStyle() == fsMDIChild && MDISkinProvider) {
        const int below = providerDrawsFrame ? SysCaptHeight(Form) : CaptionHeight(true);
        DropSysMenu(Form->Left(), Form->Top() + below + 4 - (IsIconic(window) ? 16 : 0));
        return;
    }
    TvnBorderForm* border = providerDrawsFrame ? nullptr : BorderForm();
    DropSysMenu(Form->Left() + SysBorderWidth(window, border, !providerDrawsFrame),
                Form->Top() + BorderHeight(true) + IconRect.Height() + SysBorderHeight(window, border, !providerDrawsFrame));
}

void TvSkinProvider::ncLButtonDown(TMessage& message) {
    if (!drawNonClientArea_) {
        // The system draws the frame, the skinned system menu still drops from the icon.
        if (message.WParam == HTSYSMENU) {
            SetHotHT(0, true);
            CaptionBtnDown = false;
            dropSysMenuFromIcon(false);
            return;
        }
        callPrevious(message);
        return;
    }
    // The border window's own code for its frame is the system's affair.
    if (exBorderWnd_ && message.WParam == 19) {
        callPrevious(message);
        return;
    }
    forwardedCode(message);
    const int code = static_cast<int>(message.WParam);
    switch (code) {
    case HTSYSMENU: {
        message.Result = 0;
        callPrevious(message);
        if (message.Result != 0) return;
        SetHotHT(0, true);
        CaptionBtnDown = false;
        dropSysMenuFromIcon(true);
        return;
    }
    case HTMENU: callPrevious(message); return;
    case HTMINBUTTON:
    case HTMAXBUTTON:
    case HTCLOSE:
    case HTHELP: SetPressedHT(code); return;
    case HTMDICLOSE:
    case HTMDIMAX:
    case HTMDIMIN: mdiButtonDown(code); return;
    default: break;
    }
    if (code >= HTITEM && code <= HTITEMLAST && titleBar_) {
        titleItemDown(code, message);
        return;
    }
    if (code >= HTUDBTN && code < HTUDBTN + titleButtons_->Count()) {
        SetPressedHT(code);
        titleButtons_->Items(code - HTUDBTN)->MouseDown(code - HTUDBTN, mbLeft, TShiftState{},
                                                        GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        return;
    }
    const HWND window = Form->Handle();
    if (IsIconic(window)) {
        Form->Perform(WM_SYSCOMMAND, SC_MOVE + HTCAPTION, 0);
        return;
    }
    SetHotHT(0, true);
    if (IsZoomed(window)) {
        // A maximized form only takes the focus from a click within its caption band; it does
        // not move.
        const TPoint p = CursorToPoint(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        if (code == HTCAPTION || (p.Y >= 0 && p.Y <= SysBorderHeight(window, BorderForm(), true) + CaptionHeight(true))) {
            if (GetActiveWindow() != window && Form->Enabled()) Form->SetFocus();
            return;
        }
    }
    BOOL fullDrag = FALSE;
    SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &fullDrag, 0);
    if (fullDrag && code == HTCAPTION && Form->FormStyle() != fsMDIChild && AllowBlendOnMoving) {
        // A form without a border window is dragged by its own caption and fades while it moves.
        TvSkinManager* m = manager();
        const TvnBlendOnMoving* blend = m ? m->AnimEffects()->BlendOnMoving() : nullptr;
        if (blend && blend->Active && blend->BlendValue < 255) {
            if (!FormActive) {
                FormActive = true;
                skinData_->BackgroundDirty = true;
            }
            Form->SetFocus();
            StartBlendOnMoving(this);
            return;
        }
    }
    callPrevious(message);
}

void TvSkinProvider::ncLButtonUp(TMessage& message) {
    if (!drawNonClientArea_ || !Form->Enabled()) {
        callPrevious(message);
        return;
    }
    if (message.Msg == WM_NCLBUTTONUP) forwardedCode(message);
    // A client release is read the same way: its key flags stand where the hit code would.
    const int code = static_cast<int>(message.WParam);
    const bool pressed = CaptionBtnDown && HotHitCode == code;
    const HWND window = Form->Handle();
    switch (code) {
    case HTMINBUTTON:
        if (pressed) {
            SetHotHT(0, true);
            CaptionBtnDown = false;
            if (Application && Application->MainForm() == Form) {
                // The main form goes to the taskbar without a hide animation of its own.
                HideAnimating = true;
                sysCommandOf(SC_MINIMIZE);
                HideAnimating = false;
            } else {
                sysCommandOf(IsIconic(window) ? SC_RESTORE : SC_MINIMIZE);
            }
            skinData_->BackgroundDirty = true;
        } else {
            SetHotHT(0, true);
            callPrevious(message);
        }
        return;
    case HTMAXBUTTON:
        if (skinSysMenu_ && !skinSysMenu_->EnabledMax() && (!IsZoomed(window) || !skinSysMenu_->EnabledRestore())) return;
        if (pressed) {
            SetHotHT(0, true);
            CaptionBtnDown = false;
            // A child restored or maximized by its own button no longer shows its buttons on
            // the parent's menu line.
            if (Form->FormStyle() == fsMDIChild && MaximizedChildProvider == this) MaximizedChildProvider = nullptr;
            sysCommandOf(IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE);
            if (skinSysMenu_) skinSysMenu_->UpdateItems(false);
        } else {
            SetHotHT(0, true);
            callPrevious(message);
        }
        return;
    case HTCLOSE:
        if (pressed) {
            BtnClose.BtnState = 0;
            CaptionBtnDown = false;
            sysCommandOf(SC_CLOSE);
            if (!InState(Form, csDestroying)) {
                // A form that stays (hidden or kept open) has no fade left running.
                KillAnimations();
                if (Form->HandleAllocated() && IsWindowVisible(window)) {
                    skinData_->BackgroundDirty = true;
                    SetHotHT(0, true);
                }
            }
        } else {
            callPrevious(message);
        }
        return;
    case HTHELP:
        if (pressed) {
            CaptionBtnDown = false;
            sysCommandOf(SC_CONTEXTHELP);
            SetHotHT(0, true);
            if (skinSysMenu_) skinSysMenu_->UpdateItems(false);
            Form->Perform(WM_NCPAINT, 0, 0);
        } else {
            SetHotHT(0, true);
        }
        return;
    case HTMDICLOSE:
    case HTMDIMAX:
    case HTMDIMIN: mdiButtonUp(code); return;
    default: break;
    }
    if (code >= HTITEM && code <= HTITEMLAST && titleBar_) {
        titleItemUp(code, pressed, message);
        return;
    }
    if (code >= HTUDBTN && code < HTUDBTN + titleButtons_->Count()) {
        if (pressed)
            titleButtons_->Items(code - HTUDBTN)->MouseUp(code - HTUDBTN, mbLeft, TShiftState{},
                                                          GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        CaptionBtnDown = false;
        SetHotHT(0, true);
        return;
    }
    CaptionBtnDown = false;
    if (IsIconic(window) && MDISkinProvider) {
        // An iconic child's caption drops its system menu.
        DropSysMenu(Form->Left() + GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        return;
    }
    callPrevious(message);
}

void TvSkinProvider::ncLButtonDblClk(TMessage& message) {
    const HWND window = Form->Handle();
    switch (message.WParam) {
    case HTCAPTION: {
        const bool canSize = skinSysMenu_ && (skinSysMenu_->EnabledMax() || skinSysMenu_->EnabledRestore());
        if ((SysMenuTaken && canSize) || (!haveBorder() && IsIconic(window))) {
            sysCommandOf(IsZoomed(window) || IsIconic(window) ? SC_RESTORE : SC_MAXIMIZE);
            if (skinSysMenu_) skinSysMenu_->UpdateItems(false);
        } else if (IsIconic(window)) {
            sysCommandOf(SC_RESTORE);
            if (skinSysMenu_) skinSysMenu_->UpdateItems(false);
        }
        message.WParam = 0;
        return;
    }
    case HTSYSMENU:
        // The system menu the first click dropped waits; nothing is painted before the close.
        if (TvSkinManager* m = manager(); m && !m->SkinnedPopups()) skinData_->PaintSuspended = true;
        Form->Close();
        return;
    default: callPrevious(message); return;
    }
}

void TvSkinProvider::ncRButtonUp(TMessage& message) {
    if (!haveBorder()) {
        callPrevious(message);
        return;
    }
    int code;
    if (message.WParam == static_cast<WPARAM>(-1) && exBorderWnd_) {
        forwardedCode(message);
        code = static_cast<int>(message.WParam);
    } else {
        code = HTProcess(message);
    }
    message.WParam = static_cast<WPARAM>(code);
    if (code == HTCAPTION || code == HTSYSMENU) {
        SetHotHT(0, true);
        CaptionBtnDown = false;
        DropSysMenu(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    }
}

// After a minimize: a border window without a flight to show it is dropped until the restore.
void TvSkinProvider::afterMinimize() {
    TvSkinManager* m = manager();
    if (m && m->AnimEffects()->Minimizing()->Active) ShowAnimating = false;
    if (!(Flags & kMinimizing)) dropBorderWindow();
}

void TvSkinProvider::sysCommandOf(WPARAM command) { SendMessage(Form->Handle(), WM_SYSCOMMAND, command, 0); }

void TvSkinProvider::sysCommand(TMessage& message) {
    const WPARAM command = message.WParam & 0xFFF0;
    const HWND window = Form->Handle();
    const bool mdiParent = Form->FormStyle() == fsMDIForm;
    if (command == SC_KEYMENU && LOWORD(static_cast<std::uintptr_t>(message.LParam)) == ' ' && SysMenuTaken &&
        haveBorder() && !mdiParent) {
        // Alt+Space: the system menu drops below the caption's icon.
        DropSysMenu(Form->Left() + SysBorderWidth(window, nullptr, true),
                    Form->Top() + BorderHeight(true) + IconRect.Height() - (IsIconic(window) ? 16 : 0));
        return;
    }
    const bool mainForm = Application && Application->MainForm() == Form;
    // The form's own flight replaces the system's minimize and restore animation.
    auto withoutSystemAnimation = [&](void (*start)(TvSkinProvider*)) {
        const bool systemAnimation = vnGetAnimation();
        vnSetAnimation(false);
        if (start) start(this);
        callPrevious(message);
        vnSetAnimation(systemAnimation);
    };
    auto startRestoring = [](TvSkinProvider* provider) { StartRestoring(provider); };
    if (Form->FormStyle() != fsMDIChild) {
        // A drag by the caption starts from a form that shows what it is.
        if ((message.WParam & 0xFFFF) == SC_MOVE + HTCAPTION) Form->Repaint();
        if (command == SC_MINIMIZE && !mainForm) {
            withoutSystemAnimation(StartMinimizing);
            afterMinimize();
            return;
        }
        // A form minimized by its flight maximizes by flying back first.
        if (const auto* timer = dynamic_cast<TvnMinTimer*>(AnimTimer);
            command == SC_MAXIMIZE && !Form->Parent() && timer && timer->AtTaskbar) {
            withoutSystemAnimation(startRestoring);
            return;
        }
        if (command == SC_RESTORE) {
            if (Flags & kImageFrozen) {
                // The picture frozen for an animation is let go.
                Flags &= ~kImageFrozen;
                if (exBorderWnd_) exBorderWnd_->InUpdate = false;
                withoutSystemAnimation(nullptr);
                return;
            }
            if (!mainForm && IsIconic(window)) {
                withoutSystemAnimation(startRestoring);
                return;
            }
            if ((exBorderWnd_ && !exBorderWnd_->BorderWindow) || (!exBorderWnd_ && ExtBordersNeeded())) {
                // The border window dropped at the minimize comes back for the restored form.
                InitExBorders(false);
                InitExBorders(true);
                UpdateRgn(false);
            }
            if (mainForm && Application->MainFormOnTaskBar() && IsIconic(window) && !Form->Parent()) {
                if (AnimTimer) {
                    // The flight back belongs to the application window's restore.
                    SendMessage(Application->Handle(), message.Msg, message.WParam, message.LParam);
                    return;
                }
                if (!exBorderWnd_ && AeroIsEnabled()) {
                    callPrevious(message);
                    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
                    InvalidateRect(window, nullptr, TRUE);
                    return;
                }
            }
        }
    }
    if (mdiParent) {
        mdiParentSysCommand(message);
        if (command == SC_MINIMIZE && Form->HandleAllocated() && !InState(Form, csDestroying)) afterMinimize();
        return;
    }
    // The border window is made again for the new size after a restore, and dropped for a
    // maximized form when the library asks for that.
    if ((command == SC_MAXIMIZE && vn_NoExtBordersIfMax) || command == SC_RESTORE) InitExBorders(false);
    callPrevious(message);
    if (!Form->HandleAllocated() || InState(Form, csDestroying)) return;
    if (command == SC_MINIMIZE) afterMinimize();
    if (command == SC_MAXIMIZE || command == SC_RESTORE) {
        if (skinSysMenu_) {
            skinSysMenu_->UpdateItems(false);
            if (skinSysMenu_->VisibleMax()) HotHitCode = HTMAXBUTTON;
        }
        SetHotHT(0, true);
        if (command == SC_RESTORE) {
            skinData_->BackgroundDirty = true;
            if (haveBorder()) {
                if (extendedBorders() && allowExtBorders_ && drawNonClientArea_ && !Form->Parent() &&
                    Form->FormStyle() != fsMDIChild) {
                    InitExBorders(true);
                    if (exBorderWnd_) exBorderWnd_->UpdateExBordersPos(true, 255);
                }
                RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
            } else {
                SetWindowRgn(window, nullptr, TRUE);
            }
        }
    }
}
