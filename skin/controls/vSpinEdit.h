#pragma once
// Edits with a pair of up and down buttons at their right edge: the integer spin edit, the
// decimal spin edit and the time picker, all on TvBaseSpinEdit, the skinned edit with an embedded
// TvSpinButton. The buttons repeat their click while held (first after 400 ms, then every 100 ms
// of the platform clock). The base handles the arrow keys, Enter and Tab navigation, character
// filtering, paste and cut, the text's room beside the buttons and the skinned painting of the
// buttons into the edit's cache (while the edit is not active the cache holds their picture).
//
// Threads: the user-interface thread; the repeat runs on a TTimer.

#include "platform/rtl/Set.h"
#include "platform/vcl/ExtCtrls.h"
#include "skin/controls/vEdit.h"
#include "skin/controls/vSpeedButton.h"

class TvSpinButton;
class TvBaseSpinEdit;

enum class TTimeBtnStateItem { tbFocusRect, tbAllowTimer };
using TTimeBtnState = TSet<TTimeBtnStateItem>;
inline constexpr auto tbFocusRect = TTimeBtnStateItem::tbFocusRect;
inline constexpr auto tbAllowTimer = TTimeBtnStateItem::tbAllowTimer;

// The speed-button unit has a class of the same name; this unit's own is kept apart by the unit's
// name.
namespace vSpinEdit {

// A spin button's half: repeats its click while held, draws an arrow when it has no glyph.
class TvTimerSpeedButton : public TvSpeedButton {
public:
    explicit TvTimerSpeedButton(TComponent* owner);
    ~TvTimerSpeedButton() override;
    void BeforeDestruction() override;

    TvSpinButton* ParentSpin = nullptr;
    TTimer* RepeatTimer = nullptr;  // owned by the button; made at the first press
    TTimeBtnState TimeBtnState;
    bool IsUpButton = false;

    // Renders the cache and copies it to the DC at P.
    void PaintTo(HDC dc, TPoint p);
    void TimerExpired(TObject* sender);
    void Paint() override;

protected:
    void DrawGlyph() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
};

}  // namespace vSpinEdit

class TvSpinButton : public TWinControl {
public:
    explicit TvSpinButton(TComponent* owner);

    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* value);
    TBitmap* UpGlyph() const;
    void SetUpGlyph(TBitmap* value);
    TBitmap* DownGlyph() const;
    void SetDownGlyph(TBitmap* value);
    TNotifyEvent OnUpClick;
    TNotifyEvent OnDownClick;

    vSpinEdit::TvTimerSpeedButton* UpButton() const { return upButton_; }
    vSpinEdit::TvTimerSpeedButton* DownButton() const { return downButton_; }
    vSpinEdit::TvTimerSpeedButton* FocusedButton() const { return focusedButton_; }
    TvBaseSpinEdit* OwnerEdit() const { return ownerEdit_; }

    void SetBounds(int left, int top, int width, int height) override;
    // Both halves onto the DC, the lower one below the upper.
    void PaintTo(HDC dc, TPoint p);
    // The halves' glyphs emptied.
    void ResetGlyphs();

protected:
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void WndProc(TMessage& message) override;

private:
    vSpinEdit::TvTimerSpeedButton* createButton(bool up);
    void adjustSize(int& width, int& height);
    void btnClick(TObject* sender);
    void btnMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void setFocusBtn(vSpinEdit::TvTimerSpeedButton* button);
    void answerBackground(TMessage& message);

    TvBaseSpinEdit* ownerEdit_;
    vSpinEdit::TvTimerSpeedButton* upButton_ = nullptr;
    vSpinEdit::TvTimerSpeedButton* downButton_ = nullptr;
    vSpinEdit::TvTimerSpeedButton* focusedButton_ = nullptr;
    TWinControl* focusControl_ = nullptr;
};

class TvBaseSpinEdit : public TvEdit {
public:
    explicit TvBaseSpinEdit(TComponent* owner);
    ~TvBaseSpinEdit() override;

    bool EditorEnabled() const { return editorEnabled_; }
    void SetEditorEnabled(bool value) { editorEnabled_ = value; }
    bool AllowNegative() const { return allowNegative_; }
    void SetAllowNegative(bool value) { allowNegative_ = value; }
    bool ShowSpinButtons() const { return showSpinButtons_; }
    void SetShowSpinButtons(bool value);
    TWinControl* NextTabControl() const { return nextTabControl_; }
    void SetNextTabControl(TWinControl* value) { nextTabControl_ = value; }
    TWinControl* PrevTabControl() const { return prevTabControl_; }
    void SetPrevTabControl(TWinControl* value) { prevTabControl_ = value; }
    TNotifyEvent OnUpClick;
    TNotifyEvent OnDownClick;
    TvSpinButton* SpinButton() const { return spinButton_; }

    // Tests one typed character (its low 8 bits); may clear it.
    virtual bool IsValidChar(char& key);
    // The steps of the buttons, the arrow keys and the wheel; the base has none.
    virtual void UpClick(TObject* sender);
    virtual void DownClick(TObject* sender);

    void PrepareCache() override;
    void PaintText() override;
    void ExcludeChildControls(HDC dc) override;
    // The native edit's formatting rectangle beside the buttons.
    void SetEditRect();
    int GetMinHeight() const { return 0; }

protected:
    void Loaded() override;
    void WndProc(TMessage& message) override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    // The spin button is part of the edit: nothing of it is stored.
    void GetChildren() {}
    bool editingAllowed() const { return editorEnabled_ && !ReadOnly(); }

private:
    bool editorEnabled_ = true;
    bool allowNegative_ = true;
    bool showSpinButtons_ = true;
    TWinControl* nextTabControl_ = nullptr;
    TWinControl* prevTabControl_ = nullptr;
    TvSpinButton* spinButton_ = nullptr;
};

class TvSpinEdit : public TvBaseSpinEdit {
public:
    explicit TvSpinEdit(TComponent* owner);

    int Increment() const { return increment_; }
    void SetIncrement(int value) { increment_ = value; }
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int value) { maxValue_ = value; }
    int MinValue() const { return minValue_; }
    void SetMinValue(int value) { minValue_ = value; }
    // Read from the text: 0 for an empty one, MinValue for one that is not a number.
    int Value();
    void SetValue(int value);
    int CheckValue(int value) const;

    bool IsValidChar(char& key) override;
    void UpClick(TObject* sender) override;
    void DownClick(TObject* sender) override;

protected:
    void WndProc(TMessage& message) override;

private:
    int increment_ = 1;
    int maxValue_ = 0;
    int minValue_ = 0;
};

class TvDecimalSpinEdit : public TvBaseSpinEdit {
public:
    explicit TvDecimalSpinEdit(TComponent* owner);

    double Increment() const { return increment_; }
    void SetIncrement(double value) { increment_ = value; }
    double MaxValue() const { return maxValue_; }
    void SetMaxValue(double value) { maxValue_ = value; }
    double MinValue() const { return minValue_; }
    void SetMinValue(double value) { minValue_ = value; }
    int DecimalPlaces() const { return decimalPlaces_; }
    virtual void SetDecimalPlaces(int value);
    bool UseSystemDecSeparator() const { return useSystemDecSeparator_; }
    void SetUseSystemDecSeparator(bool value) { useSystemDecSeparator_ = value; }
    double Value();
    void SetValue(double value);
    double CheckValue(double value) const;
    // The text of the value with DecimalPlaces decimals, written without OnChange.
    void FormatText();

    bool IsValidChar(char& key) override;
    void UpClick(TObject* sender) override;
    void DownClick(TObject* sender) override;

protected:
    void WndProc(TMessage& message) override;
    void CreateWnd() override;
    // Quiet while the control writes its own text.
    void Change() override;

private:
    String valueText(double value) const;
    void writeText(const String& text);

    double increment_ = 1.0;
    double maxValue_ = 0;
    double minValue_ = 0;
    int decimalPlaces_ = 2;
    bool useSystemDecSeparator_ = true;
    double storedValue_ = 0;
    bool textUpdating_ = false;
    bool textEditing_ = false;
};

enum TvnTimePortion { tvHours, tvMinutes, tvSeconds };

// A time of day as fixed-width text ("hh:mm:ss" or "hh:mm") edited digit by digit in place.
class TvTimePicker : public TvBaseSpinEdit {
public:
    explicit TvTimePicker(TComponent* owner);

    TDateTime Value();
    void SetValue(TDateTime value);
    TDateTime Time() { return Value(); }
    void SetTime(TDateTime value) { SetValue(value); }
    TDateTime Date() { return Value(); }
    void SetDate(TDateTime value) { SetValue(value); }
    bool DoBeep() const { return doBeep_; }
    void SetDoBeep(bool value) { doBeep_ = value; }
    bool ShowSeconds() const { return showSeconds_; }
    void SetShowSeconds(bool value);
    bool Use12Hour() const { return use12Hour_; }
    void SetUse12Hour(bool value);
    // The 1-based position of the digit being edited.
    int CaretPos() const { return caretPos_; }
    int TextLength() const { return showSeconds_ ? 8 : 5; }
    String EmptyText() const { return showSeconds_ ? "00:00:00" : "00:00"; }
    TvnTimePortion Portion();
    TDateTime CheckValue(TDateTime value) const { return value >= 0 ? value : 0; }

    bool IsValidChar(char& key) override;
    void UpClick(TObject* sender) override;
    void DownClick(TObject* sender) override;

protected:
    void Loaded() override;
    void WndProc(TMessage& message) override;
    void Change() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void step(int delta);
    // The fields read from the text; false, the fields unchanged, when one is not a number.
    bool decodeValue();
    String formatted() const;
    int sec() const { return showSeconds_ ? secondValue_ : 0; }
    void setHour(int value);
    void setMin(int value);
    void setSec(int value);
    void highlightPos(int position);
    void setPos(int position, bool highlight = true);
    void incPos();
    void replaceAtPos(int position, char digit);
    bool canSelect() const;
    int selectionStart();
    void setSelection(int start, int length);

    bool doBeep_ = false;
    bool showSeconds_ = true;
    bool use12Hour_ = false;
    std::int16_t hourValue_ = 0;
    std::int16_t minuteValue_ = 0;
    std::int16_t secondValue_ = 0;
    int caretPos_ = 1;
    int hourLimit_ = 24;
};
