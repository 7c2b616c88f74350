#pragma once
// What the program prints for its operator on standard error (a box shown without windows, a
// failure, a settings store left unread): each message whole, in one write.
//
// Threads: any thread may print. Printed in pieces, another thread's message could land between
// them, and a service's journal would show the two as one line and the rest as another.

#include <string_view>

// Writes `text` and a line end (unless it ends with one) to standard error in a single write.
void WriteErrorLine(std::string_view text);
