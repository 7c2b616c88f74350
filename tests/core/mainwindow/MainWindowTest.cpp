// The main window as a form: its controls built in code, the start options applied through the
// application's activation, Start and Stop as commands, closing and the counters shown in labels.

#include "tests/core/inputs/InputStation.h"

#include "platform/win/Backend.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/WinUser.h"
#include "tests/support/InputInjector.h"
#include "tests/windows/DialogSteps.h"
#include "windows/configuration.h"

#include <functional>
#include <set>

namespace {

using namespace inputs_test;

// A station in UDP mode on a free loopback port, forwarding to a loopback receiver.
class MainWindow : public InputStation {
protected:
    ~MainWindow() override {
        Application->OnMinimize = nullptr;
        Application->Restore();
        Application->appActivated(false);
    }

    void configureUdp(const std::string& moreSql = "") {
        configure(TfrmMain::modeUdp, "UDP_CONFIG", "127.0.0.1", port, destination(receiver.port()) + moreSql);
    }
    std::string listening() const { return "Listening on->127.0.0.1:" + std::to_string(port) + " (UDP)"; }
    bool running() const { return !window.receiveThread->Stopped(); }
    // The application becomes active again: its event reaches the window queued, after the
    // window's own activation.
    void applicationActivates() {
        Application->appActivated(false);
        Application->appActivated(true);
        CheckSynchronize(0);
    }
    // A new message sent to the input and served until it is counted; the datagrams that reached
    // the receiver meanwhile.
    std::vector<std::string> deliver(std::uint32_t mmsi) {
        const std::uint64_t before = window.lblVDMcount->value();
        sender.send(port, vdm(mmsi) + "\r\n");
        EXPECT_TRUE(serveUntil([&] { return window.lblVDMcount->value() > before; }));
        serveFor(20);
        return receiver.take();
    }

    std::uint16_t port = freePort();
    UdpSender sender;
    road_test::UdpReceiver receiver;
    int minimised = 0;
};

TEST_F(MainWindow, IsBuiltInCodeWithEveryControlLoadedAndNamed) {
    EXPECT_EQ(window.Caption(), "AIS Quaymor 1.5.1");
    EXPECT_EQ(window.BorderStyle(), bsSingle);
    EXPECT_EQ(window.BorderIcons(), (TBorderIcons{biSystemMenu, biMinimize}));
    EXPECT_EQ(window.Position(), poScreenCenter);
    EXPECT_EQ(window.Width(), 462);
    EXPECT_EQ(window.Height(), 500);

    std::set<std::string> names;
    for (int index = 0; index < window.ComponentCount(); ++index) {
        TComponent* component = window.Components(index);
        EXPECT_FALSE(component->ComponentState().Contains(csLoading)) << component->Name();
        EXPECT_TRUE(names.insert(component->Name()).second) << "named once: " << component->Name();
    }
    EXPECT_FALSE(window.ComponentState().Contains(csLoading));
    for (const char* name : {"lblVDMcount", "lblOtherCount", "lblCRCCount", "lblDup", "lblChannelACount",
                             "lblChannelBCount", "lblChannelCCount", "lblInBytesCount", "lblBandwidth", "lblDSratio",
                             "lblOutputBandwidth", "lblSnapshot", "lblMaxDistance", "lblInputMode", "lblStatus",
                             "btnConnect", "btnDisconnect", "btnConfig", "btnClearStatistics", "btnMonitor", "memoNMEA",
                             "grpSoundDebug", "TrayIcon", "trayPop", "popConnect", "popDisconnect", "popClear",
                             "popConfig", "popExit", "Timer", "tmrRestart"})
        EXPECT_TRUE(names.count(name)) << name;
    for (int type = 1; type <= 27; ++type) {
        const std::string name = (type < 10 ? "lblM0" : "lblM") + std::to_string(type);
        EXPECT_EQ(window.FindComponent(name), window.lblM[static_cast<std::size_t>(type - 1)]) << name;
        EXPECT_EQ(window.lblM[static_cast<std::size_t>(type - 1)]->Parent(), window.grpMessageTypes);
    }
    EXPECT_EQ(window.lblM[15]->Hint(), "Assigned Mode Command ");
    EXPECT_EQ(window.lblM[26]->Hint(), "Position report for long range applications");

    EXPECT_EQ(window.btnConnect->Caption(), "Start");
    EXPECT_TRUE(window.btnConnect->Enabled());
    EXPECT_FALSE(window.btnDisconnect->Enabled());
    EXPECT_FALSE(window.popDisconnect->Enabled());
    EXPECT_FALSE(window.grpSoundDebug->Visible());
    EXPECT_FALSE(window.Timer->Enabled());
    EXPECT_EQ(window.Timer->Interval(), 1000u);
    EXPECT_FALSE(window.tmrRestart->Enabled());
    EXPECT_TRUE(window.memoNMEA->ReadOnly());
    EXPECT_EQ(window.memoNMEA->MaxLength(), 20000);
    EXPECT_GE(window.memoNMEA->Left(), 462) << "the monitor lies beyond the collapsed window's edge";
    EXPECT_EQ(window.lblDSratio->Caption(), "1.00");
    EXPECT_EQ(window.lblMaxDistance->Caption(), "? nm");
}

TEST_F(MainWindow, StartOptionsMinimiseAndStartOnceAndAReactivationOnlyReloadsAndClears) {
    configureUdp("INSERT INTO misc (NAME,VALUE) VALUES ('START_DOWN',1);"
                 "INSERT INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);");
    Application->OnMinimize = [this](TObject*) { ++minimised; };

    window.FormActivate(nullptr);
    applicationActivates();
    EXPECT_EQ(minimised, 1);
    EXPECT_TRUE(running());
    EXPECT_EQ(window.startState, -1);
    EXPECT_FALSE(window.btnConnect->Enabled());
    EXPECT_TRUE(window.btnDisconnect->Enabled());
    EXPECT_FALSE(window.btnConfig->Enabled());
    EXPECT_FALSE(window.popConfig->Enabled());
    ASSERT_TRUE(waitForStatus(listening()));
    EXPECT_EQ(deliver(211000001).size(), 1u);

    // Disarmed: a further activation of the application alone does nothing.
    Application->Restore();
    applicationActivates();
    EXPECT_EQ(minimised, 1);

    // The window activated again (a dialog closed): settings reloaded and statistics cleared, but
    // the start options were the program start's, and the next activation of the application
    // leaves the window and the input as they are.
    window.FormActivate(nullptr);
    EXPECT_EQ(window.lblVDMcount->Caption(), "0");
    EXPECT_EQ(window.startState, -1);
    applicationActivates();
    EXPECT_EQ(minimised, 1);
    EXPECT_EQ(status(), listening());
    EXPECT_EQ(deliver(211000002).size(), 1u) << "one input, forwarding each message once";
    EXPECT_EQ(window.lblVDMcount->value(), 1u);

    // Stopped by the operator, the station stays stopped through the next returns.
    {
        ClockDriver driver(*clock);
        window.btnDisconnect->Click();
    }
    ASSERT_FALSE(running());
    window.FormActivate(nullptr);
    applicationActivates();
    EXPECT_FALSE(running());
    EXPECT_EQ(minimised, 1);
}

// Start pressed before the window's first activation (from the tray's menu) is the start the
// options would have made: that activation arms nothing, and nothing minimises the window.
TEST_F(MainWindow, StartBeforeTheFirstActivationDisarmsTheStartOptions) {
    configureUdp("INSERT INTO misc (NAME,VALUE) VALUES ('START_DOWN',1);"
                 "INSERT INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);");
    Application->OnMinimize = [this](TObject*) { ++minimised; };
    window.loadSettings();
    window.btnConnect->Click();
    ASSERT_TRUE(running());
    window.FormActivate(nullptr);
    EXPECT_EQ(window.startState, -1);
    applicationActivates();
    EXPECT_EQ(minimised, 0);
    ASSERT_TRUE(waitForStatus(listening()));
    EXPECT_EQ(deliver(211000004).size(), 1u) << "one input";
}

TEST_F(MainWindow, ShowingTheWindowAppliesTheStartOptionsThroughTheWindowSystemsActivations) {
    configureUdp("INSERT INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);");
    // Another program is active (an earlier restore may have left the application active).
    win::deactivateApplication();
    Application->appActivated(false);
    window.Show();
    SetActiveWindow(window.Handle());
    // The window system reports the application's activation before the window's; the start
    // options still apply, once the queued application event is served.
    EXPECT_EQ(window.startState, 1);
    CheckSynchronize(0);
    EXPECT_TRUE(running());
    EXPECT_EQ(window.startState, -1);
    window.Hide();
}

TEST_F(MainWindow, ComingBackFromAnotherProgramKeepsTheCountersWhileADialogClosingReloadsAndClears) {
    configureUdp();
    win::deactivateApplication();
    Application->appActivated(false);
    window.Show();
    SetActiveWindow(window.Handle());
    CheckSynchronize(0);
    window.btnConnect->Click();
    ASSERT_TRUE(waitForStatus(listening()));
    deliver(211000003);
    ASSERT_EQ(window.lblVDMcount->value(), 1u);

    // Another program takes the desktop; the operator comes back to the station.
    win::deactivateApplication();
    SetActiveWindow(window.Handle());
    CheckSynchronize(0);
    EXPECT_EQ(window.lblVDMcount->value(), 1u);
    EXPECT_EQ(window.startState, -1) << "the start options stay disarmed";

    stop();
    // A dialog of the station closes: the settings written meanwhile are read, the counters cleared.
    settings_test::runSqliteTool(folder.file("params.db"), "INSERT INTO misc (NAME,VALUE) VALUES ('CLOSE_TO_TRAY',1);");
    auto* dialog = NewObject<TForm>(Application);
    dialog->Show();
    ASSERT_EQ(GetActiveWindow(), dialog->Handle());
    dialog->Free();
    SetActiveWindow(window.Handle());
    EXPECT_EQ(window.lblVDMcount->Caption(), "0");
    EXPECT_FALSE(window.mayClose);
    EXPECT_EQ(window.startState, -1);
    window.Hide();
}

// START_DOWN and AUTO_CONNECT are set: the program started minimised and receiving, and the
// operator stopped it. He leaves the settings dialog with OK, then with Cancel: the main window is
// active again (the settings reloaded), and when he comes back from another program the window
// stays shown and reception stopped, as he left them.
TEST_F(MainWindow, ClosingTheSettingsLeavesTheStartOptionsToTheProgramsStart) {
    configureUdp("INSERT INTO misc (NAME,VALUE) VALUES ('START_DOWN',1);"
                 "INSERT INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);");
    Application->OnMinimize = [this](TObject*) { ++minimised; };
    struct SettingsDialog {
        TfrmConfig* form;
        ~SettingsDialog() {
            frmConfig = nullptr;
            form->Free();
        }
    } dialog{NewObject<TfrmConfig>(Application, folder.file("params.db"))};
    TfrmConfig* settings = frmConfig = dialog.form;
    win::deactivateApplication();
    Application->appActivated(false);
    window.Show();
    SetActiveWindow(window.Handle());
    CheckSynchronize(0);
    ASSERT_TRUE(running()) << "the program's start applies the options";
    ASSERT_EQ(minimised, 1);
    Application->Restore();
    ASSERT_TRUE(waitForStatus(listening()));
    {
        ClockDriver driver(*clock);
        window.btnDisconnect->Click();
    }
    ASSERT_FALSE(running());

    testing_support::InputInjector input;
    for (TButton* button : {settings->bntOK, settings->btnCancel}) {
        SCOPED_TRACE(button->Caption());
        // Configuration clicked; in the dialog's loop, the button.
        bool shown = false;
        dialogs_test::DialogSteps person;
        person.then([&] { shown = true; }).click(button);
        person.actWhile(settings, [&] { input.click(window.btnConfig->ClientToScreen(TPoint(10, 10))); });
        CheckSynchronize(0);
        ASSERT_TRUE(shown);
        EXPECT_FALSE(settings->Visible());
        EXPECT_EQ(GetActiveWindow(), window.Handle());
        EXPECT_TRUE(window.autoConnect) << "the settings were reloaded";
        EXPECT_EQ(window.startState, -1);
        EXPECT_FALSE(running());
        EXPECT_EQ(minimised, 1);
        EXPECT_FALSE(IsIconic(window.Handle()));

        win::deactivateApplication();
        win::activateFromDisplay(window.Handle());
        CheckSynchronize(0);
        EXPECT_TRUE(Application->Active()) << "back from another program";
        EXPECT_FALSE(running()) << "reception stays stopped";
        EXPECT_EQ(minimised, 1) << "the window stays shown";
        EXPECT_FALSE(IsIconic(window.Handle()));
    }
    window.Hide();
}

// The tray's menu is open when the program minimises or hides its main window (the start
// options, a command of its own): the menu closes with it, as its Start and Configuration would
// show what no longer holds. A dialog of the program hiding meanwhile leaves it open.
TEST_F(MainWindow, AMenuOpenWhenTheProgramHidesOrMinimisesClosesWithIt) {
    Application->SetMainForm(&window);
    auto* dialog = NewObject<TForm>(Application);
    struct Case {
        const char* what;
        std::function<void()> happens;
        bool closes;
    };
    const std::vector<Case> cases = {
        {"the program minimises", [] { Application->Minimize(); }, true},
        {"the main window hides", [&] { window.Hide(); }, true},
        {"a dialog hides", [&] { dialog->Hide(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.Show();
        dialog->Show();
        bool happened = false;
        bool closedByTheTest = false;
        int idleTurns = 0;
        {
            win::ScopedModalIdleHandler idle([&] {
                const HWND shown = FindWindow("#32768", nullptr);
                if (!shown || !IsWindowVisible(shown))
                    return true;
                if (!happened) {
                    happened = true;
                    c.happens();
                } else if (++idleTurns > 50) {
                    closedByTheTest = true;
                    EndMenu();
                }
                return true;
            });
            window.trayPop->Popup(100, 100);
        }
        EXPECT_TRUE(happened);
        EXPECT_EQ(closedByTheTest, !c.closes) << (c.closes ? "the menu closed with the program" : "the menu stayed");
        Application->Restore();
    }
    dialog->Free();
    window.Hide();
    Application->SetMainForm(nullptr);
}

// A desktop whose display has a tray, or none (the icon is kept, but nobody sees it).
class TrayBackend : public win::Backend {
public:
    explicit TrayBackend(bool trayShown) : trayShown(trayShown) {}
    bool notifyIconShown(HWND, UINT) override { return trayShown; }
    bool trayShown;
};

TEST_F(MainWindow, WithoutATrayMinimisingLeavesTheWindowMinimisedAndClosingEndsTheStation) {
    auto tray = std::make_unique<TrayBackend>(false);
    std::unique_ptr<win::Backend> earlier = win::installBackend(std::move(tray));
    Application->SetMainForm(&window);
    window.Show();

    SendMessage(window.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(window.Handle()));
    EXPECT_TRUE(IsWindowVisible(window.Handle())) << "minimised, where the desktop can restore it";
    EXPECT_FALSE(window.hiddenInTray);
    SendMessage(window.Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(window.Handle()));
    Application->Restore();
    // Closing the main form would end the test's own message loop.
    Application->SetMainForm(nullptr);

    // CLOSE_TO_TRAY, but nothing could bring the window back from a tray nobody sees.
    window.mayClose = false;
    SendMessage(window.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(window.hiddenInTray);
    EXPECT_EQ(window.parser, nullptr) << "closing ended the station";
    window.Hide();
    win::installBackend(std::move(earlier));
}

// The tray goes away with the window hidden in it, closed there or minimised there: the window
// comes back minimised, where the desktop can restore it, without taking the activation from the
// program the operator works in (an activation reloads the settings and clears the counters).
TEST_F(MainWindow, TheTrayGoingAwayBringsTheHiddenWindowBackMinimisedAndInactive) {
    auto owned = std::make_unique<TrayBackend>(true);
    TrayBackend& tray = *owned;
    std::unique_ptr<win::Backend> earlier = win::installBackend(std::move(owned));
    Application->SetMainForm(&window);
    window.mayClose = false;  // CLOSE_TO_TRAY
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed to the tray" : "minimised to the tray");
        tray.trayShown = true;
        window.Show();
        SetActiveWindow(window.Handle());
        window.lblVDMcount->SetCaption("7");
        SendMessage(window.Handle(), WM_SYSCOMMAND, closed ? SC_CLOSE : SC_MINIMIZE, 0);
        ASSERT_TRUE(window.hiddenInTray);
        ASSERT_FALSE(IsWindowVisible(window.Handle()));
        // The operator works in another program meanwhile.
        win::deactivateApplication();

        tray.trayShown = false;
        win::notifyAreaGone();
        EXPECT_TRUE(serveUntil([&] {
            Application->ProcessMessages();
            return IsWindowVisible(window.Handle());
        }));
        EXPECT_TRUE(IsIconic(window.Handle()));
        EXPECT_TRUE(window.Visible());
        EXPECT_FALSE(window.hiddenInTray);
        EXPECT_EQ(GetActiveWindow(), nullptr) << "the window came back without taking the activation";
        EXPECT_EQ(window.lblVDMcount->Caption(), "7");
        // The desktop restores it as any minimised window.
        SendMessage(window.Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
        EXPECT_FALSE(IsIconic(window.Handle()));
        EXPECT_TRUE(IsWindowVisible(window.Handle()));
        window.Hide();
    }
    Application->SetMainForm(nullptr);
    win::installBackend(std::move(earlier));
}

TEST_F(MainWindow, WithoutStartOptionsActivationStartsNothing) {
    configureUdp();
    Application->OnMinimize = [this](TObject*) { ++minimised; };
    window.FormActivate(nullptr);
    applicationActivates();
    EXPECT_FALSE(running());
    EXPECT_EQ(minimised, 0);
    EXPECT_EQ(window.startState, -1);
    EXPECT_TRUE(window.btnConnect->Enabled());
}

TEST_F(MainWindow, StartAndStopButtonsAndMenuFollowTheReceptionState) {
    configureUdp();
    window.btnConnect->Click();
    ASSERT_TRUE(running());
    EXPECT_EQ(window.startState, -1);
    EXPECT_FALSE(window.popConnect->Enabled());
    EXPECT_TRUE(window.popDisconnect->Enabled());
    ASSERT_TRUE(waitForStatus(listening()));
    {
        ClockDriver driver(*clock);
        window.popDisconnect->Click();
    }
    EXPECT_FALSE(running());
    EXPECT_TRUE(window.snapshotThread->Stopped());
    EXPECT_TRUE(window.btnConnect->Enabled());
    EXPECT_FALSE(window.btnDisconnect->Enabled());
    EXPECT_TRUE(window.btnConfig->Enabled());
    EXPECT_TRUE(window.popConnect->Enabled());
    EXPECT_FALSE(window.popDisconnect->Enabled());
    EXPECT_TRUE(window.popConfig->Enabled());
}

TEST_F(MainWindow, ClosingStopsThreadsTimersAndServerBeforeFreeingParserAndForwarder) {
    configureUdp("INSERT INTO misc (NAME,VALUE) VALUES ('HTTP_ENABLED',1);"
                 "INSERT INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," +
                 std::to_string(freePort()) + ",'HTTP_CONFIG');");
    window.btnConnect->Click();
    ASSERT_TRUE(waitForStatus(listening()));
    ASSERT_TRUE(window.httpServer->Active());
    window.Timer->SetEnabled(true);
    window.tmrRestart->SetEnabled(true);
    // Traffic arriving while the window closes.
    std::atomic<bool> sending{true};
    std::thread traffic([&] {
        for (std::uint32_t mmsi = 211000100; sending; ++mmsi)
            sender.send(port, vdm(mmsi) + "\r\n");
    });
    serveFor(20);
    {
        ClockDriver driver(*clock);
        window.Close();
    }
    sending = false;
    traffic.join();
    EXPECT_TRUE(window.receiveThread->Stopped());
    EXPECT_TRUE(window.snapshotThread->Stopped());
    EXPECT_FALSE(window.httpServer->Active());
    EXPECT_FALSE(window.Timer->Enabled());
    EXPECT_FALSE(window.tmrRestart->Enabled());
    EXPECT_EQ(window.parser, nullptr);
    EXPECT_EQ(window.forwarder, nullptr);
    // Whatever is still handed over, and a late line, find nothing freed to use.
    serveFor(20);
    window.dispatchLine(vdm(211000099));
}

TEST_F(MainWindow, CloseIsRefusedWhileClosingGoesToTheTrayAndExitEndsIt) {
    window.mayClose = false;
    window.Show();
    window.Close();
    EXPECT_TRUE(window.hiddenInTray);
    EXPECT_FALSE(window.Visible());
    EXPECT_NE(window.parser, nullptr) << "the station goes on";

    window.popExit->Click();
    EXPECT_TRUE(window.mayClose);
    EXPECT_EQ(window.parser, nullptr);
}

TEST_F(MainWindow, TrayIconHidesAndShowsTheWindowUnlessTheSettingsAreOpen) {
    EXPECT_EQ(window.TrayIcon->PopupMenu(), window.trayPop);
    window.Show();
    window.TrayIcon->OnLButtonDblClick(window.TrayIcon);
    EXPECT_TRUE(window.hiddenInTray);
    EXPECT_FALSE(window.Visible());
    window.TrayIcon->OnLButtonDblClick(window.TrayIcon);
    EXPECT_FALSE(window.hiddenInTray);
    EXPECT_TRUE(window.Visible());

    window.trayToggleEnabled = false; // as while the settings dialog is open
    window.TrayIcon->OnLButtonDblClick(window.TrayIcon);
    EXPECT_TRUE(window.Visible());
    window.trayToggleEnabled = true;

    window.TrayIcon->OnMinimizeApp(window.TrayIcon);
    EXPECT_TRUE(window.hiddenInTray);
    EXPECT_FALSE(window.Visible());
    window.TrayIcon->OnBalloonHintClick(window.TrayIcon);
    EXPECT_FALSE(window.hiddenInTray);
    EXPECT_TRUE(window.Visible());

    // Settings: the menu comes back and the toggle works again afterwards.
    window.btnConfig->Click();
    EXPECT_EQ(window.TrayIcon->PopupMenu(), window.trayPop);
    EXPECT_TRUE(window.trayToggleEnabled);
    window.Hide();
}

TEST_F(MainWindow, CountersShownAsCaptionsUpdateFromWorkerThreads) {
    constexpr int perThread = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < perThread; ++i)
                addToCounter(1, *window.lblVDMcount);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(window.lblVDMcount->value(), 4u * perThread);
    EXPECT_EQ(window.lblVDMcount->Caption(), std::to_string(4 * perThread));
    CheckSynchronize(0);

    window.lblM[4]->SetCaption("41");
    addToCounter(1, *window.lblM[4]);
    EXPECT_EQ(window.lblM[4]->Caption(), "42");
    window.lblM[4]->SetCaption("not a number");
    EXPECT_EQ(window.lblM[4]->value(), 0u);
}

// A station's thread hands its work to the window's thread while the operator clicks on the
// window: each hand-over wakes the window's thread with a message posted to the application's
// window, which takes the pointer's place as the clicks move it. Every hand-over is served, and
// the place another thread reads is always one the pointer was at (ThreadSanitizer watches
// both sides).
TEST_F(MainWindow, WorkHandedOverWhileTheOperatorClicksIsServedWhole) {
    window.Show();
    testing_support::InputInjector input;
    const TPoint counter = window.lblVDMcount->ClientToScreen(TPoint(2, 2));
    std::set<std::pair<int, int>> clicked;
    for (int step = 0; step < 4; ++step)
        clicked.emplace(counter.X + step, counter.Y);
    input.moveTo(counter);
    constexpr int handOvers = 2000;
    int served = 0;
    std::atomic<bool> handedAll{false};
    std::set<std::pair<int, int>> seen;
    std::thread station([&] {
        for (int handOver = 0; handOver < handOvers; ++handOver) {
            TThread::Queue(nullptr, [&] { ++served; });
            POINT place;
            GetCursorPos(&place);
            seen.emplace(place.X, place.Y);
        }
        handedAll = true;
    });
    for (int click = 0; !handedAll || click < 20; ++click)
        input.click(TPoint(counter.X + click % 4, counter.Y));
    station.join();
    EXPECT_TRUE(serveUntil([&] { return served == handOvers; })) << served;
    for (const auto& place : seen)
        EXPECT_TRUE(clicked.count(place)) << place.first << "," << place.second;
}

TEST_F(MainWindow, ACounterChangedOnAnotherThreadHandsNothingToTheWindow) {
    // Whatever earlier steps handed over is served first, so that only this count is watched.
    while (CheckSynchronize(0)) {
    }
    auto gone = std::make_unique<TfrmMain>(folder.path());
    std::thread([&] { addToCounter(3, *gone->lblDup); }).join();
    EXPECT_EQ(gone->lblDup->value(), 3u);
    gone.reset();
    // The count is shown by the window's repaint timer, not by a request handed to the
    // user-interface thread, so nothing is left waiting to touch the freed label.
    EXPECT_FALSE(CheckSynchronize(0));
}

TEST_F(MainWindow, MonitorButtonWidensAndCentresThenNarrowsInPlace) {
    window.btnMonitor->Click();
    EXPECT_EQ(window.Width(), 903);
    EXPECT_FALSE(window.dumpCollapsed);
    const TRect area = Screen->WorkAreaRect();
    EXPECT_EQ(window.Left(), area.Left + (area.Width() - 903) / 2);
    const int left = window.Left();
    window.btnMonitor->Click();
    EXPECT_EQ(window.Width(), 462);
    EXPECT_EQ(window.Left(), left);
    EXPECT_TRUE(window.dumpCollapsed);
}

} // namespace
