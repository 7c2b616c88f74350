// The class library's standard controls over the native window classes, driven with mouse and
// keyboard input as a person would, and read back both as properties and from the windows.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/controls/ComboBoxEx.h"
#include "platform/controls/ListBox.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ComboBoxEx.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/controls/MessageBox.h"
#include "platform/win/ModalLoop.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"

using namespace testing_support;

namespace {

// Puts the class library's controls on a form and works them with injected mouse and keyboard
// input, then compares the properties with what the native windows answer to their own messages. A
// test usually places and sets up its controls first, shows the form so that the windows exist,
// and only then sends input, in screen coordinates. Handlers count or list the events in local
// variables, so each expected count is a running total unless the test resets it. The form owns
// what is placed on it, and teardown frees it before the desktop underneath goes.
class StandardControls : public DesktopFixture {
protected:
    void SetUp() override {
        form = NewObject<TForm>(Application);
        form->SetBounds(100, 100, 400, 300);
    }
    void TearDown() override {
        form->Free();
        DesktopFixture::TearDown();
    }
    // The form is both owner and parent: as owner it frees the control along with itself, so tests
    // never free one, and as parent it makes left and top count from its own client area.
    template <class T>
    T* place(int left, int top, int width, int height) {
        T* control = NewObject<T>(form);
        control->SetParent(form);
        control->SetBounds(left, top, width, height);
        return control;
    }
    // The messages that showing leaves in the queue are handled here, so that a test's first input
    // meets a form that has settled.
    void show() {
        form->Show();
        pumpMessages();
    }
    // The halves are whole numbers: a check box of 120 by 17 is clicked at (60, 8) of its own
    // area. The point is turned into screen coordinates because the injected mouse takes those.
    static TPoint centreOf(TControl* control) {
        return control->ClientToScreen(TPoint(control->Width() / 2, control->Height() / 2));
    }
    TForm* form = nullptr;
    InputInjector input;
};

TEST_F(StandardControls, ACheckBoxClickedTogglesWithTheNativeButtonAndFiresOnClickEachTime) {
    auto* box = place<TCheckBox>(10, 10, 120, 17);
    box->SetCaption("Sound levels");
    int clicks = 0;
    // Counts changes from either side: two mouse clicks bring it to 2, and the later
    // SetChecked(true), coming while the box is unchecked, to 3.
    box->OnClick = [&](TObject*) { ++clicks; };
    show();
    input.click(centreOf(box));
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(SendMessage(box->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    input.click(centreOf(box));
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(SendMessage(box->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(clicks, 2);
    // Set by the program, the check shows in the window and clicks too.
    box->SetChecked(true);
    EXPECT_EQ(SendMessage(box->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(clicks, 3);
}

TEST_F(StandardControls, RadioButtonsOfOneParentExcludeEachOther) {
    auto* serial = place<TRadioButton>(10, 10, 100, 17);
    auto* network = place<TRadioButton>(10, 30, 100, 17);
    // Checked before the form is shown, so the click on the other button has something to clear.
    // Without it the checks that serial is off would pass even if the buttons ignored each other.
    serial->SetChecked(true);
    show();
    input.click(centreOf(network));
    EXPECT_TRUE(network->Checked());
    EXPECT_FALSE(serial->Checked());
    EXPECT_EQ(SendMessage(network->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(serial->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(StandardControls, TypingInAnEditChangesTextAndFiresOnChangeOncePerKey) {
    auto* edit = place<TEdit>(10, 10, 150, 21);
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    show();
    edit->SetFocus();
    input.type("port 1");
    EXPECT_EQ(edit->Text(), "port 1");
    // One change for each of the six characters, the space included, which also leaves the caret
    // at 6. The backspace below is the seventh change.
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(edit->SelStart(), 6);
    input.key(VK_BACK);
    EXPECT_EQ(edit->Text(), "port ");
    EXPECT_EQ(changes, 7);
    // Shift+Home selects back to the start; what is typed replaces the selection.
    input.keyDown(VK_SHIFT);
    input.key(VK_HOME);
    input.keyUp(VK_SHIFT);
    // Backspace left "port " with its trailing space, hence five characters selected and not four.
    EXPECT_EQ(edit->SelLength(), 5);
    input.type("x");
    EXPECT_EQ(edit->Text(), "x");
    EXPECT_TRUE(edit->Modified());
}

TEST_F(StandardControls, AnEditsChangeReachesTheControlAsCMChangedBeforeOnChange) {
    auto* edit = place<TEdit>(10, 10, 150, 21);
    std::vector<std::string> order;
    const TWndMethod previous = edit->WindowProc;
    // Stands in front of the control's own procedure. The message is noted before it is passed on,
    // so anything the control does in answer to it lands later in the list; without passing it on
    // the control would stop working.
    edit->WindowProc = [&](TMessage& message) {
        if (message.Msg == CM_CHANGED) order.push_back("CM_CHANGED");
        previous(message);
    };
    edit->OnChange = [&](TObject*) { order.push_back("OnChange"); };
    show();
    edit->SetFocus();
    input.type("a");
    EXPECT_EQ(order, (std::vector<std::string>{"CM_CHANGED", "OnChange"}));
    // The hook refers to locals of this test, while the form and the edit live until TearDown. The
    // old procedure is put back so that the messages of their destruction do not reach variables
    // that are gone.
    edit->WindowProc = previous;
}

TEST_F(StandardControls, ADropDownListIsChosenWithTheKeyboardAndInItsOwnListWindow) {
    auto* combo = place<TComboBox>(10, 10, 120, 21);
    combo->SetStyle(csDropDownList);
    for (const char* port : {"COM1", "COM2", "COM3"}) combo->Items()->Add(port);
    int changes = 0, closeUps = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    combo->OnCloseUp = [&](TObject*) { ++closeUps; };
    show();
    combo->SetFocus();
    // Nothing is chosen yet, so the first Down goes to item 0 with the list still closed.
    input.key(VK_DOWN);
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(combo->Text(), "COM1");
    EXPECT_EQ(changes, 1);

    combo->SetDroppedDown(true);
    pumpMessages();
    HWND list = combo->ListHandle();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(GetClassNameString(list), "ComboLBox");
    // A top-level window of its own, not a child of the combo box.
    EXPECT_EQ(GetAncestor(list, GA_PARENT), GetDesktopWindow());
    const int itemHeight = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    // The middle of the third row, index 2, in the list's client area: with rows 16 high, y is 2 *
    // 16 + 8 = 40, inside the row from 32 to 48. This relies on the list not being scrolled.
    POINT third{5, 2 * itemHeight + itemHeight / 2};
    ClientToScreen(list, &third);
    input.click(third);
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), "COM3");
    // One change from the Down key and one from the click. The key never opened the list, so there
    // is a single close-up.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(closeUps, 1);
}

TEST_F(StandardControls, TabMovesThroughTheControlsAndEnterAndEscapePressTheDefaultAndCancelButtons) {
    // Tab order follows the order in which the controls are placed: host, port, ok, cancel.
    // Placing them differently would send the Tab below elsewhere.
    auto* host = place<TEdit>(10, 10, 150, 21);
    auto* port = place<TEdit>(10, 40, 150, 21);
    auto* ok = place<TButton>(10, 80, 75, 25);
    auto* cancel = place<TButton>(90, 80, 75, 25);
    ok->SetDefault(true);
    cancel->SetCancel(true);
    // A click on a button with a modal result hands that result to its form. The form is shown
    // without ShowModal here, so no loop takes the value and the test can read it.
    ok->SetModalResult(mrOk);
    cancel->SetModalResult(mrCancel);
    int okClicks = 0, cancelClicks = 0;
    ok->OnClick = [&](TObject*) { ++okClicks; };
    cancel->OnClick = [&](TObject*) { ++cancelClicks; };
    show();
    host->SetFocus();
    // Keys go through the application's loop, which offers them to the form first.
    InputInjector keys(false);
    // Sends one key action and lets the application handle it before the next. Taking the action
    // as a member pointer lets Shift be held down across a separate Tab.
    auto press = [&](void (InputInjector::*action)(int), int key) {
        (keys.*action)(key);
        Application->ProcessMessages();
    };
    press(&InputInjector::key, VK_TAB);
    EXPECT_TRUE(port->Focused());
    // The focus is in the port edit, not on a button, so this click can only come from the form
    // finding its default button. Escape finds the cancel button in the same way.
    press(&InputInjector::key, VK_RETURN);
    EXPECT_EQ(okClicks, 1);
    EXPECT_EQ(form->ModalResult(), mrOk);
    press(&InputInjector::key, VK_ESCAPE);
    EXPECT_EQ(cancelClicks, 1);
    EXPECT_EQ(form->ModalResult(), mrCancel);
    // Shift+Tab goes back.
    press(&InputInjector::keyDown, VK_SHIFT);
    press(&InputInjector::key, VK_TAB);
    press(&InputInjector::keyUp, VK_SHIFT);
    EXPECT_TRUE(host->Focused());
}

TEST_F(StandardControls, AScrollBarMovesBySmallAndLargeChangesOfItsArrowsAndPages) {
    auto* bar = place<TScrollBar>(10, 10, 200, 17);
    bar->SetParams(0, 0, 100);
    bar->SetSmallChange(5);
    bar->SetLargeChange(20);
    int changes = 0;
    bar->OnChange = [&](TObject*) { ++changes; };
    show();
    // The bar tracks each press until the button comes up.
    POINT at{};
    // A press does not return until the bar's tracking loop ends, so the release has to come from
    // inside that loop, when it runs idle. The point is assigned to the shared variable while the
    // argument of press is evaluated, so the release happens where the press did.
    win::ScopedModalIdleHandler release([&] {
        input.release(at);
        return true;
    });
    // The right arrow is a square of the bar's height at its right end: 200 - 17 / 2 = 192.
    input.press(at = bar->ClientToScreen(TPoint(192, 8)));
    EXPECT_EQ(bar->Position(), 5);
    // Between thumb and right arrow lies the page to the right.
    input.press(at = bar->ClientToScreen(TPoint(170, 8)));
    // The small change left the bar at 5, and the large change of 20 takes it to 25. The arrow
    // begins at 200 - 17 = 183, so x = 170 falls just short of it, with the thumb still far to the
    // left.
    EXPECT_EQ(bar->Position(), 25);
    EXPECT_EQ(changes, 2);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    GetScrollInfo(bar->Handle(), SB_CTL, &info);
    EXPECT_EQ(info.nPos, 25);
}

TEST_F(StandardControls, AMemosLinesAndTextFollowEachOther) {
    auto* memo = place<TMemo>(10, 10, 200, 100);
    show();
    memo->Lines()->Add("!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*23");
    memo->Lines()->Add("second");
    EXPECT_EQ(SendMessage(memo->Handle(), EM_GETLINECOUNT, 0, 0), 3);  // two lines and the empty last one
    memo->SetFocus();
    // Puts the caret before the first character, so the x lands at the front of the first line.
    SendMessage(memo->Handle(), EM_SETSEL, 0, 0);
    input.type("x");
    // The window counts three lines, but the empty one after the last line break is not an entry
    // of Lines.
    ASSERT_EQ(memo->Lines()->Count(), 2);
    EXPECT_EQ(memo->Lines()->Strings(0).substr(0, 8), "x!AIVDM,");
}

// Text added in the window is read when the memo's Text or Lines are next asked for, and a text
// set afterwards is set in the window, whatever the memo last read from it.
TEST_F(StandardControls, AMemoFollowsTextAddedInItsWindowAndIsEmptiedAfterIt) {
    auto* memo = place<TMemo>(10, 10, 200, 100);
    show();
    int changes = 0;
    memo->OnChange = [&](TObject*) { ++changes; };
    memo->Lines()->Add("first");
    // Writes straight into the window, past the memo's properties. A selection starting beyond the
    // end is cut back to the end, so 1000 means "append" for texts as short as these.
    const auto add = [&](const char* text) {
        SendMessage(memo->Handle(), EM_SETSEL, 1000, 1000);
        SendMessage(memo->Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
    };
    // Adding the first line may have counted already; only the two changes made in the window are
    // wanted.
    changes = 0;
    add("\r\nsecond");
    add("\r\nthird");
    EXPECT_EQ(changes, 2) << "OnChange for each change";
    EXPECT_EQ(memo->Text(), "first\r\nsecond\r\nthird");
    ASSERT_EQ(memo->Lines()->Count(), 3);
    EXPECT_EQ(memo->Lines()->Strings(2), "third");
    memo->Clear();
    add("x");
    memo->Clear();
    // Asks the window itself, since reading Text would go through the memo, whose idea of the
    // content is what is being tested.
    EXPECT_EQ(GetWindowTextString(memo->Handle()), "") << "emptied though the memo had not read the x";
    EXPECT_EQ(memo->Lines()->Count(), 0);
}

TEST_F(StandardControls, AMaskedEditTakesOnlyWhatItsMaskAllowsAndSkipsTheLiterals) {
    struct Case {
        const char* mask;
        const char* typed;
        const char* editText;
        const char* text;
    };
    // A mask has three fields: the pattern, whether Text keeps the literals (1) or drops them (0),
    // and the character shown for an empty place. So "1203" in the second case shows as
    // "12/03/____", while Text is "1203" and four spaces, without slashes. In the third, > turns
    // ab into AB and the space is a literal that typing steps over.
    const Case cases[] = {
        {"!99/99/0000;1;_", "12031999", "12/03/1999", "12/03/1999"},
        {"!99/99/0000;0;_", "1203", "12/03/____", "1203    "},
        {">LL 000;1;*", "ab1", "AB 1**", "AB 1  "},
        {"000;1;_", "1x2", "12_", "12 "},  // the letter is refused with a beep
    };
    auto* edit = place<TMaskEdit>(10, 10, 150, 21);
    show();
    for (const Case& c : cases) {
        edit->SetEditMask(c.mask);
        edit->SetTextProperty("");
        edit->SetFocus();
        SendMessage(edit->Handle(), EM_SETSEL, 0, 0);
        // Beeps are taken away before each case is typed, so the count after the loop is that of
        // the last case alone. The case with the refused letter has to stay last.
        controls::takeBeeps();
        input.type(c.typed);
        EXPECT_EQ(edit->EditText(), c.editText) << c.mask;
        EXPECT_EQ(edit->Text(), c.text) << c.mask;
    }
    EXPECT_EQ(controls::takeBeeps().size(), 1u);
    // A required place left empty fails validation.
    edit->SetEditMask("000;1;_");
    edit->SetTextProperty("12");
    // A 0 in the mask is a digit that must be there, and "12" fills only two of the three places.
    // A 9 would have let the place stay empty.
    EXPECT_THROW(edit->ValidateEdit(), EDBEditError);
    edit->SetTextProperty("123");
    EXPECT_NO_THROW(edit->ValidateEdit());
}

TEST_F(StandardControls, AnExtendedComboBoxGivesItsWindowEachItemWithItsImages) {
    auto* combo = place<TComboBoxEx>(10, 10, 150, 21);
    // The numbers after the caption are image, selected image, overlay image and indent. The two
    // items differ in image, selected image and indent, so an answer taken from the wrong item
    // shows up below.
    combo->ItemsEx()->AddItem("Class A", 0, 1, -1, 0);
    combo->ItemsEx()->AddItem("Class B", 2, 3, -1, 1);
    show();
    // The window runs the extended combo box's class, around a combo box of its own.
    const auto inner = reinterpret_cast<HWND>(SendMessage(combo->Handle(), CBEM_GETCOMBOCONTROL, 0, 0));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(GetParent(inner), combo->Handle());
    EXPECT_EQ(GetClassNameString(inner), "ComboBox");
    // The scroll bar of the style is the inner combo box's list's: the control shows none itself.
    EXPECT_EQ(GetWindowLongPtr(combo->Handle(), GWL_STYLE) & WS_VSCROLL, 0);
    EXPECT_EQ(combo->ClientWidth(), combo->Width());
    EXPECT_EQ(SendMessage(combo->Handle(), CB_GETCOUNT, 0, 0), 2);
    char caption[32] = {};
    COMBOBOXEXITEM item;
    // Only the fields named in the mask are filled in. The text is copied to the caller's buffer,
    // so pszText and cchTextMax must be set before the message is sent.
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_INDENT;
    item.iItem = 1;
    item.pszText = caption;
    item.cchTextMax = sizeof caption;
    ASSERT_TRUE(SendMessage(combo->Handle(), CBEM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_STREQ(caption, "Class B");
    EXPECT_EQ(item.iImage, 2);
    EXPECT_EQ(item.iSelectedImage, 3);
    EXPECT_EQ(item.iIndent, 1);
    // Items follows the captions; a caption added there becomes an item.
    ASSERT_EQ(combo->Items()->Count(), 2);
    EXPECT_EQ(combo->Items()->Strings(0), "Class A");
    combo->Items()->Add("Base station");
    EXPECT_EQ(combo->ItemsEx()->Count(), 3);
    EXPECT_EQ(SendMessage(combo->Handle(), CB_GETCOUNT, 0, 0), 3);
    // The caption added through Items went to the end, after the items at 0 and 1.
    combo->SetItemIndex(2);
    EXPECT_EQ(combo->Text(), "Base station");
}

// The inner combo box's messages pass through ComboWndProc, which may keep or answer them; the
// control's window is left as it was when its window goes.
class TRecordingComboBoxEx : public TComboBoxEx {
public:
    using TComboBoxEx::TComboBoxEx;
    // The window is kept with each message because a re-created control has a new inner combo box,
    // and the test must tell which one a message went to.
    std::vector<std::pair<HWND, UINT>> Seen;
    // 0 is WM_NULL, so until a test sets another number no message that matters is held back.
    UINT Swallowed = 0;

protected:
    // Records first and decides afterwards, so a swallowed message is listed too. For that one the
    // inherited method is not called, the combo box's own procedure never sees it, and the sender
    // gets 77.
    void ComboWndProc(TMessage& message, HWND window, WNDPROC procedure) override {
        Seen.emplace_back(window, message.Msg);
        if (message.Msg == Swallowed) {
            message.Result = 77;
            return;
        }
        TComboBoxEx::ComboWndProc(message, window, procedure);
    }
};

TEST_F(StandardControls, AnExtendedComboBoxsInnerComboPassesThroughComboWndProc) {
    auto* combo = place<TRecordingComboBoxEx>(10, 10, 150, 21);
    combo->ItemsEx()->AddItem("Class A");
    show();
    const auto inner = reinterpret_cast<HWND>(SendMessage(combo->Handle(), CBEM_GETCOMBOCONTROL, 0, 0));
    ASSERT_NE(inner, nullptr);
    // Drops what creating and showing the control recorded, so that a CB_GETCOUNT found later is
    // the one sent here.
    combo->Seen.clear();
    EXPECT_EQ(SendMessage(inner, CB_GETCOUNT, 0, 0), 1) << "passed on to the combo box";
    combo->Swallowed = WM_USER + 5;
    EXPECT_EQ(SendMessage(inner, WM_USER + 5, 0, 0), 77);
    EXPECT_NE(std::find(combo->Seen.begin(), combo->Seen.end(), std::make_pair(inner, static_cast<UINT>(CB_GETCOUNT))),
              combo->Seen.end());
    // A new window is subclassed again, the old one given back.
    combo->RecreateWnd();
    // Makes sure the new window exists before it is asked for its inner combo box. The earlier
    // inner handle went with the old window and must not be used again.
    combo->HandleNeeded();
    const auto again = reinterpret_cast<HWND>(SendMessage(combo->Handle(), CBEM_GETCOMBOCONTROL, 0, 0));
    // Cleared again because the system may reuse a handle value, and an entry from the old window
    // could then pass for one from the new.
    combo->Seen.clear();
    SendMessage(again, CB_GETCOUNT, 0, 0);
    EXPECT_NE(std::find(combo->Seen.begin(), combo->Seen.end(), std::make_pair(again, static_cast<UINT>(CB_GETCOUNT))),
              combo->Seen.end());
}

TEST_F(StandardControls, AButtonWithAnActionTakesItsCaptionAndStateAndExecutesIt) {
    auto* actions = NewObject<TActionList>(form);
    auto* start = NewObject<TAction>(form);
    start->SetActionList(actions);
    start->SetCaption("&Start");
    int executed = 0;
    start->OnExecute = [&](TObject*) { ++executed; };
    auto* button = place<TButton>(10, 10, 75, 25);
    button->SetAction(start);
    show();
    EXPECT_EQ(button->Caption(), "&Start");
    EXPECT_EQ(GetWindowTextString(button->Handle()), "&Start");
    // The button has no OnClick of its own; the click reaches OnExecute through the action.
    input.click(centreOf(button));
    EXPECT_EQ(executed, 1);
    // From here on only the action is changed. The button has to follow it while linked, in its
    // property and its window, and takes a new caption even while disabled.
    start->SetEnabled(false);
    EXPECT_FALSE(button->Enabled());
    EXPECT_FALSE(IsWindowEnabled(button->Handle()));
    start->SetCaption("S&top");
    EXPECT_EQ(button->Caption(), "S&top");
}

} // namespace
