#pragma once
// System metrics, system parameters, monitors and the platform's fixed answers.
//
// The fixed answers (version 6.1, themes off, composition off, layered windows available, full
// window dragging, 32-bit screen, one monitor) are each one field of PlatformSettings, which tests
// change to reach the other branches of the code that asks.
//
// Threads: read from any thread; tests change the settings before starting other threads.

#include <string>
#include <vector>

#include "platform/win/Gdi.h"
#include "platform/win/WinUser.h"

struct NONCLIENTMETRICS {
    UINT cbSize = sizeof(NONCLIENTMETRICS);
    int iBorderWidth = 1;
    int iScrollWidth = 17;
    int iScrollHeight = 17;
    int iCaptionWidth = 18;
    int iCaptionHeight = 18;
    LOGFONT lfCaptionFont;
    int iSmCaptionWidth = 12;
    int iSmCaptionHeight = 14;
    LOGFONT lfSmCaptionFont;
    int iMenuWidth = 18;
    int iMenuHeight = 18;
    LOGFONT lfMenuFont;
    LOGFONT lfStatusFont;
    LOGFONT lfMessageFont;
};

namespace win {

struct MonitorSettings {
    RECT bounds;
    RECT workArea;
};

struct PlatformSettings {
    DWORD majorVersion = 6;
    DWORD minorVersion = 1;
    DWORD buildNumber = 7601;
    bool themesEnabled = false;
    bool compositionEnabled = false;
    bool layeredAvailable = true;
    bool dragFullWindows = true;
    bool debuggerPresent = false;
    bool wow64 = false;
    bool taskbarPresent = false;
    // Minimised top-level windows lie out of sight, where a shell's task bar keeps them; with
    // nothing to keep them (a display without a window manager) they show as their captions along
    // the bottom of the work area, from which they are restored.
    bool minimizedCaptionsShown = false;
    int screenBitsPerPixel = 32;
    bool animations = true;
    bool tooltipAnimation = true;
    bool tooltipFade = true;
    UINT wheelScrollLines = 3;
    UINT doubleClickTime = 500;
    // The face of menu texts (tests choose the fixed-metric face for exact layouts).
    std::string menuFontFace = "Tahoma";
    // The face of message texts (the system's message font), likewise.
    std::string messageFontFace = "Tahoma";
    // The names a display's window managers and task bars know the program's windows by (X's
    // WM_CLASS): its instance name and its class. Empty: the name the program was started by,
    // and that name capitalised.
    std::string programName;
    std::string programClass;
    // The first monitor is the primary one.
    std::vector<MonitorSettings> monitors{{Rect(0, 0, 1280, 1024), Rect(0, 0, 1280, 1024)}};
};

// The settings in force.
PlatformSettings& platformSettings();

// Restores the defaults when it goes out of scope (tests).
class ScopedPlatformSettings {
public:
    ScopedPlatformSettings() : saved_(platformSettings()) {}
    ~ScopedPlatformSettings() { platformSettings() = saved_; }
    ScopedPlatformSettings(const ScopedPlatformSettings&) = delete;
    ScopedPlatformSettings& operator=(const ScopedPlatformSettings&) = delete;
    PlatformSettings* operator->() { return &platformSettings(); }

private:
    PlatformSettings saved_;
};

// The union of the monitors' bounds.
RECT virtualScreenRect();
RECT primaryWorkArea();

} // namespace win
