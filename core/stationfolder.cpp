/*
 * Settles which folder the station keeps its data in, makes it, and clears what interrupted
 * exports left there. StationFolder only works out the path, so MakeStationFolder has to run
 * before anything is written to a new one. RemoveStationLeftovers looks in the export folder
 * inside it.
 */
#include "core/stationfolder.h"

#include "core/kml.h"
#include "platform/rtl/FileReplacement.h"
#include "platform/rtl/UserFolders.h"

String StationFolder() {
    const String named = GetEnvironmentVariable("QUAYMOR_HOME");
    // An empty value counts as none, and the next rule decides.
    if (!named.empty())
        return IncludeTrailingPathDelimiter(ExpandFileName(named));
    if (!FileExists(ExecutableFolder() + installedMarkerName))
        return ExecutableFolder();
    const TUserFolder data = UserBaseFolder("XDG_DATA_HOME", ".local/share");
    if (data.path.empty())
        throw Exception("The station's folder is unknown: " + data.FaultText() + ". Name it with QUAYMOR_HOME.");
    return IncludeTrailingPathDelimiter(data.path) + "quaymor/";
}

void MakeStationFolder(const String& folder) {
    if (!ForcePrivateDirectories(folder))
        throw Exception("Cannot make the station's folder " + ExcludeTrailingPathDelimiter(folder) + ": " +
                        LastErrorMessage());
}

int RemoveStationLeftovers(const String& folder) {
    const String exports = IncludeTrailingPathDelimiter(folder) + kmlExportFolderName + "/";
    return RemoveLeftoverReplacements(exports + kmlSnapshotKml) + RemoveLeftoverReplacements(exports + kmlSnapshotKmz);
}
