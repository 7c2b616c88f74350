// Choice of the backend in force.

#include "platform/win/Backend.h"

#include <cstdlib>
#include <mutex>
#include <string>

namespace win {

namespace {

std::unique_ptr<Backend> chooseBackend() {
    const char* requested = std::getenv("QUAYMOR_BACKEND");
    const std::string choice = requested ? requested : "";
    const char* display = std::getenv("DISPLAY");
    const bool wantX11 = choice == "x11" || (choice.empty() && display && *display);
    if (wantX11)
        if (std::unique_ptr<Backend> x11 = createX11Backend(nullptr)) return x11;
    return std::make_unique<Backend>();
}

std::unique_ptr<Backend>& current() {
    static std::unique_ptr<Backend> instance = chooseBackend();
    return instance;
}

struct AreaHook {
    std::mutex mutex;
    std::function<void()> hook;
};

AreaHook& areaHook() {
    static AreaHook instance;
    return instance;
}

} // namespace

void setNotifyAreaAppearedHook(std::function<void()> hook) {
    AreaHook& area = areaHook();
    std::lock_guard lock(area.mutex);
    area.hook = std::move(hook);
}

void notifyAreaAppeared() {
    std::function<void()> hook;
    {
        AreaHook& area = areaHook();
        std::lock_guard lock(area.mutex);
        hook = area.hook;
    }
    if (hook) hook();
    static const UINT taskbarCreated = RegisterWindowMessage("TaskbarCreated");
    PostMessage(HWND_BROADCAST, taskbarCreated, 0, 0);
}

Backend& backend() { return *current(); }

std::unique_ptr<Backend> installBackend(std::unique_ptr<Backend> replacement) {
    std::unique_ptr<Backend> previous = std::move(current());
    current() = replacement ? std::move(replacement) : std::make_unique<Backend>();
    return previous;
}

} // namespace win
