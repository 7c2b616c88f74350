// The grid adapters: the grid's colours by their published names, kept, skinned and given back.
#include "skin/adapters/vnGridWnd.h"

#include "platform/vcl/Grids.h"
#include "platform/win/Metrics.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

// The slots of the kept colours, in the order the properties are read and written.
enum GridSlot {
    // The fourteen slots match the size of FSavedGridColors, so a new slot needs the array
    // enlarged with it. Some slots serve two sources: the line slots hold either the grid's own
    // line colours or those of "LineColors", and the gradient slots hold those of "ControlLook" or
    // of "GridStyle.Title". SaveStdParams reads the second source later, so its value is the one
    // kept.
    slotFixed, slotFixedFont, slotFixedLine, slotLine, slotGradientFrom, slotGradientTo, slotMirrorFrom, slotMirrorTo,
    slotSelection, slotSelectionText, slotFooter, slotFooterCell, slotTitle, slotIndicatorIcon
};

constexpr TColor kNoColour = 0x1FFFFFFF;

// A missing property reads 0.
TColor readColour(TObject* object, const String& name) {
    // ColorToRGB resolves a system colour to its current value before it is kept, so what goes
    // back later is a plain RGB value and not the symbolic colour.
    return object && HasProperty(object, name) ? ColorToRGB(static_cast<TColor>(GetIntProp(object, name))) : 0;
}
// A colour that may be unset: the unset value reads as `fallback`.
TColor readColourOr(TObject* object, const String& name, TColor fallback) {
    // The fallback stands for a property that exists but is unset. A property the grid lacks still
    // reads 0, as in readColour.
    if (!object || !HasProperty(object, name)) return 0;
    // The raw value is compared before ColorToRGB, because the unset marker is a property value
    // and not a colour to be resolved.
    const auto value = static_cast<TColor>(GetIntProp(object, name));
    return value == kNoColour ? fallback : ColorToRGB(value);
}
// A null object or a missing property is skipped silently, so callers can pass the result of sub()
// straight in and use one list of names for different grids.
void writeColour(TObject* object, const String& name, TColor value) {
    if (object && HasProperty(object, name)) SetIntProp(object, name, static_cast<std::int64_t>(value));
}
// Null goes in and comes out, which lets lookups be nested: sub(sub(g, "GridStyle"), "Title")
// gives null when the grid has no style object.
TObject* sub(TObject* object, const String& name) { return object ? GetObjProp(object, name) : nullptr; }

// The colours the skin gives a grid.
struct SkinColours {
    TColor global = 0, edit = 0, editFont = 0, defaultEdit = 0, defaultEditFont = 0, border = 0, font = 0;
    TColor highlight = 0, highlightFont = 0, indicator = 0;
};

}  // namespace

// ---- TvnGridWnd ----

TvnGridWnd::TvnGridWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, bool repaint)
    : TvnGridWnd(handle, skinData, manager, section, Unhooked{}) {
    // The delegated constructor has already kept the grid's colours. Hooking comes last, so that
    // the values read are the grid's own and not the skin's.
    if (handle) hookWindow(repaint);
}

// The true in Unhooked sets keepTheme, so the grid's window keeps its visual style. During this
// constructor the virtual SaveStdParams resolves to TvnGridWnd's version, even when a descendant
// is being built, so a descendant has to save its own values itself.
TvnGridWnd::TvnGridWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, Unhooked)
    : TvnEditWnd(handle, skinData, manager, section, Unhooked{true}) {
    if (handle) SaveStdParams();
}

// The window is given back here, while TvnGridWnd::RestoreStdParams can still be reached. In the
// base destructor the virtual call would no longer arrive at it, and the grid would keep the
// skin's colours.
TvnGridWnd::~TvnGridWnd() { unhookWhole(); }

// Null when there is no skin data or no host control behind the window. The methods that save,
// skin and restore test for it and then leave the colours alone.
TObject* TvnGridWnd::grid() const { return FSkinData ? FSkinData->HostControl : nullptr; }

void TvnGridWnd::SaveStdParams() {
    TvnEditWnd::SaveStdParams();
    TObject* g = grid();
    if (!g) return;
    auto& slot = FSavedGridColors;
    slot[slotFixed] = readColour(g, "FixedColor");
    if (TObject* font = sub(g, "TitleFont")) slot[slotFixedFont] = static_cast<TColor>(GetIntProp(font, "Color"));
    TObject* look = sub(g, "ControlLook");
    // The presence of "ControlLook" selects the grids whose fixed font, line and selection colours
    // go by these names. Their fixed font takes the slot the title font would otherwise fill.
    if (HasProperty(g, "ControlLook"))
        if (TObject* font = sub(g, "FixedFont")) slot[slotFixedFont] = readColour(font, "Color");
    if (HasProperty(g, "ControlLook")) {
        slot[slotFixedLine] = readColour(g, "GridFixedLineColor");
        slot[slotLine] = readColour(g, "GridLineColor");
    }
    if (look) {
        slot[slotGradientFrom] = readColourOr(look, "FixedGradientFrom", ColorToRGB(clBtnFace));
        slot[slotGradientTo] = readColourOr(look, "FixedGradientTo", ColorToRGB(clBtnFace));
        slot[slotMirrorFrom] = readColourOr(look, "FixedGradientMirrorFrom", ColorToRGB(clBtnFace));
        slot[slotMirrorTo] = readColourOr(look, "FixedGradientMirrorTo", ColorToRGB(clBtnFace));
    }
    if (HasProperty(g, "ControlLook")) {
        slot[slotSelection] = readColour(g, "SelectionColor");
        slot[slotSelectionText] = readColour(g, "SelectionTextColor");
    }
    if (TObject* title = sub(sub(g, "GridStyle"), "Title")) {
        slot[slotGradientFrom] = readColourOr(title, "StartColor", ColorToRGB(clBtnFace));
        slot[slotGradientTo] = readColourOr(title, "EndColor", ColorToRGB(clBtnFace));
    }
    if (TObject* lines = sub(g, "LineColors")) {
        slot[slotFixedLine] = readColour(lines, "FixedColor");
        slot[slotLine] = readColour(lines, "DataColor");
    }
    // A property the grid lacks leaves 0 in its slot. That 0 is never written back, because
    // writeColour skips the same missing property on restoring.
    slot[slotFooter] = readColour(g, "FooterColor");
    slot[slotFooterCell] = readColour(g, "FooterCellColor");
    slot[slotTitle] = readColour(g, "TitleColor");
    slot[slotIndicatorIcon] = readColour(g, "IndicatorIconColor");
}

// Runs after the edit adapter has set its own parameters, then derives the grid's colours from the
// manager. The values kept by SaveStdParams are not touched, so this can run again after a skin
// change without losing the grid's own colours.
void TvnGridWnd::SetSkinParams() {
    TvnEditWnd::SetSkinParams();
    TObject* g = grid();
    TvSkinManager* m = FSkinData ? FSkinData->GetSkinManager() : nullptr;
    if (!g || !m || FDestroyed) return;
    SkinColours c;
    c.global = m->GetGlobalColor();
    c.edit = m->GetActiveEditColor();
    // The data line colours are mixed from the default manager's edit colours. Without a default
    // manager the grid's own manager supplies them.
    c.defaultEdit = DefaultManager ? DefaultManager->GetActiveEditColor() : c.edit;
    c.defaultEditFont = DefaultManager ? DefaultManager->GetActiveEditFontColor() : m->GetActiveEditFontColor();
    c.border = m->SkinData()->BorderColor;
    c.font = m->GetGlobalFontColor();
    c.highlight = m->GetHighLightColor(true);
    c.highlightFont = m->GetHighLightFontColor(true);
    const TvGeneralData* section = FSkinData->SectionData();
    // Without section data the indicator icon is given 0, which is black.
    c.indicator = section ? section->FontColor : 0;
    writeColour(g, "FixedColor", c.global);
    if (TObject* font = sub(g, "TitleFont")) writeColour(font, "Color", c.font);
    TObject* look = sub(g, "ControlLook");
    if (HasProperty(g, "ControlLook")) {
        if (TObject* font = sub(g, "FixedFont")) writeColour(font, "Color", c.font);
        writeColour(g, "GridFixedLineColor", c.border);
        writeColour(g, "GridLineColor", MixColors(c.defaultEdit, c.defaultEditFont, 0.7));
    }
    if (look) {
        writeColour(look, "FixedGradientFrom", MixColors(c.global, c.edit, 0.5));
        writeColour(look, "FixedGradientTo", c.global);
        writeColour(look, "FixedGradientMirrorFrom", MixColors(c.global, 0, 0.95));
        writeColour(look, "FixedGradientMirrorTo", MixColors(c.global, 0xFFFFFF, 0.9));
    }
    if (HasProperty(g, "ControlLook")) {
        writeColour(g, "SelectionColor", c.highlight);
        writeColour(g, "SelectionTextColor", c.highlightFont);
    }
    if (TObject* title = sub(sub(g, "GridStyle"), "Title")) {
        writeColour(title, "StartColor", MixColors(c.global, c.edit, 0.5));
        writeColour(title, "EndColor", c.global);
    }
    if (TObject* lines = sub(g, "LineColors")) {
        writeColour(lines, "FixedColor", c.border);
        writeColour(lines, "DataColor", MixColors(c.defaultEdit, c.defaultEditFont, 0.8));
        writeColour(lines, "ShadowColor", MixColors(c.defaultEdit, c.defaultEditFont, 0.8));
    }
    writeColour(g, "FooterColor", c.global);
    writeColour(g, "FooterCellColor", c.global);
    writeColour(g, "TitleColor", c.global);
    writeColour(g, "IndicatorIconColor", c.indicator);
}

void TvnGridWnd::RestoreStdParams() {
    TvnEditWnd::RestoreStdParams();
    TObject* g = grid();
    // A host that is being destroyed is left alone: its property objects may already be going.
    // FSkinData needs no test of its own here, because grid() returns null without it.
    if (!g || InState(FSkinData->HostControl, csDestroying)) return;
    const auto& slot = FSavedGridColors;
    writeColour(g, "FixedColor", slot[slotFixed]);
    // The single font slot goes back to the title font here and to the fixed font below, whichever
    // of them the grid has.
    if (TObject* font = sub(g, "TitleFont")) writeColour(font, "Color", slot[slotFixedFont]);
    TObject* look = sub(g, "ControlLook");
    if (HasProperty(g, "ControlLook")) {
        if (TObject* font = sub(g, "FixedFont")) writeColour(font, "Color", slot[slotFixedFont]);
        writeColour(g, "GridFixedLineColor", slot[slotFixedLine]);
        writeColour(g, "GridLineColor", slot[slotLine]);
    }
    if (look) {
        writeColour(look, "FixedGradientFrom", slot[slotGradientFrom]);
        writeColour(look, "FixedGradientTo", slot[slotGradientTo]);
        writeColour(look, "FixedGradientMirrorFrom", slot[slotMirrorFrom]);
        writeColour(look, "FixedGradientMirrorTo", slot[slotMirrorTo]);
    }
    if (HasProperty(g, "ControlLook")) {
        writeColour(g, "SelectionColor", slot[slotSelection]);
        writeColour(g, "SelectionTextColor", slot[slotSelectionText]);
    }
    if (TObject* title = sub(sub(g, "GridStyle"), "Title")) {
        writeColour(title, "StartColor", slot[slotGradientFrom]);
        writeColour(title, "EndColor", slot[slotGradientTo]);
    }
    if (TObject* lines = sub(g, "LineColors")) {
        writeColour(lines, "FixedColor", slot[slotFixedLine]);
        writeColour(lines, "DataColor", slot[slotLine]);
        writeColour(lines, "ShadowColor", slot[slotLine]);
    }
    writeColour(g, "FooterColor", slot[slotFooter]);
    writeColour(g, "FooterCellColor", slot[slotFooterCell]);
    writeColour(g, "TitleColor", slot[slotTitle]);
    writeColour(g, "IndicatorIconColor", slot[slotIndicatorIcon]);
}

void TvnGridWnd::vnWndProc(TMessage& message) {
    // Without a skin, or once the window is gone, the edit adapter handles the message alone and
    // none of the grid's special cases apply.
    if (!FSkinData || FDestroyed || !FSkinData->Skinned()) {
        TvnEditWnd::vnWndProc(message);
        return;
    }
    const UINT msg = message.Msg;
    switch (msg) {
    case WM_ERASEBKGND:
        // The grid paints every cell: only whether painting waits is looked at again.
        FSkinData->SetUpdating(FSkinData->GetUpdating());
        return;
    case WM_VSCROLL:
        // Grids with a "DataSource" property get their thumb position put in place here before
        // their own procedure sees the message. Other grids go straight to the edit adapter.
        if (grid() && HasProperty(grid(), "DataSource") && FVertBar) {
            const int code = LOWORD(message.WParam);
            if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
                SCROLLINFO& info = FVertBar->FScrollInfo;
                // 28 is the size of SCROLLINFO: seven four-byte fields.
                info.cbSize = 28;
                info.fMask = SIF_ALL;
                // The tracked position becomes the current one and is stored in the window without
                // a redraw, so a grid that asks for its scroll position while handling this
                // message finds the place the thumb was dragged to.
                info.nPos = info.nTrackPos;
                SetScrollInfo(FHandle, SB_VERT, &info, FALSE);
            } else if (code == SB_ENDSCROLL && grid()->ClassName() != "TwwDBGrid") {
                // The end of a scroll is preceded by one more thumb message at the last tracked
                // position, so that the grid settles there. Grids of the class named here are left
                // out.
                SendScrollMessage(FHandle, WM_VSCROLL, SB_THUMBPOSITION, FVertBar->FScrollInfo.nTrackPos);
            }
        }
        break;
    case WM_PRINT: {
        // The edit adapter prints first. The grid then paints its cells into the same DC through a
        // WM_PAINT that carries the DC in WParam, with origin and clipping moved to the client
        // area. SaveDC and RestoreDC undo that move for the caller.
        TvnEditWnd::vnWndProc(message);
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        if (!dc || FDestroyed) return;
        const int saved = SaveDC(dc);
        clipToClient(dc);
        SendMessage(FHandle, WM_PAINT, message.WParam, message.LParam);
        RestoreDC(dc, saved);
        return;
    }
    default: break;
    }
    // Worked out before the base call, because handling the command may change the adapter's
    // state. The test against 0 keeps an unregistered SM_SKINCMD from matching WM_NULL, and LParam
    // limits it to this adapter's own manager.
    const bool removal = SM_SKINCMD != 0 && msg == SM_SKINCMD && HIWORD(message.WParam) == SCMD_REMOVESKIN &&
                         message.LParam == reinterpret_cast<LPARAM>(FSkinManager);
    TvnEditWnd::vnWndProc(message);
    // The bars are brought up to date once the grid's own painting has finished.
    if (msg == WM_PAINT && !FDestroyed) UpdateScrolls(this, true);
    if (msg == WM_WINDOWPOSCHANGED && IsWindowVisible(FHandle)) SendMessage(FHandle, WM_NCPAINT, 0, 0);
    if (removal)
        if (auto* standard = dynamic_cast<TCustomGrid*>(grid())) {
            // The grid's own scroll bars come back.
            const TScrollStyle bars = standard->ScrollBars();
            // Setting the same style again would change nothing in the control, so it goes through
            // ssNone first. For example, ssBoth becomes ssNone and then ssBoth, and the second
            // change brings the bars back.
            standard->SetScrollBars(ssNone);
            standard->SetScrollBars(bars);
        }
}

// ---- TvnGridEhWnd ----

namespace {

// The order is that of FSavedLineColors. Saving and restoring walk both by the same index, so the
// names and the kept colours must stay in step.
const char* const kLineColourNames[4] = {"BrightColor", "DataHorzColor", "DataVertColor", "DarkColor"};

// The grid's fixed cells are drawn three-dimensional only on systems before 6 with themes.
bool fixed3DApplies(TObject* grid) {
    // By major version, Windows XP (5.1) passes and Windows 7 (6.1) does not. The theme library
    // must be loaded as well, and the grid must publish "OptionsEh".
    return OSVerInfo.dwMajorVersion < 6 && uxthemeLib && HasProperty(grid, "OptionsEh");
}

}  // namespace

// The base constructor could reach only TvnGridWnd::SaveStdParams, so the full version runs here.
// The grid's colours are read twice that way, both times before hookWindow.
TvnGridEhWnd::TvnGridEhWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                           bool repaint)
    : TvnGridWnd(handle, skinData, manager, section, Unhooked{}) {
    if (handle) {
        SaveStdParams();
        hookWindow(repaint);
    }
}

// Done here so that the restoring includes this class's row, line and detail panel colours as well
// as the base's.
TvnGridEhWnd::~TvnGridEhWnd() { unhookWhole(); }

void TvnGridEhWnd::SaveStdParams() {
    TvnGridWnd::SaveStdParams();
    TObject* g = grid();
    if (!g) return;
    if (fixed3DApplies(g)) FSavedFixed3D = CheckSetProp(g, "OptionsEh", "dghFixed3D");
    // The pair is also the test for alternating rows in SetSkinParams. Two unset colours both read
    // as the window colour and two missing ones both read 0, so either case counts as not
    // alternating.
    FSavedEvenRowColor = readColourOr(g, "EvenRowColor", ColorToRGB(clWindow));
    FSavedOddRowColor = readColourOr(g, "OddRowColor", ColorToRGB(clWindow));
    // May be null. The four colours then read 0, and restoring writes nothing.
    TObject* lines = sub(g, "GridLineParams");
    for (int i = 0; i < 4; ++i) FSavedLineColors[static_cast<std::size_t>(i)] = readColour(lines, kLineColourNames[i]);
    FSavedDetailColor = readColour(sub(g, "RowDetailPanel"), "Color");
}

void TvnGridEhWnd::SetSkinParams() {
    TvnGridWnd::SetSkinParams();
    TObject* g = grid();
    TvSkinManager* m = FSkinData ? FSkinData->GetSkinManager() : nullptr;
    if (!g || !m || FDestroyed) return;
    const TColor global = m->GetGlobalColor(), edit = m->GetActiveEditColor(), editFont = m->GetActiveEditFontColor();
    if (fixed3DApplies(g)) SetSetPropValue(g, "OptionsEh", "dghFixed3D", false);
    // Only a grid that alternates its rows gets the skin's pair.
    if (FSavedEvenRowColor != FSavedOddRowColor) {
        writeColour(g, "EvenRowColor", MixColors(editFont, edit, 0.1));
        writeColour(g, "OddRowColor", edit);
    }
    if (TObject* lines = sub(g, "GridLineParams")) {
        writeColour(lines, "BrightColor", MixColors(0xFFFFFF, edit, 0.2));
        writeColour(lines, "DataHorzColor", MixColors(editFont, edit, 0.2));
        writeColour(lines, "DataVertColor", MixColors(editFont, edit, 0.2));
        writeColour(lines, "DarkColor", MixColors(0, global, 0.3));
    }
    // Does nothing for a grid without a detail panel, because sub() then gives null.
    writeColour(sub(g, "RowDetailPanel"), "Color", global);
}

void TvnGridEhWnd::RestoreStdParams() {
    TvnGridWnd::RestoreStdParams();
    TObject* g = grid();
    if (!g || InState(FSkinData->HostControl, csDestroying)) return;
    if (fixed3DApplies(g)) SetSetPropValue(g, "OptionsEh", "dghFixed3D", FSavedFixed3D);
    writeColour(g, "EvenRowColor", FSavedEvenRowColor);
    writeColour(g, "OddRowColor", FSavedOddRowColor);
    TObject* lines = sub(g, "GridLineParams");
    for (int i = 0; i < 4; ++i) writeColour(lines, kLineColourNames[i], FSavedLineColors[static_cast<std::size_t>(i)]);
    writeColour(sub(g, "RowDetailPanel"), "Color", FSavedDetailColor);
}

void TvnGridEhWnd::vnWndProc(TMessage& message) {
    TvnGridWnd::vnWndProc(message);
    // Tested after the base call, since the message just handled may have destroyed the window or
    // taken the skin away.
    if (FDestroyed || !FSkinData || !FSkinData->Skinned()) return;
    // WM_PARENTNOTIFY with WM_CREATE reports a new child window inside the grid. The grid's
    // control is then handed to AddToAdapter, provided the manager's rules include third-party
    // controls.
    if (message.Msg == WM_PARENTNOTIFY && LOWORD(message.WParam) == WM_CREATE && FSkinManager &&
        FSkinManager->SkinningRules().Contains(srThirdParty))
        if (auto* control = dynamic_cast<TWinControl*>(grid())) AddToAdapter(control);
}
