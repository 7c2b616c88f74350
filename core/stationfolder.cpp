#include "core/stationfolder.h"

String StationFolder() {
    const String named = GetEnvironmentVariable("QUAYMOR_HOME");
    if (!named.empty())
        return IncludeTrailingPathDelimiter(ExpandFileName(named));
    if (!FileExists(ExecutableFolder() + installedMarkerName))
        return ExecutableFolder();
    const String data = GetEnvironmentVariable("XDG_DATA_HOME");
    if (!data.empty() && data[0] == '/')
        return IncludeTrailingPathDelimiter(data) + "quaymor/";
    const String home = GetEnvironmentVariable("HOME");
    if (home.empty())
        throw Exception("The station's folder is unknown: neither XDG_DATA_HOME nor HOME is set. "
                        "Name it with QUAYMOR_HOME.");
    return IncludeTrailingPathDelimiter(home) + ".local/share/quaymor/";
}

void MakeStationFolder(const String& folder) {
    if (!ForcePrivateDirectories(folder))
        throw Exception("Cannot make the station's folder " + ExcludeTrailingPathDelimiter(folder) + ": " +
                        LastErrorMessage());
}
