#include "platform/win/backend/x11/X11Errors.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace win {

namespace {

std::mutex handlerMutex;
std::vector<Display*> watchedDisplays;  // once per watch
XErrorHandler previousHandler = nullptr;
bool installed = false;

int onError(Display* display, XErrorEvent* error) {
    XErrorHandler previous;
    {
        std::lock_guard lock(handlerMutex);
        if (std::find(watchedDisplays.begin(), watchedDisplays.end(), display) != watchedDisplays.end()) return 0;
        previous = previousHandler;
    }
    return previous ? previous(display, error) : 0;
}

} // namespace

void watchErrors(Display* display, bool watch) {
    std::lock_guard lock(handlerMutex);
    if (watch) {
        if (!installed) previousHandler = XSetErrorHandler(onError);
        installed = true;
        watchedDisplays.push_back(display);
        return;
    }
    auto found = std::find(watchedDisplays.begin(), watchedDisplays.end(), display);
    if (found != watchedDisplays.end()) watchedDisplays.erase(found);
}

} // namespace win
