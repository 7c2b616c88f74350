/*
 * Runs the start-up and exit work of several small units against a host object, which answers for
 * library versions, the clipboard format, OLE, COM and the hover metrics. One static instance
 * holds the resulting state and the host's address. The order is start, finish, then reset if
 * another run is wanted. The host is borrowed, so it must live until the finish, which calls it
 * again.
 */
#include "components/WcTableUnits.h"

namespace {

constexpr UINT hoverTimeParameter = 102;   // SPI_GETMOUSEHOVERTIME
constexpr UINT hoverWidthParameter = 98;   // SPI_GETMOUSEHOVERWIDTH
constexpr UINT hoverHeightParameter = 100; // SPI_GETMOUSEHOVERHEIGHT

struct Units {
    TWcTableUnitsState state;
    TWcTableUnitsHost* host = nullptr;
};

// A function-local static is built on first use, so callers do not depend on the order in which
// static objects are initialised.
Units& units() {
    static Units instance;
    return instance;
}

} // namespace

std::optional<std::uint64_t> TWcTableUnitsHost::FileVersion(const String&) { return std::nullopt; }

// On Windows, registered messages and registered clipboard formats both get ids from 0xC000 to
// 0xFFFF, and equal names get equal ids.
UINT TWcTableUnitsHost::RegisterClipboardFormat(const String& name) { return RegisterWindowMessage(name.c_str()); }

bool TWcTableUnitsHost::SystemParameter(UINT action, UINT& value) {
    // The value means something only when the result is true, so callers must test that first.
    return SystemParametersInfo(action, 0, &value, 0) != FALSE;
}

void StartWcTableUnits(TWcTableUnitsHost& host) {
    Units& u = units();
    if (u.state.startCount > 0) return;
    // Counted and given its host before any work, so a start that throws half-way can still be
    // finished.
    ++u.state.startCount;
    u.host = &host;
    TWcTableUnitsState& s = u.state;

    // Shell and version unit: the system version and two library versions (0 when unknown).
    s.version.dwOSVersionInfoSize = 276;
    // The structure size must be set before this call, which uses it to tell the layout.
    GetVersionEx(&s.version);
    s.commonControlsVersion = host.FileVersion("comctl32.dll").value_or(0);
    s.shellVersion = host.FileVersion("shell32.dll").value_or(0);

    // Shell controls unit.
    s.shellIdListFormat = host.RegisterClipboardFormat("Shell IDList Array");
    // Non-negative codes are successes, including the one for "already initialised", which also
    // needs a matching uninitialise.
    s.oleInitialized = host.OleInitialize() >= 0;
    UINT value = 0;
    // The variable is reused for three queries. A failed one takes its fallback, so a hover time
    // of 400 cannot leak into the width.
    s.hoverTime = host.SystemParameter(hoverTimeParameter, value) ? value : 400;
    s.hoverWidth = host.SystemParameter(hoverWidthParameter, value) ? value : 2;
    s.hoverHeight = host.SystemParameter(hoverHeightParameter, value) ? value : 2;
    s.keyNames = {"Space", "PgUp", "PgDn", "End", "Home", "Left", "Up", "Right", "Down"};

    // COM unit: remembered, so that exit balances only a successful start.
    s.comInitialized = host.CoInitialize() >= 0;

    // Colour-combo unit: its table of standard colours.
    s.standardColorNames = {"clBlack", "clMaroon", "clGreen", "clOlive", "clNavy",   "clPurple", "clTeal", "clGray",
                            "clSilver", "clRed",   "clLime",  "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite"};
    // Paired with the names by position, so both lists must keep the same order.
    const TColor standardValues[16] = {clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray,
                                       clSilver, clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite};
    for (int i = 0; i < 16; ++i) s.standardColors.push_back({s.standardColorNames[static_cast<std::size_t>(i)], standardValues[i]});
    // ... and of the system colours, by their index.
    const char* const systemNames[25] = {
        "clScrollBar",   "clBackground",     "clActiveCaption", "clInactiveCaption", "clMenu",
        "clWindow",      "clWindowFrame",    "clMenuText",      "clWindowText",      "clCaptionText",
        "clActiveBorder", "clInactiveBorder", "clAppWorkSpace", "clHighlight",       "clHighlightText",
        "clBtnFace",     "clBtnShadow",      "clGrayText",      "clBtnText",         "clInactiveCaptionText",
        "clBtnHighlight", "cl3DDkShadow",    "cl3DLight",       "clInfoText",        "clInfoBk"};
    // The index goes into the low bits: entry 5, clWindow, becomes 0xFF000005. Reordering the
    // names would shift their values.
    for (int i = 0; i < 25; ++i)
        s.systemColors.push_back({systemNames[i], static_cast<TColor>(0xFF000000u | static_cast<std::uint32_t>(i))});

    // The units of plain tables: 19 strings; an object cache of 11 (empty) with its 11 names; a
    // colour table of 70 entries.
    s.constantStrings.assign(19, String());
    s.objectCache.assign(11, nullptr);
    s.objectCacheNames.assign(11, String());
    s.colorTable.assign(70, TColorData{});
}

void FinishWcTableUnits() {
    Units& u = units();
    TWcTableUnitsState& s = u.state;
    // Needs a start that has not been finished yet.
    if (s.startCount == 0 || s.finishCount > 0 || !u.host) return;
    ++s.finishCount;
    // In reverse link order: the colour table, the object cache, the colour combo, the strings.
    s.colorTable.clear();
    // The cache owns its objects; deleting an empty slot does nothing.
    for (TObject*& cached : s.objectCache) {
        delete cached;
        cached = nullptr;
    }
    s.objectCache.clear();
    s.objectCacheNames.clear();
    s.standardColors.clear();
    s.systemColors.clear();
    s.singleColorRecords[0] = s.singleColorRecords[1] = TWcColorRec{};
    s.colorComboText.clear();
    s.constantStrings.clear();
    s.standardColorNames.clear();
    // COM goes before OLE, the reverse of the start.
    if (s.comInitialized) u.host->CoUninitialize();
    s.comInitialized = false;
    if (s.oleInitialized) u.host->OleUninitialize();
    s.oleInitialized = false;
    s.keyNames.clear();
}

const TWcTableUnitsState& WcTableUnitsState() { return units().state; }

void ResetWcTableUnits() {
    Units& u = units();
    // Refused during a run, since dropping the state would lose the flags that balance COM and
    // OLE.
    if (u.state.startCount > 0 && u.state.finishCount == 0) return;
    u.state = TWcTableUnitsState{};
    u.host = nullptr;
}
