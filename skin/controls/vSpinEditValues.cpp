// The value rules of the integer and the decimal spin edits.

#include <algorithm>

#include "platform/controls/MessageBox.h"
#include "platform/rtl/SysUtils.h"
#include "skin/controls/vSpinEdit.h"
#include "skin/engine/vVclUtils.h"

namespace {

// Counts UTF-16 units instead of the bytes of the string, so that the result can be compared with
// SelLength().
int textLength(const String& text) { return static_cast<int>(Utf8ToUtf16(text).size()); }

// The wheel's notches: the delta (high word of wParam) in whole steps of 120, toward zero.
int wheelNotches(const TMessage& message) { return static_cast<short>(HIWORD(message.WParam)) / 120; }

}  // namespace

// ---- TvSpinEdit ---------------------------------------------------------------------------------

TvSpinEdit::TvSpinEdit(TComponent* owner) : TvBaseSpinEdit(owner) { increment_ = 1; }

// The text is the only store of the number. An empty text reads as 0, but one that does not parse,
// such as a lone "-", reads as minValue_.
int TvSpinEdit::Value() {
    const String text = Text();
    if (text.empty()) return 0;
    std::int32_t value = 0;
    return TryStrToInt(text, value) ? value : minValue_;
}

// Two zero limits mean no limits at all, and a zero maxValue_ alone means no upper limit. With a
// minimum of 5 and a maximum of 0, 3 becomes 5 while 200 stays 200.
int TvSpinEdit::CheckValue(int value) const {
    int result = value;
    if (value < 0 && !AllowNegative()) result = std::max(minValue_, 0);
    // The limits test the value asked for.
    if (!(minValue_ == 0 && maxValue_ == 0) && value < minValue_) return minValue_;
    if (maxValue_ != 0 && value > maxValue_) return maxValue_;
    return result;
}

void TvSpinEdit::SetValue(int value) {
    if (value < 0 && !AllowNegative()) value = std::max(minValue_, 0);
    if (!InState(this, csLoading)) SetTextProperty(IntToStr(CheckValue(value)));
}

void TvSpinEdit::UpClick(TObject*) {
    if (ReadOnly()) {
        MessageBeep(0);
    } else if (OnUpClick) {
        // A handler replaces the built-in step altogether; the value then changes only if the
        // handler changes it.
        OnUpClick(this);
    } else {
        SetValue(Value() + increment_);
    }
}

void TvSpinEdit::DownClick(TObject*) {
    if (ReadOnly()) {
        MessageBeep(0);
    } else if (OnDownClick) {
        OnDownClick(this);
    } else {
        SetValue(Value() - increment_);
    }
}

bool TvSpinEdit::IsValidChar(char& key) {
    const unsigned char c = static_cast<unsigned char>(key);
    if (c == 8 || c == 27) return true;
    // Tab and Enter are swallowed but still count as valid, so the caller does not treat them as a
    // wrong key.
    if (c == 9 || c == 13) {
        key = 0;
        return true;
    }
    if (c == '-') {
        if (AllowNegative() && SelStart() == 0) {
            const String text = Text();
            // A second minus is accepted only if the selection, which starts at 0, takes in at
            // least all but one character and so replaces the old sign. In "-12", selecting "-1"
            // is enough.
            if (text.find('-') == String::npos || SelLength() >= textLength(text) - 1) return minValue_ <= 0;
        }
        key = 0;
        return false;
    }
    // Control characters below 32, such as Ctrl+C, pass even when typing is switched off by
    // EditorEnabled().
    const bool valid = (EditorEnabled() && c >= '0' && c <= '9') || c < 32;
    if (!valid) key = 0;
    return valid;
}

void TvSpinEdit::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_PASTE: {
        if (!editingAllowed()) return;
        // Must be read before the inherited handler inserts the clipboard text. Pasting letters
        // into "12" brings back 12, while a pasted integer outside the limits stays until CM_EXIT
        // corrects it.
        const int before = Value();
        TvBaseSpinEdit::WndProc(message);
        std::int32_t pasted = 0;
        if (!TryStrToInt(Text(), pasted)) SetTextProperty(IntToStr(before));
        return;
    }
    case CM_MOUSEWHEEL:
        TvBaseSpinEdit::WndProc(message);
        if (!ReadOnly() && message.Result == 0) {
            // Whole notches times the increment: a delta of 240 with an increment of 5 adds 10,
            // and a delta below 120 adds nothing. Setting Result marks the message as handled.
            SetValue(Value() + wheelNotches(message) * increment_);
            message.Result = 1;
        }
        return;
    case CM_EXIT:
        TvBaseSpinEdit::WndProc(message);
        // Has to come before the limit check, because Value() would read a lone "-" as minValue_
        // instead of 0.
        if (Text() == "-0" || Text() == "-") SetTextProperty("0");
        if (CheckValue(Value()) != Value()) SetValue(Value());
        return;
    default: TvBaseSpinEdit::WndProc(message); return;
    }
}

// ---- TvDecimalSpinEdit --------------------------------------------------------------------------

TvDecimalSpinEdit::TvDecimalSpinEdit(TComponent* owner) : TvBaseSpinEdit(owner) {
    // textUpdating_ is set while the control writes its own text, so that the change is not taken
    // for typing. textEditing_ is set while a typed text is being converted, so that SetValue
    // stores the number without rewriting the text under the caret.
    textUpdating_ = textEditing_ = false;
    useSystemDecSeparator_ = true;
    increment_ = 1.0;
    decimalPlaces_ = 2;
}

void TvDecimalSpinEdit::CreateWnd() { TvBaseSpinEdit::CreateWnd(); }

void TvDecimalSpinEdit::SetDecimalPlaces(int value) {
    if (value == decimalPlaces_) return;
    decimalPlaces_ = value;
    // Rewrites the text from the stored number, which is not rounded: 1.239 shows as 1.24 with two
    // places and as 1.239 again with three.
    SetValue(CheckValue(Value()));
}

// The stored number is the reference except while CM_CHANGED is converting a typed text; then the
// text itself is parsed.
double TvDecimalSpinEdit::Value() {
    if (!textEditing_) return storedValue_;
    double value = 0;
    return TryStrToFloat(Text(), value) ? value : 0;
}

double TvDecimalSpinEdit::CheckValue(double value) const {
    double result = value;
    if (value < 0 && !AllowNegative()) result = std::max(minValue_, 0.0);
    // Unlike the integer rule, a zero MinValue sets no lower limit.
    if (minValue_ != 0 && value < minValue_) return minValue_;
    if (maxValue_ != 0 && value > maxValue_) return maxValue_;
    return result;
}

String TvDecimalSpinEdit::valueText(double value) const { return FloatToStrF(value, ffFixed, 18, decimalPlaces_); }

void TvDecimalSpinEdit::writeText(const String& text) {
    if (HandleAllocated())
        SendMessage(Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    else
        SetTextProperty(text);
}

void TvDecimalSpinEdit::SetValue(double value) {
    if (value < 0 && !AllowNegative()) value = std::max(minValue_, 0.0);
    // The limits apply here only when the maximum is above the minimum, so two zero limits leave
    // the value free. CheckValue covers a single limit, but only for the text written below.
    storedValue_ = maxValue_ <= minValue_ ? value : std::max(minValue_, std::min(value, maxValue_));
    textUpdating_ = true;
    if (!textEditing_) {
        writeText(valueText(CheckValue(storedValue_)));
        if (!InState(this, csLoading) && OnChange) OnChange(this);
    }
    textUpdating_ = false;
}

// Shows the stored value again without raising OnChange, for a case where only the look of the
// text changes.
void TvDecimalSpinEdit::FormatText() {
    textUpdating_ = true;
    writeText(valueText(CheckValue(storedValue_)));
    textUpdating_ = false;
}

void TvDecimalSpinEdit::Change() {
    if (textUpdating_) {
        // The control's own text: CM_CHANGED only, OnChange comes from SetValue.
        Changed();
        return;
    }
    TvBaseSpinEdit::Change();
}

void TvDecimalSpinEdit::UpClick(TObject*) {
    if (ReadOnly()) {
        MessageBeep(0);
        return;
    }
    const double value = Value();
    if (OnUpClick)
        OnUpClick(this);
    else
        SetValue(value + increment_);
}

void TvDecimalSpinEdit::DownClick(TObject*) {
    if (ReadOnly()) {
        MessageBeep(0);
        return;
    }
    const double value = Value();
    if (OnDownClick)
        OnDownClick(this);
    else
        SetValue(value - increment_);
}

bool TvDecimalSpinEdit::IsValidChar(char& key) {
    const unsigned char c = static_cast<unsigned char>(key);
    if (c == 8 || c == 27) return true;
    if (c == 9 || c == 13) {
        key = 0;
        return true;
    }
    if (c == '-' && !AllowNegative()) {
        key = 0;
        return false;
    }
    const bool separator = useSystemDecSeparator_ ? c == static_cast<unsigned char>(FormatSettings.DecimalSeparator)
                                                  : (c == ',' || c == '.');
    bool valid = separator || c == '+' || c == '-' || (c >= '0' && c <= '9') || c < 32;
    const String text = Text();
    const int start = SelStart();
    if (valid && separator) {
        const bool signAfterCaret = [&] {
            for (std::size_t i = 0; i < text.size(); ++i)
                if ((text[i] == '+' || text[i] == '-') && static_cast<int>(i) >= start) return true;
            return false;
        }();
        // A separator is refused when no decimals are shown, when the text already has one, or
        // when it would land in front of a sign, as in ".-5".
        if (decimalPlaces_ <= 0 || text.find(static_cast<char>(c)) != String::npos || signAfterCaret) valid = false;
    }
    if (valid && (c == '+' || c == '-')) {
        const bool hasSign = text.find_first_of("+-") != String::npos;
        // A sign may be typed only at the very start of a text that has none, unless the whole
        // text is selected and will be replaced.
        if ((start != 0 || hasSign) && SelLength() < textLength(text)) valid = false;
    }
    if (!EditorEnabled()) valid = false;
    if (!valid) key = 0;
    return valid;
}

void TvDecimalSpinEdit::WndProc(TMessage& message) {
    switch (message.Msg) {
    case CM_CHANGED: {
        TvBaseSpinEdit::WndProc(message);
        if (InState(this, csLoading) || textUpdating_) return;
        // A number being typed ("+", ".", "-.") or not yet corrected reads as 0, as an empty
        // text does; the text stays as typed and is converted again at the next change.
        double value = 0;
        if (!TryStrToFloat(Text(), value)) value = 0;
        // While typing, the stored number is limited but the text is not: with a maximum of 100,
        // typing 250 stores 100 and still shows 250 until CM_EXIT reformats it. The flag must be
        // reset on an exception too, or Value() would go on parsing the text.
        textEditing_ = true;
        try {
            SetValue(value);
        } catch (...) {
            textEditing_ = false;
            throw;
        }
        textEditing_ = false;
        return;
    }
    case CM_EXIT:
        TvBaseSpinEdit::WndProc(message);
        if (CheckValue(Value()) != Value()) SetValue(Value());
        FormatText();
        return;
    case CM_MOUSEWHEEL:
        TvBaseSpinEdit::WndProc(message);
        if (!ReadOnly() && message.Result == 0) {
            SetValue(Value() + wheelNotches(message) * increment_);
            message.Result = 1;
        }
        return;
    case WM_PASTE: {
        if (!editingAllowed()) return;
        // Read first, because the paste can raise CM_CHANGED, which would overwrite the stored
        // number with 0 for a text that does not parse.
        const double before = Value();
        TvBaseSpinEdit::WndProc(message);
        double pasted = 0;
        if (!TryStrToFloat(Text(), pasted)) SetTextProperty(FloatToStr(before));
        return;
    }
    default: TvBaseSpinEdit::WndProc(message); return;
    }
}
