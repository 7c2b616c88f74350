// The station's program entry: the application with its title, the main window (which keeps
// params.db beside the program), the message loop until the main window closes.
//
// An interrupt or termination request (Ctrl+C, SIGTERM) stops the station as the operator
// would: Stop when reception runs, then the window's closing, which ends the message loop.

#include "core/main.h"
#include "platform/rtl/Signals.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "skin/engine/vnLibrary.h"

namespace {

constexpr const char* applicationTitle = "AIS Quaymor 1.4";

void runStation() {
    Application->Initialize();
    Application->SetTitle(applicationTitle);
    TfrmMain* frmMain = nullptr;
    Application->CreateForm(frmMain);

    TTerminationSignals signals([frmMain] {
        if (frmMain->btnDisconnect->Enabled())
            frmMain->btnDisconnect->Click();
        frmMain->mayClose = true;
        frmMain->Close();
    });
    Application->Run();
    // The close path has run; the window goes before the unit's shut-down.
    frmMain->Free();
}

} // namespace

int main(int argc, char** argv) {
    InitCommandLine(argc, argv);
    // The skinning library's units start before the first window (its "/vnver" switch among them)
    // and end after the last.
    TSkinLibraryScope skinLibrary;
    try {
        runStation();
    } catch (const std::exception& error) {
        Application->ShowException(error);
        return 1;
    } catch (...) {
        Application->ShowException(Exception("Unknown error"));
        return 1;
    }
    return 0;
}
