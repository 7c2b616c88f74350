#pragma once
// The requests to add or remove a window's modal mark, as a window manager receives them: EWMH's
// _NET_WM_STATE client messages sent to the root of a test's private X server, read over a
// connection of its own. No X headers here.

#include <string>
#include <utility>
#include <vector>

// Xlib's display, named without its header.
struct _XDisplay;

namespace testing_support {

class ModalMarkRequests {
public:
    explicit ModalMarkRequests(const std::string& serverName);
    ~ModalMarkRequests();
    ModalMarkRequests(const ModalMarkRequests&) = delete;
    ModalMarkRequests& operator=(const ModalMarkRequests&) = delete;

    bool connected() const { return display_ != nullptr; }

    // A '+' for each request to mark `xwindow` modal that has come so far, a '-' for each to
    // take the mark away, in the order sent.
    std::string of(unsigned long xwindow);

private:
    _XDisplay* display_ = nullptr;
    unsigned long state_ = 0;
    unsigned long modal_ = 0;
    std::vector<std::pair<unsigned long, char>> requests_;
};

} // namespace testing_support
