// The class library's grids.

#include "platform/vcl/Grids.h"

#include <algorithm>

// ---- TCustomGrid ------------------------------------------------------------------------------

TCustomGrid::TCustomGrid(TComponent* owner) : TCustomControl(owner), colWidths_(5, 64), rowHeights_(5, 24) {
    // The size equals the starting cells alone, 5 x 64 = 320 by 5 x 24 = 120; grid lines and a
    // border come on top of that.
    setBoundsFields(0, 0, 320, 120);
    color_ = clWindow;
    tabStop_ = true;
    // csOpaque goes with the WM_ERASEBKGND answer in Dispatch: the grid paints its own background.
    // csCaptureMouse keeps a drag selection supplied with mouse moves and the final button release
    // outside the window.
    controlStyle_ = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents};
}

void TCustomGrid::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // The scroll bar and border choices become window styles only here, which is why SetScrollBars
    // and SetBorderStyle call RecreateWnd instead of just repainting.
    if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) params.Style |= WS_VSCROLL;
    if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) params.Style |= WS_HSCROLL;
    if (borderStyle_ == bsSingle) {
        if (ctl3D_) params.ExStyle |= WS_EX_CLIENTEDGE;
        else params.Style |= WS_BORDER;
    }
}

void TCustomGrid::CreateWnd() {
    TCustomControl::CreateWnd();
    // updateScrollBars does nothing without a window, so counts, sizes and fixed cells set before
    // this point reach the bars here.
    updateScrollBars();
}

// ---- Sizes ------------------------------------------------------------------------------------

void TCustomGrid::SetColCount(int value) {
    // At least one column always remains; lastTopLeft reads the last element of the sizes and
    // would fail on an empty list.
    value = std::max(1, value);
    if (value == ColCount()) return;
    const int old = ColCount();
    colWidths_.resize(static_cast<std::size_t>(value), defaultColWidth_);
    // The fixed count must shrink before the clamps below, because std::clamp needs its lower
    // bound not to exceed the upper. Cutting 5 columns with 2 fixed down to 2 gives fixedCols_ =
    // 1, and current, anchor and left column all become 1. At least one column thus stays
    // scrollable.
    fixedCols_ = std::min(fixedCols_, value - 1);
    current_.X = std::clamp(current_.X, fixedCols_, value - 1);
    anchor_.X = std::clamp(anchor_.X, fixedCols_, value - 1);
    topLeft_.X = std::clamp(topLeft_.X, fixedCols_, value - 1);
    // SizeChanged gets the old counts and runs when the new count and all positions already agree,
    // so an override can use the grid normally.
    SizeChanged(old, RowCount());
    updateScrollBars();
    Invalidate();
}

void TCustomGrid::SetRowCount(int value) {
    value = std::max(1, value);
    if (value == RowCount()) return;
    const int old = RowCount();
    rowHeights_.resize(static_cast<std::size_t>(value), defaultRowHeight_);
    // The same order as in SetColCount: first the fixed count, then the positions that are clamped
    // against it.
    fixedRows_ = std::min(fixedRows_, value - 1);
    current_.Y = std::clamp(current_.Y, fixedRows_, value - 1);
    anchor_.Y = std::clamp(anchor_.Y, fixedRows_, value - 1);
    topLeft_.Y = std::clamp(topLeft_.Y, fixedRows_, value - 1);
    SizeChanged(ColCount(), old);
    updateScrollBars();
    Invalidate();
}

void TCustomGrid::SetFixedCols(int value) {
    value = std::clamp(value, 0, ColCount() - 1);
    fixedCols_ = value;
    // The anchor joins the current cell on this axis, so a selected range collapses to one column;
    // neither may lie in a fixed column.
    current_.X = anchor_.X = std::max(current_.X, value);
    topLeft_.X = std::max(topLeft_.X, value);
    updateScrollBars();
    Invalidate();
}

void TCustomGrid::SetFixedRows(int value) {
    value = std::clamp(value, 0, RowCount() - 1);
    fixedRows_ = value;
    current_.Y = anchor_.Y = std::max(current_.Y, value);
    topLeft_.Y = std::max(topLeft_.Y, value);
    updateScrollBars();
    Invalidate();
}

void TCustomGrid::SetDefaultColWidth(int value) {
    defaultColWidth_ = value;
    // Widths set one by one with SetColWidths are overwritten too. The stored default serves later
    // for columns that SetColCount adds.
    std::fill(colWidths_.begin(), colWidths_.end(), value);
    updateScrollBars();
    Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int value) {
    defaultRowHeight_ = value;
    std::fill(rowHeights_.begin(), rowHeights_.end(), value);
    updateScrollBars();
    Invalidate();
}

void TCustomGrid::SetColWidths(int index, int value) {
    // at() raises std::out_of_range for a bad index, including a negative one, which turns into a
    // huge unsigned value. A width of 0 hides the column's cells, though its grid line still takes
    // room.
    colWidths_.at(static_cast<std::size_t>(index)) = std::max(0, value);
    updateScrollBars();
    Invalidate();
}

void TCustomGrid::SetRowHeights(int index, int value) {
    rowHeights_.at(static_cast<std::size_t>(index)) = std::max(0, value);
    updateScrollBars();
    Invalidate();
}

void TCustomGrid::SetGridLineWidth(int value) {
    gridLineWidth_ = std::max(0, value);
    updateScrollBars();
    Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions value) {
    // The options play no part in cell positions or scroll ranges, so a repaint is enough and the
    // bars stay as they are.
    options_ = value;
    Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle value) {
    if (value == scrollBars_) return;
    scrollBars_ = value;
    RecreateWnd();
}

void TCustomGrid::SetFixedColor(TColor value) {
    if (value == fixedColor_) return;
    fixedColor_ = value;
    Invalidate();
}

void TCustomGrid::SetBorderStyle(TFormBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    RecreateWnd();
}

// ---- Geometry ---------------------------------------------------------------------------------

namespace {

// Where each shown column (row) begins along its axis: the fixed ones, then those from `first`.
std::vector<std::pair<int, int>> shownLines(const std::vector<int>& sizes, int fixed, int first, int line, int limit) {
    std::vector<std::pair<int, int>> shown;  // index, start
    int at = 0;
    for (int i = 0; i < fixed && i < static_cast<int>(sizes.size()); ++i) {
        shown.emplace_back(i, at);
        at += sizes[static_cast<std::size_t>(i)] + line;
    }
    // Only the start is tested against the limit, so the last entry may be cut off by the edge.
    // Callers that need whole cells check the end themselves.
    for (int i = first; i < static_cast<int>(sizes.size()) && at < limit; ++i) {
        shown.emplace_back(i, at);
        at += sizes[static_cast<std::size_t>(i)] + line;
    }
    return shown;
}

int startOf(const std::vector<std::pair<int, int>>& shown, int index) {
    for (const auto& [i, start] : shown)
        if (i == index) return start;
    // Index scrolled out of view or past the edge; real starts are 0 or more, so -1 cannot be
    // mistaken for one.
    return -1;
}

} // namespace

TRect TCustomGrid::CellRect(int col, int row) {
    const TRect client = ClientRect();
    const auto cols = shownLines(colWidths_, fixedCols_, topLeft_.X, gridLineWidth_, client.Width());
    const auto rows = shownLines(rowHeights_, fixedRows_, topLeft_.Y, gridLineWidth_, client.Height());
    const int x = startOf(cols, col), y = startOf(rows, row);
    // A cell that is not shown gives an empty rectangle. One that is partly shown gives its full
    // size, which can reach beyond the client area.
    if (x < 0 || y < 0) return TRect(0, 0, 0, 0);
    return TRect(x, y, x + colWidths_[static_cast<std::size_t>(col)], y + rowHeights_[static_cast<std::size_t>(row)]);
}

void TCustomGrid::MouseToCell(int x, int y, int& col, int& row) {
    const TGridCoord cell = MouseCoord(x, y);
    col = cell.X;
    row = cell.Y;
}

// A point on a cell or on the grid line after it belongs to that cell; elsewhere -1.
TGridCoord TCustomGrid::MouseCoord(int x, int y) {
    const TRect client = ClientRect();
    TGridCoord cell{-1, -1};
    for (const auto& [i, start] : shownLines(colWidths_, fixedCols_, topLeft_.X, gridLineWidth_, client.Width()))
        if (x >= start && x < start + colWidths_[static_cast<std::size_t>(i)] + gridLineWidth_) cell.X = i;
    for (const auto& [i, start] : shownLines(rowHeights_, fixedRows_, topLeft_.Y, gridLineWidth_, client.Height()))
        if (y >= start && y < start + rowHeights_[static_cast<std::size_t>(i)] + gridLineWidth_) cell.Y = i;
    // A hit on one axis alone does not count. Since fixed counts are never negative, callers can
    // reject -1 with the same comparison that rejects fixed cells.
    if (cell.X < 0 || cell.Y < 0) return TGridCoord{-1, -1};
    return cell;
}

int TCustomGrid::VisibleColCount() {
    const int width = ClientRect().Width();
    int count = 0;
    // Counts scrolling columns that fit whole, leaving out the line after the last one. With no
    // fixed columns, width 320, columns of 64 and lines of 1, the fifth would end at 260 + 64 =
    // 324, so the result is 4. It can be 0 when a column is wider than the room, hence the max(1,
    // ...) in the callers.
    for (const auto& [i, start] : shownLines(colWidths_, fixedCols_, topLeft_.X, gridLineWidth_, width))
        if (i >= fixedCols_ && start + colWidths_[static_cast<std::size_t>(i)] <= width) ++count;
    return count;
}

int TCustomGrid::VisibleRowCount() {
    const int height = ClientRect().Height();
    int count = 0;
    for (const auto& [i, start] : shownLines(rowHeights_, fixedRows_, topLeft_.Y, gridLineWidth_, height))
        if (i >= fixedRows_ && start + rowHeights_[static_cast<std::size_t>(i)] <= height) ++count;
    return count;
}

// The greatest first scrolling column (row) that still shows the last one whole.
int TCustomGrid::lastTopLeft(bool rows) {
    const std::vector<int>& sizes = rows ? rowHeights_ : colWidths_;
    const int fixed = rows ? fixedRows_ : fixedCols_;
    const TRect client = ClientRect();
    int room = rows ? client.Height() : client.Width();
    // What is left after the fixed lines is filled backwards from the last one. For five rows of
    // 24 with lines of 1, one fixed and height 120: room is 95, the used height grows 24, 49, 74,
    // and 99 no longer fits, so the result is 2 and rows 2 to 4 show whole.
    for (int i = 0; i < fixed; ++i) room -= sizes[static_cast<std::size_t>(i)] + gridLineWidth_;
    int first = static_cast<int>(sizes.size()) - 1;
    int used = sizes.back();
    while (first > fixed && used + gridLineWidth_ + sizes[static_cast<std::size_t>(first - 1)] <= room) {
        --first;
        used += gridLineWidth_ + sizes[static_cast<std::size_t>(first)];
    }
    // Never below the fixed count, so SetTopRow and SetLeftCol can use the result as the upper
    // bound of std::clamp.
    return std::max(first, fixed);
}

// ---- Scrolling --------------------------------------------------------------------------------

void TCustomGrid::updateScrollBars() {
    // Showing or hiding a bar changes the client size, and Windows sends WM_SIZE from within that
    // call. Its handler comes back here, and the flag stops the recursion.
    if (!HandleAllocated() || updatingBars_) return;
    updatingBars_ = true;
    // From no bars, two rounds: a bar that appears takes room from the other direction.
    ShowScrollBar(handle_, SB_BOTH, FALSE);
    for (int round = 0; round < 2; ++round) {
        // Vertical goes first; if the horizontal bar then appears and lowers the client height,
        // the second round works out the vertical one again.
        for (bool rows : {true, false}) {
            const bool allowed = rows ? (scrollBars_ == ssVertical || scrollBars_ == ssBoth)
                                      : (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth);
            const int fixed = rows ? fixedRows_ : fixedCols_;
            const int last = lastTopLeft(rows);
            const int bar = rows ? SB_VERT : SB_HORZ;
            // When the last line already fits with the first scrolling one in front, there is
            // nothing to scroll and the bar stays hidden.
            if (!allowed || last <= fixed) {
                ShowScrollBar(handle_, bar, FALSE);
                continue;
            }
            ShowScrollBar(handle_, bar, TRUE);
            SCROLLINFO info;
            info.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
            info.nMin = 0;
            // Bar positions count from the first scrolling line: with 1 fixed row and a last top
            // row of 2 the range is 0 to 1. scroll adds the fixed count back.
            info.nMax = last - fixed;
            // A page of 0 lets the thumb reach nMax itself; Windows would stop it earlier for a
            // page above 1.
            info.nPage = 0;
            info.nPos = (rows ? topLeft_.Y : topLeft_.X) - fixed;
            SetScrollInfo(handle_, bar, &info, TRUE);
        }
    }
    updatingBars_ = false;
}

void TCustomGrid::SetTopRow(int value) {
    // Without a window there is no client height to measure, so only the row count limits the
    // value. Callers may pass values beyond either end and rely on this clamp.
    value = std::clamp(value, fixedRows_, HandleAllocated() ? lastTopLeft(true) : RowCount() - 1);
    if (value == topLeft_.Y) return;
    topLeft_.Y = value;
    updateScrollBars();
    Invalidate();
    // The event comes last and only after a real change, when the new position and the bars are
    // already in place.
    TopLeftChanged();
}

void TCustomGrid::SetLeftCol(int value) {
    value = std::clamp(value, fixedCols_, HandleAllocated() ? lastTopLeft(false) : ColCount() - 1);
    if (value == topLeft_.X) return;
    topLeft_.X = value;
    updateScrollBars();
    Invalidate();
    TopLeftChanged();
}

void TCustomGrid::TopLeftChanged() {
    if (OnTopLeftChanged) OnTopLeftChanged(this);
}

void TCustomGrid::scroll(bool vertical, WORD code, int thumb) {
    const int at = vertical ? topLeft_.Y : topLeft_.X;
    const int fixed = vertical ? fixedRows_ : fixedCols_;
    // A page is at least one line, so paging still moves when no cell fits whole.
    const int page = std::max(1, vertical ? VisibleRowCount() : VisibleColCount());
    int next = at;
    switch (code) {
    // Windows gives the horizontal codes (SB_LINELEFT and so on) the same values as the vertical
    // ones, so one switch serves both directions. Results may overshoot, as SB_BOTTOM does on
    // purpose; SetTopRow and SetLeftCol clamp them.
    case SB_LINEUP: next = at - 1; break;
    case SB_LINEDOWN: next = at + 1; break;
    case SB_PAGEUP: next = at - page; break;
    case SB_PAGEDOWN: next = at + page; break;
    case SB_TOP: next = fixed; break;
    case SB_BOTTOM: next = vertical ? RowCount() : ColCount(); break;
    case SB_THUMBPOSITION: next = fixed + thumb; break;
    case SB_THUMBTRACK:
        // Without goThumbTracking the grid stays still during the drag and moves once, on
        // SB_THUMBPOSITION.
        if (!options_.Contains(goThumbTracking)) return;
        next = fixed + thumb;
        break;
    default: return;
    }
    if (vertical) SetTopRow(next);
    else SetLeftCol(next);
}

void TCustomGrid::scrollToShow(int col, int row) {
    if (!HandleAllocated()) return;
    // Fixed rows are always in view and need no scrolling.
    if (row >= fixedRows_) {
        if (row < topLeft_.Y) SetTopRow(row);
        else
            while (row >= topLeft_.Y + std::max(1, VisibleRowCount()) && topLeft_.Y < lastTopLeft(true)) SetTopRow(topLeft_.Y + 1);
    }
    if (col >= fixedCols_) {
        if (col < topLeft_.X) SetLeftCol(col);
        else
            while (col >= topLeft_.X + std::max(1, VisibleColCount()) && topLeft_.X < lastTopLeft(false)) SetLeftCol(topLeft_.X + 1);
    }
}

// ---- Selection --------------------------------------------------------------------------------

TGridRect TCustomGrid::Selection() const {
    TGridRect r;
    // Anchor and current cell are opposite corners in any order, so a range dragged up or left is
    // put in order here. Right and Bottom are inclusive, unlike those of a pixel rectangle.
    r.Left = std::min(anchor_.X, current_.X);
    r.Right = std::max(anchor_.X, current_.X);
    r.Top = std::min(anchor_.Y, current_.Y);
    r.Bottom = std::max(anchor_.Y, current_.Y);
    if (options_.Contains(goRowSelect)) {
        r.Left = fixedCols_;
        r.Right = ColCount() - 1;
    }
    return r;
}

void TCustomGrid::SetSelection(const TGridRect& value) {
    // The bottom-right corner becomes the current cell. Unlike moveCurrent, this neither asks
    // SelectCell nor scrolls the cell into view.
    anchor_ = TGridCoord{value.Left, value.Top};
    current_ = TGridCoord{value.Right, value.Bottom};
    Invalidate();
}

bool TCustomGrid::SelectCell(int col, int row) {
    bool can = true;
    // The handler can refuse the move by clearing `can`; moveCurrent then leaves selection and
    // scrolling untouched.
    if (OnSelectCell) OnSelectCell(this, col, row, can);
    return can;
}

void TCustomGrid::moveCurrent(int col, int row, bool extend) {
    // Clamping comes before the comparison, so a step past the edge turns into the current cell
    // and SelectCell is not asked again. With one fixed column, Left from column 1 asks for 0 and
    // gets 1.
    col = std::clamp(col, fixedCols_, ColCount() - 1);
    row = std::clamp(row, fixedRows_, RowCount() - 1);
    if ((col != current_.X || row != current_.Y) && !SelectCell(col, row)) return;
    current_ = TGridCoord{col, row};
    // The anchor stays behind only while a range is being extended; otherwise the selection
    // shrinks to the current cell.
    if (!extend || !options_.Contains(goRangeSelect)) anchor_ = current_;
    scrollToShow(col, row);
    Invalidate();
}

void TCustomGrid::SetCol(int value) { moveCurrent(value, current_.Y, false); }
void TCustomGrid::SetRow(int value) { moveCurrent(current_.X, value, false); }

void TCustomGrid::InvalidateCell(int col, int row) {
    // Allows cells to be filled before the window exists; the first paint will show them.
    if (!HandleAllocated()) return;
    TRect r = CellRect(col, row);
    // The lines after the cell are drawn together with it in Paint, so they belong to the area to
    // repaint.
    r.Right += gridLineWidth_;
    r.Bottom += gridLineWidth_;
    InvalidateRect(handle_, &r, FALSE);
}

// ---- Painting ---------------------------------------------------------------------------------

void TCustomGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
    if (OnDrawCell) OnDrawCell(this, col, row, rect, state);
}

// Classic look: fixed cells in FixedColor with a raised inner edge, black lines between fixed
// cells and silver lines between the others; selected cells on the highlight, the current cell
// (unless goDrawFocusSelected) as a plain cell with the focus frame while the grid has the focus.
void TCustomGrid::Paint() {
    TCanvas* canvas = Canvas();
    // The canvas gets a copy of the font, so the colour changes made for each cell do not reach
    // the grid's own Font.
    canvas->SetFont(Font());
    const TRect client = ClientRect();
    const auto cols = shownLines(colWidths_, fixedCols_, topLeft_.X, gridLineWidth_, client.Width());
    const auto rows = shownLines(rowHeights_, fixedRows_, topLeft_.Y, gridLineWidth_, client.Height());
    const TGridRect selection = Selection();
    const bool focused = Focused();
    // The far edges of all painted cells and their lines; the remaining background is filled from
    // here on at the end.
    int right = 0, bottom = 0;
    for (const auto& [r, y] : rows) {
        for (const auto& [c, x] : cols) {
            const TRect cell(x, y, x + colWidths_[static_cast<std::size_t>(c)], y + rowHeights_[static_cast<std::size_t>(r)]);
            right = std::max(right, cell.Right + gridLineWidth_);
            bottom = std::max(bottom, cell.Bottom + gridLineWidth_);
            const bool fixed = c < fixedCols_ || r < fixedRows_;
            TGridDrawState state;
            if (fixed) state += gdFixed;
            const bool isCurrent = c == current_.X && r == current_.Y;
            if (!fixed && isCurrent) state += gdFocused;
            const bool inSelection = !fixed && c >= selection.Left && c <= selection.Right && r >= selection.Top && r <= selection.Bottom;
            // Without goDrawFocusSelected the current cell of a range looks plain, so it stands
            // out from the others; with goRowSelect the whole row is highlighted, the current cell
            // included.
            if (inSelection && !(isCurrent && !options_.Contains(goDrawFocusSelected) && !options_.Contains(goRowSelect)))
                state += gdSelected;
            // The grid lines after the cell.
            if (gridLineWidth_ > 0) {
                const bool vertical = fixed ? options_.Contains(goFixedVertLine) : options_.Contains(goVertLine);
                const bool horizontal = fixed ? options_.Contains(goFixedHorzLine) : options_.Contains(goHorzLine);
                canvas->Brush()->SetColor(fixed ? clBlack : clSilver);
                // Set again for every cell, because a DrawCell may leave another style behind:
                // TStringGrid leaves the brush clear.
                canvas->Brush()->SetStyle(bsSolid);
                if (vertical) canvas->FillRect(TRect(cell.Right, cell.Top, cell.Right + gridLineWidth_, cell.Bottom + gridLineWidth_));
                if (horizontal) canvas->FillRect(TRect(cell.Left, cell.Bottom, cell.Right + gridLineWidth_, cell.Bottom + gridLineWidth_));
                // A line that is switched off still leaves its gap between the cells, which is
                // filled with the grid's colour. These strips stop short of the corner so that
                // they do not cut into a line drawn in the other direction.
                if (!vertical || !horizontal) {
                    canvas->Brush()->SetColor(color_);
                    if (!vertical) canvas->FillRect(TRect(cell.Right, cell.Top, cell.Right + gridLineWidth_, cell.Bottom));
                    if (!horizontal) canvas->FillRect(TRect(cell.Left, cell.Bottom, cell.Right, cell.Bottom + gridLineWidth_));
                }
            }
            if (defaultDrawing_) {
                if (state.Contains(gdSelected)) {
                    canvas->Brush()->SetColor(clHighlight);
                    canvas->Font()->SetColor(clHighlightText);
                } else {
                    canvas->Brush()->SetColor(fixed ? fixedColor_ : color_);
                    canvas->Font()->SetColor(Font()->Color());
                }
                canvas->Brush()->SetStyle(bsSolid);
                canvas->FillRect(cell);
            }
            // The order matters: background first, then the content, then the raised edge and the
            // focus frame on top. With default drawing off, the cell's whole interior is up to
            // DrawCell.
            DrawCell(c, r, cell, state);
            if (defaultDrawing_ && fixed && ctl3D_) {
                // DrawEdge takes a pointer to a changeable rectangle, so it gets a copy and `cell`
                // stays as it is.
                RECT edge = cell;
                DrawEdge(canvas->Handle(), &edge, BDR_RAISEDINNER, BF_RECT);
            }
            if (defaultDrawing_ && state.Contains(gdFocused) && focused && !options_.Contains(goRowSelect)) canvas->DrawFocusRect(cell);
        }
    }
    // What lies beyond the last column and row is the grid's colour.
    canvas->Brush()->SetColor(color_);
    canvas->Brush()->SetStyle(bsSolid);
    if (right < client.Right) canvas->FillRect(TRect(right, 0, client.Right, client.Bottom));
    // Ends at `right`, since the strip beyond the last column was filled over the full height just
    // before.
    if (bottom < client.Bottom) canvas->FillRect(TRect(0, bottom, std::min(right, client.Right), client.Bottom));
}

// ---- Input ------------------------------------------------------------------------------------

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        if (CanFocus()) SetFocus();
        const TGridCoord cell = MouseCoord(x, y);
        if (cell.X >= fixedCols_ && cell.Y >= fixedRows_) {
            // Shift extends the range from the existing anchor, though moveCurrent ignores it
            // without goRangeSelect.
            moveCurrent(cell.X, cell.Y, shift.Contains(ssShift));
            selecting_ = options_.Contains(goRangeSelect);
        }
    }
    // The inherited handling follows the move, so code reached through it already sees the new
    // current cell.
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomGrid::MouseMove(TShiftState shift, int x, int y) {
    if (selecting_) {
        const TGridCoord cell = MouseCoord(x, y);
        // Moves within the same cell are skipped; each would otherwise repaint the grid. The
        // extending call keeps the anchor where the button went down.
        if (cell.X >= fixedCols_ && cell.Y >= fixedRows_ && (cell.X != current_.X || cell.Y != current_.Y))
            moveCurrent(cell.X, cell.Y, true);
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) selecting_ = false;
    TCustomControl::MouseUp(button, shift, x, y);
}

void TCustomGrid::KeyDown(WORD& key, TShiftState shift) {
    // The inherited handling goes first and gets the key by reference; if it sets the key to 0,
    // the switch below falls to default and nothing moves.
    TCustomControl::KeyDown(key, shift);
    const bool extend = shift.Contains(ssShift);
    const bool ctrl = shift.Contains(ssCtrl);
    int col = current_.X, row = current_.Y;
    switch (key) {
    case VK_UP: --row; break;
    case VK_DOWN: ++row; break;
    case VK_LEFT: --col; break;
    case VK_RIGHT: ++col; break;
    // Row and column may leave the grid here; moveCurrent brings them back to the nearest
    // scrolling cell.
    case VK_PRIOR: row -= std::max(1, VisibleRowCount()); break;
    case VK_NEXT: row += std::max(1, VisibleRowCount()); break;
    case VK_HOME:
        if (ctrl) row = fixedRows_;
        col = fixedCols_;
        break;
    case VK_END:
        if (ctrl) row = RowCount() - 1;
        col = ColCount() - 1;
        break;
    case VK_TAB:
        // The key is left unchanged, so the grid does not claim Tab unless goTabs is set.
        if (!options_.Contains(goTabs)) return;
        col += extend ? -1 : 1;
        break;
    default: return;
    }
    // With Tab, Shift means backwards and must not also extend the range. At the end of a row Tab
    // stays there, because the column is clamped and does not wrap.
    moveCurrent(col, row, extend && key != VK_TAB);
    // Marks the key as used, even when the move was refused or hit an edge.
    key = 0;
}

void TCustomGrid::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_GETDLGCODE:
        // Without these flags, dialog keyboard handling would use arrows and Tab to move between
        // controls, and KeyDown would not see them.
        message.Result = DLGC_WANTARROWS | (options_.Contains(goTabs) ? DLGC_WANTTAB : 0);
        return;
    case WM_VSCROLL:
    case WM_HSCROLL:
        scroll(message.Msg == WM_VSCROLL, LOWORD(message.WParam), static_cast<short>(HIWORD(message.WParam)));
        message.Result = 0;
        return;
    case WM_SIZE:
        TCustomControl::Dispatch(message);
        // A new client size changes how many cells fit and so the scroll ranges.
        updateScrollBars();
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TCustomControl::Dispatch(message);
        // Paint draws the focus frame only while the grid has the focus, so the current cell must
        // be redrawn on both changes.
        InvalidateCell(current_.X, current_.Y);
        return;
    // Tells Windows that the background is done, which avoids flicker; Paint fills cells and the
    // area beyond them itself.
    case WM_ERASEBKGND: message.Result = 1; return;
    default: TCustomControl::Dispatch(message); return;
    }
}

// ---- TStringGrid ------------------------------------------------------------------------------

// A column's or a row's cells as a list of strings: reading and writing go to the grid's cells.
// Adding fills the first empty cell.
class TStringGrid::Line : public TStrings {
public:
    Line(TStringGrid* grid, bool column, int index) : grid_(grid), column_(column), index_(index) {}
    String Get(int i) const override { return grid_->Cells(col(i), row(i)); }
    // The count is the grid's current one, so a list obtained earlier follows later changes of the
    // row or column count.
    int GetCount() const override { return column_ ? grid_->RowCount() : grid_->ColCount(); }
    void Put(int i, const String& s) override { grid_->SetCells(col(i), row(i), s); }
    TObject* GetObject(int i) const override { return grid_->Objects(col(i), row(i)); }
    void PutObject(int i, TObject* object) override { grid_->SetObjects(col(i), row(i), object); }
    void Insert(int i, const String& s) override {
        if (i < GetCount() && !Get(i).empty()) {
            Put(i, s);
            return;
        }
        int at = 0;
        while (at < GetCount() && !Get(at).empty()) ++at;
        if (at < GetCount()) Put(at, s);
    }
    void Delete(int i) override {
        // Empties the cell in place: later cells do not move up and the count stays the same,
        // which is why Clear can simply walk from 0 to GetCount().
        Put(i, "");
        PutObject(i, nullptr);
    }
    void Clear() override {
        for (int i = 0; i < GetCount(); ++i) Delete(i);
    }

private:
    // The fixed index takes the place of one coordinate: item 3 of column 2 is cell (2, 3), item 3
    // of row 2 is cell (3, 2).
    int col(int i) const { return column_ ? index_ : i; }
    int row(int i) const { return column_ ? i : index_; }
    TStringGrid* grid_;
    bool column_;
    int index_;
};

TStringGrid::TStringGrid(TComponent* owner) : TDrawGrid(owner) {}

TStringGrid::~TStringGrid() {
    // The grid owns the lists handed out by Cols and Rows, so callers must not delete them or use
    // them after the grid is gone. The objects attached to cells are not deleted here.
    for (auto& [index, line] : cols_) delete line;
    for (auto& [index, line] : rows_) delete line;
}

String TStringGrid::Cells(int col, int row) const {
    // Cells are stored sparsely; reading one that was never written gives an empty string and adds
    // no entry.
    const auto it = cells_.find({col, row});
    return it == cells_.end() ? String() : it->second.first;
}

void TStringGrid::SetCells(int col, int row, const String& value) {
    // Creates the entry on first use with a null object, and leaves an object already attached to
    // the cell alone.
    cells_[{col, row}].first = value;
    InvalidateCell(col, row);
}

TObject* TStringGrid::Objects(int col, int row) const {
    const auto it = cells_.find({col, row});
    return it == cells_.end() ? nullptr : it->second.second;
}

// No repaint is asked for, since the grid's own drawing uses only the text.
void TStringGrid::SetObjects(int col, int row, TObject* value) { cells_[{col, row}].second = value; }

TStrings* TStringGrid::Cols(int index) {
    // A reference to the map's slot, null when new, so the assignment below stores the list for
    // later calls; the same index gives the same list each time.
    Line*& line = cols_[index];
    if (!line) line = new Line(this, true, index);
    return line;
}

TStrings* TStringGrid::Rows(int index) {
    Line*& line = rows_[index];
    if (!line) line = new Line(this, false, index);
    return line;
}

// The cell's text 2 pixels in from its top-left corner, clipped to the cell, unless OnDrawCell
// draws the cell itself.
void TStringGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
    if (OnDrawCell || !DefaultDrawing()) {
        TDrawGrid::DrawCell(col, row, rect, state);
        return;
    }
    // Paint has already filled the cell in its plain, fixed or highlight colour; a clear brush
    // keeps TextRect from filling it again.
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->TextRect(rect, rect.Left + 2, rect.Top + 2, Cells(col, row));
}
