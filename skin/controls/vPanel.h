#pragma once
// The skinned panels: TvPanel (the general panel, section "PANEL"), TvDragBar (a caption-like bar
// that moves another control, normally its form), TvGrip (a small square that can show a piece of
// another control's background), TvContainer (a panel with nothing of its own) and TvColorsPanel
// with its twin TvStdColorsPanel (a grid of colour cells with a selection).
//
// Without an active skin a panel is the standard panel plus OnPaint. With one it paints itself in
// one of two ways: from its 32-bit cache (section background, border image, caption, OnPaint
// drawing; rendered again only when BackgroundDirty or after a partly visible paint), or, for a
// plain section or a panel that keeps its own colour, straight onto the device context (border
// strips from the cache, flat fill or the parent's picture inside). The section follows the outer
// bevel while it is still the default section of the previous bevel.
//
// Threads: the user-interface thread.

#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"

class TvPanel : public TPanel {
public:
    explicit TvPanel(TComponent* owner);
    ~TvPanel() override;
    // A panel made at run time takes its section at once.
    void AfterConstruction() override;

    TvCommonData* SkinData() const { return skinData_; }
    // Called after the panel has drawn itself, with the canvas it drew on.
    TPaintEvent OnPaint;
    // The outer bevel at loading and after each bevel-driven section check.
    TBevelCut LastBevelOuter() const { return lastBevelOuter_; }

    // Paints the skinned panel onto `dc` (nil: the canvas handle); with `report` the children
    // waiting for their parent are told afterwards. Nothing without a skin.
    virtual void OurPaint(HDC dc, bool report);
    // Writes the caption into `r` on the canvas, or on a temporary canvas over `dc`.
    virtual void WriteText(TRect r, TCanvas* canvas, HDC dc);
    // Renders background, border, caption and OnPaint drawing into the cache (cached panels only).
    void PrepareCache();

protected:
    void Loaded() override;
    void WndProc(TMessage& message) override;
    void PaintWindow(HDC dc) override;
    void Paint() override;

    // BorderWidth plus BevelWidth for each bevel that is not bvNone.
    int BevelInset() const;
    bool IsColorsPanel() const;

    TvCommonData* skinData_;
    TBevelCut lastBevelOuter_ = bvRaised;

private:
    // Step by step as the window procedure runs; each returns true when the message is answered.
    bool skinCommand(TMessage& message);
    bool skinnedMessage(TMessage& message);
    void unskinnedMessage(TMessage& message);
    void genericHandling(TMessage& message);
    void paintMessage(TMessage& message);
    void eraseMessage(TMessage& message);
    void followBevel();
    void paintCached(HDC target);
    void paintDirect(HDC target, HDC given);
    void removeOpaque();
};

// A caption-like bar that moves DraggedControl with the system move loop.
class TvDragBar : public TvPanel {
public:
    explicit TvDragBar(TComponent* owner);
    TControl* DraggedControl() const { return draggedControl_; }
    void SetDraggedControl(TControl* value);

protected:
    // A bar loaded with its form and without DraggedControl moves that form.
    void Loaded() override;
    void WndProc(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    TControl* draggedControl_ = nullptr;
};

// A small square that can show the bottom-right piece of another control's background.
class TvGrip : public TvPanel {
public:
    explicit TvGrip(TComponent* owner);
    // Not published; nothing in the library sets them.
    bool UseControlBackground = false;
    TControl* BackgroundControl = nullptr;

protected:
    void Paint() override;
};

class TvContainer : public TvPanel {
public:
    using TvPanel::TvPanel;
};

// One cell of a colour grid, in panel client coordinates.
struct TvColorCell {
    std::int32_t Index = 0;
    std::int32_t Color = 0;  // a TColor
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::uint8_t Selected = 0;
    TRect Rect() const { return TRect{Left, Top, Right, Bottom}; }
};

// A grid of ColCount x RowCount colour cells; Colors holds one line per cell whose first word is
// the colour as RRGGBB. ItemIndex is the selected cell (-1: none).
class TvColorsPanel : public TvPanel {
public:
    explicit TvColorsPanel(TComponent* owner);
    ~TvColorsPanel() override;
    void AfterConstruction() override;

    TStrings* Colors() const { return colors_; }
    void SetColors(TStrings* value);
    int ItemIndex() const { return itemIndex_; }
    // Only -1 or the index of an existing cell is taken.
    void SetItemIndex(int value);
    int ItemWidth() const { return itemWidth_; }
    void SetItemWidth(int value);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int value);
    int ItemMargin() const { return itemMargin_; }
    void SetItemMargin(int value);
    int ColCount() const { return colCount_; }
    void SetColCount(int value);
    int RowCount() const { return rowCount_; }
    void SetRowCount(int value);
    TNotifyEvent OnChange;
    int OldItemIndex() const { return oldItemIndex_; }
    const std::vector<TvColorCell>& Cells() const { return cells_; }

    // The number of lines in Colors.
    int Count() const { return colors_->Count(); }
    // The selected cell's colour; white without a selection.
    TColor ColorValue() const;
    // Rebuilds the cells from Colors and the grid geometry; missing lines become "FFFFFF".
    void GenerateColors();
    // The cell whose rectangle grown by ItemMargin holds the point (the lower index on overlaps);
    // -1 for none.
    int GetItemByCoord(const TPoint& point) const;
    void PaintColors(HDC dc);
    void OurPaint(HDC dc, bool report) override;

protected:
    void Loaded() override;
    void WndProc(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void geometryChanged(int& field, int value);

    TStringList* colors_;
    int itemIndex_ = -1;
    int itemWidth_ = 0;
    int itemHeight_ = 0;
    int itemMargin_ = 6;
    int colCount_ = 5;
    int rowCount_ = 2;
    int oldItemIndex_ = -1;
    std::vector<TvColorCell> cells_;
};

class TvStdColorsPanel : public TvColorsPanel {
public:
    using TvColorsPanel::TvColorsPanel;
};
