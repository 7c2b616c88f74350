#include "core/main.h"

#include "core/database.h"
#include "core/kml.h"
#include "core/stationfolder.h"
#include "platform/vcl/Dialogs.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

namespace {

// Host of the data-sharing service that a new station connects to.
constexpr const char* defaultTcpHost = "ais.nauvex.net";
// Names of sound devices as the wave-input enumeration holds them.
constexpr std::size_t soundDeviceNameLimit = 31;

// The text cut to at most `limit` bytes, not inside a UTF-8 sequence.
String cutText(const String& text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// A decimal number at the start of `text`: leading white space and one sign allowed, stops at the
// first non-digit, no digits give 0. A number too long for 64 bits gives -1 (never a port).
std::int64_t leadingDecimal(const String& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > (std::numeric_limits<std::int64_t>::max() - 9) / 10)
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

String netconfigRow(const char* name) {
    return String("SELECT [IP],[PORT] FROM [netconfig] WHERE [NAME]='") + name + "'";
}

String miscValue(const char* name) {
    return String("SELECT [VALUE] FROM [misc] WHERE [NAME]='") + name + "'";
}

String miscText(const char* name) {
    return String("SELECT [DESC] FROM [misc] WHERE [NAME]='") + name + "'";
}

// Switches are on for any number but 0.
constexpr std::int64_t switchLow = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t switchHigh = std::numeric_limits<std::int64_t>::max();
// Minutes whose seconds still fit the 32-bit settings.
constexpr std::int64_t maxMinutes = std::numeric_limits<std::uint32_t>::max() / 60;
// Positions in 1/10000 minute; the limits themselves stand for "not set".
constexpr std::int64_t latitudeLimit = 54000000;
constexpr std::int64_t longitudeLimit = 108000000;

} // namespace

std::vector<TSettingsTable> stationSettingsTables() {
    return {{"users", {"USERIP", "UDPPORT", "LAT1", "LON1", "LAT2", "LON2", "MSG_FLAGS", "ACTIVE", "DST"}},
            {"misc", {"NAME", "VALUE", "DESC"}},
            {"netconfig", {"IP", "PORT", "NAME"}}};
}

String settingsFileNotAccessibleText(const Database& database) {
    const String reason = database.open_failure().empty() ? String() : ": " + database.open_failure();
    return "Configuration file <params.db> not accessible: " + database.path() + reason;
}

String settingsFileProblem(Query& query, const std::vector<TSettingsTable>& tables) {
    const bool prepared = query.get_result("PRAGMA quick_check") != nullptr;
    String verdict;
    if (prepared && query.next_row())
        verdict = query.get_text_at(0);
    query.close_result(); // the statement's failure becomes the connection's error text
    if (verdict.empty()) {
        const String error = query.last_error();
        return error.empty() || error == "not an error" ? String("unreadable") : error;
    }
    if (verdict != "ok") {
        // The check's first finding, without the line that names the schema ("*** in database
        // main ***"), after SQLite's own words for a damaged file.
        String finding = verdict;
        if (finding.rfind("***", 0) == 0 && finding.find('\n') != String::npos)
            finding = finding.substr(finding.find('\n') + 1);
        finding = finding.substr(0, finding.find('\n'));
        return "database disk image is malformed (" + finding + ")";
    }

    // Names of the present tables and of a table's columns, in lower case: SQLite matches names
    // without regard to (ASCII) case. A statement that fails (a lock taken since the check) is
    // told by its own reason rather than as tables missing.
    String failure;
    auto names = [&query, &failure](const String& sql) {
        std::vector<String> found;
        if (query.get_result(sql) != nullptr) {
            while (query.next_row())
                found.push_back(LowerCase(query.get_text("name")));
        } else if (failure.empty()) {
            failure = query.last_error();
        }
        query.close_result();
        return found;
    };
    auto join = [](const std::vector<String>& list) {
        String text;
        for (const String& name : list)
            text += (text.empty() ? "" : ", ") + name;
        return text;
    };
    const std::vector<String> present = names("SELECT [name] FROM [sqlite_master] WHERE [type]='table'");
    std::vector<String> missingTables;
    String columnsMissing;
    for (const TSettingsTable& table : tables) {
        if (std::ranges::find(present, LowerCase(table.name)) == present.end()) {
            missingTables.push_back(table.name);
            continue;
        }
        // Hidden and generated columns are read as any other, so table_xinfo lists them too.
        const std::vector<String> columns = names("PRAGMA table_xinfo([" + table.name + "])");
        std::vector<String> absent;
        for (const String& column : table.columns)
            if (std::ranges::find(columns, LowerCase(column)) == columns.end())
                absent.push_back(column);
        if (!absent.empty())
            columnsMissing += (columnsMissing.empty() ? "" : "; ") + ("table " + table.name + " has no column ") +
                              join(absent);
    }
    if (!failure.empty())
        return failure;
    String problem = missingTables.empty() ? String() : "it has no table " + join(missingTables);
    if (!columnsMissing.empty())
        problem += (problem.empty() ? "" : "; ") + columnsMissing;
    return problem;
}

// Reads single rows of params.db for the station's load and notes each value it refuses with its
// table, row and column, so that the operator learns which row to mend. A refused value is not
// taken: the setting keeps what it held.
class TSettingsReader {
public:
    TSettingsReader(Query& query, String& statementText) : query_(query), statementText_(statementText) {}

    // Runs one single-row SELECT (ending the previous one); gives whether it produced a row.
    bool select(const String& sql) {
        query_.close_result();
        statementText_ = sql;
        query_.get_result(statementText_);
        query_.next_row();
        rowPresent_ = query_.has_row();
        return rowPresent_;
    }
    void close() { query_.close_result(); }

    // The column of the selected row as a whole number from `low` to `high`; 0 when the statement
    // produced no row (as a missing row reads); empty, and noted, for anything else.
    std::optional<std::int64_t> number(const char* table, const char* row, const char* column, std::int64_t low,
                                       std::int64_t high) {
        if (!rowPresent_)
            return 0;
        const std::optional<std::int64_t> value = query_.get_integer(column);
        if (value && *value >= low && *value <= high)
            return value;
        refuse(table, row, column, query_.get_text(column), low, high);
        return std::nullopt;
    }
    String text(const char* column) { return query_.get_text(column); }

    void refuse(const char* table, const char* row, const char* column, const String& value, std::int64_t low,
                std::int64_t high) {
        const String wanted = low == switchLow ? String("a whole number")
                                               : "a whole number from " + std::to_string(low) + " to " +
                                                     std::to_string(high);
        problems_.push_back(String(table) + " " + row + ": " + column + " '" + shownValue(value) + "' is not " +
                            wanted);
    }

    // One text for the operator; "" when nothing was refused.
    String report(const String& path) const {
        if (problems_.empty())
            return "";
        String text = "Configuration file <" + path + ">: these values are not used:";
        for (const String& problem : problems_)
            text += "\r\n" + problem;
        return text;
    }

private:
    Query& query_;
    String& statementText_;
    bool rowPresent_ = false;
    std::vector<String> problems_;
};

TfrmMain::TfrmMain(TComponent* owner) : TfrmMain(owner, StationFolder()) {}

TfrmMain::TfrmMain() : TfrmMain(nullptr, StationFolder()) {}

TfrmMain::TfrmMain(const String& folder) : TfrmMain(nullptr, folder) {}

TfrmMain::TfrmMain(TComponent* owner, const String& folder) : TForm(owner), programFolder(folder) {
    if (!programFolder.empty() && programFolder.back() != '/')
        programFolder += '/';
    createControls();
    FormCreate();
}

TfrmMain::~TfrmMain() {
    // A window destroyed without Free (on the stack, by delete) still stops its threads and frees
    // its controls while it is whole: they leave their parents, which are parts of this window.
    if (!controlsFreed_)
        BeforeDestruction();
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::FormCreate() {
    paramsPath = programFolder + "params.db";
    messageText.clear();

    mayClose = trayToggleEnabled = dumpCollapsed = vdmOnly = channelC = true;
    hiddenInTray = autoConnect = startMinimised = showHint = httpOnlyLocalhost = httpEnabled = false;
    iconsDrawn = exportEnabled = ftpEnabled = useKmz = vesselNames = stationPositionKnown = false;
    startState = 0;
    inputByteTotal = 0;
    exportInterval = 300;
    builderFree = true;
    stationLatitude = 54000000;
    stationLongitude = 108000000;
    maxDistance = 0.0;
    vesselExpiry = 60;
    httpAddress = "0.0.0.0";
    httpPort = 7080;

    // The application's activation reaches the window after the window's own activation has run
    // (the window system reports the application first), as a queued notice, so that the start
    // options armed by FormActivate apply at once. A window gone by then is not called.
    if (Application)
        Application->OnActivate = [this, alive = std::weak_ptr<int>(alive_)](TObject* sender) {
            TThread::ForceQueue(nullptr, [this, alive, sender] {
                if (!alive.expired())
                    applicationActivate(sender);
            });
        };

    inputMode = modeTcpClient;
    connectTimeout = 5;
    idleTimeout = 300;
    reconnectDelay = 5;
    port = 4001;
    host = defaultTcpHost;

    parser = std::make_unique<AISParser>();
    parser->reset();
    forwarder = std::make_unique<Quaymor>(paramsPath);
    publishSettings();
}

void TfrmMain::FormActivate(TObject* Sender) {
    loadSettings();
    // The start options are the program start's: the first activation arms them, and a later one
    // (a dialog closed, the operator back from another program) leaves them applied or disarmed.
    if (startState == 0)
        startState = 1;
    btnClearStatisticsClick(Sender);
}

std::shared_ptr<const TStationSettings> TfrmMain::settings() const {
    if (TThread::CurrentThreadIsMain())
        return std::shared_ptr<const TStationSettings>(std::shared_ptr<const TStationSettings>(), this);
    return publishedSettings();
}

std::shared_ptr<const TStationSettings> TfrmMain::publishedSettings() const {
    std::lock_guard lock(settingsMutex_);
    return publishedSettings_;
}

void TfrmMain::publishSettings() {
    auto snapshot = std::make_shared<const TStationSettings>(static_cast<const TStationSettings&>(*this));
    std::lock_guard lock(settingsMutex_);
    publishedSettings_ = std::move(snapshot);
}

void TfrmMain::loadSettings() {
    readSettingsFile();
    publishSettings();
}

void TfrmMain::readSettingsFile() {
    grpSoundDebug->SetVisible(false);
    SetHeight(normalHeight);

    // An empty file is what an interrupted first start leaves (the file is made before its
    // tables are written): it holds nothing to lose and becomes a new settings file.
    const bool isNew = !FileExists(paramsPath) || FileSize(paramsPath) == 0;
    Database database(paramsPath, nullptr);
    Query query(database);
    if (!database.is_connected()) {
        // A file that cannot be opened (or a folder where none can be made) tells nothing: the
        // settings stay as they are, as with a damaged file.
        if (!configurationWarningShown_) {
            configurationWarningShown_ = true;
            ShowMessage(settingsFileNotAccessibleText(database));
        }
        return;
    }
    configurationWarningShown_ = false;

    if (isNew) {
        // A new file gets the three empty tables, all or none, so that an interruption leaves an
        // empty file again; the station runs on its defaults until the settings dialog writes rows.
        statementText = "begin";
        query.execute(statementText);
        for (const char* statement :
             {"CREATE TABLE [users] ([USERIP] VARCHAR(200)  NOT NULL,[UDPPORT] INTEGER  NOT NULL,"
              "[LAT1] INTEGER DEFAULT '0' NOT NULL,[LON1] INTEGER DEFAULT '0' NOT NULL,"
              "[LAT2] INTEGER DEFAULT '0' NOT NULL,[LON2] INTEGER DEFAULT '0' NOT NULL,"
              "[MSG_FLAGS] INTEGER DEFAULT '33554431' NOT NULL,[ACTIVE] INTEGER DEFAULT '1' NOT NULL,"
              "[NAME] VARCHAR(100)  NULL,[DST] INTEGER DEFAULT '30' NOT NULL);",
              "CREATE TABLE [misc] ([NAME] VARCHAR(20) UNIQUE NULL,[VALUE] INTEGER  NULL,"
              "[DESC] VARCHAR(200) NULL);",
              "CREATE TABLE [netconfig] ([IP] VARCHAR(200)  NULL,[PORT] INTEGER  NOT NULL,"
              "[NAME] VARCHAR(20)  UNIQUE NOT NULL);"}) {
            statementText = statement;
            query.execute(statementText);
        }
        statementText = "commit";
        query.execute(statementText);
        return;
    }

    // A file that is not a settings database (another kind of file, a damaged one, one without
    // the tables or the columns read, one locked beyond the busy time-out) would read as missing
    // rows and silently switch the input off: the operator is told, and the settings stay as they
    // are.
    const String problem = settingsFileProblem(query, stationSettingsTables());
    if (!problem.empty()) {
        reportSettingsProblems("Configuration file <" + paramsPath + "> not usable: " + problem +
                               ". The station keeps its current settings.");
        return;
    }

    TSettingsReader settings(query, statementText);

    // 0, like a missing row, selects no input.
    settings.select(netconfigRow("MODE_CONFIG"));
    if (const auto mode = settings.number("netconfig", "MODE_CONFIG", "PORT", 0, modeSound))
        inputMode = static_cast<std::uint16_t>(*mode);

    readSelectedInput(settings);

    auto takeSwitch = [&](const char* key, bool& on) {
        if (const auto value = settings.number("misc", key, "VALUE", switchLow, switchHigh))
            on = *value != 0;
    };
    // Read whether a row exists or not: a missing row turns the switch off.
    auto readSwitchOrOff = [&](const char* key, bool& on) {
        settings.select(miscValue(key));
        takeSwitch(key, on);
    };
    bool closeToTray = !mayClose;
    readSwitchOrOff("CLOSE_TO_TRAY", closeToTray);
    mayClose = !closeToTray;
    readSwitchOrOff("START_DOWN", startMinimised);
    readSwitchOrOff("AUTO_CONNECT", autoConnect);
    readSwitchOrOff("SHOW_HINT", showHint);

    // Read only when the row exists: a missing row keeps the current value.
    auto readSwitch = [&](const char* key, bool& on) {
        if (settings.select(miscValue(key)))
            takeSwitch(key, on);
    };
    auto readMinutes = [&](const char* key, std::uint32_t& seconds) {
        if (settings.select(miscValue(key)))
            if (const auto minutes = settings.number("misc", key, "VALUE", 1, maxMinutes))
                seconds = static_cast<std::uint32_t>(*minutes * 60);
    };
    readSwitch("VDM_ONLY", vdmOnly);
    readSwitch("CHANNEL_C", channelC);
    if (settings.select(netconfigRow("HTTP_CONFIG"))) {
        if (const auto number = settings.number("netconfig", "HTTP_CONFIG", "PORT", 1, 65535)) {
            httpAddress = query.get_text("IP");
            httpPort = static_cast<std::uint16_t>(*number);
        }
    }
    readSwitch("HTTP_ENABLED", httpEnabled);
    readSwitch("HTTP_ONLY_LOCALHOST", httpOnlyLocalhost);
    readMinutes("PURGE_SNAPSHOT", vesselExpiry);
    readSwitch("USE_KMZ", useKmz);
    readSwitch("EXPORT_KML", exportEnabled);
    readMinutes("EXPORT_KML_INTERVAL", exportInterval);
    readSwitch("SHOW_VESSELS_NAME", vesselNames);
    // Either coordinate alone makes the position known; nothing here makes it unknown again.
    const std::tuple<const char*, std::int32_t*, std::int64_t> coordinates[] = {
        {"STATION_LAT", &stationLatitude, latitudeLimit}, {"STATION_LON", &stationLongitude, longitudeLimit}};
    for (const auto& [key, field, limit] : coordinates) {
        if (settings.select(miscValue(key))) {
            if (const auto value = settings.number("misc", key, "VALUE", -limit, limit)) {
                *field = static_cast<std::int32_t>(*value);
                stationPositionKnown = true;
            }
        }
    }

    // Texts and the FTP switch: a missing row gives "" or off.
    settings.select(miscText("SITE_NAME"));
    siteName = xmlEscape(query.get_text("DESC"));
    readSwitchOrOff("ENABLE_FTP", ftpEnabled);
    settings.select(miscText("FTP_HOST"));
    ftpHost = query.get_text("DESC");
    settings.select(miscText("FTP_PORT"));
    // The port is taken from the text's leading digits, as a number typed with a note after it;
    // a number that is not a port is refused rather than cut to 16 bits.
    const String ftpPortText = query.get_text("DESC");
    const std::int64_t ftpPortNumber = leadingDecimal(ftpPortText);
    if (ftpPortNumber >= 0 && ftpPortNumber <= 65535)
        ftpPort = static_cast<std::uint16_t>(ftpPortNumber);
    else
        settings.refuse("misc", "FTP_PORT", "DESC", ftpPortText, 0, 65535);
    const std::pair<const char*, String*> ftpTexts[] = {
        {"FTP_USER", &ftpUser}, {"FTP_PASS", &ftpPassword}, {"FTP_RDIR", &ftpRemoteFolder}};
    for (const auto& [key, field] : ftpTexts) {
        settings.select(miscText(key));
        *field = query.get_text("DESC");
    }
    settings.close();

    reportSettingsProblems(settings.report(paramsPath));
}

void TfrmMain::reportSettingsProblems(const String& report) {
    // Every activation loads again, and closing the message box activates the window: the same
    // report is shown once, and again only after a load without problems.
    if (report.empty()) {
        settingsReportShown_.clear();
        return;
    }
    if (report == settingsReportShown_)
        return;
    settingsReportShown_ = report;
    ShowMessage(report);
}

void TfrmMain::readSelectedInput(TSettingsReader& settings) {
    const char* row = nullptr;
    switch (inputMode) {
    case modeTcpClient: row = "TCP_CONFIG"; break;
    case modeUdp: row = "UDP_CONFIG"; break;
    case modeSerial: row = "SERIAL_CONFIG"; break;
    case modeTcpServer: row = "TCP_SERVER_CONFIG"; break;
    case modeSound: row = "SOUND_CONFIG"; break;
    default: return; // no input selected
    }
    // Only the selected mode's row is read, so host and port always describe the selected input.
    // A missing row gives port 0 and an empty host.
    settings.select(netconfigRow(row));
    std::optional<std::int64_t> rowPort;
    switch (inputMode) {
    case modeSerial:
        rowPort = settings.number("netconfig", row, "PORT", 1, std::numeric_limits<std::int32_t>::max());
        break;
    case modeSound:
        // The channel (0 to 3; others play stereo), plus 10 when the sound levels are shown.
        rowPort = settings.number("netconfig", row, "PORT", 0, std::numeric_limits<std::int32_t>::max());
        break;
    default:
        rowPort = settings.number("netconfig", row, "PORT", 1, 65535);
        break;
    }
    if (!rowPort) {
        // An endpoint that cannot be used is not half taken: the input stays off until the row
        // is corrected.
        inputMode = 0;
        return;
    }
    const String ip = settings.text("IP");

    host = cutText(ip, hostTextLimit);
    switch (inputMode) {
    case modeSerial:
        baudRate = static_cast<std::int32_t>(*rowPort);
        break;
    case modeSound: {
        port = static_cast<std::uint32_t>(findSoundDevice(host));
        soundLevelsShown = *rowPort >= 10;
        soundChannel = static_cast<std::uint16_t>(*rowPort % 10);
        if (soundLevelsShown) {
            grpSoundDebug->SetVisible(true);
            SetHeight(soundLevelsHeight);
        }
        break;
    }
    default:
        port = static_cast<std::uint32_t>(*rowPort);
        break;
    }
}

std::int32_t TfrmMain::findSoundDevice(const String& name) {
    if (name == "WAVE_MAPPER" || !waveInputDeviceNames)
        return -1;
    const std::vector<String> devices = waveInputDeviceNames();
    for (std::size_t index = 0; index < devices.size(); ++index) {
        // The enumeration holds names of at most 31 characters, so a longer name never matches.
        const String deviceName = devices[index].substr(0, soundDeviceNameLimit);
        if (deviceName == name) {
            host = deviceName;
            return static_cast<std::int32_t>(index);
        }
    }
    return -1;
}
