#include "components/WcTray.h"

#include <cstdint>

#include "platform/vcl/Forms.h"

namespace {
// The session messages, with the window system's numbers.
constexpr UINT queryEndSessionMessage = 0x0011;
constexpr UINT endSessionMessage = 0x0016;

// Where the icon's menu opens: at the pointer when it is on the icon, as after a click there;
// otherwise at the icon itself, since the pointer last seen over the program's windows may lie
// anywhere when the display tells the clicks on a tray icon to the icon alone.
POINT menuPointOf(const NOTIFYICONDATAW& record) {
    POINT cursor{};
    GetCursorPos(&cursor);
    NOTIFYICONIDENTIFIER icon;
    icon.cbSize = sizeof icon;
    icon.hWnd = record.hWnd;
    icon.uID = record.uID;
    RECT place;
    if (Shell_NotifyIconGetRect(&icon, &place) != S_OK || place.Contains(cursor)) return cursor;
    return POINT{place.Left + place.Width() / 2, place.Top + place.Height() / 2};
}
} // namespace

UINT TWcTrayIcon::TaskbarCreatedMessage() {
    static const UINT message = RegisterWindowMessage("TaskbarCreated");
    return message;
}

TWcTrayIcon::TWcTrayIcon(TComponent* owner)
    : TComponent(owner), icon_(std::make_unique<TIcon>()), iconsLink_(std::make_unique<TChangeLink>()),
      animationTimer_(NewObject<TTimer>(nullptr)) {
    TaskbarCreatedMessage();
    takeApplicationIcon();
    iconsLink_->OnChange = [this](TObject* sender) { iconsChanged(sender); };
    animationTimer_->SetEnabled(false);
    animationTimer_->SetInterval(1000);
    animationTimer_->SetOnTimer([this](TObject* sender) { AnimationTimer(sender); });
    window_ = AllocateHWnd([this](TMessage& message) { TrayWindowProc(message); });
    balloonsAvailable_ = ShellMajorVersion() >= 5;
    if (!ComponentState().Contains(csDesigning)) {
        NOTIFYICONDATAW& active = record();
        active = NOTIFYICONDATAW{};
        active.cbSize = NOTIFYICONDATAW_BALLOON_SIZE;
        active.hWnd = window_;
        // The component's own address tells its icon apart from any other of the program.
        active.uID = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(this));
        active.uFlags = NIF_MESSAGE | NIF_ICON;
        active.uCallbackMessage = callbackMessage;
        active.hIcon = icon_->Handle();
        hookApplication();
        ModifyIcon();
    }
    // The icon itself is added by Loaded or by a later change of Enabled.
    enabled_ = true;
}

TWcTrayIcon::~TWcTrayIcon() {
    if (!ComponentState().Contains(csDesigning)) RemoveIcon();
    if (Application) {
        Application->OnMinimize = nullptr;
        Application->OnRestore = nullptr;
    }
    DeallocateHWnd(window_);
    if (icons_) icons_->UnRegisterChanges(iconsLink_.get());
}

void TWcTrayIcon::hookApplication() {
    if (!Application) return;
    Application->OnMinimize = [this](TObject* sender) { MinimizeApp(sender); };
    Application->OnRestore = [this](TObject* sender) { restoreHook(sender); };
}

void TWcTrayIcon::Loaded() {
    TComponent::Loaded();
    if (icons_)
        icons_->GetIcon(iconIndex_, icon_.get());
    else
        takeApplicationIcon();
    if (!ComponentState().Contains(csDesigning) && enabled_) PlaceIcon();
    if (HideOnStartup && !ComponentState().Contains(csDesigning) && Application) {
        Application->SetShowMainForm(false);
        HideMainWindow();
    }
    ModifyIcon();
}

void TWcTrayIcon::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == popupMenu_)
        popupMenu_ = nullptr;
    else if (component == icons_)
        SetIcons(nullptr);
}

void TWcTrayIcon::SetIcons(TCustomImageList* value) {
    if (icons_) icons_->UnRegisterChanges(iconsLink_.get());
    icons_ = value;
    if (icons_) {
        icons_->RegisterChanges(iconsLink_.get());
        icons_->FreeNotification(this);
    }
    if (!ComponentState().Contains(csLoading)) SetIconIndex(iconIndex_);
}

void TWcTrayIcon::iconsChanged(TObject*) { SetIconIndex(iconIndex_); }

void TWcTrayIcon::takeApplicationIcon() {
    if (Application)
        icon_->Assign(Application->Icon());
    else
        icon_->Assign(nullptr);
}

void TWcTrayIcon::SetPopupMenu(TPopupMenu* value) {
    popupMenu_ = value;
    if (value) value->FreeNotification(this);
}

bool TWcTrayIcon::Animate() const { return animationTimer_->Enabled(); }
void TWcTrayIcon::SetAnimate(bool value) { animationTimer_->SetEnabled(value); }
int TWcTrayIcon::Interval() const { return static_cast<int>(animationTimer_->Interval()); }
void TWcTrayIcon::SetInterval(int value) { animationTimer_->SetInterval(static_cast<UINT>(value)); }

void TWcTrayIcon::SetHint(const String& value) {
    if (value == hint_) return;
    hint_ = value;
    NOTIFYICONDATAW& active = record();
    CopyToWideField(value, active.szTip, tipLimit + 1);
    if (value.empty())
        active.uFlags &= ~NIF_TIP;
    else
        active.uFlags |= NIF_TIP;
    ModifyIcon();
}

void TWcTrayIcon::SetIconIndex(int value) {
    iconIndex_ = value;
    if (icons_ && value >= 0 && value < icons_->Count())
        icons_->GetIcon(value, icon_.get());
    else
        takeApplicationIcon();
    ModifyIcon();
}

void TWcTrayIcon::SetEnabled(bool value) {
    if (value == enabled_ && !forceAdd_) return;
    enabled_ = value;
    if (!ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading)) PlaceIcon();
}

void TWcTrayIcon::ShowBalloonHint(const String& title, const String& text, TWcTrayBalloonIcon iconType,
                                  std::uint8_t timeOut) {
    if (!balloonsAvailable_) return;
    HideBalloonHint();
    NOTIFYICONDATAW& active = record();
    active.uFlags = NIF_INFO;
    CopyToWideField(text, active.szInfo, balloonTextLimit + 1);
    CopyToWideField(title, active.szInfoTitle, balloonTitleLimit + 1);
    active.uTimeout = static_cast<UINT>(timeOut) * 1000;
    active.dwInfoFlags = static_cast<DWORD>(iconType);
    ModifyIcon();
    // Later updates carry no balloon, so that they do not show this one again.
    active.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
}

void TWcTrayIcon::HideBalloonHint() {
    if (!balloonsAvailable_) return;
    NOTIFYICONDATAW& active = record();
    // An empty balloon text takes down the balloon that is up.
    active.uFlags |= NIF_INFO;
    active.szInfo[0] = u'\0';
    ModifyIcon();
}

void TWcTrayIcon::ModifyIcon() {
    if (ComponentState().Contains(csDesigning)) return;
    record().hIcon = icon_->Handle();
    Shell_NotifyIconW(NIM_MODIFY, &record());
}

void TWcTrayIcon::PlaceIcon() {
    if (enabled_) {
        // Without a notification area (none yet at log-on) the icon stays away until Enabled is
        // set again.
        if (!Shell_NotifyIconW(NIM_ADD, &record())) enabled_ = false;
        hookApplication();
    } else {
        RemoveIcon();
    }
}

void TWcTrayIcon::RemoveIcon() { Shell_NotifyIconW(NIM_DELETE, &record()); }

DWORD TWcTrayIcon::ShellMajorVersion() {
    DLLVERSIONINFO info;
    info.cbSize = sizeof info;
    return ShellDllGetVersion(&info) == S_OK ? info.dwMajorVersion : 0;
}

void TWcTrayIcon::mouseAction(TWcTrayIconClicks click, const TNotifyEvent& event) {
    if (RestoreOn == click) RestoreApp();
    if (PopupMenuOn == click) ShowPopupMenu();
    if (event) event(this);
}

// Never passes a message to the default procedure: what it does not handle answers 0.
void TWcTrayIcon::TrayWindowProc(TMessage& message) {
    message.Result = 0;
    switch (message.Msg) {
    case queryEndSessionMessage: {
        bool allow = true;
        if (OnQueryEndSession) OnQueryEndSession(this, allow);
        message.Result = allow ? 1 : 0;
        break;
    }
    case endSessionMessage:
        if (OnEndSession) OnEndSession(this);
        if (message.WParam == 1) RemoveIcon();
        break;
    case callbackMessage:
        switch (message.LParam) {
        case WM_LBUTTONDOWN: mouseAction(ticLeftClick, OnLButtonDown); break;
        case WM_LBUTTONUP: mouseAction(ticLeftClickUp, OnLButtonUp); break;
        case WM_LBUTTONDBLCLK: mouseAction(ticLeftDblClick, OnLButtonDblClick); break;
        case WM_RBUTTONDOWN: mouseAction(ticRightClick, OnRButtonDown); break;
        case WM_RBUTTONUP: mouseAction(ticRightClickUp, OnRButtonUp); break;
        case WM_RBUTTONDBLCLK: mouseAction(ticRightDblClick, OnRButtonDblClick); break;
        case NIN_BALLOONHIDE:
            if (OnBalloonHintHide) OnBalloonHintHide(this);
            break;
        case NIN_BALLOONTIMEOUT:
            if (OnBalloonHintClose) OnBalloonHintClose(this);
            break;
        case NIN_BALLOONUSERCLICK:
            if (OnBalloonHintClick) OnBalloonHintClick(this);
            break;
        case NIN_AREAGONE: NotificationAreaGone(); break;
        default: break;
        }
        break;
    default: break;
    }
    if (message.Msg == TaskbarCreatedMessage() && enabled_) {
        // The shell restarted and forgot its icons: add ours again. A failure here has nobody to
        // tell; the icon stays away until Enabled is set again.
        forceAdd_ = true;
        try {
            SetEnabled(true);
        } catch (const std::exception&) {
            forceAdd_ = false;
            return;
        }
        forceAdd_ = false;
    }
}

void TWcTrayIcon::ShowPopupMenu() {
    if (!popupMenu_) return;
    const POINT cursor = menuPointOf(NotifyRecord());
    if (auto* form = dynamic_cast<TCustomForm*>(Owner())) SetForegroundWindow(form->Handle());
    menuShowing_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{menuShowing_};
    popupMenu_->Popup(cursor.X, cursor.Y);
    PostMessage(nullptr, WM_NULL, 0, 0);
}

void TWcTrayIcon::MinimizeApp(TObject*) {
    if (Application) Application->Minimize();
    if (enabled_ && HideOnMinimize) HideMainWindow();
    if (OnMinimizeApp) OnMinimizeApp(this);
}

void TWcTrayIcon::restoreHook(TObject*) {
    if (!restoring_) RestoreApp();
}

void TWcTrayIcon::RestoreApp() {
    if (menuShowing_) return;
    restoring_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{restoring_};
    if (Application) Application->Restore();
    if (enabled_) ShowMainWindow();
    if (OnRestoreApp) OnRestoreApp(this);
}

bool TWcTrayIcon::InNotificationArea() const {
    return shell::NotificationArea::current().shown(NotifyRecord().hWnd, NotifyRecord().uID);
}

void TWcTrayIcon::HideMainWindow() {
    if (!Application) return;
    // On a desktop without a tray (or before the tray has taken the icon) the application stays
    // minimised.
    if (!InNotificationArea()) {
        Application->Minimize();
        return;
    }
    ShowWindow(mainWindowHandle(), SW_HIDE);
}

HWND TWcTrayIcon::mainWindowHandle() const {
    if (!Application) return nullptr;
    if (Application->MainFormOnTaskBar() && Application->MainForm()) return Application->MainForm()->Handle();
    return Application->Handle();
}

// A window minimised into the area that went away has no way back but the desktop's own: it comes
// back minimised, without taking the activation from whatever the operator is doing.
void TWcTrayIcon::NotificationAreaGone() {
    HWND hidden = HideOnMinimize ? mainWindowHandle() : nullptr;
    if (hidden && IsIconic(hidden) && !IsWindowVisible(hidden)) ShowWindow(hidden, SW_SHOWMINNOACTIVE);
    if (OnNotificationAreaGone) OnNotificationAreaGone(this);
}

void TWcTrayIcon::ShowMainWindow() {
    if (!Application) return;
    if (Application->MainFormOnTaskBar() && Application->MainForm()) {
        SetForegroundWindow(Application->MainForm()->Handle());
    } else {
        ShowWindow(Application->Handle(), SW_RESTORE);
        SetForegroundWindow(Application->Handle());
    }
    if (!Application->ShowMainForm()) {
        Application->SetShowMainForm(true);
        if (Application->MainForm()) Application->MainForm()->SetVisible(true);
    }
}

// Without an image list to step through, each tick leaves the icon as it is.
void TWcTrayIcon::AnimationTimer(TObject*) {
    if (!icons_ || ComponentState().Contains(csDesigning)) return;
    SetIconIndex(iconIndex_ >= icons_->Count() - 1 ? 0 : iconIndex_ + 1);
}
