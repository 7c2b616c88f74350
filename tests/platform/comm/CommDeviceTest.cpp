/*
 * Drives the Win32 serial port calls against a pseudo-terminal and checks the result from both
 * ends. The fixture opens the terminal's path as an overlapped port and gives it time-outs under
 * which a read returns at once. A test then changes settings through a control block, or starts a
 * read or wait, while the PseudoTerminal object sends bytes, receives them, hangs up or exposes
 * the termios settings that really arrived. Event waits follow one pattern: set the mask, call
 * WaitCommEvent, and block on the record's event if the call did not finish at once. The frame
 * conversions are tested without a device.
 */
#include <gtest/gtest.h>

#include <termios.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "PseudoTerminal.h"
#include "TerminalSpeed.h"
#include "platform/comm/LineSettings.h"
#include "platform/comm/WinComm.h"
#include "platform/rtl/Clock.h"
#include "tests/support/ReadCountingClock.h"

namespace {

// Owns the event of one overlapped operation. The event is manual-reset and starts signalled, so a
// later WAIT_TIMEOUT proves that starting the operation reset it. The overloaded operator& lets a
// test write &overlapped where the API wants an OVERLAPPED pointer.
struct Overlapped {
    OVERLAPPED record{};
    Overlapped() { record.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr); }
    ~Overlapped() { CloseHandle(record.hEvent); }
    OVERLAPPED* operator&() { return &record; }
};

// Share mode 0 asks for sole use of the port. FILE_FLAG_OVERLAPPED is what lets reads and event
// waits return ERROR_IO_PENDING instead of blocking the caller.
HANDLE openPort(const std::string& name) {
    return CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

class Port : public ::testing::Test {
protected:
    void SetUp() override {
        port = openPort(line.path());
        // When this fails, googletest skips the test body but still runs TearDown, which is why
        // TearDown compares the handle before closing it.
        ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
        // MAXDWORD with two zeros makes a read return at once with whatever has arrived, even
        // nothing. The last two numbers bound writes: 100 ms a byte plus 1000 ms, so 1700 ms for 7
        // bytes.
        const COMMTIMEOUTS immediate{MAXDWORD, 0, 0, 100, 1000};
        ASSERT_TRUE(SetCommTimeouts(port, &immediate));
    }
    void TearDown() override {
        if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
    }

    // Reads at most count bytes and trims the text to the number transferred, so asking for 10
    // with four waiting gives four. Under the fixture's time-outs an empty result is possible, and
    // callers that need a certain length must loop.
    std::string readAll(DWORD count) {
        std::string text(count, '\0');
        Overlapped overlapped;
        DWORD transferred = 0;
        if (!ReadFile(port, text.data(), count, &transferred, &overlapped)) {
            EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
            EXPECT_EQ(WaitForSingleObject(overlapped.record.hEvent, INFINITE), WAIT_OBJECT_0);
            EXPECT_TRUE(GetOverlappedResult(port, &overlapped, &transferred, FALSE));
        }
        text.resize(transferred);
        return text;
    }
    // Number of received characters not yet read. ClearCommError also hands back and clears the
    // line errors, which are dropped here.
    DWORD waiting() {
        DWORD errors = 0;
        COMSTAT status{};
        EXPECT_TRUE(ClearCommError(port, &errors, &status));
        return status.cbInQue;
    }

    PseudoTerminal line;
    HANDLE port = INVALID_HANDLE_VALUE;
};

TEST(CommOpen, MissingDeviceGivesFileNotFound) {
    // Clears the thread's last error so that the first check cannot pass on a value left by an
    // earlier call.
    SetLastError(0);
    EXPECT_EQ(openPort("/dev/quaymor-no-such-port"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(openPort("\\\\.\\COM250"), INVALID_HANDLE_VALUE);  // /dev/ttyS249
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(CommOpen, APortHasOneUserUntilClosed) {
    PseudoTerminal line;
    HANDLE first = openPort(line.path());
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_EQ(openPort(line.path()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Closing the first handle is what ends the sole use; the same path opens again straight
    // afterwards.
    ASSERT_TRUE(CloseHandle(first));
    HANDLE second = openPort(line.path());
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(second);
}

TEST_F(Port, StandardRateIsSetAsTheTerminalConstant) {
    DCB dcb{};
    // Tests start from the port's current block and change single fields, because SetCommState
    // applies the whole structure and a zeroed one would carry a rate of 0.
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    ASSERT_TRUE(SetCommState(port, &dcb));
    termios settings{};
    // Looks at the settings through the pseudo-terminal rather than through the port, so a value
    // merely remembered by the port would not pass.
    ASSERT_EQ(tcgetattr(line.terminal(), &settings), 0);
    EXPECT_EQ(cfgetospeed(&settings), speed_t(B115200));
    EXPECT_EQ(cfgetispeed(&settings), speed_t(B115200));
    DCB back{};
    ASSERT_TRUE(GetCommState(port, &back));
    EXPECT_EQ(back.BaudRate, 115200u);
}

TEST_F(Port, RateWithoutTerminalConstantIsSetAsANumber) {
    for (DWORD rate : {4000u, 14400u, 256000u}) {
        DCB dcb{};
        ASSERT_TRUE(GetCommState(port, &dcb));
        dcb.BaudRate = rate;
        ASSERT_TRUE(SetCommState(port, &dcb)) << rate;
        // These rates have no B constant to compare with, so the speed is fetched as a plain
        // number.
        EXPECT_EQ(terminalSpeed(line.terminal()), rate);
        DCB back{};
        ASSERT_TRUE(GetCommState(port, &back));
        EXPECT_EQ(back.BaudRate, rate);
    }
}

// Needs no port: the two conversions work on plain structures, so frames that a pseudo-terminal
// would not keep can be checked too. For example, 7 bits with even parity and two stop bits gives
// CS7, PARENB and CSTOPB. Odd parity adds PARODD, mark parity is the odd form with CMSPAR, and
// space parity is the even form with CMSPAR.
TEST(LineSettings, FrameOfTheControlBlockBecomesTheTerminalFrameAndBack) {
    struct Case {
        BYTE byteSize, parity, stopBits;
        tcflag_t expected;
    };
    const Case cases[] = {
        {8, NOPARITY, ONESTOPBIT, CS8},
        {7, EVENPARITY, TWOSTOPBITS, CS7 | PARENB | CSTOPB},
        {5, ODDPARITY, ONE5STOPBITS, CS5 | PARENB | PARODD | CSTOPB},
        {6, MARKPARITY, ONESTOPBIT, CS6 | PARENB | PARODD | CMSPAR},
        {8, SPACEPARITY, ONESTOPBIT, CS8 | PARENB | CMSPAR},
    };
    for (const auto& c : cases) {
        DCB dcb{};
        dcb.ByteSize = c.byteSize;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stopBits;
        termios settings{};
        comm::lineSettingsFromDcb(dcb, settings);
        // The mask leaves only the frame bits, so other control flags the conversion may set do
        // not disturb the comparison.
        EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.expected)
            << int(c.byteSize) << " " << int(c.parity) << " " << int(c.stopBits);
        // The line must carry raw bytes: no line buffering, echo or signal characters on input,
        // and no rewriting such as newline to carriage return and newline on output.
        EXPECT_FALSE(settings.c_lflag & (ICANON | ECHO | ISIG));
        EXPECT_FALSE(settings.c_oflag & OPOST);
        DCB back{};
        // CSTOPB is a single bit and stands for both 1.5 and 2 stop bits, so the flags alone
        // cannot tell them apart. The block therefore goes in already holding the value in use,
        // and must come out with it.
        back.StopBits = c.stopBits;
        comm::dcbFromLineSettings(settings, back);
        EXPECT_EQ(back.ByteSize, c.byteSize);
        EXPECT_EQ(back.Parity, c.parity);
        EXPECT_EQ(back.StopBits, c.stopBits);
    }
}

TEST_F(Port, StopBitsReachTheTerminal) {
    // A pseudo-terminal keeps 8 bits without parity whatever it is asked; stop bits it keeps.
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.StopBits = TWOSTOPBITS;
    ASSERT_TRUE(SetCommState(port, &dcb));
    termios settings{};
    ASSERT_EQ(tcgetattr(line.terminal(), &settings), 0);
    EXPECT_TRUE(settings.c_cflag & CSTOPB);
    DCB back{};
    ASSERT_TRUE(GetCommState(port, &back));
    EXPECT_EQ(back.StopBits, TWOSTOPBITS);
}

TEST_F(Port, FlowControlReachesTheTerminal) {
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    // CRTSCTS covers both directions of hardware flow control, so CTS on output and RTS on input
    // are requested together. In software flow control, fOutX corresponds to IXON and fInX to
    // IXOFF.
    dcb.fOutxCtsFlow = 1;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    dcb.fOutX = 1;
    dcb.fInX = 1;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    ASSERT_TRUE(SetCommState(port, &dcb));
    termios settings{};
    ASSERT_EQ(tcgetattr(line.terminal(), &settings), 0);
    EXPECT_TRUE(settings.c_cflag & CRTSCTS);
    EXPECT_TRUE(settings.c_iflag & IXON);
    EXPECT_TRUE(settings.c_iflag & IXOFF);
    EXPECT_EQ(settings.c_cc[VSTART], 0x11);
    EXPECT_EQ(settings.c_cc[VSTOP], 0x13);
}

TEST_F(Port, InvalidSettingsAreRefused) {
    DCB good{};
    ASSERT_TRUE(GetCommState(port, &good));
    // Each attempt starts again from the accepted settings, so just one field is wrong at a time.
    // Data bits end at 8 and parity codes at 4 (SPACEPARITY), which makes 9 and 5 the first values
    // past the range.
    DCB dcb = good;
    dcb.ByteSize = 9;
    EXPECT_FALSE(SetCommState(port, &dcb));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    dcb = good;
    dcb.Parity = 5;
    EXPECT_FALSE(SetCommState(port, &dcb));
    dcb = good;
    dcb.BaudRate = 0;
    EXPECT_FALSE(SetCommState(port, &dcb));
}

TEST_F(Port, ArrivalCompletesAPendingWaitAndReadGivesExactlyTheBytes) {
    // EV_CTS is watched as well, so that the later comparison with EV_RXCHAR alone shows that the
    // wait reports what happened and not the whole mask.
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR | EV_CTS));
    Overlapped overlapped;
    DWORD mask = 0;
    ASSERT_FALSE(WaitCommEvent(port, &mask, &overlapped));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    EXPECT_EQ(WaitForSingleObject(overlapped.record.hEvent, 0), WAIT_TIMEOUT);
    std::thread sender([&] { line.send("!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26\r\n"); });
    EXPECT_EQ(WaitForSingleObject(overlapped.record.hEvent, INFINITE), WAIT_OBJECT_0);
    sender.join();
    DWORD transferred = 0;
    ASSERT_TRUE(GetOverlappedResult(port, &overlapped, &transferred, FALSE));
    EXPECT_EQ(mask, EV_RXCHAR);
    const std::string expected = "!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26\r\n";
    // The far end's write may still be on its way through the terminal.
    std::string got;
    // Collects the sentence in pieces. When nothing is waiting, the loop sleeps until the next
    // arrival event; an event recorded earlier only costs one more round, because the count is
    // taken again each time.
    while (got.size() < expected.size()) {
        const DWORD count = waiting();
        if (count == 0) {
            DWORD more = 0;
            Overlapped next;
            if (!WaitCommEvent(port, &more, &next)) WaitForSingleObject(next.record.hEvent, INFINITE);
            continue;
        }
        got += readAll(count);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(waiting(), 0u);
}

TEST_F(Port, UnreadCharactersAreReportedOnce) {
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    line.send("abc");
    DWORD mask = 0;
    {
        Overlapped overlapped;
        if (!WaitCommEvent(port, &mask, &overlapped)) {
            ASSERT_EQ(WaitForSingleObject(overlapped.record.hEvent, INFINITE), WAIT_OBJECT_0);
        }
        EXPECT_EQ(mask, EV_RXCHAR);
    }
    EXPECT_EQ(waiting(), 3u);
    // Nothing new: the next wait stays pending although three characters are unread.
    Overlapped overlapped;
    // Cleared so that the EV_RXCHAR seen at the end can only come from this second wait. The
    // variable must outlive the wait, since the result is written to it on completion.
    mask = 0;
    ASSERT_FALSE(WaitCommEvent(port, &mask, &overlapped));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    EXPECT_EQ(WaitForSingleObject(overlapped.record.hEvent, 0), WAIT_TIMEOUT);
    // With FALSE as the last argument the call does not block, and reports an unfinished operation
    // as ERROR_IO_INCOMPLETE.
    DWORD transferred = 0;
    EXPECT_FALSE(GetOverlappedResult(port, &overlapped, &transferred, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
    line.send("d");
    EXPECT_EQ(WaitForSingleObject(overlapped.record.hEvent, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(mask, EV_RXCHAR);
    EXPECT_EQ(readAll(10), "abcd");
}

TEST_F(Port, EventCharacterAndNullDiscarding) {
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.EvtChar = '\n';
    dcb.fNull = 1;
    ASSERT_TRUE(SetCommState(port, &dcb));
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR | EV_RXFLAG));
    // The explicit length keeps the zero byte, at which a plain C string would end. Of the four
    // bytes sent, fNull drops one and three reach the reader.
    line.send(std::string("a\0b\n", 4));
    Overlapped overlapped;
    DWORD mask = 0;
    if (!WaitCommEvent(port, &mask, &overlapped)) {
        ASSERT_EQ(WaitForSingleObject(overlapped.record.hEvent, INFINITE), WAIT_OBJECT_0);
    }
    std::string got;
    DWORD events = mask;
    // The bytes may arrive in several parts, so the events of every wait are gathered along with
    // the text. Asking for 10 leaves room for a zero byte that was wrongly kept to show up.
    while (got.size() < 3) {
        got += readAll(10);
        if (got.size() < 3) {
            Overlapped next;
            DWORD more = 0;
            if (!WaitCommEvent(port, &more, &next)) WaitForSingleObject(next.record.hEvent, INFINITE);
            events |= more;
        }
    }
    EXPECT_EQ(got, "ab\n");
    EXPECT_EQ(events, EV_RXCHAR | EV_RXFLAG);
}

TEST_F(Port, InputQueueOfTheSetUpSizeReportsEightyPercentAndLeavesTheRestWaiting) {
    // With a queue of 10, eighty percent is reached at 8 characters; the 20 sent pass that mark
    // and overfill the queue.
    ASSERT_TRUE(SetupComm(port, 10, 10));
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR | EV_RX80FULL));
    const std::string text = "0123456789abcdefghij";
    line.send(text);
    Overlapped wait;
    DWORD mask = 0;
    if (!WaitCommEvent(port, &mask, &wait)) WaitForSingleObject(wait.record.hEvent, INFINITE);
    // Ten characters fill the queue, the rest stay in the terminal; all of them count as waiting.
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (waiting() < text.size() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    EXPECT_EQ(waiting(), text.size());
    EXPECT_EQ(readAll(64), text);
    Overlapped again;
    DWORD later = 0;
    // The eighty percent event may already have come with the first wait, and then no further
    // event need follow. Hence a time-out of 0 here, and a check over both masks.
    if (!WaitCommEvent(port, &later, &again)) WaitForSingleObject(again.record.hEvent, 0);
    EXPECT_TRUE((mask | later) & EV_RX80FULL);
}

TEST_F(Port, ChangingTheMaskEndsAPendingWaitWithNoEvents) {
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    Overlapped overlapped;
    // A nonzero start value shows that ending the wait really wrote 0 to the mask.
    DWORD mask = 0xFFFF;
    ASSERT_FALSE(WaitCommEvent(port, &mask, &overlapped));
    ASSERT_TRUE(SetCommMask(port, 0));
    EXPECT_EQ(WaitForSingleObject(overlapped.record.hEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(mask, 0u);
    // Without a mask there is nothing to wait for.
    EXPECT_FALSE(WaitCommEvent(port, &mask, &overlapped));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Port, StopEventEndsAWaitAtOnce) {
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    // Manual-reset, so the event stays signalled: the thread sees it even if it starts waiting
    // after SetEvent, and the second wait below finds it still set.
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Overlapped overlapped;
    DWORD mask = 0;
    ASSERT_FALSE(WaitCommEvent(port, &mask, &overlapped));
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] {
        const HANDLE pair[] = {stop, overlapped.record.hEvent};
        result = WaitForMultipleObjects(2, pair, FALSE, INFINITE);
    });
    SetEvent(stop);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    // Both signalled: the stop event wins.
    line.send("x");
    EXPECT_EQ(WaitForSingleObject(overlapped.record.hEvent, INFINITE), WAIT_OBJECT_0);
    // When several handles are signalled, WaitForMultipleObjects returns the lowest index, so the
    // stop event has to stand first in the array.
    const HANDLE pair[] = {stop, overlapped.record.hEvent};
    EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, INFINITE), WAIT_OBJECT_0);
    CloseHandle(stop);
}

TEST_F(Port, ClosingThePortAbortsPendingOperations) {
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    Overlapped overlapped;
    DWORD mask = 0;
    ASSERT_FALSE(WaitCommEvent(port, &mask, &overlapped));
    std::thread waiter([&] { WaitForSingleObject(overlapped.record.hEvent, INFINITE); });
    ASSERT_TRUE(CloseHandle(port));
    waiter.join();
    // The handle is gone by now, so the outcome is read from the record itself; asking through the
    // closed handle gives ERROR_INVALID_HANDLE.
    EXPECT_EQ(overlapped.record.Internal, ERROR_OPERATION_ABORTED);
    DWORD transferred = 0;
    EXPECT_FALSE(GetOverlappedResult(port, &overlapped, &transferred, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Keeps TearDown from closing the handle a second time.
    port = INVALID_HANDLE_VALUE;
}

TEST_F(Port, HangUpFailsTheWaitAndEveryLaterWaitAtOnce) {
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    Overlapped overlapped;
    DWORD mask = 0;
    ASSERT_FALSE(WaitCommEvent(port, &mask, &overlapped));
    line.hangUp();
    EXPECT_EQ(WaitForSingleObject(overlapped.record.hEvent, INFINITE), WAIT_OBJECT_0);
    DWORD transferred = 0;
    if (GetOverlappedResult(port, &overlapped, &transferred, FALSE)) {
        // The hang-up was reported as a line error first.
        EXPECT_EQ(mask, 0u);
    }
    Overlapped again;
    EXPECT_FALSE(WaitCommEvent(port, &mask, &again));
    // WaitCommEvent also returns FALSE for a wait that has merely started, so the error code is
    // needed to tell a real failure from a pending wait.
    EXPECT_NE(GetLastError(), ERROR_IO_PENDING);
}

TEST_F(Port, ReadWithTotalTimeOutEndsOnThePlatformClock) {
    testing_support::ReadCountingClock clock;
    // The total time-out is 0 ms for each of the 8 bytes plus a constant 200 ms, and no interval
    // time-out applies.
    const COMMTIMEOUTS bounded{0, 0, 200, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port, &bounded));
    char buffer[8];
    Overlapped overlapped;
    DWORD transferred = 0;
    ASSERT_FALSE(ReadFile(port, buffer, sizeof buffer, &transferred, &overlapped));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    line.send("ab");
    std::atomic<bool> done{false};
    const std::uint64_t before = clock.reads();
    std::thread waiter([&] {
        WaitForSingleObject(overlapped.record.hEvent, INFINITE);
        done = true;
    });
    // The pending read looks at the platform clock in each round of the wait.
    // (Failures are not fatal here: the waiter must still be joined.)
    EXPECT_TRUE(clock.awaitReads(before + 2)) << "the read's time-out does not run on the platform clock";
    // 199 of its 200 ms: the rounds that saw that time left the read pending with two of its
    // eight bytes.
    EXPECT_TRUE(clock.advanceAndAwaitRounds(199)) << "the read ended before its time-out";
    EXPECT_FALSE(done);
    // Brings the clock from 199 to 200 ms. A read that runs out of time still succeeds, with the
    // two bytes it has.
    clock.advance(1);
    waiter.join();
    ASSERT_TRUE(GetOverlappedResult(port, &overlapped, &transferred, FALSE));
    EXPECT_EQ(std::string(buffer, transferred), "ab");
}

TEST_F(Port, WriteGoesToTheLineAndReportsTheEmptyOutput) {
    // Set before writing, so that the output running empty is recorded and a wait begun after both
    // transmissions can still collect it.
    ASSERT_TRUE(SetCommMask(port, EV_TXEMPTY));
    Overlapped overlapped;
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(port, "$PING\r\n", 7, &written, &overlapped));
    EXPECT_EQ(written, 7u);
    EXPECT_EQ(line.receive(7), "$PING\r\n");
    ASSERT_TRUE(TransmitCommChar(port, '!'));
    EXPECT_EQ(line.receive(1), "!");
    DWORD mask = 0;
    Overlapped wait;
    if (!WaitCommEvent(port, &mask, &wait)) WaitForSingleObject(wait.record.hEvent, INFINITE);
    EXPECT_EQ(mask, EV_TXEMPTY);
}

TEST_F(Port, PseudoTerminalHasNoModemSignals) {
    // Starts nonzero so that the 0 must come from the call. The line functions below are still
    // accepted although the pseudo-terminal has no such signals.
    DWORD status = 0xFF;
    ASSERT_TRUE(GetCommModemStatus(port, &status));
    EXPECT_EQ(status, 0u);
    for (DWORD function : {SETDTR, CLRDTR, SETRTS, CLRRTS, SETBREAK, CLRBREAK, SETXOFF, SETXON})
        EXPECT_TRUE(EscapeCommFunction(port, function)) << function;
    EXPECT_FALSE(EscapeCommFunction(port, 77));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Port, PurgeEmptiesTheInputAndAbortsReads) {
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    line.send("stale");
    DWORD mask = 0;
    Overlapped wait;
    // Waits for the arrival first; a purge that ran before the bytes came in would leave them to
    // turn up later.
    if (!WaitCommEvent(port, &mask, &wait)) WaitForSingleObject(wait.record.hEvent, INFINITE);
    ASSERT_TRUE(PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR));
    EXPECT_EQ(waiting(), 0u);
    // All zeros means no time-out, so the read stays pending until four bytes come. Under the
    // fixture's settings it would end at once and leave nothing to abort.
    const COMMTIMEOUTS endless{0, 0, 0, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port, &endless));
    char buffer[4];
    Overlapped read;
    DWORD transferred = 0;
    ASSERT_FALSE(ReadFile(port, buffer, sizeof buffer, &transferred, &read));
    ASSERT_TRUE(PurgeComm(port, PURGE_RXABORT));
    // TRUE waits for the operation to finish, so the abort is seen whether or not it is complete
    // when PurgeComm returns.
    EXPECT_FALSE(GetOverlappedResult(port, &read, &transferred, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    EXPECT_FALSE(PurgeComm(port, 0x100));
}

TEST_F(Port, SettingsStoredWithoutTerminalCounterpartReadBack) {
    ASSERT_TRUE(SetupComm(port, 1024, 1024));
    COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 100, 1000};
    ASSERT_TRUE(SetCommTimeouts(port, &timeouts));
    COMMTIMEOUTS back{};
    ASSERT_TRUE(GetCommTimeouts(port, &back));
    // The structure is five DWORDs without padding, so comparing raw memory compares exactly the
    // fields.
    EXPECT_EQ(std::memcmp(&back, &timeouts, sizeof back), 0);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    dcb.XonLim = 256;
    dcb.XoffLim = 256;
    dcb.EvtChar = '$';
    ASSERT_TRUE(SetCommState(port, &dcb));
    // Starts zeroed, so the length, limit and characters checked below must have been filled in by
    // GetCommState.
    DCB read{};
    ASSERT_TRUE(GetCommState(port, &read));
    EXPECT_EQ(read.DCBlength, sizeof(DCB));
    EXPECT_EQ(read.fDtrControl, DTR_CONTROL_HANDSHAKE);
    EXPECT_EQ(read.XonLim, 256);
    EXPECT_EQ(read.EvtChar, '$');
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR | EV_ERR));
    DWORD mask = 0;
    ASSERT_TRUE(GetCommMask(port, &mask));
    EXPECT_EQ(mask, EV_RXCHAR | EV_ERR);
}

} // namespace
