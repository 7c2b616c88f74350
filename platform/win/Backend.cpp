// Choice of the backend in force.

#include "platform/win/Backend.h"

#include "platform/rtl/ErrorOutput.h"
#include "platform/win/Damage.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

namespace win {

namespace {

// Holds the one backend of the process, chosen from the environment on first use and replaceable
// through installBackend, and the two hooks by which the shell hears of the notification area
// coming and going. The choice falls back to the plain Backend, which shows nothing, so callers of
// backend() get an object even without a display.
std::unique_ptr<Backend> chooseBackend() {
    const char* requested = std::getenv("QUAYMOR_BACKEND");
    const std::string choice = requested ? requested : "";
    const char* display = std::getenv("DISPLAY");
    // An explicit choice wins over DISPLAY: "x11" is tried even when DISPLAY is unset, and
    // "headless" ignores it. An empty variable counts as unset.
    const bool wantX11 = choice == "x11" || (choice.empty() && display && *display);
    if (wantX11) {
        std::string whyNot;
        if (std::unique_ptr<Backend> x11 = createX11Backend(nullptr, &whyNot)) return x11;
        // Windows were asked for: the person learns why there are none before the program goes on
        // without them.
        const std::string named = display ? display : "";
        const std::string sentence =
            (named.empty() ? std::string("No X display is named (DISPLAY is not set)")
                           : "The X display \"" + named + "\" cannot be opened (" + whyNot + ")") +
            ", so the program runs without windows.";
        WriteErrorLine(sentence);
    }
    return std::make_unique<Backend>();
}

std::unique_ptr<Backend>& current() {
    // Initialised once, even if several threads arrive together; the reference returned lets
    // installBackend swap the pointer.
    static std::unique_ptr<Backend> instance = chooseBackend();
    return instance;
}

struct AreaHook {
    std::mutex mutex;
    std::function<void()> hook;

    void set(std::function<void()> replacement) {
        std::lock_guard lock(mutex);
        hook = std::move(replacement);
    }
    void run() {
        std::function<void()> taken;
        {
            std::lock_guard lock(mutex);
            // Copied under the lock but called outside it, so a hook may replace itself without
            // deadlock.
            taken = hook;
        }
        if (taken) taken();
    }
};

AreaHook& areaHook() {
    static AreaHook instance;
    return instance;
}

AreaHook& areaGoneHook() {
    static AreaHook instance;
    return instance;
}

} // namespace

void setNotifyAreaAppearedHook(std::function<void()> hook) { areaHook().set(std::move(hook)); }

void notifyAreaAppeared() {
    // The hook precedes the broadcast; otherwise icons added in answer to the message could be
    // forgotten with the old ones.
    areaHook().run();
    static const UINT taskbarCreated = RegisterWindowMessage("TaskbarCreated");
    PostMessage(HWND_BROADCAST, taskbarCreated, 0, 0);
}

void setNotifyAreaGoneHook(std::function<void()> hook) { areaGoneHook().set(std::move(hook)); }

void notifyAreaGone() { areaGoneHook().run(); }

void Backend::pumpEvents() { presentHeadless(); }

Backend& backend() { return *current(); }

std::unique_ptr<Backend> installBackend(std::unique_ptr<Backend> replacement) {
    // The caller now owns the previous backend, and references obtained from backend() live only
    // as long as it does. A null replacement installs the headless one.
    std::unique_ptr<Backend> previous = std::move(current());
    current() = replacement ? std::move(replacement) : std::make_unique<Backend>();
    return previous;
}

} // namespace win
