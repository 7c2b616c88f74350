#pragma once
// Drives a menu loop from a test: each time the loop waits for input, the next step runs (one
// input event, or a look at the screen). A loop still running when the steps are spent is ended
// with EndMenu and the script reports that it overran.

#include <functional>
#include <utility>
#include <vector>

#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/ModalLoop.h"

namespace menu_tests {

class MenuScript {
public:
    explicit MenuScript(std::vector<std::function<void()>> steps)
        : steps_(std::move(steps)), handler_([this] { return next(); }) {}

    bool overran() const { return overran_; }
    std::size_t done() const { return index_; }

    static std::function<void()> move(POINT at) {
        return [at] { win::injectMouseMove(at); };
    }
    static std::function<void()> press(POINT at, win::MouseButton button = win::MouseButton::Left) {
        return [at, button] { win::injectMouseButton(button, true, at); };
    }
    static std::function<void()> release(POINT at, win::MouseButton button = win::MouseButton::Left) {
        return [at, button] { win::injectMouseButton(button, false, at); };
    }
    // A key stroke is two steps: down, then up.
    static void key(std::vector<std::function<void()>>& steps, int virtualKey) {
        steps.push_back([virtualKey] { win::injectKey(virtualKey, true); });
        steps.push_back([virtualKey] { win::injectKey(virtualKey, false); });
    }

private:
    bool next() {
        if (index_ < steps_.size()) {
            steps_[index_++]();
            return true;
        }
        overran_ = true;
        EndMenu();
        return true;
    }

    std::vector<std::function<void()>> steps_;
    std::size_t index_ = 0;
    bool overran_ = false;
    win::ScopedModalIdleHandler handler_;
};

} // namespace menu_tests
