/*
 * Keeps the text of an edit control lined up with a mask. SetEditMask turns the mask into slots_,
 * one entry per place shown, and the text in the window is then kept at one character per slot,
 * literals included. Text assigned from code is fitted by formatted, while keys and pasted
 * characters go through KeyPress; both test a character with accepts, and both store through the
 * base class. GetText converts the shown text back using saveLiterals_ and blank_. With no slots
 * the control is unmasked and the base class does the work.
 */
#include "platform/vcl/Mask.h"

#include <cwctype>

#include "platform/controls/MessageBox.h"

namespace {

bool isLetter(char32_t c) { return c < 0x80 ? std::isalpha(static_cast<int>(c)) != 0 : std::iswalpha(static_cast<wint_t>(c)) != 0; }
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

char32_t withCase(char32_t c, int caseMode) {
    if (caseMode > 0) return static_cast<char32_t>(std::towupper(static_cast<wint_t>(c)));
    if (caseMode < 0) return static_cast<char32_t>(std::towlower(static_cast<wint_t>(c)));
    return c;
}

// The other place characters, l, a, c, 9 and #, may stay empty when ValidateEdit runs.
bool required(char32_t maskChar) { return maskChar == U'L' || maskChar == U'A' || maskChar == U'C' || maskChar == U'0'; }

} // namespace

TCustomMaskEdit::TCustomMaskEdit(TComponent* owner) : TCustomEdit(owner) {}

void TCustomMaskEdit::SetEditMask(const String& value) {
    // Read before slots_ is cleared, because GetText interprets the window's text through the old
    // mask.
    const String oldText = GetText();
    editMask_ = value;
    slots_.clear();
    saveLiterals_ = true;
    blank_ = U'_';
    const std::u32string mask = Utf8ToUtf32(value);
    // The fields: the mask, whether literals are saved, the blank character.
    const std::size_t first = mask.find(U';');
    const std::u32string places = mask.substr(0, first);
    if (first != std::u32string::npos) {
        const std::size_t second = mask.find(U';', first + 1);
        // For "99/99;0;_" the semicolons are at 5 and 7, so one character is taken from position
        // 6, "0", and the blank character comes from position 8.
        const std::u32string save = mask.substr(first + 1, second == std::u32string::npos ? std::u32string::npos : second - first - 1);
        // Anything other than "0", an empty field included, keeps the literals.
        saveLiterals_ = save != U"0";
        if (second != std::u32string::npos && second + 1 < mask.size()) blank_ = mask[second + 1];
    }
    int caseMode = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const char32_t c = places[i];
        if (c == U'>' && i + 1 < places.size() && places[i + 1] == U'<') {
            caseMode = 0;
            ++i;
            continue;
        }
        // Case marks add no slot; they set the mode stamped on the editable places after them.
        // ">LL<ll" gives four slots with modes 1, 1, -1, -1.
        switch (c) {
        case U'>': caseMode = 1; continue;
        case U'<': caseMode = -1; continue;
        case U'!': continue;
        case U'\\':
            // The increment consumes the escaped character. A backslash at the very end adds
            // nothing.
            if (i + 1 < places.size()) slots_.push_back({true, places[++i], 0});
            continue;
        case U'L': case U'l': case U'A': case U'a': case U'C': case U'c': case U'0': case U'9': case U'#':
            slots_.push_back({false, c, caseMode});
            continue;
        default: slots_.push_back({true, c, 0}); continue;
        }
    }
    // The old text is fitted into the new places.
    if (IsMasked()) SetText(oldText);
}

bool TCustomMaskEdit::accepts(const Slot& slot, char32_t c) const {
    switch (slot.ch) {
    case U'L': case U'l': return isLetter(c);
    case U'A': case U'a': return isLetter(c) || isDigit(c);
    case U'C': case U'c': return c >= 0x20;
    case U'0': case U'9': return isDigit(c);
    case U'#': return isDigit(c) || c == U'+' || c == U'-';
    default: return false;
    }
}

std::u32string TCustomMaskEdit::blankText() const {
    std::u32string text;
    for (const Slot& slot : slots_) text.push_back(slot.literal ? slot.ch : blank_);
    return text;
}

// Fits a value to the mask from left to right. With "99/99" and literals saved, "12/34" steps over
// its slash and fills all four places; with literals not saved, "1234" gives the same result. A
// rejected character still uses up its place, so "1x/34" becomes "1_/34".
std::u32string TCustomMaskEdit::formatted(const String& value) const {
    const std::u32string given = Utf8ToUtf32(value);
    std::u32string text = blankText();
    std::size_t from = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const Slot& slot = slots_[i];
        if (slot.literal) {
            // With the literals saved the text holds them at their places.
            if (saveLiterals_ && from < given.size()) ++from;
            continue;
        }
        // A short value leaves the remaining places as blankText made them.
        if (from >= given.size()) break;
        const char32_t c = given[from++];
        if (accepts(slot, c)) text[i] = withCase(c, slot.caseMode);
    }
    return text;
}

String TCustomMaskEdit::EditText() const { return TCustomEdit::GetText(); }

// Works by position and does not test characters against the mask. The text is cut or padded with
// blanks to one character per slot, then the literals are written over it.
void TCustomMaskEdit::SetEditText(const String& value) {
    if (!IsMasked()) {
        TCustomEdit::SetText(value);
        return;
    }
    std::u32string text = Utf8ToUtf32(value);
    text.resize(slots_.size(), blank_);
    // Literals stay what the mask says.
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].literal) text[i] = slots_[i].ch;
    TCustomEdit::SetText(Utf32ToUtf8(text));
}

// For a shown "1_/__" the result is "1", a space, "/" and two spaces, or "1" and three spaces when
// literals are not saved. Places missing from the window's text count as empty.
String TCustomMaskEdit::GetText() const {
    if (!IsMasked()) return TCustomEdit::GetText();
    const std::u32string shown = Utf8ToUtf32(TCustomEdit::GetText());
    std::u32string text;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const char32_t c = i < shown.size() ? shown[i] : blank_;
        if (slots_[i].literal) {
            if (saveLiterals_) text.push_back(slots_[i].ch);
        } else {
            text.push_back(c == blank_ ? U' ' : c);
        }
    }
    return Utf32ToUtf8(text);
}

void TCustomMaskEdit::SetText(const String& value) {
    if (!IsMasked()) {
        TCustomEdit::SetText(value);
        return;
    }
    TCustomEdit::SetText(Utf32ToUtf8(formatted(value)));
}

void TCustomMaskEdit::showText(const std::u32string& text, int caret) {
    TCustomEdit::SetText(Utf32ToUtf8(text));
    // Set after the text, since replacing an edit's text clears its modified flag, and DoExit
    // validates only when the flag is set.
    SetModified(true);
    if (HandleAllocated()) Perform(EM_SETSEL, static_cast<WPARAM>(caret), caret);
}

// Starts at `from` itself, while previousEditable looks strictly before its argument. In "99/99",
// nextEditable(2) is 3 and previousEditable(3) is 1; both answer -1 when there is no such place.
int TCustomMaskEdit::nextEditable(int from) const {
    for (int i = std::max(0, from); i < static_cast<int>(slots_.size()); ++i)
        if (!slots_[static_cast<std::size_t>(i)].literal) return i;
    return -1;
}

int TCustomMaskEdit::previousEditable(int before) const {
    for (int i = std::min(before, static_cast<int>(slots_.size())) - 1; i >= 0; --i)
        if (!slots_[static_cast<std::size_t>(i)].literal) return i;
    return -1;
}

// Literals inside the range are skipped. `text` must already have one character per slot, which is
// why the callers resize it first.
void TCustomMaskEdit::clearRange(std::u32string& text, int start, int end) const {
    for (int i = std::max(0, start); i < end && i < static_cast<int>(slots_.size()); ++i)
        if (!slots_[static_cast<std::size_t>(i)].literal) text[static_cast<std::size_t>(i)] = blank_;
}

void TCustomMaskEdit::KeyDown(WORD& key, TShiftState shift) {
    TCustomEdit::KeyDown(key, shift);
    if (!IsMasked() || key != VK_DELETE || ReadOnly()) return;
    // Delete empties the selection, or the place at the caret; the places keep their order.
    std::u32string text = Utf8ToUtf32(EditText());
    text.resize(slots_.size(), blank_);
    const int start = SelStart();
    const int length = SelLength();
    clearRange(text, start, length > 0 ? start + length : start + 1);
    showText(text, start);
    // Zero marks the key as handled. The native edit would otherwise delete the character and pull
    // the rest out of line with the slots.
    key = 0;
}

void TCustomMaskEdit::KeyPress(char& key) {
    TCustomEdit::KeyPress(key);
    if (!IsMasked() || key == 0 || ReadOnly()) return;
    // Unsigned, so that characters above 127 do not turn negative and pass for control codes.
    const auto c = static_cast<unsigned char>(key);
    // Enter, Escape, Tab and the control shortcuts keep their own meaning.
    if (c == '\r' || c == 27 || c == '\t' || (c < 0x20 && c != '\b')) return;
    std::u32string text = Utf8ToUtf32(EditText());
    text.resize(slots_.size(), blank_);
    const int start = SelStart();
    const int length = SelLength();
    if (c == '\b') {
        // Backspace empties the selection, or the editable place before the caret.
        if (length > 0) {
            clearRange(text, start, start + length);
            showText(text, start);
        } else {
            // Literals are jumped over: with the caret at 3 in "12/34", Backspace empties place 1
            // and leaves the caret there.
            const int place = previousEditable(start);
            if (place >= 0) {
                clearRange(text, place, place + 1);
                showText(text, place);
            }
        }
        key = 0;
        return;
    }
    const int place = nextEditable(start);
    const char32_t typed = static_cast<char32_t>(c);
    // Tested before anything is cleared, so a rejected character leaves the selection and the text
    // as they were.
    if (place < 0 || !accepts(slots_[static_cast<std::size_t>(place)], typed)) {
        MessageBeep(0);
        key = 0;
        return;
    }
    clearRange(text, start, start + length);
    text[static_cast<std::size_t>(place)] = withCase(typed, slots_[static_cast<std::size_t>(place)].caseMode);
    // The caret moves on to the next place that can be typed in: after place 1 of "99/99" it goes
    // to 3, past the slash. After the last place it goes just behind it.
    const int next = nextEditable(place + 1);
    showText(text, next < 0 ? place + 1 : next);
    key = 0;
}

void TCustomMaskEdit::ValidateEdit() {
    if (!IsMasked()) return;
    const std::u32string text = Utf8ToUtf32(EditText());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].literal || !required(slots_[i].ch)) continue;
        // A space counts as empty too, even in a C place, which would accept one.
        if (i >= text.size() || text[i] == blank_ || text[i] == U' ') {
            if (HandleAllocated()) {
                SetFocus();
                Perform(EM_SETSEL, i, static_cast<LPARAM>(i));
            }
            throw EDBEditError("Invalid input value.  Use escape key to abandon changes");
        }
    }
}

void TCustomMaskEdit::DoExit() {
    // Validation comes first, so its exception keeps the base class's exit handling from running.
    if (IsMasked() && Modified()) ValidateEdit();
    TCustomEdit::DoExit();
}

void TCustomMaskEdit::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_PASTE:
        if (IsMasked() && !ReadOnly()) {
            // Pasted text goes in place by place, as if typed.
            if (!OpenClipboard(nullptr)) return;
            String pasted;
            if (auto data = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
                pasted = static_cast<const char*>(GlobalLock(data));
                GlobalUnlock(data);
            }
            // Closed before the characters are fed in, because KeyPress can run event handlers.
            // Returning without the base class keeps the native paste from inserting the text a
            // second time.
            CloseClipboard();
            for (char ch : pasted) {
                char key = ch;
                KeyPress(key);
            }
            return;
        }
        TCustomEdit::Dispatch(message);
        return;
    default: TCustomEdit::Dispatch(message); return;
    }
}
