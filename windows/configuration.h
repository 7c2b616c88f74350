#pragma once
// The station's settings dialog: shows params.db in its controls each time it is shown and, on
// OK, checks every entry and then writes them all back inside one transaction, or nothing when an
// entry is refused or a statement fails. It is the only writer of params.db; the main window
// reloads the file after the dialog closes.
//
// Threads: the user-interface thread only.

#include "components/WcTabs.h"
#include "core/database.h"
#include "core/filterbox.h"
#include "platform/shell/Resolver.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/controls/vCheckBox.h"
#include "windows/dialogs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Positions are held in 1/600000 degree (1/10000 minute).
constexpr std::int64_t positionUnitsPerDegree = 600000;
constexpr std::int64_t latitudeLimit = 54000000;   // 90 degrees
constexpr std::int64_t longitudeLimit = 108000000; // 180 degrees

// A text in degrees ("." as the decimal separator) as a position, truncated toward zero;
// `fallbackDegrees` when the text is not a number.
std::int64_t degreesTextToPosition(const String& text, double fallbackDegrees);

// Why an area box is refused: the message that says so, empty when the box is acceptable. Each
// value must lie within its range and, unless the box is the all-zero "no box", each minimum below
// its maximum: any other box would pass no position.
struct FilterBoxProblem {
    String message;
    // A value out of its range: a refusal that concerns the value itself, not its destination.
    bool outOfRange = false;
    explicit operator bool() const { return !message.empty(); }
};
FilterBoxProblem filterBoxProblem(const FilterBox& box);

// The number of destination rows of the dialog.
constexpr int destinationRowCount = 12;

// The names of the wave-input devices in device order, each at most 31 characters; a device whose
// capabilities cannot be read is left out.
std::vector<String> waveInputNames();

class TfrmConfig : public TForm {
public:
    // What the dialog asks of the machine, replaceable for tests.
    struct Environment {
        // Whether a host text resolves.
        shell::HostResolver resolveHost = shell::hostResolves;
        // The wave-input devices' names in device order.
        std::function<std::vector<String>()> soundInputNames = waveInputNames;
    };

    // Builds the controls, then fills the serial port list and the sound input list, which are
    // filled again at each showing for devices plugged in since. Without a path the dialog edits
    // the station's params.db: the main window's, else the one beside the program.
    explicit TfrmConfig(TComponent* owner);
    TfrmConfig(TComponent* owner, const String& paramsPath);
    TfrmConfig(TComponent* owner, const String& paramsPath, Environment environment);
    ~TfrmConfig() override;

    // The first activation after the dialog was shown loads params.db into the controls.
    void FormActivate(TObject* Sender);
    // Frees the Query, then the Database; the next showing opens them again.
    void FormClose(TObject* Sender, TCloseAction& Action);
    // Esc presses Cancel.
    void FormKeyPress(TObject* Sender, char& Key);
    void radModeTcpClick(TObject* Sender);
    void radModeTcpServerClick(TObject* Sender);
    void radModeUdpClick(TObject* Sender);
    void radModeSerialClick(TObject* Sender);
    void radModeSoundClick(TObject* Sender);
    void TrackBar1Change(TObject* Sender);
    void purgeSnapshotTrackChange(TObject* Sender);
    void kmlExportTrackChange(TObject* Sender);
    void chkEnableExportClick(TObject* Sender);
    // Opens the filter dialog (frmFilter) for the row of the pressed "..." button.
    void filterClick(TObject* Sender);
    // Checks and saves; closes the dialog when nothing failed.
    void bntOKClick(TObject* Sender);

    // Reads params.db into the controls (done by the first activation of each showing).
    void loadSettings();

    // A control of destination row `row` by its prefix, such as rowEdit("edtDstIP", 3).
    TEdit* rowEdit(const String& prefix, int row) const;
    TCheckBox* rowCheckBox(const String& prefix, int row) const;

    TWcPageControl* WcPageControl1;
    TWcTabSheet* input;
    TWcTabSheet* output;
    TWcTabSheet* gearth;
    TWcTabSheet* miscellaneous;
    TWcPageControl* WcPageControl2;
    TWcTabSheet* General;
    TWcTabSheet* ftpConfig;
    TPanel* bottomPanel;
    TButton* bntOK;
    TButton* btnCancel;

    TRadioButton* radModeTcp;
    TRadioButton* radModeTcpServer;
    TRadioButton* radModeUdp;
    TRadioButton* radModeSerial;
    TRadioButton* radModeSound;
    TGroupBox* grpTCP;
    TEdit* edtRemoteIP;
    TEdit* edtRemotePort;
    TGroupBox* grpTCPServer;
    TEdit* edtTcpListenIP;
    TEdit* edtTcpListenPort;
    TGroupBox* grpUDP;
    TEdit* edtListenIP;
    TEdit* edtLocalPort;
    TGroupBox* grpSerial;
    TComboBox* cboxComName;
    TComboBox* cboxBaudRate;
    TGroupBox* grpSound;
    TComboBox* cboxSoundDevice;
    TComboBox* cboxSoundChannels;
    TvCheckBox* chkSoundLevels;

    TTrackBar* TrackBar1;
    TLabel* lblDst;

    TCheckBox* chkEnableHttp;
    TEdit* edtHttpListenIP;
    TEdit* edtHttpPort;
    TCheckBox* chkOnlyLocalhost;
    TCheckBox* chkKMZ;
    TCheckBox* chkVesselsName;
    TCheckBox* chkEnableExport;
    TCheckBox* chkEnableFtp;
    TTrackBar* kmlExportTrack;
    TLabel* lblKmlFileExport;
    TEdit* edtFtpHost;
    TEdit* edtFtpPort;
    TEdit* edtFtpUser;
    TEdit* edtFtpPass;
    TEdit* edtFtpRdir;
    TTrackBar* purgeSnapshotTrack;
    TLabel* lblPurgeSnapshotTime;

    TCheckBox* chkCloseToTray;
    TCheckBox* chkStartDown;
    TCheckBox* chkAutoConnect;
    TCheckBox* chkShowHint;
    TCheckBox* chkVDM;
    TCheckBox* chkCC;
    TEdit* lblSite;
    TEdit* edtLat;
    TEdit* edtLon;

    // The number format every degree text is read with: the user's, with "." as separator.
    TFormatSettings numberFormat;

private:
    void buildControls();
    void buildInputPage();
    void buildOutputPage();
    void buildGoogleEarthPage();
    void buildMiscellaneousPage();
    void fillSerialPorts();
    void fillSoundInputs();
    // Selects the stored serial port, adding it to the list when the list does not offer it.
    void showStoredPort(const String& stored);
    void boldModeGroup(TGroupBox* chosen);

    // One SELECT: true when it gave a row, which then stays readable until the next one.
    bool selectRow(const String& sql);

    // OK's checks, page by page: each gathers the statements that store its entries and refuses a
    // bad entry with the message naming it.
    void checkInputPage();
    void checkSwitchesAndTexts();
    void checkDestinations();
    // An endpoint's netconfig row `row`: its port, then its host.
    void checkEndpoint(const char* row, const String& host, TEdit* port, const String& portMessage,
                       const String& hostMessage);
    // The address a listen edit stands for: an empty one means all addresses.
    static String listenAddress(TEdit* edit);
    void refuse(const String& message);
    // Runs the gathered statements in one transaction; a failure rolls it back and shows the
    // database's text. True when everything was committed.
    bool storeInOneTransaction();

    // One statement of the save, with the values bound to its "?" marks.
    struct Statement {
        String sql;
        std::vector<SqlValue> values;
    };

    String paramsPath_;
    Environment environment_;
    std::unique_ptr<Database> database_;
    std::unique_ptr<Query> query_;
    String sqlText_;
    // The channel of the sound row as loaded, kept when the channel list shows none.
    std::int64_t storedSoundChannel_ = 0;
    // The stored serial port the load added to the list; the next load takes it out again.
    String unlistedPort_;
    std::vector<Statement> statements_;
    bool entriesValid_ = true;
};
