#include "platform/win/backend/x11/X11DisplayHold.h"

#include "platform/rtl/SysUtils.h"
#include "platform/win/backend/x11/X11Authorization.h"
#include "platform/win/backend/x11/X11SetupReply.h"
#include "platform/win/backend/x11/X11WithinDeadline.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <optional>

namespace win {

namespace {

// The time the whole setup of a display gets, Xlib's opening included.
constexpr rtl::Ticks answerTime = 2000;
// How long a display whose server drops each connection (as it resets itself) is tried, and the
// pause after the first try, twice as long after each next one.
constexpr rtl::Ticks triedFor = 1000;
constexpr rtl::Ticks firstPause = 10;

std::string noAnswer() { return "the X server did not answer within " + std::to_string(answerTime / 1000) + " s"; }

// Runs `connect` with standard error kept in a file of its own, and gives what was written there
// meanwhile. The connection library under Xlib writes a server's refusal of the connection's
// setup there, in the server's words, and on no other failure: the hold tells it in its own
// sentence instead. Where no file can be had, standard error stays as it is.
std::string keptFromStandardError(const std::function<void()>& connect) {
    const int kept = ::memfd_create("x11-connection-setup", MFD_CLOEXEC);
    const int saved = kept < 0 ? -1 : ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved < 0 || ::dup2(kept, STDERR_FILENO) < 0) {
        if (saved >= 0) ::close(saved);
        if (kept >= 0) ::close(kept);
        connect();
        return {};
    }
    connect();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::string said;
    char buffer[512];
    for (off_t at = 0;;) {
        const ssize_t read = ::pread(kept, buffer, sizeof buffer, at);
        if (read <= 0) break;
        said.append(buffer, static_cast<std::size_t>(read));
        at += read;
    }
    ::close(kept);
    return said;
}

// What another thread printed while standard error was kept, which was no refusal: printed after
// all.
void passOn(const std::string& said) {
    for (std::size_t at = 0; at < said.size();) {
        const ssize_t written = ::write(STDERR_FILENO, said.data() + at, said.size() - at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        at += static_cast<std::size_t>(written);
    }
}

// A server's words on one line: its line ends and other control characters are blanks, runs of
// blanks one, none at either end.
std::string oneLine(const std::string& words) {
    std::string line;
    for (const char c : words) {
        const bool blank = static_cast<unsigned char>(c) < 0x20 || c == '\x7f' || c == ' ';
        if (!blank) line += c;
        else if (!line.empty() && line.back() != ' ') line += ' ';
    }
    if (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// A refusal told with the server's words, where it gave some, as many as a failure's reason can
// hold.
std::string refusal(const std::string& said) {
    constexpr std::size_t longestReason = 255;
    const std::string reason = oneLine(said.substr(0, longestReason));
    return reason.empty() ? "the X server refused the connection" : "the X server refused the connection: " + reason;
}

} // namespace

X11DisplayHold::X11DisplayHold(const char* displayName) {
    const char* name = displayName ? displayName : std::getenv("DISPLAY");
    if (!name || !*name) {
        failure_ = "DISPLAY is not set";
        return;
    }
    name_ = name;
    rtl::Clock& clock = rtl::Clock::current();
    const rtl::Ticks started = clock.ticks();
    deadline_ = started + answerTime;
    const std::optional<X11DisplayAddress> address = x11DisplayAddress(name_);
    if (!address) {
        failure_ = "not a display name";
        return;
    }
    // A server that resets itself drops the connections made meanwhile: it closes them before it
    // answers, or resets them. A dropped try is tried again, paced, as long as the next try begins
    // within a second of the first, however long each try takes. A refusal is the server's
    // answer, the same at each try: it is told at once.
    for (rtl::Ticks pause = firstPause; tryOnce(*address) == Try::dropped; pause *= 2) {
        if (clock.ticks() + pause >= started + triedFor) {
            failure_ = "the X server kept closing the connection";
            return;
        }
        clock.sleep(pause);
    }
}

X11DisplayHold::Try X11DisplayHold::tryOnce(const X11DisplayAddress& address) {
    X11Connection connection = connectToDisplay(address, deadline_);
    switch (connection.end) {
    case X11Connection::End::connected: break;
    case X11Connection::End::timedOut: failure_ = noAnswer(); return Try::ended;
    case X11Connection::End::unknownHost: failure_ = "no connection could be made to it"; return Try::ended;
    case X11Connection::End::failed:
        failure_ = connection.error == 0 ? "no connection could be made to it" : ErrnoMessage(connection.error);
        return Try::ended;
    }
    const int fd = connection.socket.fd();
    const X11Authorization authorization = x11AuthorizationFor(fd, address.display);
    const X11SetupOutcome outcome = exchangeSetup(fd, x11SetupRequest(authorization.name, authorization.data), deadline_);
    switch (outcome.end) {
    case X11SetupOutcome::End::answered: break;
    case X11SetupOutcome::End::closed: return Try::dropped;
    case X11SetupOutcome::End::silent: failure_ = noAnswer(); return Try::ended;
    }
    switch (outcome.reply.state()) {
    case X11SetupReply::State::accepted:
        if (address.screen >= outcome.reply.screens()) failure_ = "the display has no screen " + std::to_string(address.screen);
        else held_ = std::move(connection.socket);
        break;
    case X11SetupReply::State::refused: failure_ = refusal(outcome.reply.reason()); break;
    case X11SetupReply::State::incomplete:
    case X11SetupReply::State::unreadable: failure_ = "the X server's answer is not of the X protocol"; break;
    }
    return Try::ended;
}

_XDisplay* X11DisplayHold::alsoOpens(_XDisplay* (*open)(const char*), int (*close)(_XDisplay*)) {
    std::optional<_XDisplay*> opened;
    const std::string said = keptFromStandardError([&] {
        opened = doneWithin<_XDisplay*>(
            deadline_, [open, name = name_] { return open(name.c_str()); },
            [close](_XDisplay*& late) {
                if (late) close(late);
            });
    });
    if (opened && *opened) {
        passOn(said);
        return *opened;
    }
    if (!opened) {
        passOn(said);
        failure_ = noAnswer();
        return nullptr;
    }
    failure_ = refusal(said);
    return nullptr;
}

} // namespace win
