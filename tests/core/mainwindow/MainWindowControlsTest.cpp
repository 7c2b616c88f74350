// The main window's controls from the component set, the settings dialog shown from the window,
// the web links, the level meters and the forwarder's failures in the status line.

#include "tests/core/inputs/InputStation.h"

#include "platform/shell/ShellApi.h"
#include "skin/graphics/vnPNG.h"
#include "tests/support/InputInjector.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScreenCapture.h"
#include "tests/support/StandardErrorCapture.h"
#include "windows/configuration.h"
#include "windows/filter.h"

#include "platform/win/ModalLoop.h"

#include <functional>

namespace {

using namespace inputs_test;

class MainWindowControls : public InputStation {
protected:
    ~MainWindowControls() override {
        window.Hide();
        Application->Restore();
        Application->appActivated(false);
    }

    void configureUdp(std::uint16_t inputPort, const std::string& moreSql) {
        configure(TfrmMain::modeUdp, "UDP_CONFIG", "127.0.0.1", inputPort, moreSql);
    }
    // The window's timers after `ms` of the platform clock.
    void timersAfter(int ms) {
        clock->advance(ms);
        testing_support::pumpMessages();
    }
    // A new message sent to the input and served until it is counted.
    void deliver(std::uint16_t inputPort, std::uint32_t mmsi) {
        const std::uint64_t before = window.lblVDMcount->value();
        sender.send(inputPort, vdm(mmsi) + "\r\n");
        ASSERT_TRUE(serveUntil([&] { return window.lblVDMcount->value() > before; }));
    }
    // A point of a control on the screen.
    static POINT onScreen(TControl* control, int x, int y) {
        const TPoint point = control->ClientToScreen(TPoint(x, y));
        return POINT{point.X, point.Y};
    }
    COLORREF pixel(TControl* control, int x, int y) { return testing_support::screenPixel(onScreen(control, x, y)); }
    std::optional<shell::NotifyIconState> trayShown() const {
        return shell::NotificationArea::current().icon(window.TrayIcon->NotifyRecord().hWnd,
                                                        window.TrayIcon->NotifyRecord().uID);
    }

    UdpSender sender;
    road_test::UdpReceiver receiver;
};

TEST_F(MainWindowControls, TheControlsComeFromTheComponentSetWithTheirDesignTimeSettings) {
    auto* memo = dynamic_cast<TWcMemo*>(window.FindComponent("memoNMEA"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Color(), clInfoBk);
    EXPECT_EQ(memo->FramingPreference(), fpCustomFraming);
    EXPECT_FALSE(memo->FrameVisible()) << "the standard sunken edge shows";
    for (const char* name : {"pbarLeft", "pbarRight"}) {
        auto* bar = dynamic_cast<TWcProgressBar*>(window.FindComponent(name));
        ASSERT_NE(bar, nullptr) << name;
        EXPECT_EQ(bar->Parent(), window.grpSoundDebug);
        EXPECT_EQ(bar->Width(), 200);
        EXPECT_EQ(bar->Height(), 24);
        EXPECT_EQ(bar->BorderWidth(), 0);
        EXPECT_EQ(bar->InteriorOffset(), 0);
        EXPECT_EQ(bar->BarStyle(), bsTraditional);
        EXPECT_TRUE(bar->ShowPercent());
    }
    const std::pair<const char*, const char*> channelLabels[] = {{"lblLeftChannel", "Left Channel"},
                                                                 {"lblRightChannel", "Right Channel"}};
    for (const auto& [name, caption] : channelLabels) {
        auto* label = dynamic_cast<TWcLabel*>(window.FindComponent(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->Caption(), caption);
        EXPECT_EQ(label->Parent(), window.grpSoundDebug);
    }
    auto* hints = dynamic_cast<TWcBalloonHints*>(window.FindComponent("WcBalloonHints1"));
    ASSERT_NE(hints, nullptr);
    EXPECT_EQ(hints->Corner(), hcUpperLeft);
    EXPECT_EQ(hints->CaptionWidth(), 200);
    EXPECT_EQ(hints->HintPause(), 250);
    EXPECT_EQ(hints->FrameColor(), cl3DDkShadow);
    EXPECT_EQ(hints->CenterThreshold(), 0);
    EXPECT_EQ(hints->Font()->Name(), "Tahoma");
    EXPECT_EQ(hints->Font()->Height(), -11);
    EXPECT_EQ(hints->Font()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(hints->Font()->Color(), clBlack);

    auto* image = dynamic_cast<TImage*>(window.FindComponent("Image1"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 45);
    EXPECT_EQ(image->Height(), 45);
    auto* picture = dynamic_cast<TPNGGraphic*>(image->Picture()->Graphic());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->PixelFormat(), pf32bit);
    EXPECT_EQ(picture->Width(), 45);
    for (const char* name : {"Image1", "LblTolvane", "lblNauvex", "lblNauvex2"})
        EXPECT_EQ(dynamic_cast<TControl*>(window.FindComponent(name))->Cursor(), crHandPoint) << name;
    EXPECT_EQ(window.lblNauvex2->Caption(), "AIS data sharing center");
    EXPECT_NE(window.LblTolvane->Caption().find("\r\n"), String::npos) << "name and address on two lines";
}

TEST_F(MainWindowControls, WebLinksOpenTheirHomePagesThroughTheShell) {
    window.Show();
    testing_support::pumpMessages();
    shell::ScopedShellExecuteMode recorded(shell::ShellExecuteMode::Recorded);
    shell::takeShellRequests();
    testing_support::InputInjector input;
    for (TControl* link : {static_cast<TControl*>(window.lblNauvex), static_cast<TControl*>(window.lblNauvex2),
                           static_cast<TControl*>(window.Image1), static_cast<TControl*>(window.LblTolvane)})
        input.click(onScreen(link, 5, 5));
    window.openWeb(window.btnConfig);
    window.openWeb(nullptr);

    const std::vector<shell::ShellRequest> calls = shell::takeShellRequests();
    ASSERT_EQ(calls.size(), 4u) << "other senders open nothing";
    for (const shell::ShellRequest& call : calls) {
        EXPECT_EQ(call.owner, window.Handle());
        EXPECT_EQ(call.verb, "open");
        EXPECT_EQ(call.parameters, "");
        EXPECT_EQ(call.directory, "");
        EXPECT_EQ(call.show, SW_SHOW);
    }
    // The service's name, address and picture lead to one page; the maker's label to another.
    EXPECT_EQ(calls[0].file, calls[1].file);
    EXPECT_EQ(calls[0].file, calls[2].file);
    EXPECT_NE(calls[3].file, calls[0].file);
    EXPECT_EQ(calls[0].file.rfind("https://", 0), 0u);
    EXPECT_EQ(calls[3].file.rfind("https://", 0), 0u);
}

TEST_F(MainWindowControls, ThePictureIsDrawnWithItsAlphaOverTheWindow) {
    window.Show();
    testing_support::pumpMessages();
    const struct {
        int x, y;
        COLORREF color;
        const char* what;
    } points[] = {
        // The logo's corners are transparent: the window's face (the button face colour of the
        // classic scheme, 212 208 200) shows through.
        {0, 0, RGB(212, 208, 200), "transparent corner"},
        {44, 44, RGB(212, 208, 200), "transparent corner"},
        // Inside the scope's disc, away from its rings, cross, sweep and echo: the disc's own
        // opaque colour 14 42 74 (centre 22.5, radius 22; the pixel's samples lie 15.0 to 16.1
        // from the centre, between the rings at 14.5 and 21.4, in the lower right quarter).
        {33, 33, RGB(14, 42, 74), "opaque disc"},
    };
    for (const auto& p : points)
        EXPECT_EQ(pixel(window.Image1, p.x, p.y), p.color) << p.what << " at " << p.x << "," << p.y;
}

TEST_F(MainWindowControls, LevelMetersFollowTheLevelsHandedFromAnotherThread) {
    std::thread([this] {
        window.showSoundLevel(0, 37, false);
        window.showSoundLevel(1, 12, false);
        window.showSoundLevel(1, 64, true); // the newest level of a meter wins
    }).join();
    EXPECT_EQ(window.pbarLeft->Percent(), 0) << "shown by the user-interface thread";
    CheckSynchronize(0);
    EXPECT_EQ(window.pbarLeft->Percent(), 37);
    EXPECT_EQ(window.pbarLeft->BarColor(), clHighlight);
    EXPECT_EQ(window.pbarRight->Percent(), 64);
    EXPECT_EQ(window.pbarRight->BarColor(), clRed);

    // Back to 0 percent, the colours kept. The reset returns only once the bars show it, so
    // this thread serves it meanwhile (on a clock that stands still, the wait ends only when
    // the reset's hand-over comes).
    std::thread resetter([this] { window.resetSoundLevels(); });
    while (!CheckSynchronize(10)) {
    }
    resetter.join();
    EXPECT_EQ(window.pbarLeft->Percent(), 0);
    EXPECT_EQ(window.pbarRight->Percent(), 0);
    EXPECT_EQ(window.pbarRight->BarColor(), clRed);
}

TEST_F(MainWindowControls, LevelMetersPaintTheLevelInTheBarColourOverTheWhiteBack) {
    // The sound input with its levels shown: each activation's load shows the meters.
    configure(TfrmMain::modeSound, "SOUND_CONFIG", "WAVE_MAPPER", 10);
    window.Show();
    ASSERT_TRUE(window.grpSoundDebug->Visible());
    // 200 x 24 meters with a lowered two-ring border: the bar runs inside (2, 2)-(198, 22); at
    // 50 percent it fills 2 + Round(196 x 50 / 100) = 100, so x 99 is bar and x 100 is back. Row
    // 3 lies above the centred percent text.
    window.showSoundLevel(0, 50, false);
    window.showSoundLevel(1, 50, true);
    testing_support::pumpMessages();
    const COLORREF highlight = RGB(10, 36, 106); // the classic scheme's highlight
    const COLORREF white = RGB(255, 255, 255);
    const COLORREF red = RGB(255, 0, 0);
    const struct {
        TWcProgressBar* meter;
        int x, y;
        COLORREF color;
    } points[] = {
        {window.pbarLeft, 3, 3, highlight},   {window.pbarLeft, 99, 3, highlight},
        {window.pbarLeft, 100, 3, white},     {window.pbarLeft, 196, 20, white},
        {window.pbarRight, 3, 3, red},        {window.pbarRight, 99, 20, red},
        {window.pbarRight, 100, 3, white},
        // The outer ring's upper-left side in the button shadow colour 128 128 128.
        {window.pbarLeft, 0, 0, RGB(128, 128, 128)},
    };
    for (const auto& p : points)
        EXPECT_EQ(pixel(p.meter, p.x, p.y), p.color) << p.meter->Name() << " at " << p.x << "," << p.y;

    // 100 percent fills the whole inside.
    window.showSoundLevel(0, 100, false);
    testing_support::pumpMessages();
    EXPECT_EQ(pixel(window.pbarLeft, 196, 3), highlight);
}

TEST_F(MainWindowControls, AFailingDestinationIsShownOncePerFailureAndTheOthersAreServed) {
    const std::uint16_t inputPort = freePort();
    // The broadcast address without permission to broadcast: every send there fails.
    configureUdp(inputPort, "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('255.255.255.255',9,1,'x',0);" +
                                destination(receiver.port()));
    start();
    ASSERT_TRUE(waitForStatus("Listening on->127.0.0.1:" + std::to_string(inputPort) + " (UDP)"));
    // The socket's text for errno 13 (EACCES), as the C library words it.
    const std::string failure = "Forwarding to 255.255.255.255:9 failed: Socket Error # 13 Permission denied.";

    deliver(inputPort, 211000001);
    EXPECT_EQ(receiver.take().size(), 1u) << "the destination after the failing one still gets the message";
    timersAfter(1000);
    EXPECT_EQ(status(), failure);

    // Shown once: the next status stays until a new failure.
    window.lblStatus->SetCaption("Listening again");
    timersAfter(1000);
    EXPECT_EQ(status(), "Listening again");

    // Hidden in the tray, the failure also comes as an error balloon.
    window.hiddenInTray = true;
    deliver(inputPort, 211000002);
    timersAfter(1000);
    EXPECT_EQ(status(), failure);
    const auto shown = trayShown();
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown->balloonShown);
    EXPECT_EQ(shown->balloonText, failure);
    EXPECT_EQ(shown->balloonIcon, NIIF_ERROR);
    window.hiddenInTray = false;
}

// Without windows the operator reads standard error: a destination that keeps failing is shown on
// the status line at each failure, and printed there with its time once per Start.
TEST_F(MainWindowControls, AFailingDestinationIsPrintedOnceWhileItKeepsFailing) {
    testing_support::StandardErrorCapture standardError;
    const std::uint16_t inputPort = freePort();
    configureUdp(inputPort, "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('255.255.255.255',9,1,'x',0);" +
                                destination(receiver.port()));
    std::vector<std::string> expected;
    std::uint32_t mmsi = 211000001;
    for (const char* run : {"first Start", "second Start"}) {
        start();
        ASSERT_TRUE(waitForStatus("Listening on->127.0.0.1:" + std::to_string(inputPort) + " (UDP)")) << run;
        for (int failure = 0; failure < 3; ++failure) {
            deliver(inputPort, mmsi++);
            timersAfter(1000);
            const std::string shown = status();
            EXPECT_EQ(shown.rfind("Forwarding to 255.255.255.255:9 failed: ", 0), 0u) << run << ": " << shown;
            if (failure == 0)
                expected.push_back(testing_support::localTimeText(clock->wallTime()) + " " + shown);
            EXPECT_EQ(standardError.timedLines(), expected) << run << ", failure " << failure;
            window.lblStatus->SetCaption("Listening again");
        }
        stop();
    }
}

TEST_F(MainWindowControls, TheTrayIconCarriesTheApplicationsIcon) {
    const auto shown = trayShown();
    ASSERT_TRUE(shown.has_value());
    ASSERT_NE(shown->icon, nullptr);
    ASSERT_NE(Application->Icon()->Handle(), nullptr) << "the program's icon resource";
    // The icon is the program's scope at 32 x 32 (centre 16, radius 15.5): its corner lies outside
    // the disc; pixel 24, 24 lies on the disc's own colour 14 42 74 (its samples 11.5 to 12.6
    // from the centre, between the rings at 10.2 and 14.9, in the lower right quarter).
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 32, 32);
    HGDIOBJ old = SelectObject(dc, target);
    PatBlt(dc, 0, 0, 32, 32, WHITENESS);
    DrawIconEx(dc, 0, 0, shown->icon, 32, 32, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255)) << "outside the disc";
    EXPECT_EQ(GetPixel(dc, 24, 24), RGB(14, 42, 74)) << "on the disc";
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
}

// Opening the settings from the window: button or tray menu.
class SettingsFromTheWindow : public MainWindowControls, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        frmMain = &window;
        frmConfig = NewObject<TfrmConfig>(Application);
        frmFilter = NewObject<TfrmFilter>(Application);
    }
    void TearDown() override {
        frmFilter->Free();
        frmConfig->Free();
        frmMain = nullptr;
    }
    void openSettings() {
        if (GetParam())
            window.btnConfig->Click();
        else
            window.popConfig->Click();
    }
    // Runs `inside` once the dialog shows, then lets the dialog's own buttons end it.
    void whileOpen(std::function<void()> inside) {
        bool done = false;
        win::ScopedModalIdleHandler idle([&] {
            if (done)
                return false;
            done = true;
            EXPECT_TRUE(AsForm(frmConfig)->Visible());
            EXPECT_EQ(window.TrayIcon->PopupMenu(), nullptr) << "the tray menu is detached";
            EXPECT_FALSE(window.trayToggleEnabled);
            const bool wasHidden = window.hiddenInTray;
            window.TrayIcon->OnLButtonDblClick(window.TrayIcon);
            EXPECT_EQ(window.hiddenInTray, wasHidden) << "no toggle while the settings are open";
            inside();
            return true;
        });
        openSettings();
        EXPECT_TRUE(done);
        EXPECT_FALSE(AsForm(frmConfig)->Visible());
        EXPECT_EQ(window.TrayIcon->PopupMenu(), window.trayPop);
        EXPECT_TRUE(window.trayToggleEnabled);
    }
    std::string storedUdpPort() {
        Database database(folder.file("params.db"), nullptr);
        Query query(database);
        query.get_result("SELECT PORT FROM netconfig WHERE NAME='UDP_CONFIG'");
        query.next_row();
        std::string port = query.get_text("PORT");
        query.close_result();
        return port;
    }
};

TEST_P(SettingsFromTheWindow, OkStoresTheNewPortAndTheNextStartListensThere) {
    const std::uint16_t oldPort = freePort();
    configureUdp(oldPort, destination(receiver.port()));
    const std::uint16_t newPort = freePort();
    whileOpen([&] {
        EXPECT_EQ(frmConfig->edtLocalPort->Text(), std::to_string(oldPort)) << "the dialog loaded params.db";
        frmConfig->edtLocalPort->SetTextProperty(std::to_string(newPort));
        frmConfig->bntOK->Click();
    });
    EXPECT_EQ(AsForm(frmConfig)->ModalResult(), mrOk);
    EXPECT_EQ(storedUdpPort(), std::to_string(newPort));
    EXPECT_EQ(window.port, newPort) << "reloaded when the dialog returned";

    start();
    EXPECT_TRUE(waitForStatus("Listening on->127.0.0.1:" + std::to_string(newPort) + " (UDP)")) << status();
    deliver(newPort, 211000003);
    EXPECT_EQ(receiver.take().size(), 1u);
}

TEST_P(SettingsFromTheWindow, CancelWritesNothingButTheSettingsAreReloaded) {
    const std::uint16_t oldPort = freePort();
    configureUdp(oldPort, destination(receiver.port()));
    whileOpen([&] {
        // Another writer changes the file meanwhile; the dialog's own change is dropped.
        settings_test::runSqliteTool(folder.file("params.db"),
                                     "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1',4242,'UDP_CONFIG');");
        frmConfig->edtLocalPort->SetTextProperty("5151");
        frmConfig->btnCancel->Click();
    });
    EXPECT_EQ(AsForm(frmConfig)->ModalResult(), mrCancel);
    EXPECT_EQ(storedUdpPort(), "4242");
    EXPECT_EQ(window.port, 4242u);
}

INSTANTIATE_TEST_SUITE_P(ButtonAndMenu, SettingsFromTheWindow, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Button" : "TrayMenu");
                         });

} // namespace
