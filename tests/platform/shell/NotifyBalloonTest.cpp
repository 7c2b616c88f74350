// Balloons of the notification area on the composed screen: where the window goes, what it
// shows, how it ends (time-out, click, a new balloon, an empty text, the icon removed), what the
// icon's owner hears, and a balloon asked for from a worker thread.
//
// Layout numbers with the fixed-metric face at the message font's height 11: a character cell is
// 5 x 11 pixels, and its solid box covers columns 1 to 3 of the cell and rows 1 to 8 (the ascent
// is 9). A balloon is framed by 1 pixel and keeps 8 pixels of room inside its outer edge; the
// 16-pixel picture and the title share the first row, the title 6 pixels after the picture, and
// the text begins 6 pixels below that row at the left.

#include "platform/shell/NotifyBalloon.h"
#include "platform/shell/NotifyIcon.h"
#include "platform/win/Backend.h"
#include "platform/win/Metrics.h"
#include "platform/win/SysColors.h"
#include "platform/win/Windows.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/ScreenCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using testing_support::MessageLog;
using testing_support::SpyWindowClass;

constexpr UINT callbackMessage = 9250;
constexpr UINT iconId = 0x42;

// A backend that tells the icon's place on the screen, as a display's tray would.
class PlacingBackend : public win::Backend {
public:
    explicit PlacingBackend(RECT place) : place_(place) {}
    bool notifyIconPlace(HWND, UINT, RECT& place) override {
        place = place_;
        return true;
    }

private:
    RECT place_;
};

class NotifyBalloon : public testing_support::DesktopFixture {
protected:
    void SetUp() override {
        settings_->messageFontFace = "QuaymorTestFixed";
        // The icon's owner: a hidden window, as a program's tray window is.
        owner_ = spyClass_.create(WS_POPUP, Bounds(0, 0, 10, 10));
        ASSERT_NE(owner_, nullptr);
        NOTIFYICONDATAW data = record(NIF_MESSAGE | NIF_TIP);
        ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    }

    void TearDown() override {
        NOTIFYICONDATAW data = record(0);
        Shell_NotifyIconW(NIM_DELETE, &data);
        DesktopFixture::TearDown();
    }

    NOTIFYICONDATAW record(UINT flags) const {
        NOTIFYICONDATAW data;
        data.cbSize = NOTIFYICONDATAW_BALLOON_SIZE;
        data.hWnd = owner_;
        data.uID = iconId;
        data.uFlags = flags;
        data.uCallbackMessage = callbackMessage;
        CopyToWideField("Station", data.szTip, std::size(data.szTip));
        return data;
    }

    static NOTIFYICONDATAW balloonRecord(NOTIFYICONDATAW data, const String& title, const String& text, DWORD kind,
                                         UINT timeout) {
        data.uFlags = NIF_INFO;
        CopyToWideField(text, data.szInfo, std::size(data.szInfo));
        CopyToWideField(title, data.szInfoTitle, std::size(data.szInfoTitle));
        data.dwInfoFlags = kind;
        data.uTimeout = timeout;
        return data;
    }

    BOOL showBalloon(const String& title, const String& text, DWORD kind, UINT timeout) {
        const NOTIFYICONDATAW data = balloonRecord(record(0), title, text, kind, timeout);
        return Shell_NotifyIconW(NIM_MODIFY, &data);
    }

    HWND balloon() const { return shell::NotificationArea::current().balloonWindow(owner_, iconId); }
    bool balloonShown() const {
        const auto icon = shell::NotificationArea::current().icon(owner_, iconId);
        return icon && icon->balloonShown;
    }

    // The balloon notifications the owner got (lParam of the callback message), in order.
    std::vector<UINT> notifications() const {
        std::vector<UINT> received;
        for (const testing_support::MessageRecord& r : log_.records())
            if (r.hwnd == owner_ && r.message == callbackMessage) {
                EXPECT_EQ(r.wParam, iconId);
                received.push_back(static_cast<UINT>(r.lParam));
            }
        return received;
    }

    RECT balloonRect() const {
        RECT rect;
        GetWindowRect(balloon(), &rect);
        return rect;
    }

    win::ScopedPlatformSettings settings_;
    MessageLog log_;
    SpyWindowClass spyClass_{log_, "QuaymorBalloonOwner"};
    HWND owner_ = nullptr;
};

// "Export error" is 12 characters (60 pixels) of title at x 30; "Cannot write kml_export/ais.kml"
// 31 characters (155 pixels) of text at x 8 from y 30: the balloon is 163 + 8 = 171 wide and
// 30 + 11 + 8 = 49 high. Without a tray it sits 4 pixels inside the bottom right corner of the
// 1280 x 1024 work area: left 1280 - 4 - 171 = 1105, top 1024 - 4 - 49 = 971.
TEST_F(NotifyBalloon, ShowsBesideTheCornerOfTheWorkAreaWithItsPictureTitleAndText) {
    const COLORREF desktop = testing_support::screenPixel(POINT{1121, 981});
    ASSERT_TRUE(showBalloon("Export error", "Cannot write kml_export/ais.kml", NIIF_ERROR, 15000));
    ASSERT_NE(balloon(), nullptr);
    EXPECT_EQ(balloonRect(), Rect(1105, 971, 1276, 1020));
    EXPECT_TRUE(IsWindowVisible(balloon()));
    EXPECT_NE(GetActiveWindow(), balloon()) << "a balloon never takes the activation";
    EXPECT_TRUE(GetWindowLongPtr(balloon(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(balloonShown());

    const COLORREF frame = GetSysColor(COLOR_INFOTEXT);
    const COLORREF background = GetSysColor(COLOR_INFOBK);
    const COLORREF ink = GetSysColor(COLOR_INFOTEXT);
    const POINT origin{1105, 971};
    const auto at = [&](int x, int y) { return testing_support::screenPixel(POINT{origin.X + x, origin.Y + y}); };
    const struct {
        int x, y;
        COLORREF colour;
        const char* what;
    } pixels[] = {
        {0, 0, frame, "frame, top left"},
        {170, 48, frame, "frame, bottom right"},
        {1, 1, background, "inside the frame"},
        // The error picture at (8, 8): a red disc with a white cross from (4, 4) to (11, 11).
        {8 + 8, 8 + 2, RGB(204, 24, 24), "red disc above the cross"},
        {8 + 4, 8 + 4, RGB(255, 255, 255), "cross"},
        // Title row: the title is 11 high in the 16-pixel row, so at y 10; its first box covers
        // x 31 to 33 and y 11 to 18.
        {32, 15, ink, "title, first character"},
        {30, 15, background, "title, before its first box"},
        {30 + 11 * 5 + 2, 15, ink, "title, last character"},
        // Text at (8, 30): boxes at y 31 to 38.
        {10, 35, ink, "text, first character"},
        {8, 35, background, "text, before its first box"},
        {8 + 30 * 5 + 2, 35, ink, "text, last character"},
        {164, 35, background, "after the text"},
    };
    for (const auto& p : pixels) EXPECT_EQ(at(p.x, p.y), p.colour) << p.what;

    // The owner hears that it shows; the time-out takes it down and off the screen.
    testing_support::pumpMessages();
    EXPECT_EQ(notifications(), std::vector<UINT>{NIN_BALLOONSHOW});
    time.advance(15000, 500);
    EXPECT_EQ(balloon(), nullptr);
    EXPECT_EQ(testing_support::screenPixel(POINT{1121, 981}), desktop);
}

// The program's time-out within the shell's bounds of 10 and 30 seconds.
TEST_F(NotifyBalloon, EndsAtItsTimeOutAndTellsTheOwner) {
    const struct {
        UINT requested;
        rtl::Ticks shown;
    } cases[] = {{2000, 10000}, {0, 10000}, {15000, 15000}, {60000, 30000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        log_.clear();
        ASSERT_TRUE(showBalloon("Info", "Input stopped", NIIF_INFO, c.requested));
        time.advance(c.shown - 1, 250);
        EXPECT_NE(balloon(), nullptr) << "still up 1 ms before the time-out";
        EXPECT_TRUE(balloonShown());
        time.advance(1);
        EXPECT_EQ(balloon(), nullptr);
        EXPECT_FALSE(balloonShown());
        EXPECT_EQ(notifications(), (std::vector<UINT>{NIN_BALLOONSHOW, NIN_BALLOONTIMEOUT}));
    }
}

TEST_F(NotifyBalloon, ClickTakesItDownWithTheUserClickNotice) {
    ASSERT_TRUE(showBalloon("Export error", "Cannot write kml_export/ais.kml", NIIF_ERROR, 10000));
    const RECT shown = balloonRect();
    testing_support::InputInjector input;
    input.click(POINT{shown.Left + 60, shown.Top + 35});
    EXPECT_EQ(balloon(), nullptr);
    EXPECT_FALSE(balloonShown());
    EXPECT_EQ(GetActiveWindow(), nullptr) << "the click activated nothing";
    time.advance(30000, 1000);
    EXPECT_EQ(notifications(), (std::vector<UINT>{NIN_BALLOONSHOW, NIN_BALLOONUSERCLICK})) << "and no time-out later";
}

// A second balloon takes the first one's place and starts the time-out again; an empty text and
// the icon's removal take a balloon down.
TEST_F(NotifyBalloon, NewBalloonReplacesTheOneUpAndTheIconTakesItsBalloonAlong) {
    ASSERT_TRUE(showBalloon("Export error", "Cannot write kml_export/ais.kml", NIIF_ERROR, 10000));
    const HWND first = balloon();
    time.advance(6000, 1000);
    // "FTP" is 3 characters after the 16-pixel picture: title right 30 + 15 = 45; the text
    // "Upload failed" is 13 characters, right 8 + 65 = 73: 81 x 49 in the corner.
    ASSERT_TRUE(showBalloon("FTP", "Upload failed", NIIF_WARNING, 10000));
    EXPECT_EQ(balloon(), first) << "the balloon window is used again";
    EXPECT_EQ(balloonRect(), Rect(1280 - 4 - 81, 971, 1276, 1020));
    // The warning picture at (8, 8): a yellow triangle with a black mark in its middle.
    EXPECT_EQ(testing_support::screenPixel(POINT{1195 + 8 + 4, 971 + 8 + 13}), RGB(255, 200, 0));
    EXPECT_EQ(testing_support::screenPixel(POINT{1195 + 8 + 7, 971 + 8 + 6}), RGB(0, 0, 0));
    time.advance(9999, 1000);
    EXPECT_NE(balloon(), nullptr) << "10 s from the second balloon, not from the first";
    time.advance(1);
    EXPECT_EQ(balloon(), nullptr);
    EXPECT_EQ(notifications(),
              (std::vector<UINT>{NIN_BALLOONSHOW, NIN_BALLOONHIDE, NIN_BALLOONSHOW, NIN_BALLOONTIMEOUT}));

    // An empty text takes it down at once.
    log_.clear();
    ASSERT_TRUE(showBalloon("Info", "Connected", NIIF_INFO, 10000));
    ASSERT_TRUE(showBalloon("", "", NIIF_NONE, 0));
    EXPECT_EQ(balloon(), nullptr);
    // So does the icon's removal.
    ASSERT_TRUE(showBalloon("Info", "Disconnected", NIIF_INFO, 10000));
    const HWND last = balloon();
    NOTIFYICONDATAW data = record(0);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    EXPECT_FALSE(IsWindow(last));
    testing_support::pumpMessages();
    EXPECT_EQ(notifications(),
              (std::vector<UINT>{NIN_BALLOONSHOW, NIN_BALLOONHIDE, NIN_BALLOONSHOW, NIN_BALLOONHIDE}));
}

// A tray that appears holds none of the old icons, and their balloons go with them.
TEST_F(NotifyBalloon, ANewTrayTakesTheBalloonsDownWithTheIcons) {
    ASSERT_TRUE(showBalloon("Info", "Connected", NIIF_INFO, 10000));
    const HWND shown = balloon();
    win::notifyAreaAppeared();
    EXPECT_FALSE(IsWindow(shown));
    EXPECT_EQ(balloon(), nullptr);
    testing_support::pumpMessages();
    EXPECT_EQ(notifications(), (std::vector<UINT>{NIN_BALLOONSHOW, NIN_BALLOONHIDE}));
}

// A balloon without a picture or a title is the text alone: "Connected" is 45 pixels wide, so
// 8 + 45 + 8 = 61 by 8 + 11 + 8 = 27; a picture without a title makes a row of its own.
TEST_F(NotifyBalloon, PictureAndTitleAreLeftOutWhenThereIsNone) {
    const struct {
        const char* title;
        DWORD kind;
        RECT bounds;
    } cases[] = {
        {"", NIIF_NONE, Rect(1280 - 4 - 61, 1024 - 4 - 27, 1276, 1020)},
        // Row of 16, the text at 30: 61 x 49.
        {"", NIIF_INFO, Rect(1280 - 4 - 61, 1024 - 4 - 49, 1276, 1020)},
        // "Note" without a picture: title at (8, 8), text at 8 + 11 + 6 = 25: 61 x 44.
        {"Note", NIIF_NONE, Rect(1280 - 4 - 61, 1024 - 4 - 44, 1276, 1020)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(showBalloon(c.title, "Connected", c.kind, 10000));
        EXPECT_EQ(balloonRect(), c.bounds);
    }
    // The text's first box lies at (9, 25 + 1) in the last one.
    EXPECT_EQ(testing_support::screenPixel(POINT{1215 + 10, 976 + 30}), GetSysColor(COLOR_INFOTEXT));
}

// The title is written in the bold weight of the message font, the text in its regular weight:
// with the desktop's outline font the same words take more room as a title.
TEST_F(NotifyBalloon, TitleIsBoldAndTheTextRegular) {
    settings_->messageFontFace = "Tahoma";
    const shell::BalloonLayout layout =
        shell::balloonLayout(shell::BalloonContent{"Station stopped", "Station stopped", NIIF_NONE, 10000});
    EXPECT_GT(layout.title.Width(), layout.text.Width());
    EXPECT_EQ(layout.title.Height(), layout.text.Height());
}

// With a tray, beside the icon: below it in the upper half of the screen and above it in the
// lower half, centred on it as far as the screen allows, 4 pixels clear of the screen's edges
// (the 171 x 49 balloon of the first test on the 1280 x 1024 screen).
TEST_F(NotifyBalloon, SitsBesideTheIconThatATrayShows) {
    const struct {
        RECT icon;
        POINT topLeft;
    } cases[] = {
        // Middle (611, 11): left 611 - 85 = 526, top 22 + 4 = 26.
        {Rect(600, 0, 622, 22), POINT{526, 26}},
        // Middle (1261, 1011): above at 1000 - 4 - 49 = 947; left 1176 is cut to 1280 - 4 - 171 = 1105.
        {Rect(1250, 1000, 1272, 1022), POINT{1105, 947}},
        // A tray at the top right corner: middle (1269, 11), below at 26, left cut to 1105.
        {Rect(1258, 0, 1280, 22), POINT{1105, 26}},
        // Middle (11, 511), still the upper half: below at 526; left 11 - 85 is cut to 4.
        {Rect(0, 500, 22, 522), POINT{4, 526}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topLeft.X);
        std::unique_ptr<win::Backend> previous = win::installBackend(std::make_unique<PlacingBackend>(c.icon));
        ASSERT_TRUE(showBalloon("Export error", "Cannot write kml_export/ais.kml", NIIF_ERROR, 10000));
        win::installBackend(std::move(previous));
        EXPECT_EQ(balloonRect(), Bounds(c.topLeft.X, c.topLeft.Y, 171, 49));
        ASSERT_TRUE(showBalloon("", "", NIIF_NONE, 0));
    }
}

// Asked for from a worker thread, the balloon's window is made on the owner's thread when it
// serves its queue; the worker does not wait for it.
TEST_F(NotifyBalloon, RequestFromAnotherThreadIsShownOnTheOwnersThread) {
    const NOTIFYICONDATAW data = balloonRecord(record(0), "FTP", "Upload failed", NIIF_ERROR, 10000);
    BOOL result = FALSE;
    std::thread worker([&] { result = Shell_NotifyIconW(NIM_MODIFY, &data); });
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_TRUE(balloonShown()) << "the area holds it at once";
    EXPECT_EQ(balloon(), nullptr) << "no window before the owner's thread serves its queue";
    testing_support::pumpMessages();
    ASSERT_NE(balloon(), nullptr);
    EXPECT_EQ(GetWindowThreadProcessId(balloon(), nullptr), GetCurrentThreadId());
    EXPECT_EQ(testing_support::screenPixel(POINT{1195 + 8 + 8, 971 + 8 + 2}), RGB(204, 24, 24));

    // Taken down from there too.
    const NOTIFYICONDATAW empty = balloonRecord(record(0), "", "", NIIF_NONE, 0);
    std::thread second([&] { Shell_NotifyIconW(NIM_MODIFY, &empty); });
    second.join();
    testing_support::pumpMessages();
    EXPECT_EQ(balloon(), nullptr);
    EXPECT_EQ(notifications(), (std::vector<UINT>{NIN_BALLOONSHOW, NIN_BALLOONHIDE}));
}

} // namespace
