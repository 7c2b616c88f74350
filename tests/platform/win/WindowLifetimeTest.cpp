// Creation, showing and destruction: the messages a window receives and their order, the
// computer-based-training hook, and subclassing.

#include <gtest/gtest.h>

#include "platform/win/ObjectInstance.h"
#include "platform/win/Windows.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessageSpy.h"

using namespace testing_support;

namespace {

class WindowLifetime : public DesktopFixture {
protected:
    // Handlers may refer to the test's locals: they go before the windows are destroyed.
    void TearDown() override {
        spyClass.setHandler(nullptr);
        DesktopFixture::TearDown();
    }
    MessageLog log;
    // Built on the log above, so it has to be declared after it and is destroyed before it.
    SpyWindowClass spyClass{log};
};

TEST_F(WindowLifetime, VisibleTopLevelWindowIsCreatedShownAndDestroyedInOrder) {
    HWND hwnd = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(10, 10, 310, 210));
    ASSERT_TRUE(IsWindow(hwnd));
    // WS_VISIBLE makes showing a part of the creation: activation and focus arrive after
    // WM_CREATE, nested between WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED.
    EXPECT_TRUE(sameMessages(log.messages(hwnd),
                             {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                              WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS,
                              WM_WINDOWPOSCHANGED}));
    EXPECT_EQ(GetActiveWindow(), hwnd);
    EXPECT_EQ(GetFocus(), hwnd);

    log.clear();
    ASSERT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(IsWindow(hwnd));
    // The visible window is hidden first, then loses activation and focus, and only then gets
    // WM_DESTROY. WM_NCDESTROY has to be the last message.
    EXPECT_TRUE(sameMessages(log.messages(hwnd),
                             {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP,
                              WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(WindowLifetime, ChildWindowsGetDestroyTopDownAndNcDestroyBottomUp) {
    HWND parent = spyClass.create(WS_OVERLAPPEDWINDOW, Rect(0, 0, 200, 200));
    HWND child = spyClass.create(WS_CHILD | WS_VISIBLE, Rect(5, 5, 50, 50), parent);
    HWND grandChild = spyClass.create(WS_CHILD | WS_VISIBLE, Rect(1, 1, 10, 10), child);
    // Counts what reached the parent itself: creating a child and a grandchild has to leave
    // exactly one notification there.
    EXPECT_EQ(log.count(WM_PARENTNOTIFY, parent), 1);
    log.clear();
    DestroyWindow(parent);
    std::vector<std::pair<HWND, UINT>> order;
    // One log serves all three windows, so its records keep the order between windows and not just
    // within each.
    for (const MessageRecord& r : log.records())
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY) order.emplace_back(r.hwnd, r.message);
    // WM_DESTROY goes down while the descendants still exist, and WM_NCDESTROY comes back up, so a
    // parent's last message follows those of its children.
    const std::vector<std::pair<HWND, UINT>> expected{{parent, WM_DESTROY},     {child, WM_DESTROY},
                                                      {grandChild, WM_DESTROY}, {grandChild, WM_NCDESTROY},
                                                      {child, WM_NCDESTROY},    {parent, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(grandChild));
}

TEST_F(WindowLifetime, CreateFailsWhenNcCreateRefuses) {
    spyClass.setHandler([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // FALSE becomes an optional that holds 0, which is an answer to the message; the empty
        // optional below gives none.
        if (message == WM_NCCREATE) return FALSE;
        return std::nullopt;
    });
    EXPECT_EQ(spyClass.create(WS_POPUP, Rect(0, 0, 10, 10)), nullptr);
}

// A snapshot taken inside the hook. It cannot be gathered afterwards, because by the time the test
// checks it the window is destroyed and the log has grown.
struct CbtEvent {
    int code;
    HWND hwnd;
    bool windowExists;
    std::size_t messagesSeenBefore;
};

// A hook procedure is a plain function without a context argument, so the test hands it its locals
// through these pointers. Both must be set before the hook is installed, since recordCbt uses them
// without a check.
std::vector<CbtEvent>* cbtEvents = nullptr;
MessageLog* cbtLog = nullptr;
HHOOK cbtHook = nullptr;

LRESULT recordCbt(int code, WPARAM wParam, LPARAM lParam) {
    // For the three codes recorded below wParam is the window handle. For other codes it can be
    // something else, so until the code is checked the value is only compared, never used as a
    // window.
    HWND hwnd = reinterpret_cast<HWND>(wParam);
    std::size_t seen = 0;
    for (const MessageRecord& r : cbtLog->records())
        if (r.hwnd == hwnd) ++seen;
    // Activating a window brings other hook codes too, such as the one for focus; leaving them out
    // is what lets the test expect exactly three events.
    if (code == HCBT_CREATEWND || code == HCBT_ACTIVATE || code == HCBT_DESTROYWND)
        cbtEvents->push_back({code, hwnd, IsWindow(hwnd) != FALSE, seen});
    // The result decides whether the operation goes ahead, so the next hook's answer is passed
    // back unchanged.
    return CallNextHookEx(cbtHook, code, wParam, lParam);
}

TEST_F(WindowLifetime, CbtHookSeesCreationBeforeAnyMessageThenActivationThenDestruction) {
    std::vector<CbtEvent> events;
    cbtEvents = &events;
    cbtLog = &log;
    // With no module and the current thread's id, the hook covers this thread only.
    cbtHook = SetWindowsHookEx(WH_CBT, recordCbt, nullptr, GetCurrentThreadId());
    HWND hwnd = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(0, 0, 100, 100));
    DestroyWindow(hwnd);
    UnhookWindowsHookEx(cbtHook);

    // An assertion that ends the test, because the lines below index the three events.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].code, HCBT_CREATEWND);
    EXPECT_EQ(events[0].hwnd, hwnd);
    EXPECT_TRUE(events[0].windowExists);
    // No logged message before this event means that the hook ran ahead of WM_NCCREATE, although
    // the handle was already valid.
    EXPECT_EQ(events[0].messagesSeenBefore, 0u);
    EXPECT_EQ(events[1].code, HCBT_ACTIVATE);
    EXPECT_EQ(events[2].code, HCBT_DESTROYWND);
    EXPECT_TRUE(events[2].windowExists);
}

HWND parentSeenByHook = nullptr;

LRESULT recordParent(int code, WPARAM wParam, LPARAM lParam) {
    // Asked during the hook call itself, so the parent link must be in place before the hook runs,
    // not merely when the creation returns.
    if (code == HCBT_CREATEWND) parentSeenByHook = GetParent(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(cbtHook, code, wParam, lParam);
}

TEST_F(WindowLifetime, CbtHookSeesTheParentOfAChildBeingCreated) {
    HWND parent = spyClass.create(WS_POPUP, Rect(0, 0, 100, 100));
    // Installed after the parent is created, so that the child's creation is the only one
    // recorded.
    cbtHook = SetWindowsHookEx(WH_CBT, recordParent, nullptr, GetCurrentThreadId());
    HWND child = spyClass.create(WS_CHILD, Rect(0, 0, 10, 10), parent);
    UnhookWindowsHookEx(cbtHook);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(parentSeenByHook, parent);
}

// A nonzero answer to HCBT_CREATEWND vetoes the creation; 0 lets every other operation go ahead.
LRESULT refuseCreation(int code, WPARAM, LPARAM) { return code == HCBT_CREATEWND ? 1 : 0; }

TEST_F(WindowLifetime, CbtHookCanRefuseCreation) {
    HHOOK hook = SetWindowsHookEx(WH_CBT, refuseCreation, nullptr, GetCurrentThreadId());
    EXPECT_EQ(spyClass.create(WS_POPUP, Rect(0, 0, 10, 10)), nullptr);
    UnhookWindowsHookEx(hook);
    // The hook's refusal comes before the first message, unlike a refusal by the window, which is
    // itself the answer to WM_NCCREATE.
    EXPECT_EQ(log.count(WM_NCCREATE), 0);
}

TEST_F(WindowLifetime, SubclassesAreRestoredLastInFirstOut) {
    HWND hwnd = spyClass.create(WS_POPUP, Rect(0, 0, 10, 10));
    const LONG_PTR original = GetWindowLongPtr(hwnd, GWLP_WNDPROC);
    MessageLog outerLog;
    MessageLog innerLog;
    {
        // Each spy replaces the window's procedure and passes messages on to the one it found. The
        // nested scopes remove the outer spy first, so each removal puts back the procedure
        // beneath.
        MessageSpy inner(hwnd, innerLog);
        {
            MessageSpy outer(hwnd, outerLog);
            EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(outer.procedure()));
            SendMessage(hwnd, WM_USER, 1, 0);
        }
        EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(inner.procedure()));
        SendMessage(hwnd, WM_USER, 2, 0);
    }
    EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_WNDPROC), original);
    // The first message passed outer, inner and class procedure, the second only the last two:
    // counts of 1, 2 and 2.
    EXPECT_EQ(outerLog.count(WM_USER), 1);
    EXPECT_EQ(innerLog.count(WM_USER), 2);
    EXPECT_EQ(log.count(WM_USER), 2);
}

TEST_F(WindowLifetime, ProcedureInstalledAboveAnAdapterSurvivesTheAdaptersRemoval) {
    HWND hwnd = spyClass.create(WS_POPUP, Rect(0, 0, 10, 10));
    MessageLog adapterLog;
    MessageLog topLog;
    // Held by pointer so that it can be destroyed before the spy installed above it, against the
    // usual order of scopes.
    auto adapter = std::make_unique<MessageSpy>(hwnd, adapterLog);
    MessageSpy top(hwnd, topLog);
    // The adapter goes first, while it is no longer the window's current procedure.
    adapter.reset();
    // Putting back the procedure the adapter had found would cut off the one above it, so the
    // removal must leave the current procedure alone.
    EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(top.procedure()));
    SendMessage(hwnd, WM_USER, 7, 0);
    EXPECT_EQ(topLog.count(WM_USER), 1);
    EXPECT_EQ(log.count(WM_USER), 1) << "the message must still reach the class procedure";
    // The chain still works, but the removed adapter records nothing.
    EXPECT_EQ(adapterLog.count(WM_USER), 0);
}

TEST_F(WindowLifetime, StyleChangesAreAnnouncedAndMayBeAdjustedWithoutRedraw) {
    HWND hwnd = spyClass.create(WS_POPUP | WS_VISIBLE, Rect(0, 0, 50, 50));
    time.advance(1);
    spyClass.setHandler([](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        // GWL_STYLE is negative and wParam unsigned, hence the cast. While WM_STYLECHANGING is
        // handled, styleNew may be edited, and the edited value is the one stored.
        if (message == WM_STYLECHANGING && wParam == static_cast<WPARAM>(GWL_STYLE))
            reinterpret_cast<STYLESTRUCT*>(lParam)->styleNew &= ~WS_BORDER;
        return std::nullopt;
    });
    log.clear();
    SetWindowLongPtr(hwnd, GWL_STYLE, WS_POPUP | WS_VISIBLE | WS_BORDER | WS_SYSMENU);
    time.advance(1);
    // The paint and position messages are listed so that their absence is checked: a style change
    // alone redraws nothing.
    EXPECT_TRUE(sameMessages(log.messagesAmong({WM_STYLECHANGING, WM_STYLECHANGED, WM_PAINT, WM_NCPAINT,
                                                WM_WINDOWPOSCHANGED}),
                             {WM_STYLECHANGING, WM_STYLECHANGED}));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)), WS_POPUP | WS_VISIBLE | WS_SYSMENU);
}

TEST_F(WindowLifetime, PropertiesAreKeptPerWindowUntilRemoved) {
    HWND a = spyClass.create(WS_POPUP, Rect(0, 0, 10, 10));
    HWND b = spyClass.create(WS_POPUP, Rect(0, 0, 10, 10));
    int marker = 0;
    EXPECT_TRUE(SetProp(a, "Adapter", &marker));
    EXPECT_EQ(GetProp(a, "Adapter"), &marker);
    // Both windows share a class and the property name, yet the value belongs to the first window
    // only.
    EXPECT_EQ(GetProp(b, "Adapter"), nullptr);
    EXPECT_EQ(RemoveProp(a, "Adapter"), &marker);
    EXPECT_EQ(GetProp(a, "Adapter"), nullptr);
}

TEST_F(WindowLifetime, PopupParentIsItsOwnerAndOwnedWindowsGoWithTheirOwner) {
    HWND owner = spyClass.create(WS_OVERLAPPEDWINDOW, Rect(0, 0, 100, 100));
    HWND popup = spyClass.create(WS_POPUP, Rect(0, 0, 10, 10), owner);
    // For a popup GetParent answers with the owner, while GA_PARENT gives the real parent, the
    // desktop.
    EXPECT_EQ(GetParent(popup), owner);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    EXPECT_EQ(GetAncestor(popup, GA_PARENT), GetDesktopWindow());
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(popup));
}

} // namespace

namespace {

class SelfDestruction : public DesktopFixture {
protected:
    // Clearing the handler first matters here, as these handlers destroy windows and would
    // otherwise still do so while the fixture tears down.
    void TearDown() override {
        spyClass.setHandler(nullptr);
        DesktopFixture::TearDown();
    }
    MessageLog log;
    SpyWindowClass spyClass{log};
};

TEST_F(SelfDestruction, WindowDestroyedInsideItsOwnHandlersLeavesTheCallersSafe) {
    spyClass.setHandler([](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // The window is gone when the handler returns, so SendMessage and SetWindowPos must finish
        // without relying on it.
        if (message == WM_USER || message == WM_WINDOWPOSCHANGING || message == WM_PAINT) {
            DestroyWindow(hwnd);
            return 0;
        }
        return std::nullopt;
    });
    // Created hidden, because a visible window receives WM_WINDOWPOSCHANGING during its creation
    // and the handler would destroy it there.
    HWND a = spyClass.create(WS_POPUP, Rect(0, 0, 10, 10));
    SendMessage(a, WM_USER, 0, 0);
    EXPECT_FALSE(IsWindow(a));
    HWND b = spyClass.create(WS_POPUP, Rect(0, 0, 10, 10));
    SetWindowPos(b, nullptr, 5, 5, 20, 20, SWP_NOZORDER);
    EXPECT_FALSE(IsWindow(b));
    // Without WM_WINDOWPOSCHANGING in the handler, the visible window below survives its creation
    // and lasts until its first paint.
    spyClass.setHandler([](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_PAINT) {
            DestroyWindow(hwnd);
            return 0;
        }
        return std::nullopt;
    });
    HWND c = spyClass.create(WS_POPUP | WS_VISIBLE, Rect(0, 0, 10, 10));
    pumpMessages();
    EXPECT_FALSE(IsWindow(c));
}

} // namespace
