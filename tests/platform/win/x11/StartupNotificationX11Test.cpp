// The end of a launcher's startup sequence (freedesktop.org's startup notification), as a
// launcher on the display meets it: the program started with DESKTOP_STARTUP_ID removes the
// variable from its environment, its first framed window carries the id (_NET_STARTUP_ID) when it
// asks to be mapped, and then the program broadcasts "remove: ID=<id>" once, in pieces of 20
// bytes on the root. The test is the launcher's listener, reassembling the pieces, and plays the
// window manager, to see each window as it asks to be mapped. The expected messages are worked
// out by hand from the protocol's rules: a value with a space, a double quote or a backslash is
// written in double quotes, inside which a double quote or a backslash is escaped by a backslash.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win/Windows.h"
#include "platform/win/backend/x11/X11Backend.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/StartupMessages.h"
#include "tests/support/X11Fixture.h"

// After the window system's headers, whose names Xlib's macros would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using testing_support::MessageLog;
using testing_support::SpyWindowClass;
using testing_support::StartupMessages;

constexpr const char* startupVariable = "DESKTOP_STARTUP_ID";

struct StartupCase {
    const char* name;
    const char* id;        // DESKTOP_STARTUP_ID when the program starts; none when null
    int firstShow;         // how the first window is shown
    const char* expected;  // the one message the launcher receives; none when null
};

// Cases are told by their names in failures.
void PrintTo(const StartupCase& startup, std::ostream* out) { *out << startup.name; }

const StartupCase startupCases[] = {
    {"PlainId", "quaymor-4821-host-quaymor-0_TIME56789", SW_SHOW,
     "remove: ID=quaymor-4821-host-quaymor-0_TIME56789"},
    // Twenty bytes fill the first piece: the terminating NUL comes alone in a second one.
    {"MessageFillingTheFirstPiece", "abc_TIME1", SW_SHOW, "remove: ID=abc_TIME1"},
    {"IdWithSpacesAndQuotes", R"(menu 7 "AIS"_TIME99)", SW_SHOW, R"(remove: ID="menu 7 \"AIS\"_TIME99")"},
    {"IdWithABackslash", R"(C:\launch_TIME5)", SW_SHOW, R"(remove: ID="C:\\launch_TIME5")"},
    {"FirstWindowShownMinimised", "quaymor-77_TIME1234", SW_SHOWMINNOACTIVE, "remove: ID=quaymor-77_TIME1234"},
    {"NoVariable", nullptr, SW_SHOW, nullptr},
    {"EmptyVariable", "", SW_SHOW, nullptr},
};

class StartupNotificationX11 : public testing_support::X11Fixture,
                               public ::testing::WithParamInterface<StartupCase> {
protected:
    void SetUp() override {
        if (const char* inherited = std::getenv(startupVariable)) inherited_ = inherited;
        // The launcher's variable is in the environment when the program connects to the display.
        if (GetParam().id)
            setenv(startupVariable, GetParam().id, 1);
        else
            unsetenv(startupVariable);
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Redirecting the root's structure requests, and taking the manager's selection, makes
        // the launcher the window manager too.
        launcher_ = std::make_unique<StartupMessages>(serverName(), SubstructureRedirectMask | SubstructureNotifyMask);
        ASSERT_TRUE(launcher_->connected());
        Display* display = launcher_->display();
        const ::Window selectionOwner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display, XInternAtom(display, "WM_S0", False), selectionOwner, CurrentTime);
        XSync(display, False);
    }
    void TearDown() override {
        X11Fixture::TearDown();
        launcher_.reset();
        if (inherited_)
            setenv(startupVariable, inherited_->c_str(), 1);
        else
            unsetenv(startupVariable);
    }

    // A window's request to be mapped, with what the launcher knew then.
    struct Mapping {
        ::Window window = 0;
        std::optional<std::string> startupId;  // the id the window carried
        std::size_t messagesBefore = 0;        // the startup messages received before
    };

    // Takes what reached the launcher: startup messages, requests to map, which it grants as a
    // window manager does, and title changes.
    void readLauncher() {
        Display* display = launcher_->display();
        launcher_->read([&](XEvent& event) {
            if (event.type == MapRequest) {
                const ::Window window = event.xmaprequest.window;
                requests_.push_back({window, launcher_->startupIdOf(window), launcher_->messages().size()});
                XSelectInput(display, window, PropertyChangeMask);
                XMapWindow(display, window);
            } else if (event.type == PropertyNotify && event.xproperty.atom == XA_WM_NAME) {
                retitled_.push_back(event.xproperty.window);
            }
        });
    }

    const Mapping* requestOf(::Window window) const {
        for (const Mapping& request : requests_)
            if (request.window == window) return &request;
        return nullptr;
    }

    // Waits until the launcher has read everything the program sent before now: a new title of
    // `hwnd`, sent after it, comes to the launcher after whatever came before it.
    bool launcherCaughtUp(HWND hwnd, const char* title) {
        const ::Window xwindow = win::x11WindowOf(hwnd);
        retitled_.clear();
        SetWindowText(hwnd, title);
        return loopUntil([&] {
            readLauncher();
            return std::find(retitled_.begin(), retitled_.end(), xwindow) != retitled_.end();
        });
    }

    MessageLog log_;
    SpyWindowClass spies_{log_, "X11StartupNotification"};
    std::unique_ptr<StartupMessages> launcher_;
    std::optional<std::string> inherited_;
    std::vector<Mapping> requests_;
    std::vector<::Window> retitled_;
};

TEST_P(StartupNotificationX11, TheFirstWindowShownEndsTheLaunchersSequenceOnce) {
    const StartupCase& startup = GetParam();
    EXPECT_EQ(std::getenv(startupVariable), nullptr) << "the programs the station starts inherit no id";

    const HWND main = spies_.create(WS_OVERLAPPEDWINDOW, Bounds(100, 100, 300, 200));
    ShowWindow(main, startup.firstShow);
    testing_support::pumpMessages();
    const ::Window mainX = win::x11WindowOf(main);
    ASSERT_NE(mainX, 0u);
    ASSERT_TRUE(loopUntil([&] {
        readLauncher();
        return requestOf(mainX) != nullptr;
    })) << "the main window asks to be mapped";
    // Another window, and the first one hidden and shown again, end nothing more.
    const HWND dialog = spies_.create(WS_POPUP | WS_CAPTION | WS_SYSMENU, Bounds(150, 150, 200, 120), main);
    ShowWindow(dialog, SW_SHOW);
    ShowWindow(main, SW_HIDE);
    ShowWindow(main, SW_SHOW);
    testing_support::pumpMessages();
    ASSERT_TRUE(launcherCaughtUp(main, "caught up"));

    const Mapping* mainRequest = requestOf(mainX);
    ASSERT_NE(mainRequest, nullptr);
    const Mapping* dialogRequest = requestOf(win::x11WindowOf(dialog));
    ASSERT_NE(dialogRequest, nullptr);
    EXPECT_EQ(dialogRequest->startupId, std::nullopt) << "a window shown after the sequence carries no id";
    EXPECT_EQ(launcher_->faults(), std::vector<std::string>());
    if (!startup.expected) {
        EXPECT_EQ(mainRequest->startupId, std::nullopt);
        EXPECT_EQ(launcher_->texts(), std::vector<std::string>()) << "a start without an id sends nothing";
    } else {
        EXPECT_EQ(mainRequest->startupId, std::optional<std::string>(startup.id))
            << "the first window carries the id when it asks to be mapped";
        EXPECT_EQ(mainRequest->messagesBefore, 0u) << "the sequence ends once the window asked to be mapped";
        ASSERT_EQ(launcher_->texts(), std::vector<std::string>{startup.expected});
        const ::Window sender = launcher_->messages().front().sender;
        XWindowAttributes attributes{};
        EXPECT_NE(sender, DefaultRootWindow(launcher_->display()));
        EXPECT_TRUE(XGetWindowAttributes(launcher_->display(), sender, &attributes))
            << "from a window of the program's";
    }
    DestroyWindow(dialog);
    DestroyWindow(main);
}

INSTANTIATE_TEST_SUITE_P(Starts, StartupNotificationX11, ::testing::ValuesIn(startupCases),
                         [](const ::testing::TestParamInfo<StartupCase>& info) { return info.param.name; });

} // namespace
