#pragma once
// The class library's clipboard object: the window system's clipboard seen as one object whose
// text can be read and set. Clipboard() gives the program's one instance.
//
// Threads: the user-interface thread (the window system's clipboard is opened by one thread at a
// time; a second thread's call finds it busy and does nothing).

#include "platform/rtl/Classes.h"
#include "platform/win/WinTypes.h"

class TClipboard : public TPersistent {
public:
    TClipboard() = default;
    ~TClipboard() override;

    // Opening nests: the clipboard is closed again by the last Close.
    void Open();
    void Close();
    void Clear();
    // Whether the clipboard holds data of `format` (CF_TEXT and the other text formats: text).
    bool HasFormat(UINT format);
    // The clipboard's text; empty when it holds none.
    String AsText();
    // Replaces the clipboard's whole content with `value` (empty text included).
    void SetAsText(const String& value);

private:
    int openCount_ = 0;
};

TClipboard* Clipboard();
// Replaces the program's clipboard object (null makes a fresh one on next use); returns the old
// one, which the caller frees.
TClipboard* SetClipboard(TClipboard* clipboard);
