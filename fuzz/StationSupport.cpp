#include "fuzz/StationSupport.h"

#include "core/database.h"

namespace fuzz {

namespace {

// The three tables as the station makes them, and the destinations. Port 9 (discard) on the
// loopback address: nothing there reads, and a datagram sent to it goes nowhere else.
constexpr const char* paramsStatements[] = {
    ("CREATE TABLE [users] ([USERIP] VARCHAR(200)  NOT NULL,[UDPPORT] INTEGER  NOT NULL,"
     "[LAT1] INTEGER DEFAULT '0' NOT NULL,[LON1] INTEGER DEFAULT '0' NOT NULL,"
     "[LAT2] INTEGER DEFAULT '0' NOT NULL,[LON2] INTEGER DEFAULT '0' NOT NULL,"
     "[MSG_FLAGS] INTEGER DEFAULT '33554431' NOT NULL,[ACTIVE] INTEGER DEFAULT '1' NOT NULL,"
     "[NAME] VARCHAR(100)  NULL,[DST] INTEGER DEFAULT '30' NOT NULL);"),
    "CREATE TABLE [misc] ([NAME] VARCHAR(20) UNIQUE NULL,[VALUE] INTEGER  NULL,[DESC] VARCHAR(200) NULL);",
    "CREATE TABLE [netconfig] ([IP] VARCHAR(200)  NULL,[PORT] INTEGER  NOT NULL,[NAME] VARCHAR(20)  UNIQUE NOT NULL);",
    "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,MSG_FLAGS,DST) VALUES ('127.0.0.1',9,1,'all',134217727,0);",
    ("INSERT INTO users (USERIP,UDPPORT,LAT1,LON1,LAT2,LON2,ACTIVE,NAME,MSG_FLAGS,DST) "
     "VALUES ('127.0.0.1',9,30000000,-6000000,36000000,6000000,1,'box',8388639,30);"),
};

// Longer than every window of the road: the forwarder's records, the vessel expiry (60 s), the
// duplicate filter (10 s). Not more: the clock passes it for every input of a long run.
constexpr int secondsBetweenInputs = static_cast<int>(Quaymor::recordLifetime) + 1;

Station* theStation = nullptr;

void closeTheStation() {
    delete theStation;
    theStation = nullptr;
}

} // namespace

Station& openStation() {
    prepareWindowSystem();
    theStation = new Station;
    return *theStation;
}

Station& station() { return *theStation; }

void closeStationAtExitAfter(std::string_view warmUpInput) {
    closeAtExitAfterWarmUp(
        [warmUpInput] {
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(warmUpInput.data()), warmUpInput.size());
        },
        closeTheStation);
}

Station::Station() {
    {
        Database database(folder_.withSeparator() + "params.db", nullptr);
        Query query(database);
        for (const char* statement : paramsStatements)
            query.execute(statement);
    }
    Main::Initialize();
    window_ = std::make_unique<TfrmMain>(folder_.withSeparator());
    window_->loadSettings();
    {
        std::lock_guard lock(window_->stationMutex);
        window_->forwarder->load();
    }
    window_->vdmOnly = false;
    window_->channelC = true;
    window_->dumpCollapsed = false;
    window_->stationPositionKnown = true;
    window_->stationLatitude = 33000000;
    window_->stationLongitude = 600000;
}

Station::~Station() {
    window_.reset();
    Main::Finalize();
}

void Station::startAfresh() {
    advanceSeconds(secondsBetweenInputs);
    window_->purgeVessels();
    window_->btnClearStatisticsClick(nullptr);
    std::lock_guard lock(window_->stationMutex);
    window_->parser->reset();
    window_->messageText.clear();
    window_->lineBuffer.clear();
}

void Station::advanceSeconds(int seconds) { clock_->advance(static_cast<rtl::Ticks>(seconds) * 1000); }

} // namespace fuzz
