// The dialog manager: dialogs from templates, the keyboard interface (Tab, Shift+Tab, arrows,
// Enter, Escape, mnemonics), the default button, WM_NEXTDLGCTL, dialog units and modal dialogs.

#include <gtest/gtest.h>

#include <set>

#include "platform/controls/Button.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/Edit.h"
#include "platform/controls/Static.h"
#include "platform/win/ModalLoop.h"
#include "tests/platform/controls/ControlsFixture.h"

using namespace testing_support;
using namespace controls;

namespace {

// Builds one seven-control dialog from an in-memory template and checks how the dialog manager
// moves focus, presses buttons and ends the dialog. Most tests call make() first, then send keys
// or messages and look at the focus, the button styles and the clicks recorded. The clicks travel
// from WM_COMMAND through the dialog procedure into a DialogRecord owned by the fixture, whose
// address the dialog keeps in its DWLP_USER slot. The modal test skips make(), because its dialog
// runs its own loop and has to be fed from an idle handler.
constexpr int nameLabel = 9;
constexpr int nameField = 10;
constexpr int option = 11;
constexpr int radioA = 12;
constexpr int radioB = 13;

// A dialog in the fixed test font at 12 points: 16 pixels high and 8 wide, so a dialog unit is
// 8 / 4 = 2 pixels across and 16 / 8 = 2 pixels down.
DialogTemplate settingsTemplate() {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.title = "Settings";
    t.fontFace = "QuaymorTestFixed";
    t.pointSize = 12;
    t.x = 10;
    t.y = 10;
    t.cx = 200;
    t.cy = 120;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    // The order and the styles carry the keyboard behaviour. WS_GROUP on A opens a group that the
    // next WS_GROUP, on OK, closes, so the arrows stay between A and B. B has no WS_TABSTOP, so
    // Tab goes from A to OK; the label has none either, so its mnemonic passes to the edit after
    // it. The four numbers before each id are x, y, width and height in dialog units.
    t.items = {
        {WC_STATIC, "&Name:", child | SS_LEFT, 0, 5, 5, 40, 10, nameLabel},
        {WC_EDIT, "station", child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 50, 5, 100, 12, nameField},
        {WC_BUTTON, "Option", child | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 5, 25, 100, 10, option},
        {WC_BUTTON, "A", child | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 5, 40, 40, 10, radioA},
        {WC_BUTTON, "B", child | BS_AUTORADIOBUTTON, 0, 50, 40, 40, 10, radioB},
        {WC_BUTTON, "OK", child | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 40, 95, 50, 14, IDOK},
        {WC_BUTTON, "Cancel", child | WS_TABSTOP | BS_PUSHBUTTON, 0, 100, 95, 50, 14, IDCANCEL},
    };
    return t;
}

struct DialogRecord {
    // Ids of the controls whose BN_CLICKED arrived, in order of arrival. Tests clear it between
    // key presses to check each one alone.
    std::vector<int> commands;
    HWND initialFocus = nullptr;
    // While false, OK and Cancel are only recorded and the dialog stays open, so one test can
    // press several buttons in a row.
    bool endOnCommand = false;
};

INT_PTR recordingProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // The slot is null until WM_INITDIALOG fills it, so a command sent earlier finds no record and
    // is left unhandled.
    auto* record = reinterpret_cast<DialogRecord*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        // This goes through lParam because `record` was read before the slot was set and is still
        // null here. wParam is the control about to be given the focus.
        reinterpret_cast<DialogRecord*>(lParam)->initialFocus = reinterpret_cast<HWND>(wParam);
        // TRUE tells the dialog manager to set the focus to the control in wParam itself; FALSE
        // would leave the focus to this procedure.
        return TRUE;
    case WM_COMMAND:
        // The high word is the notification code. Without this test an edit's EN_KILLFOCUS would
        // be recorded as though the field had been clicked.
        if (!record || HIWORD(wParam) != BN_CLICKED) return FALSE;
        record->commands.push_back(LOWORD(wParam));
        // The id given to EndDialog becomes the return value of DialogBoxIndirectParam.
        if (record->endOnCommand && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    default: return FALSE;
    }
}

class Dialog : public ControlsTest {
protected:
    // Keys go through IsDialogMessage, as a dialog's message loop sends them.
    void key(int virtualKey, bool shift = false) {
        // Shift goes down before the key and up after it, each step pumped on its own, so the
        // dialog handles the key while Shift is held.
        if (shift) inject(VK_SHIFT, true);
        inject(virtualKey, true);
        inject(virtualKey, false);
        if (shift) inject(VK_SHIFT, false);
    }
    void inject(int virtualKey, bool down) {
        win::injectKey(virtualKey, down);
        pumpDialog();
    }
    void pumpDialog() {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A true result means the dialog manager has already processed the message;
            // dispatching it as well would deliver it twice. Until make() has stored the handle,
            // messages take the ordinary path.
            if (dialog && IsDialogMessage(dialog, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    HWND make() {
        const DialogTemplate t = settingsTemplate();
        // The dialog keeps the address of `record`, so the record has to outlive it. The template
        // is needed only during this call and can be a local.
        dialog = CreateDialogIndirectParam(nullptr, &t, parent, recordingProcedure, reinterpret_cast<LPARAM>(&record));
        // The template has no WS_VISIBLE, so the dialog starts hidden. Showing and activating it,
        // then draining the queue, lets each test start with the focus settled.
        ShowWindow(dialog, SW_SHOW);
        SetActiveWindow(dialog);
        pumpDialog();
        return dialog;
    }
    HWND item(int id) const { return GetDlgItem(dialog, id); }
    // Masks out everything but the button kind, so the default look can be compared as
    // BS_DEFPUSHBUTTON against BS_PUSHBUTTON.
    DWORD buttonType(int id) const { return static_cast<DWORD>(GetWindowLongPtr(item(id), GWL_STYLE)) & BS_TYPEMASK; }

    DialogRecord record;
    HWND dialog = nullptr;
};

TEST_F(Dialog, TemplateMakesADialogClassWindowWithItsControlsInOrder) {
    make();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetClassNameString(dialog), "#32770");
    EXPECT_EQ(GetWindowTextString(dialog), "Settings");
    // Template order is z-order.
    std::vector<int> ids;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ids.push_back(static_cast<int>(GetDlgCtrlID(child)));
    EXPECT_EQ(ids, (std::vector<int>{nameLabel, nameField, option, radioA, radioB, IDOK, IDCANCEL}));
    // Dialog units: 2 pixels each way. The edit at (50, 5) 100 x 12 units.
    RECT field;
    GetWindowRect(item(nameField), &field);
    // GetWindowRect answers in screen coordinates, so the client origin is added to the expected
    // values. In pixels the edit starts at 50 * 2 = 100 and 5 * 2 = 10, and ends at 100 + 200 =
    // 300 and 10 + 24 = 34.
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    EXPECT_EQ(field, Rect(origin.X + 100, origin.Y + 10, origin.X + 300, origin.Y + 34));
    RECT units = Rect(4, 8, 8, 16);
    MapDialogRect(dialog, &units);
    EXPECT_EQ(units, Rect(8, 16, 16, 32));
    // The first tab stop had the focus offered and took it, with its whole text selected.
    EXPECT_EQ(record.initialFocus, item(nameField));
    EXPECT_EQ(GetFocus(), item(nameField));
    // "station" has 7 characters: the low word is the selection's start, 0, and the high word its
    // end, 7.
    EXPECT_EQ(SendMessage(item(nameField), EM_GETSEL, 0, 0), MAKELONG(0, 7));
}

TEST_F(Dialog, CreationHookSeesTheDialogClassAtom) {
    // Static, because a lambda used as a hook procedure cannot capture locals.
    static LPCSTR seenClass = nullptr;
    static HHOOK hook = nullptr;
    hook = SetWindowsHookEx(WH_CBT, [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // Only the first window created is kept. That is the dialog itself, since its controls are
        // created after it.
        if (code == HCBT_CREATEWND && !seenClass) seenClass = reinterpret_cast<CBT_CREATEWND*>(lParam)->lpcs->lpszClass;
        return CallNextHookEx(hook, code, wParam, lParam);
    }, nullptr, GetCurrentThreadId());
    make();
    UnhookWindowsHookEx(hook);
    // Compares pointer values, not text: an atom is a small integer in a pointer's place and must
    // not be read as a string. 0x8002 is 32770, the number in the class name "#32770".
    EXPECT_EQ(seenClass, MAKEINTATOM(0x8002));
}

TEST_F(Dialog, TabAndShiftTabVisitTheTabStopsInOrderAndWrapAround) {
    make();
    // Starts from the edit, which has the focus after make(). The label and B are absent for want
    // of WS_TABSTOP, and the last step wraps from Cancel to the edit.
    const int forward[] = {option, radioA, IDOK, IDCANCEL, nameField};
    for (int id : forward) {
        key(VK_TAB);
        EXPECT_EQ(GetFocus(), item(id)) << id;
    }
    key(VK_TAB, true);
    EXPECT_EQ(GetFocus(), item(IDCANCEL));
    key(VK_TAB, true);
    EXPECT_EQ(GetFocus(), item(IDOK));
}

// Shift+Tab whose four keys come before the dialog looks at any still goes backwards.
TEST_F(Dialog, ShiftTabTypedInOneBatchGoesBackwards) {
    make();
    ASSERT_EQ(GetFocus(), item(nameField));
    // By the time the dialog sees Tab, the release of Shift is already queued. The direction must
    // therefore come from the key state that belongs to the Tab message, not from the latest state
    // of the keyboard.
    win::injectKey(VK_SHIFT, true);
    win::injectKey(VK_TAB, true);
    win::injectKey(VK_TAB, false);
    win::injectKey(VK_SHIFT, false);
    pumpDialog();
    EXPECT_EQ(GetFocus(), item(IDCANCEL));
}

TEST_F(Dialog, EnterPressesTheDefaultButtonOrTheFocusedOneAndEscapePressesCancel) {
    make();
    key(VK_RETURN);
    EXPECT_EQ(record.commands, std::vector<int>{IDOK});
    record.commands.clear();
    // With a push button focused, Enter presses that button instead of the default OK.
    SetFocus(item(IDCANCEL));
    key(VK_RETURN);
    EXPECT_EQ(record.commands, std::vector<int>{IDCANCEL});
    record.commands.clear();
    SetFocus(item(nameField));
    key(VK_ESCAPE);
    EXPECT_EQ(record.commands, std::vector<int>{IDCANCEL});
    // Typing in the edit is the edit's; Enter and Escape never reach it as characters.
    EXPECT_EQ(GetWindowTextString(item(nameField)), "station");
}

// What the controls and the dialog are sent while the dialog manager handles Tab and Enter: the
// focused control is asked whether it wants the key, the move goes through WM_NEXTDLGCTL, and
// the default button is looked up with DM_GETDEFID and clicked for the dialog.
TEST_F(Dialog, TabAndEnterReachTheControlsInTheDialogManagersOrder) {
    make();
    // One log serves all four spies, so the order of messages between different windows can be
    // checked too. Spying starts after make(), which keeps the creation messages out.
    MessageLog log;
    MessageSpy fieldSpy(item(nameField), log);
    MessageSpy optionSpy(item(option), log);
    MessageSpy okSpy(item(IDOK), log);
    MessageSpy dialogSpy(dialog, log);
    // WM_CHAR is watched although no list expects it: it would appear if Tab or Enter were passed
    // on as a character.
    const std::set<UINT> watched{WM_GETDLGCODE, WM_NEXTDLGCTL, WM_KILLFOCUS, WM_SETFOCUS, WM_COMMAND,
                                 BM_SETSTYLE, DM_GETDEFID, WM_CHAR};
    key(VK_TAB);
    EXPECT_TRUE(sameMessages(log.messagesAmong(watched, item(nameField)),
                             {WM_GETDLGCODE, WM_KILLFOCUS, WM_GETDLGCODE}));
    EXPECT_TRUE(sameMessages(log.messagesAmong(watched, dialog), {WM_NEXTDLGCTL, WM_COMMAND}));
    // Of these ten messages the field accounts for three and the dialog for two, as checked above.
    // The last five, from WM_SETFOCUS on, therefore belong to the check box and the OK button.
    EXPECT_TRUE(sameMessages(log.messagesAmong(watched),
                             {WM_GETDLGCODE, WM_NEXTDLGCTL, WM_GETDLGCODE, WM_KILLFOCUS, WM_COMMAND, WM_SETFOCUS,
                              WM_GETDLGCODE, WM_GETDLGCODE, WM_GETDLGCODE, BM_SETSTYLE}));
    for (const MessageRecord& r : log.records()) {
        if (r.hwnd == dialog && r.message == WM_COMMAND) {
            EXPECT_EQ(r.wParam, MAKEWPARAM(nameField, EN_KILLFOCUS)) << "the edit tells its parent it lost the focus";
        }
    }
    log.clear();

    // The focus is now on the check box, which is not a push button, so Enter falls back to the
    // default id.
    key(VK_RETURN);
    EXPECT_TRUE(sameMessages(log.messagesAmong(watched),
                             {WM_GETDLGCODE, WM_GETDLGCODE, DM_GETDEFID, WM_COMMAND}));
    const std::vector<MessageRecord> records = log.records();
    ASSERT_FALSE(records.empty());
    for (const MessageRecord& r : records)
        if (r.message == WM_COMMAND) {
            EXPECT_EQ(r.hwnd, dialog);
            EXPECT_EQ(r.wParam, MAKEWPARAM(IDOK, BN_CLICKED));
            EXPECT_EQ(reinterpret_cast<HWND>(r.lParam), item(IDOK));
        }
    EXPECT_EQ(record.commands, std::vector<int>{IDOK});
}

TEST_F(Dialog, DefaultButtonFollowsSetDefIdAndTheFocus) {
    make();
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    EXPECT_EQ(buttonType(IDOK), BS_DEFPUSHBUTTON);
    // A focused push button shows the default look; leaving it gives the look back.
    key(VK_TAB, true);
    ASSERT_EQ(GetFocus(), item(IDCANCEL));
    EXPECT_EQ(buttonType(IDCANCEL), BS_DEFPUSHBUTTON);
    EXPECT_EQ(buttonType(IDOK), BS_PUSHBUTTON);
    // Tab wraps from Cancel to the edit. No push button has the focus there, so the default look
    // returns to OK.
    key(VK_TAB);
    ASSERT_EQ(GetFocus(), item(nameField));
    EXPECT_EQ(buttonType(IDOK), BS_DEFPUSHBUTTON);
    EXPECT_EQ(buttonType(IDCANCEL), BS_PUSHBUTTON);
    // DM_SETDEFID moves the default: Enter in the edit now presses Cancel.
    SendMessage(dialog, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
    EXPECT_EQ(buttonType(IDCANCEL), BS_DEFPUSHBUTTON);
    EXPECT_EQ(buttonType(IDOK), BS_PUSHBUTTON);
    key(VK_RETURN);
    EXPECT_EQ(record.commands, std::vector<int>{IDCANCEL});
}

TEST_F(Dialog, ArrowsMoveWithinAGroupAndCheckAutomaticRadioButtons) {
    make();
    SetFocus(item(radioA));
    key(VK_RIGHT);
    EXPECT_EQ(GetFocus(), item(radioB));
    EXPECT_EQ(SendMessage(item(radioB), BM_GETCHECK, 0, 0), BST_CHECKED);
    // The control after B is OK, which starts a new group, so the move wraps back to A.
    key(VK_DOWN);
    EXPECT_EQ(GetFocus(), item(radioA)) << "the group wraps around";
    EXPECT_EQ(SendMessage(item(radioA), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(item(radioB), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(Dialog, MnemonicOfALabelFocusesTheControlAfterIt) {
    make();
    // The focus must be off the edit, which would take N as typed text. Clearing the selection
    // next makes the final 0 to 7 the mnemonic's doing.
    SetFocus(item(option));
    SendMessage(item(nameField), EM_SETSEL, 0, 0);
    key('N');
    EXPECT_EQ(GetFocus(), item(nameField));
    EXPECT_EQ(SendMessage(item(nameField), EM_GETSEL, 0, 0), MAKELONG(0, 7));
}

TEST_F(Dialog, NextDialogControlMessageMovesTheFocus) {
    make();
    // With lParam FALSE, wParam gives a direction: 0 for the next tab stop, nonzero for the
    // previous. With TRUE, wParam is the handle of the control to focus.
    SendMessage(dialog, WM_NEXTDLGCTL, 0, FALSE);
    EXPECT_EQ(GetFocus(), item(option));
    SendMessage(dialog, WM_NEXTDLGCTL, 1, FALSE);
    EXPECT_EQ(GetFocus(), item(nameField));
    SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item(IDCANCEL)), TRUE);
    EXPECT_EQ(GetFocus(), item(IDCANCEL));
    EXPECT_EQ(GetNextDlgTabItem(dialog, item(IDCANCEL), FALSE), item(nameField));
    EXPECT_EQ(GetNextDlgTabItem(dialog, item(nameField), TRUE), item(IDCANCEL));
    EXPECT_EQ(GetNextDlgGroupItem(dialog, item(radioB), FALSE), item(radioA));
}

TEST_F(Dialog, ModalDialogDisablesItsOwnerUntilItEnds) {
    DialogTemplate t = settingsTemplate();
    record.endOnCommand = true;
    bool ownerDisabledMeanwhile = false;
    int step = 0;
    // DialogBoxIndirectParam does not return until the dialog ends, so the check and the key press
    // have to happen inside its loop. Only the first call queues Enter; later calls do nothing and
    // return false.
    win::ScopedModalIdleHandler idle([&] {
        if (step++ > 0) return false;
        ownerDisabledMeanwhile = !IsWindowEnabled(parent);
        win::injectKey(VK_RETURN, true);
        win::injectKey(VK_RETURN, false);
        return true;
    });
    const INT_PTR result = DialogBoxIndirectParam(nullptr, &t, parent, recordingProcedure, reinterpret_cast<LPARAM>(&record));
    EXPECT_EQ(result, IDOK);
    // The flag starts false, so this also fails if the idle handler never ran.
    EXPECT_TRUE(ownerDisabledMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(parent));
    EXPECT_EQ(FindWindow(MAKEINTATOM(0x8002), "Settings"), nullptr) << "the dialog is gone";
}

// A dropped-down list in a dialog keeps Return and Escape: they close the list (Return taking the
// highlighted item, Escape going back to the one it dropped with) and press no button. With the
// list closed they are the dialog's again.
TEST_F(Dialog, ReturnAndEscapeOnADroppedListCloseTheListOnly) {
    make();
    // Added after the template's controls, so its position and size are in pixels, not dialog
    // units.
    HWND combo = CreateWindowEx(0, WC_COMBOBOX, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS,
                                100, 60, 150, 200, dialog, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(20)), nullptr,
                                nullptr);
    for (const char* rate : {"4800", "9600", "19200"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rate));
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    SetFocus(combo);
    pumpDialog();
    // Both passes drop the list at index 1 (9600) and move Down to index 2 (19200). Escape returns
    // to 1, then Return keeps 2.
    for (int closing : {VK_ESCAPE, VK_RETURN}) {
        key(VK_F4);
        ASSERT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
        key(VK_DOWN);
        key(closing);
        EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
        EXPECT_TRUE(record.commands.empty()) << "no button pressed";
    }
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2) << "Escape went back to 9600, Return took 19200";
    key(VK_ESCAPE);
    EXPECT_EQ(record.commands, std::vector<int>{IDCANCEL});
}

} // namespace
