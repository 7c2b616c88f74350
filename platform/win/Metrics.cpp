// System metrics of the classic (unthemed) look at 96 dots per inch, and the monitors.

#include "platform/win/Metrics.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/win/WindowManager.h"

namespace win {

// Answers questions about sizes, settings, monitors and the system version from one
// PlatformSettings object, which is created on the first call and handed out by reference, so a
// change to it shows in later answers. The first monitor in its list counts as the primary one and
// supplies the screen size and the work area. Monitor lookups fall through from window to
// rectangle to point: MonitorFromWindow passes the window's rectangle to MonitorFromRect, which
// turns to MonitorFromPoint when no monitor overlaps it.
PlatformSettings& platformSettings() {
    static PlatformSettings settings;
    return settings;
}

// The left or top edge can be negative. With a primary monitor from 0 to 1920 and a second from
// -1280 to 0, the result runs from -1280 to 1920 and is 3200 wide.
RECT virtualScreenRect() {
    RECT all;
    for (const MonitorSettings& monitor : platformSettings().monitors) all = all.United(monitor.bounds);
    return all;
}

// Empty when the settings list no monitor, so the metrics derived from it start from zero.
RECT primaryWorkArea() {
    const auto& monitors = platformSettings().monitors;
    return monitors.empty() ? RECT() : monitors.front().workArea;
}

namespace {

// Monitor handles are 1-based indexes into the settings' list.
HMONITOR monitorHandle(std::size_t index) { return reinterpret_cast<HMONITOR>(index + 1); }

// Turns handle 1 back into entry 0. The shift by one keeps null free to mean no monitor; null and
// numbers past the end of the list give nullptr.
const MonitorSettings* monitorOf(HMONITOR handle) {
    const auto index = reinterpret_cast<std::uintptr_t>(handle);
    const auto& monitors = platformSettings().monitors;
    if (index == 0 || index > monitors.size()) return nullptr;
    return &monitors[index - 1];
}

// Right and Bottom lie just outside the rectangle, hence the + 1: for columns 0 to 100 exclusive,
// x = 100 is 1 away and x = -5 is 5 away. Inside, both parts are 0. The square is enough for
// comparing, so no root is taken.
long distanceSquared(const RECT& r, POINT p) {
    const long dx = p.X < r.Left ? r.Left - p.X : (p.X >= r.Right ? p.X - r.Right + 1 : 0);
    const long dy = p.Y < r.Top ? r.Top - p.Y : (p.Y >= r.Bottom ? p.Y - r.Bottom + 1 : 0);
    return dx * dx + dy * dy;
}

} // namespace

} // namespace win

using namespace win;

int GetSystemMetrics(int index) {
    const PlatformSettings& settings = platformSettings();
    const RECT primary = settings.monitors.empty() ? RECT() : settings.monitors.front().bounds;
    const RECT all = virtualScreenRect();
    const RECT work = primaryWorkArea();
    switch (index) {
    case SM_CXSCREEN: return primary.Width();
    case SM_CYSCREEN: return primary.Height();
    case SM_CXVSCROLL: return 17;
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: return 1;
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: return 3;
    case SM_CYDLGFRAME: return 3;
    case SM_CYVTHUMB: return 17;
    case SM_CXHTHUMB: return 17;
    case SM_CXICON: return 32;
    case SM_CYICON: return 32;
    case SM_CXCURSOR: return 32;
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXFULLSCREEN: return work.Width();
    // The 19 is the caption height given for SM_CYCAPTION: a work area 1040 high leaves 1021.
    case SM_CYFULLSCREEN: return work.Height() - 19;
    case SM_CYVSCROLL: return 17;
    case SM_CXHSCROLL: return 17;
    case SM_DEBUG: return 0;
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE: return 18;
    case SM_CYSIZE: return 18;
    case SM_CXFRAME: return 4;
    case SM_CYFRAME: return 4;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: return 4;
    case SM_CYDOUBLECLK: return 4;
    case SM_CXEDGE: return 2;
    case SM_CYEDGE: return 2;
    case SM_CXSMICON: return 16;
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 14;
    case SM_CXMENUSIZE: return 18;
    case SM_CYMENUSIZE: return 18;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_CXMAXTRACK: return all.Width() + 12;
    case SM_CYMAXTRACK: return all.Height() + 12;
    // A maximized window reaches past the work area by its 4-pixel frame on each side, so a width
    // of 1920 gives 1928.
    case SM_CXMAXIMIZED: return work.Width() + 8;
    case SM_CYMAXIMIZED: return work.Height() + 8;
    case SM_CXDRAG: return 4;
    case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK: return 13;
    case SM_CYMENUCHECK: return 13;
    case SM_XVIRTUALSCREEN: return all.Left;
    case SM_YVIRTUALSCREEN: return all.Top;
    case SM_CXVIRTUALSCREEN: return all.Width();
    case SM_CYVIRTUALSCREEN: return all.Height();
    case SM_CMONITORS: return static_cast<int>(settings.monitors.size());
    case SM_REMOTESESSION: return 0;
    default: return 0;
    }
}

BOOL SystemParametersInfo(UINT action, UINT, void* pvParam, UINT) {
    PlatformSettings& settings = platformSettings();
    switch (action) {
    case SPI_GETWORKAREA:
        if (!pvParam) return FALSE;
        *static_cast<RECT*>(pvParam) = primaryWorkArea();
        return TRUE;
    case SPI_GETNONCLIENTMETRICS: {
        if (!pvParam) return FALSE;
        auto* metrics = static_cast<NONCLIENTMETRICS*>(pvParam);
        *metrics = NONCLIENTMETRICS();
        // A negative lfHeight asks for a character height of 11 rather than a cell height. Every
        // font starts as Tahoma; the menu and message fonts then get their face from the settings.
        auto font = [](LOGFONT& f, LONG weight) {
            f.lfHeight = -11;
            f.lfWeight = weight;
            std::strcpy(f.lfFaceName, "Tahoma");
        };
        font(metrics->lfCaptionFont, 700);
        font(metrics->lfSmCaptionFont, 400);
        font(metrics->lfMenuFont, 400);
        // The size less one leaves room for the closing zero. strncpy fills the rest with zeros,
        // so a name shorter than "Tahoma" leaves none of its letters behind.
        std::strncpy(metrics->lfMenuFont.lfFaceName, settings.menuFontFace.c_str(), sizeof metrics->lfMenuFont.lfFaceName - 1);
        font(metrics->lfStatusFont, 400);
        font(metrics->lfMessageFont, 400);
        std::strncpy(metrics->lfMessageFont.lfFaceName, settings.messageFontFace.c_str(),
                     sizeof metrics->lfMessageFont.lfFaceName - 1);
        return TRUE;
    }
    case SPI_GETANIMATION:
        if (!pvParam) return FALSE;
        static_cast<ANIMATIONINFO*>(pvParam)->iMinAnimate = settings.animations ? 1 : 0;
        return TRUE;
    case SPI_SETANIMATION:
        if (!pvParam) return FALSE;
        // Changes the shared settings, so the next SPI_GETANIMATION reports the new value.
        settings.animations = static_cast<ANIMATIONINFO*>(pvParam)->iMinAnimate != 0;
        return TRUE;
    case SPI_GETDRAGFULLWINDOWS:
        if (!pvParam) return FALSE;
        *static_cast<BOOL*>(pvParam) = settings.dragFullWindows ? TRUE : FALSE;
        return TRUE;
    case SPI_GETWHEELSCROLLLINES:
        if (!pvParam) return FALSE;
        *static_cast<UINT*>(pvParam) = settings.wheelScrollLines;
        return TRUE;
    case SPI_GETTOOLTIPANIMATION:
    case SPI_GETTOOLTIPFADE:
    case SPI_GETMENUANIMATION:
    case SPI_GETCOMBOBOXANIMATION:
        // Only the tooltip fade has a setting of its own; tooltip, menu and combo box animation
        // all report tooltipAnimation.
        if (!pvParam) return FALSE;
        *static_cast<BOOL*>(pvParam) =
            (action == SPI_GETTOOLTIPFADE ? settings.tooltipFade : settings.tooltipAnimation) ? TRUE : FALSE;
        return TRUE;
    case SPI_GETFLATMENU:
    case SPI_GETKEYBOARDCUES:
        if (!pvParam) return FALSE;
        *static_cast<BOOL*>(pvParam) = FALSE;
        return TRUE;
    default:
        return FALSE;
    }
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    const auto& monitors = platformSettings().monitors;
    std::size_t nearest = 0;
    long best = std::numeric_limits<long>::max();
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        // A monitor that contains the point wins whatever the flags say; they matter only for a
        // point outside all monitors.
        if (monitors[i].bounds.Contains(point)) return monitorHandle(i);
        const long d = distanceSquared(monitors[i].bounds, point);
        // The strict comparison keeps the earlier monitor when two are equally near.
        if (d < best) { best = d; nearest = i; }
    }
    if (monitors.empty() || flags == MONITOR_DEFAULTTONULL) return nullptr;
    return monitorHandle(flags == MONITOR_DEFAULTTOPRIMARY ? 0 : nearest);
}

// The monitor sharing the largest area wins, the earlier one on a tie. For monitors at 0 to 1920
// and 1920 to 3840, a rectangle from 1800 to 2100 that is 100 high shares 12000 with the first and
// 18000 with the second, so the second is chosen.
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    if (!rect) return nullptr;
    const auto& monitors = platformSettings().monitors;
    std::size_t bestIndex = 0;
    long bestArea = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const RECT common = monitors[i].bounds.Intersected(*rect);
        const long area = static_cast<long>(common.Width()) * common.Height();
        if (area > bestArea) { bestArea = area; bestIndex = i; }
    }
    if (bestArea > 0) return monitorHandle(bestIndex);
    // Without any shared area the middle of the rectangle stands for it, and the flags decide as
    // they do for a point.
    return MonitorFromPoint(POINT{(rect->Left + rect->Right) / 2, (rect->Top + rect->Bottom) / 2}, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT rect;
    // A window without a rectangle has no position to compare, so the answer is the primary
    // monitor unless the caller asked for null.
    if (!GetWindowRect(hwnd, &rect)) return flags == MONITOR_DEFAULTTONULL ? nullptr : monitorHandle(0);
    return MonitorFromRect(&rect, flags);
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
    const MonitorSettings* settings = monitorOf(monitor);
    if (!settings || !info) return FALSE;
    info->rcMonitor = settings->bounds;
    info->rcWork = settings->workArea;
    info->dwFlags = monitor == monitorHandle(0) ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC callback, LPARAM data) {
    if (!callback) return FALSE;
    // A copy of the list, so that a callback that changes the settings does not disturb the loop.
    const auto monitors = platformSettings().monitors;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        RECT area = monitors[i].bounds;
        if (clip) {
            area = area.Intersected(*clip);
            // With a clip rectangle, monitors outside it are passed over, and the callback gets
            // only the shared part of the others.
            if (area.IsEmpty()) continue;
        }
        // A callback that returns FALSE ends the enumeration, and the caller sees FALSE as well.
        if (!callback(monitorHandle(i), dc, &area, data)) return FALSE;
    }
    return TRUE;
}

BOOL GetVersionEx(OSVERSIONINFO* info) {
    if (!info) return FALSE;
    const PlatformSettings& settings = platformSettings();
    // The version numbers come from the settings, while the service pack text below is fixed and
    // does not follow them.
    info->dwMajorVersion = settings.majorVersion;
    info->dwMinorVersion = settings.minorVersion;
    info->dwBuildNumber = settings.buildNumber;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::strcpy(info->szCSDVersion, "Service Pack 1");
    return TRUE;
}
