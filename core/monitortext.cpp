/*
 * Grows one string and recounts its line breaks at each call, storing no count.
 */
#include "core/monitortext.h"

void TMonitorText::Add(const String& line) {
    text_ += line;
    text_ += "\r\n";
}

std::size_t TMonitorText::LineCount() const {
    std::size_t lines = 0;
    // Adding "a\r\nb" once counts 2; empty text counts 0.
    for (std::size_t at = text_.find("\r\n"); at != String::npos; at = text_.find("\r\n", at + 2))
        ++lines;
    return lines;
}
