// The snapshot thread: the periodic purge of the vessel list, and the export of the document to
// the export folder and by FTP.

#include "core/main.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/FileReplacement.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::uint64_t purgeInterval = 60 * 1000; // milliseconds
constexpr std::uint32_t passInterval = 1000;       // milliseconds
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

void TfrmMain::configureFtpClient() { configureFtpClient(*settings()); }

void TfrmMain::configureFtpClient(const TStationSettings& current) {
    ftpClient->ConnectTimeout = 10000;
    ftpClient->ReadTimeout = 10000;
    ftpClient->TransferTimeout = 120000;
    ftpClient->Host = current.ftpHost;
    ftpClient->Port = current.ftpPort != 0 ? current.ftpPort : ftpDefaultPort;
    ftpClient->Username = current.ftpUser;
    ftpClient->Password = current.ftpPassword;
}

void TfrmMain::snapshotThreadRun(TIdThreadComponent* thread) {
    // Elapsed times come from the monotonic clock: setting the wall clock back or forth neither
    // holds the purge and the export up nor brings them on early.
    std::uint64_t lastPurge = GetTickCount64();
    std::uint64_t lastExport = lastPurge;

    while (!thread->Stopped()) {
        const std::shared_ptr<const TStationSettings> current = settings();
        const std::uint64_t now = GetTickCount64();
        if (now - lastPurge >= purgeInterval) {
            lastPurge = now;
            purgeVessels();
            updateMaxDistance();
        }
        if (current->exportEnabled && now - lastExport >= std::uint64_t{current->exportInterval} * 1000) {
            lastExport = now;
            exportSnapshot();
        }
        thread->WaitForStop(passInterval);
    }
}

void TfrmMain::updateMaxDistance() {
    if (!settings()->stationPositionKnown)
        return;
    std::lock_guard lock(stationMutex);
    // Read through the const list: the index of the records stays as it is.
    for (const TVessel& vessel : std::as_const(vessels).vessels())
        maxDistance = std::max(maxDistance, vessel.distance);
    lblMaxDistance->showNumber(maxDistance);
}

void TfrmMain::exportSnapshot() {
    // The builder stays taken through the upload, so that a document request waits for it too.
    TKmlBuilderLock builder(kmlBuilderMutex);
    const TKmlBuild build = buildKml(true, kmlLocalHost);
    // Only a file written whole goes out: after a failed export the server keeps what it had.
    if (build.exported) {
        clearFailure(FailureSource::kml);
        if (settings()->ftpEnabled)
            uploadSnapshot(build.packed ? kmlSnapshotKmz : kmlSnapshotKml);
    }
    // The file holds the document now: a large one's memory is not kept until the next export.
    kmlStream.release();
}

bool TfrmMain::writeExportFile(bool kmz) {
    const String folder = programFolder + kmlExportFolderName;
    if (!DirectoryExists(folder) && !CreateDir(folder)) {
        showFailureBalloon(FailureSource::kml, "Can't create directory: " + folder + " (" + LastErrorMessage() + ")",
                           kmlBalloonTitle);
        return false;
    }
    const String path = exportFolder() + (kmz ? kmlSnapshotKmz : kmlSnapshotKml);
    // Written whole beside the export file and renamed over it: a reader of the folder (and the
    // upload) sees the previous document or this one, never a part of one. A link at the name is
    // replaced, not followed: the folder may be shared, and the station writes its own file.
    TFileReplacement file(path);
    if (file.Write(kmlStream.str().data(), kmlStream.size()))
        file.Commit();
    const TReplaceFailure& failure = file.Failure();
    if (!failure)
        return true;
    const String text = failure.step == TReplaceStep::Write ? "Can't write file " + path + "!"
                                                             : "Can't open file " + path + " for writing!";
    showFailureBalloon(FailureSource::kml, text + " (" + failure.words + ")", kmlBalloonTitle);
    return false;
}

void TfrmMain::uploadSnapshot(const String& name) {
    // One snapshot for the whole upload: the server, the account, the folder and the balloons
    // all come from the same settings.
    const std::shared_ptr<const TStationSettings> current = settings();
    configureFtpClient(*current);
    bool failed = false;
    auto fail = [&](const char* prefix, const std::exception& error) {
        failed = true;
        showFailureBalloon(FailureSource::ftp, prefix + current->ftpHost + " " + error.what(), ftpBalloonTitle);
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
        ftpClient->Put(file.get(), current->ftpRemoteFolder + "/" + name, false);
    } catch (const std::exception& error) {
        fail("FTP transfer to ", error);
    }

    try {
        file.reset();
        ftpClient->Disconnect();
    } catch (const std::exception& error) {
        fail("FTP disconnect to ", error);
    }
    if (!failed)
        clearFailure(FailureSource::ftp);
}
