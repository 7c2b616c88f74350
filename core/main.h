#pragma once
// The main window of the station. It holds the station's settings, loaded from params.db beside
// the program, the objects that serve the whole station (parser, vessel list, forwarder), the
// counters and statistics, and runs the road of every received line.
//
// Threads:
// - Created, loaded and destroyed on the user-interface thread. The settings (TStationSettings)
//   are read and written in place on that thread only; the input threads, the snapshot thread and
//   the HTTP server's threads read the published snapshot (settings() gives it there), which a load
//   replaces as a whole and never changes.
// - The road (dispatchLine and what it calls) runs on the thread of the active input, one at a
//   time; the parser and the message text belong to that thread.
// - `stationMutex` (the vessel list's mutex) guards what the input's thread shares with the
//   others: the vessel list, the duplicate filter, the forwarder's lists and the byte statistics
//   (input byte total, start time, maximum distance). The road takes it once per line;
//   btnClearStatisticsClick and purgeVessels take it themselves.
// - The counters (TCounterLabel) and the captions of the status and statistics labels may be read
//   and written from any thread; the rest of the controls belong to the user-interface thread.
// - updateTrayHint, showBalloon, appendDump, showSoundLevel and resetSoundLevels may be called
//   from any thread: they hand the change of the tray icon, the monitor or the level meters to the
//   user-interface thread (run at once when called there; resetSoundLevels waits until the bars
//   show it). TrayIcon, memoNMEA, pbarLeft,
//   pbarRight, TimerTimer and the timers belong to the user-interface thread. reportFailure,
//   clearFailure and showFailureBalloon may be called from any thread too; the lines they tell
//   are written at once, in the order told.
// - The window's own operations (the buttons' commands, activation, closing) run on the
//   user-interface thread.

#include "components/WcBHints.h"
#include "components/WcEdit.h"
#include "components/WcLabel.h"
#include "components/WcPrgres.h"
#include "components/WcTray.h"
#include "core/aisparser.h"
#include "core/cairographics.h"
#include "core/counterlabel.h"
#include "core/duplicates.h"
#include "core/kml.h"
#include "core/quaymor.h"
#include "core/vessels.h"
#include "platform/net/IdFTP.h"
#include "platform/net/IdHTTPServer.h"
#include "platform/net/IdTCPClient.h"
#include "platform/net/IdTCPServer.h"
#include "platform/net/IdThreadComponent.h"
#include "platform/net/IdUDPServer.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "serial/CPort.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Database;
class Query;
class TSettingsReader;

// The duplicate filter over the main unit's list of the last 10 seconds' messages: true, and the
// message recorded, when no message with `key` and the same bits (`bits` bits at `message`) was
// first seen within the last 10 whole seconds; false when one was (a repeat does not extend the
// window). Entries older than 10 s are dropped on each call. The caller holds the station mutex.
bool isNewMessage(std::uint32_t key, const std::uint8_t* message, int bits);
// The same for a message known by its key alone.
bool isNewMessage(std::uint32_t key);

// counter := counter + amount.
void addToCounter(std::uint32_t amount, TCounterLabel& label);

// A table of params.db and the columns that a reader of the file takes from it.
struct TSettingsTable {
    String name;
    std::vector<String> columns;
};
// What the station reads: the settings' load (misc, netconfig) and the forwarder's (users).
std::vector<TSettingsTable> stationSettingsTables();
// Why the file behind `query` cannot serve a reader of `tables`: "" when it can. Every page is
// read (a quick integrity check, cheap on a file of a few kilobytes), so that a damaged file is
// told at once rather than read as missing rows; then the tables and their columns are looked
// for, named as SQLite names them, without regard to case. Reads only.
String settingsFileProblem(Query& query, const std::vector<TSettingsTable>& tables);
// What the operator is told of a params.db that `database` could not open: the file and why.
String settingsFileNotAccessibleText(const Database& database);

// Start-up and shut-down of the main unit: the duplicate filter's list. Initialize runs once
// however often it is called; Finalize frees when the calls are balanced.
namespace Main {
void Initialize();
void Finalize();
} // namespace Main

// The station's settings as params.db gives them, with the defaults of a new station where it
// gives none (TfrmMain::FormCreate sets them again). The main window holds them and only its
// user-interface thread reads and writes them in place (loading; tests set them directly); every
// other thread reads a published copy (TfrmMain::settings).
struct TStationSettings {
    std::uint16_t inputMode = 1;      // 1 TCP client, 2 UDP, 3 serial, 4 TCP server, 5 sound card
    std::uint16_t soundChannel = 0;   // 0 stereo, 1 mono, 2 left, 3 right
    // Port of the selected mode; the sound device index (0xFFFFFFFF: the default device) in
    // sound mode.
    std::uint32_t port = 4001;
    String host;                      // host, address, port name or device name of the mode
    std::int32_t baudRate = 0;
    bool soundLevelsShown = false;
    bool mayClose = true;
    bool autoConnect = false;
    bool startMinimised = false;
    bool showHint = false;
    bool vdmOnly = true;
    bool channelC = true;
    bool httpOnlyLocalhost = false;
    bool httpEnabled = false;
    std::uint32_t vesselExpiry = 60;  // seconds
    String httpAddress = "0.0.0.0";
    std::uint16_t httpPort = 7080;
    std::int32_t stationLatitude = 54000000;   // 1/10000 minute; this value: not set
    std::int32_t stationLongitude = 108000000;
    bool exportEnabled = false;
    bool ftpEnabled = false;
    bool stationPositionKnown = false;
    String ftpHost;
    String ftpUser;
    String ftpPassword;
    String ftpRemoteFolder;
    std::uint16_t ftpPort = 0;
    std::uint32_t exportInterval = 300; // seconds
    bool useKmz = false;
    bool vesselNames = false;
    String siteName;                    // kept XML-escaped, as the document needs it
};

class TfrmMain;
// The main window's form variable: set by the program's creation of the form (the first one it
// creates, Application->CreateForm), null again once the window is freed.
extern TfrmMain* frmMain;

class TfrmMain : public TForm, public TStationSettings {
public:
    // The longest host text held; a longer one from the file is cut at a character boundary.
    static constexpr std::size_t hostTextLimit = 299;
    static constexpr std::uint16_t modeTcpClient = 1;
    static constexpr std::uint16_t modeUdp = 2;
    static constexpr std::uint16_t modeSerial = 3;
    static constexpr std::uint16_t modeTcpServer = 4;
    static constexpr std::uint16_t modeSound = 5;

    static constexpr int collapsedWidth = 462;
    static constexpr int expandedWidth = 903;
    static constexpr int normalHeight = 500;
    static constexpr int soundLevelsHeight = 575;

    // Builds the window with its controls for the station's folder (core/stationfolder.h, unless a
    // test names another) and runs FormCreate, as the window's creation does, so that a window
    // made directly is as complete as one that the application creates.
    explicit TfrmMain(TComponent* owner);
    TfrmMain(TComponent* owner, const String& programFolder);
    TfrmMain();
    explicit TfrmMain(const String& programFolder);
    ~TfrmMain() override;
    // Ends the threads and the servers before the controls they report to are freed.
    void BeforeDestruction() override;

    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    // Defaults, the path of params.db, the parser and the forwarder.
    void FormCreate();
    // Creates params.db when it is missing (or empty), otherwise reads the station's settings
    // from it; then publishes them to the other threads.
    void loadSettings();
    // Every activation of the window (the first showing, the return from a dialog): reloads the
    // settings, arms the start options and clears the statistics.
    void FormActivate(TObject* Sender);
    // The application's activation: applies the armed start options (START_DOWN minimises the
    // application, AUTO_CONNECT presses Start) and disarms them, armed or not.
    void applicationActivate(TObject* Sender);
    // Closing is allowed when mayClose, or when no tray shows the icon (nothing could bring the
    // window back from there); otherwise the window hides in the tray.
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    // The shut-down: timers, threads and servers stopped, then the parser and the forwarder freed.
    void FormClose(TObject* Sender, TCloseAction& Action);
    // The tray menu's Exit: closing now ends the program.
    void popExitClick(TObject* Sender);
    // Settings: shows the settings dialog (frmConfig) modally with the tray's menu and double-click
    // toggle blocked meanwhile, then reloads the settings, however the dialog was closed.
    void btnConfigClick(TObject* Sender);
    // The web links: the data-sharing service's home page (lblNauvex, lblNauvex2, Image1) or the
    // maker's (LblTolvane), opened by the desktop; any other sender opens nothing.
    void openWeb(TObject* Sender);
    // Widens the window to show the monitor (centred again), or narrows it back in place.
    void btnMonitorClick(TObject* Sender);
    // The tray icon: the application minimised hides the window in the tray; a double click shows
    // or hides it (not while the settings are being edited); a click on a balloon brings it back;
    // the tray going away brings it back minimised.
    void TrayIconMinimizeApp(TObject* Sender);
    void TrayIconLButtonDblClick(TObject* Sender);
    void TrayIconBalloonHintClick(TObject* Sender);
    void TrayIconNotificationAreaGone(TObject* Sender);
    void showFromTray();
    void hideInTray();

    // --- The road of one received line (any input's thread) ---
    // Checksum, then VDM/VDO form, then the fragment road or the other-sentence road. An error
    // raised inside the road goes on to the calling input, with the parser and the message text
    // emptied first so that the next fragment starts a new message.
    void dispatchLine(const String& line);
    // One VDM/VDO fragment without CR/LF, of `length` characters (its strlen). Takes the station
    // mutex.
    void handleVdmSentence(const char* line, std::size_t length);
    // One other sentence, followed by CR LF. Takes the station mutex.
    void handleOtherSentence(const String& sentence);
    // inputByteTotal += amount, shown in `label` (always lblInBytesCount). Station mutex held.
    void addInputBytes(TNumberLabel& label, std::uint32_t amount);
    // Clear statistics (button and tray menu); user-interface thread. Takes the station mutex.
    void btnClearStatisticsClick(TObject* Sender);

    // --- The vessel list ---
    // Applies the message the parser has just decoded; refreshes lblSnapshot. Station mutex held.
    void updateVessel(std::uint8_t type);
    // The first record of `mmsi`, or the list's end. Station mutex held.
    TVesselsList::iterator findVessel(std::uint32_t mmsi);
    // Drops the vessels not heard within the expiry time (snapshot thread). Takes the station
    // mutex.
    void purgeVessels();

    // --- Reporting to the operator (any thread) ---
    // Tray hint "Mode: ... CR LF Status: ..." from lblInputMode and lblStatus; the info balloon
    // when SHOW_HINT is set and the window is hidden in the tray.
    void updateTrayHint();
    // An error balloon.
    void showBalloon(const String& text, const String& title);
    // Where a failure that the operator is shown comes from; each source holds one failure at a
    // time.
    enum class FailureSource { input, forwarding, kml, ftp, soundSentence };
    // Every failure that a windowed operator is shown (an error balloon, an error on the status
    // line) also goes here, so that a station without windows tells it: while message boxes are
    // printed to standard error rather than shown, "<local time> <text>" (on one line) is printed
    // there too when the source's failure is new or its text changed, and nothing while the same
    // failure repeats.
    void reportFailure(FailureSource source, const String& text);
    // The source works again (an export written, a connection made, a Start): its next failure
    // is told even when its text is the same.
    void clearFailure(FailureSource source);
    // An error balloon of `source`'s failure, also reported.
    void showFailureBalloon(FailureSource source, const String& text, const String& title);
    // The source works again after a failure that was told: `text` is told once (an information
    // balloon, and the line on standard error as reportFailure prints), and the source's next
    // failure is told even when its text is the same. Nothing is told when no failure was.
    void reportRecovery(FailureSource source, const String& text, const String& title);
    // What the operator should know that is no failure: an information balloon, and the line on
    // standard error as reportFailure prints.
    void reportNotice(const String& text, const String& title);
    // Adds `text` as lines to the monitor, emptying it first when it would reach its maximum.
    void appendDump(const String& text);
    // The balloon timer's tick (user-interface thread): ends the balloon at the tenth tick.
    void TimerTimer(TObject* Sender);
    // The status timer's tick (user-interface thread): a forwarding failure not yet shown goes to
    // the status line and, while the window is hidden in the tray, to an error balloon.
    void tmrStatusTimer(TObject* Sender);
    // The level meter of `channel` (0 left, other right) shows `percent`, red while clipping, else
    // in the highlight colour.
    void showSoundLevel(std::int32_t channel, int percent, bool clipping);
    // Both level meters to 0 percent, their colours kept.
    void resetSoundLevels();
    // Repaints the counters and statistics labels whose captions changed since the last call
    // (user-interface thread); tmrStatistics calls it. The road changes the captions only.
    void repaintStatistics();
    static constexpr unsigned statisticsRepaintInterval = 500; // milliseconds

    // --- Station state, in the order the window keeps it (the settings are TStationSettings) ---
    std::uint16_t connectTimeout = 5; // seconds; fixed
    std::uint16_t idleTimeout = 300;  // seconds; fixed
    std::uint16_t reconnectDelay = 5; // seconds; fixed
    VesselList vessels;
    bool hiddenInTray = false;
    bool trayToggleEnabled = true;
    std::atomic<bool> dumpCollapsed = true; // the monitor is hidden; the input's thread reads it
    bool iconsDrawn = false;
    std::int16_t startState = 0;      // 0 not yet activated, 1 start options armed, -1 done
    std::time_t startTime = 0;
    std::uint64_t inputByteTotal = 0;
    std::uint8_t balloonTicks = 0;
    bool builderFree = true;
    double maxDistance = 0.0;           // nautical miles
    std::int32_t soundStopFlag = 0;
    // Reset by the road on the input's thread, counted by the watchdog on the user-interface thread.
    std::atomic<std::uint32_t> watchdogTicks = 0;
    String messageText;
    String statementText;               // the SQL being executed while loading
    String lineBuffer;
    String arrivedLine;                 // the line of lineBuffer being dispatched
    std::unique_ptr<AISParser> parser;
    std::unique_ptr<Quaymor> forwarder;
    String programFolder;               // the station's folder, with its final separator
    String paramsPath;                  // programFolder + "params.db"

    // The settings as the calling thread may read them: on the user-interface thread, which alone
    // writes them, the window's own; on any other, the snapshot published last, which stays whole
    // for as long as the reader holds it whatever loads come meanwhile. For the work at hand only:
    // what goes to another thread is publishedSettings().
    std::shared_ptr<const TStationSettings> settings() const;
    std::shared_ptr<const TStationSettings> publishedSettings() const;
    // Publishes the settings as they stand now. User-interface thread: each load publishes at its
    // end, and Start before it starts the threads.
    void publishSettings();

    // The one station mutex: the vessel list's, which also guards the duplicate filter, the
    // forwarder and the byte statistics.
    std::mutex& stationMutex = vessels.mutex();

    // --- The window's controls, built in code by the constructor and owned by the window ---
    // The station's counters, each the caption of its label.
    TCounterLabel* lblVDMcount = nullptr;      // new (non-duplicate) AIS messages
    TCounterLabel* lblOtherCount = nullptr;    // good checksum, not VDM/VDO
    TCounterLabel* lblCRCCount = nullptr;      // checksum failed
    TCounterLabel* lblDup = nullptr;           // completed messages recognised as duplicates
    TCounterLabel* lblChannelACount = nullptr; // new messages by radio channel
    TCounterLabel* lblChannelBCount = nullptr;
    TCounterLabel* lblChannelCCount = nullptr;
    // The labels lblM01 to lblM27: new messages of type 1 to 27; lblM[n - 1] counts type n.
    std::array<TCounterLabel*, 27> lblM{};

    // Labels that show formatted text.
    TNumberLabel* lblInBytesCount = nullptr;    // input byte total: "%.2f G", "%.2f M", "%.2f K" or "%lu B"
    TNumberLabel* lblBandwidth = nullptr;       // input kilobytes per second since the start time
    TNumberLabel* lblDSratio = nullptr;         // input bytes over output bytes per destination
    TNumberLabel* lblOutputBandwidth = nullptr; // output kilobytes per second since the start time
    TNumberLabel* lblMaxDistance = nullptr;     // greatest distance of a position report, "... nm"
    TLabel* lblSnapshot = nullptr;        // number of distinct vessels
    TLabel* lblInputMode = nullptr;       // the input's mode, written by the inputs
    TLabel* lblStatus = nullptr;          // the input's status, written by the inputs

    TGroupBox* grpInputStatistics = nullptr;
    TGroupBox* grpMessageTypes = nullptr;
    TGroupBox* grpOutputStatistics = nullptr;
    TGroupBox* grpSoundDebug = nullptr;   // "Sound levels", shown by the settings in sound mode
    TWcLabel* lblLeftChannel = nullptr;
    TWcLabel* lblRightChannel = nullptr;
    // The sound level meters, fed by the sound input.
    TWcProgressBar* pbarLeft = nullptr;
    TWcProgressBar* pbarRight = nullptr;

    TButton* btnConnect = nullptr;         // Start
    TButton* btnDisconnect = nullptr;      // Stop
    TButton* btnConfig = nullptr;          // the settings dialog
    TButton* btnClearStatistics = nullptr; // Clear statistics
    TButton* btnMonitor = nullptr;         // widens the window to show the monitor

    TPopupMenu* trayPop = nullptr;
    TMenuItem* popConnect = nullptr;
    TMenuItem* popDisconnect = nullptr;
    TMenuItem* popClear = nullptr;
    TMenuItem* popConfig = nullptr;
    TMenuItem* popExit = nullptr;

    // The notification-area icon and the sentence monitor.
    TWcTrayIcon* TrayIcon = nullptr;
    TWcMemo* memoNMEA = nullptr;
    // Shows the controls' hints as balloons.
    TWcBalloonHints* WcBalloonHints1 = nullptr;
    // Ends the tray balloon (interval 1000 ms, disabled at design time); its tick is TimerTimer.
    TTimer* Timer = nullptr;
    // Brings the forwarder's failures to the status line (interval 1000 ms, always running); its
    // tick is tmrStatusTimer.
    TTimer* tmrStatus = nullptr;

    // The web links: the maker's name and address, the data-sharing service's address and name,
    // and its picture (a PNG picture with alpha). Each shows the hand cursor; a click runs openWeb.
    TLabel* LblTolvane = nullptr;
    TLabel* lblNauvex = nullptr;
    TLabel* lblNauvex2 = nullptr;
    TImage* Image1 = nullptr;
    // Repaints the traffic's counters and statistics (repaintStatistics); always on.
    TTimer* tmrStatistics = nullptr;

    // Names of the sound input devices as the wave-input enumeration gives them (at most 31
    // characters each), in device order; tests may put a list of their own.
    std::function<std::vector<String>()> waveInputDeviceNames = soundInputDeviceNames;

    // --- The vessel picture's outputs: KML document (core/kml.cpp), vessel icons
    // (core/cairographics.cpp), HTTP output (core/httpserver.cpp), snapshot thread
    // (core/snapshot.cpp). The builder and its stream belong to the thread that holds
    // kmlBuilderMutex (TKmlBuilderLock); the components are started and stopped on the
    // user-interface thread. ---
    // Writes the document into kmlStream: HTTP mode names the icons through `host` (the request's
    // Host header, XML-escaped); file mode also writes the export file.
    TKmlBuild buildKml(bool fileMode, const std::string& host);
    TKmlStream kmlStream{11};
    std::mutex kmlBuilderMutex;
    // The largest KMZ archive packed, in bytes; the archive grows as its entry needs, up to this.
    std::atomic<std::uint32_t> kmzCapacity = 0xFFFFFFFF;
    // Replaces the KML text in kmlStream by a KMZ archive holding it; a failure is shown as a
    // balloon and leaves the text.
    bool packKmz();
    bool packKmz(std::string_view document, TLargeText& archive);
    // The settings, time, counters and a copy of the vessel records (TKmlSource says what holds of
    // them), the copy written into `records`, whose memory is reused; holds the station only for
    // the copy of the records, a piece at a time.
    TKmlSource takeKmlSource(std::vector<TVessel> records = {});
    std::array<std::uint64_t, 30> kmlCounters() const;
    // Hands the HTTP-mode document for a request from `client` (its address) to `deliver`, shared
    // by every request it is current for (TKmlDocumentCache): at once when one is current, else
    // when a build is; builds on this thread when none is running.
    void requestServedDocument(const std::string& client, TKmlDocumentCache::Delivery deliver);
    // The cache's builder: the HTTP-mode document for every host, taking the builder's lock.
    std::shared_ptr<const TKmlDocument> buildServedDocument(TKmlDocumentCache::Key& built);
    // Makes `made` the KMZ form of the served document `text`, whose host goes at `hostPlaces`; a
    // failure (an archive that could pass kmzCapacity) is shown as a balloon and leaves `made` as
    // it was.
    bool packServedKmz(std::string_view text, const std::vector<std::size_t>& hostPlaces, TKmlDocument& made);
    TKmlDocumentCache kmlDocuments{[this](TKmlDocumentCache::Key& built) { return buildServedDocument(built); }};
    // Set from Stop until the next Start: a served build that waits for the builder gives up.
    std::atomic<bool> httpStopping{false};
    // The served builds' working memory, kept from one build to the next so that a build neither
    // maps nor touches fresh memory: the records' copy (used under kmlBuilderMutex), and the text
    // of a document that has gone, which the next build writes into.
    std::vector<TVessel> servedRecords;
    std::shared_ptr<TKmlTextSpare> servedTextSpare = std::make_shared<TKmlTextSpare>();
    std::size_t servedDocumentSize = 0; // the last one's text, written by the building thread
    // Filled by the first startHttpOutput with HTTP enabled, read-only afterwards.
    TIconCache iconCache;
    // "kml_export/" in the station's folder.
    String exportFolder() const;
    // Writes kmlStream to the export folder (created when missing), as "aisQuaymorSnapshot.kmz"
    // when `kmz`, else ".kml", replacing the previous file only once the new one is whole;
    // failures are shown as balloons. Gives whether the file was written.
    bool writeExportFile(bool kmz);

    // Start: draws the icons once per run of the program and opens the HTTP server, when HTTP is
    // enabled. A server that cannot open (its port in use) gives the text that tells the operator
    // ("HTTP port 7080 in use"); "" when it opened or HTTP is off. Stop: closes it.
    String startHttpOutput();
    void stopHttpOutput();
    // Answers one request on a handler thread of the server; a document request that has to wait
    // for a build leaves its answer for later, sent by the thread that builds.
    void httpServerCommandGet(TIdContext* context, TIdHTTPRequestInfo* request, TIdHTTPResponseInfo* response);

    // The snapshot thread's body: purges the vessel list about once a minute and exports (and
    // uploads) the document at the export interval until the thread is stopped.
    void snapshotThreadRun(TIdThreadComponent* thread);
    // With the station's position known, raises the maximum distance to the farthest vessel on
    // the list and shows it in lblMaxDistance.
    void updateMaxDistance();
    // The FTP client's settings from the settings as they stand; each upload takes them anew,
    // with the folder it uploads to.
    void configureFtpClient();
    void configureFtpClient(const TStationSettings& current);
    // The FTP client's limits, in milliseconds and bytes (tests make them short): the wait for
    // each answer of the server, and the low-speed rule that cuts a transfer that stopped moving.
    int ftpReplyTimeout = 10000;
    // The wait for the server's answer to a whole upload: servers that check or move an upload
    // before they confirm it take their time.
    int ftpAnswerTimeout = 60000;
    int ftpLowSpeedTime = 60000;
    int ftpLowSpeedBytes = 1024;
    // Milliseconds a stop leaves the upload it cut for removing its temporary file: a stopped
    // station ends within a second.
    int ftpStopGrace = 500;
    // Builds the file-mode document and writes it, holding the builder, and then, when it was
    // written whole and FTP is enabled, uploads it with the builder free.
    void exportSnapshot();
    // Builds the file-mode document and writes it, holding the builder; the name of the file
    // written, "" when none was.
    String exportDocument();
    // Sends the export file `name` to FTP_RDIR; each failure is shown as a balloon.
    void uploadSnapshot(const String& name);
    // How an upload puts the document in place on the server: under a temporary name of this
    // station's beside it, hidden (beginning with a dot) or not, renamed onto the document's name
    // once the server has confirmed the whole file, so that a reader of the server finds the
    // previous document or the new one; or, where the server refuses that, straight under the
    // document's name: a refused rename for that upload alone, and for the uploads of the next
    // hour once renames were refused several uploads in a row (see ftpStoreWay_).
    enum class FtpStoreWay { hiddenTemporary, visibleTemporary, direct };
    // The name an upload of `name` goes under before the rename (see FtpStoreWay).
    String temporaryUploadName(const String& name, bool hidden) const;
    // Stores `file` as `folder` + `name`, the way the server allows (see FtpStoreWay); tells the
    // operator once when the document goes straight under its name from now on. Raises the
    // failure of the upload, having removed what it left under a temporary name where it can.
    void storeSnapshot(TStream& file, const String& folder, const String& name, const TStationSettings& current);
    // Renames the whole `temporary` onto `document`; where the server renames onto no file that
    // exists, deletes the document first.
    void renameUpload(const String& temporary, const String& document);
    // Deletes `temporary`, on the session or on a new one, where the server allows it; a failure
    // is not told (the upload's own is): the name is kept as a leftover, which the next upload
    // under it replaces and the first rename that works again removes.
    void removeTemporaryUpload(const String& temporary);
    // Deletes the leftovers other than `renamed` (just renamed away), where the server allows it.
    void removeLeftoverUploads(const String& renamed);

    // The components as placed on the window; the destructor stops the thread and the server
    // before any state they use goes.
    std::unique_ptr<TIdFTP> createFtpClient();
    std::unique_ptr<TIdHTTPServer> createHttpServer();
    std::unique_ptr<TIdThreadComponent> createSnapshotThread();
    std::unique_ptr<TIdFTP> ftpClient = createFtpClient();
    std::unique_ptr<TIdHTTPServer> httpServer = createHttpServer();
    std::unique_ptr<TIdThreadComponent> snapshotThread = createSnapshotThread();

private:
    // The controls and the window's properties, inside the loading scope.
    void createControls();
    // The buttons and menu items of Start and Stop: running or stopped.
    void showReceptionState(bool running);
    // The threads, the timers and the HTTP server stopped; safe to repeat.
    void stopStation();
    // The settings from params.db into this window's settings (loadSettings without publishing).
    void readSettingsFile();
    void readSelectedInput(TSettingsReader& settings);
    // Shows a report of settings that could not be used, once until a load finds none.
    void reportSettingsProblems(const String& report);
    // The steps of a message that the parser has just completed.
    void handleCompleteMessage();
    // Ratio and output bandwidth after a forwarding, when there are destinations.
    void showOutputStatistics(std::time_t now);
    // Input bandwidth since the start time.
    void showInputBandwidth(std::time_t now);
    // Runs `change` on the user-interface thread: at once there, else queued to it. A change
    // still queued when the window is gone is dropped.
    void runOnUserInterfaceThread(std::function<void()> change);
    // The device index of the sound input called `name`; -1 for the system's default device.
    std::int32_t findSoundDevice(const String& name);

    mutable std::mutex settingsMutex_;
    // "<local time> <text>" on standard error while message boxes are printed there, with
    // failuresMutex_ held so that the lines come in the order told.
    void printTimedLine(const String& text);
    // The failure last told of each source ("" none), under its mutex, which also keeps the told
    // lines in order.
    std::mutex failuresMutex_;
    std::array<String, static_cast<std::size_t>(FailureSource::soundSentence) + 1> failuresTold_;
    std::shared_ptr<const TStationSettings> publishedSettings_ = std::make_shared<const TStationSettings>();
    // Set once the "not accessible" message was shown, cleared by a load that opens the file: the
    // message box's closing re-activates the window, whose load must not show it again.
    bool configurationWarningShown_ = false;
    // The last report of settings not used that was shown.
    String settingsReportShown_;
    // The forwarder's report of the last Start (destinations refused, left out or none).
    String destinationReportShown_;
    // Set when BeforeDestruction has stopped the station and freed the controls.
    bool controlsFreed_ = false;
    // The way uploads go (upload thread), learnt for the server, account and folder of
    // ftpStoreDestination_; learnt anew when they change, and at the next start of the program:
    // the temporary name the server takes, the renames it refused in a row, and since when
    // uploads go straight under the document's name (those refusals were too many).
    FtpStoreWay ftpStoreWay_ = FtpStoreWay::hiddenTemporary;
    int ftpRenameRefusals_ = 0;
    std::optional<std::uint64_t> ftpDirectSince_;
    String ftpStoreDestination_;
    // Temporary files of this station's that an upload could not remove.
    std::set<String> ftpLeftovers_;
    // The newest levels not yet shown by the meters, set from the sound decoder's thread.
    struct PendingLevel {
        std::optional<int> percent;
        std::optional<TColor> color;
    };
    void applySoundLevels();
    std::mutex levelsMutex_;
    PendingLevel pendingLevels_[2]; // left, right
    bool levelsQueued_ = false;
    // Lives as long as the window; queued changes hold it weakly.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    // --- Live reception: the network and serial inputs and the watchdog (core/inputs.cpp), the
    // receive thread with Start and Stop (core/receivethread.cpp).
    // Threads: btnConnectClick, btnDisconnectClick, tmrRestartTimer, udpServerRead and
    // myComPortRxChar run on the user-interface thread; receiveThreadRun and what it calls
    // (runTcpClient, tcpClientConnected, tcpClientStatus, runUdpServer, runTcpServer,
    // openSerialPort) on the receive thread; tcpServerExecute and tcpServerDisconnect on the TCP
    // server's connection thread. lineBuffer, arrivedLine and serialReadBuffer belong to the user-interface
    // thread while the UDP or serial input runs (its set-up empties the buffer before the first
    // arrival). Stop waits for the receive thread while serving its hand-overs. ---
public:
    // Start: HTTP output, destinations, the receive thread with the settings as loaded now, the
    // snapshot thread. A Start while reception runs leaves it as it is.
    void btnConnectClick(TObject* Sender);
    // Stop: the watchdog off, the receive thread ended and waited for (the input torn down), the
    // snapshot thread likewise, the forwarder reset, the HTTP output closed.
    void btnDisconnectClick(TObject* Sender);
    // The whole life of one input, by mode: mode text, set-up, waiting until Stop, tear-down.
    void receiveThreadRun(TIdThreadComponent* Sender);
    void runTcpClient();
    void tcpClientConnected(TObject* Sender);
    void tcpClientStatus(TObject* Sender, TIdStatus Status, const String& StatusText);
    void runTcpServer();
    void tcpServerExecute(TIdContext* Context);
    void tcpServerDisconnect(TIdContext* Context);
    void runUdpServer();
    void udpServerRead(TIdUDPListenerThread* Thread, const TIdBytes& Data, TIdSocketHandle* Binding);
    void openSerialPort();
    void myComPortRxChar(TObject* Sender, int Count);
    // The watchdog's one-second tick: Stop and Start when 300 ticks passed without a new message.
    void tmrRestartTimer(TObject* Sender);

    // --- The sound input (core/soundinput.cpp). runSoundInput runs on the receive thread and
    // holds it while the decoder library runs; soundSentenceReceived and soundLevelChanged are
    // the library's callbacks, called on that same thread inside runSoundDecoder. The level
    // meters are reached through showSoundLevel and resetSoundLevels. ---
    // Mode 5: loads the library, opens the decoder with the channel and device of the settings,
    // runs it until Stop sets the stop flag, and releases it.
    void runSoundInput();
    // The sentence callback: the sentence less its last two characters goes to dispatchLine; an
    // error of the road is shown as a balloon and does not reach the library.
    static void soundSentenceReceived(char* sentence, std::int32_t length);
    // The level callback: the bar of the channel takes the level's integer part, red while
    // clipping, else the highlight colour.
    static void soundLevelChanged(float level, std::int32_t channel, std::uint8_t clipping);
    // The names of the wave-input devices in device order: what waveInputDeviceNames gives.
    static std::vector<String> soundInputDeviceNames();

    // The serial input's watchdog (interval 1000 ms, disabled until the serial input starts it);
    // its tick is tmrRestartTimer.
    TTimer* tmrRestart = nullptr;
    std::unique_ptr<TComPort> myComPort = createComPort();
    std::array<char, 2000> serialReadBuffer{};
    // The network object of the running mode; none otherwise.
    std::unique_ptr<TIdTCPClient> tcpClient;
    std::unique_ptr<TIdUDPServer> udpServer;
    std::unique_ptr<TIdTCPServer> tcpServer;
    std::unique_ptr<TIdThreadComponent> receiveThread = createReceiveThread();

private:
    // The selected input's settings, taken by Start for the receive thread: a reload of the
    // settings while running does not touch what the running input reads.
    struct TInputSettings {
        std::uint16_t mode = 0;
        String host;
        std::uint32_t port = 0;
        std::int32_t baudRate = 0;
        std::uint16_t soundChannel = 0;
        bool soundLevelsShown = false;
    };
    std::unique_ptr<TComPort> createComPort();
    std::unique_ptr<TIdThreadComponent> createReceiveThread();
    // lblStatus := text, then the tray hint refreshed.
    void showInputStatus(const String& text);
    // lblStatus := text, the hint left as it is.
    void setInputStatus(const String& text);
    // An input's failure: shown as showInputStatus shows a status, and reported.
    void showInputFailure(const String& text);
    // The tray hint refreshed from the labels.
    void refreshTrayHint();
    // The first tray hint of a mode, set as it is (not from the labels).
    void setFirstTrayHint(const String& hint);
    // The line loop of a TCP connection (client or server) until Stop, disconnection or the idle
    // time-out, counted from `lastActivity` (platform clock ticks) until a line arrives.
    void readTcpLines(TIdTCPConnection& connection, std::uint64_t lastActivity);
    // Asks the receive thread to stop (the sound input's flag too), which ends each of its waits,
    // and waits for it.
    void stopReceiveThread();
    // The serial input's watchdog, started on the user-interface thread unless Stop came first.
    void startWatchdog();

    TInputSettings input_;
    // Orders a Stop against the sound input's start (the sound stop flag).
    std::mutex stopMutex_;
    // Makes each status change of the inputs and the tray hint that reads it one step, so that
    // the hints reach the tray in the order of the changes, whichever thread makes them (the
    // receive thread and the TCP server's connection thread). Recursive: a handler may hold it
    // over a test and the change that follows.
    std::recursive_mutex inputStatusMutex_;
    // Ends reception before any state it uses goes: declared last, destroyed first.
    struct ReceptionCloser {
        TfrmMain& window;
        ~ReceptionCloser() { window.stopReceiveThread(); }
    } receptionCloser_{*this};
};
