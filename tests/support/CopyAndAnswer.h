#pragma once
// What a person does at a modal box to pass its words on: Ctrl+C, then Return to answer it. The
// strokes come in passes of the modal loop of their own, as a person's keys come apart in time, or
// Ctrl+C comes whole in one pass, as a fast typist's or a tool's keys do.
//
// Threads: the user-interface thread, inside a modal loop.

#include <functional>

#include "platform/win/Input.h"
#include "platform/win/ModalLoop.h"

namespace testing_support {

enum class ChordTiming { Apart, InOneBatch };

// A modal loop's idle handler that types Ctrl+C (pressed, then released) and Return while
// `showing` says the box is up. `strokes` counts the strokes made: 3 when the box was still up
// for Return.
inline win::ModalIdleHandler copyThenAnswer(std::function<bool()> showing, int& strokes,
                                            ChordTiming timing = ChordTiming::Apart) {
    return [showing = std::move(showing), &strokes, timing] {
        if (strokes >= 3 || !showing()) return false;
        switch (strokes++) {
        case 0:
            win::injectKey(VK_CONTROL, true);
            win::injectKey('C', true);
            if (timing == ChordTiming::Apart) break;
            ++strokes;
            [[fallthrough]];
        case 1:
            win::injectKey('C', false);
            win::injectKey(VK_CONTROL, false);
            break;
        default:
            win::injectKey(VK_RETURN, true);
            win::injectKey(VK_RETURN, false);
            break;
        }
        return true;
    };
}

} // namespace testing_support
