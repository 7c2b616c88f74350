#pragma once
// What a person does at a modal dialog, one step each time its loop has handled the last one:
// input is routed when it is injected, so a press, its release and the keys after it are steps
// apart. Every click and key goes through the dialog's own modal loop (and the loop of a dialog it
// raises), where hit testing, capture and the window procedures route it.

#include "platform/vcl/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/ModalLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace dialogs_test {

class DialogSteps {
public:
    DialogSteps& click(TControl* control) {
        return clickAt([control] { return middleOf(control); });
    }
    // A click at a screen point worked out when the step comes (a tab, a place in a list).
    DialogSteps& clickAt(std::function<POINT()> where) {
        steps_.push_back([where] { win::injectMouseButton(win::MouseButton::Left, true, where()); });
        steps_.push_back([where] { win::injectMouseButton(win::MouseButton::Left, false, where()); });
        return *this;
    }
    DialogSteps& keys(const std::vector<int>& virtualKeys) {
        steps_.push_back([virtualKeys] {
            for (int key : virtualKeys) {
                win::injectKey(key, true);
                win::injectKey(key, false);
            }
        });
        return *this;
    }
    // `key` pressed while `modifier` (VK_MENU, VK_CONTROL, VK_SHIFT) is held.
    DialogSteps& chord(int modifier, int key) {
        steps_.push_back([modifier, key] {
            win::injectKey(modifier, true);
            win::injectKey(key, true);
            win::injectKey(key, false);
            win::injectKey(modifier, false);
        });
        return *this;
    }
    // Types digits, "-" and "." as keys, after erasing the focused edit's text (up to 12 characters).
    DialogSteps& retype(const std::string& text) {
        std::vector<int> virtualKeys{VK_END};
        for (int i = 0; i < 12; ++i) virtualKeys.push_back(VK_BACK);
        for (char c : text) virtualKeys.push_back(c == '-' ? VK_OEM_MINUS : c == '.' ? VK_OEM_PERIOD : c);
        return keys(virtualKeys);
    }
    DialogSteps& then(std::function<void()> step) {
        steps_.push_back(std::move(step));
        return *this;
    }

    // Shows `dialog` modally and runs the steps in its loop, and in the loops of the dialogs it
    // raises. A dialog still open after the last step is cancelled, and the test fails. The modal
    // result.
    int showAndAct(TCustomForm* dialog) const {
        int result = mrNone;
        actWhile(dialog, [&] { result = dialog->ShowModal(); });
        return result;
    }
    // Runs `opening`, which shows `dialog` modally (a click on the button that opens it), and the
    // steps in the dialog's loop, as showAndAct does.
    void actWhile(TCustomForm* dialog, const std::function<void()>& opening) const {
        std::size_t next = 0;
        win::ScopedModalIdleHandler idle([&] {
            if (!dialog->Visible() || dialog->ModalResult() != mrNone) return false;
            if (next == steps_.size()) {
                ADD_FAILURE() << "the dialog was left open";
                dialog->SetModalResult(mrCancel);
                return true;
            }
            steps_[next++]();
            return true;
        });
        opening();
    }

private:
    static POINT middleOf(TControl* control) {
        return control->ClientToScreen(TPoint(control->Width() / 2, control->Height() / 2));
    }
    std::vector<std::function<void()>> steps_;
};

} // namespace dialogs_test
