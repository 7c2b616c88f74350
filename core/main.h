#pragma once
// The main window of the station. It holds the station's settings, loaded from params.db beside
// the program, and the objects that serve the whole station (the forwarder).
//
// Threads: created, loaded and destroyed on the user-interface thread. After Start the input
// threads and the snapshot thread read the settings; the settings change only by a load, and the
// settings dialog (the only writer of params.db) opens only while stopped. `stationMutex` guards
// the state that the input's thread shares with the others (the forwarder's lists among it).

#include "core/quaymor.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Query;

class TfrmMain {
public:
    // The longest host text held; a longer one from the file is cut at a character boundary.
    static constexpr std::size_t hostTextLimit = 299;
    static constexpr std::uint16_t modeTcpClient = 1;
    static constexpr std::uint16_t modeUdp = 2;
    static constexpr std::uint16_t modeSerial = 3;
    static constexpr std::uint16_t modeTcpServer = 4;
    static constexpr std::uint16_t modeSound = 5;

    // Builds the window for the program's folder (the executable's, unless a test names another)
    // and runs FormCreate.
    TfrmMain();
    explicit TfrmMain(const String& programFolder);
    ~TfrmMain();

    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    // Defaults, the path of params.db and the forwarder.
    void FormCreate();
    // Creates params.db when it is missing, otherwise reads the station's settings from it.
    void loadSettings();

    // --- Station state, in the order the window keeps it ---
    std::uint16_t inputMode = modeTcpClient;
    std::uint16_t connectTimeout = 5; // seconds; fixed
    std::uint16_t idleTimeout = 300;  // seconds; fixed
    std::uint16_t reconnectDelay = 5; // seconds; fixed
    std::uint16_t soundChannel = 0;   // 0 stereo, 1 mono, 2 left, 3 right
    // Port of the selected mode; the sound device index (0xFFFFFFFF: the default device) in
    // sound mode.
    std::uint32_t port = 4001;
    String host;                      // host, address, port name or device name of the mode
    std::int32_t baudRate = 0;
    bool soundLevelsShown = false;
    bool hiddenInTray = false;
    bool mayClose = true;
    bool trayToggleEnabled = true;
    bool autoConnect = false;
    bool startMinimised = false;
    bool showHint = false;
    bool dumpCollapsed = true;
    bool vdmOnly = true;
    bool channelC = true;
    bool httpOnlyLocalhost = false;
    bool httpEnabled = false;
    std::uint32_t vesselExpiry = 60;  // seconds
    String httpAddress = "0.0.0.0";
    std::uint16_t httpPort = 7080;
    bool iconsDrawn = false;
    std::int16_t startState = 0;      // 0 not yet activated, 1 start options armed, -1 done
    std::time_t startTime = 0;
    std::uint64_t inputByteTotal = 0;
    std::int32_t stationLatitude = 54000000;   // 1/10000 minute; this value: not set
    std::int32_t stationLongitude = 108000000;
    std::uint8_t balloonTicks = 0;
    bool exportEnabled = false;
    bool ftpEnabled = false;
    bool stationPositionKnown = false;
    String ftpHost;
    String ftpUser;
    String ftpPassword;
    String ftpRemoteFolder;
    std::uint16_t ftpPort = 0;
    bool builderFree = true;
    std::uint32_t exportInterval = 300; // seconds
    bool useKmz = false;
    bool vesselNames = false;
    double maxDistance = 0.0;           // nautical miles
    String siteName;                    // kept XML-escaped, as the document needs it
    std::int32_t soundStopFlag = 0;
    std::uint32_t watchdogTicks = 0;
    String messageText;
    String statementText;               // the SQL being executed while loading
    String lineBuffer;
    std::unique_ptr<Quaymor> forwarder;
    String programFolder;               // with its final separator
    String paramsPath;                  // programFolder + "params.db"

    std::mutex stationMutex;

    // Stand-ins for the window's own properties until the form exists: its height and whether
    // the "Sound levels" group `grpSoundDebug` is shown.
    int Height = 500;
    bool grpSoundDebugVisible = false;

    // Names of the sound input devices as the wave-input enumeration gives them (at most 31
    // characters each), in device order. None until the platform's device list is bound.
    std::function<std::vector<String>()> waveInputDeviceNames;

private:
    void readSelectedInput(Query& query);
    // The device index of the sound input called `name`; -1 for the system's default device.
    std::int32_t findSoundDevice(const String& name);

    // Set once the "not accessible" message was shown, cleared by a load that opens the file: the
    // message box's closing re-activates the window, whose load must not show it again.
    bool configurationWarningShown_ = false;
};
