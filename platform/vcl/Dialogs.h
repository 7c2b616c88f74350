#pragma once
// Message boxes of the class library.
//
// Until the window system presents them, a message box is shown headless: its text is printed to
// stderr and kept in a list that tests read. Thread safety: any thread may show a message or read
// the list.

#include "platform/rtl/SysUtils.h"

#include <vector>

// The framework's switch that lets its common dialogs (open, save, font...) take the newest system
// style; true by default.
extern bool UseLatestCommonDialogs;

// Shows `text` in a message box with an OK button and returns when it is closed.
void ShowMessage(const String& text);

namespace vcl {

// The texts shown since the program started or the last call, oldest first; empties the list.
std::vector<String> takeShownMessages();

} // namespace vcl
