#pragma once
// A station for the harnesses that feed the main window: a window on a virtual clock in a
// folder of its own, whose params.db names two forwarding destinations on this machine (one
// taking everything, one with an area box, a type mask and a minimum interval), with the
// monitor shown and the station's position known, so that every step of the road runs.

#include "core/main.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Clock.h"

#include <memory>
#include <string_view>

namespace fuzz {

class Station {
public:
    Station();
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    TfrmMain& window() { return *window_; }
    // Lets the station forget the previous input: the time of its longest window passes (the
    // duplicate filter, the vessel list and the forwarder's records expire), the statistics are
    // cleared and the parser, the message text and the line buffer emptied.
    void startAfresh();
    void advanceSeconds(int seconds);

private:
    rtl::ScopedVirtualClock clock_;
    ScratchFolder folder_{"station"};
    std::unique_ptr<TfrmMain> window_;
};

// The harness's one station, made by openStation (with the window system prepared) and kept until
// closeStationAtExitAfter has run `warmUp`, one ordinary input, and arranged its closing at exit.
Station& openStation();
Station& station();
void closeStationAtExitAfter(std::string_view warmUpInput);

} // namespace fuzz
