#pragma once
// Cutting received text into sentence lines, shared by the inputs: the TCP inputs drop what
// comes before a line's first "!" or "$"; the UDP and serial inputs keep one line buffer, drop
// what precedes its first "!" or "$" once per arrival, cut it into lines at TAB, CR and LF, and
// drop an incomplete line that grows past their limit.
//
// Threads: the caller's; a buffer belongs to the thread of the input that fills it.

#include "platform/rtl/SysUtils.h"

// The longest incomplete line each input keeps in its line buffer: the UDP input drops one of
// 5000 characters, the serial input one longer than that.
inline constexpr std::size_t udpLongestIncomplete = 4999;
inline constexpr std::size_t serialLongestIncomplete = 5000;

// Drops everything before the first "!" or "$"; a text without either stays whole.
inline void cutBeforeSentenceStart(String& text) {
    const std::size_t start = text.find_first_of("!$");
    if (start != String::npos && start > 0)
        text.erase(0, start);
}

// Hands each complete line of `buffer` (possibly empty) to `dispatch`, in order, and leaves the
// incomplete rest in the buffer. A line counts as taken, with its terminator and any further TAB,
// CR and LF, before it is dispatched: when the dispatch raises, the error goes on and that line
// is not met again with the next arrival. The buffer is shortened once, at the end, so that a
// long arrival of many lines costs one pass. Each line is handed out in `line`, whose memory serves
// the next line and the next arrival.
template <class Dispatch>
void takeLines(String& buffer, Dispatch&& dispatch, String& line) {
    static constexpr const char* terminators = "\t\r\n";
    struct Taken {
        String& buffer;
        std::size_t size = 0;
        ~Taken() { buffer.erase(0, size); }
    } taken{buffer};
    for (;;) {
        const std::size_t end = buffer.find_first_of(terminators, taken.size);
        if (end == String::npos)
            return;
        line.assign(buffer, taken.size, end - taken.size);
        const std::size_t next = buffer.find_first_not_of(terminators, end);
        taken.size = next == String::npos ? buffer.size() : next;
        dispatch(line);
    }
}

template <class Dispatch>
void takeLines(String& buffer, Dispatch&& dispatch) {
    String line;
    takeLines(buffer, dispatch, line);
}

// One arrival of the UDP or serial input, already appended to `buffer`: cuts before the first
// sentence start, hands each complete line to `dispatch` (takeLines), then empties what is left,
// an incomplete line, when it is longer than `longestIncomplete`. The limit is tested after the
// lines are out, so that junk without a line end costs only itself and the line it ends in:
// complete lines that arrive with it, in the same arrival, are kept. `line` as for takeLines.
template <class Dispatch>
void takeArrival(String& buffer, std::size_t longestIncomplete, Dispatch&& dispatch, String& line) {
    cutBeforeSentenceStart(buffer);
    takeLines(buffer, dispatch, line);
    if (buffer.size() > longestIncomplete)
        buffer.clear();
}

template <class Dispatch>
void takeArrival(String& buffer, std::size_t longestIncomplete, Dispatch&& dispatch) {
    String line;
    takeArrival(buffer, longestIncomplete, dispatch, line);
}
