// The tree adapters: the standard tree view's colours and background, and the foreign virtual
// tree's colours, header painting and non-client painting by its published properties.
#include "skin/adapters/vnTreeViewWnd.h"

#include <any>
#include <memory>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Gdi.h"
#include "platform/win/Metrics.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"

// ---- TvnTreeViewWnd ----

TvnTreeViewWnd::TvnTreeViewWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                               bool repaint)
    : TvnEditWnd(handle, skinData, manager, section, Unhooked{}) {
    // The base class is told not to hook, and the hook is installed here instead. Were messages to
    // arrive during the base constructor, virtual calls would not yet reach this class's
    // overrides.
    if (handle) hookWindow(repaint);
}

// Unhooks while this class's part still exists; once the base destructor runs, messages would no
// longer reach the overrides here.
TvnTreeViewWnd::~TvnTreeViewWnd() { unhookWhole(); }

// Works out one background colour and sends it to the tree. Dialogs take the system window colour;
// elsewhere the section decides, and without a section nothing changes.
void TvnTreeViewWnd::SetSkinParams() {
    FSkinParamsApplied = true;
    TColor colour = clWindow;
    if (!FDialogMode) {
        const TvGeneralData* section = FSkinData ? FSkinData->SectionData() : nullptr;
        if (!section) return;
        // The hot colours count only if the section has more than one state and the control is
        // active.
        const bool hot = section->StateCount > 1 && ControlIsActive(FSkinData);
        colour = hot ? section->HotColor : section->Color;
        if (TControl* host = FSkinData->HostControl) {
            // A font marked as custom keeps its colour. The comparison avoids setting a colour the
            // font already has.
            if (!FSkinData->CustomFont) {
                const TColor font = hot ? section->HotFontColor : section->FontColor;
                if (host->Font()->Color() != font) host->Font()->SetColor(font);
            }
            // The window is left alone when the application chose its own colour or the host
            // already has the wanted one. Otherwise only the window's background is set; the
            // host's Color property keeps its value.
            if (FSkinData->CustomColor || colour == host->Color()) return;
        }
    }
    // The tree view expects a plain RGB value, so system colours such as clWindow are resolved
    // first.
    SendMessage(FHandle, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(colour)));
}

// The base class restores its part first. A hidden tree is not sent the standard background
// colour.
void TvnTreeViewWnd::RestoreStdParams() {
    TvnEditWnd::RestoreStdParams();
    if (IsWindowVisible(FHandle)) SendMessage(FHandle, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(clWindow)));
}

void TvnTreeViewWnd::vnWndProc(TMessage& message) {
    if (!FSkinData) {
        TvnEditWnd::vnWndProc(message);
        return;
    }
    switch (message.Msg) {
    case WM_ERASEBKGND: {
        auto* tree = dynamic_cast<TCustomTreeView*>(FSkinData->HostControl);
        // A tree whose application handles OnCustomDraw has its erase message passed on before any
        // skin colour is filled in.
        if (tree && tree->OnCustomDraw) {
            passOn(message);
            return;
        }
        if (!FSkinData->GetSkinManager()) break;
        FSkinData->PaintSuspended = FSkinData->GetUpdating();
        // During an update the message ends here with nothing filled.
        if (FSkinData->PaintSuspended) return;
        if (FSkinData->BackgroundDirty) PrepareCache(FSkinData, FHandle, FDialogMode);
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        // A DC that came with the message belongs to the sender, so only one fetched here is
        // released.
        const bool own = !dc;
        if (own) dc = GetDC(FHandle);
        RECT client;
        GetClientRect(FHandle, &client);
        const TvGeneralData* section = FSkinData->SectionData();
        FillDC(dc, client, FDialogMode || !section ? ColorToRGB(clWindow) : section->Color);
        if (own) ReleaseDC(FHandle, dc);
        message.Result = 0;
        return;
    }
    case WM_LBUTTONUP:
        // The base class sees the release of the button first; the mouse capture is then given up,
        // whatever the handling left behind.
        TvnEditWnd::vnWndProc(message);
        ReleaseCapture();
        return;
    default: break;
    }
    TvnEditWnd::vnWndProc(message);
}

// ---- TvnVirtualTreeViewWnd ----

namespace {

// The tree is reached only through its published properties, so these strings have to match the
// property names exactly. Installing and clearing the handlers use the same constants.
const char* const kAdvancedHeaderDraw = "OnAdvancedHeaderDraw";
const char* const kQueryElements = "OnHeaderDrawQueryElements";

// A method property holding no handler.
template <class Event>
bool emptyEvent(TObject* object, const char* name) {
    const TPropInfo* info = GetPropInfo(object, name);
    // A missing property, or one that is not an event, counts as not empty, so the caller installs
    // nothing there.
    if (!info || info->Kind != TTypeKind::tkMethod) return false;
    const std::any value = GetMethodProp(object, name);
    const auto* handler = std::any_cast<Event>(&value);
    // Emptiness has two forms: no value at all, or a value holding an empty handler. A value of
    // another type makes the cast return null and counts as occupied, so it is not overwritten.
    return !value.has_value() || (handler && !*handler);
}

bool methodProperty(TObject* object, const char* name) {
    const TPropInfo* info = GetPropInfo(object, name);
    return info && info->Kind == TTypeKind::tkMethod;
}

// Gives null for a missing tree, so callers can test the header alone.
TObject* header(TObject* tree) { return tree ? GetObjProp(tree, "Header") : nullptr; }

// Null objects and missing properties are passed over silently, which lets the callers list
// properties that not every tree publishes.
void setColour(TObject* object, const char* name, TColor value) {
    if (object && HasProperty(object, name)) SetIntProp(object, name, static_cast<std::int64_t>(value));
}

}  // namespace

TvnVirtualTreeViewWnd::TvnVirtualTreeViewWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager,
                                             const String& section, bool repaint)
    : TvnEditWnd(handle, skinData, manager, section, Unhooked{}) {
    if (handle) {
        // The originals are saved before hooking, because once SetSkinParams has run the
        // properties hold the skin's colours and saving them would keep the wrong ones.
        SaveStdParams();
        hookWindow(repaint);
    }
}

TvnVirtualTreeViewWnd::~TvnVirtualTreeViewWnd() { unhookWhole(); }

// Null both without skin data and without a host control. The methods using it therefore need just
// one test before touching tree properties.
TObject* TvnVirtualTreeViewWnd::tree() const { return FSkinData ? FSkinData->HostControl : nullptr; }

// Remembers what SetSkinParams is about to overwrite: three text colours, if the tree has a
// "VETColors" object, and whether the header was already owner-drawn.
void TvnVirtualTreeViewWnd::SaveStdParams() {
    TvnEditWnd::SaveStdParams();
    TObject* t = tree();
    if (!t) return;
    if (TObject* colours = GetObjProp(t, "VETColors")) {
        FSavedCompressedColor = static_cast<TColor>(GetIntProp(colours, "CompressedTextColor"));
        FSavedFileColor = static_cast<TColor>(GetIntProp(colours, "FileTextColor"));
        FSavedFolderColor = static_cast<TColor>(GetIntProp(colours, "FolderTextColor"));
    }
    if (TObject* h = header(t)) FSavedOwnerDraw = CheckSetProp(h, "Options", "hoOwnerDraw");
}

void TvnVirtualTreeViewWnd::SetSkinParams() {
    TvnEditWnd::SetSkinParams();
    TObject* t = tree();
    TvSkinManager* m = FSkinData ? FSkinData->GetSkinManager() : nullptr;
    // The base class has done its part by now; the rest needs a host tree, a manager and a window
    // that still exists.
    if (!t || !m || FDestroyed) return;
    const TvGeneralData* section = FSkinData->SectionData();
    if (TObject* colours = GetObjProp(t, "VETColors"); colours && section)
        for (const char* name : {"CompressedTextColor", "FileTextColor", "FolderTextColor"})
            setColour(colours, name, section->FontColor);
    // An application that draws the header itself keeps its drawing.
    FHeaderEventInfo = kAdvancedHeaderDraw;
    // On a repeated call the property already holds the handler installed here, so it is no longer
    // empty and the block is skipped.
    if (emptyEvent<TVTAdvancedHeaderPaintEvent>(t, kAdvancedHeaderDraw)) {
        // The handler captures this adapter, so it may stay in the tree only as long as the
        // adapter lives.
        SetMethodProp(t, kAdvancedHeaderDraw,
                      std::any(TVTAdvancedHeaderPaintEvent([this](TPersistent* sender, THeaderPaintInfo& info,
                                                                  THeaderPaintElements elements) {
                          AdvancedHeaderDraw(sender, info, elements);
                      })));
        // The second event tells the tree which header elements AdvancedHeaderDraw takes over. An
        // application's own handler for it is kept.
        FHeaderEventInfo = kQueryElements;
        if (emptyEvent<TVTHeaderPaintQueryElementsEvent>(t, kQueryElements))
            SetMethodProp(t, kQueryElements,
                          std::any(TVTHeaderPaintQueryElementsEvent(
                              [this](TPersistent* sender, THeaderPaintInfo& info, THeaderPaintElements& elements) {
                                  HeaderDrawQueryElements(sender, info, elements);
                              })));
        // Owner drawing is switched on only if the tree publishes the query event; without it the
        // tree could not be told which elements are drawn here.
        if (methodProperty(t, kQueryElements))
            if (TObject* h = header(t)) SetSetPropValue(h, "Options", "hoOwnerDraw", true);
    }
    if (TObject* column = GetObjProp(t, "PaintInfoColumn")) {
        setColour(column, "Color", m->GetGlobalColor());
        if (HasProperty(column, "Style")) SetIntProp(column, "Style", 1);
    }
    if (TObject* h = header(t)) {
        setColour(h, "Color", m->GetActiveEditColor());
        setColour(GetObjProp(h, "Font"), "Color", m->GetGlobalFontColor());
        // The header lies in the non-client area, so RDW_FRAME is needed for its new colours to
        // show, and RDW_UPDATENOW paints them before this call returns.
        RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    }
    if (HasProperty(t, "Themed")) SetIntProp(t, "Themed", 0);
}

void TvnVirtualTreeViewWnd::RestoreStdParams() {
    TvnEditWnd::RestoreStdParams();
    TObject* t = tree();
    // A tree under destruction is left alone, since its header and colour objects may already be
    // going away.
    if (!t || InState(FSkinData->HostControl, csDestroying)) return;
    // These are the values SaveStdParams recorded before the skin was applied.
    if (TObject* colours = GetObjProp(t, "VETColors")) {
        setColour(colours, "CompressedTextColor", FSavedCompressedColor);
        setColour(colours, "FileTextColor", FSavedFileColor);
        setColour(colours, "FolderTextColor", FSavedFolderColor);
    }
    for (const char* name : {kAdvancedHeaderDraw, kQueryElements})
        if (methodProperty(t, name) && GetMethodProp(t, name).has_value()) SetMethodProp(t, name, std::any());
    // Puts back the recorded setting, so a header that was owner-drawn before stays so.
    if (TObject* h = header(t)) SetSetPropValue(h, "Options", "hoOwnerDraw", FSavedOwnerDraw);
    if (TObject* column = GetObjProp(t, "PaintInfoColumn")) {
        if (HasProperty(t, "Themed")) SetIntProp(t, "Themed", 1);
        // SaveStdParams records no colour for the column and the header, so the system's button
        // colours are used.
        setColour(column, "Color", clBtnFace);
        if (TObject* h = header(t)) {
            setColour(h, "Color", clBtnFace);
            setColour(GetObjProp(h, "Font"), "Color", clBtnText);
        }
    }
}

// The dimensions are negative and add up over the styles. With WS_BORDER and a client edge of 2
// pixels the result is (-3, -3); a window without these styles gives (0, 0).
TPoint TvnVirtualTreeViewWnd::GetBorderDimensions() {
    const LONG style = GetWindowLongW(FHandle, GWL_STYLE), exStyle = GetWindowLongW(FHandle, GWL_EXSTYLE);
    TPoint p{0, 0};
    if (style & WS_BORDER) p = TPoint{p.X - 1, p.Y - 1};
    if (style & WS_THICKFRAME) p = TPoint{p.X - GetSystemMetrics(SM_CXDLGFRAME), p.Y - GetSystemMetrics(SM_CYDLGFRAME)};
    if (exStyle & WS_EX_CLIENTEDGE) p = TPoint{p.X - GetSystemMetrics(SM_CXEDGE), p.Y - GetSystemMetrics(SM_CYEDGE)};
    return p;
}

// Names the four kinds of element that AdvancedHeaderDraw tests for. Whatever is added here needs
// a branch there, or it would be claimed and not drawn.
void TvnVirtualTreeViewWnd::HeaderDrawQueryElements(TPersistent*, THeaderPaintInfo&, THeaderPaintElements& elements) {
    elements = THeaderPaintElements{hpeBackground, hpeDropMark, hpeSortGlyph, hpeText};
}

// Paints one header cell in a bitmap and copies it to the tree's canvas. A request containing the
// background draws only that and returns; text, sort glyph and drop mark are drawn by a request
// without it, on top of what the canvas then shows.
void TvnVirtualTreeViewWnd::AdvancedHeaderDraw(TPersistent*, THeaderPaintInfo& info, THeaderPaintElements elements) {
    if (ScrollEngine.PressedBar >= 0 || !FSkinData || !FSkinData->Skinned() || !info.TargetCanvas) return;
    TvSkinManager* m = DefaultManager;
    if (!m) return;
    const TRect cell = info.PaintRectangle;
    // No column means the stretch of header that belongs to none, which gets the section's plain
    // colour.
    if (!info.Column) {
        if (const TvGeneralData* section = FSkinData->SectionData())
            FillDC(info.TargetCanvas->Handle(), cell, section->Color);
        return;
    }
    String sectionName = "COLHEADER";
    int section = m->GetSkinIndex(sectionName);
    if (!m->IsValidSkinIndex(section)) {
        // Name and index change together, because PaintItem receives both.
        sectionName = "BUTTON";
        section = m->GetSkinIndex(sectionName);
    }
    // Pressed wins over hot when the tree reports both.
    const int state = info.IsDownIndex ? 2 : info.IsHoverIndex ? 1 : 0;
    if (cell.Width() <= 0 || cell.Height() <= 0) return;
    std::unique_ptr<TBitmap> picture(CreateBmp32(cell.Width(), cell.Height()));
    const HDC target = info.TargetCanvas->Handle();
    if (elements.Contains(hpeBackground)) {
        // The cell's position is handed over as the offset into the cached picture; without a
        // cache the item is painted with no background source.
        const TCacheInfo ci = FSkinData->CacheBitmap ? MakeCacheInfo(FSkinData->CacheBitmap, cell.Left, cell.Top) : EmptyCI;
        PaintItem(section, sectionName, ci, true, state, TRect{0, 0, cell.Width(), cell.Height()}, TPoint{0, 0},
                  picture.get(), m);
        BitBlt(target, cell.Left, cell.Top, cell.Width(), cell.Height(), picture->Canvas()->Handle(), 0, 0, SRCCOPY);
        return;
    }
    // The picture starts with what is on the canvas, so the copy at the end brings the painted
    // background back along with the new elements.
    BitBlt(picture->Canvas()->Handle(), 0, 0, cell.Width(), cell.Height(), target, cell.Left, cell.Top, SRCCOPY);
    TObject* h = header(tree());
    const String text = HasProperty(info.Column, "Text") ? GetStrProp(info.Column, "Text") : String();
    // The text rectangle arrives in the header's coordinates and is moved into the cell's: a text
    // at 110 in a cell starting at 100 begins at 10.
    TRect t{info.TextRectangle.Left - cell.Left, info.TextRectangle.Top - cell.Top,
            info.TextRectangle.Right - cell.Left, info.TextRectangle.Bottom - cell.Top};
    auto useHeaderFont = [&] {
        if (auto* font = dynamic_cast<TFont*>(GetObjProp(h, "Font"))) picture->Canvas()->Font()->Assign(font);
    };
    // If a drop mark is requested too, the text is left to the branch below, so that it is not
    // drawn twice.
    if (elements.Contains(hpeText) && !elements.Contains(hpeDropMark) && !text.empty()) {
        useHeaderFont();
        vnWriteTextEx(picture->Canvas(), text, true, t, 0, section, state != 0, m);
    }
    if (elements.Contains(hpeSortGlyph) && info.ShowSortGlyph) {
        // A sort direction of 0 shows the upward arrow; other values, or a missing header, show
        // the downward one.
        const int mask = h && GetIntProp(h, "SortDirection") == 0 ? m->ConstData.MaskArrowTop : m->ConstData.MaskArrowBottom;
        if (m->IsValidImgIndex(mask)) {
            const TvMaskData& md = m->SkinImages()[static_cast<std::size_t>(mask)];
            // The tree supplies the horizontal place, but the height comes from the skin's image:
            // one 8 high in a cell of 20 starts at 6.
            DrawSkinGlyph(picture.get(), TPoint{info.SortGlyphPos.X - cell.Left, (cell.Height() - HeightOfImage(md)) / 2},
                          state, 1, md, MakeCacheInfo(picture.get()));
        }
    }
    if (elements.Contains(hpeDropMark) && !text.empty()) {
        useHeaderFont();
        // The column's own option decides whether a long caption wraps at words or stays on one
        // line.
        const UINT wrap = CheckSetProp(info.Column, "Options", "coWrapCaption") ? DT_WORDBREAK : DT_SINGLELINE;
        vnWriteTextEx(picture->Canvas(), text, true, t, 0x8004 | wrap, section, state != 0, m);
    }
    BitBlt(target, cell.Left, cell.Top, cell.Width(), cell.Height(), picture->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// Brings the border into the cache and copies only a ring from it. The client's left offset serves
// as the thickness on all sides, so the content within is not touched.
void TvnVirtualTreeViewWnd::paintFrame(HDC dc) {
    borderOntoCache();
    if (TBitmap* cache = FSkinData->CacheBitmap; cache && cache->Width() > 0)
        BitBltBorder(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, ClientRect().Left);
}

// Skin parameters and cache are renewed only when the background is dirty, and the parameters only
// if they were never applied. Measuring comes first, so the cache is made for the present window
// size.
void TvnVirtualTreeViewWnd::paintNonClient(TMessage& message) {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    FSkinData->PaintSuspended = FSkinData->GetUpdating();
    if (FSkinData->PaintSuspended) return;
    if (FSkinData->BackgroundDirty) {
        if (!FSkinParamsApplied) SetSkinParams();
        PrepareCache(FSkinData, FHandle, FDialogMode);
    }
    HDC dc = GetWindowDC(FHandle);
    const int saved = SaveDC(dc);
    // The frame is painted before the control's own parts, which therefore appear on top of it.
    paintFrame(dc);
    // The control paints its own non-client parts (its header) into the same DC.
    LPARAM flags = 0;
    CallPrevWndProc(FHandle, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags);
    // Runs last on the same DC and supplies the message's result.
    message.Result = Ac_NCDraw(this, FHandle, message.WParam, message.LParam, -1, dc);
    RestoreDC(dc, saved);
    ReleaseDC(FHandle, dc);
}

void TvnVirtualTreeViewWnd::print(TMessage& message) {
    FSkinData->SetUpdating(false);
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    // WM_PRINT has to name its target; without a DC there is nothing to print on.
    if (!dc) return;
    if (FSkinData->BackgroundDirty) {
        if (!FSkinParamsApplied) SetSkinParams();
        if (!FDialogMode) PrepareCache(FSkinData, FHandle, FDialogMode);
    }
    const int border = ClientRect().Left;
    // The content begins below the border and, if visible, the header: a border of 2 and a header
    // of 20 move the origin to (2, 22).
    int top = border;
    if (TObject* h = header(tree()); h && CheckSetProp(h, "Options", "hoVisible")) top += static_cast<int>(GetIntProp(h, "Height"));
    const int saved = SaveDC(dc);
    OffsetViewportOrgEx(dc, border, top, nullptr);
    LPARAM flags = 0;
    CallPrevWndProc(FHandle, WM_PRINTCLIENT, message.WParam, flags);
    // The origin goes back before WM_PRINT, since that request and the frame count from the
    // window's corner.
    RestoreDC(dc, saved);
    CallPrevWndProc(FHandle, WM_PRINT, message.WParam, message.LParam);
    // The frame follows the control's own printing, so the skin's border covers whatever the
    // control drew there.
    paintFrame(dc);
    message.Result = Ac_NCDraw(this, FHandle, message.WParam, message.LParam, -1, dc);
}

void TvnVirtualTreeViewWnd::vnWndProc(TMessage& message) {
    if (!FSkinData || FDestroyed || !FSkinData->Skinned()) {
        TvnEditWnd::vnWndProc(message);
        return;
    }
    switch (message.Msg) {
    case WM_ERASEBKGND: return;
    case WM_NCPAINT:
        // A hidden window has nothing to show, and the base class handles the message.
        if (!IsWindowVisible(FHandle)) break;
        paintNonClient(message);
        return;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // While the thumb is dragged, the position being tracked is stored as the window's scroll
        // position before the message goes on, so code that asks the window for its position gets
        // the current one. FALSE keeps the system from redrawing its own bar.
        if (LOWORD(message.WParam) == SB_THUMBTRACK)
            if (TvnScrollBar* bar = message.Msg == WM_HSCROLL ? FHorzBar : FVertBar) {
                SCROLLINFO& info = bar->FScrollInfo;
                info.cbSize = 28;
                info.fMask = SIF_ALL;
                info.nPos = info.nTrackPos;
                SetScrollInfo(FHandle, message.Msg == WM_HSCROLL ? SB_HORZ : SB_VERT, &info, FALSE);
            }
        break;
    // Printing is handled completely here; the control takes part through the calls that print()
    // makes to its previous procedure.
    case WM_PRINT: print(message); return;
    default: break;
    }
    TvnEditWnd::vnWndProc(message);
}

// Fixes the adapter type for the shared helper. The pointer is passed by reference, so the helper
// can change the caller's own variable.
void RefreshTreeScrolls(TvCommonData* skinData, TvnScrollWnd*& scrollWnd) {
    RefreshAdapterScrolls<TvnTreeViewWnd>(skinData, scrollWnd);
}
