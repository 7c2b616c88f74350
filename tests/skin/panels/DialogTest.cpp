// The library's message and input boxes and picture dialogs: what the system message box is asked
// to show (recorded), what comes back, and the help button's topic.

#include <gtest/gtest.h>

#include "platform/controls/MessageBox.h"
#include "platform/win/ModalLoop.h"
#include "platform/controls/ComCtl.h"
#include "skin/controls/vDialogs.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vnDials.h"
#include "tests/skin/dialogs/DialogSkin.h"
#include "tests/skin/panels/PanelSkin.h"

namespace paneltest {
namespace {

// Drives the message, input and picture dialogs and compares what they asked to show with what
// their callers got back. Most tests put message boxes in recorded mode, where a callback can
// supply the answer, then take the records in call order and compare them with a table. The help
// and position tests show real boxes instead, and a modal idle handler answers them by sending
// button commands while the call under test is still waiting. The input box is answered by a
// dialog script, and the picture dialogs are only asked about their properties.
class Dialogs : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // Discards records left by an earlier test, because the tests here compare the exact
        // number of boxes and index them from 0.
        controls::takeShownMessageBoxes();
    }
};

// Styles as the message box numbers them: the type's icon (warning 0x30, error 0x10, information
// 0x40, question 0x20) with the button set (OK 0, OK/Cancel 1, Abort/Retry/Ignore 2,
// Yes/No/Cancel 3, Yes/No 4, Retry/Cancel 5) and Help 0x4000.
TEST_F(Dialogs, MessageBoxShowsTheTypesCaptionIconAndButtonSet) {
    struct Case {
        const char* caption;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        const char* shownCaption;
        UINT style;
    };
    // An empty caption falls back to the type's own, while a given one wins. mtCustom has neither
    // icon nor caption, so its style is the button set alone. A single button can select a larger
    // set: mbIgnore alone gives 2, and mbAll, which matches none of the sets, gives 0. Help is
    // added on top, so the error row is 0x10 + 1 + 0x4000 = 0x4011.
    const Case cases[] = {
        {"", mtConfirmation, {mbYes, mbNo}, "Confirm", 0x20 | 4},
        {"", mtWarning, {mbOK}, "Warning", 0x30 | 0},
        {"", mtError, {mbOK, mbCancel, mbHelp}, "Error", 0x10 | 1 | 0x4000},
        {"", mtInformation, {mbYes, mbNo, mbCancel}, "Information", 0x40 | 3},
        {"", mtCustom, {mbAbort, mbRetry, mbIgnore}, "", 2},
        {"", mtCustom, {mbIgnore}, "", 2},
        {"", mtCustom, {mbRetry, mbCancel}, "", 5},
        {"", mtCustom, {mbAll}, "", 0},
        {"Own caption", mtWarning, {mbYes, mbNo}, "Own caption", 0x30 | 4},
    };
    controls::ScopedMessageBoxes recorded(controls::MessageBoxMode::Recorded);
    for (const Case& c : cases) vMessageDlg(c.caption, "Text", c.type, c.buttons, 0);
    const std::vector<controls::ShownMessageBox> shown = controls::takeShownMessageBoxes();
    // Must stop the test on a mismatch, since the loop uses the same index for both lists and
    // would read past the end of cases.
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].text, "Text") << i;
        EXPECT_EQ(shown[i].caption, cases[i].shownCaption) << i;
        EXPECT_EQ(shown[i].style, cases[i].style) << i;
        EXPECT_EQ(shown[i].owner, form->Handle()) << i;
    }
}

// The library's message shortcuts: warning and error boxes with OK (icons 0x30 and 0x10), and
// Yes/No questions (icon 0x20, buttons 4) that answer true for Yes only.
TEST_F(Dialogs, MessageShortcutsShowTheirBoxesAndAnswerYesOnly) {
    int answer = IDYES;
    // The callback captures answer by reference, so assigning IDNO further down changes the reply
    // for later boxes without a new recorder.
    controls::ScopedMessageBoxes recorded(controls::MessageBoxMode::Recorded,
                                          [&](const controls::ShownMessageBox&) { return answer; });
    ShowWarning("Careful");
    ShowError("Broken");
    // The three forms of Alert share the warning box: without an argument the text is "Alert", and
    // a number is shown as its decimal text.
    Alert();
    Alert("Look");
    Alert(-42);
    EXPECT_TRUE(DeleteRequest());
    EXPECT_TRUE(CustomRequest("Go on?"));
    answer = IDNO;
    EXPECT_FALSE(DeleteRequest());
    EXPECT_FALSE(CustomRequest("Go on?"));
    struct Expected {
        const char* text;
        const char* caption;
        UINT style;
    };
    // In call order; both questions appear twice because they are asked once with Yes and once
    // with No as the reply.
    const Expected expected[] = {
        {"Careful", "Warning", 0x30},          {"Broken", "Error", 0x10},
        {"Alert", "Warning", 0x30},            {"Look", "Warning", 0x30},
        {"-42", "Warning", 0x30},              {"Delete this item?", "Confirm", 0x20 | 4},
        {"Go on?", "Confirm", 0x20 | 4},       {"Delete this item?", "Confirm", 0x20 | 4},
        {"Go on?", "Confirm", 0x20 | 4},
    };
    const std::vector<controls::ShownMessageBox> shown = controls::takeShownMessageBoxes();
    ASSERT_EQ(shown.size(), std::size(expected));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].text, expected[i].text) << i;
        EXPECT_EQ(shown[i].caption, expected[i].caption) << i;
        EXPECT_EQ(shown[i].style, expected[i].style) << i;
    }
}

// Each question must raise one begin and one end event, disable the form while the box is up, and
// enable it again afterwards.
TEST_F(Dialogs, AnswerComesBackAndTheModalStateEndsWithTheBox) {
    int begun = 0, ended = 0;
    Application->OnModalBegin = [&](TObject*) { ++begun; };
    Application->OnModalEnd = [&](TObject*) { ++ended; };
    bool formDisabledMeanwhile = false;
    controls::ScopedMessageBoxes recorded(controls::MessageBoxMode::Recorded, [&](const controls::ShownMessageBox& box) {
        // Only the callback runs while the box is up, so the disabled form has to be observed
        // here; after the call returns it is enabled again.
        formDisabledMeanwhile = !IsWindowEnabled(form->Handle());
        return box.text == "Delete?" ? IDYES : IDNO;
    });
    EXPECT_EQ(vMessageDlg("Delete?", mtConfirmation, {mbYes, mbNo}, 0), mrYes);
    EXPECT_EQ(vMessageDlgPos("Keep?", mtConfirmation, {mbYes, mbNo}, 0, 100, 200), mrNo);
    // The handlers refer to local counters, so they must be detached before this test returns;
    // Application outlives it.
    Application->OnModalBegin = nullptr;
    Application->OnModalEnd = nullptr;
    EXPECT_EQ(begun, 2);
    EXPECT_EQ(ended, 2);
    EXPECT_TRUE(formDisabledMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));
    vShowMessage("Hello");
    vShowMessageFmt("%d items", {TVarRec(3)});
    const std::vector<controls::ShownMessageBox> shown = controls::takeShownMessageBoxes();
    // Records 0 and 1 are the two questions, so the plain messages start at index 2.
    ASSERT_EQ(shown.size(), 4u);
    // An OK box without icon and with an empty caption.
    EXPECT_EQ(shown[2].text, "Hello");
    EXPECT_EQ(shown[2].caption, "");
    EXPECT_EQ(shown[2].style, 0u);
    EXPECT_EQ(shown[3].text, "3 items");
}

// The box's Help button asks the application for the help context's topic.
TEST_F(Dialogs, HelpButtonAsksForTheContextsTopic) {
    std::vector<int> topics;
    Application->OnHelp = [&](WORD, int data, bool& callHelp) {
        topics.push_back(data);
        // Tells the application that the request is dealt with, so no help viewer is started.
        callHelp = false;
        return true;
    };
    controls::ScopedMessageBoxes shown(controls::MessageBoxMode::Shown);
    int step = 0;
    // Runs inside the box's modal loop and does nothing until the box is the active window. The
    // first pass presses Help, which leaves the box open; the next presses OK, which ends the loop
    // and lets vMessageDlg return mrOk.
    win::ScopedModalIdleHandler idle([&] {
        HWND box = GetActiveWindow();
        if (!box || box == form->Handle()) return false;
        ++step;
        SendMessage(box, WM_COMMAND, step == 1 ? IDHELP : IDOK, 0);
        return true;
    });
    EXPECT_EQ(vMessageDlg("Text", mtInformation, {mbOK, mbHelp}, 77), mrOk);
    Application->OnHelp = nullptr;
    EXPECT_EQ(topics, std::vector<int>{77});
}

// With a skin whose manager skins standard dialogs, a box asked for at (100, 200) stands there;
// the position is asked for only while that box is up.
TEST(PositionedMessageBox, StandsWhereAskedWhileSkinnedAndThePositionIsForgottenAfterwards) {
    // This test builds its own skin and desktop state instead of using the fixture, so it also has
    // to undo them at the end.
    testing_support::VirtualTime time;
    InitCommonControls();
    auto skin = std::make_unique<testskin::DialogSkin>();
    // The hook has to be in place before the box is created, or the manager would not get to skin
    // it.
    skin->manager->InstallHook();
    controls::ScopedMessageBoxes shown(controls::MessageBoxMode::Shown);
    RECT bounds{};
    POINT askedMeanwhile{0, 0};
    bool skinned = false;
    win::ScopedModalIdleHandler idle([&] {
        // No caption is passed below, so the box carries the confirmation type's default one and
        // can be found by it.
        HWND box = FindWindow(MAKEINTATOM(0x8002), "Confirm");
        if (!box) return false;
        skinned = FindFormInList(box) != nullptr;
        GetWindowRect(box, &bounds);
        // Position, skin state and bounds are all read before Yes is sent, because closing the box
        // destroys its window and sets DlgLeft and DlgTop back to -1.
        askedMeanwhile = POINT{DlgLeft, DlgTop};
        SendMessage(box, WM_COMMAND, IDYES, 0);
        return true;
    });
    EXPECT_EQ(vMessageDlgPos("Placed?", mtConfirmation, {mbYes, mbNo}, 0, 100, 200), mrYes);
    EXPECT_TRUE(skinned);
    EXPECT_EQ(bounds.Left, 100);
    EXPECT_EQ(bounds.Top, 200);
    EXPECT_EQ(askedMeanwhile.X, 100);
    EXPECT_EQ(askedMeanwhile.Y, 200);
    EXPECT_EQ(DlgLeft, -1);
    EXPECT_EQ(DlgTop, -1);
    // The hook is removed while its manager still exists; skin.reset() then destroys the skin.
    skin->manager->UnInstallHook();
    ClearMnuArray();
    skin.reset();
    testing_support::resetDesktop();
}

TEST_F(Dialogs, InputBoxGivesTheDefaultAfterCancel) {
    struct Case {
        int result;
        String entered;
        String expected;
    };
    // Both cases enter the same text and differ only in the result, so getting "default" back
    // shows that a cancelled entry is dropped.
    for (const Case& c : {Case{mrOk, "typed", "typed"}, Case{mrCancel, "typed", "default"}}) {
        vcl::ScopedDialogScript script([&](const vcl::DialogRequest& request) {
            // These checks run inside the script, while vInputBox is waiting, and confirm that the
            // default is also offered as the initial value.
            EXPECT_EQ(request.kind, "input");
            EXPECT_EQ(request.caption, "Name");
            EXPECT_EQ(request.text, "Your name:");
            EXPECT_EQ(request.value, "default");
            vcl::DialogAnswer answer;
            answer.result = c.result;
            answer.value = c.entered;
            return answer;
        });
        EXPECT_EQ(vInputBox("Name", "Your name:", "default"), c.expected);
    }
}

// A new picture dialog starts with the filter from GraphicFilter() and reports it as not stored;
// assigning a different one makes it stored.
TEST_F(Dialogs, PictureDialogsStoreOnlyAChangedFilter) {
    Owned<TvOpenPictureDialog> open{new TvOpenPictureDialog(nullptr)};
    Owned<TvSavePictureDialog> save{new TvSavePictureDialog(nullptr)};
    EXPECT_EQ(open->Filter(), GraphicFilter());
    EXPECT_FALSE(open->IsFilterStored());
    EXPECT_FALSE(save->IsFilterStored());
    open->SetFilter("Bitmaps|*.bmp");
    save->SetFilter("Bitmaps|*.bmp");
    EXPECT_TRUE(open->IsFilterStored());
    EXPECT_TRUE(save->IsFilterStored());
    // The plain open dialog is checked only for its initial ZipShowing value.
    Owned<TvOpenDialog> plain{new TvOpenDialog(nullptr)};
    EXPECT_EQ(plain->ZipShowing, zsAsFolder);
}

}  // namespace
}  // namespace paneltest
