#pragma once
// Presenting top-level windows on their X windows, sending the server only what changed since
// the last present (Damage.h): the parts that moved are moved on the server (XCopyArea), and the
// damaged areas are composed and put, through shared memory (MIT-SHM) where the server can reach
// this process's memory, else through the connection (XPutImage). A window whose look is cut and
// blended from its whole picture is composed whole and adapted by the backend before it is sent.
//
// Threads: the backend's user-interface thread, which holds the backend's lock of the display.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/win/WinUser.h"

// After our own headers: Xlib defines macros (None, Bool) that would clash with them.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

namespace win {

// Where a window is presented: its X window, the visual and depth that window was made with, and
// a GC of that depth.
struct X11Drawable {
    ::Window xwindow = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
};

class X11Presenter {
public:
    explicit X11Presenter(Display* display);
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // Adapts the composed pixels of a window sent whole (its width and height given) before they
    // go out.
    using WholeAdapter = std::function<void(std::vector<std::uint32_t>& pixels, int width, int height)>;

    // Sends `target` what changed of `hwnd` since its last present; with `adaptWhole`, the whole
    // window whenever anything changed. True when something was sent; the pixels have reached
    // the server when it returns.
    bool present(HWND hwnd, const X11Drawable& target, const WholeAdapter& adaptWhole);
    // Whether the server reads the pixels from shared memory.
    bool sharesMemory() const { return segment_.shmaddr != nullptr; }

private:
    // Puts `pixels` (rows of `area`'s width) at `area` of the target; false when nothing went.
    bool put(const X11Drawable& target, const RECT& area, std::uint32_t* pixels);
    // The shared segment holds at least `bytes`, attached on the server; false when the server
    // cannot use one.
    bool sharedRoom(std::size_t bytes);
    void releaseSegment();

    Display* display_;
    bool shmOffered_ = false;
    XShmSegmentInfo segment_{};
    std::size_t segmentBytes_ = 0;
    std::size_t segmentUsed_ = 0;  // bytes of the present under way
    // Composed pixels, kept from one present to the next: a window repainted again and again
    // neither takes nor touches fresh memory each time.
    std::vector<std::uint32_t> pixels_;
};

} // namespace win
