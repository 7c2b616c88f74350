#pragma once
// The end of the desktop's startup sequence, by freedesktop.org's startup notification: a
// launcher that starts the program with DESKTOP_STARTUP_ID shows it starting (a busy pointer, a
// task bar entry) until the program says that it has shown itself.
//
// The id is taken out of the environment when the backend starts, so that the programs the
// station starts in turn (the desktop's handler of its web links) neither inherit it nor end a
// sequence that is not theirs. The framed windows mapped while the sequence runs carry it
// (_NET_STARTUP_ID), by which the window manager ties them to their launch and its time; once the
// first one is mapped the program broadcasts "remove: ID=<id>", once. Windows mapped afterwards
// carry no id: it names a sequence that is over, and its time, taken as theirs, would make them
// older than whatever the user did since. A start without the variable sends nothing.
//
// Threads: under the backend's display lock.

#include <string>

#include <X11/Xlib.h>

namespace win {

class X11StartupNotification {
public:
    // Takes the id out of the environment. `sender` is a window of the program's own, living as
    // long as this: receivers tell the senders of the messages' pieces apart by it.
    X11StartupNotification(Display* display, ::Window sender);

    // A framed window is about to be mapped.
    void mapping(::Window xwindow);
    // A framed window has been asked to be mapped: the first one ends the sequence.
    void mapped();

private:
    void broadcast(const std::string& message);

    Display* display_;
    ::Window root_ = 0;
    ::Window sender_ = 0;
    std::string id_;  // empty when the launcher gave none, and once the sequence is over
    Atom startupId_ = 0;
    Atom utf8String_ = 0;
    Atom infoBegin_ = 0;
    Atom info_ = 0;
};

} // namespace win
