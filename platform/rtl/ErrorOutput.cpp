#include "platform/rtl/ErrorOutput.h"

#include <unistd.h>

#include <cerrno>
#include <string>

void WriteErrorLine(std::string_view text) {
    std::string line(text);
    if (line.empty() || line.back() != '\n') line += '\n';
    // Only a line longer than a pipe takes at once goes in parts, the rest straight after.
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t count = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            return;  // nowhere to tell that standard error is gone
        }
        written += static_cast<std::size_t>(count);
    }
}
