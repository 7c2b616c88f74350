// Reporting to the operator: the monitor's append, the tray hint and balloons with their timer,
// and all of it called from worker threads while the user-interface thread serves them.

#include "Station.h"
#include "tests/support/Waits.h"

#include "platform/shell/NotifyIcon.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace road_test;

namespace {

class ReportingTest : public StationTest {
protected:
    shell::NotifyIconState trayIcon() const {
        const NOTIFYICONDATAW& record = window.TrayIcon->NotifyRecord();
        const auto icon = shell::NotificationArea::current().icon(record.hWnd, record.uID);
        EXPECT_TRUE(icon.has_value()) << "the window's icon is in the notification area";
        return icon.value_or(shell::NotifyIconState{});
    }
};

TEST_F(ReportingTest, MonitorIsEmptiedWhenTheNextTextWouldReachItsMaximumLength) {
    const struct {
        std::size_t held;  // characters in the monitor, line breaks included
        std::size_t added; // characters of the new text
        bool emptied;
    } cases[] = {{19990, 10, true}, {19989, 10, false}, {0, 19999, false}, {0, 20000, true}, {19998, 1, false}};
    for (const auto& c : cases) {
        window.memoNMEA->Lines()->Clear();
        if (c.held > 0)
            window.appendDump(std::string(c.held - 2, 'h'));
        ASSERT_EQ(window.memoNMEA->Text().size(), c.held);
        const std::string text(c.added, 'n');
        window.appendDump(text);
        if (c.emptied)
            EXPECT_EQ(window.memoNMEA->Text(), text + "\r\n") << c.held << " + " << c.added;
        else
            EXPECT_EQ(window.memoNMEA->Text().size(), c.held + c.added + 2) << c.held << " + " << c.added;
    }
}

// A burst of lines of many lengths, far more than the monitor holds: it holds the lines since it
// was last emptied, in order. The emptying is worked out here by the monitor's rule: it is
// emptied when the characters it holds, each line with its CR LF, plus the next text would reach
// its 20000.
TEST_F(ReportingTest, AfterABurstTheMonitorHoldsTheLinesSinceItsLastEmptyingInOrder) {
    window.memoNMEA->Lines()->Clear();
    std::size_t held = 0;
    std::string expected;
    std::size_t expectedLines = 0;
    int emptied = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string line = "!AIVDM,burst," + std::to_string(i) + "," + std::string(static_cast<std::size_t>(i * 7 % 61), 'x');
        if (held + line.size() >= 20000) {
            held = 0;
            expected.clear();
            expectedLines = 0;
            ++emptied;
        }
        held += line.size() + 2;
        expected += line + "\r\n";
        ++expectedLines;
        window.appendDump(line);
    }
    ASSERT_GE(emptied, 3) << "the burst went past the limit several times";
    EXPECT_EQ(window.memoNMEA->Text(), expected);
    EXPECT_EQ(window.memoNMEA->Lines()->Count(), static_cast<int>(expectedLines));
    EXPECT_EQ(window.memoNMEA->Perform(EM_GETLINECOUNT, 0, 0), static_cast<LRESULT>(expectedLines + 1))
        << "the lines and the empty one after the last line end";
}

TEST_F(ReportingTest, MonitorKeepsTakingLinesAcrossItsLimitWhileTheRoadRuns) {
    window.dumpCollapsed = false;
    const std::string line = single(positionReport(211000001));
    // Each copy a new message: more than 20000 characters in all.
    for (int copy = 0; copy < 500; ++copy) {
        feed(line);
        advanceSeconds(11);
    }
    EXPECT_EQ(window.lblVDMcount->value(), 500u);
    EXPECT_LT(window.memoNMEA->Text().size(), static_cast<std::size_t>(window.memoNMEA->MaxLength()));
    EXPECT_EQ(window.memoNMEA->Text().size() % (line.size() + 2), 0u);
    EXPECT_GT(window.memoNMEA->Lines()->Count(), 0);
}

TEST_F(ReportingTest, TrayHintRepeatsModeAndStatusAndShowsTheInfoBalloonOnlyWhenHiddenInTray) {
    window.lblInputMode->SetCaption("TCP client");
    window.lblStatus->SetCaption("Connected");
    window.showHint = true;
    window.hiddenInTray = false;
    window.updateTrayHint();
    const String hint = "Mode: TCP client\r\nStatus: Connected";
    EXPECT_EQ(window.TrayIcon->Hint(), hint);
    EXPECT_EQ(trayIcon().tip, hint);
    EXPECT_FALSE(trayIcon().balloonShown);
    EXPECT_FALSE(window.Timer->Enabled());

    window.hiddenInTray = true;
    window.lblStatus->SetCaption("Disconnected");
    window.balloonTicks = 4;
    window.updateTrayHint();
    const shell::NotifyIconState icon = trayIcon();
    EXPECT_TRUE(icon.balloonShown);
    EXPECT_EQ(icon.balloonTitle, "AIS Quaymor info");
    EXPECT_EQ(icon.balloonText, "Mode: TCP client\r\nStatus: Disconnected");
    EXPECT_EQ(icon.balloonIcon, NIIF_INFO);
    EXPECT_EQ(icon.balloonTimeout, 2000u);
    EXPECT_EQ(window.balloonTicks, 0);
    EXPECT_TRUE(window.Timer->Enabled());

    // Without SHOW_HINT the hint changes and no balloon comes.
    for (int tick = 0; tick < 10; ++tick)
        window.TimerTimer(nullptr);
    EXPECT_FALSE(trayIcon().balloonShown);
    window.showHint = false;
    window.lblStatus->SetCaption("Connecting");
    window.updateTrayHint();
    EXPECT_EQ(trayIcon().tip, "Mode: TCP client\r\nStatus: Connecting");
    EXPECT_FALSE(trayIcon().balloonShown);
}

TEST_F(ReportingTest, BalloonEndsAtTheTenthTickAndANewOneStartsTheCountAgain) {
    window.showBalloon("Cannot write kml_export/ais.kml", "Export error");
    shell::NotifyIconState icon = trayIcon();
    EXPECT_TRUE(icon.balloonShown);
    EXPECT_EQ(icon.balloonTitle, "Export error");
    EXPECT_EQ(icon.balloonText, "Cannot write kml_export/ais.kml");
    EXPECT_EQ(icon.balloonIcon, NIIF_ERROR);
    EXPECT_EQ(icon.balloonTimeout, 2000u);
    EXPECT_TRUE(window.Timer->Enabled());

    for (int tick = 1; tick <= 5; ++tick)
        window.TimerTimer(nullptr);
    window.showBalloon("Upload failed", "FTP error");
    EXPECT_EQ(trayIcon().balloonText, "Upload failed");
    for (int tick = 1; tick <= 9; ++tick) {
        window.TimerTimer(nullptr);
        EXPECT_TRUE(trayIcon().balloonShown) << "tick " << tick;
    }
    window.TimerTimer(nullptr);
    EXPECT_FALSE(trayIcon().balloonShown);
    EXPECT_FALSE(window.Timer->Enabled());
}

// Four threads report while the user-interface thread serves their requests and takes the station
// mutex now and then; on the real clock, each wait bounded.
class ThreadedReportingTest : public ::testing::Test {
protected:
    ThreadedReportingTest() {
        Main::Finalize();
        Main::Initialize();
        window.btnClearStatisticsClick(nullptr);
    }
    settings_test::TemporaryFolder folder;
    TfrmMain window{folder.path()};
};

TEST_F(ThreadedReportingTest, ReportsFromFourThreadsAllArriveWithoutDeadlock) {
    constexpr int linesPerThread = 150;
    constexpr int messages = 200;
    window.dumpCollapsed = false;
    window.memoNMEA->SetMaxLength(1000000); // room for everything, so that nothing is emptied away
    window.lblInputMode->SetCaption("UDP");

    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < linesPerThread; ++i) {
                window.appendDump("thread " + std::to_string(t) + " line " + std::to_string(i));
                if (t == 0) {
                    window.lblStatus->SetCaption("status " + std::to_string(i));
                    window.updateTrayHint();
                } else if (t == 1) {
                    window.showBalloon("error " + std::to_string(i), "Export error");
                }
            }
            ++finished;
        });
    }
    // The fourth runs the road, whose monitor lines are queued while it holds the station mutex.
    threads.emplace_back([&] {
        for (int i = 0; i < messages; ++i)
            window.dispatchLine(single(positionReport(212000000 + static_cast<std::uint32_t>(i))));
        ++finished;
    });

    const auto deadline = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    bool drained = false;
    while (std::chrono::steady_clock::now() < deadline) {
        const bool ran = CheckSynchronize(5);
        window.purgeVessels();
        if (finished == 4 && !ran && !CheckSynchronize(0)) {
            drained = true;
            break;
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_TRUE(drained) << "the reports were not all served in time";

    const String text = window.memoNMEA->Text();
    for (int t = 0; t < 3; ++t) {
        std::size_t at = 0;
        for (int i = 0; i < linesPerThread; ++i) {
            const std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) + "\r\n";
            at = text.find(line, at);
            ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line;
        }
    }
    EXPECT_EQ(window.memoNMEA->Lines()->Count(), 3 * linesPerThread + messages);
    EXPECT_EQ(window.lblVDMcount->value(), static_cast<std::uint64_t>(messages));
    EXPECT_EQ(window.TrayIcon->Hint(), "Mode: UDP\r\nStatus: status " + std::to_string(linesPerThread - 1));
    const NOTIFYICONDATAW& record = window.TrayIcon->NotifyRecord();
    const auto icon = shell::NotificationArea::current().icon(record.hWnd, record.uID);
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->balloonText, "error " + std::to_string(linesPerThread - 1));
}

TEST_F(ThreadedReportingTest, ReportQueuedForAWindowThatIsGoneIsDropped) {
    auto gone = std::make_unique<TfrmMain>(folder.path());
    std::thread([&] { gone->appendDump("too late"); }).join();
    gone.reset();
    // Serving the request must not touch the destroyed window (the sanitizer would stop here).
    EXPECT_TRUE(CheckSynchronize(0));
    EXPECT_FALSE(CheckSynchronize(0));
}

} // namespace
