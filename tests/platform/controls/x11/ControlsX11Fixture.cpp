/*
 * Watches the test's X server over a second connection, `watcher_`, separate from the one the
 * window system under test uses. SetUp opens it and asks for news of top-level windows, a helper
 * thread reads that news while the test's own thread is busy in a dialog, and the clipboard
 * helpers run xclip against the same display. The helper thread uses `watcher_` and writes
 * `mapped_` without a lock, so a test joins it before touching either.
 */
#include "tests/platform/controls/x11/ControlsX11Fixture.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/controls/NativeClasses.h"

// After the window system's headers, whose names Xlib's macros would otherwise replace.
#include <X11/Xlib.h>

void ControlsX11Test::SetUp() {
    X11Fixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    controls::RegisterNativeClasses();
    watcher_ = XOpenDisplay(serverName().c_str());
    ASSERT_NE(watcher_, nullptr);
    XSelectInput(watcher_, DefaultRootWindow(watcher_), SubstructureNotifyMask);
    // Waits until the server has handled the request above; otherwise a window mapped right away
    // could go unnoticed.
    XSync(watcher_, False);
}

void ControlsX11Test::TearDown() {
    X11Fixture::TearDown();
    // Still null when SetUp stopped early.
    if (watcher_) XCloseDisplay(watcher_);
}

std::thread ControlsX11Test::answerNextWindowWith(const std::string& keys) {
    // `keys` is captured by value because the thread outlives this call.
    return std::thread([this, keys] {
        const int connection = ConnectionNumber(watcher_);
        for (;;) {
            // Xlib may already have read events into its own queue, where poll on the socket would
            // not see them, so the queue is emptied before waiting.
            while (XPending(watcher_) > 0) {
                XEvent event;
                XNextEvent(watcher_, &event);
                if (event.type != MapNotify) continue;
                XWindowAttributes attributes;
                // A window that is already gone has no attributes, so the wait goes on.
                if (!XGetWindowAttributes(watcher_, event.xmap.window, &attributes)) continue;
                const int x = attributes.x + attributes.width / 2;
                const int y = attributes.y + attributes.height / 2;
                mapped_ = Bounds(attributes.x, attributes.y, attributes.width, attributes.height);
                xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " key " + keys);
                return;
            }
            pollfd fd{connection, POLLIN, 0};
            // Nothing appeared: the dialog's answer fails the test.
            if (poll(&fd, 1, testing_support::mustHappenWithinMs) <= 0) return;
        }
    });
}

std::string ControlsX11Test::pasteElsewhere(const std::string& target) {
    const std::string command = "DISPLAY=" + serverName() + " xclip -selection clipboard -o -t " + target + " 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        // Appends by count, so zero bytes in the data are kept.
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

void ControlsX11Test::copyElsewhere(const std::string& text) {
    const Atom clipboard = XInternAtom(watcher_, "CLIPBOARD", False);
    // Noted before xclip starts, since a change of owner is the sign that it has taken the
    // selection.
    const ::Window before = XGetSelectionOwner(watcher_, clipboard);
    const std::string command =
        "printf '%s' '" + text + "' | DISPLAY=" + serverName() + " xclip -selection clipboard -i >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (XGetSelectionOwner(watcher_, clipboard) == before && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(XGetSelectionOwner(watcher_, clipboard), before) << "xclip did not take the clipboard";
}

bool ControlsX11Test::available(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}
