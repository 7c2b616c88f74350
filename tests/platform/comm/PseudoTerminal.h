#pragma once
// A pseudo-terminal pair for serial tests: the program opens the terminal side by its path as a
// port, the test plays the far end of the line on the controlling side.

#include <string>

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& path() const { return path_; }
    int terminal() const { return terminal_; }
    // Writes `text` as the far end would send it.
    void send(const std::string& text);
    // Reads what the port wrote, waiting up to a second for `count` bytes.
    std::string receive(std::size_t count);
    // Hangs up the far end.
    void hangUp();

private:
    int controller_ = -1;
    int terminal_ = -1;
    std::string path_;
};
