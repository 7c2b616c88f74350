// The snapshot thread: the periodic purge of the vessel list, and the export of the document to
// the export folder and by FTP.

#include "core/main.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace {

constexpr std::time_t purgeInterval = 60; // seconds
constexpr const char* ftpBalloonTitle = "AIS Quaymor FTP info";
// FTP_PORT missing from the settings reads as 0.
constexpr TIdPort ftpDefaultPort = 21;

} // namespace

std::unique_ptr<TIdFTP> TfrmMain::createFtpClient() {
    auto client = std::make_unique<TIdFTP>();
    client->SetName("ftpClient");
    client->IPVersion = Id_IPv4;
    client->Passive = true;
    client->TransferType = ftBinary;
    return client;
}

std::unique_ptr<TIdThreadComponent> TfrmMain::createSnapshotThread() {
    auto thread = std::make_unique<TIdThreadComponent>();
    thread->SetName("snapshotThread");
    thread->Loop = false;
    thread->StopMode = smTerminate;
    thread->OnRun = [this](TIdThreadComponent* sender) { snapshotThreadRun(sender); };
    return thread;
}

void TfrmMain::configureFtpClient() {
    ftpClient->ConnectTimeout = 10000;
    ftpClient->ReadTimeout = 10000;
    ftpClient->TransferTimeout = 120000;
    ftpClient->Host = ftpHost;
    ftpClient->Port = ftpPort != 0 ? ftpPort : ftpDefaultPort;
    ftpClient->Username = ftpUser;
    ftpClient->Password = ftpPassword;
}

void TfrmMain::snapshotThreadRun(TIdThreadComponent* thread) {
    std::time_t lastPurge = UnixTime();
    std::time_t lastExport = lastPurge;
    // Settings changed later take effect at the next Start.
    configureFtpClient();

    while (!thread->Stopped()) {
        const std::time_t now = UnixTime();
        if (now - lastPurge >= purgeInterval) {
            lastPurge = now;
            purgeVessels();
            updateMaxDistance();
        }
        // Unsigned, as the interval is: a clock set back does not hold the export up for good.
        if (exportEnabled && static_cast<std::uint32_t>(now - lastExport) >= exportInterval) {
            lastExport = now;
            exportSnapshot();
        }
        Sleep(1000);
    }
}

void TfrmMain::updateMaxDistance() {
    if (!stationPositionKnown)
        return;
    std::lock_guard lock(stationMutex);
    for (const TVessel& vessel : vessels.vessels())
        maxDistance = std::max(maxDistance, vessel.distance);
    lblMaxDistance->SetCaption(Format("%.02f nm", {maxDistance}));
}

void TfrmMain::exportSnapshot() {
    // The builder stays taken through the upload, so that a document request waits for it too.
    TKmlBuilderLock builder(kmlBuilderMutex);
    buildKml(true, kmlLocalHost);
    if (ftpEnabled)
        uploadSnapshot();
}

void TfrmMain::uploadSnapshot() {
    const String name = useKmz ? kmlSnapshotKmz : kmlSnapshotKml;
    auto fail = [this](const char* prefix, const std::exception& error) {
        showBalloon(prefix + ftpHost + " " + error.what(), ftpBalloonTitle);
    };

    try {
        if (!ftpClient->Connected())
            ftpClient->Connect();
    } catch (const std::exception& error) {
        // Left as it is: the next upload finds it connected or not and goes on from there.
        fail("FTP connect to ", error);
        return;
    }

    std::unique_ptr<TFileStream> file;
    try {
        ftpClient->Login();
        file = std::make_unique<TFileStream>(exportFolder() + name, fmOpenRead | fmShareDenyWrite);
    } catch (const std::exception& error) {
        fail("FTP login to ", error);
        return;
    }

    try {
        ftpClient->Put(file.get(), ftpRemoteFolder + "/" + name, false);
    } catch (const std::exception& error) {
        fail("FTP transfer to ", error);
    }

    try {
        file.reset();
        ftpClient->Disconnect();
    } catch (const std::exception& error) {
        fail("FTP disconnect to ", error);
    }
}
