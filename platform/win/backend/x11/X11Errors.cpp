/*
 * Routes Xlib's process-wide error callbacks through one list of watched displays. Xlib calls
 * onError with the display the error came in on: if the list holds it, the error only raises a
 * counter, otherwise it is counted apart and printed. The mutex guards the list, while the
 * counters are atomic and read without it.
 */
#include "platform/win/backend/x11/X11Errors.h"

#include "platform/rtl/ErrorOutput.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace win {

namespace {

std::mutex handlerMutex;
std::vector<Display*> watchedDisplays;  // once per watch
std::atomic<std::uint64_t> unexpectedErrors{0};
std::atomic<std::uint64_t> expectedErrors{0};

int onError(Display* display, XErrorEvent* error) {
    {
        // The lock covers the lookup and is released before the error's text is fetched and
        // written.
        std::lock_guard lock(handlerMutex);
        if (std::find(watchedDisplays.begin(), watchedDisplays.end(), display) != watchedDisplays.end()) {
            ++expectedErrors;
            return 0;
        }
    }
    ++unexpectedErrors;
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    char line[320] = {};
    std::snprintf(line, sizeof line, "X protocol error ignored: %s (request %u.%u, resource 0x%lx)", text,
                  static_cast<unsigned>(error->request_code), static_cast<unsigned>(error->minor_code),
                  static_cast<unsigned long>(error->resourceid));
    WriteErrorLine(line);
    return 0;
}

// Xlib exits the process itself if this handler returns, so the program ends here.
[[noreturn]] int onConnectionLost(Display*) {
    WriteErrorLine("The connection to the X display was lost");
    std::_Exit(EXIT_FAILURE);
}

} // namespace

void installErrorHandlers() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        XSetErrorHandler(onError);
        XSetIOErrorHandler(onConnectionLost);
    });
}

void watchErrors(Display* display, bool watch) {
    installErrorHandlers();
    std::lock_guard lock(handlerMutex);
    if (watch) {
        watchedDisplays.push_back(display);
        return;
    }
    // Takes out one entry: a display watched twice stays watched after the first undo, and one not
    // listed changes nothing.
    auto found = std::find(watchedDisplays.begin(), watchedDisplays.end(), display);
    if (found != watchedDisplays.end()) watchedDisplays.erase(found);
}

std::uint64_t unexpectedErrorCount() { return unexpectedErrors; }

std::uint64_t expectedErrorCount() { return expectedErrors; }

} // namespace win
