// The dialog hook's decisions (which forms and dialogs it skins) and the run-time provider's
// walk over a dialog's child windows (which window gets which adapter, when hidden windows are
// taken, what is printed).
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/win/WinCtrls.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vVclUtils.h"
#include "tests/skin/dialogs/DialogFixture.h"
#include "tests/skin/support/FreeObject.h"
#include "tests/support/MessageSpy.h"

namespace {

using namespace dialogtest;
using namespace testskin;

// A form class named as the host library's message dialog form.
class TMessageForm : public TForm {
public:
    using TForm::TForm;
};

// Asks the form's window itself through the skin command message. Just an answer of exactly 1
// counts as skinned, so a window that leaves the message unanswered with 0 reads as not skinned.
bool skinnedForm(TCustomForm* form) { return SendMessage(form->Handle(), SM_SKINCMD, SkinCommand(SCMD_ISSKINNED), 0) == 1; }

TEST_F(DialogSkinning, FormsAreSkinnedUnlessTheirTagMarksThemAsTheLibrarysOwn) {
    // Tags -98, -97, -66, -65, -34, -33, -2 and -1 pass the bit test against -98.
    struct Case {
        // The test is (tag & -98) == -98. The low byte of -98 is 10011110, so bits 0, 5 and 6 are
        // free and give the eight tags above. -3 ends in 11111101: bit 1 is clear, the test fails
        // and the form is skinned.
        std::intptr_t tag;
        bool skinned;
    } cases[] = {{0, true}, {-3, true}, {5, true}, {-1, false}, {-2, false}, {-98, false}, {-33, false}};
    for (const Case& c : cases) {
        std::unique_ptr<TForm, FreeObject> form(new TForm(nullptr));
        // The tag is set before Show, so it is already in place when the shown form is judged.
        form->SetTag(c.tag);
        form->SetBounds(10, 10, 120, 80);
        form->Show();
        testing_support::pumpMessages();
        EXPECT_EQ(skinnedForm(form.get()), c.skinned) << c.tag;
    }
}

// The two forms differ in class alone, so a differing answer within one case comes from the class.
// The last two cases swap the single rule and with it both answers.
TEST_F(DialogSkinning, TheMessageFormFollowsTheDialogRuleAndOtherFormsTheFormRule) {
    struct Case {
        TvnSkinningRules rules;
        bool messageForm;
        bool plainForm;
    } cases[] = {
        {TvnSkinningRules{srStdForms, srStdDialogs}, true, true},
        {TvnSkinningRules{srStdForms}, false, true},
        {TvnSkinningRules{srStdDialogs}, true, false},
    };
    for (const Case& c : cases) {
        // Each case replaces the whole rule set before its forms are made; forms of an earlier
        // case are already freed by then.
        manager()->SetFSkinningRules(c.rules);
        std::unique_ptr<TForm, FreeObject> message(new TMessageForm(nullptr));
        std::unique_ptr<TForm, FreeObject> plain(new TForm(nullptr));
        for (TForm* form : {message.get(), plain.get()}) {
            form->SetBounds(10, 10, 120, 80);
            form->Show();
        }
        testing_support::pumpMessages();
        EXPECT_EQ(skinnedForm(message.get()), c.messageForm);
        EXPECT_EQ(skinnedForm(plain.get()), c.plainForm);
    }
}

// The two styles differ in WS_BORDER alone. WS_CAPTION contains that bit, which is why dialogs of
// kDialogStyle in the other tests meet this rule. Neither dialog is visible, so a provider does
// not depend on being shown.
TEST_F(DialogSkinning, APopupDialogNeedsABorder) {
    HWND bare = MakeDialog(WS_POPUP);
    HWND bordered = MakeDialog(WS_POPUP | WS_BORDER);
    EXPECT_EQ(providerOf(bare), nullptr);
    EXPECT_NE(providerOf(bordered), nullptr);
}

// With WS_CHILD the outer dialog is the page's parent, not its owner.
TEST_F(DialogSkinning, ADialogPageInsideADialogIsNotATopLevelDialog) {
    HWND outer = MakeDialog(kDialogStyle);
    DialogTemplate page;
    page.style = WS_CHILD | WS_VISIBLE | DS_CONTROL;
    page.cx = 50;
    page.cy = 30;
    page.pixels = true;
    HWND inner = CreateDialogIndirect(nullptr, &page, outer, PlainDialogProcedure);
    // Without this check a page that failed to be created would also have no provider, and the
    // last expectation would pass for nothing.
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(providerOf(outer), nullptr);
    EXPECT_EQ(providerOf(inner), nullptr);
}

TEST_F(DialogSkinning, BeyondTheDialogsLevelOnlyDialogsWithAToolBarAreSkinned) {
    // The test is built for a level of 2: two visible dialogs use it up, and the third and fourth
    // are made beyond it.
    ASSERT_EQ(vn_DialogsLevel, 2);
    HWND first = MakeDialog(kDialogStyle | WS_VISIBLE);
    HWND second = MakeDialog(kDialogStyle | WS_VISIBLE);
    // WS_VISIBLE matters here, since the count is of visible dialogs. It must stand at 2 before
    // the next two dialogs are made.
    ASSERT_EQ(VisibleDlgCount(), 2);
    HWND plain = MakeDialog(kDialogStyle | WS_VISIBLE);
    HWND withToolBar = MakeDialog(kDialogStyle | WS_VISIBLE, {{"ToolbarWindow32", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 100, 20, 10}});
    EXPECT_NE(providerOf(first), nullptr);
    EXPECT_NE(providerOf(second), nullptr);
    EXPECT_EQ(providerOf(plain), nullptr);
    EXPECT_NE(providerOf(withToolBar), nullptr);
    // The child was created as "ToolbarWindow32" and is looked up in lower case, so the letter
    // case of the class name must not matter.
    EXPECT_TRUE(ControlExists(withToolBar, "toolbarwindow32"));
    EXPECT_FALSE(ControlExists(plain, "toolbarwindow32"));
}

TEST_F(DialogSkinning, TheApplicationMayRefuseASystemDialog) {
    std::vector<HWND> asked;
    // The handler runs while MakeDialog is still at work, before the test knows the window. It
    // therefore keeps the handles, and the first one is compared afterwards.
    manager()->OnSysDlgInit = [&](TvnSysDlgData data, bool& allowed) {
        asked.push_back(data.DlgHandle);
        allowed = false;
    };
    HWND dialog = MakeDialog(kDialogStyle);
    // The handler holds references to this test's locals, so it is taken off before they go out of
    // scope.
    manager()->OnSysDlgInit = nullptr;
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), dialog);
    EXPECT_EQ(providerOf(dialog), nullptr);
    EXPECT_FALSE(GetBoolMsg(dialog, SCMD_ISSKINNED));
}

TEST_F(DialogSkinning, AClosedDialogsProviderIsFreedAtTheNextDestructionOnTheThread) {
    HWND dialog = MakeDialog(kDialogStyle | WS_VISIBLE);
    TvnProvider* provider = providerOf(dialog);
    ASSERT_NE(provider, nullptr);
    // The place in the list is taken while the dialog lives; after the destruction it is the way
    // back to the entry. The provider pointer is from then on compared, not followed.
    const int index = vnSupportedList->IndexOf(provider);
    DestroyWindow(dialog);
    EXPECT_EQ(vnSupportedList->Get(index), provider) << "freed only once the dialog is gone";
    // A bare popup gets no provider of its own, so its destruction triggers the freeing without
    // adding an entry to the list.
    HWND other = MakeDialog(WS_POPUP);
    DestroyWindow(other);
    // The list keeps its place; the entry is cleared.
    ASSERT_GT(vnSupportedList->Count(), index);
    EXPECT_EQ(vnSupportedList->Get(index), nullptr);
    EXPECT_EQ(VisibleDlgCount(), 0);
}

// ---- The child windows' adapters ----

// An adapter made by a probe row: it keeps the section its row gave.
class TProbeChild : public TvnMainWnd {
public:
    TProbeChild(HWND window, TvSkinManager* manager, const String& section, bool repaint)
        : TvnMainWnd(window, nullptr, manager, section, repaint), Section(section), Repaint(repaint) {}
    String Section;
    bool Repaint;
};

// Has the signature of a row's Create, so it can replace any of them; the provider is not needed
// for a probe.
TvnMainWnd* probeChild(TvnProvider&, HWND window, TvSkinManager* manager, const String& section, bool repaint) {
    return new TProbeChild(window, manager, section, repaint);
}

// Every row makes a probe for the test's time.
class ProbeRows {
public:
    // The table is copied before the loop changes it. Rows without a section keep their own
    // Create, so a window they match still gets no probe.
    ProbeRows() : saved_(DialogControlRows) {
        for (TvnDialogControlRow& row : DialogControlRows)
            if (row.Section) row.Create = probeChild;
    }
    ~ProbeRows() { DialogControlRows = saved_; }

private:
    std::vector<TvnDialogControlRow> saved_;
};

// The section of the adapter each child got, by control id; "-" for none.
std::map<int, String> sectionsOf(HWND dialog) {
    // Keyed by control id, so the order of the child windows does not affect the comparison. "-"
    // covers three cases: no provider, no adapter, or an adapter that is not a probe.
    std::map<int, String> sections;
    TvnProvider* provider = FindFormInList(dialog);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        auto* probe = provider ? dynamic_cast<TProbeChild*>(provider->FindCtrlInList(child)) : nullptr;
        sections[static_cast<int>(GetDlgCtrlID(child))] = probe ? probe->Section : String("-");
    }
    return sections;
}

TEST_F(DialogSkinning, ChildWindowsGetTheAdapterOfTheirClassAndStyle) {
    // Must come before the dialog is made, because adapters are created while its first messages
    // are pumped.
    ProbeRows rows;
    enum { text = 10, icon, etched, ownerStatic, grayFrame, edgeIcon, push, check, radio, group, ownerButton, hidden,
           plainBar, grip, ownerTabs, tabs, spin };
    // Several items form pairs that show what decides: the two icons differ by WS_EX_STATICEDGE
    // (CHECKBOX against EDIT), the two scroll bars by their SBS style, the two tab controls by
    // 0x2000. The edit is the one item without WS_VISIBLE.
    HWND dialog = MakeDialog(kDialogStyle | WS_VISIBLE,
                             {{"Static", "Text", WS_VISIBLE | SS_LEFT, 0, 0, 0, 50, 10, text},
                              {"Static", "", WS_VISIBLE | SS_ICON, 0, 0, 10, 16, 16, icon},
                              {"Static", "", WS_VISIBLE | SS_ETCHEDHORZ, 0, 0, 30, 50, 2, etched},
                              {"Static", "", WS_VISIBLE | SS_OWNERDRAW, 0, 0, 35, 50, 10, ownerStatic},
                              {"Static", "", WS_VISIBLE | 5, 0, 0, 45, 50, 10, grayFrame},
                              {"Static", "", WS_VISIBLE | SS_ICON, WS_EX_STATICEDGE, 0, 55, 16, 16, edgeIcon},
                              {"Button", "Push", WS_VISIBLE | BS_PUSHBUTTON, 0, 60, 0, 50, 14, push},
                              {"Button", "Check", WS_VISIBLE | BS_AUTOCHECKBOX, 0, 60, 15, 50, 14, check},
                              {"Button", "Radio", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 60, 30, 50, 14, radio},
                              {"Button", "Group", WS_VISIBLE | BS_GROUPBOX, 0, 60, 45, 50, 30, group},
                              {"Button", "", WS_VISIBLE | BS_OWNERDRAW, 0, 60, 80, 50, 14, ownerButton},
                              {"Edit", "", ES_LEFT, 0, 120, 0, 50, 14, hidden},
                              {"ScrollBar", "", WS_VISIBLE | SBS_HORZ, 0, 120, 20, 50, 14, plainBar},
                              {"ScrollBar", "", WS_VISIBLE | SBS_SIZEGRIP, 0, 120, 40, 14, 14, grip},
                              {"SysTabControl32", "", WS_VISIBLE | 0x2000, 0, 120, 60, 50, 20, ownerTabs},
                              {"SysTabControl32", "", WS_VISIBLE, 0, 120, 80, 50, 20, tabs},
                              {"msctls_updown32", "", WS_VISIBLE, 0, 180, 0, 14, 20, spin}});
    ASSERT_NE(FindFormInList(dialog), nullptr);
    const std::map<int, String> expected{
        {text, "CHECKBOX"},     {icon, "CHECKBOX"},      {etched, "CHECKBOX"},   {ownerStatic, "-"},
        {grayFrame, "-"},       {edgeIcon, "EDIT"},      {push, "BUTTON"},       {check, "CHECKBOX"},
        {radio, "CHECKBOX"},    {group, "GROUPBOX"},     {ownerButton, "CHECKBOX"}, {hidden, "-"},
        {plainBar, "-"},        {grip, "CHECKBOX"},      {ownerTabs, "-"},       {tabs, "PAGECONTROL"},
        {spin, "SPEEDBUTTON_SMALL"},
    };
    // Comparing whole maps also catches a child that got an adapter it should not have.
    EXPECT_EQ(sectionsOf(dialog), expected);
    // The hidden edit is taken when it shows and the dialog walks its children again.
    ShowWindow(GetDlgItem(dialog, hidden), SW_SHOW);
    // Sent to the dialog, not to the edit: the message gives the dialog an occasion to walk its
    // children again.
    SendMessage(dialog, DM_SETDEFID, IDOK, 0);
    EXPECT_EQ(sectionsOf(dialog)[hidden], "EDIT");
    // An edit makes the dialog paint its own client again.
    EXPECT_FALSE(adapterOf(dialog)->FSkipClientPaint);
}

TEST_F(DialogSkinning, PrintingVisitsTheVisibleChildrenAndTheChildrenOfHiddenOnes) {
    testing_support::MessageLog log;
    // The class must be registered before the template names it, and the log is declared first so
    // that it outlives the spy that writes to it.
    testing_support::SpyWindowClass spyClass{log, "QuaymorPrintedChild"};
    HWND dialog = MakeDialog(kDialogStyle | WS_VISIBLE,
                             {{"QuaymorPrintedChild", "", WS_VISIBLE, 0, 0, 0, 40, 20, 1},
                              {"QuaymorPrintedChild", "", 0, 0, 50, 0, 40, 20, 2}});
    HWND shown = GetDlgItem(dialog, 1), hidden = GetDlgItem(dialog, 2);
    // Has WS_VISIBLE itself although its parent is hidden, so it is the style of the window, not
    // its visibility on screen, that lets it be printed.
    HWND innerOfHidden = CreateWindowEx(0, "QuaymorPrintedChild", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, hidden, nullptr,
                                        nullptr, nullptr);
    TvnProvider* provider = FindFormInList(dialog);
    ASSERT_NE(provider, nullptr);
    // Drops what creation and the first paints recorded, leaving just the messages of the print
    // call.
    log.clear();
    std::unique_ptr<TBitmap> picture(CreateBmp32(300, 200));
    // The result is false even though two windows are printed, so it does not tell whether
    // anything was drawn.
    EXPECT_FALSE(provider->PrintHwndControls(dialog, picture->Canvas()->Handle()));
    std::vector<HWND> printed;
    for (const auto& record : log.records())
        if (record.message == WM_PRINT) printed.push_back(record.hwnd);
    // The vector fixes the order and the number of prints: the hidden child itself is absent, and
    // no window is printed twice.
    EXPECT_EQ(printed, (std::vector<HWND>{shown, innerOfHidden}));
}

}  // namespace
