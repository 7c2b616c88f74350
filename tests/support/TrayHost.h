#pragma once
// A system-tray host on a test's private X server, for the notification area's tests: trayer
// (the Debian package trayer), or Xfce's panel holding only its notification area (the package
// xfce4-panel), as the desktops whose window manager is xfwm4 have it. Stopped, and waited for,
// at the latest when it is destroyed.

#include <string>

namespace testing_support {

enum class TrayProgram { trayer, xfce4Panel };

class TrayHost {
public:
    explicit TrayHost(TrayProgram program = TrayProgram::trayer) : program_(program) {}
    ~TrayHost() { stop(); }
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    static bool installed(TrayProgram program = TrayProgram::trayer);
    // Starts the host on `display`, as a panel at the top of the screen, at its left or right
    // end (`align` "left" or "right"; Xfce's panel spans the screen's width); it takes the tray
    // selection shortly after. trayer marks its panel a dock for the window manager when
    // `docked` (the window manager then never gives it the focus); Xfce's panel is one.
    bool start(const std::string& display, const std::string& align = "left", bool docked = false);
    void stop();

private:
    bool startPanel(const std::string& display);

    TrayProgram program_;
    int pid_ = 0;  // Xfce's panel leads a process group of its own: it runs under its session bus
    std::string settings_;  // the panel's settings folder (XDG_CONFIG_HOME), removed when it stops
};

} // namespace testing_support
