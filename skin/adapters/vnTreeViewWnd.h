#pragma once
// The tree adapters. TvnTreeViewWnd serves the standard tree view: on top of the edit adapter it
// sets the tree's background and font colours from the section and erases the background
// itself. TvnVirtualTreeViewWnd serves foreign virtual trees, known only through their published
// properties: it recolours them by name, hooks its own handlers into the header-draw events to
// paint the column headers from the skin, and paints the border and skinned scroll bars around
// the control's own non-client painting.
//
// Threads: the user-interface thread only.

#include <functional>

#include "skin/adapters/vnEditWnd.h"

class TvnTreeViewWnd : public TvnEditWnd {
public:
    TvnTreeViewWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                   bool repaint = true);
    ~TvnTreeViewWnd() override;

    void RestoreStdParams() override;
    void SetSkinParams() override;
    void vnWndProc(TMessage& message) override;
};

// ---- What a foreign virtual tree passes to its header-draw events ----
enum THeaderPaintElement { hpeBackground, hpeDropMark, hpeHeaderGlyph, hpeSortGlyph, hpeText };
using THeaderPaintElements = TSet<THeaderPaintElement>;

struct THeaderPaintInfo {
    TCanvas* TargetCanvas = nullptr;
    TObject* Column = nullptr;  // nil for the area right of the last column
    TRect PaintRectangle;
    TRect TextRectangle;
    bool IsHoverIndex = false;
    bool IsDownIndex = false;
    bool ShowSortGlyph = false;
    TPoint SortGlyphPos;
};

using TVTAdvancedHeaderPaintEvent =
    std::function<void(TPersistent* sender, THeaderPaintInfo& paintInfo, THeaderPaintElements elements)>;
using TVTHeaderPaintQueryElementsEvent =
    std::function<void(TPersistent* sender, THeaderPaintInfo& paintInfo, THeaderPaintElements& elements)>;

class TvnVirtualTreeViewWnd : public TvnEditWnd {
public:
    TvnVirtualTreeViewWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                          bool repaint = true);
    ~TvnVirtualTreeViewWnd() override;

    void SaveStdParams() override;
    void RestoreStdParams() override;
    void SetSkinParams() override;
    void vnWndProc(TMessage& message) override;

    void AdvancedHeaderDraw(TPersistent* sender, THeaderPaintInfo& paintInfo, THeaderPaintElements elements);
    void HeaderDrawQueryElements(TPersistent* sender, THeaderPaintInfo& paintInfo, THeaderPaintElements& elements);
    // The window's borders as negative widths: -1 for WS_BORDER, minus the dialog frame for
    // WS_THICKFRAME, minus the edge for WS_EX_CLIENTEDGE.
    TPoint GetBorderDimensions();

    TColor FSavedCompressedColor = 0;
    TColor FSavedFileColor = 0;
    TColor FSavedFolderColor = 0;
    bool FSavedOwnerDraw = false;
    // The name of the header-draw event looked up last.
    String FHeaderEventInfo;

private:
    TObject* tree() const;
    void paintNonClient(TMessage& message);
    void print(TMessage& message);
    void paintFrame(HDC dc);
};

// After a skin change: a skinned library control gets a tree view adapter, an unskinned one
// loses it.
void RefreshTreeScrolls(TvCommonData* skinData, TvnScrollWnd*& scrollWnd);
