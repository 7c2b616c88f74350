#pragma once
// Numeric edits: combo edits that hold a floating-point value with a range, a number of decimal
// places and a display format. While focused the native edit shows the value in a plain editing
// form and takes only keys that keep the text a valid number; without the focus the cache shows
// the value through the display format. The button opens the library's calculator as the popup.
// TvCalcEdit shows the calculator glyph; TvCurrencyEdit shows no button.
//
// Threads: the user-interface thread.

#include "skin/controls/vComboEdit.h"

class TvCalcForm;

class TvCustomNumEdit : public TvCustomComboEdit {
public:
    explicit TvCustomNumEdit(TComponent* owner);
    ~TvCustomNumEdit() override;

    // The alignment of the formatted text in the cache; the native edit stays left-aligned.
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    // Reading first takes the text into the value (a text that is not a number gives MinValue).
    double Value();
    void SetValue(double value);
    int AsInteger() { return static_cast<int>(Value()); }
    double MinValue() const { return minValue_; }
    void SetMinValue(double value);
    double MaxValue() const { return maxValue_; }
    void SetMaxValue(double value);
    unsigned DecimalPlaces() const { return decimalPlaces_; }
    void SetDecimalPlaces(unsigned value);
    bool BeepOnError() const { return beepOnError_; }
    void SetBeepOnError(bool value) { beepOnError_ = value; }
    bool CheckOnExit() const { return checkOnExit_; }
    void SetCheckOnExit(bool value) { checkOnExit_ = value; }
    bool FormatOnEditing() const { return formatOnEditing_; }
    String DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const String& value);

    // The text without "?", CR and LF.
    String Text() const;
    // The number in the text becomes the value (a text that is not a number raises EConvertError).
    void SetTextProperty(const String& value);
    // The value kept in range (the flag has no effect); never raises.
    double CheckValue(double value, bool raise = false) const;
    void Clear();
    void Reset();
    void SetFocused(bool value);
    // The text of a value as the display format shows it, leading spaces removed.
    String FormatDisplayText(double value) const;

    virtual void DataChanged();
    virtual String DefFormat() const;
    virtual bool IsValidChar(char key);
    virtual String GetDisplayText();
    virtual void ReformatEditText();

    void PaintText() override;
    // The calculator, made on first use with the edit as its owner and kept until the edit goes.
    void PopupWindowShow() override;
    TvCalcForm* CalcForm() const { return calcForm_; }

protected:
    void WndProc(TMessage& message) override;
    void Change() override;
    void KeyPress(char& key) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void updateData();
    void checkRange();
    void exit();
    void paste(TMessage& message);

    TAlignment alignment_ = taRightJustify;
    bool focusedFlag_ = false;
    double value_ = 0;
    double minValue_ = 0;
    double maxValue_ = 0;
    unsigned decimalPlaces_ = 2;
    bool beepOnError_ = true;
    bool checkOnExit_ = false;
    bool formatOnEditing_ = false;
    bool formatting_ = false;
    String displayFormat_;
    TvCalcForm* calcForm_ = nullptr;
};

// The text as a number text: spaces trimmed, thousands separators dropped, "." and "," taken as
// the decimal separator when neither separator is one; empty gives "0", a lone "-" gives "-0".
String TextToValText(const String& text);

class TvCalcEdit : public TvCustomNumEdit {
public:
    explicit TvCalcEdit(TComponent* owner);
};

class TvCurrencyEdit : public TvCustomNumEdit {
public:
    explicit TvCurrencyEdit(TComponent* owner);

protected:
    void CreateParams(TCreateParams& params) override;
};
