// Escape and Return on a dropped-down list of the settings dialog, pressed as a person presses
// them: every click and key goes through the dialog's own modal loop, where the form's cancel
// button hears the keys it may take. The list closes; the dialog stays open and keeps what was
// entered before, which OK then saves. Alt+Down and Alt+Up drop and close the list from the
// keyboard, as F4 does.

#include "DialogFixture.h"
#include "DialogSteps.h"

#include <string>
#include <vector>

namespace {

using dialogs_test::DialogSteps;

class DroppedListKeys : public dialogs_test::DialogFixture {
protected:
    // No local UDP port is stored: the edit starts empty and takes the typed one.
    void SetUp() override {
        DialogFixture::SetUp();
        settings_test::runSqliteTool(path, "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('TCP_CONFIG','good.host',4001);"
                                           "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('SERIAL_CONFIG','COM2',38400);");
    }

    int showAndAct(const DialogSteps& person) { return person.showAndAct(config); }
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

// From the keyboard alone: Alt+Down drops the baud rates, Down highlights the next rate and Alt+Up
// closes the list with it; Alt+Down closes a dropped list as well. The dialog stays open and OK
// saves the rate chosen last.
TEST_F(DroppedListKeys, AltDownAndAltUpDropAndCloseTheListAsF4Does) {
    DialogSteps person;
    person.click(config->edtLocalPort).keys({'1', '0', '1', '2', '0'});
    person.keys({VK_TAB}).keys({VK_TAB}).then([this] { ASSERT_TRUE(config->cboxBaudRate->Focused()); });
    for (const int closer : {VK_UP, VK_DOWN}) {
        person.chord(VK_MENU, VK_DOWN).then([this, closer] {
            EXPECT_TRUE(config->cboxBaudRate->DroppedDown()) << "Alt+Down drops the list, before Alt+" << closer;
        });
        person.keys({VK_DOWN}).chord(VK_MENU, closer).then([this] { expectOpenWithTheEdit(); });
    }
    person.then([this] { EXPECT_EQ(config->cboxBaudRate->Text(), "115200"); });
    person.click(config->bntOK);
    EXPECT_EQ(showAndAct(person), mrOk);
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(stored("UDP_CONFIG"), std::vector<std::string>{"10120"});
    EXPECT_EQ(stored("SERIAL_CONFIG"), std::vector<std::string>{"115200"});
}

} // namespace
