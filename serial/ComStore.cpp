// Saving and loading a port's settings as named texts and numbers, and the conversions between
// settings and their texts.
#include <array>

#include "serial/CPort.h"

namespace {

// The position of each text is the numeric value of its enumerator: BaudRateToStr indexes the
// table with the enum and StrToBaudRate casts the index back. "9600" stands at index 7, so it
// loads as the TBaudRate whose value is 7. Reordering or inserting an entry without the same
// change to the enum shifts the meaning of the rates after it.
constexpr std::array<const char*, 16> kBaudTexts{"Custom", "110",   "300",   "600",    "1200",  "2400",
                                                 "4800",   "9600",  "14400", "19200",  "38400", "56000",
                                                 "57600",  "115200", "128000", "256000"};
// This table and the ones below follow the same position rule: "1.5" at index 1 is the TStopBits
// with value 1. The texts are also what gets saved, so a changed spelling no longer matches
// settings stored earlier.
constexpr std::array<const char*, 3> kStopBitsTexts{"1", "1.5", "2"};
constexpr std::array<const char*, 4> kDataBitsTexts{"5", "6", "7", "8"};
constexpr std::array<const char*, 5> kParityTexts{"None", "Odd", "Even", "Mark", "Space"};
constexpr std::array<const char*, 4> kFlowTexts{"Hardware", "Software", "None", "Custom"};
constexpr std::array<const char*, 4> kRTSTexts{"Disable", "Enable", "Handshake", "Toggle"};
constexpr std::array<const char*, 3> kDTRTexts{"Disable", "Enable", "Handshake"};

// Index of the first text equal to `text` without case, or `fallback`.
template <std::size_t N>
int indexOf(const std::array<const char*, N>& texts, const String& text, int fallback) {
    for (std::size_t index = 0; index < N; ++index) {
        if (SameText(texts[index], text)) return static_cast<int>(index);
    }
    // Unknown or empty text is not reported; the caller's fallback stands in for it. A hand-edited
    // "9601" therefore loads as br9600, not as the rate the port had before.
    return fallback;
}

// Adapts an ini file to the store interface, so that StoreSettings and LoadSettings need not know
// where the values go. The section name is fixed at construction and applied to every call.
class IniStore final : public TComSettingsStore {
public:
    IniStore(TCustomIniFile& iniFile, String section) : iniFile_(iniFile), section_(std::move(section)) {}
    void WriteString(const String& key, const String& value) override { iniFile_.WriteString(section_, key, value); }
    void WriteInteger(const String& key, int value) override { iniFile_.WriteInteger(section_, key, value); }
    String ReadString(const String& key, const String& defaultValue) override {
        return iniFile_.ReadString(section_, key, defaultValue);
    }
    // Passes the caller's default through, so a key missing from the file yields the value
    // LoadSettings supplied.
    int ReadInteger(const String& key, int defaultValue) override {
        return iniFile_.ReadInteger(section_, key, defaultValue);
    }

private:
    // Borrowed, not owned: the ini file must outlive the store. The methods below keep to this by
    // building the store on the stack for a single save or load.
    TCustomIniFile& iniFile_;
    String section_;
};

// A registry key has no defaults.
class RegistryStore final : public TComSettingsStore {
public:
    explicit RegistryStore(TRegistry& registry) : registry_(registry) {}
    void WriteString(const String& key, const String& value) override { registry_.WriteString(key, value); }
    void WriteInteger(const String& key, int value) override { registry_.WriteInteger(key, value); }
    // The caller's default is dropped here, and in ReadInteger too. A missing value therefore does
    // not fall back to the port's current setting as it does with an ini file; what comes back is
    // up to the registry object.
    String ReadString(const String& key, const String&) override { return registry_.ReadString(key); }
    int ReadInteger(const String& key, int) override { return registry_.ReadInteger(key); }

private:
    TRegistry& registry_;
};

} // namespace

// The port's component name is the section, so two ports with the same name share one set of
// values, and a renamed port no longer finds what it saved. The pointer is dereferenced at once
// and must not be null.
void TCustomComPort::SaveSettingsToIni(TCustomIniFile* iniFile) {
    IniStore store(*iniFile, Name());
    StoreSettings(store);
}

void TCustomComPort::LoadSettingsFromIni(TCustomIniFile* iniFile) {
    IniStore store(*iniFile, Name());
    LoadSettings(store);
}

// No section name is involved: the values land in the key that the registry object currently has
// open. Callers must open the key first and use a separate one for each port, or the ports
// overwrite each other. The pointer must not be null.
void TCustomComPort::SaveSettingsToRegistry(TRegistry* registry) {
    RegistryStore store(*registry);
    StoreSettings(store);
}

void TCustomComPort::LoadSettingsFromRegistry(TRegistry* registry) {
    RegistryStore store(*registry);
    LoadSettings(store);
}

// The index is not checked, here or in the other ...ToStr functions that read a table, so the
// value must be a real enumerator; anything else reads outside the array.
String BaudRateToStr(TBaudRate value) { return kBaudTexts[value]; }
TBaudRate StrToBaudRate(const String& text) { return static_cast<TBaudRate>(indexOf(kBaudTexts, text, br9600)); }
String StopBitsToStr(TStopBits value) { return kStopBitsTexts[value]; }
TStopBits StrToStopBits(const String& text) {
    return static_cast<TStopBits>(indexOf(kStopBitsTexts, text, sbOneStopBit));
}
String DataBitsToStr(TDataBits value) { return kDataBitsTexts[value]; }
TDataBits StrToDataBits(const String& text) { return static_cast<TDataBits>(indexOf(kDataBitsTexts, text, dbEight)); }
String ParityToStr(TParityBits value) { return kParityTexts[value]; }
TParityBits StrToParity(const String& text) { return static_cast<TParityBits>(indexOf(kParityTexts, text, prNone)); }
String FlowControlToStr(TFlowControl value) { return kFlowTexts[value]; }
// Text that matches no entry becomes fcCustom.
TFlowControl StrToFlowControl(const String& text) {
    return static_cast<TFlowControl>(indexOf(kFlowTexts, text, fcCustom));
}
String RTSToStr(TRTSFlowControl value) { return kRTSTexts[value]; }
TRTSFlowControl StrToRTS(const String& text) { return static_cast<TRTSFlowControl>(indexOf(kRTSTexts, text, rtsDisable)); }
String DTRToStr(TDTRFlowControl value) { return kDTRTexts[value]; }
TDTRFlowControl StrToDTR(const String& text) { return static_cast<TDTRFlowControl>(indexOf(kDTRTexts, text, dtrDisable)); }

String ComBoolToStr(bool value) { return value ? "Yes" : "No"; }
// "yes" in any case is true. Everything else, including "1", "True" and empty text, is false.
bool ComStrToBool(const String& text) { return UpperCase(text) == "YES"; }

// Codes 33 to 127 are written as the character itself, the rest as "#" and the decimal code, so
// that blanks and control characters survive as readable text: 'A' gives "A", a space gives "#32"
// and a zero character gives "#0".
String ComCharToStr(char value) {
    // Where char is signed, a byte such as 200 would be -56; the cast keeps the written code
    // within 0 to 255.
    const auto code = static_cast<unsigned char>(value);
    if (code >= 33 && code <= 127) return String(1, value);
    return "#" + IntToStr(code);
}

char ComStrToChar(const String& text) {
    // Empty text has no first character to look at and means character 0.
    if (text.empty()) return 0;
    // The length test keeps a lone "#" as the character itself, which is how ComCharToStr writes
    // it. "#17" gives code 17, "#x" gives 0 because it is no number, and "#300" wraps to 44
    // through the mask.
    if (text[0] == '#' && text.size() > 1) return static_cast<char>(StrToIntDef(text.substr(1), 0) & 0xFF);
    return text[0];
}

// Writes the property groups chosen in storedProps_. A group that is not chosen is skipped without
// clearing what the store already holds for it. LoadSettings reads by the same groups and key
// names, so a key changed here must change there as well.
void TCustomComPort::StoreSettings(TComSettingsStore& store) {
    if (storedProps_.Contains(spBasic)) {
        store.WriteString("Port", port_);
        store.WriteString("BaudRate", BaudRateToStr(baudRate_));
        // Written for a custom rate alone. A number left from an earlier save does no harm,
        // because loading looks at it only when the stored rate is "Custom".
        if (baudRate_ == brCustom) store.WriteInteger("CustomBaudRate", customBaudRate_);
        store.WriteString("StopBits", StopBitsToStr(stopBits_));
        store.WriteString("DataBits", DataBitsToStr(dataBits_));
        // The parity kind and the flow control mode belong to the basic group; their details are
        // saved under dotted keys by the spParity and spFlowControl groups further down.
        store.WriteString("Parity", ParityToStr(parity_->Bits()));
        store.WriteString("FlowControl", FlowControlToStr(flowControl_->FlowControl()));
    }
    if (storedProps_.Contains(spOthers)) {
        store.WriteString("EventChar", ComCharToStr(eventChar_));
        store.WriteString("DiscardNull", ComBoolToStr(discardNull_));
    }
    if (storedProps_.Contains(spParity)) {
        store.WriteString("Parity.Check", ComBoolToStr(parity_->Check()));
        store.WriteString("Parity.Replace", ComBoolToStr(parity_->Replace()));
        store.WriteString("Parity.ReplaceChar", ComCharToStr(parity_->ReplaceChar()));
    }
    if (storedProps_.Contains(spBuffer)) {
        store.WriteInteger("Buffer.OutputSize", buffer_->OutputSize());
        store.WriteInteger("Buffer.InputSize", buffer_->InputSize());
    }
    if (storedProps_.Contains(spTimeouts)) {
        store.WriteInteger("Timeouts.ReadInterval", timeouts_->ReadInterval());
        store.WriteInteger("Timeouts.ReadTotalConstant", timeouts_->ReadTotalConstant());
        store.WriteInteger("Timeouts.ReadTotalMultiplier", timeouts_->ReadTotalMultiplier());
        store.WriteInteger("Timeouts.WriteTotalConstant", timeouts_->WriteTotalConstant());
        store.WriteInteger("Timeouts.WriteTotalMultiplier", timeouts_->WriteTotalMultiplier());
    }
    if (storedProps_.Contains(spFlowControl)) {
        store.WriteString("FlowControl.ControlRTS", RTSToStr(flowControl_->ControlRTS()));
        store.WriteString("FlowControl.ControlDTR", DTRToStr(flowControl_->ControlDTR()));
        store.WriteString("FlowControl.DSRSensitivity", ComBoolToStr(flowControl_->DSRSensitivity()));
        store.WriteString("FlowControl.OutCTSFlow", ComBoolToStr(flowControl_->OutCTSFlow()));
        store.WriteString("FlowControl.OutDSRFlow", ComBoolToStr(flowControl_->OutDSRFlow()));
        store.WriteString("FlowControl.TxContinueOnXoff", ComBoolToStr(flowControl_->TxContinueOnXoff()));
        store.WriteString("FlowControl.XonXoffIn", ComBoolToStr(flowControl_->XonXoffIn()));
        store.WriteString("FlowControl.XonXoffOut", ComBoolToStr(flowControl_->XonXoffOut()));
        store.WriteString("FlowControl.XoffChar", ComCharToStr(flowControl_->XoffChar()));
        store.WriteString("FlowControl.XonChar", ComCharToStr(flowControl_->XonChar()));
    }
}

// Each value goes through its property's setter, so that an open port re-applies it.
void TCustomComPort::LoadSettings(TComSettingsStore& store) {
    // Each current setting, turned into its text, is offered as the default. With an ini file, a
    // missing key thus converts back to the same value and leaves the setting as it was.
    if (storedProps_.Contains(spBasic)) {
        SetPort(store.ReadString("Port", port_));
        SetBaudRate(StrToBaudRate(store.ReadString("BaudRate", BaudRateToStr(baudRate_))));
        // Must follow SetBaudRate, so that the test sees the loaded rate and not the previous one.
        // A missing number becomes 9600 here, not the port's present custom rate.
        if (baudRate_ == brCustom) SetCustomBaudRate(store.ReadInteger("CustomBaudRate", 9600));
        SetStopBits(StrToStopBits(store.ReadString("StopBits", StopBitsToStr(stopBits_))));
        SetDataBits(StrToDataBits(store.ReadString("DataBits", DataBitsToStr(dataBits_))));
        parity_->SetBits(StrToParity(store.ReadString("Parity", ParityToStr(parity_->Bits()))));
        // The mode is set before the separate flow control values below, so when both groups are
        // loaded the separate values are applied last.
        flowControl_->SetFlowControl(
            StrToFlowControl(store.ReadString("FlowControl", FlowControlToStr(flowControl_->FlowControl()))));
    }
    if (storedProps_.Contains(spOthers)) {
        SetEventChar(ComStrToChar(store.ReadString("EventChar", ComCharToStr(eventChar_))));
        SetDiscardNull(ComStrToBool(store.ReadString("DiscardNull", ComBoolToStr(discardNull_))));
    }
    if (storedProps_.Contains(spParity)) {
        parity_->SetCheck(ComStrToBool(store.ReadString("Parity.Check", ComBoolToStr(parity_->Check()))));
        parity_->SetReplace(ComStrToBool(store.ReadString("Parity.Replace", ComBoolToStr(parity_->Replace()))));
        parity_->SetReplaceChar(
            ComStrToChar(store.ReadString("Parity.ReplaceChar", ComCharToStr(parity_->ReplaceChar()))));
    }
    if (storedProps_.Contains(spBuffer)) {
        buffer_->SetOutputSize(store.ReadInteger("Buffer.OutputSize", buffer_->OutputSize()));
        buffer_->SetInputSize(store.ReadInteger("Buffer.InputSize", buffer_->InputSize()));
    }
    if (storedProps_.Contains(spTimeouts)) {
        timeouts_->SetReadInterval(store.ReadInteger("Timeouts.ReadInterval", timeouts_->ReadInterval()));
        timeouts_->SetReadTotalConstant(store.ReadInteger("Timeouts.ReadTotalConstant", timeouts_->ReadTotalConstant()));
        timeouts_->SetReadTotalMultiplier(
            store.ReadInteger("Timeouts.ReadTotalMultiplier", timeouts_->ReadTotalMultiplier()));
        timeouts_->SetWriteTotalConstant(
            store.ReadInteger("Timeouts.WriteTotalConstant", timeouts_->WriteTotalConstant()));
        timeouts_->SetWriteTotalMultiplier(
            store.ReadInteger("Timeouts.WriteTotalMultiplier", timeouts_->WriteTotalMultiplier()));
    }
    if (storedProps_.Contains(spFlowControl)) {
        // Defaults are read from the object line by line. For a missing key that means the value
        // in force after SetFlowControl and the setters above it have run, not the value from
        // before the load.
        auto* flow = flowControl_;
        flow->SetControlRTS(StrToRTS(store.ReadString("FlowControl.ControlRTS", RTSToStr(flow->ControlRTS()))));
        flow->SetControlDTR(StrToDTR(store.ReadString("FlowControl.ControlDTR", DTRToStr(flow->ControlDTR()))));
        flow->SetDSRSensitivity(
            ComStrToBool(store.ReadString("FlowControl.DSRSensitivity", ComBoolToStr(flow->DSRSensitivity()))));
        flow->SetOutCTSFlow(ComStrToBool(store.ReadString("FlowControl.OutCTSFlow", ComBoolToStr(flow->OutCTSFlow()))));
        flow->SetOutDSRFlow(ComStrToBool(store.ReadString("FlowControl.OutDSRFlow", ComBoolToStr(flow->OutDSRFlow()))));
        flow->SetTxContinueOnXoff(
            ComStrToBool(store.ReadString("FlowControl.TxContinueOnXoff", ComBoolToStr(flow->TxContinueOnXoff()))));
        flow->SetXonXoffIn(ComStrToBool(store.ReadString("FlowControl.XonXoffIn", ComBoolToStr(flow->XonXoffIn()))));
        flow->SetXonXoffOut(ComStrToBool(store.ReadString("FlowControl.XonXoffOut", ComBoolToStr(flow->XonXoffOut()))));
        flow->SetXoffChar(ComStrToChar(store.ReadString("FlowControl.XoffChar", ComCharToStr(flow->XoffChar()))));
        flow->SetXonChar(ComStrToChar(store.ReadString("FlowControl.XonChar", ComCharToStr(flow->XonChar()))));
    }
}
