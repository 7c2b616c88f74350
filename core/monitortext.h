#pragma once
// The text of the sentence monitor `memoNMEA`, kept here until the window's memo control exists
// and takes it over: lines added at the end, each followed by CR LF as a multi-line edit holds
// them, and a maximum length that the main window respects by emptying the text first.
//
// Threads: the user-interface thread only; other threads reach it through the main window's
// appendDump, which hands the text to that thread.

#include "platform/rtl/SysUtils.h"

#include <cstddef>

class TMonitorText {
public:
    static constexpr std::size_t defaultMaxLength = 20000;

    // Characters the monitor is meant to hold; appendDump empties it before reaching this.
    std::size_t MaxLength = defaultMaxLength;

    // The whole text, line breaks included.
    const String& Text() const { return text_; }
    std::size_t GetTextLen() const { return text_.size(); }
    // Adds `line` after the last line; CR LF inside it start further lines.
    void Add(const String& line);
    void Clear() { text_.clear(); }
    // Number of lines held.
    std::size_t LineCount() const;

private:
    String text_;
};
