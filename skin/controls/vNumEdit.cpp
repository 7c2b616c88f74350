/*
 * Edits whose number lives in value_ while the native text is a rendering of it. SetValue and
 * SetTextProperty clamp a number through CheckValue, and DataChanged then writes the plain editing
 * text. In the other direction Value, exit and paste call updateData, which parses the text back
 * into value_. KeyPress filters keys through IsValidChar, which tests the text as it would stand
 * after the key. The formatting_ flag silences Change while the class rewrites its own text, and
 * PaintText applies the display format only without the focus.
 */
#include "skin/controls/vNumEdit.h"

#include <algorithm>

#include "platform/controls/MessageBox.h"
#include "skin/controls/vCalcForm.h"
#include "skin/controls/vEdit.h"
#include "platform/rtl/SysUtils.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

constexpr int kCurrencyKind = 41;

String replaceAll(String text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

String removeAll(String text, char c) {
    text.erase(std::remove(text.begin(), text.end(), c), text.end());
    return text;
}

}  // namespace

String TextToValText(const String& text) {
    const char decimal = FormatSettings.DecimalSeparator, thousands = FormatSettings.ThousandSeparator;
    String result = DelRSpace(text);
    // Thousands separators go first, so with "," as decimal and "." as thousands, "1.234,5"
    // becomes "1234,5". When both settings hold the same character nothing is dropped, because
    // that would lose the decimal separator too.
    if (decimal != thousands) result = removeAll(result, thousands);
    if (decimal != '.' && thousands != '.') result = replaceAll(result, '.', decimal);
    if (decimal != ',' && thousands != ',') result = replaceAll(result, ',', decimal);
    if (result.empty()) return "0";
    if (result == "-") return "-0";
    return result;
}

// ---- TvCustomNumEdit ----------------------------------------------------------------------------

TvCustomNumEdit::TvCustomNumEdit(TComponent* owner) : TvCustomComboEdit(owner) {
    alignment_ = taRightJustify;
    // During construction this virtual call reaches the DefFormat of this class, even if a derived
    // class overrides it.
    displayFormat_ = DefFormat();
    SetMaxLength(0);
    decimalPlaces_ = 2;
    beepOnError_ = true;
    SetEditText(String());
    // The qualified call sets the native edit's alignment; the SetAlignment of this class would
    // only change alignment_, which serves the painting.
    TvCustomComboEdit::SetAlignment(taLeftJustify);
    DataChanged();
    SetPopupWidth(213);
    SetPopupHeight(149);
}

TvCustomNumEdit::~TvCustomNumEdit() = default;

void TvCustomNumEdit::Notification(TComponent* component, TOperation operation) {
    TvCustomComboEdit::Notification(component, operation);
    // Without this a calculator freed elsewhere would leave a dangling pointer, which
    // PopupWindowShow and WndProc would go on using.
    if (operation == opRemove && component == calcForm_) calcForm_ = nullptr;
}

void TvCustomNumEdit::PopupWindowShow() {
    FadingForbidden = true;
    if (!calcForm_) {
        calcForm_ = NewObject<TvCalcForm>(this);
        calcForm_->SetHeight(calcForm_->Height() - 24);
        SetPopupWindow(calcForm_);
    }
    calcForm_->SetPosition(poDefault);
    calcForm_->vDragBar1->SetVisible(false);
    calcForm_->Precision = 16;
    calcForm_->LinkedEdit = this;
    // Chosen on each show, because the form is kept and the skin may have been switched on or off
    // since the last popup.
    const TFormBorderStyle border = SkinData()->Skinned() ? bsNone : bsSingle;
    calcForm_->FMainPanel->SetBorderStyle(border);
    calcForm_->FDisplayPanel->SetBorderStyle(border);
    calcForm_->SetText(Text());
    calcForm_->OnClose = [](TObject*, TCloseAction&) {};
    TvCustomComboEdit::PopupWindowShow();
    FadingForbidden = false;
}

String TvCustomNumEdit::DefFormat() const { return "### ### ##0.00;-### ### ##0.00;0"; }

void TvCustomNumEdit::SetDisplayFormat(const String& value) {
    if (value == displayFormat_) return;
    displayFormat_ = value;
    SkinData()->Invalidate();
    DataChanged();
}

void TvCustomNumEdit::SetDecimalPlaces(unsigned value) {
    if (value == decimalPlaces_) return;
    decimalPlaces_ = value;
    DataChanged();
    SkinData()->Invalidate();
}

void TvCustomNumEdit::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    SkinData()->Invalidate();
}

void TvCustomNumEdit::SetMinValue(double value) {
    if (value == minValue_) return;
    minValue_ = value;
    // The current value is clamped again: with 5 in the edit and MaxValue 20, a MinValue of 10
    // turns the value into 10.
    SetValue(value_);
}

void TvCustomNumEdit::SetMaxValue(double value) {
    if (value == maxValue_) return;
    maxValue_ = value;
    SetValue(value_);
}

double TvCustomNumEdit::CheckValue(double value, bool) const {
    // Equal bounds mean no range, so the initial 0 and 0 let any number through.
    if (minValue_ == maxValue_) return value;
    if (minValue_ < maxValue_) return std::clamp(value, minValue_, maxValue_);
    // MinValue above MaxValue: a zero bound is no bound.
    if (maxValue_ == 0) return std::max(value, minValue_);
    // With MinValue 0 and MaxValue -5 only the upper bound counts, so 3 becomes -5 and -8 stays.
    // Two nonzero bounds in the wrong order limit nothing.
    if (minValue_ == 0) return std::min(value, maxValue_);
    return value;
}

void TvCustomNumEdit::SetValue(double value) {
    value_ = CheckValue(value);
    DataChanged();
    SkinData()->Invalidate();
}

double TvCustomNumEdit::Value() {
    if (!InState(this, csDesigning)) {
        try {
            updateData();
        } catch (const EConvertError&) {
            // Only a conversion error is absorbed here. The text itself stays as typed, so it can
            // still be corrected.
            value_ = minValue_;
        }
    }
    return value_;
}

String TvCustomNumEdit::Text() const {
    String text = TvCustomComboEdit::Text();
    for (char c : {'?', '\r', '\n'}) text = removeAll(text, c);
    return text;
}

void TvCustomNumEdit::SetTextProperty(const String& value) {
    if (InState(this, csReading)) return;
    // StrToFloat raises before the assignment, so a bad text leaves both value_ and the shown text
    // as they were.
    value_ = CheckValue(StrToFloat(TextToValText(value)));
    DataChanged();
    SkinData()->Invalidate();
}

// An empty text counts as 0 and is then clamped, so with a range of 5 to 10 clearing gives 5, not
// a blank edit.
void TvCustomNumEdit::Clear() { SetTextProperty(String()); }

void TvCustomNumEdit::Reset() {
    DataChanged();
    SelectAll();
}

void TvCustomNumEdit::SetFocused(bool value) {
    if (value == focusedFlag_) return;
    focusedFlag_ = value;
    if (!(Focused() && AutoSelect())) SkinData()->Invalidate();
    // The text is rewritten by the class, not by the user, so Change has to return at once
    // meanwhile.
    formatting_ = true;
    DataChanged();
    formatting_ = false;
}

void TvCustomNumEdit::DataChanged() {
    if (!EditMask().empty()) return;
    // The editing form: no thousands separators and no trailing zeros.
    String format = "0";
    // Two places give "0.##", so 1.5 is written as "1.5" and 1.239 as "1.24". The next updateData
    // takes that rounded number into value_.
    if (decimalPlaces_ > 0) format += "." + String(decimalPlaces_, '#');
    SetEditText(FormatFloat(format, value_));
}

String TvCustomNumEdit::FormatDisplayText(double value) const {
    if (displayFormat_.empty()) return FloatToStr(value);
    String text = FormatFloat(displayFormat_, value);
    while (!text.empty() && text[0] == ' ') text.erase(0, 1);
    return text;
}

String TvCustomNumEdit::GetDisplayText() {
    if (Focused()) return EditText();
    // The number is parsed from the native text and value_ is left alone, so painting doesn't
    // alter the state.
    return FormatDisplayText(StrToFloat(TextToValText(Text())));
}

void TvCustomNumEdit::updateData() {
    String text = Text();
    double sign = 1;
    // The sign comes off before "0" is put in front, since "0-5" is no number. The "0" lets an
    // empty text or ".5" parse: "-.5" becomes "0.5" times -1.
    if (!text.empty() && text[0] == '-') {
        text.erase(0, 1);
        sign = -1;
    }
    value_ = CheckValue(StrToFloat(TextToValText("0" + text)) * sign);
}

void TvCustomNumEdit::checkRange() {
    if (InState(this, csDesigning) || !checkOnExit_) return;
    // The result is not used: an out-of-range value is clamped afterwards by updateData.
    (void)CheckValue(StrToFloat(TextToValText(EditText())));
}

bool TvCustomNumEdit::IsValidChar(char key) {
    if (key == '-' && minValue_ >= 0 && minValue_ != maxValue_) return false;
    std::u16string text = Utf8ToUtf16(EditText());
    const int start = std::clamp(SelStart(), 0, static_cast<int>(text.size()));
    const int length = std::clamp(SelLength(), 0, static_cast<int>(text.size()) - start);
    // The key replaces the selection in a copy, and the checks below judge that copy. The work is
    // done in UTF-16 because the selection positions index those units.
    text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(length), 1, static_cast<char16_t>(key));
    const String s = TextToValText(Utf16ToUtf8(text));
    const std::size_t separator = s.find(FormatSettings.DecimalSeparator);
    if (separator != String::npos) {
        const std::size_t exponent = s.find_first_of("eE", separator + 1);
        // An exponent ends the decimals: "1.257" has 5 - 1 - 1 = 3 of them and is refused with two
        // places, while "1.25e3" has two and passes.
        const std::size_t digits = (exponent != String::npos ? exponent : s.size()) - separator - 1;
        if (digits > decimalPlaces_) return false;
    }
    double value = 0;
    if (!IsValidFloat(s, value)) return false;
    // Only the sign is held against the range. Typing 15 with a MinValue of 10 has to pass through
    // 1, so the bounds themselves are applied later by updateData.
    return !(value < 0 && minValue_ >= 0 && maxValue_ > 0);
}

void TvCustomNumEdit::KeyPress(char& key) {
    const char thousands = FormatSettings.ThousandSeparator;
    // Either key enters the decimal separator, unless it is the thousands separator and must keep
    // that role.
    if ((key == '.' || key == ',') && key != thousands) key = FormatSettings.DecimalSeparator;
    TvCustomComboEdit::KeyPress(key);
    if (key == 0 || key == 3 || key == 22) return;
    if (key == 8) return;
    if (IsValidChar(key)) {
        if (key == 27) {
            Reset();
            key = 0;
        }
        return;
    }
    key = 0;
    if (beepOnError_) MessageBeep(0);
}

void TvCustomNumEdit::Change() {
    // ReformatEditText sets the text again, and without this test its change notification would
    // start another round of formatting.
    if (formatting_) return;
    if (formatOnEditing_ && focusedFlag_) ReformatEditText();
    TvCustomComboEdit::Change();
}

void TvCustomNumEdit::ReformatEditText() {
    formatting_ = true;
    String text = TvCustomComboEdit::Text();
    const int length = static_cast<int>(Utf8ToUtf16(text).size());
    const int start = SelStart();
    // A lone "-" is kept, since TextToValText would turn the sign just typed into "-0".
    if (!text.empty() && text != "-") text = TextToValText(text);
    text = FormatFloatStr(text, displayFormat_.find(',') != String::npos);
    SetEditText(text);
    // The caret moves by the change in length: when "1234" with the caret at 4 becomes "1,234", it
    // goes to 4 + 5 - 4 = 5.
    if (HandleAllocated() && GetFocus() == Handle() && !InState(this, csDesigning))
        SetSelStart(start + static_cast<int>(Utf8ToUtf16(text).size()) - length);
    formatting_ = false;
}

void TvCustomNumEdit::PaintText() {
    TCanvas* canvas = SkinData()->CacheBitmap->Canvas();
    canvas->Font()->Assign(Font());
    const int b = BorderWidth();
    TRect r{b, b, Width() - b - (ShowButton() && Button() ? Button()->Width() : 0), Height() - b};
    const TAlignment alignment = Focused() ? taLeftJustify : alignment_;
    const UINT flags = GetStringFlags(this, alignment) | DT_NOPREFIX;
    if (PasswordChar() == 0) {
        WriteTextEx(canvas, GetDisplayText(), true, r, flags, SkinData(), ControlIsActive(SkinData()));
    } else {
        const String masked = PasswordText(EditText(), String(1, PasswordChar()));
        WriteTextEx(canvas, masked, true, r, flags | DT_SINGLELINE | DT_WORDBREAK | DT_NOPREFIX, SkinData(),
                    ControlIsActive(SkinData()));
    }
}

void TvCustomNumEdit::paste(TMessage& message) {
    const String remembered = EditText();
    try {
        TvCustomComboEdit::WndProc(message);
        // Pasted text doesn't pass KeyPress, so it is checked after insertion. A text that can't
        // be parsed is replaced by the remembered one.
        updateData();
    } catch (const Exception&) {
        SetEditText(remembered);
        SelectAll();
        if (CanFocus()) SetFocus();
        if (beepOnError_) MessageBeep(0);
    }
}

void TvCustomNumEdit::exit() {
    try {
        checkRange();
        updateData();
    } catch (const Exception&) {
        // The focus returns to the edit and the exception goes on, so neither SetFocused(false)
        // nor DoExit runs for a text that is no number.
        SelectAll();
        if (CanFocus()) SetFocus();
        throw;
    }
    SetFocused(false);
    SetSelStart(0);
    DoExit();
}

void TvCustomNumEdit::WndProc(TMessage& message) {
    TvCommonData* data = SkinData();
    switch (message.Msg) {
    case CM_MOUSEENTER:
        if (data && data->Skinned() && !InState(this, csDesigning)) {
            data->MouseInside = true;
            if (DefaultManager && HandleAllocated()) DefaultManager->SetActiveControl(Handle());
            ShowGlowingIfNeeded(data);
            data->BackgroundDirty = true;
            if (HandleAllocated()) SendMessage(Handle(), WM_NCPAINT, 0, 0);
            return;
        }
        break;
    case WM_PASTE: paste(message); return;
    case CM_ENTER:
        SetFocused(true);
        // Must follow SetFocused, whose DataChanged would overwrite the formatted text with the
        // plain form.
        if (formatOnEditing_) ReformatEditText();
        break;
    case CM_EXIT: exit(); return;
    default: break;
    }
    TvCustomComboEdit::WndProc(message);
    // The calculator's skinned controls follow the edit's skin.
    if (calcForm_ && data && SM_SKINCMD != 0 && message.Msg == SM_SKINCMD &&
        (HIWORD(message.WParam) == SCMD_NEWSKIN || HIWORD(message.WParam) == SCMD_REFRESH) &&
        message.LParam == reinterpret_cast<LPARAM>(data->GetSkinManager()))
        SkinBroadCast(calcForm_, message);
}

// ---- TvCalcEdit and TvCurrencyEdit --------------------------------------------------------------

TvCalcEdit::TvCalcEdit(TComponent* owner) : TvCustomNumEdit(owner) { defaultGlyphIndex_ = 4; }

TvCurrencyEdit::TvCurrencyEdit(TComponent* owner) : TvCustomNumEdit(owner) {
    SkinData()->CtrlKind = kCurrencyKind;
    SetWidth(80);
    const TControlState state = ControlState();
    SetControlState(state + csCreating);
    Button()->SetParent(nullptr);
    Button()->SetWidth(0);
    Button()->SetParent(this);
    SetControlState(state);
}

void TvCurrencyEdit::CreateParams(TCreateParams& params) {
    TvCustomNumEdit::CreateParams(params);
    // The bit is cleared after the base call, which could otherwise set it again.
    params.Style &= ~static_cast<DWORD>(ES_MULTILINE);
}
