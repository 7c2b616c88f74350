#pragma once
// The skinned group box and radio group. TvGroupBox draws a frame in its section ("GROUPBOX") and
// a caption box laid over the top edge, whose place, width, margins and vertical offset are
// properties and whose background is the "CHECKBOX" section over the parent's picture or a section
// named by CaptionSkin. The cache is rendered again on every paint. TvRadioGroup is a group box
// owning one TvGroupButton per line of Items, arranged in columns; the buttons route their clicks,
// keys and modification checks to the group (OnChanging may refuse a change).
//
// Without an active skin the group box paints as the standard one, the radio group works with
// unskinned radio buttons, and CaptionYOffset still shifts the client area.
//
// Threads: the user-interface thread.

#include <functional>
#include <vector>

#include "platform/vcl/StdCtrls.h"
#include "skin/controls/vRadioButton.h"
#include "skin/engine/vCommonData.h"

// The caption box's place. The bound label has its own layout type of this name; the group box's
// lives in the unit's namespace and its values are used by their names.
namespace vGroupBox {
enum TvCaptionLayout { clTopLeft, clTopCenter, clTopRight };
}
using vGroupBox::clTopCenter;
using vGroupBox::clTopLeft;
using vGroupBox::clTopRight;

class TvGroupBox;

// The four caption margins of a group box.
class TvMargin : public TPersistent {
public:
    explicit TvMargin(TControl* control);
    int Left() const { return values_[0]; }
    int Top() const { return values_[1]; }
    int Right() const { return values_[2]; }
    int Bottom() const { return values_[3]; }
    void SetLeft(int value) { SetMargin(0, value); }
    void SetTop(int value) { SetMargin(1, value); }
    void SetRight(int value) { SetMargin(2, value); }
    void SetBottom(int value) { SetMargin(3, value); }
    // Index 0 Left, 1 Top, 2 Right, 3 Bottom; the box is invalidated whatever the index and value.
    void SetMargin(int index, int value);
    void Invalidate();
    TControl* Control;

private:
    int values_[4] = {2, 0, 2, 0};
};

class TvGroupBox : public TGroupBox {
public:
    explicit TvGroupBox(TComponent* owner);
    ~TvGroupBox() override;
    void AfterConstruction() override;

    TvCommonData* SkinData() const { return skinData_; }
    vGroupBox::TvCaptionLayout CaptionLayout() const { return captionLayout_; }
    void SetCaptionLayout(vGroupBox::TvCaptionLayout value);
    int CaptionYOffset() const { return captionYOffset_; }
    void SetCaptionYOffset(int value);
    const String& CaptionSkin() const { return captionSkin_; }
    void SetCaptionSkin(const String& value);
    TvMargin* CaptionMargin() const { return captionMargin_; }
    int CaptionWidth() const { return captionWidth_; }
    void SetCaptionWidth(int value);

    // The caption box in box coordinates.
    TRect CaptionRect();
    // max(4, the height of "W" in the cache's font) + 2.
    int TextHeight();
    void PrepareCache();
    void PaintToDC(HDC dc);
    // Draws the caption box `c` into the cache over the background `ci`.
    void WriteText(const TRect& c, const TCacheInfo& ci);

protected:
    void Loaded() override;
    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void AdjustClientRect(TRect& rect) override;
    void Paint() override;
    // CM_FONTCHANGED: the cache's font follows the box's.
    virtual void WMFontChanged(TMessage& message);

    TvCommonData* skinData_;

private:
    void genericHandling(TMessage& message);

    vGroupBox::TvCaptionLayout captionLayout_ = clTopLeft;
    int captionYOffset_ = 0;
    String captionSkin_;
    TvMargin* captionMargin_;
    int captionWidth_ = 0;
};

class TvRadioGroup;
using TvnIndexChangingEvent = std::function<void(TObject* Sender, int NewIndex, bool& AllowChange)>;

// One radio button of a radio group: its clicks, keys and modification checks go to the group.
class TvGroupButton : public TvRadioButton {
public:
    explicit TvGroupButton(TvRadioGroup* group);
    ~TvGroupButton() override;

protected:
    bool CanModify() const override;
    void Dispatch(TMessage& message) override;
    void KeyPress(char& key) override;
    void KeyDown(WORD& key, TShiftState shift) override;

private:
    friend class TvRadioGroup;
    int ownIndex() const;
    TvRadioGroup* group_;
    bool inClick_ = false;
    mutable bool inCanModify_ = false;
};

class TvRadioGroup : public TvGroupBox {
public:
    explicit TvRadioGroup(TComponent* owner);
    ~TvRadioGroup() override;

    TvnIndexChangingEvent OnChanging;
    TStrings* Items() const { return items_; }
    void SetItems(TStrings* value) { items_->Assign(value); }
    TvnAnimatEvents AnimatEvents;
    int ItemIndex() const { return itemIndex_; }
    // While the group is read from its form the value is kept as it is; otherwise it is limited
    // to -1 .. the last button.
    void SetItemIndex(int value);
    int Columns() const { return columns_; }
    // Limited to 1 .. 16.
    void SetColumns(int value);
    bool ShowFocus = true;
    int ButtonCount() const { return static_cast<int>(buttons_.size()); }
    TvGroupButton* Buttons(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

    // True unless OnChanging refuses the change.
    virtual bool CanModify(int newIndex);
    void ArrangeButtons();

protected:
    void Loaded() override;
    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;

private:
    friend class TvGroupButton;
    bool reading() const;
    bool loading() const;
    void itemsChange(TObject* sender);
    void updateButtons();
    void setButtonCount(int count);
    void buttonClick(TObject* sender);

    TStringList* items_;
    std::vector<TvGroupButton*> buttons_;
    int itemIndex_ = -1;
    int columns_ = 1;
    bool updating_ = false;
};
