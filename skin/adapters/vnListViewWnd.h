#pragma once
// The list view adapter: on top of the edit adapter (border, skinned scroll bars, colours) it
// gives a list view the section's background and text colours, scrolls it itself while a
// scroll-bar thumb is dragged, and in report view subclasses the list's header child and paints
// every column from the skin ("COLHEADER", else "BUTTON"): hot and pressed columns, the column
// text, the sort arrow and the column image.
//
// Threads: the user-interface thread only.

#include "platform/vcl/ComCtrls.h"
#include "skin/adapters/vnEditWnd.h"

class TvnListViewWnd : public TvnEditWnd {
public:
    // With skin data, its control kind becomes 10 (a list view) first.
    TvnListViewWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                   bool repaint = true);
    ~TvnListViewWnd() override;

    void SaveStdParams() override;
    void RestoreStdParams() override;
    void SetSkinParams() override;
    void vnWndProc(TMessage& message) override;

    TViewStyle ViewStyle();
    bool HotTrack() const { return true; }
    // The sum of the columns' widths of a class-library list view; 0 for a raw window.
    int AllColWidth();
    // The rectangle of the header column shown at a visual position.
    TRect GetHeaderColumnRect(int position);
    // Paints every column of the header (into `dc`, else into the header's paint DC).
    void PaintHeader(HDC dc);
    void ColumnSkinPaint(const TRect& r, int item, HDC dc);
    void HeaderWndProc(TMessage& message);

    HWND FHeaderWnd = nullptr;
    WNDPROC FHeaderProcStub = nullptr;  // owned
    WNDPROC FOldHeaderProc = nullptr;
    int FDownColumn = -1;
    int FHotColumn = -1;

private:
    void hookHeader(HWND header);
    void unhookHeader();
    // The header paints again at once (through its own WM_PAINT).
    void repaintHeader();
    LRESULT callHeader(UINT msg, WPARAM wParam, LPARAM lParam);
    TCustomListView* listView() const;
    void thumbTrack(TMessage& message, bool vertical);
};
