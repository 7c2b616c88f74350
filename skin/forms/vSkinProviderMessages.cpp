// The skinned form's window procedure: the skin commands first, then the window messages of a
// skinned form (non-client painting, activation, sizing, printing, showing).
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
// The desktop window manager's requests for the taskbar pictures of a window.
constexpr UINT kDwmSendIconicThumbnail = 0x0323, kDwmSendIconicLivePreviewBitmap = 0x0326;
}  // namespace

bool TvSkinProvider::skinnedNow() const { return !InState(Form, csDestroying) && skinData_->Skinned(true); }

void TvSkinProvider::callPrevious(TMessage& message) {
    if (prevWndProc_) prevWndProc_(message);
}

bool TvSkinProvider::passOn(TMessage& message) {
    callPrevious(message);
    return true;
}

void TvSkinProvider::NewWndProc(TMessage& message) {
    if (message.Msg == SM_SKINCMD && skinCommand(message)) return;
    if (!skinnedNow()) {
        const UINT msg = message.Msg;
        const LPARAM lParam = message.LParam;
        const bool mdiChild = Form->FormStyle() == fsMDIChild;
        callPrevious(message);
        if (msg == WM_NCDESTROY && mdiChild) mdiChildGone();
        else if (msg == WM_WINDOWPOSCHANGED) hideUnskinned(reinterpret_cast<const WINDOWPOS*>(lParam));
        if (msg == CM_MOUSEWHEEL) AC_CMMouseWheel(message);
        return;
    }
    skinnedMessage(message);
}

// The skin commands: true when the command was answered here.
bool TvSkinProvider::skinCommand(TMessage& message) {
    const WORD command = HIWORD(message.WParam);
    const WORD argument = LOWORD(message.WParam);
    TvSkinManager* m = manager();
    const bool forThisManager = reinterpret_cast<TvSkinManager*>(message.LParam) == m;
    switch (command) {
    case SCMD_NEWSKIN:
        if (!InState(Form, csDestroying) && forThisManager && !skinSysMenu_) PrepareForm();
        break;
    case SCMD_REMOVESKIN:
        if (forThisManager && m) removeSkin(message);
        else SkinBroadCast(Form, message);
        return true;
    case SCMD_ISSKINNED: message.Result = 1; return true;
    case SCMD_ENDUPDATE:
        if (skinData_->CacheState & 0x400) {
            skinData_->CacheState &= static_cast<std::uint16_t>(~0x400);
            SendMessage(Form->Handle(), CM_MENUCHANGED, 0, 0);
        }
        break;
    case SCMD_GETBGINFO:
        getBGInfo(reinterpret_cast<TvnBGInfo*>(message.LParam));
        return true;
    case SCMD_CACHESTATE: message.Result = skinData_->CacheState; return true;
    case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return true;
    case SCMD_GETFORMOFFSET:
        message.Result = Form->HandleAllocated() ? MAKELONG(OffsetX(), OffsetY()) : 0;
        return true;
    default: break;
    }
    if (!skinnedNow()) {
        if (command == SCMD_NEWSKIN) {
            if (InState(Form, csDestroying)) callPrevious(message);
            else if (forThisManager) newSkinUnskinned();
            return true;
        }
        if (command == SCMD_GETPROVIDER) {
            message.Result = reinterpret_cast<LRESULT>(this);
            return true;
        }
        callPrevious(message);
        return true;
    }
    switch (command) {
    case SCMD_NEWSKIN:
        if (forThisManager) newSkinSkinned();
        break;
    case SCMD_REFRESH:
        if (forThisManager) {
            refreshAdapter();
            refreshSkin();
            if (Form->Visible()) SendToAdapter(message);
        }
        break;
    case SCMD_ADDTOADAPTER:
        if (FCtrlAdapter && !InState(Form, csLoading))
            FCtrlAdapter->AddAllItems(message.LParam ? reinterpret_cast<TWinControl*>(message.LParam) : Form);
        break;
    case SCMD_GETPROVIDER: message.Result = reinterpret_cast<LRESULT>(this); break;
    case SCMD_PARENTUPDATED:
        if (skinData_->PaintSuspended) {
            skinData_->PaintSuspended = false;
            RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
        }
        break;
    case SCMD_SETSUSPENDED:
        skinData_->SetUpdating(argument == 1);
        if (skinData_->GetUpdating()) skinData_->BackgroundDirty = true;
        break;
    case SCMD_SETURGENT:
        skinData_->PaintUrgently = argument == 1;
        if (skinData_->PaintUrgently) PaintAll();
        break;
    case SCMD_ISWAITING:
        message.Result = !InAnimationProcess && IsCached(skinData_) && skinData_->PaintSuspended ? 1 : 0;
        break;
    case SCMD_BGCHANGED: skinData_->BackgroundDirty = true; break;
    case SCMD_NEEDSMOVEREPAINT: {
        const TvGeneralData* section = skinData_->SectionData();
        const LRESULT v = section && section->GradientPercent + section->ImagePercent > 0 ? 1 : 0;
        message.LParam = v;
        message.Result = v;
        break;
    }
    case SCMD_GETBGCOLOR: message.Result = static_cast<LRESULT>(GetBGColor(skinData_, 0)); break;
    case SCMD_MOUSELEAVE:
        SetHotHT(-1, true);
        CaptionBtnDown = false;
        break;
    case SCMD_BEFORESCROLL:
        if (skinData_->RepaintIfMoved()) SendMessage(Form->Handle(), WM_SETREDRAW, 0, 0);
        break;
    case SCMD_AFTERSCROLL:
        if (skinData_->RepaintIfMoved()) {
            SendMessage(Form->Handle(), WM_SETREDRAW, 1, 0);
            RedrawWindow(Form->Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
            // The MDI client shows the parent's picture under its children: it follows too.
            if (MDISkinProvider == this && Form->ClientHandle())
                RedrawWindow(Form->ClientHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        }
        break;
    case SCMD_TITLEBARCHANGED:
        if (message.LParam == 1) skinData_->BackgroundDirty = true;
        // New or changed items take their sections before the caption is built again.
        UpdateTitleBar();
        UpdateSkinCaption(this);
        break;
    default: break;  // a skinned form answers nothing else
    }
    return true;
}

void TvSkinProvider::getBGInfo(TvnBGInfo* info) {
    if (!info) return;
    info->SourceX = info->SourceY = 0;
    // A suspended form still paints for a child while its show animation is being prepared.
    if (skinData_->BackgroundDirty && (!skinData_->PaintSuspended || PaintingLocked) && IsCached(skinData_)) PaintAll();
    if (info->DrawRequested) {
        info->SourceX += OffsetX();
        info->SourceY += OffsetY();
    }
    if (Form->OnPaint) {
        info->BgBitmap = skinData_->CacheBitmap;
        info->SourceX = OffsetX();
        info->SourceY = OffsetY();
        info->BgKind = btCache;
        return;
    }
    InitBGInfo(skinData_, info, skinData_->SectionIndex < 0 ? 0 : state(), nullptr);
    if (info->BgKind == btCache && !info->DrawRequested && !info->BgBitmap) {
        PaintAll();
        info->BgBitmap = skinData_->CacheBitmap;
    }
    info->SourceX += OffsetX();
    info->SourceY += OffsetY();
}

void TvSkinProvider::removeSkin(TMessage& message) {
    TvSkinManager* m = manager();
    // The system's own bars come back with the skin gone.
    freeScrollAdapter();
    if (Form->HandleAllocated()) InitDwm(Form->Handle(), false);
    CommonWndProc(message, skinData_);
    menuLineCount_ = titleSectionIndex_ = captionSectionIndex_ = -1;
    SkinBroadCast(Form, message);
    AdapterRemove();
    if (m && m->SkinableMenus()) m->SkinableMenus()->DeleteUnusedBmps();
    if (!Form->HandleAllocated() || InState(Form, csDestroying)) return;
    if (m) {
        // The menus go back to the system.
        InitMenuItems(false);
        menuSkinned_ = false;
        CheckSysMenu(false);
        if (Form->FormStyle() == fsMDIForm) HookMDI(false);
        if (haveBorder() && !regionFrozen_) SetWindowRgn(Form->Handle(), nullptr, TRUE);
        UpdateMenu();
        if (Form->ClientHandle())
            RedrawWindow(Form->ClientHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        InitExBorders(false);
        // The system's own frame comes back at once.
        RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    }
    for (int i = 0; i < Form->ControlCount(); ++i)
        if (auto* label = dynamic_cast<TLabel*>(Form->Controls(i))) {
            label->Font()->SetColor(clWindowText);
            if (!label->Transparent()) label->SetControlStyle(label->ControlStyle() + TControlStyle{csOpaque});
        }
    if (useGlobalColor_ && !skinData_->CustomColor) Form->SetColor(clBtnFace);
    delete skinData_->CacheBitmap;
    skinData_->CacheBitmap = nullptr;
    skinSysMenu_.reset();
    paintedOnce_ = false;
    regionChanged_ = true;
}

// Maximized with a border window, a skin title more than 4 pixels taller than the system caption
// makes the caption band taller.
void TvSkinProvider::updateTallTitle() {
    TallTitle = exBorderWnd_ && Form->HandleAllocated() && IsZoomed(Form->Handle()) && ExtraTitleHeight() > 0;
}

void TvSkinProvider::newSkinUnskinned() {
    TvSkinManager* m = manager();
    KillAnimations();
    if (m && m->SkinableMenus()) m->SkinableMenus()->DeleteUnusedBmps();
    skinData_->UpdateIndexes();
    UpdateTitleBar();
    titleSectionIndex_ = -1;
    TitleSkinIndex();
    if (m) captionSectionIndex_ = m->GetSkinIndex("CAPTION");
    if (!m) return;
    updateTallTitle();
    if (!skinSysMenu_) PrepareForm();
    CheckSysMenu(true);
    UpdateIconsIndexes();
    if (Form->FormStyle() == fsMDIForm && Screen && Form->ActiveMDIChild() &&
        Form->ActiveMDIChild() == Screen->ActiveForm())
        FormActive = true;
    if (!InState(m, csLoading)) {
        // A menu the application draws itself stays its own; any other is skinned.
        if (Form->Menu() && appMenuOwnerDraw_) menuSkinned_ = true;
        InitMenuItems(true);
        if (!menuSkinned_) menuSkinned_ = UpdateMenu();
    }
    skinData_->BackgroundDirty = true;
    menuLineCount_ = -1;
    regionChanged_ = true;
    if (Form->FormStyle() == fsMDIForm) HookMDI(true);
    if (useGlobalColor_ && !skinData_->CustomColor) Form->SetColor(m->GetGlobalColor());
    if (Form->HandleAllocated()) {
        InitDwm(Form->Handle(), drawNonClientArea_);
        RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    refreshAdapter();
}

void TvSkinProvider::newSkinSkinned() {
    TvSkinManager* m = manager();
    if (m->SkinableMenus()) m->SkinableMenus()->DeleteUnusedBmps();
    skinData_->UpdateIndexes();
    UpdateTitleBar();
    titleSectionIndex_ = -1;
    TitleSkinIndex();
    captionSectionIndex_ = m->GetSkinIndex("CAPTION");
    UpdateIconsIndexes();
    CheckSysMenu(drawNonClientArea_);
    if (m->SkinableMenus()) m->SkinableMenus()->UpdateMenus();
    skinData_->BackgroundDirty = true;
    menuLineCount_ = -1;
    regionChanged_ = true;
    if (Form->Visible()) InitExBorders(extendedBorders());
    ProcessMessage(WM_NCPAINT, 0, 0);
    if (Form->FormStyle() == fsMDIForm) HookMDI(true);
    if (exBorderWnd_) exBorderWnd_->UpdateExBordersPos(true, 255);
}

void TvSkinProvider::refreshSkin() {
    TvSkinManager* m = manager();
    if (drawNonClientArea_ && DrawClientArea) RefreshScrollAdapter();
    // A form inside another control takes its background from its parent again.
    if (Form->Parent() && Form->FormStyle() != fsMDIChild)
        skinData_->CacheState &= static_cast<std::uint16_t>(~csfNoOwnCache);
    menuLineCount_ = -1;
    if (!InState(m, csLoading)) {
        UpdateMenu();
        InitMenuItems(skinData_->Skinned());
    }
    if (haveBorder()) regionChanged_ = true;
    UpdateTitleBar();
    if (!Form->Visible()) return;
    skinData_->BackgroundDirty = true;
    InitExBorders(extendedBorders());
    if (!InAnimationProcess) {
        TCustomForm* child = Form->FormStyle() == fsMDIForm ? Form->ActiveMDIChild() : nullptr;
        if (child && child->WindowState() == wsMaximized) {
            // The maximized child's buttons lie on this form's menu line.
            ProcessMessage(WM_NCPAINT, 0, 0);
            if (child->HandleAllocated()) InvalidateRect(child->Handle(), nullptr, TRUE);
        } else {
            constexpr UINT kWhole = RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_UPDATENOW | RDW_FRAME;
            RedrawWindow(Form->Handle(), nullptr, nullptr, kWhole);
            if (Form->FormStyle() == fsMDIForm && Form->ClientHandle())
                RedrawWindow(Form->ClientHandle(), nullptr, nullptr, kWhole);
        }
    }
    if (useGlobalColor_ && !skinData_->CustomColor) Form->SetColor(m->GetGlobalColor());
    if (mdiSupport_) mdiSupport_->ConnectToClient();
    skinData_->SetUpdating(false);
    if (skinSysMenu_) skinSysMenu_->UpdateGlyphs();
    if (exBorderWnd_) exBorderWnd_->UpdateExBordersPos(true, 255);
}

// The window messages of a skinned form.
void TvSkinProvider::skinnedMessage(TMessage& message) {
    if (outlineLoop(message)) return;
    if (mdiMessage(message)) return;
    switch (message.Msg) {
    case WM_INITMENUPOPUP:
        // With unskinned popups the menu is the system's own affair.
        if (TvSkinManager* m = manager(); m && m->SkinnedPopups()) {
            AC_WMInitMenuPopup(message);
            callPrevious(message);
        }
        return;
    case WM_CREATE:
        callPrevious(message);
        if (Form->FormStyle() != fsMDIChild) PrepareForm();
        return;
    case WM_NCCREATE:
        callPrevious(message);
        SysMenuTaken = false;
        if (Form->FormStyle() != fsMDIChild) PrepareForm();
        return;
    case WM_MOVE: {
        KillAnimations();
        // Every glow goes with the move, the caption buttons' too: they hold none any more.
        ClearGlows(false);
        for (TvCaptionButton* button : {&BtnMin, &BtnMax, &BtnClose, &BtnHelp, &MDIBtnMin, &MDIBtnMax, &MDIBtnClose})
            button->GlowHandle = -1;
        for (int i = 0; i < titleButtons_->Count(); ++i) titleButtons_->Items(i)->BtnData.GlowHandle = -1;
        break;
    }
    case WM_SIZE: wmSize(message); return;
    case WM_SETREDRAW:
        if (message.WParam == 1) redrawLocks_ = std::max(0, redrawLocks_ - 1);
        else ++redrawLocks_;
        break;
    case WM_SETTEXT:
        if (Form->HandleAllocated() && IsWindowVisible(Form->Handle()) && drawNonClientArea_ &&
            !Form->ControlState().Contains(csCreating)) {
            setText(message);
            return;
        }
        break;
    case WM_PAINT: wmPaint(message); return;
    case WM_CLOSE: wmClose(message); return;
    case WM_ERASEBKGND: wmEraseBkgnd(message); return;
    case WM_QUERYENDSESSION:
        FadingForbidden = true;
        waitForAnimations();
        break;
    case WM_SETICON:
        if (!InState(this, csLoading) && message.LParam != 0 && !InAnimationProcess && Form->Showing()) {
            // Without composition the system would draw its own caption with the new icon.
            const bool silence = !AeroIsEnabled();
            if (silence) SendMessage(Form->Handle(), WM_SETREDRAW, 0, 0);
            callPrevious(message);
            if (silence) SendMessage(Form->Handle(), WM_SETREDRAW, 1, 0);
            UpdateSkinCaption(this);
            return;
        }
        break;
    case WM_PRINT: wmPrint(message); return;
    case 0x0313:  // the system menu asked for by a taskbar button
    {
        POINT cursor;
        GetCursorPos(&cursor);
        DropSysMenu(cursor.X, cursor.Y);
        return;
    }
    case WM_SETTINGCHANGE:
        skinData_->BackgroundDirty = true;
        if (message.WParam == SPI_SETWORKAREA) {
            if (auto* timer = dynamic_cast<TvnMinTimer*>(AnimTimer)) {
                // A minimized form's flight back starts from its button's new place.
                timer->UpdateDstRect();
                if (timer->AtTaskbar) {
                    timer->PosLeft = timer->DstRect.Left;
                    timer->PosTop = timer->DstRect.Top;
                    timer->PosRight = timer->DstRect.Right;
                    timer->PosBottom = timer->DstRect.Bottom;
                }
            }
        }
        break;
    case WM_SYSCOLORCHANGE:
        callPrevious(message);
        UpdateMenu();
        return;
    case WM_ACTIVATEAPP:
        callPrevious(message);
        wmActivateApp(message);
        return;
    case WM_ACTIVATE:
        callPrevious(message);
        if (!Form->Showing()) return;
        if (!FScrollAdapter && drawNonClientArea_) RefreshScrollAdapter();
        if (Form->ControlState().Contains(csCreating)) return;
        menuLineCount_ = -1;
        if (LOWORD(message.WParam) == WA_ACTIVE) {
            if (TvSkinManager* m = manager(); m && !InState(m, csDesigning)) InitMenuItems(skinData_->Skinned());
            if (skinSysMenu_) skinSysMenu_->UpdateItems(false);
            if (Form->BorderStyle() == bsNone) SetParentUpdated(Form);
        }
        return;
    case WM_MEASUREITEM:
        if (TvSkinManager* m = manager(); m && m->SkinableMenus() && MenuPresent() && message.LParam) {
            const auto* measure = reinterpret_cast<const MEASUREITEMSTRUCT*>(message.LParam);
            if (measure->CtlType == ODT_MENU)
                if (TMenuItem* item = Form->Menu()->FindItem(measure->itemID, fkCommand))
                    m->SkinableMenus()->InitItem(item, true);
        }
        break;
    case WM_CONTEXTMENU:
        if (TvSkinManager* m = manager(); m && m->SkinableMenus() && Form->PopupMenu())
            m->SkinableMenus()->HookPopupMenu(Form->PopupMenu(), m->SkinnedPopups());
        break;
    case WM_STYLECHANGED:
        callPrevious(message);
        if (message.WParam == static_cast<WPARAM>(GWL_EXSTYLE) && !(Flags & (0x80u | 0x100u | 0x400u)) && exBorderWnd_ &&
            message.LParam) {
            // A form made layered or opaque shows through its border window differently.
            const auto* change = reinterpret_cast<const STYLESTRUCT*>(message.LParam);
            if ((change->styleOld ^ change->styleNew) & WS_EX_LAYERED) exBorderWnd_->UpdateExBordersPos(true, 255);
        }
        return;
    case WM_EXITSIZEMOVE:
        callPrevious(message);
        if (exBorderWnd_ && vnSupportedList) {
            // The skinned dialogs and forms of the hook catch up with a frame that moved.
            for (int i = 0; i < vnSupportedList->Count(); ++i) {
                auto* other = static_cast<TvnProvider*>(vnSupportedList->Get(i));
                if (!other) continue;
                HWND window = other->FDlgHandle;
                if (!window && other->FFormProvider && other->FFormProvider->Form->HandleAllocated())
                    window = other->FFormProvider->Form->Handle();
                if (window) SendMessage(window, SM_SKINCMD, MAKEWPARAM(0, SCMD_REPAINT), 0);
            }
        }
        return;
    case CM_FLOAT:
        callPrevious(message);
        // A floated form has a new window: its bars and skin are made again.
        freeScrollAdapter();
        SendAMessage(Form->Handle(), SCMD_REFRESH, reinterpret_cast<LPARAM>(manager()));
        return;
    case CM_MOUSEWHEEL:
        callPrevious(message);
        AC_CMMouseWheel(message);
        return;
    case WM_GETMINMAXINFO: getMinMaxInfo(message); return;
    case WM_WINDOWPOSCHANGING: windowPosChanging(message); return;
    case WM_WINDOWPOSCHANGED:
        if (drawNonClientArea_) updateTallTitle();
        wmWindowPosChanged(message);
        return;
    case WM_SIZING:
        callPrevious(message);
        if (exBorderWnd_) exBorderWnd_->UpdateExBordersPos(false, 255);
        return;
    case WM_NCHITTEST: wmNCHitTest(message); return;
    case WM_NCPAINT: wmNCPaint(message); return;
    case WM_NCACTIVATE: wmNCActivate(message); return;
    case WM_NCMOUSEMOVE:
        if (Form->Enabled()) {
            if (TvSkinManager* m = manager()) m->SetActiveControl(Form->Handle());
            // The caption's hot element goes back to normal when the mouse leaves the frame,
            // also straight out of the window, where no other control takes it over.
            TRACKMOUSEEVENT track;
            track.dwFlags = TME_LEAVE | TME_NONCLIENT;
            track.hwndTrack = Form->Handle();
            TrackMouseEvent(&track);
            ncMouseMove(message);
        }
        return;
    case WM_NCMOUSELEAVE:
        SetHotHT(-1, true);
        CaptionBtnDown = false;
        break;
    case WM_NCLBUTTONDOWN: ncLButtonDown(message); return;
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP: ncLButtonUp(message); return;
    case WM_NCLBUTTONDBLCLK: ncLButtonDblClk(message); return;
    case WM_NCRBUTTONDOWN:
        if (message.WParam == HTCAPTION || message.WParam == HTSYSMENU) return;
        break;
    case WM_NCRBUTTONUP: ncRButtonUp(message); return;
    case WM_SYSCOMMAND: sysCommand(message); return;
    case WM_ENTERIDLE: message.Result = 0; return;
    case WM_MOUSEMOVE:
        callPrevious(message);
        if (DefaultManager && !InState(DefaultManager, csDesigning)) DefaultManager->SetActiveControl(nullptr);
        return;
    case WM_MOUSELEAVE:
    case CM_MOUSELEAVE:
        SetHotHT(-1, true);
        CaptionBtnDown = false;
        break;
    case WM_PRINTCLIENT: return;
    case WM_NOTIFY:
        callPrevious(message);
        // A tab control changed its page: the new page's controls are taken.
        if (message.LParam && reinterpret_cast<const NMHDR*>(message.LParam)->code == TCN_SELCHANGE &&
            FCtrlAdapter)
            FCtrlAdapter->AddAllItems(nullptr);
        return;
    case kDwmSendIconicThumbnail:
        if (vn_ChangeThumbPreviews && HIWORD(message.LParam) != 0 && LOWORD(message.LParam) != 0)
            message.Result = SetThumbIcon(Form->Handle(), this, HIWORD(message.LParam), LOWORD(message.LParam)) ? 1 : 0;
        return;
    case kDwmSendIconicLivePreviewBitmap:
        if (vn_ChangeThumbPreviews) message.Result = SetPreviewBmp(Form->Handle(), this) ? 1 : 0;
        return;
    case CM_ENABLEDCHANGED:
        callPrevious(message);
        if (drawNonClientArea_) {
            // The frame around a disabled form does not take the mouse either.
            if (exBorderWnd_ && exBorderWnd_->BorderWindow) exBorderWnd_->BorderWindow->SetEnabled(Form->Enabled());
            skinData_->BackgroundDirty = true;
            SendMessage(Form->Handle(), WM_NCPAINT, 0, 0);
        }
        return;
    case CM_MOUSEENTER:
        callPrevious(message);
        if (TvSkinManager* m = manager()) m->SetActiveControl(Form->Handle());
        // A region the border window put off while the form moved with it is made now.
        if (exBorderWnd_ && exBorderWnd_->NeedRgnUpdate && !(Flags & 0x1)) exBorderWnd_->UpdateRgn();
        return;
    case CM_MENUCHANGED:
        if (!Form->ControlState().Contains(csCreating) && Form->Visible() && !InAnimation(this) &&
            !(skinData_->CacheState & csfInUpdate)) {
            menuLineCount_ = -1;
            menuLineDirty_ = true;
            skinData_->BackgroundDirty = true;
        }
        break;
    case CM_VISIBLECHANGED:
        if (deferredInit_ && message.WParam == 1) {
            deferredInit_ = false;
            LoadInit();
            InitExBorders(extendedBorders());
        }
        callPrevious(message);
        if (message.WParam == 1) {
            if (Form->Parent()) SetParentUpdated(Form);
        } else {
            if (skinData_->CacheBitmap && !InState(Form, csDestroying)) skinData_->CacheBitmap->SetSize(0, 0);
            KillAnimations();
            // A hidden form leaves no frame behind.
            if (exBorderWnd_) exBorderWnd_->UpdateExBordersPos(false, 255);
        }
        return;
    case 0xB04C:
    case 0xBC4D: message.Result = 0; return;
    case kSkinEditorMessage:
        // The skin editor: 1 closes the form, 3 is the form's own business, 4 asks whether the
        // form is skinned.
        if (message.WParam == 1) Form->Close();
        else if (message.WParam == 3) callPrevious(message);
        else if (message.WParam == 4) message.Result = 1;
        return;
    case WM_COPYDATA:
        callPrevious(message);
        if (message.Result == 0 && Form->HandleAllocated() && Form->Handle() == vnPreviewHandle && !vnSkinPreviewUpdating) {
            vnSkinPreviewUpdating = true;
            if (message.LParam) ReceiveData(message, manager());
            vnSkinPreviewUpdating = false;
        }
        return;
    case WM_SHOWWINDOW: wmShowWindow(message); return;
    case CM_SHOWINGCHANGED: showingChanged(message); return;
    case CM_RECREATEWND:
        callPrevious(message);
        if (vnPreviewHandle && Form->HandleAllocated()) RegisterPreviewWindow(Form->Handle());
        return;
    case WM_PARENTNOTIFY:
        if (!InState(this, csLoading) && !InState(Form, csLoading) &&
            (LOWORD(message.WParam) == WM_CREATE || LOWORD(message.WParam) == WM_DESTROY)) {
            callPrevious(message);
            if (LOWORD(message.WParam) == WM_CREATE && FCtrlAdapter) FCtrlAdapter->AddAllItems(nullptr);
            TMessage cacheState = MakeMessage(SM_SKINCMD, MAKEWPARAM(0, SCMD_CACHESTATE), 1, 0);
            SkinBroadCast(Form, cacheState);
            // A child control came or went: the content's extent, and so the bars, may change.
            if (drawNonClientArea_) UpdateScrolls(FScrollAdapter, true);
            return;
        }
        break;
    case CM_CONTROLLISTCHANGE:
        if (message.WParam == 0) break;
        callPrevious(message);
        if (auto* control = reinterpret_cast<TControl*>(message.WParam)) {
            if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
                if (FCtrlAdapter) FCtrlAdapter->AddNewItem(windowed);
                TMessage cacheState = MakeMessage(SM_SKINCMD, MAKEWPARAM(0, SCMD_CACHESTATE), 1, 0);
                SkinBroadCast(windowed, cacheState);
            }
            control->Perform(SM_SKINCMD, MAKEWPARAM(0, SCMD_CACHESTATE), 1);
        }
        return;
    default: break;
    }
    callPrevious(message);
}

void RegisterPreviewWindow(HWND handle) {
    if (!vnPreviewNeeded || vnPreviewHandle) return;
    if (Application && Application->MainForm()) {
        TCustomForm* main = Application->MainForm();
        if (!main->HandleAllocated() || main->Handle() != handle) return;
    }
    vnPreviewHandle = handle;
    vnPreviewNeeded = false;
    for (int attempt = 0; attempt <= 100; ++attempt) {
        const HWND editor = FindWindowW(nullptr, "Skin Editor");
        if (!editor) return;
        if (SendMessage(editor, kSkinEditorMessage, 3, reinterpret_cast<LPARAM>(handle)) == 1) return;
    }
}

// The main form shown on the taskbar lies minimized while another form is activated: that
// form's redraw is left alone (switching it off and on would bring the minimized main form back).
static bool minimizedMainFormOnTaskbar(TCustomForm* form) {
    if (!Application || !Application->MainFormOnTaskBar()) return false;
    TCustomForm* main = Application->MainForm();
    return main && main != form && main->HandleAllocated() && IsIconic(main->Handle());
}

void TvSkinProvider::wmNCActivate(TMessage& message) {
    if (InState(this, csDestroying) || !drawNonClientArea_ || !Form->HandleAllocated()) {
        callPrevious(message);
        return;
    }
    if (!skinSysMenu_) PrepareForm();
    Flags |= kInNCActivate;
    const bool active = message.WParam != 0;
    // A form dragged with blend on moving keeps its look.
    if (!(Flags & kBlendOnMoving)) FormActive = active;
    const TvGeneralData* section = skinData_->SectionData();
    const TvSkinManager* m = manager();
    const bool looksDiffer = !section || !IsBorderUnchanged(skinData_->BorderImageIndex, const_cast<TvSkinManager*>(m)) ||
                             section->StateCount > 1;
    if (looksDiffer) skinData_->BackgroundDirty = true;
    skinData_->SetUpdating(false);
    const HWND window = Form->Handle();
    if (Form->Showing() && IsWindowVisible(window)) {
        if (active != FormActive) skinData_->BackgroundDirty = true;
        if (AeroIsEnabled()) {
            // The system draws its own caption while the message passes. Without a border window
            // the form does not draw at all meanwhile; with one, the border window shows the
            // whole form image over the menu line the system repaints.
            const bool silence = !exBorderWnd_ && !minimizedMainFormOnTaskbar(Form);
            if (silence) SendMessage(window, WM_SETREDRAW, 0, 0);
            if (exBorderWnd_ && skinData_->CacheBitmap && GetLinesCount() > 0) {
                if (!exBorderWnd_->BorderWindow) exBorderWnd_->CreateNewForm();
                const HWND border = exBorderWnd_->BorderWindow->Handle();
                SetWindowRgn(border, exBorderWnd_->MakeRgn(0, 0), FALSE);
                SetFormBlendValue(border, skinData_->CacheBitmap, Form->AlphaBlend() ? Form->AlphaBlendValue() : 255);
                SetWindowPos(border, nullptr, 0, 0, 0, 0,
                             SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
            }
            callPrevious(message);
            if (silence) {
                SendMessage(window, WM_SETREDRAW, 1, 0);
                RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            }
        } else {
            // A form about to animate does not draw at all, any other form hides the system's
            // caption under the caption cover.
            const bool quiet = ShowAnimating || deferredInit_;
            const bool covered = !exBorderWnd_ || MenuPresent();
            if (quiet) SendMessage(window, WM_SETREDRAW, 0, 0);
            else if (covered && !Form->OnPaint) ShowCaptionCover(false);
            // The border window's frame is the form's: its own window keeps the client and menu.
            if (exBorderWnd_ && !ShowAnimating) UpdateRgn(false);
            callPrevious(message);
            if (quiet) {
                SendMessage(window, WM_SETREDRAW, 1, 0);
            } else if (covered) {
                HideCaptionCover();
            }
            if (deferredInit_) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        }
    } else {
        callPrevious(message);
    }
    if (Form->FormStyle() == fsMDIChild && Form->Showing() && MDISkinProvider && MDISkinProvider->MDISupport() &&
        !InState(MDISkinProvider, csDestroying)) {
        // The parent's menu line shows this child's state.
        TvSkinProvider* parent = MDISkinProvider;
        parent->SkinData()->BackgroundDirty = true;
        parent->ResetMenuLineCount();
        parent->MDISupport()->UpdateMDIIconItem();
        if (parent->Form->HandleAllocated()) {
            SendMessage(parent->Form->Handle(), WM_NCPAINT, 0, 0);
            if (parent->Form->ClientHandle()) SendMessage(parent->Form->ClientHandle(), WM_NCPAINT, 0, 0);
        }
    }
    // A layered form is not painted by the system at all: its frame is drawn again at once.
    if ((GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) && !AnimTimer) ProcessMessage(WM_NCPAINT, 0, 0);
    if (Form->ControlState().Contains(csCreating)) {
        Flags &= ~kInNCActivate;
        return;
    }
    if (haveBorder() && !(Flags & kBlendOnMoving)) {
        if (!MDIButtonsNeeded()) {
            if (active != FormActive) {
                FormActive = active;
                menuLineCount_ = -1;
            }
        } else {
            // The parent of a maximized child looks active while that child is.
            TCustomForm* child = Form->ActiveMDIChild();
            TvSkinProvider* childProvider = child ? GetSkinProvider(child) : nullptr;
            if (active || (childProvider && childProvider->FormActive)) {
                FormActive = true;
                menuLineCount_ = -1;
            }
        }
    }
    Flags &= ~kInNCActivate;
    if (!(AnimTimer && AnimTimer->Enabled())) {
        // The system painted its own caption while passing on: the skinned one goes back over it.
        ProcessMessage(WM_NCPAINT, 0, 0);
        if (exBorderWnd_ && Form->HandleAllocated()) {
            if (IsZoomed(window) && vn_NoExtBordersIfMax) {
                InitExBorders(false);
                UpdateRgn(false);
            } else if (!IsIconic(window)) {
                exBorderWnd_->UpdateExBordersPos(true, 255);
            }
        }
    }
    TryInitMenu();
    if (skinData_->Skinned() && !FCtrlAdapter) AdapterCreate();
}

void TvSkinProvider::wmNCPaint(TMessage& message) {
    // A skin change in progress repaints every form when it ends.
    if (PaintingLocked) return;
    if (!skinSysMenu_) PrepareForm();
    // A menu line the form shows before its menu knows the window is not drawn yet.
    const bool menuWithoutWindow = MenuPresent() && Form->Menu() && !Form->Menu()->WindowHandle();
    if (drawNonClientArea_ && ((skinData_->CacheState & (csfInUpdate | 0x400)) || menuWithoutWindow || (Flags & kImageFrozen))) return;
    if (deferredInit_) {
        deferredInit_ = false;
        LoadInit();
    }
    if (Form->Parent()) {
        skinData_->PaintSuspended = skinData_->GetUpdating();
        if (skinData_->PaintSuspended) return;
    }
    // A child caught in a window animation is left to the system until the animation is over.
    if (!drawNonClientArea_ || (InAnimationProcess && Form->FormStyle() == fsMDIChild)) {
        callPrevious(message);
        return;
    }
    if (IsIconic(Form->Handle())) skinData_->BackgroundDirty = true;
    if (!Form->Showing() || InState(this, csLoading) || Form->ControlState().Contains(csDestroyingHandle) || !skinSysMenu_ ||
        ShowAnimating)
        return;
    if (!FCtrlAdapter) AdapterCreate();
    if (!skinData_->CacheBitmap) InitExBorders(extendedBorders());
    acWMNCPaint();
    message.Result = 0;
}

void TvSkinProvider::wmSize(TMessage& message) {
    if (skinData_->PaintSuspended) {
        skinData_->BackgroundDirty = true;
        callPrevious(message);
        return;
    }
    traceCorners();
    FreeCaptionGlows();
    menuLineCount_ = -1;
    // A size change ends a drag that blends the form.
    if (Flags & kBlendOnMoving) FinishBlendOnMoving(this);
    // The form's own sizing must not paint a client whose image is not rebuilt yet.
    const bool quiet = !Form->Parent() && DrawClientArea;
    if (quiet) skinData_->PaintSuspended = true;
    callPrevious(message);
    if (quiet) skinData_->PaintSuspended = false;
    if (!InAnimationProcess) {
        if (!Form->Showing()) {
            skinData_->BackgroundDirty = true;
        } else if (!FormChanged() || (IsIconic(Form->Handle()) && aeroAtStart_)) {
            if (Form->FormStyle() == fsMDIForm && IsCached(skinData_)) {
                ProcessMessage(WM_NCPAINT, 0, 0);
            } else if (message.WParam == SIZE_MAXIMIZED && Form->FormStyle() == fsMDIChild && MDISkinProvider &&
                       IsZoomed(Form->Handle())) {
                MDISkinProvider->SkinData()->BackgroundDirty = true;
                MDISkinProvider->SetMenuLineDirty(true);
                RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
            }
        } else if (!sizeChanged()) {
            return;
        }
    }
    prevClientRect_ = TRect{0, 0, Form->ClientWidth(), Form->ClientHeight()};
}

// The form no longer fits its image: the image, the region and the border window follow the new
// size. False when the form's painting is suspended meanwhile (the rest waits for it).
bool TvSkinProvider::sizeChanged() {
    const HWND window = Form->Handle();
    regionChanged_ = true;
    skinData_->BackgroundDirty = true;
    const TBitmap* image = skinData_->CacheBitmap;
    const bool shrunk =
        IsCached(skinData_) && image && (Form->Width() < image->Width() || Form->Height() < image->Height());
    if (!drawNonClientArea_) {
        // The system draws the frame; the client's new edge is painted again.
        if (shrunk) InvalidateRect(window, nullptr, FALSE);
        return true;
    }
    if (IsZoomed(window) && vn_NoExtBordersIfMax) InitExBorders(false);
    const bool barShown = skinnedBarShown();
    constexpr UINT kBehind = SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
    if (TvnBorderForm* border = exBorderWnd_.get()) {
        if (!border->BorderWindow) border->CreateNewForm();
        // The border window follows at once, without its z-order, while the form sizes itself.
        if (!barShown && ResizeMode == rmStandard) Flags |= 0x1;
        border->UpdateExBordersPos(true, 255);
        skinData_->PaintSuspended = true;
        Flags &= ~0x1u;
        if (border->BorderWindow) {
            const bool inUpdate = border->InUpdate;
            border->InUpdate = true;
            SetWindowPos(border->BorderWindow->Handle(), window, 0, 0, 0, 0, kBehind);
            border->InUpdate = inUpdate;
        }
        UpdateRgn(true);
        skinData_->PaintSuspended = false;
    } else {
        ProcessMessage(WM_NCPAINT, 0, 0);
    }
    if (skinData_->PaintSuspended) return false;
    // A gradient along the changed side is drawn anew by every child that shows it.
    const bool heightChanged = Form->ClientHeight() != prevClientRect_.Height();
    const bool widthChanged = Form->ClientWidth() != prevClientRect_.Width();
    if (((skinData_->BackgroundKind & bkVertical) && heightChanged) || ((skinData_->BackgroundKind & bkHorizontal) && widthChanged)) {
        TMessage moved = MakeMessage(SM_SKINCMD, MAKEWPARAM(1, SCMD_MOVED), 0, 0);
        SkinBroadCast(Form, moved);
    }
    TvnBorderForm* border = exBorderWnd_.get();
    if (!border || barShown) {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_UPDATENOW | RDW_NOFRAME);
    } else {
        if (!border->BorderWindow) border->CreateNewForm();
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const HWND borderWindow = border->BorderWindow->Handle();
        SetWindowPos(borderWindow, window, 0, 0, 0, 0, kBehind);
        SetWindowRgn(borderWindow, border->MakeRgn(0, 0), FALSE);
        border->InUpdate = false;
    }
    SetParentUpdated(Form);
    return true;
}

// A skinned scroll bar of the form is shown.
bool TvSkinProvider::skinnedBarShown() const {
    const TvnScrollWnd* adapter = FScrollAdapter;
    return adapter && ((adapter->FVertBar && adapter->FVertBar->FVisible) || (adapter->FHorzBar && adapter->FHorzBar->FVisible));
}

// The end of the session waits for running animations to finish, but never longer than this:
// an animation that does not end must not keep the system from shutting down.
constexpr std::uint32_t kEndSessionWait = 3000;

void TvSkinProvider::waitForAnimations() {
    if (!Application || Application->Terminated()) return;
    const std::uint32_t start = GetTickCount();
    // One message at a time, so that the bound is checked between any two of them.
    while (vnAnimCount > 0 && !Application->Terminated() && GetTickCount() - start < kEndSessionWait) {
        MSG msg;
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            Sleep(10);
            continue;
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void TvSkinProvider::wmPrint(TMessage& message) {
    if (InState(this, csLoading) || Form->ControlState().Contains(csCreating) || InState(Form, csDestroying)) return;
    const HWND window = Form->Handle();
    // A picture of the window is being taken: the system's transitions stay out of it.
    InitDwm(window, true);
    // A child hidden under a maximized sibling has nothing to show.
    if (behindMaximizedChild()) return;
    const HDC dc = reinterpret_cast<HDC>(message.WParam);
    if (!dc) return;
    if (!menuSkinned_ && UpdateMenu()) menuSkinned_ = true;
    skinData_->PrintTarget = dc;
    skinData_->PaintSuspended = false;
    if (BorderForm()) {
        // The form image is the border window's picture: frame, shadow and client, whole.
        if (skinData_->BackgroundDirty) PaintAll();
        if (TBitmap* image = skinData_->CacheBitmap)
            BitBlt(dc, 0, 0, image->Width(), image->Height(), image->Canvas()->Handle(), 0, 0, SRCCOPY);
    } else if (drawNonClientArea_) {
        if (!haveBorder() && HasThickFrame(window)) {
            if (skinData_->BackgroundDirty) PaintAll();
            if (TBitmap* image = skinData_->CacheBitmap) {
                // The frame bands: the sizing frame with the form's own border, and 3 more.
                const int b = BorderWidth(true) + 3;
                const HDC source = image->Canvas()->Handle();
                const int w = Form->Width(), h = Form->Height();
                BitBlt(dc, 0, 0, w, b, source, 0, 0, SRCCOPY);
                BitBlt(dc, 0, b, b, image->Height(), source, 0, b, SRCCOPY);
                BitBlt(dc, b, h - b, w - b, b, source, b, h - b, SRCCOPY);
                BitBlt(dc, image->Width() - b, b, b, image->Height(), source, image->Width() - b, b, SRCCOPY);
            }
        } else {
            PaintCaption(dc);
        }
    }
    // The DC is left at the client's origin and clipped to it: whoever prints the form's windowed
    // children into it next puts them at their places in the client.
    POINT origin;
    GetWindowOrgEx(dc, &origin);
    SetWindowOrgEx(dc, origin.X - OffsetX(), origin.Y - OffsetY(), nullptr);
    IntersectClipRect(dc, 0, 0, Form->ClientWidth(), Form->ClientHeight());
    // A section painted from the form image draws the graphic children with the client.
    const bool plain = (skinData_->CacheState & csfNoOwnCache) != 0;
    bool controlsDrawn = false;
    if (!BorderForm()) {
        if (plain) {
            // The plain fill goes around the windowed children.
            const int saved = SaveDC(dc);
            ExcludeControls(dc, Form, 0, 0, 0);
            PaintForm(dc, true);
            RestoreDC(dc, saved);
        } else {
            PaintForm(dc, true);
            controlsDrawn = true;
        }
    }
    if (Form->FormStyle() == fsMDIForm) {
        // The MDI client lies over the client area: it prints itself there.
        if (Form->ClientHandle()) SendMessage(Form->ClientHandle(), WM_PRINT, message.WParam, message.LParam);
    } else if (!controlsDrawn) {
        const int saved = SaveDC(dc);
        PaintControls(dc, Form, true, TPoint{0, 0}, nullptr, !(Flags & kImageFrozen));
        RestoreDC(dc, saved);
    }
    skinData_->PrintTarget = nullptr;
    if (Form->OnPaint) {
        TCanvas* canvas = Form->Canvas();
        const int kept = SaveDC(dc);
        SetWindowOrgEx(dc, origin.X - OffsetX(), origin.Y - OffsetY(), nullptr);
        canvas->SetHandle(dc);
        Form->OnPaint(Form);
        canvas->SetHandle(nullptr);
        RestoreDC(dc, kept);
    }
}

void TvSkinProvider::wmShowWindow(TMessage& message) {
    const bool shown = message.WParam == 1;
    if (Form->FormStyle() != fsMDIChild) {
        if (shown) {
            if (exBorderWnd_) exBorderWnd_->InUpdate = false;
            // A form shown again keeps only a restore flight running; whatever moved, blended or
            // froze its picture is over. The skin change's own marks stay.
            Flags &= kRestoring | 0x1000u | 0x10000u;
            if (AeroIsEnabled() && !InAnimationProcess && !(GetWindowLongW(Form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED))
                RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
        }
        // The main form coming back with its application flies back on its own.
        TvSkinManager* m = manager();
        if (message.LParam == SW_PARENTOPENING && m && m->AnimEffects()->Minimizing()->Active && Application &&
            Application->MainForm() == Form) {
            callPrevious(message);
            return;
        }
    }
    callPrevious(message);
    if (!shown) return;
    if (Form->FormStyle() == fsMDIChild) {
        // A child shown maximized puts its buttons on the parent's menu line.
        if (IsZoomed(Form->Handle()) && MDISkinProvider && MDISkinProvider != this) MDISkinProvider->RepaintMenu();
    } else if (Form->FormStyle() == fsMDIForm) {
        // Children without a skin of their own get one from the hook's run-time provider.
        for (int i = 0; i < Form->MDIChildCount(); ++i) {
            TCustomForm* child = Form->MDIChildren(i);
            if (child->HandleAllocated() && !GetBoolMsg(child->Handle(), SCMD_ISSKINNED)) AddSupportedForm(child->Handle());
        }
    } else if (Form->Parent()) {
        skinData_->CacheState &= static_cast<std::uint16_t>(~csfNoOwnCache);
        skinData_->BackgroundDirty = true;
    }
}

// The application comes back while the minimize effect is on: a minimized main form without a
// flight picture to fly back from is restored at once.
void TvSkinProvider::wmActivateApp(TMessage& message) {
    TvSkinManager* m = manager();
    if (message.WParam != 1 || !m || !m->AnimEffects()->Minimizing()->Active || (Flags & kMinimizing)) return;
    if (exBorderWnd_) {
        exBorderWnd_->UpdateExBordersPos(false, 255);
        return;
    }
    if (!Application || Application->MainForm() != Form || !IsIconic(Form->Handle())) return;
    const auto* timer = dynamic_cast<TvnMinTimer*>(AnimTimer);
    if (timer && timer->FrameImage && !timer->FrameImage->Empty()) return;
    Form->SetWindowState(wsNormal);
    InvalidateRect(Form->Handle(), nullptr, TRUE);
    RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
}

namespace {
// The MDI parent that draws around a child: it is held and let go with the child.
TvSkinProvider* drawingParent(TvSkinProvider* provider, bool withParent) {
    TvSkinProvider* parent = MDISkinProvider;
    if (!withParent || provider->Form->FormStyle() != fsMDIChild || !parent || parent == provider ||
        !parent->DrawNonClientArea())
        return nullptr;
    return parent;
}
}  // namespace

void ForbidDrawing(TvSkinProvider* provider, bool withParent) {
    provider->SkinData()->BeginUpdate();
    provider->Form->Perform(WM_SETREDRAW, 0, 0);
    if (TvSkinProvider* parent = drawingParent(provider, withParent)) {
        parent->SkinData()->BeginUpdate();
        parent->Form->Perform(WM_SETREDRAW, 0, 0);
    }
}

void PermitDrawing(TvSkinProvider* provider, bool withParent) {
    provider->SkinData()->EndUpdate(false);
    provider->Form->Perform(WM_SETREDRAW, 1, 0);
    if (TvSkinProvider* parent = drawingParent(provider, withParent)) {
        parent->SkinData()->EndUpdate(false);
        parent->Form->Perform(WM_SETREDRAW, 1, 0);
    }
}

// The grip follows the client's bottom-right corner: the old place is cleaned when the client
// grew, the new one painted when it shrank. The section's right corner pictures drawn at the old
// size are cleaned when the client shrank or had no size yet.
void TvSkinProvider::traceCorners() {
    TvSkinManager* m = manager();
    if (!m) return;
    const HWND window = Form->Handle();
    RECT client;
    GetClientRect(window, &client);
    const bool cached = IsCached(skinData_);
    const bool grew = client.Width() > prevClientRect_.Width() || client.Height() > prevClientRect_.Height();
    const bool shrank = client.Width() < prevClientRect_.Width() || client.Height() < prevClientRect_.Height();
    // The picture's place in the bottom-right corner of the given client rectangle.
    auto cornerOf = [&](const TvMaskData& md, const RECT& r) {
        const int w = WidthOfImage(md), h = HeightOfImage(md);
        const RECT corner{r.Right - w, r.Bottom - h, r.Right, r.Bottom};
        InvalidateRect(window, &corner, cached ? FALSE : TRUE);
    };
    if (IsGripVisible(this) && m->IsValidImgIndex(m->ConstData.GripRightBottom)) {
        const TvMaskData& md = m->SkinImages()[static_cast<std::size_t>(m->ConstData.GripRightBottom)];
        if (grew && !cached && prevClientRect_.Width() > 0) cornerOf(md, prevClientRect_);
        if (shrank) cornerOf(md, client);
    }
    const TvGeneralData* section = skinData_->SectionData();
    if (!section || !(shrank || prevClientRect_.Width() == 0)) return;
    for (const int index : {section->ImgTopRight, section->ImgBottomRight})
        if (m->IsValidImgIndex(index)) cornerOf(m->SkinImages()[static_cast<std::size_t>(index)], prevClientRect_);
}
