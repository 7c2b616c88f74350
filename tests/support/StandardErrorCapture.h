#pragma once
// What the station prints on standard error: the process's own standard error taken into a file
// while a test runs (and given back, with what was taken, at the end), and the lines of it that
// tell a failure with its time, "yyyy-mm-dd hh:mm:ss text".
//
// Threads: the test's thread creates and reads it; any thread may print meanwhile.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace testing_support {

// The local time of `when` as the C library writes it, to the second.
inline std::string localTimeText(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The lines of `text` that begin with a time written as localTimeText writes it and a blank.
inline std::vector<std::string> timedLines(const std::string& text) {
    static constexpr char pattern[] = "dddd-dd-dd dd:dd:dd ";
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        bool timed = line.size() > sizeof pattern - 1;
        for (std::size_t i = 0; timed && i < sizeof pattern - 1; ++i)
            timed = pattern[i] == 'd' ? line[i] >= '0' && line[i] <= '9' : line[i] == pattern[i];
        if (timed)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

class StandardErrorCapture {
public:
    StandardErrorCapture() {
        std::fflush(stderr);
        char name[] = "/tmp/quaymor-stderr-XXXXXX";
        file_ = ::mkstemp(name);
        if (file_ < 0)
            return;
        ::unlink(name);
        saved_ = ::dup(2);
        ::dup2(file_, 2);
    }
    ~StandardErrorCapture() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        // What was printed meanwhile still reaches the test's log.
        const std::string taken = text();
        (void)!::write(2, taken.data(), taken.size());
        ::close(saved_);
        ::close(file_);
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Everything printed on standard error since the capture began.
    std::string text() const {
        std::string content;
        char buffer[4096];
        for (off_t at = 0;;) {
            const ssize_t read = ::pread(file_, buffer, sizeof buffer, at);
            if (read <= 0)
                break;
            content.append(buffer, static_cast<std::size_t>(read));
            at += read;
        }
        return content;
    }
    std::vector<std::string> timedLines() const { return testing_support::timedLines(text()); }

private:
    int file_ = -1;
    int saved_ = -1;
};

} // namespace testing_support
