#pragma once
// The user's folders as the desktop's base directory rules name them. A variable that names one
// (XDG_DATA_HOME, XDG_CONFIG_HOME) counts only when it holds an absolute path: the rules say that
// a relative one is ignored, so a program started from another folder never writes below it.
// Otherwise the folder lies below the user's home: HOME when it holds an absolute path, else the
// home that the user's entry in the passwd database names (a program started without HOME, by a
// service manager or under `env -i`, still finds it). A relative value ignored where a folder is
// found all the same is told on standard error, once in the process's life, with the folder taken
// instead ("XDG_DATA_HOME ("data") is not an absolute path, so it is ignored: the folder is
// /home/ann/.local/share."); where none is found, the faults say it to the caller.
//
// Threads: any thread (the environment is read, not changed).

#include <vector>

#include "platform/rtl/SysUtils.h"

struct TUserFolder {
    // Without a final separator; "" when no rule gives one.
    String path;
    // What was wrong with each variable on the way, in the order they were asked, e.g.
    // `XDG_DATA_HOME ("data") is not an absolute path`, `HOME is not set`.
    std::vector<String> faults;
    // The faults as one phrase: "A, B and C".
    String FaultText() const;
};

// The user's home folder.
TUserFolder UserHomeFolder();
// The folder the base directory variable `variable` names, else `belowHome` (".local/share",
// ".config") in the user's home.
TUserFolder UserBaseFolder(const String& variable, const String& belowHome);
