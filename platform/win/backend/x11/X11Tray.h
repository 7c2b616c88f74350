#pragma once
// The X11 backend's notification area: each icon is a small X window of ours that the display's
// system tray (the selection owner of _NET_SYSTEM_TRAY_S<screen>) embeds (XEmbed), painted with
// the icon over the tray's background, and the icon's tip is an override-redirect window below
// it while the pointer rests on the icon. Without a tray the icons are only kept, until one
// appears. No X headers here.
//
// Threads: the backend's display lock guards every X call. iconChanged, iconRemoved and the
// queries may be called from any thread without it; takeEvent under it on the user-interface
// thread; paint on the user-interface thread without it (it draws with GDI between its X calls).

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/win/Backend.h"

struct _XDisplay;
union _XEvent;

namespace win {

class X11Tray {
public:
    X11Tray(_XDisplay* display, std::recursive_mutex& displayMutex);
    // Takes the icon and tip windows down; under the display lock.
    ~X11Tray();
    X11Tray(const X11Tray&) = delete;
    X11Tray& operator=(const X11Tray&) = delete;

    void iconChanged(const NotifyIconView& view);
    void iconRemoved(HWND owner, UINT id);
    // The icon's window once the tray shows it; the tip's window while it is shown.
    unsigned long xwindowOf(HWND owner, UINT id);
    unsigned long tipXWindow();
    // Where the tray shows the icon on the screen; false while it does not show it.
    bool placeOf(HWND owner, UINT id, RECT& place);

    // The mouse on an icon, to be posted to its owner as the callback message.
    struct Mouse {
        HWND owner = nullptr;
        UINT id = 0;
        UINT callbackMessage = 0;
        UINT message = 0;  // WM_MOUSEMOVE, WM_xBUTTONDOWN, ...UP, ...DBLCLK
    };
    enum class Event { Other, Taken, TrayAppeared, TrayGone };
    // Takes the events of the tray, of the root window's tray announcements and of our own
    // windows; the mouse on an icon comes out in `mouse`. On TrayAppeared every icon has been
    // forgotten, as the new tray holds none of them; on TrayGone the icons are kept, shown
    // nowhere, until the next tray.
    Event takeEvent(const _XEvent& event, std::optional<Mouse>& mouse);
    // Whether icons or the tip wait to be painted (under the display lock).
    bool paintWaiting() const;
    void paint();

private:
    using Key = std::pair<HWND, UINT>;
    using SharedIcon = std::shared_ptr<std::remove_pointer_t<HICON>>;

    // One icon, docked in the tray while `xwindow` is set.
    struct Icon {
        UINT callbackMessage = 0;
        SharedIcon icon;  // our copy: the program may destroy its own after handing it over
        std::string tip;
        unsigned long xwindow = 0;
        bool mapped = false;  // shown by the tray
        int width = 0;
        int height = 0;
        // The last press, to tell a double click.
        unsigned long lastDownTime = 0;
        unsigned int lastDownButton = 0;
        POINT lastDownPoint{0, 0};
        bool lastWasDoubleClick = false;
    };

    void watchTray(unsigned long tray);
    void dock(const Key& key, Icon& icon);
    void undock();
    void paintIcon(const Key& key);
    void hideTip();
    void showTip();

    _XDisplay* display_;
    std::recursive_mutex& mutex_;
    int screen_ = 0;
    unsigned long root_ = 0;
    unsigned long opcode_ = 0;      // _NET_SYSTEM_TRAY_OPCODE
    unsigned long xembedInfo_ = 0;  // _XEMBED_INFO
    unsigned long manager_ = 0;     // MANAGER
    unsigned long selection_ = 0;   // _NET_SYSTEM_TRAY_S<screen>
    unsigned long tray_ = 0;        // the tray's manager window; 0: no tray
    std::map<Key, Icon> icons_;
    std::map<unsigned long, Key> byXWindow_;
    std::set<Key> dirty_;
    // The tip: the icon it belongs to while the pointer is on one, and its window.
    std::optional<Key> tipFor_;
    bool tipChanged_ = false;
    unsigned long tipWindow_ = 0;
    bool tipShown_ = false;
};

} // namespace win
