#pragma once
// TWcTrayIcon: the application's icon in the notification area, with its tool tip and balloon
// notifications; clicks on the icon restore the application or show a pop-up menu, and the
// application's minimise and restore are hooked so that a minimised application can live in the
// notification area only.
//
// A hidden window receives the shell's callbacks (clicks, balloon events), the session messages
// and the shell's "TaskbarCreated" broadcast, on which the icon is added again. When the
// notification area goes away (the desktop's tray program ended), a main window hidden there on
// minimise comes back minimised and OnNotificationAreaGone tells the owner, so that it can bring
// back what it hid itself.
//
// Threads: the user-interface thread only (the component keeps no lock). Other threads reach it
// through the main window, which hands their requests to that thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rtl/Classes.h"
#include "platform/shell/NotifyIcon.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"

// Icon kind of a balloon, stored in the record as NIIF_NONE to NIIF_ERROR.
enum TWcTrayBalloonIcon : std::uint8_t { bitNone = 0, bitInfo = 1, bitWarning = 2, bitError = 3 };

// The click on the icon that restores the application or shows the pop-up menu.
enum TWcTrayIconClicks {
    ticNone, ticLeftClick, ticLeftDblClick, ticLeftClickUp, ticRightClick, ticRightDblClick, ticRightClickUp
};

using TWcQueryEndSessionEvent = std::function<void(TObject* Sender, bool& AllowSessionToEnd)>;

class TWcTrayIcon : public TComponent {
public:
    // The message the shell sends to the hidden window for clicks and balloon events.
    static constexpr UINT callbackMessage = 9250;
    // Text capacities of the record, less the terminating zero.
    static constexpr std::size_t tipLimit = 127;
    static constexpr std::size_t balloonTextLimit = 255;
    static constexpr std::size_t balloonTitleLimit = 63;

    explicit TWcTrayIcon(TComponent* owner);
    ~TWcTrayIcon() override;

    const String& Hint() const { return hint_; }
    virtual void SetHint(const String& value);

    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool value);

    bool Animate() const;
    virtual void SetAnimate(bool value);
    int Interval() const;
    virtual void SetInterval(int value);
    int IconIndex() const { return iconIndex_; }
    // Shows icon `value` of Icons when the list holds one at that index, else the application's
    // icon.
    virtual void SetIconIndex(int value);
    // The optional list of icons to show: IconIndex picks one, and with Animate each tick of the
    // animation timer steps to the next (back to the first after the last).
    TCustomImageList* Icons() const { return icons_; }
    virtual void SetIcons(TCustomImageList* value);
    // The picture shown now.
    TIcon* Icon() const { return icon_.get(); }
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* value);

    // Shows a balloon beside the icon for `timeOut` seconds (the shell may keep it longer or
    // shorter), replacing the one that is up. Nothing when the shell has no balloons.
    void ShowBalloonHint(const String& title, const String& text, TWcTrayBalloonIcon iconType,
                         std::uint8_t timeOut);
    // Takes down the balloon that is up. Nothing when the shell has no balloons.
    void HideBalloonHint();

    bool BalloonsAvailable() const { return balloonsAvailable_; }
    // The record that goes to the shell (the one matching the shell's version).
    const NOTIFYICONDATAW& NotifyRecord() const { return balloonsAvailable_ ? recordA_ : recordB_; }
    // The hidden window that receives the shell's callbacks.
    HWND CallbackWindow() const { return window_; }
    // Whether the pop-up menu is up.
    bool MenuShowing() const { return menuShowing_; }
    // Whether a notification area shows the icon, where a person can click it. Without one (a
    // desktop without a tray) a window hidden there could not be brought back.
    bool InNotificationArea() const;
    // The message number the shell broadcasts when its notification area is made again.
    static UINT TaskbarCreatedMessage();

    bool HideOnMinimize = true;
    bool HideOnStartup = false;
    TWcTrayIconClicks RestoreOn = ticLeftDblClick;
    TWcTrayIconClicks PopupMenuOn = ticRightClickUp;

    TNotifyEvent OnMinimizeApp;
    TNotifyEvent OnRestoreApp;
    TNotifyEvent OnLButtonDown;
    TNotifyEvent OnLButtonUp;
    TNotifyEvent OnLButtonDblClick;
    TNotifyEvent OnRButtonDown;
    TNotifyEvent OnRButtonUp;
    TNotifyEvent OnRButtonDblClick;
    TNotifyEvent OnBalloonHintHide;
    TNotifyEvent OnBalloonHintClose;
    TNotifyEvent OnBalloonHintClick;
    TNotifyEvent OnNotificationAreaGone;
    TWcQueryEndSessionEvent OnQueryEndSession;
    TNotifyEvent OnEndSession;

    // Hooked to the application's minimise and restore.
    void MinimizeApp(TObject* sender);
    void RestoreApp();
    void ShowPopupMenu();

protected:
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    NOTIFYICONDATAW& record() { return balloonsAvailable_ ? recordA_ : recordB_; }
    void ModifyIcon();
    void PlaceIcon();
    void RemoveIcon();
    void hookApplication();
    void restoreHook(TObject* sender);
    void HideMainWindow();
    void ShowMainWindow();
    // The window that HideMainWindow hides.
    HWND mainWindowHandle() const;
    void NotificationAreaGone();
    void AnimationTimer(TObject* sender);
    void iconsChanged(TObject* sender);
    // The application's icon into the icon shown.
    void takeApplicationIcon();
    void TrayWindowProc(TMessage& message);
    void mouseAction(TWcTrayIconClicks click, const TNotifyEvent& event);
    static DWORD ShellMajorVersion();

    // Record A serves shells with balloons (version 5 on); record B, filled the same way but for
    // its balloon fields, serves older ones.
    NOTIFYICONDATAW recordA_;
    NOTIFYICONDATAW recordB_;
    std::unique_ptr<TIcon> icon_;
    TCustomImageList* icons_ = nullptr;
    // Tells the component when Icons changes.
    std::unique_ptr<TChangeLink> iconsLink_;
    TPopupMenu* popupMenu_ = nullptr;
    struct FreeTimer {
        void operator()(TTimer* timer) const { timer->Free(); }
    };
    std::unique_ptr<TTimer, FreeTimer> animationTimer_;
    String hint_;
    int iconIndex_ = 0;
    bool enabled_ = false;
    HWND window_ = nullptr;
    // Lets one assignment of Enabled add the icon again although the value did not change (the
    // shell forgot its icons when it restarted).
    bool forceAdd_ = false;
    bool menuShowing_ = false;
    bool restoring_ = false;
    bool balloonsAvailable_ = false;
};
