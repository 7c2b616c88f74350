#pragma once
// Masked edits: an edit whose text follows a mask such as "!99/99/0000;1;_". The mask's first
// field gives one character per place: L a letter, l a letter or nothing, A a letter or digit, a
// the same or nothing, C any character, c any character or nothing, 0 a digit, 9 a digit or
// nothing, # a digit, sign or nothing; > turns what follows to upper case, < to lower case, <>
// ends both; \ takes the next character as a literal; ! is accepted and ignored; anything else
// is a literal shown as it stands. The second field ("1", the default, or "0") tells whether
// Text keeps the literals; the third is the character shown for places still empty ('_').
//
// EditText is what the window shows: literals, typed characters and blanks. Text is EditText
// with empty places as spaces, without the literals when the second field is "0".
//
// Threads: the user-interface thread.

#include "platform/vcl/StdCtrls.h"

QUAYMOR_EXCEPTION(EDBEditError, Exception);

class TCustomMaskEdit : public TCustomEdit {
public:
    explicit TCustomMaskEdit(TComponent* owner);
    String EditMask() const { return editMask_; }
    void SetEditMask(const String& value);
    // The text as the window shows it.
    String EditText() const;
    void SetEditText(const String& value);
    bool IsMasked() const { return !slots_.empty(); }
    // Raises EDBEditError when a place that needs a character is empty; the caret goes there.
    virtual void ValidateEdit();
    void Dispatch(TMessage& message) override;

protected:
    String GetText() const override;
    void SetText(const String& value) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void DoExit() override;

private:
    struct Slot {
        bool literal = false;
        char32_t ch = 0;  // the literal, or the mask character
        int caseMode = 0;  // 1 upper, -1 lower
    };
    bool accepts(const Slot& slot, char32_t c) const;
    std::u32string blankText() const;
    std::u32string formatted(const String& text) const;
    void showText(const std::u32string& text, int caret);
    int nextEditable(int from) const;
    int previousEditable(int before) const;
    // Empties the editable places from `start` to `end` (exclusive) of `text`.
    void clearRange(std::u32string& text, int start, int end) const;

    String editMask_;
    std::vector<Slot> slots_;
    bool saveLiterals_ = true;
    char32_t blank_ = U'_';
};

class TMaskEdit : public TCustomMaskEdit {
public:
    explicit TMaskEdit(TComponent* owner) : TCustomMaskEdit(owner) {}
};
