#include "platform/win/backend/x11/X11SetupReply.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace win {

namespace {

// The answer's first part, its head: the status (0 failed, 1 success, 2 authenticate) in the first
// byte, the length of the reason of a failure in the second, and the length of what follows the
// head, in units of four bytes, in the last two.
constexpr std::size_t headLength = 8;
// A success's fixed part, head included; the number of screens stands at byte 28.
constexpr std::size_t acceptedFixedLength = 40;
constexpr std::size_t screensAt = 28;

enum Status : unsigned char { failed = 0, success = 1, authenticate = 2 };

std::size_t paddedToFour(std::size_t length) { return (length + 3) & ~std::size_t{3}; }

void putCard16(std::string& out, std::size_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>(value >> 8 & 0xff);
}

unsigned char byteAt(const std::string& bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

std::size_t card16At(const std::string& bytes, std::size_t at) {
    return static_cast<std::size_t>(byteAt(bytes, at) | byteAt(bytes, at + 1) << 8);
}

// Waits until `fd` is ready for `events` or the clock reaches `deadline`: false at the deadline.
bool readyBefore(int fd, short events, rtl::Ticks deadline) {
    rtl::Clock& clock = rtl::Clock::current();
    for (;;) {
        const rtl::Ticks now = clock.ticks();
        if (now >= deadline) return false;
        pollfd polled{fd, events, 0};
        const int ready = ::poll(&polled, 1, clock.descriptorWaitSlice(deadline - now));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true;  // the read or write that follows tells the error
    }
}

} // namespace

std::string x11SetupRequest(std::string_view name, std::string_view data) {
    std::string request;
    request += 'l';
    request += '\0';
    putCard16(request, 11);
    putCard16(request, 0);
    putCard16(request, name.size());
    putCard16(request, data.size());
    request.append(2, '\0');
    request.append(name);
    request.append(paddedToFour(name.size()) - name.size(), '\0');
    request.append(data);
    request.append(paddedToFour(data.size()) - data.size(), '\0');
    return request;
}

std::size_t X11SetupReply::wanted() const {
    if (state_ != State::incomplete) return 0;
    if (read_.size() < headLength) return headLength - read_.size();
    const std::size_t whole = byteAt(read_, 0) == success ? acceptedFixedLength : headLength + 4 * card16At(read_, 6);
    return whole - read_.size();
}

void X11SetupReply::take(std::string_view bytes) {
    read_.append(bytes.substr(0, wanted()));
    if (read_.size() >= headLength) decide();
}

void X11SetupReply::decide() {
    const unsigned char status = byteAt(read_, 0);
    const std::size_t following = 4 * card16At(read_, 6);
    if (status != failed && status != success && status != authenticate) {
        state_ = State::unreadable;
        return;
    }
    // A success too short to hold its fixed part is none.
    if (status == success && headLength + following < acceptedFixedLength) {
        state_ = State::unreadable;
        return;
    }
    if (wanted() > 0) return;
    if (status == success) {
        state_ = State::accepted;
        screens_ = byteAt(read_, screensAt);
        return;
    }
    state_ = State::refused;
    // A failure's reason has its own length (the rest is padding), which cannot reach past what
    // follows the head; an authentication's is all that follows.
    const std::size_t reasonLength = status == failed ? std::min<std::size_t>(byteAt(read_, 1), following) : following;
    reason_ = read_.substr(headLength, reasonLength);
}

X11SetupOutcome exchangeSetup(int fd, std::string_view request, rtl::Ticks deadline) {
    X11SetupOutcome outcome;
    const auto closed = [&](int error) {
        outcome.end = X11SetupOutcome::End::closed;
        outcome.error = error;
        return outcome;
    };
    while (!request.empty()) {
        if (!readyBefore(fd, POLLOUT, deadline)) return outcome;
        const ssize_t sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (sent < 0) return closed(errno);
        request.remove_prefix(static_cast<std::size_t>(sent));
    }
    char buffer[512];
    while (outcome.reply.wanted() > 0) {
        if (!readyBefore(fd, POLLIN, deadline)) return outcome;
        const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, outcome.reply.wanted()), MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return closed(got < 0 ? errno : 0);
        outcome.reply.take(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    outcome.end = X11SetupOutcome::End::answered;
    return outcome;
}

} // namespace win
