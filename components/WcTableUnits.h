#pragma once
// Start-up and exit work of the component set's table units, whose operations the program does
// not use: the shell and version unit (system version, file versions of the common-controls and
// shell libraries), the shell-controls unit (a clipboard format, OLE, the mouse-hover metrics and
// a table of key names), the COM unit (COM on the main thread, balanced at exit only when it
// started), and the units that only build and free their tables.
//
// Each unit starts once and finishes once; a second start or finish does nothing.
//
// Threads: the user-interface (main) thread, at program start and end.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/WinUser.h"

// What the start-up code asks of the host. The defaults answer from this platform, which has no
// version resources and no component object model to set up.
class TWcTableUnitsHost {
public:
    virtual ~TWcTableUnitsHost() = default;
    // dwFileVersionMS in the high and dwFileVersionLS in the low 32 bits; none without version
    // information.
    virtual std::optional<std::uint64_t> FileVersion(const String& fileName);
    // Negative when the thread's apartment cannot be set up (for instance already set up in
    // another mode).
    virtual std::int32_t CoInitialize() { return 0; }
    virtual void CoUninitialize() {}
    virtual std::int32_t OleInitialize() { return 0; }
    virtual void OleUninitialize() {}
    virtual UINT RegisterClipboardFormat(const String& name);
    virtual bool SystemParameter(UINT action, UINT& value);
};

// A named colour of the colour-combo unit.
struct TWcColorRec {
    String Name;
    TColor Value = 0;
};

// One entry of the colour unit's table.
struct TColorData {
    String Name;
    TColor Value = 0;
};

// The state the units keep between start-up and exit.
struct TWcTableUnitsState {
    OSVERSIONINFO version;
    std::uint64_t commonControlsVersion = 0;
    std::uint64_t shellVersion = 0;
    UINT shellIdListFormat = 0;
    UINT hoverTime = 400;
    UINT hoverWidth = 2;
    UINT hoverHeight = 2;
    bool comInitialized = false;
    bool oleInitialized = false;
    std::vector<String> keyNames;
    std::vector<String> standardColorNames;
    // The table units that only hold data: built at start-up, freed at exit. Nothing reads them.
    std::vector<String> constantStrings;           // 19
    TWcColorRec singleColorRecords[2];             // the colour combo's two single records
    std::vector<TWcColorRec> standardColors;       // 16
    std::vector<TWcColorRec> systemColors;         // 25
    String colorComboText;
    std::vector<TObject*> objectCache;             // 11 references, never filled here
    std::vector<String> objectCacheNames;          // 11
    std::vector<TColorData> colorTable;            // 70
    int startCount = 0;
    int finishCount = 0;
};

// Runs the units' start-up in link order (once).
void StartWcTableUnits(TWcTableUnitsHost& host);
// Runs their exit code in reverse order (once, after a start-up).
void FinishWcTableUnits();
const TWcTableUnitsState& WcTableUnitsState();
// Forgets a finished run, so that a test can start the units again.
void ResetWcTableUnits();
