#include "InputStation.h"
#include "tests/platform/comm/PseudoTerminal.h"

namespace {

using namespace inputs_test;

class SerialInput : public InputStation {
protected:
    SerialInput() {
        // Probes on the port as the window placed it: opens, and bytes handed to the station.
        TRxCharEvent station = window.myComPort->OnRxChar;
        window.myComPort->OnRxChar = [this, station](TObject* sender, int count) {
            arrived += count;
            station(sender, count);
        };
        window.myComPort->OnAfterOpen = [this](TObject*) { ++opens; };
    }

    void open(std::int32_t baud = 4800, const std::string& moreSql = "") {
        configure(TfrmMain::modeSerial, "SERIAL_CONFIG", line.path(), static_cast<std::uint32_t>(baud), moreSql);
        start();
        ASSERT_TRUE(waitForStatus("Opened"));
        ASSERT_TRUE(serveUntil([&] { return window.tmrRestart->Enabled(); }));
    }
    // Writes `text` on the line and serves until the station has read all of it.
    void receive(const std::string& text) {
        const int expected = arrived + static_cast<int>(text.size());
        line.send(text);
        ASSERT_TRUE(serveUntil([&] { return arrived == expected; }));
    }
    // One watchdog tick, as the running timer gives it.
    void tick() {
        ASSERT_TRUE(window.tmrRestart->Enabled());
        window.tmrRestartTimer(nullptr);
    }

    PseudoTerminal line;
    int arrived = 0;
    std::atomic<int> opens{0};
};

TEST_F(SerialInput, ShowsItsModeOpensAndClosesWithItsStatus) {
    open();
    EXPECT_EQ(window.lblInputMode->Caption(), line.path() + ":4800,8N1<-Serial");
    EXPECT_EQ(window.myComPort->BaudRate(), br4800);
    stop();
    EXPECT_EQ(status(), "Closed");
    EXPECT_FALSE(window.myComPort->Connected());
    EXPECT_FALSE(window.tmrRestart->Enabled());
}

TEST_F(SerialInput, BaudRatesOutsideTheListRunAt38400) {
    struct Case {
        std::int32_t setting;
        TBaudRate opened;
    };
    for (const Case& c : {Case{115200, br115200}, Case{38400, br38400}, Case{14400, br38400}, Case{110, br110}}) {
        open(c.setting);
        EXPECT_EQ(window.myComPort->BaudRate(), c.opened) << c.setting;
        EXPECT_EQ(window.lblInputMode->Caption(), line.path() + ":" + std::to_string(c.setting) + ",8N1<-Serial");
        stop();
    }
}

TEST_F(SerialInput, HalfASentenceWaitsForItsRest) {
    open();
    const std::string sentence = vdm(211000030);
    receive("junk" + sentence.substr(0, 25));
    EXPECT_EQ(window.lineBuffer, sentence.substr(0, 25));
    EXPECT_EQ(window.lblVDMcount->value(), 0u);
    receive(sentence.substr(25) + "\r\n");
    EXPECT_EQ(window.lblVDMcount->value(), 1u);
    EXPECT_EQ(window.lblCRCCount->value(), 0u);
}

TEST_F(SerialInput, MoreThanFiveThousandCharactersWithoutLineEndAreDiscarded) {
    open();
    receive("!" + std::string(4999, 'A'));
    EXPECT_EQ(window.lineBuffer.size(), 5000u);
    receive("A");
    EXPECT_TRUE(window.lineBuffer.empty());
    receive(vdm(211000031) + "\r\n");
    EXPECT_EQ(window.lblVDMcount->value(), 1u);
    EXPECT_EQ(window.lblCRCCount->value(), 0u);
}

TEST_F(SerialInput, JunkWithoutLineEndCostsNoSentenceAfterTheNextLineEnd) {
    // What a receiver gives after a cut line or at a wrong baud rate: a sentence start, then
    // 4,000 characters of noise (a "$" among them) and no line end. Whether the sentences follow
    // after a pause (the noise read as an arrival of its own) or in the same write, the line end
    // ends the noise and every sentence after it goes on.
    std::string junk = "!AIVDM,1,1,,A,13";
    for (std::size_t i = 0; junk.size() < 4000; ++i)
        junk += static_cast<char>('#' + i * 7 % 90);
    struct Case {
        const char* name;
        bool pause;
        std::uint32_t firstMmsi;
    };
    for (const Case& c : {Case{"after a pause", true, 211000100}, Case{"in one write", false, 211000200}}) {
        road_test::UdpReceiver receiver;
        open(4800, destination(receiver.port()));
        std::string sentences = "\r\n";
        std::vector<std::string> expected;
        for (std::uint32_t i = 0; i < 30; ++i) {
            expected.push_back(vdm(c.firstMmsi + i) + "\r\n");
            sentences += expected.back();
        }
        if (c.pause) {
            receive(junk);
            receive(sentences);
        } else {
            receive(junk + sentences);
        }
        // Forwarding is done when the station has read the bytes: the sends have returned.
        EXPECT_EQ(receiver.take(), expected) << c.name;
        EXPECT_EQ(window.lblVDMcount->value(), 30u) << c.name;
        EXPECT_TRUE(window.lineBuffer.empty()) << c.name;
        stop();
    }
}

TEST_F(SerialInput, SentencesAreForwardedToTheActiveDestinations) {
    road_test::UdpReceiver receiver;
    open(4800, destination(receiver.port()));
    const std::string first = vdm(211000032);
    const std::string second = vdm(211000033);
    receive(first + "\r\n" + second + "\r\n");
    std::vector<std::string> datagrams;
    ASSERT_TRUE(serveUntil([&] {
        for (std::string& datagram : receiver.take())
            datagrams.push_back(datagram);
        return datagrams.size() >= 2;
    }));
    EXPECT_EQ(datagrams, (std::vector<std::string>{first + "\r\n", second + "\r\n"}));
}

TEST_F(SerialInput, PortThatCannotBeOpenedShowsTheErrorWithoutWatchdog) {
    configure(TfrmMain::modeSerial, "SERIAL_CONFIG", "/dev/quaymor-no-such-port", 4800);
    start();
    ASSERT_TRUE(waitForStatus("Unable to open com port (Error: 2)"));
    serveFor(20);
    EXPECT_FALSE(window.tmrRestart->Enabled());
    EXPECT_FALSE(window.receiveThread->Stopped());
    stop();
    EXPECT_EQ(status(), "Closed");
}

TEST_F(SerialInput, WatchdogRestartsTheInputAtTheTickAfterThreeHundredWithoutNewMessage) {
    open();
    receive(vdm(211000034) + "\r\n");
    ASSERT_EQ(window.lblVDMcount->value(), 1u);

    // Traffic that brings nothing new: other sentences and repeats of the same message.
    for (int tick = 1; tick <= 300; ++tick) {
        if (tick % 30 == 0)
            receive(otherSentence() + "\r\n" + vdm(211000034) + "\r\n");
        this->tick();
    }
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(window.lblDup->value(), 10u);
    EXPECT_EQ(window.lblOtherCount->value(), 10u);

    receive("!AIVDM,1,1,,A,unfinished");
    {
        ClockDriver driver(*clock);
        tick();
    }
    // Stop and Start: the port closed, opened anew on the receive thread, the buffer emptied.
    ASSERT_TRUE(serveUntil([&] { return opens == 2 && window.tmrRestart->Enabled(); }));
    EXPECT_EQ(status(), "Opened");
    EXPECT_TRUE(window.lineBuffer.empty());

    // A new message starts the count again.
    for (int tick = 1; tick <= 150; ++tick)
        this->tick();
    receive(vdm(211000035) + "\r\n");
    for (int tick = 1; tick <= 300; ++tick)
        this->tick();
    EXPECT_EQ(opens, 2);
}

TEST_F(SerialInput, StopWithACharacterEventWaitingForTheUserInterfaceThreadDoesNotDeadlock) {
    open();
    // The set-up's tray hints are through: the next hand-over is the port's.
    ASSERT_TRUE(serveUntil([&] { return trayHint() == "Mode: " + window.lblInputMode->Caption() + "\r\nStatus: Opened"; }));
    serveFor(20);
    std::atomic<bool> handedOver{false};
    const std::function<void()> previous = SetWakeMainThread([&] { handedOver = true; });
    line.send(vdm(211000036) + "\r\n");
    // The event thread now waits in its hand-over; this thread does not serve it before Stop.
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (!handedOver && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_TRUE(handedOver);

    stop();
    SetWakeMainThread(previous);
    EXPECT_EQ(status(), "Closed");
    EXPECT_FALSE(window.myComPort->Connected());
    // The waiting event was served while Stop waited, before the port closed.
    EXPECT_GT(arrived, 0);
}

} // namespace

namespace {

using namespace inputs_test;

TEST_F(SerialInput, LineHungUpWhileOpenStillClosesAndTheNextStartOpensAgain) {
    open();
    line.hangUp();
    serveFor(50);
    stop();
    EXPECT_EQ(status(), "Closed");
    EXPECT_FALSE(window.myComPort->Connected());

    PseudoTerminal next;
    configure(TfrmMain::modeSerial, "SERIAL_CONFIG", next.path(), 4800);
    start();
    ASSERT_TRUE(waitForStatus("Opened"));
    next.send(vdm(211000037) + "\r\n");
    EXPECT_TRUE(serveUntil([&] { return window.lblVDMcount->value() == 1; }));
}

} // namespace
