#include "components/WcTray.h"

#include <cstdint>

TWcTrayIcon::TWcTrayIcon(TComponent* owner) : TComponent(owner) {
    balloonsAvailable_ = ShellMajorVersion() >= 5;
    if (!ComponentState().Contains(csDesigning)) {
        NOTIFYICONDATAW& active = record();
        active = NOTIFYICONDATAW{};
        active.cbSize = NOTIFYICONDATAW_BALLOON_SIZE;
        active.hWnd = nullptr;
        // The component's own address tells its icon apart from any other of the program.
        active.uID = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(this));
        active.uFlags = NIF_MESSAGE | NIF_ICON;
        active.uCallbackMessage = callbackMessage;
        active.hIcon = nullptr;
        ModifyIcon();
    }
    // The icon itself is added by Loaded or by a later change of Enabled.
    enabled_ = true;
}

TWcTrayIcon::~TWcTrayIcon() {
    if (!ComponentState().Contains(csDesigning))
        RemoveIcon();
}

void TWcTrayIcon::Loaded() {
    TComponent::Loaded();
    if (!ComponentState().Contains(csDesigning) && enabled_)
        PlaceIcon();
    ModifyIcon();
}

void TWcTrayIcon::SetHint(const String& value) {
    if (value == hint_)
        return;
    hint_ = value;
    NOTIFYICONDATAW& active = record();
    CopyToWideField(value, active.szTip, tipLimit + 1);
    if (value.empty())
        active.uFlags &= ~NIF_TIP;
    else
        active.uFlags |= NIF_TIP;
    ModifyIcon();
}

void TWcTrayIcon::SetEnabled(bool value) {
    if (value == enabled_ && !forceAdd_)
        return;
    enabled_ = value;
    if (!ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading))
        PlaceIcon();
}

void TWcTrayIcon::ShowBalloonHint(const String& title, const String& text, TWcTrayBalloonIcon iconType,
                                  std::uint8_t timeOut) {
    if (!balloonsAvailable_)
        return;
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
    if (!balloonsAvailable_)
        return;
    NOTIFYICONDATAW& active = record();
    // An empty balloon text takes down the balloon that is up.
    active.uFlags |= NIF_INFO;
    active.szInfo[0] = u'\0';
    ModifyIcon();
}

void TWcTrayIcon::ModifyIcon() {
    if (ComponentState().Contains(csDesigning))
        return;
    Shell_NotifyIconW(NIM_MODIFY, &record());
}

void TWcTrayIcon::PlaceIcon() {
    if (enabled_) {
        // Without a notification area (none yet at log-on) the icon stays away until Enabled is
        // set again.
        if (!Shell_NotifyIconW(NIM_ADD, &record()))
            enabled_ = false;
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
