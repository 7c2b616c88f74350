#include "core/main.h"

#include "core/database.h"
#include "core/kml.h"
#include "platform/vcl/Dialogs.h"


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
// first non-digit, no digits give 0. Wraps like 32-bit arithmetic.
std::uint32_t leadingDecimal(const String& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    return negative ? 0u - value : value;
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

} // namespace

TfrmMain::TfrmMain(TComponent* owner) : TfrmMain(owner, ExecutableFolder()) {}

TfrmMain::TfrmMain() : TfrmMain(nullptr, ExecutableFolder()) {}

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
}

void TfrmMain::FormActivate(TObject* Sender) {
    loadSettings();
    startState = 1;
    btnClearStatisticsClick(Sender);
}

void TfrmMain::loadSettings() {
    grpSoundDebug->SetVisible(false);
    SetHeight(normalHeight);

    const bool existed = FileExists(paramsPath);
    Database database(paramsPath, nullptr);
    Query query(database);
    if (database.is_connected()) {
        configurationWarningShown_ = false;
    } else if (!configurationWarningShown_) {
        configurationWarningShown_ = true;
        ShowMessage("Configuration file <params.db> not accessible");
    }

    if (!existed) {
        // A new file gets the three empty tables; the station runs on its defaults until the
        // settings dialog writes rows.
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
        return;
    }

    // Runs one single-row SELECT; the caller reads the row (a missing row reads as 0 or "") and
    // closes the result. Gives whether the statement produced a row.
    auto select = [&](const String& sql) {
        statementText = sql;
        query.get_result(statementText);
        query.next_row();
        return query.has_row();
    };

    select("SELECT [PORT] FROM [netconfig] WHERE [NAME]='MODE_CONFIG'");
    inputMode = static_cast<std::uint16_t>(query.get_uint("PORT"));
    query.close_result();

    readSelectedInput(query);

    // Read whether a row exists or not: a missing row turns the switch off.
    select(miscValue("CLOSE_TO_TRAY"));
    mayClose = query.get_uint("VALUE") == 0;
    query.close_result();
    const std::pair<const char*, bool*> switchesWithoutRowTest[] = {
        {"START_DOWN", &startMinimised}, {"AUTO_CONNECT", &autoConnect}, {"SHOW_HINT", &showHint}};
    for (const auto& [key, field] : switchesWithoutRowTest) {
        select(miscValue(key));
        *field = query.get_uint("VALUE") != 0;
        query.close_result();
    }

    // Read only when the row exists: a missing row keeps the current value.
    auto readSwitch = [&](const char* key, bool& field) {
        if (select(miscValue(key)))
            field = query.get_uint("VALUE") != 0;
        query.close_result();
    };
    auto readMinutes = [&](const char* key, std::uint32_t& seconds) {
        if (select(miscValue(key)))
            seconds = query.get_uint("VALUE") * 60;
        query.close_result();
    };
    readSwitch("VDM_ONLY", vdmOnly);
    readSwitch("CHANNEL_C", channelC);
    if (select(netconfigRow("HTTP_CONFIG"))) {
        httpAddress = query.get_text("IP");
        httpPort = static_cast<std::uint16_t>(query.get_uint("PORT"));
    }
    query.close_result();
    readSwitch("HTTP_ENABLED", httpEnabled);
    readSwitch("HTTP_ONLY_LOCALHOST", httpOnlyLocalhost);
    readMinutes("PURGE_SNAPSHOT", vesselExpiry);
    readSwitch("USE_KMZ", useKmz);
    readSwitch("EXPORT_KML", exportEnabled);
    readMinutes("EXPORT_KML_INTERVAL", exportInterval);
    readSwitch("SHOW_VESSELS_NAME", vesselNames);
    // Either coordinate alone makes the position known; nothing here makes it unknown again.
    const std::pair<const char*, std::int32_t*> coordinates[] = {
        {"STATION_LAT", &stationLatitude}, {"STATION_LON", &stationLongitude}};
    for (const auto& [key, field] : coordinates) {
        if (select(miscValue(key))) {
            *field = query.get_int("VALUE");
            stationPositionKnown = true;
        }
        query.close_result();
    }

    // Texts and the FTP switch: a missing row gives "" or off.
    select(miscText("SITE_NAME"));
    siteName = xmlEscape(query.get_text("DESC"));
    query.close_result();
    select(miscValue("ENABLE_FTP"));
    ftpEnabled = query.get_uint("VALUE") != 0;
    query.close_result();
    select(miscText("FTP_HOST"));
    ftpHost = query.get_text("DESC");
    query.close_result();
    select(miscText("FTP_PORT"));
    ftpPort = static_cast<std::uint16_t>(leadingDecimal(query.get_text("DESC")));
    query.close_result();
    const std::pair<const char*, String*> ftpTexts[] = {
        {"FTP_USER", &ftpUser}, {"FTP_PASS", &ftpPassword}, {"FTP_RDIR", &ftpRemoteFolder}};
    for (const auto& [key, field] : ftpTexts) {
        select(miscText(key));
        *field = query.get_text("DESC");
        query.close_result();
    }
}

void TfrmMain::readSelectedInput(Query& query) {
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
    statementText = netconfigRow(row);
    query.get_result(statementText);
    query.next_row();
    const String ip = query.get_text("IP");
    const std::uint32_t rowPort = query.get_uint("PORT");
    query.close_result();

    host = cutText(ip, hostTextLimit);
    switch (inputMode) {
    case modeSerial:
        baudRate = static_cast<std::int32_t>(rowPort);
        break;
    case modeSound: {
        port = static_cast<std::uint32_t>(findSoundDevice(host));
        soundLevelsShown = rowPort >= 10;
        soundChannel = static_cast<std::uint16_t>(rowPort % 10);
        if (soundLevelsShown) {
            grpSoundDebug->SetVisible(true);
            SetHeight(soundLevelsHeight);
        }
        break;
    }
    default:
        port = rowPort;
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
