#pragma once
// The program's entry, step by step: the application initialised and titled, the main window,
// the settings dialog and the filter dialog created in this order into their form variables
// (frmMain, frmConfig, frmFilter), the message loop until the main window closes.
//
// Threads: the main (user-interface) thread.

namespace program {

// The exit status of a station that did not start because another runs from its folder: apart
// from a failure's 1, so that a service manager that starts a failed station again can leave this
// one be (the systemd unit's RestartPreventExitStatus=).
inline constexpr int stationHeldExitStatus = 3;

// The application initialised, with the program's title.
void initializeApplication();
// The three forms, owned by the application; the first one made is the main form.
void createForms();
// The forms freed, the last made first; their variables are null again.
void freeForms();
// The whole entry, with the start-up and finish of the component set's units around it. Gives the
// exit status: 0; stationHeldExitStatus when another station runs from the station's folder
// (core/stationfolder.h, made here when missing); or 1 when an error ended the program (one that
// kept the folder from being made among them). What ended it is shown first.
int WinMain();

} // namespace program
