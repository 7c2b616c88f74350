// What the display's window managers and task bars are told of the program's top-level windows,
// read back from the X server as ICCCM and EWMH define it: the program's class, process and
// machine on every window; the icon that stands for each framed window, in every size of the
// program's icon, compared with the pictures of its icon file decoded by the Python Imaging
// Library; a window that keeps its owner waiting marked modal for as long as it does; and a
// family of windows (an owner, its dialog and the dialog's box) brought back from under another
// program together, in order, under openbox, xfwm4 and without a window manager; and a program
// left and come back to before it looks, which is still told that it was left and entered.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/Metrics.h"
#include "platform/win/Resources.h"
#include "platform/win/Windows.h"
#include "platform/win/backend/x11/X11Backend.h"
#include "tests/support/IconPictures.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/X11Fixture.h"
#include "tests/support/X11Screen.h"

// No X headers here: the program's resources come with the runtime's names, which Xlib's clash
// with. The server is read through X11Screen.

namespace {

using testing_support::ListedPicture;
using testing_support::MessageLog;
using testing_support::SpyWindowClass;
using testing_support::WindowManagerKind;

class ManagedWindowsX11 : public testing_support::X11Fixture {
protected:
    void SetUp() override {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(screen().connected());
        // Windows are told apart by their width: painting starts before their handles are known.
        spies_.setHandler(testing_support::solidPainter([](HWND hwnd) {
            RECT rect;
            GetWindowRect(hwnd, &rect);
            return colourOfWidth(rect.Width());
        }));
    }
    static COLORREF colourOfWidth(int width) {
        switch (width) {
        case mainWidth: return RGB(0, 0, 255);
        case dialogWidth: return RGB(255, 0, 0);
        case boxWidth: return RGB(0, 160, 0);
        default: return RGB(128, 128, 128);
        }
    }

    HWND show(DWORD style, RECT bounds, HWND owner = nullptr) {
        HWND hwnd = spies_.create(style, bounds, owner);
        ShowWindow(hwnd, SW_SHOW);
        UpdateWindow(hwnd);
        testing_support::pumpMessages();
        return hwnd;
    }

    std::vector<ListedPicture> listedPictures(HWND hwnd) {
        return testing_support::picturesOfIconItems(screen().itemsOf(win::x11WindowOf(hwnd), "_NET_WM_ICON"));
    }
    bool marked(HWND hwnd, const char* state) {
        const std::vector<std::string> states = screen().atomsOf(win::x11WindowOf(hwnd), "_NET_WM_STATE");
        return std::find(states.begin(), states.end(), state) != states.end();
    }

    // Whether the server stacks the windows in this order, each above the one before.
    bool stackedUpwards(const std::vector<unsigned long>& windows) {
        const std::vector<unsigned long> order = screen().stackingOrder();
        long below = -1;
        for (const unsigned long xwindow : windows) {
            const auto at = std::find(order.begin(), order.end(), xwindow);
            const long level = at == order.end() ? -1 : static_cast<long>(at - order.begin());
            if (level <= below) return false;
            below = level;
        }
        return true;
    }

    static constexpr int mainWidth = 400;
    static constexpr int dialogWidth = 300;
    static constexpr int boxWidth = 160;

    MessageLog log_;
    SpyWindowClass spies_{log_, "X11Managed"};
};

TEST_F(ManagedWindowsX11, EveryTopLevelWindowNamesTheProgramItsProcessAndItsMachine) {
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(::gethostname(host, sizeof host), 0);
    const struct {
        const char* programName;
        const char* programClass;
        const char* resourceName;  // the user's choice in the environment; null for none
        const char* name;
        const char* className;
    } cases[] = {
        {"quaymor", "Quaymor", nullptr, "quaymor", "Quaymor"},
        // ICCCM: the name the program was started by, here the test program's.
        {"", "", nullptr, "test_x11", "Test_x11"},
        {"quaymor", "Quaymor", "harbour", "harbour", "Quaymor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        win::ScopedPlatformSettings settings;
        settings->programName = c.programName;
        settings->programClass = c.programClass;
        if (c.resourceName) ::setenv("RESOURCE_NAME", c.resourceName, 1);
        const HWND framed = show(WS_OVERLAPPEDWINDOW, Bounds(50, 50, 200, 150));
        const HWND popup = show(WS_POPUP | WS_BORDER, Bounds(300, 50, 80, 80));
        ::unsetenv("RESOURCE_NAME");
        for (const HWND hwnd : {framed, popup}) {
            const unsigned long xwindow = win::x11WindowOf(hwnd);
            EXPECT_EQ(screen().stringsOf(xwindow, "WM_CLASS"), (std::vector<std::string>{c.name, c.className}));
            EXPECT_EQ(screen().itemsOf(xwindow, "_NET_WM_PID"), std::vector<long>{::getpid()});
            EXPECT_EQ(screen().stringsOf(xwindow, "WM_CLIENT_MACHINE"), std::vector<std::string>{host});
        }
        // ICCCM's WM_HINTS: flags (InputHint 1, StateHint 2), input, initial state (NormalState 1).
        const std::vector<long> hints = screen().itemsOf(win::x11WindowOf(framed), "WM_HINTS");
        ASSERT_GE(hints.size(), 3u);
        EXPECT_EQ(hints[0] & 3, 3);
        EXPECT_EQ(hints[1], 1) << "the window takes the keyboard when the window manager gives it";
        EXPECT_EQ(hints[2], 1) << "and shows as a window, not as an icon";
        DestroyWindow(framed);
        DestroyWindow(popup);
    }
}

// The program's icon, set on its main window, stands for it in every size of the icon file; a
// dialog without an icon of its own shows its owner's; an icon made in the program shows as made;
// a window without any icon tells none; a new icon replaces the old.
TEST_F(ManagedWindowsX11, TheIconOfEachFramedWindowIsToldInEverySizeOfItsPicture) {
    const std::vector<ListedPicture> file = testing_support::picturesDecodedByPil(QUAYMOR_ICON_FILE);
    ASSERT_EQ(file.size(), 3u) << "the icon file's 16, 32 and 48 pixel pictures, decoded";
    EXPECT_EQ(file[0].width, 16);
    EXPECT_EQ(file[1].width, 32);
    EXPECT_EQ(file[2].width, 48);

    const HWND main = show(WS_OVERLAPPEDWINDOW, Bounds(50, 50, mainWidth, 250));
    SendMessage(main, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIcon(HInstance, "MAINICON")));
    const HWND dialog = show(WS_POPUP | WS_CAPTION | WS_SYSMENU, Bounds(100, 100, dialogWidth, 150), main);
    const HWND plain = show(WS_OVERLAPPEDWINDOW, Bounds(500, 50, 200, 150));

    // A 3 x 2 icon: its colour without alpha, its mask hiding the top right pixel.
    const std::uint32_t colours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = -2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    ICONINFO made{};
    made.fIcon = TRUE;
    made.hbmColor = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bits, nullptr);
    std::memcpy(bits, colours, sizeof colours);
    const BYTE maskRows[4] = {0x20, 0, 0x00, 0};  // one word per row: bit 1 << 5 is the third pixel
    made.hbmMask = CreateBitmap(3, 2, 1, 1, maskRows);
    HICON madeIcon = CreateIconIndirect(&made);
    ASSERT_NE(madeIcon, nullptr);
    DeleteObject(made.hbmColor);
    DeleteObject(made.hbmMask);

    ASSERT_TRUE(loopUntil([&] { return listedPictures(main).size() == 3; })) << "the main window's icon is told";
    for (const HWND hwnd : {main, dialog}) {
        const std::vector<ListedPicture> listed = listedPictures(hwnd);
        ASSERT_EQ(listed.size(), file.size());
        for (std::size_t i = 0; i < listed.size(); ++i)
            EXPECT_TRUE(testing_support::samePicture(listed[i], file[i])) << "picture " << listed[i].width << " of window " << hwnd;
    }
    EXPECT_TRUE(screen().itemsOf(win::x11WindowOf(plain), "_NET_WM_ICON").empty()) << "no icon, none told";

    SendMessage(main, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(madeIcon));
    const ListedPicture expected{3, 2, {0xFFFF0000, 0xFF00FF00, 0x00000000, 0xFFFFFFFF, 0xFF000000, 0xFF808080}};
    for (const HWND hwnd : {main, dialog}) {
        EXPECT_TRUE(loopUntil([&] {
            const std::vector<ListedPicture> listed = listedPictures(hwnd);
            return listed.size() == 1 && testing_support::samePicture(listed[0], expected);
        })) << "the new icon replaces the old on window " << hwnd;
    }
    DestroyWindow(dialog);
    DestroyWindow(main);
    DestroyIcon(madeIcon);
}

class ManagedWindowsX11UnderEachManager : public ManagedWindowsX11,
                                          public ::testing::WithParamInterface<WindowManagerKind> {
protected:
    void SetUp() override {
        ManagedWindowsX11::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (GetParam() != WindowManagerKind::none) runWindowManager(GetParam());
    }

    // A main window, its dialog shown while the main window waits for it, and the dialog's box
    // shown while the dialog waits for it, as modal loops show them.
    void showChain() {
        main_ = show(WS_OVERLAPPEDWINDOW, Bounds(20, 20, mainWidth, 300));
        EnableWindow(main_, FALSE);
        dialog_ = show(WS_POPUP | WS_CAPTION | WS_SYSMENU, Bounds(200, 150, dialogWidth, 200), main_);
        EnableWindow(dialog_, FALSE);
        box_ = show(WS_POPUP | WS_CAPTION | WS_SYSMENU, Bounds(400, 250, boxWidth, 120), dialog_);
    }
    // As a task bar or a switcher asks the window manager to activate a window (EWMH's
    // _NET_ACTIVE_WINDOW, with the time of the click); without one, raised and given the focus.
    // With `settled`, it returns once the display has done it, the program's loop standing still.
    void activate(unsigned long xwindow, bool settled = false) {
        if (GetParam() == WindowManagerKind::none) {
            const std::string id = std::to_string(xwindow);
            xdotool("windowraise " + id + " windowfocus " + (settled ? "--sync " : "") + id);
            return;
        }
        screen().requestActivation(xwindow);
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (settled && screen().activeWindow() != xwindow && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (settled) {
            EXPECT_EQ(screen().activeWindow(), xwindow) << "the window manager activates the window";
        }
    }

    HWND main_ = nullptr;
    HWND dialog_ = nullptr;
    HWND box_ = nullptr;
};

// Only a window manager keeps _NET_WM_STATE up to date after a window is mapped.
class ModalMarksX11 : public ManagedWindowsX11UnderEachManager {};

TEST_P(ModalMarksX11, AWindowIsMarkedModalForAsLongAsItsOwnerWaitsForIt) {
    if (HasFatalFailure()) return;
    showChain();
    // Another window of the main window's, disabled with the rest of the program.
    const HWND tool = spies_.create(WS_POPUP | WS_CAPTION, Bounds(650, 20, 100, 100), main_);
    EnableWindow(tool, FALSE);
    ShowWindow(tool, SW_SHOWNA);
    testing_support::pumpMessages();
    auto transientFor = [&](HWND hwnd) { return screen().itemsOf(win::x11WindowOf(hwnd), "WM_TRANSIENT_FOR"); };
    EXPECT_EQ(transientFor(box_), std::vector<long>{static_cast<long>(win::x11WindowOf(dialog_))})
        << "the box is the dialog's";
    EXPECT_EQ(transientFor(dialog_), std::vector<long>{static_cast<long>(win::x11WindowOf(main_))})
        << "the dialog is the main window's";
    for (const HWND hwnd : {dialog_, box_})
        EXPECT_EQ(screen().atomsOf(win::x11WindowOf(hwnd), "_NET_WM_WINDOW_TYPE"),
                  std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
    ASSERT_TRUE(loopUntil([&] { return marked(box_, "_NET_WM_STATE_MODAL") && marked(dialog_, "_NET_WM_STATE_MODAL"); }))
        << "the box, and the dialog that waits for it while the main window waits for the dialog";
    EXPECT_FALSE(marked(main_, "_NET_WM_STATE_MODAL"));
    EXPECT_FALSE(marked(tool, "_NET_WM_STATE_MODAL")) << "disabled with the rest, it keeps nobody waiting";

    // The box answered: the dialog still keeps the main window waiting.
    EnableWindow(dialog_, TRUE);
    DestroyWindow(box_);
    testing_support::pumpMessages();
    EXPECT_TRUE(marked(dialog_, "_NET_WM_STATE_MODAL"));
    // The main window takes input again while the dialog stays: the dialog is modal no more.
    EnableWindow(main_, TRUE);
    EXPECT_TRUE(loopUntil([&] { return !marked(dialog_, "_NET_WM_STATE_MODAL"); }));
    EnableWindow(main_, FALSE);
    EXPECT_TRUE(loopUntil([&] { return marked(dialog_, "_NET_WM_STATE_MODAL"); }));
    EnableWindow(main_, TRUE);
    DestroyWindow(tool);
    DestroyWindow(dialog_);
    DestroyWindow(main_);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ModalMarksX11,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4),
                         [](const auto& info) { return std::string(testing_support::nameOf(info.param)); });

class FamilyRaiseX11 : public ManagedWindowsX11UnderEachManager {
protected:
    // The colours of the three windows where each shows beside those above it.
    bool chainShown() {
        return screen().pixel(POINT{40, 60}) == RGB(0, 0, 255) && screen().pixel(POINT{230, 330}) == RGB(255, 0, 0) &&
               screen().pixel(POINT{480, 330}) == RGB(0, 160, 0);
    }
};

// Whichever window of the family the display activates (the box, as a switcher does; the main
// window, as a task bar does, which passes the activation on to the box), all three come back
// above the other program: the box above the dialog, the dialog above the main window.
TEST_P(FamilyRaiseX11, AFamilyActivatedFromUnderAnotherProgramComesBackTogetherInOrder) {
    if (HasFatalFailure()) return;
    showChain();
    const unsigned long main = win::x11WindowOf(main_);
    const unsigned long dialog = win::x11WindowOf(dialog_);
    const unsigned long box = win::x11WindowOf(box_);
    // The display's focus with the box, as a window manager gives it to a new window.
    activate(box);
    ASSERT_TRUE(loopUntil([&] { return stackedUpwards({main, dialog, box}) && chainShown(); }));
    // Another program's framed window over the whole screen.
    const unsigned long cover = screen().showOtherProgram(Bounds(0, 0, 800, 600), RGB(255, 255, 0));
    for (const HWND activated : {box_, main_}) {
        SCOPED_TRACE(activated == box_ ? "the box activated" : "the main window activated");
        activate(cover);
        ASSERT_TRUE(loopUntil([&] { return stackedUpwards({box, cover}) && stackedUpwards({main, cover}) &&
                                           screen().pixel(POINT{480, 330}) == RGB(255, 255, 0); }))
            << "the other program covers the three";
        ASSERT_TRUE(loopUntil([&] { return GetActiveWindow() == nullptr; })) << "and has the focus";
        activate(win::x11WindowOf(activated));
        ASSERT_TRUE(loopUntil([&] { return GetActiveWindow() == box_; })) << "the box takes the activation";
        ASSERT_TRUE(loopUntil([&] { return stackedUpwards({cover, main, dialog, box}) && chainShown(); }))
            << "the main window, the dialog and the box above the other program, in that order";
    }
    EnableWindow(dialog_, TRUE);
    DestroyWindow(box_);
    EnableWindow(main_, TRUE);
    DestroyWindow(dialog_);
    DestroyWindow(main_);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, FamilyRaiseX11,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4,
                                           WindowManagerKind::none),
                         [](const auto& info) { return std::string(testing_support::nameOf(info.param)); });

class IconifiedDialogX11 : public ManagedWindowsX11UnderEachManager {};

// A dialog that keeps its main window waiting, made an icon by the window manager (its own iconify,
// or a task bar's): the manager gives the focus to the main window meanwhile, and the program,
// which answers that focus by bringing the dialog forward, must not show the dialog again before
// it has minimised the family in answer to the icon. The dialog shows at no time until the family
// comes back, and then above the main window.
TEST_P(IconifiedDialogX11, ADialogTheWindowManagerIconifiesShowsNoMoreUntilTheFamilyComesBack) {
    if (HasFatalFailure()) return;
    main_ = show(WS_OVERLAPPEDWINDOW, Bounds(20, 20, mainWidth, 300));
    EnableWindow(main_, FALSE);
    dialog_ = show(WS_POPUP | WS_CAPTION | WS_SYSMENU, Bounds(200, 150, dialogWidth, 200), main_);
    const unsigned long main = win::x11WindowOf(main_);
    const unsigned long dialog = win::x11WindowOf(dialog_);
    activate(dialog, true);
    ASSERT_TRUE(loopUntil([&] { return GetActiveWindow() == dialog_ && stackedUpwards({main, dialog}); }));
    testing_support::pumpMessages();

    screen().countMaps(dialog);
    xdotool("windowminimize " + std::to_string(dialog));
    // The manager's work done while the program's loop stands still, so that the program reads
    // the icon and the focus's move together, as a busy program does.
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while ((screen().managerState(dialog) != 3 || screen().activeWindow() == dialog) &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(screen().managerState(dialog), 3) << "the window manager makes the dialog an icon";
    ASSERT_TRUE(loopUntil([&] { return IsIconic(main_) != FALSE; })) << "the family minimises through its main window";
    EXPECT_TRUE(testing_support::holdsThroughout([&] {
        testing_support::pumpMessages();
        return screen().mapsCounted(dialog) == 0;
    })) << "the dialog does not show again by itself";

    activate(main);
    EXPECT_TRUE(loopUntil([&] { return !IsIconic(main_) && stackedUpwards({main, dialog}); }))
        << "the family comes back, the dialog above the main window";
    EnableWindow(main_, TRUE);
    DestroyWindow(dialog_);
    DestroyWindow(main_);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, IconifiedDialogX11,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4),
                         [](const auto& info) { return std::string(testing_support::nameOf(info.param)); });

class ComingBackX11 : public ManagedWindowsX11UnderEachManager {};

// The operator goes to another program and straight back before the program has read the
// display's events: by then the focus is the program's again, yet the program was left and entered,
// and says so as it does when it sees each move (the station starts its work on such a return).
TEST_P(ComingBackX11, AWindowLeftForAnotherProgramAndComeBackToBeforeTheProgramLooksIsLeftAndEntered) {
    if (HasFatalFailure()) return;
    // The other program first: a window manager may give a new window the focus when it frames
    // it, which the program would then see leave before the test begins.
    const unsigned long other = screen().showOtherProgram(Bounds(500, 350, 200, 150), RGB(255, 255, 0));
    ASSERT_TRUE(loopUntil([&] { return screen().placeOf(other).has_value(); })) << "the other program shows";
    main_ = show(WS_OVERLAPPEDWINDOW, Bounds(20, 20, mainWidth, 300));
    const unsigned long main = win::x11WindowOf(main_);
    activate(main, true);
    ASSERT_TRUE(loopUntil([&] { return GetActiveWindow() == main_; }));
    testing_support::pumpMessages();
    log_.clear();

    // Both moves are made while the program's message loop does not run.
    activate(other, true);
    activate(main, true);
    auto applicationActivations = [&] {
        std::vector<WPARAM> activations;
        for (const testing_support::MessageRecord& record : log_.records())
            if (record.hwnd == main_ && record.message == WM_ACTIVATEAPP) activations.push_back(record.wParam);
        return activations;
    };
    EXPECT_TRUE(loopUntil([&] { return applicationActivations().size() >= 2; }));
    EXPECT_EQ(applicationActivations(), (std::vector<WPARAM>{FALSE, TRUE})) << "left, then entered again";
    EXPECT_EQ(GetActiveWindow(), main_);
    DestroyWindow(main_);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ComingBackX11,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4,
                                           WindowManagerKind::none),
                         [](const auto& info) { return std::string(testing_support::nameOf(info.param)); });

} // namespace
