// The snapshot thread: the periodic purge of the vessel list, and the export of the document to
// the export folder and by FTP.

#include "core/main.h"
#include "core/uploadqueue.h"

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
// Uploads in a row whose rename the server refused before uploads go straight under the
// document's name; and how long they go so before the temporary name is tried again.
constexpr int renameRefusalsForDirect = 3;
constexpr std::uint64_t directUploadPeriod = 60 * 60 * 1000; // milliseconds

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
    ftpClient->ReadTimeout = ftpReplyTimeout;
    ftpClient->TransferAnswerTimeout = ftpAnswerTimeout;
    ftpClient->TransferTimeout = ftpLowSpeedTime;
    ftpClient->TransferLowSpeedLimit = ftpLowSpeedBytes;
    ftpClient->StopGrace = ftpStopGrace;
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
    // Stop ends an upload under way at once, whatever it waits for.
    ftpClient->SetStopToken(thread->StopToken());
    // The uploads go beside the exports, which keep their schedule whatever the server does.
    TUploadQueue uploads(thread->StopToken(), [this](const String& name) { uploadSnapshot(name); });
    // Whether the operator was told that an upload outlasted the export interval; told again only
    // once an export found no upload under way.
    bool heldUpTold = false;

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
            const String exported = exportDocument();
            // Uploads never overlap: an export written while one goes is uploaded after it, unless
            // a newer one came meanwhile.
            if (!exported.empty() && current->ftpEnabled) {
                const bool heldUp = !uploads.Hand(exported);
                if (heldUp && !heldUpTold)
                    reportNotice("FTP upload to " + current->ftpHost +
                                     " outlasted the export interval: the newest export goes up once it ends",
                                 ftpBalloonTitle);
                heldUpTold = heldUp;
            }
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

String TfrmMain::exportDocument() {
    TKmlBuilderLock builder(kmlBuilderMutex);
    const TKmlBuild build = buildKml(true, kmlLocalHost);
    String exported;
    if (build.exported) {
        exported = build.packed ? kmlSnapshotKmz : kmlSnapshotKml;
        reportRecovery(FailureSource::kml, "Export to " + exportFolder() + exported + " works again", kmlBalloonTitle);
    }
    // The file holds the document now: a large one's memory is not kept until the next export.
    kmlStream.release();
    return exported;
}

void TfrmMain::exportSnapshot() {
    // The builder is free before the upload: a document request never waits for a server, however
    // slow. Only a file written whole goes out: after a failed export the server keeps what it
    // had. An export written meanwhile replaces the file whole, and the upload sends the one it
    // opened.
    const String exported = exportDocument();
    if (!exported.empty() && settings()->ftpEnabled)
        uploadSnapshot(exported);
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
        // Ended by Stop: the operator asked for it, and nothing failed.
        if (dynamic_cast<const EIdFTPAborted*>(&error))
            return;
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
        storeSnapshot(*file, current->ftpRemoteFolder + "/", name, *current);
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
        reportRecovery(FailureSource::ftp, "FTP upload to " + current->ftpHost + " works again", ftpBalloonTitle);
}

String TfrmMain::temporaryUploadName(const String& name, bool hidden) const {
    // This station's own: the machine and the station's folder (one station to a folder), so the
    // same at every upload and after a restart, and another station's differs. 64-bit FNV-1a.
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : MachineIdentity() + "\n" + programFolder) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211u;
    }
    // Never ending as the document does, so that nothing that looks for the document takes it.
    return (hidden ? "." : "") + name + "." + IntToHex(static_cast<std::int64_t>((hash ^ (hash >> 32)) & 0xFFFFFFFF), 8) +
           ".part";
}

void TfrmMain::storeSnapshot(TStream& file, const String& folder, const String& name, const TStationSettings& current) {
    const String destination = current.ftpUser + "@" + current.ftpHost + ":" + std::to_string(ftpClient->Port) + "/" + folder;
    if (destination != ftpStoreDestination_) {
        ftpStoreDestination_ = destination;
        ftpStoreWay_ = FtpStoreWay::hiddenTemporary;
        ftpRenameRefusals_ = 0;
        ftpDirectSince_.reset();
        ftpLeftovers_.clear();
    }
    const String document = folder + name;
    // Straight under the name only for a while: the server may rename again.
    const bool directForNow = ftpDirectSince_ && GetTickCount64() - *ftpDirectSince_ < directUploadPeriod;
    FtpStoreWay way = directForNow ? FtpStoreWay::direct : ftpStoreWay_;
    // Why the document goes straight under its name, when it came to that here.
    String refusal;
    while (way != FtpStoreWay::direct) {
        const String temporary = folder + temporaryUploadName(name, way == FtpStoreWay::hiddenTemporary);
        file.SetPosition(0);
        try {
            ftpClient->Put(&file, temporary);
        } catch (const EIdReplyRFCError& refused) {
            // Refused for good before any data went: the name (a server that keeps dot files from
            // its users), or the folder, which the next way finds out.
            if (refused.ErrorCode < 500)
                throw;
            refusal = "the temporary file " + temporary + " (" + refused.Message() + ")";
            way = way == FtpStoreWay::hiddenTemporary ? FtpStoreWay::visibleTemporary : FtpStoreWay::direct;
            continue;
        } catch (...) {
            removeTemporaryUpload(temporary);
            throw;
        }
        ftpStoreWay_ = way;
        try {
            renameUpload(temporary, document);
        } catch (const EIdReplyRFCError& refused) {
            removeTemporaryUpload(temporary);
            if (refused.ErrorCode < 500)
                throw;
            refusal = "the rename (" + refused.Command + ": " + refused.Message() + ")";
            way = FtpStoreWay::direct;
            break;
        } catch (...) {
            removeTemporaryUpload(temporary);
            throw;
        }
        ftpLeftovers_.erase(temporary);
        removeLeftoverUploads(temporary);
        ftpRenameRefusals_ = 0;
        if (ftpDirectSince_) {
            ftpDirectSince_.reset();
            reportNotice("FTP server " + current.ftpHost + " renames again: uploads go under a temporary name again, " +
                             "renamed onto " + document + " once whole",
                         ftpBalloonTitle);
        }
        return;
    }
    file.SetPosition(0);
    ftpClient->Put(&file, document);
    // Learnt only from an upload that went through: a refusal of every way is the folder's. The
    // uploads of the next hour go straight to the name once the server refused several in a row.
    if (directForNow)
        return;
    if (++ftpRenameRefusals_ < renameRefusalsForDirect)
        return;
    const bool told = ftpDirectSince_.has_value();
    ftpDirectSince_ = GetTickCount64();
    if (!told)
        reportNotice("FTP server " + current.ftpHost + " refused " + refusal + ": uploads now go straight to " +
                         document + ", which a reader may find part-written while one goes",
                     ftpBalloonTitle);
}

void TfrmMain::renameUpload(const String& temporary, const String& document) {
    try {
        ftpClient->Rename(temporary, document);
    } catch (const EIdReplyRFCError& refused) {
        if (refused.Command != "RNTO" || refused.ErrorCode < 500)
            throw;
        // Some servers rename onto no file that exists: the previous document goes first, and
        // for the moment between a reader finds none, never a part of one.
        try {
            ftpClient->Delete(document);
        } catch (const EIdReplyRFCError&) {
            throw refused;
        }
        ftpClient->Rename(temporary, document);
    }
}

void TfrmMain::removeTemporaryUpload(const String& temporary) {
    try {
        // A cut transfer (the low-speed rule, a stop: then within the time the stop leaves) has
        // closed the session.
        if (!ftpClient->Connected())
            ftpClient->Connect();
        ftpClient->Login();
        ftpClient->Delete(temporary);
        ftpLeftovers_.erase(temporary);
    } catch (const std::exception&) {
        ftpLeftovers_.insert(temporary);
    }
}

void TfrmMain::removeLeftoverUploads(const String& renamed) {
    for (auto leftover = ftpLeftovers_.begin(); leftover != ftpLeftovers_.end();) {
        if (*leftover == renamed) {
            leftover = ftpLeftovers_.erase(leftover);
            continue;
        }
        try {
            ftpClient->Delete(*leftover);
        } catch (const EIdReplyRFCError& refused) {
            // Refused for now: tried again after the next rename. Refused for good (not there, a cut
            // upload that made no file, or kept by the server): nothing more to do.
            if (refused.ErrorCode < 500) {
                ++leftover;
                continue;
            }
        } catch (const EIdException&) {
            // The session lost or stopped: the upload itself went whole; the rest wait for the next.
            return;
        }
        leftover = ftpLeftovers_.erase(leftover);
    }
}
