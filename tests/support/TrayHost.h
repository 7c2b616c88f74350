#pragma once
// A system-tray host (the Debian package trayer) on a test's private X server, for the
// notification area's tests. Stopped, and waited for, at the latest when it is destroyed.

#include <string>

namespace testing_support {

class TrayHost {
public:
    TrayHost() = default;
    ~TrayHost() { stop(); }
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    static bool installed();
    // Starts the host on `display`, as a panel at the top of the screen, at its left or right
    // end (`align` "left" or "right"); it takes the tray selection shortly after.
    bool start(const std::string& display, const std::string& align = "left");
    void stop();

private:
    int pid_ = 0;
};

} // namespace testing_support
