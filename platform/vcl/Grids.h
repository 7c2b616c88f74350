#pragma once
// Grids of the class library: TCustomGrid, a control that paints rows and columns of cells
// itself (fixed rows and columns at the top and left stay in place while the rest scrolls),
// TDrawGrid, whose cells its owner draws, and TStringGrid, which keeps a text per cell.
//
// Geometry: cell (c, r) spans its column's width and its row's height; every cell has a grid
// line GridLineWidth wide along its right and bottom. The fixed columns come first from x = 0,
// then the columns from LeftCol on; likewise the fixed rows and the rows from TopRow on.
//
// Threads: the user-interface thread.

#include <functional>
#include <map>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

enum class TGridOption {
    goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected, goRowSizing,
    goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor, goThumbTracking
};
using TGridOptions = TSet<TGridOption>;
inline constexpr auto goFixedVertLine = TGridOption::goFixedVertLine;
inline constexpr auto goFixedHorzLine = TGridOption::goFixedHorzLine;
inline constexpr auto goVertLine = TGridOption::goVertLine;
inline constexpr auto goHorzLine = TGridOption::goHorzLine;
inline constexpr auto goRangeSelect = TGridOption::goRangeSelect;
inline constexpr auto goDrawFocusSelected = TGridOption::goDrawFocusSelected;
inline constexpr auto goRowSizing = TGridOption::goRowSizing;
inline constexpr auto goColSizing = TGridOption::goColSizing;
inline constexpr auto goRowMoving = TGridOption::goRowMoving;
inline constexpr auto goColMoving = TGridOption::goColMoving;
inline constexpr auto goEditing = TGridOption::goEditing;
inline constexpr auto goTabs = TGridOption::goTabs;
inline constexpr auto goRowSelect = TGridOption::goRowSelect;
inline constexpr auto goAlwaysShowEditor = TGridOption::goAlwaysShowEditor;
inline constexpr auto goThumbTracking = TGridOption::goThumbTracking;

enum class TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateItem>;
inline constexpr auto gdSelected = TGridDrawStateItem::gdSelected;
inline constexpr auto gdFocused = TGridDrawStateItem::gdFocused;
inline constexpr auto gdFixed = TGridDrawStateItem::gdFixed;

// A block of cells: columns Left .. Right, rows Top .. Bottom, both ends included.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TGridRect& other) const {
        return Left == other.Left && Top == other.Top && Right == other.Right && Bottom == other.Bottom;
    }
};

struct TGridCoord {
    int X = 0;
    int Y = 0;
};

using TDrawCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;

class TCustomGrid : public TCustomControl {
public:
    explicit TCustomGrid(TComponent* owner);

    int ColCount() const { return static_cast<int>(colWidths_.size()); }
    void SetColCount(int value);
    int RowCount() const { return static_cast<int>(rowHeights_.size()); }
    void SetRowCount(int value);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int value);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int value);
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int value);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int value);
    int ColWidths(int index) const { return colWidths_.at(static_cast<std::size_t>(index)); }
    void SetColWidths(int index, int value);
    int RowHeights(int index) const { return rowHeights_.at(static_cast<std::size_t>(index)); }
    void SetRowHeights(int index, int value);
    int GridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(int value);
    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions value);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value);
    TColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(TColor value);
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool value) { defaultDrawing_ = value; }
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);

    int Col() const { return current_.X; }
    void SetCol(int value);
    int Row() const { return current_.Y; }
    void SetRow(int value);
    int TopRow() const { return topLeft_.Y; }
    void SetTopRow(int value);
    int LeftCol() const { return topLeft_.X; }
    void SetLeftCol(int value);
    TGridRect Selection() const;
    void SetSelection(const TGridRect& value);
    // How many scrolling columns (rows) are wholly visible.
    int VisibleColCount();
    int VisibleRowCount();

    // A cell's rectangle in client coordinates; empty when it is not shown.
    TRect CellRect(int col, int row);
    void MouseToCell(int x, int y, int& col, int& row);
    TGridCoord MouseCoord(int x, int y);

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TNotifyEvent OnTopLeftChanged;

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Paint() override;
    virtual void DrawCell(int col, int row, const TRect& rect, TGridDrawState state);
    virtual bool SelectCell(int col, int row);
    virtual void TopLeftChanged();
    virtual void SizeChanged(int /*oldColCount*/, int /*oldRowCount*/) {}
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void InvalidateCell(int col, int row);
    void InvalidateGrid() { Invalidate(); }

private:
    int lineAfter(bool horizontal, int index) const;
    // Moves the current cell (and the selection's anchor unless extending), asking SelectCell.
    void moveCurrent(int col, int row, bool extend);
    void scrollToShow(int col, int row);
    void updateScrollBars();
    int lastTopLeft(bool rows);
    void scroll(bool vertical, WORD code, int thumb);

    std::vector<int> colWidths_;
    std::vector<int> rowHeights_;
    int fixedCols_ = 1;
    int fixedRows_ = 1;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
    int gridLineWidth_ = 1;
    TGridOptions options_{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
    TScrollStyle scrollBars_ = ssBoth;
    TColor fixedColor_ = clBtnFace;
    bool defaultDrawing_ = true;
    TFormBorderStyle borderStyle_ = bsSingle;
    TGridCoord current_{1, 1};
    TGridCoord anchor_{1, 1};
    TGridCoord topLeft_{1, 1};
    bool selecting_ = false;
    bool updatingBars_ = false;
};

// A grid whose cells OnDrawCell draws.
class TDrawGrid : public TCustomGrid {
public:
    explicit TDrawGrid(TComponent* owner) : TCustomGrid(owner) {}
};

// A grid with a text and an object per cell.
class TStringGrid : public TDrawGrid {
public:
    explicit TStringGrid(TComponent* owner);
    ~TStringGrid() override;
    String Cells(int col, int row) const;
    void SetCells(int col, int row, const String& value);
    TObject* Objects(int col, int row) const;
    void SetObjects(int col, int row, TObject* value);
    // A column's (row's) texts as a list that stays tied to the grid.
    TStrings* Cols(int index);
    TStrings* Rows(int index);

protected:
    void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override;

private:
    class Line;
    std::map<std::pair<int, int>, std::pair<String, TObject*>> cells_;
    std::map<int, Line*> cols_;
    std::map<int, Line*> rows_;
};
