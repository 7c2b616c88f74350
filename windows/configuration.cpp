/*
 * Builds the station's settings dialog in code, fills it from params.db and writes the operator's
 * entries back. The controls are created once, in the constructor; the stored values wait for the
 * first activation, which refills the port and sound lists and then loads, and further activations
 * load nothing until a close has released the database. Saving has two stages: the check methods
 * read the fields and queue statements in statements_, and one transaction runs them if
 * entriesValid_ still holds. A destination row's controls are found by name, prefix plus row
 * number, both when loading and when saving, so those names are part of the logic.
 */
#include "windows/configuration.h"

#include "core/main.h"
#include "core/stationfolder.h"
#include "platform/rtl/Registry.h"
#include "platform/shell/WaveIn.h"
#include "platform/vcl/Dialogs.h"
#include "windows/dialogcontrols.h"
#include "windows/filter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// A dropped list as wide as its longest item, so that names alike but for their ends (two
// receivers' stable device names) can be told apart: the item's text, the list item's margins of
// 2 pixels, the list's 1-pixel border, and the scroll bar when not every item shows.
void fitDroppedWidth(TComboBox* list) {
    // The canvas measures in its own font, so it takes the list's font first; widths measured in
    // another face could still cut the names.
    TCanvas* canvas = list->Canvas();
    canvas->Font()->Assign(list->Font());
    int widest = 0;
    for (int i = 0; i < list->Items()->Count(); ++i) widest = std::max(widest, canvas->TextWidth(list->Items()->Strings(i)));
    // A list with exactly DropDownCount items shows them all, so the scroll bar is counted only
    // above that number.
    const int scrollBar = list->Items()->Count() > list->DropDownCount() ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    // With a widest item of 200 pixels and no scroll bar, the list drops 200 + 4 + 2 = 206 pixels
    // wide.
    list->Perform(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(widest + 2 * 2 + 2 * 1 + scrollBar), 0);
}

// Puts the label at `top` and the list 16 pixels below it, so callers give the position of the
// pair. A `selected` of -1 leaves the list without a choice, for lists that are filled later.
TComboBox* makeList(TComponent* owner, TWinControl* parent, const String& name, const String& label,
                    std::initializer_list<const char*> items, int selected, int left, int top) {
    makeLabel(owner, parent, label, left, top);
    auto* list = makeControl<TComboBox>(owner, parent, name, left, top + 16, 145, 21);
    // Only the listed choices mean something to the station.
    list->SetStyle(csDropDownList);
    for (const char* item : items) list->Items()->Add(item);
    list->SetItemIndex(selected);
    // The width is measured at each drop rather than here, because the port and sound lists get
    // their real items after construction and again at later showings.
    list->OnDropDown = [list](TObject*) { fitDroppedWidth(list); };
    return list;
}

// The serial ports offered when the machine lists none.
std::vector<String> designTimePorts() {
    // Gives COM1 to COM24 in numeric order. Both the input page and fillSerialPorts use it, so the
    // list is not empty even on a machine that reports no port.
    std::vector<String> ports;
    for (int port = 1; port <= 24; ++port) ports.push_back("COM" + IntToStr(port));
    return ports;
}

// Works for any control type that has SetCaption. The height is fixed at 17 pixels, so only the
// width has to suit the caption.
template <class T>
T* makeCaptioned(TComponent* owner, TWinControl* parent, const String& name, const String& caption, int left,
                 int top, int width = 240) {
    auto* control = makeControl<T>(owner, parent, name, left, top, width, 17);
    control->SetCaption(caption);
    return control;
}

// The range is set before the position because a track bar keeps its position within its range;
// the other way round, the position could be cut to the limits the control was created with.
TTrackBar* makeTrack(TComponent* owner, TWinControl* parent, const String& name, int min, int max, int position,
                     int left, int top) {
    auto* track = makeControl<TTrackBar>(owner, parent, name, left, top, 200, 33);
    track->SetRange(min, max);
    track->SetPosition(position);
    track->SetFrequency(10);
    return track;
}

TGroupBox* makeGroup(TComponent* owner, TWinControl* parent, const String& name, const String& caption, int left,
                     int top, int width, int height) {
    auto* group = makeControl<TGroupBox>(owner, parent, name, left, top, width, height);
    group->SetCaption(caption);
    return group;
}

// The owner and the page control are separate: the dialog owns the page as a component, while
// SetPageControl puts it among the tabs. Tabs appear in the order of the calls.
TWcTabSheet* makePage(TComponent* owner, TWcPageControl* pages, const String& name, const String& caption) {
    auto* page = NewObject<TWcTabSheet>(owner);
    page->SetName(name);
    page->SetPageControl(pages);
    page->SetCaption(caption);
    return page;
}

// Selects the item equal to `text` without regard to case; true when one was found.
bool selectItem(TComboBox* list, const String& text) {
    // The first match wins, so a stored "com3" selects "COM3". When nothing matches, the selection
    // stays as it was, and each caller must choose its own fallback.
    for (int i = 0; i < list->Items()->Count(); ++i) {
        if (AnsiLowerCase(list->Items()->Strings(i)) == AnsiLowerCase(text)) {
            list->SetItemIndex(i);
            return true;
        }
    }
    return false;
}

// The format's width counts the point and the decimals: "%07.04f" writes 5.5 degrees as "05.5000",
// and "%08.04f" writes it as "005.5000". The 64-byte buffer bounds the text, since snprintf cuts
// what does not fit.
String formatDegrees(const char* format, std::int64_t position) {
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(position) / positionUnitsPerDegree);
    return text;
}

// A whole decimal number from `low` to `high`: digits only, so no sign, prefix ("$", "0x") or
// blank; nothing for any other text.
std::optional<std::uint64_t> wholeNumberIn(const String& text, std::uint64_t low, std::uint64_t high) {
    // The empty text needs its own test, because all_of is true for an empty range.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Since all characters are digits, from_chars reads to the end and can fail only by overflow:
    // a text of twenty nines does not fit 64 bits and comes back as an error, not as a wrapped
    // number. Leading zeros are accepted, so "0080" gives 80.
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || value < low || value > high) return std::nullopt;
    return value;
}

// The one port rule for every port field of the dialog: "1" and "65535" pass, while "0", "65536",
// "+80" and an empty field give nothing. Callers decide whether an empty field is allowed before
// they ask.
std::optional<std::uint64_t> portNumber(const String& text) { return wholeNumberIn(text, 1, 65535); }

// Switches are stored as 1 or 0 in the integer VALUE column, and loadSettings reads any value but
// 0 as on.
std::int64_t flag(bool value) { return value ? 1 : 0; }

// What an empty listen address stands for, and is stored and shown as.
const String allAddresses = "0.0.0.0";

} // namespace

// Turns typed degrees into the integer position units that are stored. Text that is no finite
// number becomes `fallbackDegrees`; the callers here pass 91 for a latitude and 181 for a
// longitude, one degree past the real range, so that unreadable text reaches their range check as
// a value no coordinate can have.
std::int64_t degreesTextToPosition(const String& text, double fallbackDegrees) {
    // A copy of the global settings with the point forced, so that "52.5" reads the same whatever
    // decimal sign the user's locale has.
    TFormatSettings format = FormatSettings;
    format.DecimalSeparator = '.';
    double degrees = 0;
    if (!TryStrToFloat(text, degrees, format) || !std::isfinite(degrees)) degrees = fallbackDegrees;
    // Far beyond any valid position; keeps the conversion to an integer defined.
    const double units = std::clamp(degrees * positionUnitsPerDegree, -1e15, 1e15);
    // The fraction of a unit is dropped toward zero on both sides of zero: 2.7 units become 2, and
    // -2.7 become -2.
    return static_cast<std::int64_t>(std::trunc(units));
}

// Judges the range before the order of the sides, so a box with a wild value gets the range
// message alone, marked outOfRange. If both pairs are inverted, one message names both. An empty
// result means the box is fine, and checkDestinations tests it as a condition.
FilterBoxProblem filterBoxProblem(const FilterBox& box) {
    if (std::llabs(box.latMin) > latitudeLimit || std::llabs(box.latMax) > latitudeLimit ||
        std::llabs(box.lonMin) > longitudeLimit || std::llabs(box.lonMax) > longitudeLimit)
        return {"Invalid filter Latitude or Longitude value!", true};
    String sides;
    if (box.latitudeInverted()) sides = "Latitude min is not below Latitude max";
    // The String around the second text is needed because the conditional gives a plain character
    // pointer, and two of those cannot be added.
    if (box.longitudeInverted())
        sides += (sides.empty() ? "" : ", ") + String("Longitude min is not below Longitude max");
    if (sides.empty()) return {};
    return {"Invalid filter box (" + sides + ")!"};
}

// The destructor clears this only when it points at the dialog being destroyed, so destroying
// another TfrmConfig does not disturb it.
TfrmConfig* frmConfig = nullptr;

// The conversion to the base class needs the full class definition; code that knows TfrmConfig
// only from a forward declaration can get its form through this function.
TCustomForm* AsForm(TfrmConfig* dialog) { return dialog; }

// Lists the capture devices in the order of their device numbers. A device whose query fails is
// left out, so a position in the result equals the device number only if every earlier query
// succeeded. Names have at most 31 characters, since szPname holds 32 with the ending zero.
std::vector<String> waveInputNames() {
    // The platform's capabilities record names no registry entry of its own, so every device is
    // listed under its product name.
    std::vector<String> names;
    const UINT count = waveInGetNumDevs();
    for (UINT device = 0; device < count; ++device) {
        WAVEINCAPSA caps{};
        if (waveInGetDevCapsA(device, &caps, sizeof caps) == MMSYSERR_NOERROR) names.emplace_back(caps.szPname);
    }
    return names;
}

// Uses the main window's settings file when that window exists, so both work on the same
// params.db. Otherwise the file name is appended directly to StationFolder(), which therefore has
// to end in a separator.
TfrmConfig::TfrmConfig(TComponent* owner)
    : TfrmConfig(owner, frmMain ? frmMain->paramsPath : StationFolder() + "params.db") {}

TfrmConfig::TfrmConfig(TComponent* owner, const String& paramsPath) : TfrmConfig(owner, paramsPath, Environment{}) {}

// The controls must exist before the two fill methods run, as these write into the combo boxes.
// The settings file is not opened here; that happens when the dialog is activated, or when OK is
// pressed without a load.
TfrmConfig::TfrmConfig(TComponent* owner, const String& paramsPath, Environment environment)
    : TForm(owner), paramsPath_(paramsPath), environment_(std::move(environment)) {
    numberFormat = FormatSettings;
    numberFormat.DecimalSeparator = '.';
    buildControls();
    fillSerialPorts();
    fillSoundInputs();
}

TfrmConfig::~TfrmConfig() {
    // The query was made on the database, so it has to go first. FormClose and loadSettings keep
    // the same order.
    query_.reset();
    database_.reset();
    if (frmConfig == this) frmConfig = nullptr;
}

// ---- Construction ----------------------------------------------------------------------------

void TfrmConfig::buildControls() {
    TFormLoadScope loading(this);
    SetName("frmConfig");
    SetCaption("AIS Quaymor Configuration");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    // Lets the form see keystrokes before the focused control does; without it FormKeyPress would
    // miss Escape while an edit field has the keyboard.
    SetKeyPreview(true);
    SetBounds(0, 0, 620, 520);
    OnActivate = [this](TObject* sender) { FormActivate(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    OnKeyPress = [this](TObject* sender, char& key) { FormKeyPress(sender, key); };

    // The pages take the upper 450 pixels and the button panel the next 40, so a change to one
    // height must be carried over to the panel's top.
    WcPageControl1 = makeControl<TWcPageControl>(this, this, "WcPageControl1", 0, 0, 612, 450);
    WcPageControl1->SetTabStyle(tsRoundCorners);
    input = makePage(this, WcPageControl1, "input", "Input");
    output = makePage(this, WcPageControl1, "output", "Output");
    gearth = makePage(this, WcPageControl1, "gearth", "Google Earth");
    miscellaneous = makePage(this, WcPageControl1, "miscellaneous", "Miscellaneous");
    WcPageControl1->SetActivePage(input);

    bottomPanel = makeControl<TPanel>(this, this, "bottomPanel", 0, 450, 612, 40);
    bottomPanel->SetCaption("");
    // OK has no modal result of its own, unlike Cancel: bntOKClick sets mrOk after a successful
    // save, and a result set here would close the dialog even when an entry was refused.
    bntOK = makeCaptioned<TButton>(this, bottomPanel, "bntOK", "OK", 440, 8, 75);
    bntOK->OnClick = [this](TObject* sender) { bntOKClick(sender); };
    btnCancel = makeCaptioned<TButton>(this, bottomPanel, "btnCancel", "Cancel", 525, 8, 75);
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetCancel(true);

    buildInputPage();
    buildOutputPage();
    buildGoogleEarthPage();
    buildMiscellaneousPage();
    // The first showing puts the keyboard in the first field; later ones return to the control
    // that last had it.
    SetActiveControl(edtRemoteIP);

    // Each destination's filter box and message mask live as text in invisible fields of the form,
    // for example edtLatMin3 and edtMsgFlags3 for row 3. loadSettings fills them and
    // checkDestinations reads them back, so they carry the filter values between the two.
    for (int row = 1; row <= destinationRowCount; ++row) {
        const String n = IntToStr(row);
        for (const char* prefix : {"edtLatMin", "edtLonMin", "edtLatMax", "edtLonMax"}) {
            auto* hidden = makeControl<TEdit>(this, this, prefix + n, 0, 0, 10, 21);
            hidden->SetTextProperty("0");
            hidden->SetVisible(false);
        }
        auto* mask = makeControl<TEdit>(this, this, "edtMsgFlags" + n, 0, 0, 10, 21);
        // 134217727 is 2 to the power 27 minus 1, a mask with its 27 lowest bits set. loadSettings
        // writes the same text into rows without a stored destination, so the two must be changed
        // together.
        mask->SetTextProperty("134217727");
        mask->SetVisible(false);
    }
}

void TfrmConfig::buildInputPage() {
    auto* modes = makeGroup(this, input, "grpMode", "Input mode", 8, 8, 140, 150);
    radModeTcp = makeCaptioned<TRadioButton>(this, modes, "radModeTcp", "TCP Client", 10, 20, 120);
    radModeTcpServer = makeCaptioned<TRadioButton>(this, modes, "radModeTcpServer", "TCP Server", 10, 45, 120);
    radModeUdp = makeCaptioned<TRadioButton>(this, modes, "radModeUdp", "UDP", 10, 70, 120);
    radModeSerial = makeCaptioned<TRadioButton>(this, modes, "radModeSerial", "Serial", 10, 95, 120);
    radModeSound = makeCaptioned<TRadioButton>(this, modes, "radModeSound", "Sound", 10, 120, 120);
    // Checked before the handlers are attached: setting a radio button can raise its click, and
    // boldModeGroup would then use group boxes that are created only further down.
    radModeTcp->SetChecked(true);
    radModeTcp->OnClick = [this](TObject* sender) { radModeTcpClick(sender); };
    radModeTcpServer->OnClick = [this](TObject* sender) { radModeTcpServerClick(sender); };
    radModeUdp->OnClick = [this](TObject* sender) { radModeUdpClick(sender); };
    radModeSerial->OnClick = [this](TObject* sender) { radModeSerialClick(sender); };
    radModeSound->OnClick = [this](TObject* sender) { radModeSoundClick(sender); };

    grpTCP = makeGroup(this, input, "grpTCP", "TCP Client", 160, 8, 420, 64);
    edtRemoteIP = makeEdit(this, grpTCP, "edtRemoteIP", "Remote host", "", 10, 16, 250);
    edtRemotePort = makeEdit(this, grpTCP, "edtRemotePort", "Remote port", "", 280, 16, 100);
    grpTCPServer = makeGroup(this, input, "grpTCPServer", "TCP Server", 160, 78, 420, 64);
    edtTcpListenIP = makeEdit(this, grpTCPServer, "edtTcpListenIP", "Listen IP", "", 10, 16, 250);
    edtTcpListenPort = makeEdit(this, grpTCPServer, "edtTcpListenPort", "Listen port", "", 280, 16, 100);
    grpUDP = makeGroup(this, input, "grpUDP", "UDP", 160, 148, 420, 64);
    edtListenIP = makeEdit(this, grpUDP, "edtListenIP", "Listen IP", "0.0.0.0", 10, 16, 250);
    edtLocalPort = makeEdit(this, grpUDP, "edtLocalPort", "Local port", "", 280, 16, 100);
    grpSerial = makeGroup(this, input, "grpSerial", "Serial", 160, 218, 420, 64);
    // These ports are placeholders for the time of building; fillSerialPorts replaces them before
    // the constructor ends.
    cboxComName = makeList(this, grpSerial, "cboxComName", "COM port", {}, -1, 10, 16);
    for (const String& port : designTimePorts()) cboxComName->Items()->Add(port);
    // Item 7, counted from 0, is 38400. loadSettings falls back to the same index for an unlisted
    // rate, so a rate inserted before it means changing both places.
    cboxBaudRate = makeList(this, grpSerial, "cboxBaudRate", "Baud rate",
                            {"110", "300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}, 7,
                            200, 16);
    grpSound = makeGroup(this, input, "grpSound", "Sound", 160, 288, 420, 64);
    cboxSoundDevice = makeList(this, grpSound, "cboxSoundDevice", "Sound input", {"WAVE_MAPPER"}, 0, 10, 16);
    // The order carries meaning: the item index is the channel number that is stored, 0 for Stereo
    // up to 3 for Right. Reordering the items would change what existing files mean.
    cboxSoundChannels =
        makeList(this, grpSound, "cboxSoundChannels", "Channels", {"Stereo", "Mono", "Left", "Right"}, 0, 200, 16);
    chkSoundLevels = makeCaptioned<TvCheckBox>(this, input, "chkSoundLevels", "Show Sound levels (calibration)", 160,
                                              362);
}

void TfrmConfig::buildOutputPage() {
    auto* group = makeGroup(this, output, "grpOutput", "UDP output ", 8, 8, 590, 409);
    makeLabel(this, group, "Downsampling interval ", 10, 20);
    TrackBar1 = makeTrack(this, group, "TrackBar1", 0, 120, 0, 130, 14);
    TrackBar1->OnChange = [this](TObject* sender) { TrackBar1Change(sender); };
    lblDst = makeLabel(this, group, "0 seconds", 340, 20);
    lblDst->SetName("lblDst");
    const char* note[] = {"Downsampling reduces AIS message rate for each AIS target (MMSI)",
                          "by forwarding a single message inside a predefined time window. ",
                          "For example, downsampling interval of 60 seconds provides only ",
                          "1 position report per minute for each vessel."};
    for (int line = 0; line < 4; ++line) makeLabel(this, group, note[line], 10, 50 + 14 * line)->SetWidth(560);
    // The first step is 60 and the others 130, which puts the headings at 10, 70, 200, 330 and
    // 460.
    int left = 10;
    for (const char* column : {"Enabled", "Destination IP", "Port", "Comment", "Filter"}) {
        makeLabel(this, group, column, left, 110);
        left += left == 10 ? 60 : 130;
    }
    // Row 1 starts at 110 + 22 = 132, and each row is 22 pixels below the last, one more than an
    // edit field's height. The row number at the end of each name is what rowEdit, rowCheckBox and
    // filterClick go by, so a renamed prefix has to be changed there too.
    for (int row = 1; row <= destinationRowCount; ++row) {
        const String n = IntToStr(row);
        const int top = 110 + 22 * row;
        makeControl<TCheckBox>(this, group, "chkClient" + n, 20, top, 17, 17);
        makeControl<TEdit>(this, group, "edtDstIP" + n, 70, top, 125, 21);
        makeControl<TEdit>(this, group, "edtDstPort" + n, 200, top, 55, 21);
        makeControl<TEdit>(this, group, "edtCmt" + n, 260, top, 190, 21);
        makeControl<TCheckBox>(this, group, "chkFilter" + n, 470, top, 17, 17);
        auto* button = makeCaptioned<TButton>(this, group, "btnFilter" + n, "...", 495, top, 25);
        // All rows share one handler; the sender's name tells it which row was pressed.
        button->OnClick = [this](TObject* sender) { filterClick(sender); };
    }
}

void TfrmConfig::buildGoogleEarthPage() {
    auto* http = makeGroup(this, gearth, "grpHttp", "HTTP Server configuration", 8, 8, 290, 120);
    chkEnableHttp = makeCaptioned<TCheckBox>(this, http, "chkEnableHttp", "Enable HTTP server", 10, 20);
    chkEnableHttp->SetChecked(true);
    edtHttpListenIP = makeEdit(this, http, "edtHttpListenIP", "Host", "0.0.0.0", 10, 42);
    edtHttpPort = makeEdit(this, http, "edtHttpPort", "Port", "7080", 150, 42, 80);
    chkOnlyLocalhost = makeCaptioned<TCheckBox>(this, http, "chkOnlyLocalhost", "Allow localhost only", 10, 95);

    auto* misc = makeGroup(this, gearth, "grpGearthMisc", "Miscellaneous", 306, 8, 290, 120);
    chkKMZ = makeCaptioned<TCheckBox>(this, misc, "chkKMZ", "Use ZIP compression ( Google KMZ )", 10, 20, 270);
    chkVesselsName = makeCaptioned<TCheckBox>(this, misc, "chkVesselsName",
                                              "Show vessel names ( recommended for Google Map )", 10, 45, 270);

    auto* exportGroup = makeGroup(this, gearth, "grpExport", "KML/KMZ export", 8, 134, 588, 190);
    WcPageControl2 = makeControl<TWcPageControl>(this, exportGroup, "WcPageControl2", 8, 16, 570, 165);
    General = makePage(this, WcPageControl2, "General", "General");
    ftpConfig = makePage(this, WcPageControl2, "ftpConfig", "FTP Settings");
    WcPageControl2->SetActivePage(General);
    chkEnableExport = makeCaptioned<TCheckBox>(this, General, "chkEnableExport", "Enable", 10, 10);
    // The handler keeps the FTP box usable only while export is on. loadSettings does the same by
    // itself, because setting a box to the state it already has raises no click.
    chkEnableExport->OnClick = [this](TObject* sender) { chkEnableExportClick(sender); };
    chkEnableFtp = makeCaptioned<TCheckBox>(this, General, "chkEnableFtp", "Enable FTP upload", 10, 32);
    makeLabel(this, General, "Export interval", 10, 62);
    kmlExportTrack = makeTrack(this, General, "kmlExportTrack", 1, 120, 1, 110, 56);
    kmlExportTrack->OnChange = [this](TObject* sender) { kmlExportTrackChange(sender); };
    lblKmlFileExport = makeLabel(this, General, "1 minutes", 320, 62);
    lblKmlFileExport->SetName("lblKmlFileExport");
    makeLabel(this, General, "The exported file is saved in the folder \"kml_export\" of the installation directory.",
              10, 100)->SetWidth(550);
    edtFtpHost = makeEdit(this, ftpConfig, "edtFtpHost", "Host", "", 10, 8, 200);
    edtFtpPort = makeEdit(this, ftpConfig, "edtFtpPort", "Port", "21", 230, 8, 60);
    edtFtpUser = makeEdit(this, ftpConfig, "edtFtpUser", "Username", "", 10, 52);
    edtFtpPass = makeEdit(this, ftpConfig, "edtFtpPass", "Password", "", 150, 52);
    // The asterisks change only what is drawn; Text() still gives the typed characters, which
    // loading and saving work with.
    edtFtpPass->SetPasswordChar('*');
    edtFtpRdir = makeEdit(this, ftpConfig, "edtFtpRdir", "Remote directory", "", 10, 96, 280);

    auto* purge = makeGroup(this, gearth, "grpPurge", "Delete old vessels", 8, 330, 588, 90);
    makeLabel(this, purge, "Expiration time", 10, 22);
    // Starts at 10 of 1 to 30, the same value that loadSettings shows when no time, or 0, is
    // stored.
    purgeSnapshotTrack = makeTrack(this, purge, "purgeSnapshotTrack", 1, 30, 10, 110, 16);
    purgeSnapshotTrack->OnChange = [this](TObject* sender) { purgeSnapshotTrackChange(sender); };
    lblPurgeSnapshotTime = makeLabel(this, purge, "10 minutes", 320, 22);
    lblPurgeSnapshotTime->SetName("lblPurgeSnapshotTime");
    makeLabel(this, purge, "Delete vessels with last packet timestamp older than the selected interval.", 10, 60)
        ->SetWidth(560);
}

void TfrmConfig::buildMiscellaneousPage() {
    auto* parameters = makeGroup(this, miscellaneous, "grpParameters", "Parameters", 8, 8, 588, 175);
    chkCloseToTray = makeCaptioned<TCheckBox>(this, parameters, "chkCloseToTray", "Minimize to system tray on close",
                                              10, 20);
    chkStartDown = makeCaptioned<TCheckBox>(this, parameters, "chkStartDown", "Start application minimized", 10, 45);
    chkAutoConnect = makeCaptioned<TCheckBox>(this, parameters, "chkAutoConnect", "Auto connect on startup", 10, 70);
    chkShowHint = makeCaptioned<TCheckBox>(this, parameters, "chkShowHint", "Show system tray hint", 10, 95);
    chkVDM = makeCaptioned<TCheckBox>(this, parameters, "chkVDM", "Dispatch VDM/VDO messages only", 10, 120);
    // This box and chkCC start checked because loadSettings leaves them alone when their rows are
    // absent, so a file without those rows shows both as on.
    chkVDM->SetChecked(true);
    chkCC = makeCaptioned<TCheckBox>(this, parameters, "chkCC", "Don't dispatch channel C", 10, 145);
    chkCC->SetChecked(true);

    auto* station = makeGroup(this, miscellaneous, "grpStation", "Station details", 8, 190, 588, 110);
    lblSite = makeEdit(this, station, "lblSite", "Station name", "", 10, 20, 300);
    edtLat = makeEdit(this, station, "edtLat", "Latitude (deg.)", "", 10, 62);
    edtLon = makeEdit(this, station, "edtLon", "Longitude (deg.)", "", 150, 62);
}

// The machine's serial ports, read again at each showing so that a receiver plugged in since is
// offered; the design-time ports when the machine lists none.
void TfrmConfig::fillSerialPorts() {
    // Ports are collected in a separate list first, so that a registry error halfway can be undone
    // before the combo box is touched.
    auto ports = std::make_unique<TStringList>();
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    try {
        // Under this key a value's name is the device and its data is the port name, which is why
        // every name is read once more with ReadString. Passing false keeps OpenKey from creating
        // the key.
        if (registry.KeyExists("HARDWARE\\DEVICEMAP\\SERIALCOMM") &&
            registry.OpenKey("HARDWARE\\DEVICEMAP\\SERIALCOMM", false)) {
            TStringList names;
            registry.GetValueNames(&names);
            for (int i = 0; i < names.Count(); ++i) ports->Add(registry.ReadString(names.Strings(i)));
            registry.CloseKey();
        }
    } catch (const ERegistryException&) {
        // An unreadable key lists nothing.
        ports->Clear();
    }
    if (ports->Count() == 0) {
        for (const String& port : designTimePorts()) ports->Add(port);
    } else {
        // The sort goes by text, which puts COM10 before COM2. The design-time ports are already
        // in numeric order and are left unsorted.
        ports->Sort();
    }
    // The whole list is replaced, including an item that showStoredPort may have added.
    // unlistedPort_ must be forgotten with it; otherwise the next showStoredPort could delete a
    // port of that name that is now really listed.
    cboxComName->Items()->Assign(ports.get());
    cboxComName->SetItemIndex(-1);
    unlistedPort_.clear();
}

// Selects the stored port, adding it if the machine does not list it. The extra item from an
// earlier call is removed first, so that repeated loads do not pile up ports that are not there.
void TfrmConfig::showStoredPort(const String& stored) {
    if (!unlistedPort_.empty()) {
        const int previous = cboxComName->Items()->IndexOf(unlistedPort_);
        if (previous >= 0) cboxComName->Items()->Delete(previous);
        unlistedPort_.clear();
    }
    if (selectItem(cboxComName, stored)) return;
    // With nothing stored the first listed port is preselected; the list has one, as
    // fillSerialPorts does not leave it empty.
    if (stored.empty()) {
        cboxComName->SetItemIndex(0);
        return;
    }
    // A receiver unplugged for the moment, or a device the list does not look for, is still the
    // station's port: it is offered and stays chosen unless the operator picks another.
    unlistedPort_ = stored;
    // Add returns the new item's index, so the port is added and chosen in one step.
    cboxComName->SetItemIndex(cboxComName->Items()->Add(stored));
}

// The sound inputs after the system's default, read again at each showing as the serial ports
// are, so that a sound card plugged in since is offered.
void TfrmConfig::fillSoundInputs() {
    // WAVE_MAPPER is added first, so item 0 is the system's default, and loadSettings can fall
    // back to index 0 when the stored device is gone.
    TStringList names;
    names.Add("WAVE_MAPPER");
    // The source of names is a replaceable function and may be unset; then the default is the only
    // choice.
    if (environment_.soundInputNames)
        for (const String& name : environment_.soundInputNames()) names.Add(name);
    cboxSoundDevice->Items()->Assign(names);
    cboxSoundDevice->SetItemIndex(0);
}

// ---- Small handlers ----------------------------------------------------------------------------

void TfrmConfig::FormActivate(TObject*) {
    // Read again at every activation, so that a change of the global format settings reaches a
    // dialog that was built earlier.
    numberFormat = FormatSettings;
    numberFormat.DecimalSeparator = '.';
    // The database exists from the load until the close, so its absence marks a new showing.
    if (database_) return;
    // The lists are refilled before the load because loadSettings selects its stored port and
    // device among their items; a refill afterwards would lose both choices. Coming back from
    // another window does not get here, so entries not yet saved survive it.
    fillSerialPorts();
    fillSoundInputs();
    loadSettings();
}

// Releasing the database also arms the next activation: FormActivate takes a missing database as
// the sign to load again, which discards entries that were cancelled.
void TfrmConfig::FormClose(TObject*, TCloseAction&) {
    query_.reset();
    database_.reset();
}

void TfrmConfig::FormKeyPress(TObject*, char& Key) {
    // 27 is Escape. It goes through the Cancel button, so key and button end the dialog in the
    // same way.
    if (Key == 27) btnCancel->Click();
}

// Sets the style of all five groups, not just the chosen one, so the group of the previous mode
// loses its bold face. This is only a visual hint: the other groups stay editable, and
// checkInputPage still checks and stores what they contain.
void TfrmConfig::boldModeGroup(TGroupBox* chosen) {
    for (TGroupBox* group : {grpTCP, grpTCPServer, grpUDP, grpSerial, grpSound})
        group->Font()->SetStyle(group == chosen ? TFontStyles{fsBold} : TFontStyles{});
}

void TfrmConfig::radModeTcpClick(TObject*) { boldModeGroup(grpTCP); }
void TfrmConfig::radModeTcpServerClick(TObject*) { boldModeGroup(grpTCPServer); }
void TfrmConfig::radModeUdpClick(TObject*) { boldModeGroup(grpUDP); }
void TfrmConfig::radModeSerialClick(TObject*) { boldModeGroup(grpSerial); }
void TfrmConfig::radModeSoundClick(TObject*) { boldModeGroup(grpSound); }

void TfrmConfig::TrackBar1Change(TObject*) { lblDst->SetCaption(IntToStr(TrackBar1->Position()) + " seconds"); }

void TfrmConfig::purgeSnapshotTrackChange(TObject*) {
    lblPurgeSnapshotTime->SetCaption(IntToStr(purgeSnapshotTrack->Position()) + " minutes");
}

void TfrmConfig::kmlExportTrackChange(TObject*) {
    lblKmlFileExport->SetCaption(IntToStr(kmlExportTrack->Position()) + " minutes");
}

// Disabling only greys the FTP box. Its check mark stays and is saved as ENABLE_FTP, so switching
// export on again brings the earlier choice back.
void TfrmConfig::chkEnableExportClick(TObject*) { chkEnableFtp->SetEnabled(chkEnableExport->Checked()); }

void TfrmConfig::filterClick(TObject* Sender) {
    auto* button = dynamic_cast<TComponent*>(Sender);
    if (!button || !frmFilter) return;
    const String prefix = "btnFilter";
    const String name = button->Name();
    std::int32_t row = 0;
    // The row is what follows the prefix: "btnFilter12" gives 12. The length is tested first
    // because substr throws when its start lies past the end of the text. A name without a number
    // gives row 0.
    if (name.size() < prefix.size() || !TryStrToInt(name.substr(prefix.size()), row)) row = 0;
    // The filter dialog must be told the row before it is shown, since ShowModal does not return
    // until it is closed.
    frmFilter->takeDestination(row);
    frmFilter->ShowModal();
}

// Gives null when no component has that name or it is of another type. The callers here use the
// result unchecked, so they must pass a prefix that buildControls or buildOutputPage created and a
// row from 1 to destinationRowCount. The same goes for rowCheckBox.
TEdit* TfrmConfig::rowEdit(const String& prefix, int row) const {
    return dynamic_cast<TEdit*>(FindComponent(prefix + IntToStr(row)));
}

TCheckBox* TfrmConfig::rowCheckBox(const String& prefix, int row) const {
    return dynamic_cast<TCheckBox*>(FindComponent(prefix + IntToStr(row)));
}

// ---- Load ----------------------------------------------------------------------------------------

bool TfrmConfig::selectRow(const String& sql) {
    // Runs the query and steps to its first row; false means there is none. The columns are read
    // through query_ afterwards, and have to be read before the next call, which closes this
    // result.
    sqlText_ = sql;
    query_->close_result();
    query_->get_result(sqlText_);
    return query_->next_row();
}

void TfrmConfig::loadSettings() {
    // The old query goes before the database it was made on is replaced.
    query_.reset();
    database_ = std::make_unique<Database>(paramsPath_, nullptr);
    const bool connected = database_->is_connected();
    // A failed connection is reported but does not end the load; only the check of the tables
    // below is skipped.
    if (!connected) ShowMessage(settingsFileNotAccessibleText(*database_));
    query_ = std::make_unique<Query>(*database_);
    // A file without a table or a column that the dialog reads would show as empty rows, as the
    // station would read it: the operator is told as the station tells it, and nothing is shown.
    if (connected) {
        // The dialog reads one column more than the station's list names, so it is added before
        // the check; a file lacking only that column would otherwise pass.
        std::vector<TSettingsTable> tables = stationSettingsTables();
        for (TSettingsTable& table : tables)
            if (table.name == "users") table.columns.push_back("NAME"); // the destinations' comments
        // After this return the database stays open, so merely activating the dialog again does
        // not repeat the message; the next attempt comes after a close.
        if (const String problem = settingsFileProblem(*query_, tables); !problem.empty()) {
            ShowMessage("Configuration file <" + paramsPath_ + "> not usable: " + problem + ".");
            return;
        }
    }

    auto endpoint = [this](const char* name, TEdit* host, TEdit* port) {
        selectRow(String("SELECT IP,PORT FROM netconfig WHERE NAME='") + name + "'");
        host->SetTextProperty(query_->get_text("IP"));
        port->SetTextProperty(query_->get_text("PORT"));
    };
    endpoint("TCP_CONFIG", edtRemoteIP, edtRemotePort);
    endpoint("TCP_SERVER_CONFIG", edtTcpListenIP, edtTcpListenPort);
    endpoint("UDP_CONFIG", edtListenIP, edtLocalPort);

    // The netconfig columns serve several purposes: for SERIAL_CONFIG, IP holds the port's name
    // and PORT the baud rate; for SOUND_CONFIG, IP holds the device name and PORT a combined
    // number.
    selectRow("SELECT IP,PORT FROM netconfig WHERE NAME='SERIAL_CONFIG'");
    showStoredPort(query_->get_text("IP"));
    if (!selectItem(cboxBaudRate, query_->get_text("PORT"))) cboxBaudRate->SetItemIndex(7);

    selectRow("SELECT IP,PORT FROM netconfig WHERE NAME='SOUND_CONFIG'");
    if (!selectItem(cboxSoundDevice, query_->get_text("IP"))) cboxSoundDevice->SetItemIndex(0);
    // The number is the channel plus 10 when levels are shown: 12 means levels on and channel 2,
    // Left. With 17 the channel is 7, which the list cannot show, so nothing is selected and
    // storedSoundChannel_ keeps the 7; saving unchanged then writes 10 + 7 = 17 again.
    const std::uint32_t sound = query_->get_uint("PORT");
    chkSoundLevels->SetChecked(sound >= 10);
    storedSoundChannel_ = sound % 10;
    cboxSoundChannels->SetItemIndex(sound % 10 < 4 ? static_cast<int>(sound % 10) : -1);

    selectRow("SELECT PORT FROM netconfig WHERE NAME='MODE_CONFIG'");
    // The numbers match those that checkInputPage writes; 1, a missing mode and unknown ones fall
    // to TCP client. The bold face is set here as well because a radio button that is already
    // checked, as TCP client is from construction, raises no click.
    switch (query_->get_uint("PORT")) {
    case 2: radModeUdp->SetChecked(true); grpUDP->Font()->SetStyle({fsBold}); break;
    case 3: radModeSerial->SetChecked(true); grpSerial->Font()->SetStyle({fsBold}); break;
    case 4: radModeTcpServer->SetChecked(true); grpTCPServer->Font()->SetStyle({fsBold}); break;
    case 5: radModeSound->SetChecked(true); grpSound->Font()->SetStyle({fsBold}); break;
    default: radModeTcp->SetChecked(true); grpTCP->Font()->SetStyle({fsBold}); break;
    }

    selectRow("SELECT IP,PORT FROM netconfig WHERE NAME='HTTP_CONFIG'");
    edtHttpPort->SetTextProperty(query_->get_text("PORT"));
    edtHttpListenIP->SetTextProperty(query_->get_text("IP"));

    // The first part of the pair tells a missing row from a stored 0, which matters to settings
    // whose default is not 0.
    auto value = [this](const char* key) {
        const bool found = selectRow(String("SELECT VALUE FROM misc WHERE NAME='") + key + "'");
        return std::make_pair(found, query_->get_uint("VALUE"));
    };
    // DESC is an SQL keyword, so the column name must stand in brackets.
    auto text = [this](const char* key) {
        const bool found = selectRow(String("SELECT [DESC] FROM misc WHERE NAME='") + key + "'");
        return std::make_pair(found, query_->get_text("DESC"));
    };
    auto check = [&](const char* key, TCheckBox* box) { box->SetChecked(value(key).second != 0); };

    check("HTTP_ENABLED", chkEnableHttp);
    check("HTTP_ONLY_LOCALHOST", chkOnlyLocalhost);
    const std::uint32_t purge = value("PURGE_SNAPSHOT").second;
    // The cap comes before the narrowing to int: 3000000000 fits an unsigned 32-bit number but not
    // an int. The capped value is still far above 30, and the track bar brings it down to its own
    // maximum.
    purgeSnapshotTrack->SetPosition(purge == 0 ? 10 : static_cast<int>(std::min<std::uint32_t>(purge, 1000000)));
    check("USE_KMZ", chkKMZ);
    check("EXPORT_KML", chkEnableExport);
    chkEnableFtp->SetEnabled(chkEnableExport->Checked());
    kmlExportTrack->SetPosition(static_cast<int>(std::min<std::uint32_t>(value("EXPORT_KML_INTERVAL").second, 1000000)));
    check("SHOW_VESSELS_NAME", chkVesselsName);
    lblSite->SetTextProperty(text("SITE_NAME").second);
    check("ENABLE_FTP", chkEnableFtp);
    edtFtpHost->SetTextProperty(text("FTP_HOST").second);
    // A missing row shows the default 21, while a stored empty text stays empty, because an empty
    // port is a valid entry when saving.
    const auto ftpPort = text("FTP_PORT");
    edtFtpPort->SetTextProperty(ftpPort.first ? ftpPort.second : "21");
    edtFtpUser->SetTextProperty(text("FTP_USER").second);
    edtFtpPass->SetTextProperty(text("FTP_PASS").second);
    edtFtpRdir->SetTextProperty(text("FTP_RDIR").second);
    check("CLOSE_TO_TRAY", chkCloseToTray);
    check("START_DOWN", chkStartDown);
    check("AUTO_CONNECT", chkAutoConnect);
    check("SHOW_HINT", chkShowHint);
    if (const auto vdm = value("VDM_ONLY"); vdm.first) chkVDM->SetChecked(vdm.second != 0);
    // A stored 1 means that the box "Don't dispatch channel C" is ticked, so the value says that
    // channel C is held back, not that it is sent.
    if (const auto cc = value("CHANNEL_C"); cc.first) chkCC->SetChecked(cc.second != 0);
    if (selectRow("SELECT VALUE FROM misc WHERE NAME='STATION_LAT'"))
        edtLat->SetTextProperty(formatDegrees("%09.06f", query_->get_int("VALUE")));
    if (selectRow("SELECT VALUE FROM misc WHERE NAME='STATION_LON'"))
        edtLon->SetTextProperty(formatDegrees("%010.06f", query_->get_int("VALUE")));
    query_->close_result();

    // Every row is reset before the stored ones are read, since the file may hold fewer
    // destinations than the dialog showed last time; leftovers would look stored and be written
    // back at the next OK.
    for (int row = 1; row <= destinationRowCount; ++row) {
        rowCheckBox("chkClient", row)->SetChecked(false);
        rowCheckBox("chkFilter", row)->SetChecked(false);
        for (const char* prefix : {"edtLatMin", "edtLonMin", "edtLatMax", "edtLonMax"})
            rowEdit(prefix, row)->SetTextProperty("0");
        rowEdit("edtMsgFlags", row)->SetTextProperty("134217727");
        for (const char* prefix : {"edtDstIP", "edtDstPort", "edtCmt"}) rowEdit(prefix, row)->SetTextProperty("");
    }

    sqlText_ = "SELECT * FROM users LIMIT 0," + IntToStr(destinationRowCount);
    if (!query_->get_result(sqlText_)) {
        ShowMessage(query_->last_error());
        return;
    }
    // Stored destinations fill the dialog's rows from the top in the order the query returns them;
    // reading stops at whichever ends first, the rows or the data.
    for (int row = 1; row <= destinationRowCount && query_->next_row(); ++row) {
        // ACTIVE packs two switches: bit 1 for enabled and bit 2 for the filter. A 3 ticks both,
        // while a 2 keeps the filter ticked on a destination that is switched off.
        const std::uint32_t active = query_->get_uint("ACTIVE");
        rowCheckBox("chkClient", row)->SetChecked((active & 1) != 0);
        rowCheckBox("chkFilter", row)->SetChecked((active & 2) != 0);
        rowEdit("edtLatMin", row)->SetTextProperty(formatDegrees("%07.04f", query_->get_int("LAT1")));
        rowEdit("edtLonMin", row)->SetTextProperty(formatDegrees("%08.04f", query_->get_int("LON1")));
        rowEdit("edtLatMax", row)->SetTextProperty(formatDegrees("%07.04f", query_->get_int("LAT2")));
        rowEdit("edtLonMax", row)->SetTextProperty(formatDegrees("%08.04f", query_->get_int("LON2")));
        rowEdit("edtMsgFlags", row)->SetTextProperty(UIntToStr(query_->get_uint("MSG_FLAGS")));
        rowEdit("edtDstIP", row)->SetTextProperty(query_->get_text("USERIP"));
        rowEdit("edtDstPort", row)->SetTextProperty(query_->get_text("UDPPORT"));
        rowEdit("edtCmt", row)->SetTextProperty(query_->get_text("NAME"));
        // One slider stands for all destinations. Saving writes its position into every row, so
        // setting it once per row read normally gives the same value each time; if the rows
        // differ, the last one read counts.
        TrackBar1->SetPosition(query_->get_int("DST"));
    }
    query_->close_result();
}

// ---- Save ----------------------------------------------------------------------------------------

void TfrmConfig::refuse(const String& message) {
    // Only records the refusal and lets the caller go on, so one press of OK reports the problems
    // of all pages. Whatever was queued before or after is dropped in bntOKClick.
    ShowMessage(message);
    entriesValid_ = false;
}

// Checks the port before the host and stops at the first problem, so one endpoint gives at most
// one message and no needless name lookup. On success the write is only queued. `row` is joined
// into the SQL and must be a fixed name from the code; what the operator typed goes in through the
// placeholders.
void TfrmConfig::checkEndpoint(const char* row, const String& host, TEdit* port, const String& portMessage,
                               const String& hostMessage) {
    const auto number = portNumber(port->Text());
    if (!number) return refuse(portMessage);
    if (!environment_.resolveHost(host)) return refuse(hostMessage);
    statements_.push_back({String("REPLACE INTO netconfig (NAME,IP,PORT) VALUES ('") + row + "',?,?)",
                           {host, static_cast<std::int64_t>(*number)}});
}

void TfrmConfig::checkInputPage() {
    // An endpoint is checked when its mode is chosen or either field has text. Left blank in
    // another mode it is skipped, and its stored row stays as it was.
    if (!edtRemoteIP->Text().empty() || !edtRemotePort->Text().empty() || radModeTcp->Checked())
        checkEndpoint("TCP_CONFIG", edtRemoteIP->Text(), edtRemotePort, "Invalid input source TCP port!",
                      "Invalid input source TCP host!");
    if (!edtTcpListenIP->Text().empty() || !edtTcpListenPort->Text().empty() || radModeTcpServer->Checked())
        checkEndpoint("TCP_SERVER_CONFIG", listenAddress(edtTcpListenIP), edtTcpListenPort,
                      "Invalid input source TCP server port!", "Invalid input source TCP server host!");
    if (!edtLocalPort->Text().empty() || radModeUdp->Checked())
        checkEndpoint("UDP_CONFIG", listenAddress(edtListenIP), edtLocalPort, "Invalid local UDP port!",
                      "Invalid local UDP host!");
    if (!edtHttpPort->Text().empty())
        checkEndpoint("HTTP_CONFIG", listenAddress(edtHttpListenIP), edtHttpPort, "Invalid HTTP server local port!",
                      "Invalid HTTP server local host!");

    // The upper limit, 2147483647, is the largest signed 32-bit number. A list without a selection
    // gives an empty text and is refused as well.
    if (const auto baud = wholeNumberIn(cboxBaudRate->Text(), 1, 0x7FFFFFFF))
        statements_.push_back({"REPLACE INTO netconfig (NAME,IP,PORT) VALUES ('SERIAL_CONFIG',?,?)",
                               {cboxComName->Text(), static_cast<std::int64_t>(*baud)}});
    else
        refuse("Invalid serial port baud rate!");
    // A stored channel that the list cannot show stays as it was.
    const int chosenChannel = cboxSoundChannels->ItemIndex();
    // The index is the channel number itself: Left with levels shown gives 10 + 2 = 12, the
    // reverse of the split in loadSettings.
    const std::int64_t channel = chosenChannel >= 0 ? chosenChannel : storedSoundChannel_;
    statements_.push_back({"REPLACE INTO netconfig (NAME,IP,PORT) VALUES ('SOUND_CONFIG',?,?)",
                           {cboxSoundDevice->Text(), (chkSoundLevels->Checked() ? 10 : 0) + channel}});

    // Serial is the remaining case and gets 3. Each number must agree with the switch in
    // loadSettings, or the dialog would reopen in another mode than the one saved.
    const std::int64_t mode = radModeTcp->Checked()         ? 1
                              : radModeUdp->Checked()       ? 2
                              : radModeTcpServer->Checked() ? 4
                              : radModeSound->Checked()     ? 5
                                                            : 3;
    statements_.push_back({"REPLACE INTO netconfig (NAME,PORT) VALUES ('MODE_CONFIG',?)", {mode}});
}

void TfrmConfig::checkSwitchesAndTexts() {
    // Both helpers only queue. The keys come from the code and are joined into the SQL, while the
    // values are bound, so an apostrophe in a station name does no harm to the statement.
    auto number = [this](const char* key, std::int64_t value) {
        statements_.push_back({String("REPLACE INTO misc (NAME,VALUE) VALUES ('") + key + "',?)", {value}});
    };
    auto text = [this](const char* key, TEdit* edit) {
        statements_.push_back({String("REPLACE INTO misc ([NAME],[DESC]) VALUES ('") + key + "',?)", {edit->Text()}});
    };
    number("HTTP_ENABLED", flag(chkEnableHttp->Checked()));
    number("HTTP_ONLY_LOCALHOST", flag(chkOnlyLocalhost->Checked()));
    number("PURGE_SNAPSHOT", purgeSnapshotTrack->Position());
    number("USE_KMZ", flag(chkKMZ->Checked()));
    number("EXPORT_KML", flag(chkEnableExport->Checked()));
    number("EXPORT_KML_INTERVAL", kmlExportTrack->Position());
    number("SHOW_VESSELS_NAME", flag(chkVesselsName->Checked()));
    text("SITE_NAME", lblSite);
    number("ENABLE_FTP", flag(chkEnableFtp->Checked()));
    text("FTP_HOST", edtFtpHost);
    // The station reads the FTP port as a 16-bit number; an empty one means none.
    if (edtFtpPort->Text().empty() || portNumber(edtFtpPort->Text()))
        text("FTP_PORT", edtFtpPort);
    else
        refuse("Invalid FTP port!");
    text("FTP_USER", edtFtpUser);
    text("FTP_PASS", edtFtpPass);
    text("FTP_RDIR", edtFtpRdir);
    number("AUTO_CONNECT", flag(chkAutoConnect->Checked()));
    number("CLOSE_TO_TRAY", flag(chkCloseToTray->Checked()));
    number("START_DOWN", flag(chkStartDown->Checked()));
    number("SHOW_HINT", flag(chkShowHint->Checked()));
    number("VDM_ONLY", flag(chkVDM->Checked()));
    number("CHANNEL_C", flag(chkCC->Checked()));

    // With both fields empty nothing is queued, so a position stored earlier remains. With one
    // empty, its fallback stands in: latitude "52.5" and a blank longitude give 181 degrees for
    // the latter, and the pair is refused together.
    if (!edtLat->Text().empty() || !edtLon->Text().empty()) {
        const std::int64_t latitude = degreesTextToPosition(edtLat->Text(), 91);
        const std::int64_t longitude = degreesTextToPosition(edtLon->Text(), 181);
        if (std::llabs(latitude) > latitudeLimit || std::llabs(longitude) > longitudeLimit) {
            refuse("Invalid Latitude or Longitude value!");
        } else {
            number("STATION_LAT", latitude);
            number("STATION_LON", longitude);
        }
    }
}

void TfrmConfig::checkDestinations() {
    // The rows are stored anew, in the dialog's order and without gaps.
    statements_.push_back({"DELETE FROM users", {}});
    for (int row = 1; row <= destinationRowCount; ++row) {
        const bool enabled = rowCheckBox("chkClient", row)->Checked();
        // Builds the same bits that loadSettings takes apart: enabled with a filter is 1 + 2 = 3.
        const std::int64_t active = (enabled ? 1 : 0) + (rowCheckBox("chkFilter", row)->Checked() ? 2 : 0);
        const String ip = rowEdit("edtDstIP", row)->Text();
        const String port = rowEdit("edtDstPort", row)->Text();
        const String comment = rowEdit("edtCmt", row)->Text();
        // A row counts as unused when address, port and comment are all empty, whatever its boxes
        // say. A row with only a comment goes on and is refused for its missing port.
        if (ip.empty() && port.empty() && comment.empty()) continue;
        const auto portValue = portNumber(port);
        // An enabled destination without an address would only fail once forwarding starts.
        if (!portValue || (enabled && ip.empty()) || !environment_.resolveHost(ip)) {
            refuse("Invalid destination!" + ip + ":" + port);
            continue;
        }
        // The box is checked even when the row's filter is not ticked, since its values are stored
        // either way.
        FilterBox box;
        box.latMin = degreesTextToPosition(rowEdit("edtLatMin", row)->Text(), 91);
        box.lonMin = degreesTextToPosition(rowEdit("edtLonMin", row)->Text(), 181);
        box.latMax = degreesTextToPosition(rowEdit("edtLatMax", row)->Text(), 91);
        box.lonMax = degreesTextToPosition(rowEdit("edtLonMax", row)->Text(), 181);
        if (const FilterBoxProblem problem = filterBoxProblem(box)) {
            // A box that would pass no position names its destination, as the row's other refusals do.
            refuse(problem.outOfRange ? problem.message : problem.message + ip + ":" + port);
            continue;
        }
        // The mask may use all 32 bits, and 0 is accepted; 4294967295 is the largest entry. It is
        // held in 64 bits on its way to the database, so the top bit does not turn it negative.
        const auto mask = wholeNumberIn(rowEdit("edtMsgFlags", row)->Text(), 0, 0xFFFFFFFF);
        if (!mask) {
            refuse("Invalid message type mask!" + ip + ":" + port);
            continue;
        }
        // The ten values are matched to the columns by position alone, so a change to the column
        // list needs the same change in the value list.
        statements_.push_back({"INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST,LAT1,LON1,LAT2,LON2,MSG_FLAGS) "
                               "VALUES (?,?,?,?,?,?,?,?,?,?)",
                               {ip, static_cast<std::int64_t>(*portValue), active, comment,
                                static_cast<std::int64_t>(TrackBar1->Position()), box.latMin, box.lonMin, box.latMax,
                                box.lonMax, static_cast<std::int64_t>(*mask)}});
    }
}

// Only the stored value is replaced; the field itself stays empty until bntOKClick fills it in
// after a successful save.
String TfrmConfig::listenAddress(TEdit* edit) { return edit->Text().empty() ? allAddresses : edit->Text(); }

bool TfrmConfig::storeInOneTransaction() {
    // The reason is read before the rollback, because running another statement may replace the
    // query's last error.
    auto failed = [this] {
        // Without a connection there is no database text to show.
        String reason = query_->last_error();
        if (reason.empty()) reason = settingsFileNotAccessibleText(*database_);
        query_->execute("rollback");
        ShowMessage(reason);
        return false;
    };
    if (!query_->execute("begin")) return failed();
    // The queue runs in order, which the destinations depend on: the DELETE was queued before
    // their INSERTs. If any statement fails, the rollback brings the deleted rows back.
    for (const Statement& statement : statements_)
        if (!query_->execute(statement.sql, statement.values)) return failed();
    if (!query_->execute("commit")) return failed();
    return true;
}

void TfrmConfig::bntOKClick(TObject*) {
    // The dialog may be pressed without a showing that loaded (a test, or a load that failed).
    if (!database_) {
        // This opens the file for writing without loading it, so what gets saved is what the
        // fields hold at that moment.
        database_ = std::make_unique<Database>(paramsPath_, nullptr);
        query_ = std::make_unique<Query>(*database_);
    }
    // Ends any read still open on this query before the transaction begins.
    query_->close_result();

    // Every entry is checked before anything is written, so that a refused entry leaves params.db
    // exactly as it was; each refused entry shows its own message.
    statements_.clear();
    entriesValid_ = true;
    // The order of the three checks is also the order of the messages and of the queued
    // statements.
    checkInputPage();
    checkSwitchesAndTexts();
    checkDestinations();
    // The && keeps the transaction from starting at all once any entry has been refused.
    const bool stored = entriesValid_ && storeInOneTransaction();
    statements_.clear();
    // Without a modal result the dialog stays open with every entry in place, so the operator can
    // correct it and press OK again; that press starts with an empty queue.
    if (!stored) return;

    // Done only after the save, so the fields match what listenAddress stored and a refused
    // attempt leaves them as typed.
    for (TEdit* listen : {edtTcpListenIP, edtListenIP, edtHttpListenIP})
        if (listen->Text().empty()) listen->SetTextProperty(allAddresses);
    SetModalResult(mrOk);
}
