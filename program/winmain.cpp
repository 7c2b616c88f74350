#include "program/winmain.h"

#include "components/WcTableUnits.h"
#include "core/main.h"
#include "core/stationfolder.h"
#include "platform/rtl/LockFile.h"
#include "platform/rtl/Signals.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Metrics.h"
#include "serial/ComUnits.h"
#include "skin/engine/vnLibrary.h"
#include "windows/configuration.h"
#include "windows/filter.h"

namespace {

constexpr const char* applicationTitle = "AIS Quaymor 1.4";
// Beside params.db: the folder's station holds it for its whole life.
constexpr const char* stationLockName = "quaymor.lock";

// The component set's units start with the program and finish after it, whatever ends it.
class ComponentSetUnits {
public:
    ComponentSetUnits() { StartWcTableUnits(host_); }
    ~ComponentSetUnits() { FinishWcTableUnits(); }
    ComponentSetUnits(const ComponentSetUnits&) = delete;
    ComponentSetUnits& operator=(const ComponentSetUnits&) = delete;

private:
    TWcTableUnitsHost host_;
};

// What a second copy started from the folder of a running station says before it ends.
String stationRunningText(const String& folder, int processId) {
    String text = "A station already runs from " + ExcludeTrailingPathDelimiter(folder);
    if (processId > 0)
        text += " (process " + std::to_string(processId) + ")";
    return text + ", so this one does not start.";
}

// What a station says when it cannot take the folder's lock at all.
String lockRefusedText(const String& lockPath, const String& reason) {
    return "The station cannot take its lock " + lockPath + " (" + reason + "), so it does not start.";
}

// The forms go, the last made first, also when the loop ended by an error.
struct FormsFreed {
    ~FormsFreed() { program::freeForms(); }
};

} // namespace

namespace program {

void initializeApplication() {
    // How desktops know the station's windows: a launcher's entry matches its windows by the
    // class, whatever name the program file has.
    win::platformSettings().programName = "quaymor";
    win::platformSettings().programClass = "Quaymor";
    Application->Initialize();
    Application->SetTitle(applicationTitle);
}

void createForms() {
    Application->CreateForm(frmMain);
    Application->CreateForm(frmConfig);
    Application->CreateForm(frmFilter);
}

void freeForms() {
    // Each form clears its own variable when it goes.
    if (frmFilter)
        frmFilter->Free();
    if (frmConfig)
        frmConfig->Free();
    if (frmMain)
        frmMain->Free();
}

int WinMain() {
    // Until the loop runs, an interrupt or a termination request ends the station at once, with
    // status 0: a stop asked for.
    EndAtOnceOnTerminationSignals();
    // The skinning library's units start before the first window (its "/vnver" switch among
    // them) and end after the last; so do the component set's and the serial library's.
    TSkinLibraryScope skinLibrary;
    ComponentSetUnits units;
    TComUnitsScope serialUnits;
    try {
        FormsFreed formsFreed;
        initializeApplication();
        const String stationFolder = StationFolder();
        MakeStationFolder(stationFolder);
        // One station per folder: a second copy goes before it touches params.db, a port or a
        // window of its own, and says why.
        const TLockFile folderLock(stationFolder + stationLockName);
        if (folderLock.State() == TLockState::HeldByAnother) {
            ShowMessage(stationRunningText(stationFolder, folderLock.HolderProcessId()));
            return stationHeldExitStatus;
        }
        // A lock that cannot be taken could hide a running station (another user's): no start.
        if (folderLock.State() == TLockState::Unavailable) {
            ShowMessage(lockRefusedText(stationFolder + stationLockName, folderLock.Reason()));
            return 1;
        }
        // The folder is this station's now: what a station killed there in mid-write left goes.
        RemoveStationLeftovers(stationFolder);
        createForms();
        // An interrupt or a termination request stops the station as the operator would: Stop
        // when reception runs, then the main window's closing, which ends the loop.
        TTerminationSignals signals([] {
            if (!frmMain)
                return;
            if (frmMain->btnDisconnect->Enabled())
                frmMain->btnDisconnect->Click();
            frmMain->mayClose = true;
            frmMain->Close();
        });
        Application->Run();
    } catch (const std::exception& error) {
        Application->ShowException(error);
        return 1;
    } catch (...) {
        Application->ShowException(Exception(""));
        return 1;
    }
    return 0;
}

} // namespace program
