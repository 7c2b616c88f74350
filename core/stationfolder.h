#pragma once
// The station's folder: where params.db, the export folder kml_export and the lock quaymor.lock
// live.
//   - QUAYMOR_HOME, when set, names it for any program (a relative name is taken from the current
//     folder); the service names /var/lib/quaymor so.
//   - An installed program (the install puts the file `installedMarkerName` beside it) keeps it in
//     the user's data folder: $XDG_DATA_HOME/quaymor, or ~/.local/share/quaymor when XDG_DATA_HOME
//     is unset (or not an absolute path, which the desktop's rules say to ignore); the home is
//     HOME, or the passwd database's when HOME is unset or relative (see UserFolders.h).
//   - Any other program (the one the build makes, and copies of it) keeps it beside itself.
//
// Threads: any thread.

#include "platform/rtl/SysUtils.h"

// Beside the installed program; what it holds is for people who wonder.
inline constexpr const char* installedMarkerName = "installed";

// The folder with its final separator. Raises an Exception when no rule gives one (an installed
// program without an absolute XDG_DATA_HOME, HOME or passwd home), naming what was wrong with each.
String StationFolder();
// Makes `folder` when it is missing, with the missing folders above it, each its user's alone (as
// the folders of a user's data are made); a folder that exists keeps its permissions. Raises an
// Exception naming the folder and the system's reason when it cannot.
void MakeStationFolder(const String& folder);
// Removes what a station killed in the middle of a write left in `folder`: the temporary files of
// its exports (kml_export/.aisQuaymorSnapshot.kml.XXXXXXXX and the KMZ's), its own by their names
// and nothing else (see RemoveLeftoverReplacements). Only while the folder's lock is held, so that
// no running station's export is taken for a leftover. Returns how many files were removed.
int RemoveStationLeftovers(const String& folder);
