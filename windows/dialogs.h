#pragma once
// The two dialogs as the main window sees them: the settings dialog TfrmConfig and the filter
// dialog TfrmFilter, each by its form variable, and each as the form it is.
//
// The program creates the forms after the main window (Application->CreateForm fills the
// variables) and links the main window and the dialogs into one program. The main window
// (core/) includes only this header: the dialogs' controls and their own headers stay with
// them (windows/configuration.h, windows/filter.h).
//
// Threads: the user-interface thread.

class TCustomForm;
class TfrmConfig;
class TfrmFilter;

// The settings dialog and the filter dialog; null until created, and again once freed.
extern TfrmConfig* frmConfig;
extern TfrmFilter* frmFilter;

// A dialog as its form: what every form offers (ShowModal, Visible, Close). Null for null.
TCustomForm* AsForm(TfrmConfig* dialog);
TCustomForm* AsForm(TfrmFilter* dialog);
