#pragma once
// Timers and panels.
//
// Threads: the user-interface thread.

#include "platform/vcl/StdCtrls.h"

QUAYMOR_EXCEPTION(EOutOfResources, EOutOfMemory);

// Calls OnTimer every Interval milliseconds of the platform clock while Enabled.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    void BeforeDestruction() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    UINT Interval() const { return interval_; }
    void SetInterval(UINT value);
    TNotifyEvent OnTimer;
    void SetOnTimer(TNotifyEvent handler);

protected:
    virtual void Timer();
    void Loaded() override;

private:
    void updateTimer();
    void windowProcedure(TMessage& message);

    bool enabled_ = true;
    UINT interval_ = 1000;
    HWND window_ = nullptr;
    bool running_ = false;
};

class TCustomPanel : public TCustomControl {
public:
    explicit TCustomPanel(TComponent* owner);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TVerticalAlignment VerticalAlignment() const { return verticalAlignment_; }
    void SetVerticalAlignment(TVerticalAlignment value);
    bool ShowCaption() const { return showCaption_; }
    void SetShowCaption(bool value);
    bool FullRepaint() const { return fullRepaint_; }
    void SetFullRepaint(bool value) { fullRepaint_ = value; }
    // bsSingle: a sunken edge around the window (a plain line without Ctl3D).
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);

protected:
    void Paint() override;
    void AdjustClientRect(TRect& rect) override;
    void CreateParams(TCreateParams& params) override;

private:
    TBevelCut bevelInner_ = bvNone;
    TBevelCut bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    TAlignment alignment_ = taCenter;
    TVerticalAlignment verticalAlignment_ = taVerticalCenter;
    bool showCaption_ = true;
    bool fullRepaint_ = true;
    TFormBorderStyle borderStyle_ = bsNone;
};

class TPanel : public TCustomPanel {
public:
    explicit TPanel(TComponent* owner) : TCustomPanel(owner) {}
};

// ---- Radio groups -------------------------------------------------------------------------------

class TCustomRadioGroup;

// One radio button of a radio group, made by the group for each item.
class TGroupButton : public TRadioButton {
public:
    TGroupButton(TCustomRadioGroup* group);
    void Dispatch(TMessage& message) override;

protected:
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;

private:
    TCustomRadioGroup* group_;
    bool inClick_ = false;
};

// A group box holding one radio button per line of Items, laid out in Columns; ItemIndex is the
// checked one (-1: none). OnClick fires when the user checks another button.
class TCustomRadioGroup : public TCustomGroupBox {
public:
    explicit TCustomRadioGroup(TComponent* owner);
    ~TCustomRadioGroup() override;
    TStrings* Items() const { return items_; }
    void SetItems(TStrings* value) { items_->Assign(value); }
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int value);
    int Columns() const { return columns_; }
    void SetColumns(int value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    int ButtonCount() const { return static_cast<int>(buttons_.size()); }
    TGroupButton* Buttons(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }
    void Dispatch(TMessage& message) override;

protected:
    // Whether the user may change the checked button (a read-only group answers false).
    virtual bool CanModify() { return true; }
    void Loaded() override;
    void BoundsChanged(const TRect& oldBounds) override;

private:
    friend class TGroupButton;
    void itemsChanged(TObject*);
    void setButtonCount(int count);
    void updateButtons();
    void arrangeButtons();
    void buttonClicked(TGroupButton* button);

    TStringList* items_;
    std::vector<TGroupButton*> buttons_;
    int itemIndex_ = -1;
    int columns_ = 1;
    bool wordWrap_ = false;
    bool reading_ = false;
    bool updating_ = false;
};

class TRadioGroup : public TCustomRadioGroup {
public:
    explicit TRadioGroup(TComponent* owner) : TCustomRadioGroup(owner) {}
};

// ---- Splitters ------------------------------------------------------------------------------------

enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewSize, bool& Accept)>;

// A bar aligned to one side of its parent, next to the control it resizes: dragging it changes
// that control's width (left, right) or height (top, bottom). MinSize keeps both the control and
// the room left in the parent; with AutoSnap a control dragged below MinSize collapses to 0.
// ResizeStyle: rsUpdate resizes while dragging, rsLine and rsPattern show a line and resize on
// release, rsNone resizes on release only.
class TSplitter : public TGraphicControl {
public:
    explicit TSplitter(TComponent* owner);
    bool AutoSnap() const { return autoSnap_; }
    void SetAutoSnap(bool value) { autoSnap_ = value; }
    bool Beveled() const { return beveled_; }
    void SetBeveled(bool value);
    int MinSize() const { return minSize_; }
    void SetMinSize(int value) { minSize_ = value < 1 ? 1 : value; }
    TResizeStyle ResizeStyle() const { return resizeStyle_; }
    void SetResizeStyle(TResizeStyle value) { resizeStyle_ = value; }
    TCanResizeEvent OnCanResize;
    TNotifyEvent OnMoved;
    TNotifyEvent OnPaint;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    virtual bool CanResize(int& newSize);
    virtual bool DoCanResize(int& newSize);
    virtual void StopSizing();

private:
    TControl* findControl();
    void calcSplitSize(int x, int y, int& newSize, int& split);
    void updateControlSize();
    void drawLine();
    bool horizontal() const { return align_ == alTop || align_ == alBottom; }

    bool autoSnap_ = true;
    bool beveled_ = false;
    int minSize_ = 30;
    TResizeStyle resizeStyle_ = rsPattern;
    TControl* control_ = nullptr;
    TPoint downPos_;
    int split_ = 0;
    int newSize_ = 0;
    int oldSize_ = 0;
    int maxSize_ = 0;
    bool lineVisible_ = false;
    TPoint linePos_;
};

// ---- Shapes ---------------------------------------------------------------------------------------

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// A figure drawn with its Pen and filled with its Brush.
class TShape : public TGraphicControl {
public:
    explicit TShape(TComponent* owner);
    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType value);
    TPen* Pen() { return &pen_; }
    void SetPen(TPen* value) { pen_.Assign(value); }
    TBrush* Brush() { return &brush_; }
    void SetBrush(TBrush* value) { brush_.Assign(value); }

protected:
    void Paint() override;

private:
    TShapeType shape_ = stRectangle;
    TPen pen_;
    TBrush brush_;
};

// ---- Pictures -------------------------------------------------------------------------------------

// A picture shown at its own size in the control's top-left corner, or stretched over the whole
// control. The graphic draws itself (a picture with alpha blends over what lies beneath).
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);
    TPicture* Picture() { return &picture_; }
    // Takes a copy of the picture's graphic.
    void SetPicture(TPicture* value) { picture_.Assign(value); }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);

protected:
    void Paint() override;

private:
    TPicture picture_;
    bool stretch_ = false;
};
