// Escape and Return on a dropped-down list of the settings dialog, pressed as a person presses
// them: every click and key goes through the dialog's own modal loop, where the form's cancel
// button hears the keys it may take. The list closes; the dialog stays open and keeps what was
// entered before, which OK then saves.

#include "DialogFixture.h"

#include "platform/win/Input.h"
#include "platform/win/ModalLoop.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// What a person does at the dialog, one step each time its loop has handled the last one: input
// is routed when it is injected, so a press, its release and the keys after it are steps apart.
class DialogSteps {
public:
    DialogSteps& click(TControl* control) {
        steps_.push_back([control] { win::injectMouseButton(win::MouseButton::Left, true, middleOf(control)); });
        steps_.push_back([control] { win::injectMouseButton(win::MouseButton::Left, false, middleOf(control)); });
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
    DialogSteps& then(std::function<void()> step) {
        steps_.push_back(std::move(step));
        return *this;
    }
    const std::vector<std::function<void()>>& steps() const { return steps_; }

private:
    static POINT middleOf(TControl* control) {
        return control->ClientToScreen(TPoint(control->Width() / 2, control->Height() / 2));
    }
    std::vector<std::function<void()>> steps_;
};

class DroppedListKeys : public dialogs_test::DialogFixture {
protected:
    // No local UDP port is stored: the edit starts empty and takes the typed one.
    void SetUp() override {
        DialogFixture::SetUp();
        settings_test::runSqliteTool(path, "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('TCP_CONFIG','good.host',4001);"
                                           "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('SERIAL_CONFIG','COM2',38400);");
    }

    // Shows the dialog modally and runs the person's steps in its loop. A dialog still open
    // after the last step is cancelled, and the test fails. The modal result.
    int showAndAct(const DialogSteps& person) {
        const auto& steps = person.steps();
        std::size_t next = 0;
        win::ScopedModalIdleHandler idle([&] {
            if (!config->Visible() || config->ModalResult() != mrNone) return false;
            if (next == steps.size()) {
                ADD_FAILURE() << "the dialog was left open";
                config->SetModalResult(mrCancel);
                return true;
            }
            steps[next++]();
            return true;
        });
        return config->ShowModal();
    }
    // Types the local UDP port, then drops the baud rates (38400 chosen) and highlights the next,
    // 57600, with Down, and presses `key`.
    DialogSteps onTheDroppedList(int key) {
        DialogSteps person;
        person.click(config->edtLocalPort).keys({'1', '0', '1', '2', '0'}).then([this] {
            ASSERT_EQ(config->edtLocalPort->Text(), "10120");
            ASSERT_EQ(config->cboxBaudRate->Text(), "38400");
        });
        person.click(config->cboxBaudRate).then([this] { ASSERT_TRUE(config->cboxBaudRate->DroppedDown()); });
        person.keys({VK_DOWN, key});
        return person;
    }
    void expectOpenWithTheEdit() {
        EXPECT_FALSE(config->cboxBaudRate->DroppedDown());
        EXPECT_TRUE(config->Visible()) << "the dialog stays open";
        EXPECT_EQ(config->ModalResult(), mrNone);
        EXPECT_EQ(config->edtLocalPort->Text(), "10120") << "and keeps what was entered";
    }
    std::vector<std::string> stored(const std::string& name) {
        return rows("SELECT PORT FROM netconfig WHERE NAME='" + name + "'", 1);
    }
};

TEST_F(DroppedListKeys, EscapeClosesTheListAndLeavesItsChoiceAndTheDialogsEdits) {
    DialogSteps person = onTheDroppedList(VK_ESCAPE);
    person.then([this] {
        expectOpenWithTheEdit();
        EXPECT_EQ(config->cboxBaudRate->Text(), "38400") << "Escape takes nothing";
    });
    person.click(config->bntOK);
    EXPECT_EQ(showAndAct(person), mrOk);
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(stored("UDP_CONFIG"), std::vector<std::string>{"10120"});
    EXPECT_EQ(stored("SERIAL_CONFIG"), std::vector<std::string>{"38400"});
}

TEST_F(DroppedListKeys, ReturnTakesTheHighlightedItemAndLeavesTheDialogOpen) {
    DialogSteps cancelled = onTheDroppedList(VK_RETURN);
    cancelled.then([this] {
        expectOpenWithTheEdit();
        EXPECT_EQ(config->cboxBaudRate->Text(), "57600");
    });
    // With the list closed, Escape is the dialog's again: Cancel, nothing saved.
    cancelled.keys({VK_ESCAPE});
    EXPECT_EQ(showAndAct(cancelled), mrCancel);
    EXPECT_EQ(stored("SERIAL_CONFIG"), std::vector<std::string>{"38400"});

    // Shown again, the dialog loads the stored settings afresh.
    DialogSteps saved = onTheDroppedList(VK_RETURN);
    saved.then([this] { expectOpenWithTheEdit(); });
    saved.click(config->bntOK);
    EXPECT_EQ(showAndAct(saved), mrOk);
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(stored("UDP_CONFIG"), std::vector<std::string>{"10120"});
    EXPECT_EQ(stored("SERIAL_CONFIG"), std::vector<std::string>{"57600"});
}

} // namespace
