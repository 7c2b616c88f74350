#pragma once
// The program's entry, step by step: the application initialised and titled, the main window,
// the settings dialog and the filter dialog created in this order into their form variables
// (frmMain, frmConfig, frmFilter), the message loop until the main window closes.
//
// Threads: the main (user-interface) thread.

namespace program {

// The application initialised, with the program's title.
void initializeApplication();
// The three forms, owned by the application; the first one made is the main form.
void createForms();
// The forms freed, the last made first; their variables are null again.
void freeForms();
// The whole entry, with the start-up and finish of the component set's units around it. Gives the
// exit status: 0, or 1 when an error ended the program or another station runs from the program's
// folder (shown first).
int WinMain();

} // namespace program
