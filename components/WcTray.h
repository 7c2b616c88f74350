#pragma once
// TWcTrayIcon: the application's icon in the notification area, with its tool tip and balloon
// notifications.
//
// This is the part the station's reporting needs: the notify record, `Hint`, `Enabled` (placing
// and removing the icon), `ShowBalloonHint` and `HideBalloonHint`. The hidden callback window, the
// icon picture, the pop-up menu, the click actions, the animation and the application's
// minimise/restore hooks join when the window system and the class library are there; until then
// the record's window and icon handles are empty.
//
// Threads: the user-interface thread only (the component keeps no lock). Other threads reach it
// through the main window, which hands their requests to that thread.

#include "platform/rtl/Classes.h"
#include "platform/shell/NotifyIcon.h"

#include <cstdint>

// Icon kind of a balloon, stored in the record as NIIF_NONE to NIIF_ERROR.
enum TWcTrayBalloonIcon : std::uint8_t { bitNone = 0, bitInfo = 1, bitWarning = 2, bitError = 3 };

// The click on the icon that restores the application or shows the pop-up menu.
enum TWcTrayIconClicks {
    ticNone, ticLeftClick, ticLeftDblClick, ticLeftClickUp, ticRightClick, ticRightDblClick, ticRightClickUp
};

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

    // Shows a balloon beside the icon for `timeOut` seconds (the shell may keep it longer or
    // shorter), replacing the one that is up. Nothing when the shell has no balloons.
    void ShowBalloonHint(const String& title, const String& text, TWcTrayBalloonIcon iconType,
                         std::uint8_t timeOut);
    // Takes down the balloon that is up. Nothing when the shell has no balloons.
    void HideBalloonHint();

    bool BalloonsAvailable() const { return balloonsAvailable_; }
    // The record that goes to the shell (the one matching the shell's version).
    const NOTIFYICONDATAW& NotifyRecord() const { return balloonsAvailable_ ? recordA_ : recordB_; }

    bool HideOnMinimize = true;
    bool HideOnStartup = false;
    TWcTrayIconClicks RestoreOn = ticLeftDblClick;
    TWcTrayIconClicks PopupMenuOn = ticRightClickUp;

protected:
    void Loaded() override;

private:
    NOTIFYICONDATAW& record() { return balloonsAvailable_ ? recordA_ : recordB_; }
    void ModifyIcon();
    void PlaceIcon();
    void RemoveIcon();
    static DWORD ShellMajorVersion();

    // Record A serves shells with balloons (version 5 on); record B, filled the same way but for
    // its balloon fields, serves older ones.
    NOTIFYICONDATAW recordA_;
    NOTIFYICONDATAW recordB_;
    String hint_;
    bool enabled_ = false;
    // Lets one assignment of Enabled add the icon again although the value did not change (the
    // shell forgot its icons when it restarted).
    bool forceAdd_ = false;
    bool balloonsAvailable_ = false;
};
