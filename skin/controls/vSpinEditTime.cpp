// The time picker: a time of day edited digit by digit in a spin edit.
//
// Text layout, 1-based positions: hour digits 1 and 2, colon 3, minute digits 4 and 5, colon 6,
// second digits 7 and 8. The caret (CaretPos) always rests on a digit, never on a colon.

#include "platform/controls/MessageBox.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "skin/controls/vSpinEdit.h"
#include "skin/engine/vVclUtils.h"

namespace {

String twoDigits(int value) { return value < 10 ? "0" + IntToStr(value) : IntToStr(value); }

}  // namespace

TvTimePicker::TvTimePicker(TComponent* owner) : TvBaseSpinEdit(owner) {
    hourLimit_ = 24;
    showSeconds_ = true;
    doBeep_ = false;
    hourValue_ = minuteValue_ = secondValue_ = 0;
}

void TvTimePicker::Loaded() {
    TvBaseSpinEdit::Loaded();
    // With the whole text selected the caret is parked one past the last digit. IsValidChar brings
    // such a position back to 1 as soon as a digit is typed.
    if (AllEditSelected(this))
        caretPos_ = TextLength() + 1;
    else
        setPos(1, true);
    if (Text().empty()) SetTextProperty(EmptyText());
}

String TvTimePicker::formatted() const {
    String text = twoDigits(hourValue_) + ":" + twoDigits(minuteValue_);
    if (showSeconds_) text += ":" + twoDigits(secondValue_);
    return text;
}

// Reads the fields by position and writes the members only after all parts have parsed, so a
// failure keeps the old time. Ranges are not tested here: "99:10:00" decodes to hour 99, and
// Value() leaves it to TryEncodeTime to refuse it.
bool TvTimePicker::decodeValue() {
    const String text = Text();
    const bool withSeconds = static_cast<int>(text.size()) >= TextLength() && showSeconds_;
    int hour = 0, minute = 0, second = 0;
    if (text.size() < 5 || !TryStrToInt(text.substr(0, 2), hour) || !TryStrToInt(text.substr(3, 2), minute) ||
        (withSeconds && !TryStrToInt(text.substr(6, 2), second)))
        return false;
    hourValue_ = static_cast<std::int16_t>(hour);
    minuteValue_ = static_cast<std::int16_t>(minute);
    secondValue_ = static_cast<std::int16_t>(second);
    return true;
}

// Gives 0 both for midnight and for a text that is not a complete time, so a caller cannot tell
// them apart. As a side effect, a text that parses overwrites the hour, minute and second members.
TDateTime TvTimePicker::Value() {
    if (static_cast<int>(Text().size()) != TextLength() || !decodeValue()) return 0;
    TDateTime time = 0;
    return TryEncodeTime(hourValue_, minuteValue_, sec(), 0, time) ? time : 0;
}

void TvTimePicker::SetValue(TDateTime value) {
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    DecodeTime(value, hour, minute, second, millisecond);
    hourValue_ = static_cast<std::int16_t>(hour);
    minuteValue_ = static_cast<std::int16_t>(minute);
    secondValue_ = static_cast<std::int16_t>(second);
    if (!InState(this, csLoading)) SetTextProperty(formatted());
}

void TvTimePicker::SetShowSeconds(bool value) {
    if (value == showSeconds_) return;
    // The time has to be read before the flag changes: decodeValue() goes by the flag and would
    // otherwise judge the old text by the new layout.
    const TDateTime current = Value();
    showSeconds_ = value;
    SetValue(current);
    if (!InState(this, csLoading) && Visible()) Repaint();
}

void TvTimePicker::SetUse12Hour(bool value) {
    use12Hour_ = value;
    hourLimit_ = value ? 12 : 24;
}

void TvTimePicker::Change() { TvBaseSpinEdit::Change(); }

// ---- Field arithmetic ----

void TvTimePicker::setHour(int value) {
    while (value < 0) value += hourLimit_;
    while (value >= hourLimit_) value -= hourLimit_;
    // The loops have brought the value into 0 to hourLimit_ - 1. With a limit of 24, 24 becomes 0
    // and -1 becomes 23; no day is carried.
    hourValue_ = static_cast<std::int16_t>(value);
}

// Carries into the hour and calls itself with the rest until it fits 0 to 59. A step up from 10:59
// arrives as 60, raises the hour to 11 and stores minute 0.
void TvTimePicker::setMin(int value) {
    if (value > 59) {
        setHour(hourValue_ + 1);
        setMin(value - 60);
    } else if (value < 0) {
        setHour(hourValue_ - 1);
        setMin(value + 60);
    } else {
        minuteValue_ = static_cast<std::int16_t>(value);
    }
}

// Works as setMin does, one field lower, so a carry can run through all three fields: 23:59:59
// plus one second ends as 00:00:00.
void TvTimePicker::setSec(int value) {
    if (value > 59) {
        setMin(minuteValue_ + 1);
        setSec(value - 60);
    } else if (value < 0) {
        setMin(minuteValue_ - 1);
        setSec(value + 60);
    } else {
        secondValue_ = static_cast<std::int16_t>(value);
    }
}

int TvTimePicker::selectionStart() {
    DWORD start = 0, end = 0;
    if (HandleAllocated())
        SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(LOWORD(start));
}

// Compares 0-based offsets, unlike the 1-based caretPos_. Offset 2, just after the hour digits,
// still counts as hours, and offset 5 still counts as minutes.
TvnTimePortion TvTimePicker::Portion() {
    const int start = selectionStart();
    if (start < 3) return tvHours;
    if (start < 6) return tvMinutes;
    return tvSeconds;
}

void TvTimePicker::step(int delta) {
    // Taken before the text is rewritten, since the answer depends on the selection and the
    // rewrite can move it.
    const TvnTimePortion portion = Portion();
    if (ReadOnly()) {
        if (doBeep_) MessageBeep(0);
        return;
    }
    // A text that is not a time (pasted, or set by the program) is left for the user to correct.
    if (static_cast<int>(Text().size()) != TextLength() || !decodeValue()) return;
    switch (portion) {
    case tvHours: setHour(hourValue_ + delta); break;
    case tvMinutes: setMin(minuteValue_ + delta); break;
    case tvSeconds: setSec(secondValue_ + delta); break;
    }
    SetTextProperty(formatted());
    if (InState(this, csLoading)) return;
    const int start = portion == tvHours ? 0 : portion == tvMinutes ? 3 : 6;
    // Selects both digits of the stepped field, so that the next step finds the same portion. For
    // minutes the start is offset 3 and the caret goes to position 5, the second minute digit.
    caretPos_ = start + 2;
    setSelection(start, 2);
}

void TvTimePicker::UpClick(TObject*) { step(1); }
void TvTimePicker::DownClick(TObject*) { step(-1); }

// ---- The caret ----

bool TvTimePicker::canSelect() const {
    return !InState(this, csLoading) && !InState(this, csDesigning) && Visible();
}

void TvTimePicker::setSelection(int start, int length) {
    if (HandleAllocated()) SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(start), start + length);
}

void TvTimePicker::highlightPos(int position) {
    if (canSelect()) setSelection(position - 1, 1);
}

void TvTimePicker::setPos(int position, bool highlight) {
    // A colon position falls back to the digit on its left: 3 becomes 2 and 6 becomes 5.
    caretPos_ = position == 3 || position == 6 ? position - 1 : position;
    if (highlight) highlightPos(caretPos_);
}

void TvTimePicker::incPos() {
    // Jumps over the colon, so 2 is followed by 4. At the last digit the caret stays where it is,
    // and further typing overwrites that digit.
    int next = caretPos_ + 1;
    if (caretPos_ == 2 || caretPos_ == 5) ++next;
    setPos(next <= TextLength() ? next : TextLength(), true);
}

void TvTimePicker::replaceAtPos(int position, char digit) {
    String text = Text();
    // The digit replaces a character and never adds one, which keeps the length and the colons
    // intact. A text too short to have this position, such as an empty one, is left alone.
    if (!EditorEnabled() || static_cast<int>(text.size()) < position) return;
    text[static_cast<std::size_t>(position - 1)] = digit;
    SetTextProperty(text);
}

void TvTimePicker::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TvBaseSpinEdit::MouseUp(button, shift, x, y);
    if (SelLength() > 0) {
        caretPos_ = SelStart() + 1;
    } else {
        // A plain click selects the digit after the click point. A click just before the first
        // colon gives offset 2, hence position 3, which setPos turns into 2.
        setPos(std::min(SelStart(), TextLength()) + 1, true);
    }
}

// ---- Typing ----

bool TvTimePicker::IsValidChar(char& key) {
    const char c = key;
    if (!EditorEnabled() || ReadOnly() || c == 0 || c == 13 || c == 27 || !IsAsciiDigit(c)) {
        key = 0;
        return false;
    }
    if (caretPos_ < 1 || caretPos_ > 8 || caretPos_ == 3 || caretPos_ == 6) caretPos_ = 1;
    String text = Text();
    const auto digitAt = [&](int position) {
        return static_cast<int>(text.size()) >= position && IsAsciiDigit(text[static_cast<std::size_t>(position - 1)])
                   ? text[static_cast<std::size_t>(position - 1)] - '0'
                   : 0;
    };
    const int typed = c - '0';
    const bool tens = caretPos_ == 1 || caretPos_ == 4 || caretPos_ == 7;
    // The two-digit value the field would have with the new digit in place. In "12:34:56", a 7
    // typed at position 4 gives 74 and is refused, while a 5 at position 5 gives 35 and passes.
    const int n = tens ? typed * 10 + digitAt(caretPos_ + 1) : digitAt(caretPos_ - 1) * 10 + typed;
    bool valid = true;
    if (caretPos_ <= 2) {
        if (caretPos_ == 1 && typed > 2) {
            valid = false;
        } else if (n > 23) {
            // With "19:45:00" fully selected, typing 2 would make hour 29. The second digit is set
            // to 3 here, and KeyPress then puts the 2 in front of it, giving 23.
            if (caretPos_ == 1 && AllEditSelected(this) && static_cast<int>(text.size()) >= 2) {
                // Typing over the whole text: the hour becomes the highest one the digit allows.
                text[1] = '3';
                SetTextProperty(text);
            } else {
                valid = false;
            }
        }
    } else if (n > 59) {
        valid = false;
    }
    if (!valid) key = 0;
    return valid;
}

void TvTimePicker::KeyPress(char& key) {
    char probe = key;
    if (!IsValidChar(probe)) {
        key = 0;
        if (doBeep_) MessageBeep(0);
        return;
    }
    if (AllEditSelected(this)) setPos(1, true);
    TvBaseSpinEdit::KeyPress(key);
    // The inherited KeyPress may have cleared the key, in which case nothing is written.
    if (key != 0) replaceAtPos(caretPos_, key);
    // The native edit never inserts: the digit went in place.
    key = 0;
    incPos();
}

// Plain arrows, Backspace and Delete are carried out here and then cleared, so that the native
// edit does not act on them a second time. Arrows with a modifier go to the inherited method,
// which extends the selection, while caretPos_ is only kept in step.
void TvTimePicker::KeyDown(WORD& key, TShiftState shift) {
    const bool plain = shift.Empty();
    switch (key) {
    case VK_UP: UpClick(this); break;
    case VK_DOWN: DownClick(this); break;
    case VK_RIGHT:
        if (!plain) {
            caretPos_ = std::min(caretPos_ + 1, TextLength());
            TvBaseSpinEdit::KeyDown(key, shift);
            return;
        }
        incPos();
        break;
    case VK_LEFT: {
        if (!plain) {
            caretPos_ = std::max(caretPos_ - 1, 1);
            TvBaseSpinEdit::KeyDown(key, shift);
            return;
        }
        int previous = caretPos_ - 1;
        if (caretPos_ == 4 || caretPos_ == 7) --previous;
        setPos(std::max(previous, 1), true);
        break;
    }
    case VK_BACK:
    case VK_DELETE:
        if (AllEditSelected(this)) {
            if (!ReadOnly()) {
                if (canSelect()) setSelection(SelStart(), 0);
                SetTextProperty(EmptyText());
                setPos(1, true);
            }
        } else {
            replaceAtPos(caretPos_, '0');
            if (key == VK_BACK) {
                // Backspace zeroes the digit and then continues as the Left key. In "12:34:56"
                // with the caret at 4, the text becomes "12:04:56" and the caret goes to 2.
                key = VK_LEFT;
                KeyDown(key, shift);
                return;
            }
            highlightPos(caretPos_);
            key = 0;
        }
        break;
    default: break;
    }
    switch (key) {
    case VK_BACK:
    case VK_SPACE:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_DELETE: key = 0; break;
    default: break;
    }
    const int oldCaret = caretPos_;
    TvBaseSpinEdit::KeyDown(key, shift);
    if (key == VK_END) {
        caretPos_ = TextLength();
        if (plain) {
            highlightPos(TextLength());
            key = 0;
        }
    } else if (key == VK_HOME) {
        if (plain) {
            highlightPos(1);
            key = 0;
        } else if (canSelect()) {
            setSelection(oldCaret, SelLength());
        }
        caretPos_ = 1;
    }
}

void TvTimePicker::WndProc(TMessage& message) {
    switch (message.Msg) {
    case CM_EXIT:
        TvBaseSpinEdit::WndProc(message);
        if (CheckValue(Value()) != Value()) SetValue(Value());
        return;
    case CM_MOUSEWHEEL: {
        TvBaseSpinEdit::WndProc(message);
        if (ReadOnly() || message.Result != 0) return;
        // Only the sign of the delta counts, so one wheel message makes one step however far the
        // wheel was turned. A message that the inherited handler has already answered makes none.
        const int delta = static_cast<short>(HIWORD(message.WParam));
        if (delta < 0)
            DownClick(this);
        else if (delta > 0)
            UpClick(this);
        return;
    }
    default: TvBaseSpinEdit::WndProc(message); return;
    }
}
