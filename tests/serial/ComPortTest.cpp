/*
 * Drives a TComPort against a pseudo-terminal: a test sends bytes or inspects settings on the line
 * while the port works on the terminal side. With the default sync method the port's event thread
 * notices an arrival and hands the OnRxChar call to the main thread, so a test has to serve that
 * queue, mostly through serveUntil. ReadingPort reads arrivals as they are announced, and
 * ReceiveThread moves Open and Close to a second thread to try a close with a hand-over still
 * pending. Failures show up as a thrown EComPort or, once OnException is set, as a call of that
 * handler.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <termios.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/SyncObjs.h"
#include "serial/CPort.h"
#include "tests/platform/comm/PseudoTerminal.h"
#include "tests/platform/comm/TerminalSpeed.h"
#include "tests/support/Waits.h"

namespace {

using namespace std::chrono_literals;

const std::string kSentence = "!AIVDM,1,1,,B,15MvJw5P0:G?LN`E`jOHa?vN0<0a,0*3B\r\n";

// Serves the main thread's hand-overs until `done` holds or the limit of a wait for what must
// happen has passed.
template <class Done>
bool serveUntil(Done done) {
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (!done()) {
        // The condition is tested before the limit, so one that came true during the last
        // CheckSynchronize still counts as success.
        if (std::chrono::steady_clock::now() > limit) return false;
        // Runs the calls queued for this thread and waits up to 10 ms for one. Without it a
        // handler meant for the main thread would not run here, and the loop would end at the
        // limit.
        CheckSynchronize(10);
    }
    return true;
}

// A port on the terminal side of a pseudo-terminal whose arrivals are read by OnRxChar, as the
// station reads them.
struct ReadingPort {
    // Declared before port, so it is destroyed after it and the device outlives the port that uses
    // it.
    PseudoTerminal line;
    TComPort port{nullptr};
    std::string received;
    std::vector<int> counts;
    bool allOnMainThread = true;

    ReadingPort() {
        port.SetPort(line.path());
        // The handler captures this, so the object has to stay where it was built.
        port.OnRxChar = [this](TObject*, int count) {
            // The flag is and-ed with its old value: one call on another thread turns it false for
            // good.
            allOnMainThread = allOnMainThread && TThread::CurrentThreadIsMain();
            counts.push_back(count);
            std::string chunk(static_cast<std::size_t>(count), '\0');
            const int read = port.Read(chunk.data(), count);
            EXPECT_EQ(read, count);
            received.append(chunk, 0, static_cast<std::size_t>(read));
        };
    }
};

// The sentence may arrive in several parts, so the test waits for the total length and not for one
// call. The sum of the counts must equal that length too, which shows that no byte was announced
// twice or left out of a count.
TEST(ComPort, ArrivalFiresOnRxCharOnTheMainThreadAndReadGivesExactlyThoseBytes) {
    ReadingPort reading;
    reading.port.Open();
    ASSERT_TRUE(reading.port.Connected());
    ASSERT_TRUE(reading.port.ThreadCreated());
    reading.line.send(kSentence);
    ASSERT_TRUE(serveUntil([&] { return reading.received.size() >= kSentence.size(); }));
    EXPECT_EQ(reading.received, kSentence);
    int total = 0;
    for (int count : reading.counts) total += count;
    EXPECT_EQ(total, static_cast<int>(kSentence.size()));
    EXPECT_TRUE(reading.allOnMainThread);

    const auto start = std::chrono::steady_clock::now();
    reading.port.Close();
    // Close has to stop the event thread, which sits waiting for the device. One second bounds
    // that wait, so a thread that is not woken makes the test fail here if Close returns late.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(reading.port.Connected());
    EXPECT_FALSE(reading.port.ThreadCreated());
    EXPECT_EQ(reading.port.Handle(), INVALID_HANDLE_VALUE);
}

TEST(ComPort, WindowSyncHandsArrivalsToTheMainThreadToo) {
    ReadingPort reading;
    // Set before Open, because the property is refused while the port is connected.
    reading.port.SetSyncMethod(smWindowSync);
    reading.port.Open();
    reading.line.send(kSentence);
    ASSERT_TRUE(serveUntil([&] { return reading.received.size() >= kSentence.size(); }));
    EXPECT_EQ(reading.received, kSentence);
    EXPECT_TRUE(reading.allOnMainThread);
    reading.port.Close();
}

// With no OnException handler the failure is thrown. The exception keeps two numbers apart: Code()
// is the library's own error, counted from 1, and WinCode() is the Windows code, here 2 for a file
// that was not found, which also goes into the message.
TEST(ComPort, MissingDeviceFailsTheOpenWithWindowsCodeTwoAndNoThread) {
    TComPort port(nullptr);
    port.SetPort("/dev/quaymor-no-such-port");
    bool afterOpen = false;
    port.OnAfterOpen = [&](TObject*) { afterOpen = true; };
    try {
        port.Open();
        FAIL() << "opened a missing device";
    } catch (const EComPort& error) {
        EXPECT_EQ(error.Message(), "Unable to open com port (Error: 2)");
        EXPECT_EQ(error.Code(), 1);
        EXPECT_EQ(error.WinCode(), 2);
    }
    EXPECT_FALSE(port.Connected());
    EXPECT_FALSE(port.ThreadCreated());
    EXPECT_FALSE(afterOpen);
}

// With a handler set, Open reports the failure once and returns without throwing. The caller can
// tell that it failed from Connected() and the handle, not from an exception.
TEST(ComPort, HandledOpenFailureStopsTheOpen) {
    TComPort port(nullptr);
    port.SetPort("/dev/quaymor-no-such-port");
    std::vector<std::string> reports;
    port.OnException = [&](TObject*, TComExceptions error, const String& text, std::int64_t winError,
                           const String& winText) {
        reports.push_back(IntToStr(error) + "|" + text + "|" + IntToStr(winError) + "|" + winText);
    };
    bool afterOpen = false;
    port.OnAfterOpen = [&](TObject*) { afterOpen = true; };
    port.Open();
    ASSERT_EQ(reports.size(), 1u);
    // The handler's number counts from 0, so the failed open is 0 here and 1 in EComPort::Code().
    // The Windows code 2 is given with the system's own text for ENOENT.
    EXPECT_EQ(reports[0], std::string("0|Unable to open com port|2|") + std::strerror(ENOENT));
    EXPECT_FALSE(port.Connected());
    EXPECT_FALSE(port.ThreadCreated());
    EXPECT_EQ(port.Handle(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(afterOpen);
}

// Unlike a failed open of the device, refused settings leave the port connected once the handler
// has taken the report, so a handler that wants the port shut has to see to it itself.
TEST(ComPort, HandledSettingsFailureIsReportedWithItsOwnCodeAndTheOpenGoesOn) {
    PseudoTerminal line;
    TComPort port(nullptr);
    port.SetPort(line.path());
    // Equal flow characters with software flow: the device refuses the settings.
    port.FlowControl()->SetXonXoffOut(true);
    // 17 is also the Xon character a new port starts with, so this makes the two equal; Xoff
    // starts as 19.
    port.FlowControl()->SetXoffChar(17);
    std::vector<std::string> reports;
    port.OnException = [&](TObject*, TComExceptions error, const String& text, std::int64_t winError,
                           const String& winText) {
        reports.push_back(IntToStr(error) + "|" + text + "|" + IntToStr(winError) + "|" + winText);
    };
    port.Open();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::string("6|SetCommState function failed|87|") + std::strerror(EINVAL));
    EXPECT_TRUE(port.Connected());
    // The text comes from the code reported, whatever the thread's last error is by then.
    SetLastError(ERROR_FILE_NOT_FOUND);
    // The last error was just set to 2, yet the report must carry the 5 passed here and the text
    // of EACCES. As OnException is set, the call returns instead of throwing.
    RaiseComError(&port, CE_ReadFailed, ERROR_ACCESS_DENIED);
    EXPECT_EQ(reports.back(), std::string("2|ReadFile function failed|5|") + std::strerror(EACCES));
    port.Close();
}

TEST(ComPort, SettingsReachTheTerminal) {
    PseudoTerminal line;
    TComPort port(nullptr);
    port.SetPort(line.path());
    port.SetBaudRate(br115200);  // closed: only stored
    port.SetStopBits(sbTwoStopBits);
    port.Open();
    termios settings{};
    ASSERT_EQ(tcgetattr(line.terminal(), &settings), 0);
    // The rate was set while the port was closed, so finding it on the terminal proves that Open
    // applies the stored settings.
    EXPECT_EQ(cfgetospeed(&settings), speed_t(B115200));
    EXPECT_TRUE(settings.c_cflag & CSTOPB);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port.Handle(), &dcb));
    EXPECT_EQ(dcb.XonLim, 256);  // a quarter of the 1024-byte input buffer
    EXPECT_EQ(dcb.XoffLim, 256);

    // Applied at once while open.
    port.SetCustomBaudRate(4000);
    // The 4000 takes effect through brCustom; until then the port runs at the br115200 chosen
    // before.
    port.SetBaudRate(brCustom);
    // termios has no speed constant for 4000 or 14400, so these rates are read as plain numbers
    // and not compared with a B constant.
    EXPECT_EQ(terminalSpeed(line.terminal()), 4000u);
    port.SetBaudRate(br14400);
    EXPECT_EQ(terminalSpeed(line.terminal()), 14400u);
    port.Close();
}

// Bytes that stay unread must not make the event thread report them again and again. One arrival
// gives one call, the bytes stay countable, and the thread goes back to waiting.
TEST(ComPort, UnreadDataDoesNotKeepTheEventThreadBusy) {
    PseudoTerminal line;
    TComPort port(nullptr);
    port.SetPort(line.path());
    int calls = 0;
    port.OnRxChar = [&](TObject*, int) { ++calls; };  // reads nothing
    port.Open();
    line.send("$GPGGA,unread\r\n");
    ASSERT_TRUE(serveUntil([&] { return calls > 0; }));
    // RUSAGE_SELF covers the whole process, so the event thread's time is included although this
    // thread does the measuring.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 1s) CheckSynchronize(50);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    auto cpuMs = [](const rusage& usage) {
        // Seconds and microseconds are both turned into milliseconds: 1 s and 250000 µs give 1000
        // + 250 = 1250.
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    };
    // 100 ms of processor time over about one second allows a tenth of one core; a thread spinning
    // on the unread bytes would use far more.
    EXPECT_LT(cpuMs(after) - cpuMs(before), 100.0);
    EXPECT_EQ(calls, 1);
    // "$GPGGA,unread" is 13 characters, and the line end makes it 15.
    EXPECT_EQ(port.InputCount(), 15);
    port.Close();
}

// The station's receive thread: opens the port, and closes it when told.
class ReceiveThread final : public TThread {
public:
    // Created suspended, because the events and port_ are initialised after the base class;
    // Execute must not run before Start.
    explicit ReceiveThread(TComPort& port) : TThread(true), port_(port) {}
    TEvent opened{true, false};
    TEvent stop{true, false};

protected:
    void Execute() override {
        // Open and Close both run on this thread. The opened event tells the main thread when it
        // may send, and stop holds the port open until the main thread lets go.
        port_.Open();
        opened.SetEvent();
        stop.WaitFor();
        port_.Close();
    }

private:
    TComPort& port_;
};

// Three threads could block one another here: the event thread waits for the main thread to take
// its call, the receiver waits in Close for the event thread, and the main thread waits for the
// receiver. It ends only if the main thread's wait serves the queue, which the non-empty counts
// confirm.
TEST(ComPort, ClosingOnAnotherThreadWhileTheMainThreadWaitsForItServesThePendingArrival) {
    ReadingPort reading;
    std::mutex mutex;
    std::condition_variable handedOver;
    int requests = 0;
    // The hook signals that a call was queued for the main thread. It lets the test wait for that
    // moment without CheckSynchronize, which would serve the call too early.
    auto previousHook = SetWakeMainThread([&] {
        {
            std::lock_guard guard(mutex);
            ++requests;
        }
        handedOver.notify_all();
    });
    auto* receiver = new ReceiveThread(reading.port);
    receiver->Start();
    ASSERT_EQ(receiver->opened.WaitFor(testing_support::mustHappenWithinMs), wrSignaled);
    reading.line.send(kSentence);
    {
        // The event thread now waits in the hand-over to this thread.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(handedOver.wait_for(lock, testing_support::mustHappenWithin, [&] { return requests > 0; }));
    }
    receiver->stop.SetEvent();
    receiver->WaitFor();
    EXPECT_FALSE(reading.port.Connected());
    EXPECT_FALSE(reading.counts.empty());
    // The close may come after just part of the sentence was announced, so what was received need
    // only be its beginning, whatever the length.
    EXPECT_EQ(reading.received, kSentence.substr(0, reading.received.size()));
    receiver->Free();
    // The hook refers to this test's locals, so the former one goes back before they are
    // destroyed.
    SetWakeMainThread(previousHook);
}

TEST(ComPort, SyncMethodCannotChangeWhileConnected) {
    PseudoTerminal line;
    TComPort port(nullptr);
    port.SetPort(line.path());
    port.Open();
    try {
        port.SetSyncMethod(smNone);
        FAIL() << "changed while connected";
    } catch (const EComPort& error) {
        EXPECT_EQ(error.Message(), "Cannot set property while connected");
        // -1 means that no Windows code belongs to the error; the refusal is the library's own.
        EXPECT_EQ(error.WinCode(), -1);
    }
    // The refused call must leave the old value, which is the default; after Close the same call
    // is accepted.
    EXPECT_EQ(port.SyncMethod(), smThreadSync);
    port.Close();
    port.SetSyncMethod(smNone);
    EXPECT_EQ(port.SyncMethod(), smNone);
}

TEST(ComPort, WithoutEventsThereIsNoThreadAndReadStillWorks) {
    PseudoTerminal line;
    TComPort port(nullptr);
    port.SetPort(line.path());
    // An empty event set leaves nothing to wait for, so Open starts no event thread and bytes are
    // found by polling InputCount.
    port.SetEvents({});
    std::vector<std::string> fired;
    port.OnAfterOpen = [&](TObject*) { fired.push_back("after open"); };
    port.OnCTSChange = [&](TObject*, bool) { fired.push_back("cts"); };
    port.OnRxChar = [&](TObject*, int) { fired.push_back("rx"); };
    port.Open();
    EXPECT_FALSE(port.ThreadCreated());
    line.send("abc");
    ASSERT_TRUE(serveUntil([&] { return port.InputCount() == 3; }));
    char buffer[8] = {};
    // Read returns the three bytes that are there and does not wait to fill the eight.
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    port.Close();
    // Even without an event thread the CTS handler is called twice between Open and the end of
    // Close, while the arrival of "abc" calls nothing.
    EXPECT_EQ(fired, (std::vector<std::string>{"after open", "cts", "cts"}));
}

// With the trigger off the port reads the bytes itself and passes them on, so the handler must not
// call Read for them. The buffer comes with a count, which is what limits the copy.
TEST(ComPort, WithoutTriggersOnRxCharTheBytesComeInOnRxBuf) {
    PseudoTerminal line;
    TComPort port(nullptr);
    port.SetPort(line.path());
    port.SetTriggersOnRxChar(false);
    bool rxChar = false;
    std::string received;
    port.OnRxChar = [&](TObject*, int) { rxChar = true; };
    port.OnRxBuf = [&](TObject*, const void* buffer, int count) {
        received.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
    };
    port.Open();
    line.send(kSentence);
    ASSERT_TRUE(serveUntil([&] { return received.size() >= kSentence.size(); }));
    EXPECT_EQ(received, kSentence);
    EXPECT_FALSE(rxChar);
    port.Close();
}

TEST(ComPort, ReadWhileClosedSaysPortNotOpen) {
    TComPort port(nullptr);
    char buffer[4];
    try {
        port.Read(buffer, sizeof buffer);
        FAIL() << "read a closed port";
    } catch (const EComPort& error) {
        EXPECT_EQ(error.Message(), "Port Not Open");
        // The code counted from 1, so it is one more than the CEPortNotOpen enumerator, 23.
        EXPECT_EQ(error.Code(), 24);
        EXPECT_EQ(error.WinCode(), -1);
    }
}

TEST(ComPort, ArrivalIsDispatchedBeforeASignalChangeOfTheSameWait) {
    PseudoTerminal line;
    TComPort port(nullptr);
    port.SetPort(line.path());
    // Without an event thread, the direct DispatchEvents call below is the one source of an
    // arrival report.
    port.SetEvents({});
    port.Open();
    line.send("x");
    ASSERT_TRUE(serveUntil([&] { return port.InputCount() == 1; }));
    std::vector<std::string> order;
    // The handlers are attached after Open, so signal calls made while opening cannot get into the
    // list.
    port.OnRxChar = [&](TObject*, int) { order.push_back("rx"); };
    port.OnCTSChange = [&](TObject*, bool) { order.push_back("cts"); };
    TComThread::DispatchEvents(&port, {evCTS, evRxChar});
    EXPECT_EQ(order, (std::vector<std::string>{"rx", "cts"}));
    port.Close();
}

// An exception from OnRxChar ends the event thread but leaves the port connected: the port looks
// open and yet reports nothing more until it is closed and opened again.
TEST(ComPort, HandlerExceptionEndsTheEventThreadAndCloseStillReturns) {
    ReadingPort reading;
    int calls = 0;
    reading.port.OnRxChar = [&](TObject*, int) {
        ++calls;
        throw Exception("forwarding failed");
    };
    reading.port.Open();
    reading.line.send("first\r\n");
    ASSERT_TRUE(serveUntil([&] { return calls > 0; }));
    // The thread has ended: later arrivals fire nothing.
    reading.line.send("second\r\n");
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 200ms) CheckSynchronize(20);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(reading.port.Connected());
    reading.port.Close();
    EXPECT_FALSE(reading.port.Connected());
    // The port can be opened again and hears arrivals again.
    reading.port.OnRxChar = [&](TObject*, int) { ++calls; };
    reading.port.Open();
    reading.line.send("third\r\n");
    // calls is 1 from the first round, so the new event thread has to add at least one more.
    ASSERT_TRUE(serveUntil([&] { return calls > 1; }));
    reading.port.Close();
}

TEST(ComPort, ConnectedStreamedTrueOpensAfterLoading) {
    PseudoTerminal line;
    TComPort port(nullptr);
    port.BeginLoad();
    port.SetPort(line.path());
    port.SetConnected(true);
    // While loading, SetConnected(true) is merely remembered; the device is opened by EndLoad.
    EXPECT_EQ(port.Handle(), INVALID_HANDLE_VALUE);
    port.EndLoad();
    EXPECT_TRUE(port.Connected());
    EXPECT_NE(port.Handle(), INVALID_HANDLE_VALUE);
    port.Close();
}

TEST(ComPort, OpenFailureAfterLoadingGoesToTheApplicationNotTheLoader) {
    TComPort port(nullptr);
    port.BeginLoad();
    port.SetPort("/dev/quaymor-no-such-port");
    port.SetConnected(true);
    // The failed open is queued for the main thread instead of thrown, so loading can finish. The
    // exception comes out of the next CheckSynchronize.
    EXPECT_NO_THROW(port.EndLoad());
    EXPECT_FALSE(port.Connected());
    // The application's loop serves the main thread's queue and meets the error there.
    EXPECT_THROW(CheckSynchronize(), EComPort);
}

TEST(ComPort, EventSetsAndWindowsMasks) {
    // 0x05FF is bits 0 to 8 plus bit 10. The gap at 0x0200 is EV_PERR, which has no event in the
    // set, so MaskToEvents drops it below.
    EXPECT_EQ(EventsToMask(AllComEvents), 0x05FFu);
    EXPECT_EQ(EventsToMask({evRxChar, evCTS}), EV_RXCHAR | EV_CTS);
    EXPECT_EQ(MaskToEvents(EV_RXCHAR | EV_PERR | EV_RX80FULL), (TComEvents{evRxChar, evRx80Full}));
    EXPECT_EQ(MaskToEvents(0x05FF), AllComEvents);
}

} // namespace
