#pragma once
// Steps of a test run one at a time while a modal loop waits for input (a scroll bar tracking a
// press, say), each after the messages of the one before have been handled; from the loop's idle
// handler, for the object's lifetime.
//
// Threads: the user-interface thread of the test.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/win/ModalLoop.h"

namespace testing_support {

class IdleSteps {
public:
    explicit IdleSteps(std::vector<std::function<void()>> steps)
        : steps_(std::move(steps)), idle_([this] {
              if (next_ == steps_.size()) return false;
              steps_[next_++]();
              return true;
          }) {}
    IdleSteps(const IdleSteps&) = delete;
    IdleSteps& operator=(const IdleSteps&) = delete;
    // Every step has run.
    bool done() const { return next_ == steps_.size(); }

private:
    std::vector<std::function<void()>> steps_;
    std::size_t next_ = 0;
    win::ScopedModalIdleHandler idle_;
};

} // namespace testing_support
