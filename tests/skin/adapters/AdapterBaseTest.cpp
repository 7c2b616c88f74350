// The adapter base: it subclasses a window, answers the shared skin commands in front of it,
// passes everything else on, and gives the window its procedure back when it is freed.

#include <gtest/gtest.h>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/win/ObjectInstance.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/adapters/vnTreeViewWnd.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/forms/vSkinProvider.h"
#include "tests/skin/adapters/AdapterFixture.h"

namespace testskin {
namespace {

using testing_support::sameMessages;

// The tests put an adapter over a raw window or a class-library control, send messages from the
// outside, and judge the adapter by what still arrives underneath. For raw windows the fixture's
// log lies below the adapter, so an answered message leaves no record there; for controls a
// wrapped WindowProc does the recording. Hooking order is the shared theme: an adapter can restore
// the earlier procedure while its own stub is on top, and otherwise the stub has to keep
// forwarding. An adapter must be gone before the skin data it was given, so tests with local data
// free it themselves and leave the pointer null for the fixture.
constexpr UINT kProbeMessage = WM_USER + 7;

// The command travels in the high word of wParam and the low word stays 0, so command 3 would be
// sent as 0x00030000. The result comes from whichever procedure answers first, the adapter or the
// window below.
LRESULT skinCommand(HWND window, WORD command, LPARAM lParam = 0) {
    return SendMessage(window, SM_SKINCMD, static_cast<WPARAM>(command) << 16, lParam);
}

class AdapterBase : public AdapterFixture {
protected:
    TvnMainWnd* adapter = nullptr;
    // Runs from the fixture's TearDown while the window still exists. Deleting null does nothing,
    // so a test that has already freed its adapter needs no special case.
    void releaseAdapters() override {
        delete adapter;
        adapter = nullptr;
    }
    // A borderless form of 200 x 100 on the screen with a panel at (10, 10), 80 x 40.
    static Owned<TForm> formWithPanel(TPanel*& panel) {
        Owned<TForm> form{new TForm(nullptr)};
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 200, 100);
        panel = new TPanel(form.get());
        panel->SetParent(form.get());
        panel->SetBounds(10, 10, 80, 40);
        form->Show();
        testing_support::pumpMessages();
        return form;
    }
};

TEST_F(AdapterBase, SubclassesTheWindowAndGivesItsProcedureBackWhenFreed) {
    // Read before hooking, as the value that must be back in place after the adapter is freed.
    const LONG_PTR own = GetWindowLongPtr(window, GWL_WNDPROC);
    adapter = new TvnMainWnd(window, nullptr, skin.manager.get(), "PROBE");
    EXPECT_NE(GetWindowLongPtr(window, GWL_WNDPROC), own);
    EXPECT_EQ(GetProp(window, kAdapterProperty), static_cast<HANDLE>(adapter));
    // No skin data was passed in, so the adapter made its own and took the section from the
    // constructor's last argument.
    EXPECT_TRUE(adapter->FOwnSkinData);
    EXPECT_EQ(adapter->FSkinData->SkinSection, "PROBE");

    // In front of the window: the shared commands are answered, the rest reaches the window once.
    EXPECT_EQ(SendMessage(window, kProbeMessage, 1, 2), 0);
    EXPECT_EQ(skinCommand(window, SCMD_ISSKINNED), 1);
    EXPECT_EQ(skinCommand(window, SCMD_GETCOMMONDATA), reinterpret_cast<LRESULT>(adapter->FSkinData));
    EXPECT_EQ(skinCommand(window, SCMD_GETAPPLICATION), reinterpret_cast<LRESULT>(Application));
    // This one is sent as well but is missing from the expected list below: the adapter keeps it
    // from the window, just like the skin commands.
    SendMessage(window, WM_UPDATEUISTATE, 0, 0);
    EXPECT_TRUE(sameMessages(log.messagesAmong({kProbeMessage, SM_SKINCMD, WM_UPDATEUISTATE}, window), {kProbeMessage}));

    log.clear();
    delete adapter;
    adapter = nullptr;
    EXPECT_EQ(GetWindowLongPtr(window, GWL_WNDPROC), own);
    EXPECT_EQ(GetProp(window, kAdapterProperty), nullptr);
    // Everything reaches the window's own procedure again, which knows no skin commands.
    SendMessage(window, kProbeMessage, 1, 2);
    // The answer is now 0 and the command shows up in the log, whereas the same call gave 1 and
    // left no record while the adapter was hooked.
    EXPECT_EQ(skinCommand(window, SCMD_ISSKINNED), 0);
    EXPECT_TRUE(sameMessages(log.messagesAmong({kProbeMessage, SM_SKINCMD}, window), {kProbeMessage, SM_SKINCMD}));
}

TEST_F(AdapterBase, AnInactiveManagerLetsTheSkinCommandsThrough) {
    adapter = new TvnMainWnd(window, nullptr, skin.manager.get(), "PROBE");
    // The adapter stays hooked here; it is the manager's state, looked at when the message
    // arrives, that decides whether a command is answered.
    skin.manager->SetActiveValue(false);
    EXPECT_EQ(skinCommand(window, SCMD_ISSKINNED), 0);
    EXPECT_TRUE(sameMessages(log.messagesAmong({SM_SKINCMD}, window), {SM_SKINCMD}));
    skin.manager->SetActiveValue(true);
}

TEST_F(AdapterBase, RefreshFromAnotherManagerIsPassedOnUntouched) {
    adapter = new TvnMainWnd(window, nullptr, skin.manager.get(), "PROBE");
    TvSkinManager other(nullptr);
    // A refresh carries its manager's address in lParam. One that names a manager other than the
    // adapter's own is not handled and goes down to the window.
    skinCommand(window, SCMD_REFRESH, reinterpret_cast<LPARAM>(&other));
    EXPECT_EQ(log.count(SM_SKINCMD, window), 1);
    log.clear();
    skinCommand(window, SCMD_REFRESH, reinterpret_cast<LPARAM>(skin.manager.get()));
    // The log was cleared in between, so 0 means that the refresh from the adapter's own manager
    // was handled and stopped there.
    EXPECT_EQ(log.count(SM_SKINCMD, window), 0);
}

TEST_F(AdapterBase, SetTextReachesTheWindowOnceAndTheTextFollows) {
    adapter = new TvnMainWnd(window, nullptr, skin.manager.get(), "PROBE");
    EXPECT_EQ(adapter->FWindowText, "spy");
    SetWindowText(window, "renamed");
    // The adapter has to let the window store the text before it updates its copy; a count of 2
    // would mean that the text was set twice.
    EXPECT_EQ(log.count(WM_SETTEXT, window), 1);
    EXPECT_EQ(adapter->FWindowText, "renamed");
}

TEST_F(AdapterBase, AStubCoveredByAnotherSubclassStaysUntilThatOneLeaves) {
    const WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongPtr(window, GWL_WNDPROC));
    adapter = new TvnMainWnd(window, nullptr, skin.manager.get(), "PROBE");
    const WNDPROC stub = adapter->FWndProcStub;
    {
        testing_support::MessageLog outerLog;
        // Subclasses the window above the stub until the inner block ends. The log is declared
        // first because the spy writes to it and must go before it.
        testing_support::MessageSpy outer(window, outerLog);
        // A copy is passed so that the test's own pointer stays valid for the checks, whatever the
        // call does to its argument.
        TvnMainWnd* unhooked = adapter;
        UninitializeACWnd(window, false, false, unhooked);
        // Someone else sits over the stub: nothing changes, the adapter stays hooked.
        EXPECT_FALSE(adapter->FDestroyed);
        EXPECT_EQ(adapter->FWndProcStub, stub);
        SendMessage(window, kProbeMessage, 0, 0);
        // The probe goes through the outer spy, then the stub, then the window, and must be
        // recorded once at the bottom.
        EXPECT_EQ(log.count(kProbeMessage, window), 1);
    }
    // The third party left first: now the window gets the procedure it had before hooking.
    TvnMainWnd* unhooked = adapter;
    // With the spy gone the window's current procedure is the stub again, so the same call now
    // succeeds. The adapter object itself still exists and is freed in TearDown.
    UninitializeACWnd(window, false, false, unhooked);
    EXPECT_TRUE(adapter->FDestroyed);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtr(window, GWL_WNDPROC)), own);
}

TEST_F(AdapterBase, AFreedAdapterUnderAnotherSubclassPassesMessagesOn) {
    adapter = new TvnMainWnd(window, nullptr, skin.manager.get(), "PROBE");
    testing_support::MessageLog outerLog;
    // Held by a pointer so that the spy can outlive the adapter and be removed at a chosen moment,
    // after the checks.
    auto outer = std::make_unique<testing_support::MessageSpy>(window, outerLog);
    delete adapter;
    adapter = nullptr;
    // The stub below the outer spy no longer knows the adapter but still reaches the window.
    SendMessage(window, kProbeMessage, 0, 0);
    EXPECT_EQ(log.count(kProbeMessage, window), 1);
    EXPECT_EQ(skinCommand(window, SCMD_ISSKINNED), 0);
    outer.reset();
}

// A window whose adapter has no previous procedure to hand the message to: the adapter used to
// send the same message to its own window, which came back to it without end.
TEST_F(AdapterBase, DestroyWithoutAPreviousProcedureEnds) {
    adapter = new TvnMainWnd(window, nullptr, skin.manager.get(), "PROBE");
    adapter->FPrevWin32Proc = nullptr;
    // Destroying the window sends its closing messages through the adapter, which must finish
    // without a procedure to call. The adapter outlives the window and is freed in TearDown.
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(AdapterBase, ScrollAdapterDestroyWithoutAPreviousProcedureEnds) {
    auto* scroll = new TvnScrollWnd(window, nullptr, skin.manager.get(), "PROBE", false);
    // Stored in the base pointer as well, so that the shared release frees it.
    adapter = scroll;
    scroll->FPrevWin32Proc = nullptr;
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(AdapterBase, ControlGetsItsWindowProcAndStyleBack) {
    TPanel* panel = nullptr;
    Owned<TForm> form = formWithPanel(panel);
    TControlStyle style = panel->ControlStyle();
    // The flag is taken out first; otherwise the adapter's adding it, and the return to the old
    // style, could not be seen.
    style -= csOpaque;
    panel->SetControlStyle(style);
    int ownCalls = 0;
    const TWndMethod own = panel->WindowProc;
    // Counts the probe and then calls the earlier method, which is captured by value because
    // WindowProc itself is being replaced.
    panel->WindowProc = [&, own](TMessage& message) {
        if (message.Msg == kProbeMessage) ++ownCalls;
        own(message);
    };
    // The adapter borrows this data instead of owning it, so it has to be deleted before the test
    // returns.
    TvCommonData data(panel);
    data.SetSkinSection("PROBE");
    adapter = new TvnMainWnd(panel->Handle(), &data, skin.manager.get(), "PROBE");
    EXPECT_FALSE(adapter->FOwnSkinData);
    EXPECT_TRUE(panel->ControlStyle().Contains(csOpaque));
    EXPECT_EQ(SendMessage(panel->Handle(), SM_SKINCMD, static_cast<WPARAM>(SCMD_ISSKINNED) << 16, 0), 1);
    SendMessage(panel->Handle(), kProbeMessage, 0, 0);
    EXPECT_EQ(ownCalls, 1);

    delete adapter;
    adapter = nullptr;
    EXPECT_EQ(panel->ControlStyle(), style);
    SendMessage(panel->Handle(), kProbeMessage, 0, 0);
    EXPECT_EQ(ownCalls, 2);
}

TEST_F(AdapterBase, OnAProvidersFormTheAdapterSitsInFrontOfTheProvidersProcedure) {
    Owned<TForm> form{new TForm(nullptr)};
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 200, 100);
    auto* provider = new TvSkinProvider(form.get());
    provider->SkinData()->SetSkinSection("PROBE");
    form->Show();
    testing_support::pumpMessages();
    // What the provider puts in front of the form, as far as the adapter can tell.
    std::vector<UINT> providerSaw;
    const TWndMethod formProcedure = form->WindowProc;
    // Recording starts before the adapter is created, so the adapter hooks in front of this
    // wrapper and the wrapper sees only what it passes on.
    form->WindowProc = [&, formProcedure](TMessage& message) {
        if (message.Msg == kProbeMessage || message.Msg == SM_SKINCMD) providerSaw.push_back(message.Msg);
        formProcedure(message);
    };
    adapter = new TvnMainWnd(form->Handle(), provider->SkinData(), nullptr, "");
    // Null was given for the manager and an empty string for the section: the adapter falls back
    // on the default manager, and the section already in the provider's data is kept.
    EXPECT_EQ(adapter->FSkinManager, skin.manager.get());
    EXPECT_EQ(adapter->FSkinData->SkinSection, "PROBE");
    SendMessage(form->Handle(), kProbeMessage, 0, 0);
    EXPECT_EQ(skinCommand(form->Handle(), SCMD_ISSKINNED), 1);
    EXPECT_EQ(providerSaw, std::vector<UINT>{kProbeMessage});

    delete adapter;
    adapter = nullptr;
    // The provider's procedure is the form's again: it sees everything.
    SendMessage(form->Handle(), kProbeMessage, 0, 0);
    skinCommand(form->Handle(), SCMD_ISSKINNED);
    EXPECT_EQ(providerSaw, (std::vector<UINT>{kProbeMessage, kProbeMessage, SM_SKINCMD}));
}

TEST_F(AdapterBase, ARightClickHooksTheControlsPopupMenu) {
    TPanel* panel = nullptr;
    Owned<TForm> form = formWithPanel(panel);
    Owned<TPopupMenu> popup(new TPopupMenu(nullptr));
    // Hooked here, not shown.
    popup->SetAutoPopup(false);
    auto* item = new TMenuItem(popup.get());
    popup->Items()->Add(item);
    panel->SetPopupMenu(popup.get());
    TvSkinableMenus* menus = skin.manager->SkinableMenus();
    TvCommonData data(panel);
    data.SetSkinSection("PROBE");
    // The plain adapter and the scroll-window adapter alike.
    for (const bool scrolls : {false, true}) {
        // Takes the draw handler off the item, so that the second pass cannot succeed on what the
        // first one left behind.
        menus->HookPopupMenu(popup.get(), false);
        ASSERT_FALSE(menus->holdsDrawHandler(item->OnAdvancedDrawItem, false));
        adapter = scrolls ? new TvnScrollWnd(panel->Handle(), &data, skin.manager.get(), "PROBE", false)
                          : new TvnMainWnd(panel->Handle(), &data, skin.manager.get(), "PROBE");
        // The point is in screen coordinates. The borderless form starts at (0, 0) and the panel
        // covers 10 to 90 across and 10 to 50 down, so (50, 30) is its centre.
        SendMessage(panel->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(panel->Handle()), MAKELPARAM(50, 30));
        EXPECT_TRUE(menus->holdsDrawHandler(item->OnAdvancedDrawItem, false)) << scrolls;
        delete adapter;
        adapter = nullptr;
    }
    // Locals are destroyed in reverse order, the menu before the form, so the panel must let go of
    // the menu first.
    panel->SetPopupMenu(nullptr);
}

TEST_F(AdapterBase, ATreeViewGetsATreeAdapterWhileSkinned) {
    Owned<TForm> form{new TForm(nullptr)};
    form->SetBounds(0, 0, 200, 100);
    auto* tree = new TTreeView(form.get());
    tree->SetParent(form.get());
    tree->SetBounds(0, 0, 150, 80);
    form->Show();
    testing_support::pumpMessages();
    TvCommonData data(tree);
    data.SetSkinSection("PROBE");
    TvnScrollWnd* scrolls = nullptr;
    // The pointer is passed by reference: the call fills it when the tree becomes skinned and sets
    // it back to null when it no longer is.
    RefreshTreeScrolls(&data, scrolls);
    ASSERT_NE(dynamic_cast<TvnTreeViewWnd*>(scrolls), nullptr);
    EXPECT_EQ(Ac_GetScrollWndFromHwnd(tree->Handle()), scrolls);
    // Refreshed again while skinned: the same adapter stays.
    TvnScrollWnd* first = scrolls;
    RefreshTreeScrolls(&data, scrolls);
    EXPECT_EQ(scrolls, first);
    // A section the skin lacks: not skinned, the adapter goes.
    data.SetSkinSection("NOSUCHSECTION");
    RefreshTreeScrolls(&data, scrolls);
    EXPECT_EQ(scrolls, nullptr);
    EXPECT_EQ(Ac_GetScrollWndFromHwnd(tree->Handle()), nullptr);
}

TEST(AdapterRoutines, SystemFontsByKind) {
    // Kinds 1 to 5 give a font that the caller must delete; the values on either side, 0 and 6,
    // and a negative one give null.
    for (int kind : {0, 6, -1}) EXPECT_EQ(CreateSystemFont(kind), nullptr) << kind;
    for (int kind = 1; kind <= 5; ++kind) {
        HFONT font = CreateSystemFont(kind);
        EXPECT_NE(font, nullptr) << kind;
        DeleteObject(font);
    }
}

}  // namespace
}  // namespace testskin
