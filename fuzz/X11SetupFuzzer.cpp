// An X server's answer to a connection's setup request, as the display's opening reads it: the
// input is all that the server sends on a local connection before it closes the connection. The
// opening sends its request, reads the answer only as far as it needs and ends with the answer
// whole or with the connection closed, never waiting past the close. Each ending is checked
// against the bytes, read here on their own: a server lets the client in with status 1 and an
// answer long enough to hold its fixed part, refuses it with status 0 or 2 and a reason of its
// words, and an answer of any other status is none of the protocol's; an answer cut short ends
// as a closed connection.

#include "fuzz/FuzzSupport.h"
#include "fuzz/InputReader.h"
#include "platform/win/backend/x11/X11SetupReply.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

namespace {

using fuzz::fault;
using win::X11SetupOutcome;
using win::X11SetupReply;

std::size_t card16At(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

// The answer's length that the opening needs: the head, then, for a success, its fixed part, and
// for a refusal all that the head says follows.
std::size_t neededLength(const std::string& answer) {
    if (answer.size() < 8) return 8;
    return answer[0] == 1 ? 40 : 8 + 4 * card16At(answer, 6);
}

void check(const std::string& answer, const X11SetupOutcome& outcome) {
    if (outcome.end == X11SetupOutcome::End::silent) fault("waited past the server's close");
    const unsigned char status = answer.empty() ? 0 : static_cast<unsigned char>(answer[0]);
    const bool knownStatus = status <= 2;
    const bool headRead = answer.size() >= 8;
    const bool shortSuccess = headRead && status == 1 && card16At(answer, 6) < 8;
    if (headRead && (!knownStatus || shortSuccess)) {
        if (outcome.end != X11SetupOutcome::End::answered || outcome.reply.state() != X11SetupReply::State::unreadable)
            fault("an answer of no protocol not told as such");
        return;
    }
    if (answer.size() < neededLength(answer)) {
        if (outcome.end != X11SetupOutcome::End::closed) fault("an answer cut short not ended as a closed connection");
        return;
    }
    if (outcome.end != X11SetupOutcome::End::answered) fault("a whole answer not read");
    const X11SetupReply& reply = outcome.reply;
    if (status == 1) {
        if (reply.state() != X11SetupReply::State::accepted) fault("a success not read as one");
        if (reply.screens() != static_cast<unsigned char>(answer[28])) fault("the number of screens misread");
        return;
    }
    if (reply.state() != X11SetupReply::State::refused) fault("a refusal not read as one");
    const std::size_t following = 4 * card16At(answer, 6);
    const std::size_t reasonLength =
        status == 0 ? std::min<std::size_t>(static_cast<unsigned char>(answer[1]), following) : following;
    if (reply.reason() != answer.substr(8, reasonLength)) fault("the reason misread");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepareWindowSystem();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) fault("no socket pair");
    // The server's side sends the whole answer and closes: the pair's buffer holds what a
    // harness's input can be.
    std::string_view left = answer;
    while (!left.empty()) {
        const ssize_t sent = ::send(ends[1], left.data(), left.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) fault("the answer could not be sent whole");
        left.remove_prefix(static_cast<std::size_t>(sent));
    }
    ::shutdown(ends[1], SHUT_WR);
    const std::string request = win::x11SetupRequest("MIT-MAGIC-COOKIE-1", std::string(16, '\x5a'));
    const X11SetupOutcome outcome = win::exchangeSetup(ends[0], request, rtl::Clock::current().ticks() + 600000);
    check(answer, outcome);
    ::close(ends[0]);
    ::close(ends[1]);
    return 0;
}
