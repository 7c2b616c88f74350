/*
 * Checks how a port's settings become keys and texts and come back again. StoreSettings and
 * LoadSettings work through the TComSettingsStore interface, which MemoryStore fulfils with a map,
 * so the key names, their order and the texts can be compared directly. StoredProps decides which
 * groups take part. The last test covers the conversion functions by themselves, above all what
 * they make of unknown text.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "serial/CPort.h"

namespace {

// Keys and values in memory, in the order written.
class MemoryStore : public TComSettingsStore {
public:
    std::map<String, String> values;
    // Kept beside the map because the map sorts its keys and a key written twice would show there
    // once.
    std::vector<String> written;

    void WriteString(const String& key, const String& value) override {
        values[key] = value;
        written.push_back(key);
    }
    // Numbers go through WriteString, so they enter the written list and are held as text like the
    // rest.
    void WriteInteger(const String& key, int value) override { WriteString(key, IntToStr(value)); }
    String ReadString(const String& key, const String& defaultValue) override {
        const auto found = values.find(key);
        // A missing key gives back the caller's default. This is what lets a load keep a current
        // value when the store says nothing about it.
        return found == values.end() ? defaultValue : found->second;
    }
    int ReadInteger(const String& key, int defaultValue) override {
        const auto found = values.find(key);
        return found == values.end() ? defaultValue : StrToInt(found->second);
    }
};

TEST(ComSettingsStore, BasicGroupWritesExactlyItsKeys) {
    TComPort port(nullptr);
    MemoryStore store;
    // A new port stores just the basic group, so no dotted keys appear.
    port.StoreSettings(store);
    EXPECT_EQ(store.written,
              (std::vector<String>{"Port", "BaudRate", "StopBits", "DataBits", "Parity", "FlowControl"}));
    EXPECT_EQ(store.values["Port"], "COM1");
    EXPECT_EQ(store.values["BaudRate"], "9600");
    EXPECT_EQ(store.values["StopBits"], "1");
    EXPECT_EQ(store.values["DataBits"], "8");
    EXPECT_EQ(store.values["Parity"], "None");
    EXPECT_EQ(store.values["FlowControl"], "None");

    MemoryStore custom;
    // CustomBaudRate is written only with brCustom, right after BaudRate. With a fixed rate, as in
    // the first store, the key is left out.
    port.SetBaudRate(brCustom);
    port.SetCustomBaudRate(4000);
    port.StoreSettings(custom);
    EXPECT_EQ(custom.written, (std::vector<String>{"Port", "BaudRate", "CustomBaudRate", "StopBits", "DataBits",
                                                   "Parity", "FlowControl"}));
    EXPECT_EQ(custom.values["BaudRate"], "Custom");
    EXPECT_EQ(custom.values["CustomBaudRate"], "4000");
}

TEST(ComSettingsStore, EveryGroupRoundTripsInItsOrder) {
    TComPort source(nullptr);
    source.SetStoredProps({spBasic, spFlowControl, spBuffer, spTimeouts, spParity, spOthers});
    source.SetPort("/dev/ttyUSB3");
    source.SetBaudRate(br38400);
    source.SetStopBits(sbOne5StopBits);
    source.SetDataBits(dbSeven);
    // The line feed, the space and \x7F below are chosen for their texts: the first two are
    // written as "#10" and "#32", the last as the character itself.
    source.SetEventChar('\n');
    source.SetDiscardNull(true);
    source.Parity()->SetBits(prSpace);
    source.Parity()->SetCheck(true);
    source.Parity()->SetReplace(true);
    source.Parity()->SetReplaceChar(' ');
    source.Buffer()->SetInputSize(4096);
    source.Buffer()->SetOutputSize(512);
    source.Timeouts()->SetReadInterval(10);
    source.Timeouts()->SetReadTotalConstant(20);
    source.Timeouts()->SetReadTotalMultiplier(30);
    source.Timeouts()->SetWriteTotalConstant(40);
    source.Timeouts()->SetWriteTotalMultiplier(50);
    // RTS toggle fits no preset, so the basic FlowControl key reads "Custom" and the dotted keys
    // carry the details.
    source.FlowControl()->SetControlRTS(rtsToggle);
    source.FlowControl()->SetControlDTR(dtrHandshake);
    source.FlowControl()->SetDSRSensitivity(true);
    source.FlowControl()->SetOutDSRFlow(true);
    source.FlowControl()->SetTxContinueOnXoff(true);
    source.FlowControl()->SetXonXoffIn(true);
    source.FlowControl()->SetXonChar('A');
    source.FlowControl()->SetXoffChar('\x7F');
    MemoryStore store;
    source.StoreSettings(store);
    EXPECT_EQ(store.written,
              (std::vector<String>{"Port", "BaudRate", "StopBits", "DataBits", "Parity", "FlowControl", "EventChar",
                                   "DiscardNull", "Parity.Check", "Parity.Replace", "Parity.ReplaceChar",
                                   "Buffer.OutputSize", "Buffer.InputSize", "Timeouts.ReadInterval",
                                   "Timeouts.ReadTotalConstant", "Timeouts.ReadTotalMultiplier",
                                   "Timeouts.WriteTotalConstant", "Timeouts.WriteTotalMultiplier",
                                   "FlowControl.ControlRTS", "FlowControl.ControlDTR", "FlowControl.DSRSensitivity",
                                   "FlowControl.OutCTSFlow", "FlowControl.OutDSRFlow", "FlowControl.TxContinueOnXoff",
                                   "FlowControl.XonXoffIn", "FlowControl.XonXoffOut", "FlowControl.XoffChar",
                                   "FlowControl.XonChar"}));
    EXPECT_EQ(store.values["StopBits"], "1.5");
    EXPECT_EQ(store.values["EventChar"], "#10");
    EXPECT_EQ(store.values["DiscardNull"], "Yes");
    EXPECT_EQ(store.values["Parity.ReplaceChar"], "#32");
    EXPECT_EQ(store.values["FlowControl.ControlRTS"], "Toggle");
    EXPECT_EQ(store.values["FlowControl.XoffChar"], "\x7F");
    EXPECT_EQ(store.values["FlowControl"], "Custom");

    TComPort target(nullptr);
    // The groups are not part of what is stored, so the loading port has to be told them. With its
    // default the second store would hold the basic keys alone.
    target.SetStoredProps(source.StoredProps());
    target.LoadSettings(store);
    MemoryStore again;
    target.StoreSettings(again);
    // Comparing two stores covers each written key, without a getter call for each setting.
    EXPECT_EQ(again.values, store.values);
    EXPECT_EQ(target.FlowControl()->XonChar(), 'A');
    EXPECT_EQ(target.Buffer()->InputSize(), 4096);
}

// Unknown text and a missing key are treated differently: text that is not understood gives the
// conversion's fallback, while a missing flow control key leaves the setting alone.
TEST(ComSettingsStore, LoadingToleratesUnknownAndMissingValues) {
    TComPort port(nullptr);
    port.SetStoredProps({spBasic, spFlowControl});
    port.SetBaudRate(br4800);
    port.FlowControl()->SetOutDSRFlow(true);
    MemoryStore store;
    store.values["BaudRate"] = "fast";
    store.values["Parity"] = "even";
    store.values["FlowControl.XonChar"] = "#300";
    port.LoadSettings(store);
    // "fast" is no known rate and gives the fallback 9600, not the 4800 set before.
    EXPECT_EQ(port.BaudRate(), br9600);
    // The texts are matched without regard to case.
    EXPECT_EQ(port.Parity()->Bits(), prEven);
    // The number is cut to one byte: 300 - 256 = 44.
    EXPECT_EQ(port.FlowControl()->XonChar(), 44);
    EXPECT_TRUE(port.FlowControl()->OutDSRFlow());  // no key: kept
    EXPECT_EQ(port.Port(), "COM1");
}

// Each kind has its own fallback: "3" stop bits become one, "9" data bits become eight, and an
// unknown flow control text reads as custom.
TEST(ComSettingsStore, ValueTexts) {
    EXPECT_EQ(StrToBaudRate("115200"), br115200);
    EXPECT_EQ(StrToBaudRate("custom"), brCustom);
    EXPECT_EQ(BaudRateToStr(br256000), "256000");
    EXPECT_EQ(StrToStopBits("2"), sbTwoStopBits);
    EXPECT_EQ(StrToStopBits("3"), sbOneStopBit);
    EXPECT_EQ(StrToDataBits("5"), dbFive);
    EXPECT_EQ(StrToDataBits("9"), dbEight);
    EXPECT_EQ(StrToFlowControl("HARDWARE"), fcHardware);
    EXPECT_EQ(StrToFlowControl("?"), fcCustom);
    EXPECT_EQ(StrToRTS("handshake"), rtsHandshake);
    EXPECT_EQ(StrToRTS(""), rtsDisable);
    EXPECT_EQ(StrToDTR("Enable"), dtrEnable);
    // Toggle exists for RTS but not for DTR, so here it is unknown text and gives disable.
    EXPECT_EQ(StrToDTR("Toggle"), dtrDisable);
    EXPECT_TRUE(ComStrToBool("yes"));
    // Only the word "yes", in either case, is taken as true among these texts; "y" and "true" are
    // not.
    EXPECT_FALSE(ComStrToBool("y"));
    EXPECT_FALSE(ComStrToBool("true"));

    struct CharCase {
        char value;
        const char* text;
    };
    // Characters from '!' to \x7F are written as themselves, the others as # and their decimal
    // number. \x80 must give 128, so the value is taken as unsigned; a signed char would give
    // -128.
    const CharCase chars[] = {{17, "#17"}, {' ', "#32"}, {'!', "!"}, {'\x7F', "\x7F"}, {'\0', "#0"}, {'\x80', "#128"}};
    for (const auto& c : chars) EXPECT_EQ(ComCharToStr(c.value), c.text) << int(c.value);
    EXPECT_EQ(ComStrToChar(""), 0);
    // A # alone is the character itself. With something after it a number is expected, so "#x"
    // gives 0 and "#65" gives 'A'.
    EXPECT_EQ(ComStrToChar("#"), '#');
    EXPECT_EQ(ComStrToChar("#x"), 0);
    EXPECT_EQ(ComStrToChar("#65"), 'A');
    // Longer text without a leading # counts by its first character.
    EXPECT_EQ(ComStrToChar("xyz"), 'x');
}

} // namespace
