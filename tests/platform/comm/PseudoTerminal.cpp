/*
 * Opens a pseudo-terminal pair and moves bytes over its controlling side. The object owns both
 * descriptors; hanging up closes just the controlling one, and the terminal side stays open until
 * destruction.
 */
#include "PseudoTerminal.h"

#include "tests/support/Waits.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

PseudoTerminal::PseudoTerminal() {
    char name[256] = {};
    if (openpty(&controller_, &terminal_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    path_ = name;
}

PseudoTerminal::~PseudoTerminal() {
    hangUp();
    ::close(terminal_);
}

void PseudoTerminal::send(const std::string& text) {
    // A write may stop short, when a signal comes while it waits for room: the rest follows.
    for (std::size_t sent = 0; sent < text.size();) {
        const ssize_t count = ::write(controller_, text.data() + sent, text.size() - sent);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) throw std::runtime_error("write to the line");
        sent += static_cast<std::size_t>(count);
    }
}

std::string PseudoTerminal::receive(std::size_t count) {
    std::string text;
    while (text.size() < count) {
        pollfd polled{controller_, POLLIN, 0};
        // The time limit starts anew for each chunk; when it runs out, the caller gets the shorter
        // text.
        if (::poll(&polled, 1, testing_support::mustHappenWithinMs) <= 0) break;
        char chunk[256];
        // May read past the request: with 10 bytes wanted and 20 waiting, it can return 20.
        const ssize_t n = ::read(controller_, chunk, sizeof chunk);
        if (n <= 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
}

void PseudoTerminal::hangUp() {
    if (controller_ >= 0) ::close(controller_);
    // Makes a second call harmless, such as the destructor's after a test hung up.
    controller_ = -1;
}
