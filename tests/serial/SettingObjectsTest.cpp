/*
 * Checks the setting objects a port owns (flow control, parity, timeouts, buffer) and the texts of
 * its errors, without opening a device. A setter changes its object and, when that object belongs
 * to a port, makes the port re-apply the group concerned; CountingPort replaces those steps with
 * counters so that a test can see when they happen. The same classes also work standing alone, as
 * sources to copy from. The error tests tie codes, texts and thrown exceptions together.
 */
#include <gtest/gtest.h>

#include "serial/CPort.h"

namespace {

// A port that counts the groups of settings it is asked to re-apply.
class CountingPort : public TComPort {
public:
    using TComPort::TComPort;
    // Set-up calls count as well, so a test whose set-up changes line settings puts this back to
    // zero before the step it measures.
    int lineSettings = 0;
    int timeouts = 0;
    int bufferSizes = 0;

protected:
    // The base version is not called, so a count shows that the step was asked for, not that a
    // device took it.
    void ApplyLineSettings() override { ++lineSettings; }
    void ApplyTimeouts() override { ++timeouts; }
    void ApplyBufferSizes() override { ++bufferSizes; }
};

// The preset is not stored but worked out from RTS, CTS flow and the two Xon/Xoff switches.
// Handshake with CTS flow and no Xon/Xoff reads as hardware; adding XonXoffIn to that fits no
// preset and reads as custom.
TEST(ComFlowControl, PresetReadsFromTheSettingsThatCount) {
    struct Case {
        TRTSFlowControl rts;
        bool ctsFlow, xonXoffIn, xonXoffOut, dsrFlow;
        TDTRFlowControl dtr;
        TFlowControl expected;
    };
    const Case cases[] = {
        {rtsHandshake, true, false, false, false, dtrDisable, fcHardware},
        {rtsHandshake, true, false, false, true, dtrHandshake, fcHardware},
        {rtsDisable, false, true, true, false, dtrDisable, fcSoftware},
        {rtsDisable, false, false, false, false, dtrDisable, fcNone},
        {rtsDisable, false, false, false, true, dtrEnable, fcNone},  // DSR flow and DTR do not count
        {rtsEnable, false, false, false, false, dtrDisable, fcCustom},
        {rtsHandshake, true, true, false, false, dtrDisable, fcCustom},
        {rtsDisable, false, true, false, false, dtrDisable, fcCustom},
        {rtsDisable, true, false, false, false, dtrDisable, fcCustom},
    };
    for (const auto& c : cases) {
        // A fresh object for each row, so no setting carries over from the row before.
        TComFlowControl flow;
        flow.SetControlRTS(c.rts);
        flow.SetOutCTSFlow(c.ctsFlow);
        flow.SetXonXoffIn(c.xonXoffIn);
        flow.SetXonXoffOut(c.xonXoffOut);
        flow.SetOutDSRFlow(c.dsrFlow);
        flow.SetControlDTR(c.dtr);
        // On failure the row's index is printed. It is the distance from the array's start, which
        // works because c is a reference into the array and not a copy.
        EXPECT_EQ(flow.FlowControl(), c.expected) << &c - cases;
    }
}

TEST(ComFlowControl, SettingAPresetSetsItsFieldsAndAlwaysReapplies) {
    CountingPort port(nullptr);
    TComFlowControl& flow = *port.FlowControl();
    flow.SetXonXoffIn(true);
    // SetXonXoffIn above has already been counted.
    port.lineSettings = 0;
    flow.SetFlowControl(fcHardware);
    EXPECT_EQ(flow.FlowControl(), fcHardware);
    // A preset also clears what does not belong to it, here the software flow switched on before.
    EXPECT_FALSE(flow.XonXoffIn());
    EXPECT_EQ(flow.ControlRTS(), rtsHandshake);
    EXPECT_TRUE(flow.OutCTSFlow());
    flow.SetFlowControl(fcSoftware);
    EXPECT_EQ(flow.FlowControl(), fcSoftware);
    EXPECT_EQ(flow.ControlRTS(), rtsDisable);
    flow.SetFlowControl(fcNone);
    EXPECT_EQ(flow.FlowControl(), fcNone);
    // Toggle belongs to no preset, so the fields now read as custom.
    flow.SetControlRTS(rtsToggle);
    port.lineSettings = 0;
    flow.SetFlowControl(fcCustom);
    flow.SetFlowControl(fcCustom);
    EXPECT_EQ(flow.ControlRTS(), rtsToggle);
    // fcCustom changes no field, and the second call repeats the first, yet both re-apply. Presets
    // differ in this from the single setters, which skip an unchanged value.
    EXPECT_EQ(port.lineSettings, 2);
}

// The first calls of each group pass the values a new port starts with, so nothing may be
// re-applied. The comparison spares an open port a needless change of its settings.
TEST(ComSettingObjects, SettersReapplyTheirGroupOnlyOnAChange) {
    CountingPort port(nullptr);
    port.Timeouts()->SetReadInterval(-1);  // the current value
    port.Timeouts()->SetWriteTotalConstant(1000);
    EXPECT_EQ(port.timeouts, 0);
    port.Timeouts()->SetReadTotalConstant(50);
    EXPECT_EQ(port.timeouts, 1);
    port.Parity()->SetBits(prNone);
    port.FlowControl()->SetXonChar(17);
    EXPECT_EQ(port.lineSettings, 0);
    port.Parity()->SetCheck(true);
    port.FlowControl()->SetXoffChar(20);
    // Parity and flow control share one group: the check switch and the Xoff character, 19 to 20,
    // give one call each.
    EXPECT_EQ(port.lineSettings, 2);
    port.Buffer()->SetInputSize(1024);
    EXPECT_EQ(port.bufferSizes, 0);
    port.Buffer()->SetOutputSize(2048);
    EXPECT_EQ(port.bufferSizes, 1);
}

// Sizes are kept even by taking one off, so 4097 becomes 4096 and 1025 becomes 1024. Negative
// values pass unchanged, which is why -3 stays -3 and not -4.
TEST(ComBuffer, OddPositiveSizesAreLoweredByOne) {
    TComBuffer buffer;
    buffer.SetInputSize(4097);
    EXPECT_EQ(buffer.InputSize(), 4096);
    buffer.SetInputSize(-3);
    EXPECT_EQ(buffer.InputSize(), -3);
    buffer.SetOutputSize(1025);
    EXPECT_EQ(buffer.OutputSize(), 1024);
}

// Other tests build on these values: calls that must not re-apply pass them again, and equal flow
// characters are made from the Xon value 17. A changed default has to be followed there.
TEST(ComSettingObjects, DefaultsAreTheDeclaredOnes) {
    TComPort port(nullptr);
    EXPECT_EQ(port.Timeouts()->ReadInterval(), -1);
    EXPECT_EQ(port.Timeouts()->ReadTotalMultiplier(), 0);
    EXPECT_EQ(port.Timeouts()->ReadTotalConstant(), 0);
    EXPECT_EQ(port.Timeouts()->WriteTotalMultiplier(), 100);
    EXPECT_EQ(port.Timeouts()->WriteTotalConstant(), 1000);
    EXPECT_EQ(port.FlowControl()->FlowControl(), fcNone);
    EXPECT_EQ(port.FlowControl()->XonChar(), 17);
    EXPECT_EQ(port.FlowControl()->XoffChar(), 19);
    EXPECT_EQ(port.Parity()->Bits(), prNone);
    EXPECT_EQ(port.Buffer()->InputSize(), 1024);
    EXPECT_EQ(port.Buffer()->OutputSize(), 1024);
    EXPECT_EQ(port.BaudRate(), br9600);
    EXPECT_EQ(port.CustomBaudRate(), 9600);
    EXPECT_EQ(port.Port(), "COM1");
    EXPECT_EQ(port.Events(), AllComEvents);
    EXPECT_EQ(port.StoredProps(), TStoredProps{spBasic});
    EXPECT_TRUE(port.TriggersOnRxChar());
    EXPECT_EQ(port.SyncMethod(), smThreadSync);
    EXPECT_FALSE(port.Connected());
}

// Assign copies silently, so a caller who uses it on a port's own object has to apply the settings
// some other way. The port's setters do both, with one re-apply for the whole object however many
// fields differ.
TEST(ComSettingObjects, AssignCopiesEveryValueWithoutReapplying) {
    CountingPort port(nullptr);
    TComFlowControl flow;
    flow.SetFlowControl(fcHardware);
    // Set apart from the preset, which does not cover DTR, to show that the copy carries the
    // separate fields too.
    flow.SetControlDTR(dtrHandshake);
    flow.SetXonChar(1);
    port.FlowControl()->Assign(&flow);
    EXPECT_EQ(port.lineSettings, 0);
    EXPECT_EQ(port.FlowControl()->FlowControl(), fcHardware);
    EXPECT_EQ(port.FlowControl()->ControlDTR(), dtrHandshake);
    EXPECT_EQ(port.FlowControl()->XonChar(), 1);
    // The port's own setter copies and then re-applies once.
    port.SetFlowControl(&flow);
    EXPECT_EQ(port.lineSettings, 1);

    TComTimeouts timeouts;
    timeouts.SetReadTotalConstant(77);
    port.SetTimeouts(&timeouts);
    EXPECT_EQ(port.Timeouts()->ReadTotalConstant(), 77);
    EXPECT_EQ(port.timeouts, 1);

    TComParity parity;
    parity.SetBits(prMark);
    parity.SetReplaceChar('?');
    port.SetParity(&parity);
    EXPECT_EQ(port.Parity()->Bits(), prMark);
    EXPECT_EQ(port.Parity()->ReplaceChar(), '?');

    TComBuffer buffer;
    buffer.SetInputSize(4096);
    port.SetBuffer(&buffer);
    EXPECT_EQ(port.Buffer()->InputSize(), 4096);
    EXPECT_EQ(port.bufferSizes, 1);
}

// Assign accepts another setting class at compile time, so the mismatch is found at run time and
// raised as an exception.
TEST(ComSettingObjects, AssignBetweenDifferentClassesRaisesTheConversionError) {
    TComParity parity;
    TComBuffer buffer;
    EXPECT_THROW(parity.Assign(&buffer), EConvertError);
    TComTimeouts timeouts;
    TComFlowControl flow;
    EXPECT_THROW(flow.Assign(&timeouts), EConvertError);
}

TEST(ComErrors, TextsByCode) {
    // Listed from code 1 while the array starts at 0, hence code - 1 below; ComErrorTexts itself
    // is indexed by the code.
    const char* expected[] = {
        "Unable to open com port", "WriteFile function failed", "ReadFile function failed",
        "Invalid Async parameter", "PurgeComm function failed", "Unable to get async status",
        "SetCommState function failed", "SetCommTimeouts failed", "SetupComm function failed",
        "ClearCommError function failed", "GetCommModemStatus function failed",
        "EscapeCommFunction function failed", "TransmitCommChar function failed",
        "Cannot set property while connected", "EnumPorts function failed", "Failed to store settings",
        "Failed to load settings", "Link (un)registration failed",
        "Cannot change led state if ComPort is selected", "Cannot wait for event if event thread is created",
        "WaitForEvent method failed", "A component is linked to OnRxBuf event", "Registry error",
        "Port Not Open",
    };
    for (int code = 1; code <= 24; ++code) {
        EXPECT_STREQ(ComErrorTexts[code], expected[code - 1]) << code;
        EXPECT_EQ(EComPort(code).Message(), expected[code - 1]);
    }
    // A Windows code given to the constructor is added to the text; without one WinCode() is -1
    // and the text stays bare.
    EXPECT_EQ(EComPort(7, 87).Message(), "SetCommState function failed (Error: 87)");
    EXPECT_EQ(EComPort(7, 87).WinCode(), 87);
    EXPECT_EQ(EComPort(14).WinCode(), -1);
    // The enumerators start at 0, so the last of the 24 codes is 23 here.
    EXPECT_EQ(static_cast<int>(CEPortNotOpen), 23);
}

TEST(ComErrors, WithoutAHandlerAPositiveWindowsCodeGoesIntoTheMessage) {
    TComPort port(nullptr);
    try {
        RaiseComError(&port, CE_ClearComFailed, 6);
        FAIL();
    } catch (const EComPort& error) {
        EXPECT_EQ(error.Message(), "ClearCommError function failed (Error: 6)");
    }
    try {
        // Zero is not a positive code, so no "(Error: ...)" part is added; the 4 is used directly
        // as the library's code.
        RaiseComError(&port, 4, 0);
        FAIL();
    } catch (const EComPort& error) {
        EXPECT_EQ(error.Message(), "Invalid Async parameter");
        EXPECT_EQ(error.Code(), 4);
    }
}

} // namespace
