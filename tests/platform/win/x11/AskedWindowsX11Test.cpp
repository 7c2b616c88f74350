// Windows the operator asked for and windows the program shows by itself, as the display's window
// manager learns of them: every framed window carries the time of the operator's last input to
// the program (_NET_WM_USER_TIME) before it is mapped, a window shown while the program handles a
// key or a button is activated with that time, a window the program shows by itself while another
// program has the keyboard asks not to be focused and leaves the keyboard there; a caption looks
// active only while the display's focus is in its family; a menu whose grab another program holds
// closes by itself; the window manager holding the focus for a moment is no other program.
//
// A window manager of the test's own (it redirects the root's children and maps what it is asked
// to map, without focusing anything) reads what each window carries when its map is requested
// and the activations asked of it; openbox and xfwm4 show what real window managers make of it.
// The server's times are read from the server, apart from the program, and bracket the input the
// test gives.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/Menu.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/Windows.h"
#include "platform/win/backend/x11/X11Backend.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/X11Fixture.h"

// After the window system's headers, whose names Xlib's macros would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using testing_support::MessageLog;
using testing_support::SpyWindowClass;
using testing_support::WindowManagerKind;

constexpr UINT showBoxMessage = WM_APP + 1;

// A connection of the test's own: the server's time, and the properties and focus the server
// holds.
class ServerReader {
public:
    explicit ServerReader(const std::string& serverName) : display_(XOpenDisplay(serverName.c_str())) {
        if (!display_) return;
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        stamp_ = XCreateWindow(display_, DefaultRootWindow(display_), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                               CWEventMask, &attributes);
        stampProperty_ = XInternAtom(display_, "TEST_STAMP", False);
    }
    ~ServerReader() {
        if (display_) XCloseDisplay(display_);
    }
    Display* display() const { return display_; }

    // The server's time now, from a property change of the test's own.
    Time now() {
        XChangeProperty(display_, stamp_, stampProperty_, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent event;
        XWindowEvent(display_, stamp_, PropertyChangeMask, &event);
        return event.xproperty.time;
    }
    // The window's _NET_WM_USER_TIME, read where a window manager reads it: from the window that
    // its _NET_WM_USER_TIME_WINDOW names, when it names one; none while there is none.
    std::optional<Time> userTimeOf(::Window window) {
        const std::optional<long> carrier =
            itemOf(window, XInternAtom(display_, "_NET_WM_USER_TIME_WINDOW", False), XA_WINDOW);
        const std::optional<long> time = itemOf(carrier ? static_cast<::Window>(*carrier) : window,
                                                XInternAtom(display_, "_NET_WM_USER_TIME", False), XA_CARDINAL);
        if (!time) return std::nullopt;
        return static_cast<Time>(*time);
    }
    // The single 32-bit item of a window's property; none when it has no such property.
    std::optional<long> itemOf(::Window window, Atom name, Atom kind) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::optional<long> item;
        if (XGetWindowProperty(display_, window, name, 0, 1, False, kind, &type, &format, &count, &after, &data) ==
                Success &&
            data && format == 32 && count == 1)
            item = reinterpret_cast<const long*>(data)[0];
        if (data) XFree(data);
        return item;
    }
    ::Window focus() {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        return focus;
    }

private:
    Display* display_ = nullptr;
    ::Window stamp_ = 0;
    Atom stampProperty_ = 0;
};

// The smallest window manager: it maps and configures what it is asked to, focuses nothing, and
// notes what each window carries when its map is requested and the activations it is asked for.
class ScriptedWindowManager {
public:
    struct Mapping {
        ::Window window = 0;
        std::optional<Time> userTime;
    };
    struct Activation {
        ::Window window = 0;
        long source = 0;
        Time time = 0;
    };

    explicit ScriptedWindowManager(const std::string& serverName) : reader_(serverName) {
        Display* display = reader_.display();
        activeWindow_ = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(display, False);
    }

    // Serves what has come, without waiting.
    void serve() {
        Display* display = reader_.display();
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapRequest) {
                maps.push_back(Mapping{event.xmaprequest.window, reader_.userTimeOf(event.xmaprequest.window)});
                XMapWindow(display, event.xmaprequest.window);
            } else if (event.type == ConfigureRequest) {
                const XConfigureRequestEvent& request = event.xconfigurerequest;
                XWindowChanges changes{};
                changes.x = request.x;
                changes.y = request.y;
                changes.width = request.width;
                changes.height = request.height;
                changes.border_width = request.border_width;
                changes.sibling = request.above;
                changes.stack_mode = request.detail;
                XConfigureWindow(display, request.window, static_cast<unsigned>(request.value_mask), &changes);
            } else if (event.type == ClientMessage && event.xclient.message_type == activeWindow_) {
                activations.push_back(
                    Activation{event.xclient.window, event.xclient.data.l[0], static_cast<Time>(event.xclient.data.l[1])});
            }
        }
        XSync(display, False);
    }
    // A window of the manager's own, named as its check window (EWMH), which it may give the focus
    // while it decides where the focus goes next, as openbox does.
    ::Window makeFocusHold() {
        Display* display = reader_.display();
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        const ::Window hold = XCreateWindow(display, DefaultRootWindow(display), -100, -100, 1, 1, 0, CopyFromParent,
                                            InputOnly, CopyFromParent, CWOverrideRedirect, &attributes);
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        const auto* named = reinterpret_cast<const unsigned char*>(&hold);
        XChangeProperty(display, hold, check, XA_WINDOW, 32, PropModeReplace, named, 1);
        XChangeProperty(display, DefaultRootWindow(display), check, XA_WINDOW, 32, PropModeReplace, named, 1);
        XMapWindow(display, hold);
        XSync(display, False);
        return hold;
    }
    // Lists _NET_WM_USER_TIME_WINDOW among what the manager supports (_NET_SUPPORTED), as xfwm4
    // does, or nothing.
    void supportUserTimeWindow(bool supported) {
        Display* display = reader_.display();
        const Atom list = XInternAtom(display, "_NET_SUPPORTED", False);
        const long hint = static_cast<long>(XInternAtom(display, "_NET_WM_USER_TIME_WINDOW", False));
        XChangeProperty(display, DefaultRootWindow(display), list, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&hint), supported ? 1 : 0);
        XSync(display, False);
    }
    const Mapping* mapOf(::Window window) const {
        for (const Mapping& map : maps)
            if (map.window == window) return &map;
        return nullptr;
    }
    const Activation* activationOf(::Window window) const {
        for (const Activation& activation : activations)
            if (activation.window == window) return &activation;
        return nullptr;
    }

    std::vector<Mapping> maps;
    std::vector<Activation> activations;

private:
    ServerReader reader_;
    Atom activeWindow_ = 0;
};

class AskedWindowsX11 : public testing_support::X11Fixture {
protected:
    void SetUp() override {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        reader_ = std::make_unique<ServerReader>(serverName());
        ASSERT_NE(reader_->display(), nullptr);
        // A click or the key D on the main window shows a dialog, as a button or a key does; the
        // message showBoxMessage, posted by another thread as a status change is, shows a box.
        spies_.setHandler([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (hwnd != main_) return std::nullopt;
            if ((message == WM_LBUTTONUP || (message == WM_KEYDOWN && wParam == 'D')) && !dialog_) {
                dialog_ = show(WS_POPUP | WS_CAPTION | WS_SYSMENU, Bounds(300, 250, 250, 150), main_);
                return 0;
            }
            if (message == showBoxMessage) {
                box_ = show(WS_POPUP | WS_CAPTION | WS_SYSMENU, Bounds(350, 300, 200, 120), main_);
                return 0;
            }
            return std::nullopt;
        });
    }
    void TearDown() override {
        for (HWND hwnd : {box_, dialog_, main_})
            if (hwnd) DestroyWindow(hwnd);
        reader_.reset();
        X11Fixture::TearDown();
    }

    HWND show(DWORD style, RECT bounds, HWND owner = nullptr) {
        HWND hwnd = spies_.create(style, bounds, owner);
        ShowWindow(hwnd, SW_SHOW);
        UpdateWindow(hwnd);
        return hwnd;
    }
    // A status change on another thread, as the station's worker threads post theirs.
    void postStatusChange() {
        std::thread([this] { PostMessage(main_, showBoxMessage, 0, 0); }).join();
    }
    // The look the window was last told to draw its caption in (WM_NCACTIVATE); none when it was
    // never told.
    std::optional<bool> lookOf(HWND hwnd) const {
        std::optional<bool> look;
        for (const testing_support::MessageRecord& record : log_.records())
            if (record.hwnd == hwnd && record.message == WM_NCACTIVATE) look = record.wParam != 0;
        return look;
    }
    std::string idOf(HWND hwnd) const { return std::to_string(win::x11WindowOf(hwnd)); }
    // The display's focus stays away from the program for a while.
    bool keyboardStaysWith(::Window window) {
        return testing_support::holdsThroughout([&] {
            testing_support::pumpMessages();
            return reader_->focus() == window;
        });
    }

    MessageLog log_;
    SpyWindowClass spies_{log_, "X11Asked"};
    std::unique_ptr<ServerReader> reader_;
    HWND main_ = nullptr;
    HWND dialog_ = nullptr;
    HWND box_ = nullptr;
};

// The operator clicks the main window, or types D into it, and a dialog comes: before it is
// mapped it carries the time of that input, which the main window carries too, and it is
// activated with that time (_NET_ACTIVE_WINDOW from an application) and given the keyboard,
// although this window manager focuses nothing by itself.
TEST_F(AskedWindowsX11, AWindowShownForTheOperatorsInputCarriesItsTimeAndIsActivatedWithIt) {
    ScriptedWindowManager manager(serverName());
    main_ = show(WS_OVERLAPPEDWINDOW, Bounds(20, 20, 400, 300));
    const ::Window mainWindow = win::x11WindowOf(main_);
    ASSERT_TRUE(loopUntil([&] {
        manager.serve();
        return manager.mapOf(mainWindow) != nullptr;
    }));
    EXPECT_FALSE(manager.mapOf(mainWindow)->userTime) << "before any input, no time is told";

    for (const char* how : {"click", "key"}) {
        SCOPED_TRACE(how);
        if (dialog_) {
            DestroyWindow(dialog_);
            dialog_ = nullptr;
        }
        xdotool("windowfocus --sync " + idOf(main_));
        const Time before = reader_->now();
        if (std::string(how) == "click")
            xdotool("mousemove --window " + idOf(main_) + " 100 100 click 1");
        else
            xdotool("key d");
        ASSERT_TRUE(loopUntil([&] {
            manager.serve();
            return dialog_ && manager.mapOf(win::x11WindowOf(dialog_)) && manager.activationOf(win::x11WindowOf(dialog_));
        })) << "the dialog is mapped and activated";
        const Time after = reader_->now();
        const ::Window dialogWindow = win::x11WindowOf(dialog_);
        const std::optional<Time> told = manager.mapOf(dialogWindow)->userTime;
        ASSERT_TRUE(told) << "the dialog carries a user time before it is mapped";
        EXPECT_GE(*told, before);
        EXPECT_LE(*told, after);
        const ScriptedWindowManager::Activation* activation = manager.activationOf(dialogWindow);
        EXPECT_EQ(activation->source, 1) << "asked as an application";
        EXPECT_EQ(activation->time, *told) << "with the time of the input";
        const std::optional<Time> mainTime = reader_->userTimeOf(mainWindow);
        ASSERT_TRUE(mainTime);
        EXPECT_GE(*mainTime, *told) << "the main window carries the time of the last input too";
        EXPECT_TRUE(loopUntil([&] { return reader_->focus() == dialogWindow; })) << "the dialog has the keyboard";
        EXPECT_TRUE(loopUntil([&] { return lookOf(dialog_) == true; })) << "and looks active";
    }
}

// The keyboard is with another program when the program shows a box by itself (a status change
// posted by another thread): the box asks not to be focused (a user time of 0), is not activated,
// looks inactive, and the keys stay with the other program. The same box shown while the program
// has the keyboard carries the time of the last input and looks active.
TEST_F(AskedWindowsX11, ABoxShownByItselfWhileAnotherProgramHasTheKeyboardLeavesItThere) {
    ScriptedWindowManager manager(serverName());
    main_ = show(WS_OVERLAPPEDWINDOW, Bounds(20, 20, 400, 300));
    ASSERT_TRUE(loopUntil([&] {
        manager.serve();
        return manager.mapOf(win::x11WindowOf(main_)) != nullptr;
    }));
    // The operator works in the main window (a key, which shows nothing here), then goes to
    // another program.
    xdotool("windowfocus --sync " + idOf(main_));
    xdotool("key x");
    ASSERT_TRUE(loopUntil([&] {
        manager.serve();
        return reader_->userTimeOf(win::x11WindowOf(main_)).has_value();
    })) << "the key's time on the main window";
    testing_support::OtherProgramWindow other(serverName(), Bounds(450, 350, 300, 200));
    ASSERT_TRUE(loopUntil([&] {
        manager.serve();
        return other.xwindow() && manager.mapOf(other.xwindow());
    }));
    other.takeFocus();
    ASSERT_TRUE(loopUntil([&] { return GetActiveWindow() == nullptr; })) << "the program was left";

    postStatusChange();
    ASSERT_TRUE(loopUntil([&] {
        manager.serve();
        return box_ && manager.mapOf(win::x11WindowOf(box_));
    }));
    const ::Window boxWindow = win::x11WindowOf(box_);
    EXPECT_EQ(manager.mapOf(boxWindow)->userTime, std::optional<Time>(0)) << "not to be focused when mapped";
    EXPECT_TRUE(keyboardStaysWith(other.xwindow())) << "the keys stay with the other program";
    manager.serve();
    EXPECT_EQ(manager.activationOf(boxWindow), nullptr) << "no activation asked";
    EXPECT_EQ(lookOf(box_), std::optional<bool>(false)) << "the box looks inactive";
    DestroyWindow(box_);
    box_ = nullptr;

    // Back in the program: the box shown by itself now is no stranger to the operator's work.
    xdotool("windowfocus --sync " + idOf(main_));
    ASSERT_TRUE(loopUntil([&] { return GetActiveWindow() == main_; }));
    const std::optional<Time> last = reader_->userTimeOf(win::x11WindowOf(main_));
    postStatusChange();
    ASSERT_TRUE(loopUntil([&] {
        manager.serve();
        return box_ && manager.mapOf(win::x11WindowOf(box_));
    }));
    EXPECT_EQ(manager.mapOf(win::x11WindowOf(box_))->userTime, last) << "the time of the last input";
    EXPECT_EQ(lookOf(box_), std::optional<bool>(true)) << "the focus is in its family: it looks active";
}

// The window manager keeps the focus in a window of its own when nothing else is left to focus
// (openbox does so): every window of the program hidden, or an icon, before the manager took the
// focus there or while it held it. The program has been left: a box it shows by itself then asks
// not to be focused (a user time of 0), as with another program's window focused. While its main
// window is shown to take the focus back, the manager's hold is the program's, and the box
// carries the time of the operator's last input.
TEST_F(AskedWindowsX11, TheWindowManagersHoldWithNothingOfTheProgramsShownLeavesTheProgram) {
    ScriptedWindowManager manager(serverName());
    const ::Window hold = manager.makeFocusHold();
    Display* test = reader_->display();
    struct Case {
        const char* what;
        std::optional<int> before;  // ShowWindow's command before the manager takes the focus
        std::optional<int> after;   // and while it holds it
        bool left;
    };
    for (const Case& c : {Case{"the main window shown", {}, {}, false}, Case{"hidden", SW_HIDE, {}, true},
                          Case{"minimised", SW_MINIMIZE, {}, true},
                          Case{"hidden while the manager holds the focus", {}, SW_HIDE, true}}) {
        SCOPED_TRACE(c.what);
        main_ = show(WS_OVERLAPPEDWINDOW, Bounds(20, 20, 400, 300));
        const ::Window mainWindow = win::x11WindowOf(main_);
        ASSERT_TRUE(loopUntil([&] {
            manager.serve();
            XWindowAttributes attributes{};
            return XGetWindowAttributes(test, mainWindow, &attributes) && attributes.map_state == IsViewable;
        }));
        xdotool("windowfocus --sync " + idOf(main_));
        xdotool("key x");
        ASSERT_TRUE(loopUntil([&] { return GetActiveWindow() == main_ && reader_->userTimeOf(mainWindow); }));
        const std::optional<Time> last = reader_->userTimeOf(mainWindow);

        if (c.before) ShowWindow(main_, *c.before);
        XSetInputFocus(test, hold, RevertToPointerRoot, CurrentTime);
        XSync(test, False);
        EXPECT_TRUE(keyboardStaysWith(hold)) << "the manager keeps the focus";
        if (c.after) {
            ShowWindow(main_, *c.after);
            testing_support::pumpMessages();
        }

        postStatusChange();
        ASSERT_TRUE(loopUntil([&] {
            manager.serve();
            return box_ && manager.mapOf(win::x11WindowOf(box_));
        }));
        const std::optional<Time> told = manager.mapOf(win::x11WindowOf(box_))->userTime;
        if (c.left)
            EXPECT_EQ(told, std::optional<Time>(0)) << "the box asks not to be focused";
        else
            EXPECT_EQ(told, last) << "the box carries the time of the last input";
        for (HWND* hwnd : {&box_, &main_}) {
            DestroyWindow(*hwnd);
            *hwnd = nullptr;
        }
        testing_support::pumpMessages();
    }
}

// Where the window manager reads the time of the operator's last input from a window that
// another names (_NET_WM_USER_TIME_WINDOW, which xfwm4 supports), one window of the program's
// carries it for all its framed windows: keys typed change that window's time, and no property
// of the framed windows. Where it does not (openbox), each framed window carries its own.
TEST_F(AskedWindowsX11, OneWindowCarriesTheTimeOfTheOperatorsInputWhereTheManagerReadsItThere) {
    ScriptedWindowManager manager(serverName());
    Display* test = reader_->display();
    const Atom userTime = XInternAtom(test, "_NET_WM_USER_TIME", False);
    const Atom userTimeWindow = XInternAtom(test, "_NET_WM_USER_TIME_WINDOW", False);
    for (const bool supported : {true, false}) {
        SCOPED_TRACE(supported ? "the manager reads it from the named window" : "it reads it from each window");
        manager.supportUserTimeWindow(supported);
        main_ = show(WS_OVERLAPPEDWINDOW, Bounds(20, 20, 400, 300));
        dialog_ = show(WS_POPUP | WS_CAPTION | WS_SYSMENU, Bounds(450, 250, 250, 150), main_);
        const ::Window framed[] = {win::x11WindowOf(main_), win::x11WindowOf(dialog_)};
        ASSERT_TRUE(loopUntil([&] {
            manager.serve();
            return manager.mapOf(framed[0]) && manager.mapOf(framed[1]);
        }));
        xdotool("windowfocus --sync " + idOf(dialog_));
        xdotool("key x");
        ASSERT_TRUE(loopUntil([&] { return reader_->userTimeOf(framed[0]) && reader_->userTimeOf(framed[1]); }));

        // The framed windows' property changes, from now on.
        for (const ::Window window : framed) XSelectInput(test, window, PropertyChangeMask);
        XSync(test, False);
        const Time before = reader_->now();
        xdotool("key a b c");
        ASSERT_TRUE(loopUntil([&] {
            const std::optional<Time> time = reader_->userTimeOf(framed[1]);
            return time && *time > before && reader_->userTimeOf(framed[0]) == time;
        })) << "both windows tell the last key's time";
        const Time after = reader_->now();
        EXPECT_LE(*reader_->userTimeOf(framed[0]), after);
        int timeChanges = 0;
        XEvent event;
        while (XCheckTypedEvent(test, PropertyNotify, &event))
            if (event.xproperty.atom == userTime) ++timeChanges;
        const std::optional<long> carrier = reader_->itemOf(framed[0], userTimeWindow, XA_WINDOW);
        if (supported) {
            EXPECT_EQ(timeChanges, 0) << "no framed window's property changed";
            ASSERT_TRUE(carrier);
            EXPECT_EQ(reader_->itemOf(framed[1], userTimeWindow, XA_WINDOW), carrier) << "one window for both";
        } else {
            EXPECT_GE(timeChanges, 2) << "each window carries its own";
            EXPECT_FALSE(carrier);
        }
        for (const ::Window window : framed) XSelectInput(test, window, NoEventMask);
        for (HWND* hwnd : {&dialog_, &main_}) {
            DestroyWindow(*hwnd);
            *hwnd = nullptr;
        }
        testing_support::pumpMessages();
    }
}

// A dialog with the keyboard closes, and the operator goes to another program before the program
// has read the display's events: the keyboard the program hands on to its main window stays with
// the other program. The same close with nobody else asking hands the keyboard on.
TEST_F(AskedWindowsX11, TheKeyboardHandedOnAfterADialogClosesIsNeverTakenFromAnotherProgram) {
    main_ = show(WS_OVERLAPPEDWINDOW, Bounds(20, 20, 400, 300));
    testing_support::OtherProgramWindow other(serverName(), Bounds(450, 350, 300, 200));
    for (const bool operatorLeaves : {false, true}) {
        SCOPED_TRACE(operatorLeaves ? "the operator goes to another program" : "the operator stays");
        dialog_ = show(WS_POPUP | WS_CAPTION | WS_SYSMENU, Bounds(300, 250, 250, 150), main_);
        xdotool("windowfocus --sync " + idOf(dialog_));
        ASSERT_TRUE(loopUntil([&] { return GetActiveWindow() == dialog_ && reader_->focus() == win::x11WindowOf(dialog_); }));
        // Hidden, as a modal dialog ends.
        ShowWindow(dialog_, SW_HIDE);
        if (operatorLeaves) {
            // Before the program looks.
            other.takeFocus();
            EXPECT_TRUE(keyboardStaysWith(other.xwindow())) << "the other program keeps the keyboard";
        } else {
            EXPECT_TRUE(loopUntil([&] { return reader_->focus() == win::x11WindowOf(main_); }))
                << "the main window gets the keyboard";
        }
        DestroyWindow(dialog_);
        dialog_ = nullptr;
    }
}

// Input the operator gives inside a menu, which holds the keyboard and the pointer, counts as the
// program's: the windows carry its time.
TEST_F(AskedWindowsX11, KeysInsideAMenuAreTheProgramsUserTime) {
    main_ = show(WS_OVERLAPPEDWINDOW, Bounds(20, 20, 400, 300));
    testing_support::pumpMessages();
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 1, "First");
    AppendMenu(menu, MF_STRING, 2, "Second");
    const Time before = reader_->now();
    std::optional<Time> during;
    bool keyed = false;
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    win::ScopedModalIdleHandler idle([&] {
        const HWND shown = FindWindow("#32768", nullptr);
        if (!shown || !IsWindowVisible(shown)) return false;
        if (!keyed) {
            keyed = true;
            xdotool("key Down");
            return true;
        }
        during = reader_->userTimeOf(win::x11WindowOf(main_));
        if ((!during || *during < before) && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return true;
        }
        EndMenu();
        return true;
    });
    TrackPopupMenu(menu, TPM_RETURNCMD, 100, 100, 0, main_, nullptr);
    const Time after = reader_->now();
    DestroyMenu(menu);
    ASSERT_TRUE(during);
    EXPECT_GE(*during, before);
    EXPECT_LE(*during, after);
}

// Another program holds the keyboard when a menu opens: the menu tries again for about a second
// and closes by itself, rather than staying open without its grab. Let go within that time, the
// grab is the menu's.
// The window manager gives the focus to a window of its own for a moment while it decides where it
// goes next (openbox does so when the focused window goes away, before it focuses the next one):
// the program stays active, however the moves reach it, where it once deactivated and activated
// again, which ran what the program does when the operator comes back from another program. From
// the manager's window on to another program, the program is deactivated.
TEST_F(AskedWindowsX11, TheWindowManagersHoldOfTheFocusLeavesTheProgramActive) {
    shareOneCoreWithTheServer();
    ScriptedWindowManager manager(serverName());
    const ::Window hold = manager.makeFocusHold();
    main_ = show(WS_OVERLAPPEDWINDOW, Bounds(20, 20, 400, 300));
    const ::Window mainWindow = win::x11WindowOf(main_);
    Display* test = reader_->display();
    ASSERT_TRUE(loopUntil([&] {
        manager.serve();
        XWindowAttributes attributes{};
        return XGetWindowAttributes(test, mainWindow, &attributes) && attributes.map_state == IsViewable;
    }));
    XSetInputFocus(test, mainWindow, RevertToParent, CurrentTime);
    XSync(test, False);
    ASSERT_TRUE(loopUntil([&] { return GetActiveWindow() == main_; }));
    log_.clear();

    // The manager's connection moves the focus to its window and on to ours, again and again,
    // while this thread reads the events as they come.
    constexpr int visits = 600;
    std::atomic<bool> moved{false};
    std::thread mover([&] {
        leaveTheSharedCore();
        Display* display = XOpenDisplay(serverName().c_str());
        if (display) {
            for (int visit = 0; visit < visits; ++visit) {
                XSetInputFocus(display, hold, RevertToPointerRoot, CurrentTime);
                XSetInputFocus(display, mainWindow, RevertToParent, CurrentTime);
                XSync(display, False);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            XCloseDisplay(display);
        }
        moved = true;
    });
    const bool settled = loopUntil([&] { return moved && GetActiveWindow() == main_; });
    mover.join();
    ASSERT_TRUE(settled);
    testing_support::pumpMessages();
    EXPECT_EQ(log_.count(WM_ACTIVATEAPP), 0) << "the program stayed active";

    // From the manager's window to another program's.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const ::Window other = XCreateWindow(test, DefaultRootWindow(test), 600, 400, 50, 50, 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(test, other);
    XSetInputFocus(test, hold, RevertToPointerRoot, CurrentTime);
    XSetInputFocus(test, other, RevertToParent, CurrentTime);
    XSync(test, False);
    EXPECT_TRUE(loopUntil([&] { return GetActiveWindow() == nullptr; })) << "another program has the keyboard";
    EXPECT_GT(log_.count(WM_ACTIVATEAPP, main_), 0);
}

TEST_F(AskedWindowsX11, AMenuWhoseGrabAnotherProgramHoldsClosesByItself) {
    main_ = show(WS_OVERLAPPEDWINDOW, Bounds(20, 20, 400, 300));
    testing_support::pumpMessages();
    Display* other = reader_->display();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const ::Window grabber = XCreateWindow(other, DefaultRootWindow(other), 600, 400, 20, 20, 0, CopyFromParent,
                                           InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(other, grabber);
    XSync(other, False);
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 1, "First");
    xdotool("mousemove 700 550");
    const auto firstItemSelected = [&] {
        for (const testing_support::MessageRecord& record : log_.records())
            if (record.hwnd == main_ && record.message == WM_MENUSELECT && LOWORD(record.wParam) == 1) return true;
        return false;
    };

    for (const bool letGo : {false, true}) {
        SCOPED_TRACE(letGo ? "the other program lets go" : "the other program holds on");
        ASSERT_EQ(XGrabKeyboard(other, grabber, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
        XSync(other, False);
        const auto opened = std::chrono::steady_clock::now();
        bool closedByTheTest = false;
        bool letGone = false;
        bool grabbedByTheMenu = false;
        win::ScopedModalIdleHandler idle([&] {
            const HWND shown = FindWindow("#32768", nullptr);
            if (shown && IsWindowVisible(shown) && letGo) {
                if (!letGone) {
                    XUngrabKeyboard(other, CurrentTime);
                    XSync(other, False);
                    letGone = true;
                }
                // Keys reach the menu only through its grab: the pointer is away from it, and the
                // focus follows the pointer.
                if (firstItemSelected()) {
                    grabbedByTheMenu = true;
                    EndMenu();
                } else {
                    xdotool("key Down");
                }
            }
            if (std::chrono::steady_clock::now() - opened > testing_support::mustHappenWithin) {
                closedByTheTest = true;
                EndMenu();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return true;
        });
        TrackPopupMenu(menu, TPM_RETURNCMD, 100, 100, 0, main_, nullptr);
        const auto open = std::chrono::steady_clock::now() - opened;
        XUngrabKeyboard(other, CurrentTime);
        XSync(other, False);
        if (letGo) {
            EXPECT_TRUE(grabbedByTheMenu) << "the menu took the keyboard once it was free";
            EXPECT_FALSE(closedByTheTest);
        } else {
            EXPECT_FALSE(closedByTheTest) << "the menu closed by itself";
            EXPECT_GE(open, std::chrono::milliseconds(500)) << "after trying for a while";
        }
    }
    DestroyMenu(menu);
}

class AskedWindowsX11UnderEachManager : public AskedWindowsX11,
                                        public ::testing::WithParamInterface<WindowManagerKind> {
protected:
    // Asks the window manager to activate `xwindow` as a task bar does, with the time of the
    // click, and waits until it tells the window active.
    bool activate(unsigned long xwindow) {
        screen().requestActivation(xwindow);
        return loopUntil([&] { return screen().activeWindow() == xwindow; });
    }
};

// Under real window managers: the operator types in another program when the program shows a box
// by itself; the keys go on reaching the other program. The program's own activation of its
// window (the host system's way to ready a tray menu) leaves the look inactive, and a menu opened
// and closed changes nothing; the display's focus coming back makes it active.
TEST_P(AskedWindowsX11UnderEachManager, TheKeyboardAndTheActiveLookFollowTheDisplaysFocus) {
    runWindowManager(GetParam());
    if (HasFatalFailure()) return;
    main_ = show(WS_OVERLAPPEDWINDOW, Bounds(20, 40, 400, 300));
    ASSERT_TRUE(loopUntil([&] { return screen().managerState(win::x11WindowOf(main_)) == 1; }));
    ASSERT_TRUE(activate(win::x11WindowOf(main_)));
    ASSERT_TRUE(loopUntil([&] { return lookOf(main_) == true; }));
    testing_support::OtherProgramWindow other(serverName(), Bounds(450, 350, 300, 200));
    ASSERT_TRUE(activate(other.xwindow()));
    ASSERT_TRUE(loopUntil([&] { return GetActiveWindow() == nullptr && lookOf(main_) == false; }));

    postStatusChange();
    ASSERT_TRUE(loopUntil([&] { return box_ && screen().managerState(win::x11WindowOf(box_)) == 1; }));
    EXPECT_TRUE(keyboardStaysWith(other.xwindow())) << "the keys stay with the other program";
    const int pressed = other.keyPresses();
    xdotool("key q");
    EXPECT_TRUE(loopUntil([&] { return other.keyPresses() > pressed; })) << "and reach it";
    EXPECT_EQ(lookOf(box_), std::optional<bool>(false)) << "the box looks inactive";
    DestroyWindow(box_);
    box_ = nullptr;

    SetForegroundWindow(main_);
    testing_support::pumpMessages();
    EXPECT_EQ(GetActiveWindow(), main_);
    EXPECT_EQ(lookOf(main_), std::optional<bool>(false)) << "active for the program, yet not for the display";
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 1, "First");
    {
        win::ScopedModalIdleHandler idle([&] {
            const HWND shown = FindWindow("#32768", nullptr);
            if (shown && IsWindowVisible(shown)) EndMenu();
            return true;
        });
        TrackPopupMenu(menu, TPM_RETURNCMD, 100, 100, 0, main_, nullptr);
    }
    DestroyMenu(menu);
    EXPECT_TRUE(keyboardStaysWith(other.xwindow())) << "the menu gave nothing away";
    EXPECT_EQ(lookOf(main_), std::optional<bool>(false)) << "opening and closing a menu changes no look";

    EXPECT_TRUE(activate(win::x11WindowOf(main_)));
    EXPECT_TRUE(loopUntil([&] { return lookOf(main_) == true; })) << "the focus back: active";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, AskedWindowsX11UnderEachManager,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4),
                         [](const auto& info) { return std::string(testing_support::nameOf(info.param)); });

} // namespace
