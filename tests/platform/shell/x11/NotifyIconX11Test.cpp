// The notification area on a display with a system tray: icons docked in a real tray host
// (trayer, started on the test's private X server), their picture, the mouse on them, their
// balloons, and the "TaskbarCreated" message when a tray appears or comes back after a restart.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shell/NotifyIcon.h"
#include "platform/win/Gdi.h"
#include "platform/win/SysColors.h"
#include "platform/win/Windows.h"
#include "platform/win/backend/x11/X11Backend.h"
#include "tests/platform/shell/x11/TrayWatcher.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/TrayHost.h"
#include "tests/support/X11Fixture.h"

namespace {

using testing_support::MessageLog;
using testing_support::SpyWindowClass;

constexpr UINT callbackMessage = 9250;
constexpr UINT iconId = 0x51;

// A square icon of one opaque colour (straight alpha 255 over any background gives the colour),
// or with its left half transparent (alpha 0).
class SolidIcon {
public:
    SolidIcon(COLORREF colour, int size, bool leftHalfTransparent = false) {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = size;
        info.bmiHeader.biHeight = -size;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP image = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        const std::uint32_t pixel =
            0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
        auto* pixels = static_cast<std::uint32_t*>(bits);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) pixels[y * size + x] = leftHalfTransparent && x < size / 2 ? 0 : pixel;
        HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
        ICONINFO parts;
        parts.hbmMask = mask;
        parts.hbmColor = image;
        icon_ = CreateIconIndirect(&parts);
        DeleteObject(mask);
        DeleteObject(image);
    }
    ~SolidIcon() { DestroyIcon(icon_); }
    SolidIcon(const SolidIcon&) = delete;
    SolidIcon& operator=(const SolidIcon&) = delete;
    HICON handle() const { return icon_; }

private:
    HICON icon_ = nullptr;
};

class NotifyIconX11 : public testing_support::X11Fixture {
protected:
    void SetUp() override {
        X11Fixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testing_support::TrayHost::installed())
            << "trayer is not installed: these tests need the Debian package trayer";
        watcher_ = std::make_unique<TrayWatcher>(serverName());
        ASSERT_TRUE(watcher_->connected());
        // The program's window was shown, then went to the tray, as a station minimised there.
        owner_ = spyClass_.create(WS_OVERLAPPEDWINDOW, Bounds(40, 60, 200, 100));
        ASSERT_NE(owner_, nullptr);
        ShowWindow(owner_, SW_SHOWNOACTIVATE);
        ShowWindow(owner_, SW_HIDE);
    }

    void TearDown() override {
        if (owner_) {
            NOTIFYICONDATAW data = record(nullptr, 0);
            Shell_NotifyIconW(NIM_DELETE, &data);
        }
        tray_.stop();
        watcher_.reset();
        X11Fixture::TearDown();
    }

    NOTIFYICONDATAW record(HICON icon, UINT flags) const {
        NOTIFYICONDATAW data;
        data.cbSize = NOTIFYICONDATAW_BALLOON_SIZE;
        data.hWnd = owner_;
        data.uID = iconId;
        data.uFlags = flags;
        data.uCallbackMessage = callbackMessage;
        data.hIcon = icon;
        CopyToWideField("Station: input running", data.szTip, std::size(data.szTip));
        return data;
    }

    BOOL add(HICON icon) {
        const NOTIFYICONDATAW data = record(icon, NIF_MESSAGE | NIF_ICON | NIF_TIP);
        return Shell_NotifyIconW(NIM_ADD, &data);
    }

    int taskbarCreatedCount() const { return log_.count(taskbarCreated_, owner_); }

    // Starts the tray host (at the left or right end of the top of the screen) and waits for the
    // backend to see it appear ("TaskbarCreated" #n).
    void startTray(int announcements, const std::string& align = "left") {
        ASSERT_TRUE(tray_.start(serverName(), align));
        ASSERT_TRUE(loopUntil([&] { return taskbarCreatedCount() == announcements; }))
            << "no TaskbarCreated after the tray started";
    }

    unsigned long iconWindow() const { return win::x11NotifyIconWindowOf(owner_, iconId); }

    // Waits until the icon is docked in the tray host and shows `rgb` at its middle.
    void expectShownInTray(std::uint32_t rgb) {
        const auto shown = [&] {
            return watcher_->dockedInTray(iconWindow()) && watcher_->colourAtMiddle(iconWindow()) == rgb;
        };
        EXPECT_TRUE(loopUntil(shown)) << "icon window " << iconWindow() << " docked "
                                      << watcher_->dockedInTray(iconWindow()) << " colour " << std::hex
                                      << watcher_->colourAtMiddle(iconWindow()) << " instead of " << rgb;
    }

    // The mouse messages the owner got through the callback message, leaving out moves.
    std::vector<UINT> buttonMessages() const {
        std::vector<UINT> messages;
        for (const testing_support::MessageRecord& record : log_.records())
            if (record.hwnd == owner_ && record.message == callbackMessage && record.lParam != WM_MOUSEMOVE) {
                EXPECT_EQ(record.wParam, iconId);
                messages.push_back(static_cast<UINT>(record.lParam));
            }
        return messages;
    }

    MessageLog log_;
    SpyWindowClass spyClass_{log_, "QuaymorTrayOwner"};
    HWND owner_ = nullptr;
    std::unique_ptr<TrayWatcher> watcher_;
    testing_support::TrayHost tray_;
    const UINT taskbarCreated_ = RegisterWindowMessage("TaskbarCreated");
};

TEST_F(NotifyIconX11, WithoutATrayTheIconIsOnlyKept) {
    SolidIcon red(RGB(200, 30, 40), 16);
    ASSERT_TRUE(add(red.handle()));
    EXPECT_TRUE(shell::NotificationArea::current().icon(owner_, iconId).has_value());
    EXPECT_EQ(iconWindow(), 0u);
}

// A program started before the tray: its icon is kept; when the tray appears the area forgets it
// and "TaskbarCreated" asks for it again, which then docks it.
TEST_F(NotifyIconX11, IconAddedAfterTheTrayAppearedDocksAndShowsItsPicture) {
    SolidIcon red(RGB(200, 30, 40), 16);
    ASSERT_TRUE(add(red.handle()));
    startTray(1);
    EXPECT_FALSE(shell::NotificationArea::current().icon(owner_, iconId).has_value());
    ASSERT_TRUE(add(red.handle()));
    expectShownInTray(0xC81E28);

    // A new picture repaints the docked window; the icon handed over may be destroyed at once.
    {
        SolidIcon green(RGB(20, 180, 60), 32);
        const NOTIFYICONDATAW data = record(green.handle(), NIF_ICON);
        ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    }
    expectShownInTray(0x14B43C);
    // A tip alone keeps the picture.
    const NOTIFYICONDATAW tip = record(nullptr, NIF_TIP);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &tip));
    expectShownInTray(0x14B43C);

    const unsigned long docked = iconWindow();
    const NOTIFYICONDATAW data = record(nullptr, 0);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    EXPECT_EQ(iconWindow(), 0u);
    EXPECT_FALSE(watcher_->exists(docked));
}

// A program started after the tray finds it and docks its icon at once.
TEST_F(NotifyIconX11, TrayThatIsAlreadyThereTakesTheIconAtOnce) {
    startTray(1);
    std::unique_ptr<win::Backend> started = win::createX11Backend(serverName().c_str());
    ASSERT_TRUE(started);
    std::unique_ptr<win::Backend> earlier = win::installBackend(std::move(started));
    SolidIcon red(RGB(200, 30, 40), 16);
    EXPECT_TRUE(add(red.handle()));
    expectShownInTray(0xC81E28);
    EXPECT_EQ(taskbarCreatedCount(), 1) << "no tray appeared meanwhile";
    const NOTIFYICONDATAW data = record(nullptr, 0);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    win::installBackend(std::move(earlier));
}

// The tray's own background shows through the icon's transparent pixels.
TEST_F(NotifyIconX11, TransparentPixelsShowTheTraysBackground) {
    startTray(1);
    SolidIcon halfRed(RGB(200, 30, 40), 16, true);
    ASSERT_TRUE(add(halfRed.handle()));
    ASSERT_TRUE(loopUntil([&] { return watcher_->colourAtMiddle(iconWindow()) == 0xC81E28; }));
    // The tray gives the icon 22 x 22 pixels: column x shows icon column (2x + 1) * 16 / 44,
    // so columns 0 to 10 show the transparent half (10: 21 * 16 / 44 = 7) and 11 to 21 the red.
    const unsigned long panel = watcher_->panelOf(iconWindow());
    const std::uint32_t background = watcher_->colourAt(panel, 0, 0);  // the panel beside the icon
    ASSERT_NE(background, 0xC81E28u);
    for (int x : {0, 5, 10}) EXPECT_EQ(watcher_->colourAt(iconWindow(), x, 11), background) << x;
    for (int x : {11, 16, 21}) EXPECT_EQ(watcher_->colourAt(iconWindow(), x, 11), 0xC81E28u) << x;
}

TEST_F(NotifyIconX11, MouseOnTheIconReachesTheOwnerThroughTheCallbackMessage) {
    startTray(1);
    SolidIcon red(RGB(200, 30, 40), 16);
    ASSERT_TRUE(add(red.handle()));
    expectShownInTray(0xC81E28);
    int x = 0, y = 0;
    watcher_->middleOf(iconWindow(), x, y);
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
    EXPECT_TRUE(loopUntil([&] { return log_.count(callbackMessage, owner_) > 0; })) << "no move reported";

    struct Case {
        const char* clicks;
        std::vector<UINT> expected;
    };
    // The double click first: a single left click just before it would pair with its first press.
    const Case cases[] = {
        {"click --repeat 2 --delay 60 1", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {"click 3", {WM_RBUTTONDOWN, WM_RBUTTONUP}},
        {"click 1", {WM_LBUTTONDOWN, WM_LBUTTONUP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicks);
        log_.clear();
        xdotool(c.clicks);
        EXPECT_TRUE(loopUntil([&] { return buttonMessages().size() >= c.expected.size(); }));
        EXPECT_TRUE(testing_support::sameMessages(buttonMessages(), c.expected));
    }
}

TEST_F(NotifyIconX11, RestartedTrayAnnouncesItselfAndTakesTheIconAgain) {
    startTray(1);
    SolidIcon red(RGB(200, 30, 40), 16);
    ASSERT_TRUE(add(red.handle()));
    expectShownInTray(0xC81E28);

    // Without a tray the icon is kept, and no window of ours is left on the screen for it; the
    // owner hears that nobody sees its icon now.
    const unsigned long docked = iconWindow();
    tray_.stop();
    EXPECT_TRUE(loopUntil([&] { return !watcher_->exists(docked); })) << "the icon's window outlived its tray";
    EXPECT_EQ(iconWindow(), 0u);
    EXPECT_TRUE(shell::NotificationArea::current().icon(owner_, iconId).has_value());
    const auto areaGoneNotices = [&] {
        std::vector<LPARAM> notices;
        for (const testing_support::MessageRecord& r : log_.records())
            if (r.hwnd == owner_ && r.message == callbackMessage && r.lParam == NIN_AREAGONE) notices.push_back(r.wParam);
        return notices;
    };
    EXPECT_TRUE(loopUntil([&] { return !areaGoneNotices().empty(); })) << "the owner was not told";
    EXPECT_EQ(areaGoneNotices(), std::vector<LPARAM>{iconId});

    startTray(2);
    EXPECT_FALSE(shell::NotificationArea::current().icon(owner_, iconId).has_value());
    ASSERT_TRUE(add(red.handle()));
    expectShownInTray(0xC81E28);
}

TEST_F(NotifyIconX11, TipShowsBelowTheIconWhileThePointerIsOnIt) {
    startTray(1);
    SolidIcon red(RGB(200, 30, 40), 16);
    ASSERT_TRUE(add(red.handle()));
    expectShownInTray(0xC81E28);
    int x = 0, y = 0;
    watcher_->middleOf(iconWindow(), x, y);
    const auto rgb = [](COLORREF c) -> std::uint32_t {
        return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    };

    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
    ASSERT_TRUE(loopUntil([&] { return win::x11NotifyIconTipWindow() != 0; })) << "no tip";
    const unsigned long tip = win::x11NotifyIconTipWindow();
    int iconLeft = 0, iconTop = 0, iconWidth = 0, iconHeight = 0;
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(watcher_->placeOf(iconWindow(), iconLeft, iconTop, iconWidth, iconHeight));
    // The program has asked for the tip; the server shows it once it has done what was asked.
    ASSERT_TRUE(loopUntil([&] { return watcher_->placeOf(tip, left, top, width, height); })) << "the tip not mapped";
    EXPECT_GT(top, iconTop + iconHeight - 1) << "the tip covers the icon";
    EXPECT_GT(width, height) << "a line of text";
    // A frame in the text colour, then the tips' background before the text begins.
    EXPECT_TRUE(loopUntil([&] { return watcher_->colourAt(tip, 0, 0) == rgb(GetSysColor(COLOR_INFOTEXT)); }));
    EXPECT_EQ(watcher_->colourAt(tip, 2, 2), rgb(GetSysColor(COLOR_INFOBK)));
    // The text inside the frame (smoothed, so in shades between the two colours).
    EXPECT_GT(watcher_->countUnlike(tip, 1, rgb(GetSysColor(COLOR_INFOBK))), 50);

    // The pointer leaving the icon takes the tip down; so does a click.
    xdotool("mousemove 400 400");
    EXPECT_TRUE(loopUntil([&] { return win::x11NotifyIconTipWindow() == 0; }));
    EXPECT_TRUE(loopUntil([&] { return !watcher_->placeOf(tip, left, top, width, height); })) << "the tip stays";
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
    ASSERT_TRUE(loopUntil([&] { return win::x11NotifyIconTipWindow() != 0; }));
    xdotool("click 1");
    EXPECT_TRUE(loopUntil([&] { return win::x11NotifyIconTipWindow() == 0; }));
}

// The tray host sits at the top of the screen, so the balloon goes 4 pixels below the icon, as an
// override-redirect window of its own spanning the icon's middle; its time-out takes it off the
// screen, and a click on a later one reaches the owner as NIN_BALLOONUSERCLICK.
TEST_F(NotifyIconX11, BalloonIsMappedBelowTheTrayIconUntilItEnds) {
    startTray(1);
    SolidIcon red(RGB(200, 30, 40), 16);
    ASSERT_TRUE(add(red.handle()));
    expectShownInTray(0xC81E28);
    const auto showBalloon = [&] {
        NOTIFYICONDATAW data = record(nullptr, NIF_INFO);
        CopyToWideField("Export error", data.szInfoTitle, std::size(data.szInfoTitle));
        CopyToWideField("Cannot write kml_export/ais.kml", data.szInfo, std::size(data.szInfo));
        data.dwInfoFlags = NIIF_ERROR;
        data.uTimeout = 10000;
        return Shell_NotifyIconW(NIM_MODIFY, &data);
    };
    const auto balloonXWindow = [&] {
        return win::x11WindowOf(shell::NotificationArea::current().balloonWindow(owner_, iconId));
    };
    int left = 0, top = 0, width = 0, height = 0;
    const auto balloonShown = [&] { return watcher_->placeOf(balloonXWindow(), left, top, width, height); };
    const auto rgb = [](COLORREF c) -> std::uint32_t {
        return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    };

    ASSERT_TRUE(showBalloon());
    ASSERT_TRUE(loopUntil(balloonShown)) << "no balloon on the screen";
    const unsigned long shown = balloonXWindow();
    int iconLeft = 0, iconTop = 0, iconWidth = 0, iconHeight = 0;
    ASSERT_TRUE(watcher_->placeOf(iconWindow(), iconLeft, iconTop, iconWidth, iconHeight));
    EXPECT_EQ(top, iconTop + iconHeight + 4);
    EXPECT_LE(left, iconLeft + iconWidth / 2);
    EXPECT_GT(left + width, iconLeft + iconWidth / 2);
    EXPECT_TRUE(watcher_->overrideRedirect(shown));
    EXPECT_FALSE(watcher_->dockedInTray(shown));
    // Its frame, then the tool tips' background (the frame is 1 pixel, the text starts at 8).
    EXPECT_TRUE(loopUntil([&] { return watcher_->colourAt(shown, 1, 1) == rgb(GetSysColor(COLOR_INFOBK)); }));
    EXPECT_EQ(watcher_->colourAt(shown, 0, 0), rgb(GetSysColor(COLOR_INFOTEXT)));

    time.advance(10000, 500);
    EXPECT_TRUE(loopUntil([&] { return !watcher_->placeOf(shown, left, top, width, height); }))
        << "the balloon outlived its time-out";

    log_.clear();
    ASSERT_TRUE(showBalloon());
    ASSERT_TRUE(loopUntil(balloonShown));
    xdotool("mousemove " + std::to_string(left + width / 2) + " " + std::to_string(top + height / 2) + " click 1");
    EXPECT_TRUE(loopUntil([&] { return log_.count(callbackMessage, owner_) >= 2; }));
    std::vector<LPARAM> notices;
    for (const testing_support::MessageRecord& r : log_.records())
        if (r.hwnd == owner_ && r.message == callbackMessage) notices.push_back(r.lParam);
    EXPECT_EQ(notices, (std::vector<LPARAM>{NIN_BALLOONSHOW, NIN_BALLOONUSERCLICK}));
    EXPECT_EQ(shell::NotificationArea::current().balloonWindow(owner_, iconId), nullptr);
}

// The same, with or without a window manager (openbox) on the display.
class NotifyIconX11Desktops : public NotifyIconX11, public ::testing::WithParamInterface<bool> {};

// A tray at the top right corner of the 800 x 600 screen: the tip and the balloon of its icon,
// wider than the icon, stand 4 pixels clear of the screen's right edge instead of touching it.
TEST_P(NotifyIconX11Desktops, TipAndBalloonKeepClearOfTheScreensEdge) {
    if (GetParam()) runWindowManager();
    startTray(1, "right");
    SolidIcon red(RGB(200, 30, 40), 16);
    ASSERT_TRUE(add(red.handle()));
    expectShownInTray(0xC81E28);
    int iconLeft = 0, iconTop = 0, iconWidth = 0, iconHeight = 0;
    ASSERT_TRUE(watcher_->placeOf(iconWindow(), iconLeft, iconTop, iconWidth, iconHeight));
    ASSERT_GE(iconLeft + iconWidth, 800 - 4) << "the tray shows the icon at the screen's right edge";

    int x = 0, y = 0;
    watcher_->middleOf(iconWindow(), x, y);
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
    ASSERT_TRUE(loopUntil([&] { return win::x11NotifyIconTipWindow() != 0; })) << "no tip";
    int left = 0, top = 0, width = 0, height = 0;
    const unsigned long tip = win::x11NotifyIconTipWindow();
    ASSERT_TRUE(loopUntil([&] { return watcher_->placeOf(tip, left, top, width, height); })) << "the tip not mapped";
    EXPECT_EQ(left + width, 800 - 4) << "the tip's right edge";
    xdotool("mousemove 400 400");
    ASSERT_TRUE(loopUntil([&] { return win::x11NotifyIconTipWindow() == 0; }));

    NOTIFYICONDATAW data = record(nullptr, NIF_INFO);
    CopyToWideField("Export error", data.szInfoTitle, std::size(data.szInfoTitle));
    CopyToWideField("Cannot write kml_export/ais.kml", data.szInfo, std::size(data.szInfo));
    data.dwInfoFlags = NIIF_ERROR;
    data.uTimeout = 10000;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    const auto balloonXWindow = [&] {
        return win::x11WindowOf(shell::NotificationArea::current().balloonWindow(owner_, iconId));
    };
    ASSERT_TRUE(loopUntil([&] { return watcher_->placeOf(balloonXWindow(), left, top, width, height); }))
        << "no balloon on the screen";
    EXPECT_EQ(left + width, 800 - 4) << "the balloon's right edge";
    EXPECT_EQ(top, iconTop + iconHeight + 4);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, NotifyIconX11Desktops, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Openbox" : "None"; });

} // namespace
