#pragma once
// The opening of an X connection: the client's setup request, which names the protocol's version
// and an authorization, and the server's answer to it, read as its bytes come in. The answer lets
// the client in (and tells how many screens the server has), refuses it (failed, or asking for
// an authorization the client did not bring, each with the server's reason, which may be empty),
// or is no answer an X server gives.
//
// Threads: any; one reply, and one connection's setup, is one thread's.

#include "platform/rtl/Clock.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace win {

// The setup request for protocol 11.0 with the authorization `name` and `data` (both empty for
// none), least significant byte first: the server answers in that order.
std::string x11SetupRequest(std::string_view name, std::string_view data);

class X11SetupReply {
public:
    enum class State { incomplete, accepted, refused, unreadable };

    // How many more bytes the answer needs read before its state changes (0 once it is no longer
    // incomplete): an accepted answer is read only as far as the number of screens and the fixed
    // part it stands in; what follows is left to whoever reads the connection on.
    std::size_t wanted() const;
    // Takes the next bytes of the answer, at most wanted() of them.
    void take(std::string_view bytes);

    State state() const { return state_; }
    // Accepted: the screens the server has.
    int screens() const { return screens_; }
    // Refused: the server's reason as it sent it, padding included ("" for none).
    const std::string& reason() const { return reason_; }

private:
    void decide();

    std::string read_;
    State state_ = State::incomplete;
    int screens_ = 0;
    std::string reason_;
};

// How a connection's setup ended.
struct X11SetupOutcome {
    enum class End { answered, closed, silent };
    End end = End::silent;
    X11SetupReply reply;  // answered: its state is not incomplete
    int error = 0;        // closed: the system's error, 0 for the server's orderly close
};

// Sends `request` on the connected socket `fd` and reads the answer until it is whole, the server
// closes the connection, or the platform clock reaches `deadline`.
X11SetupOutcome exchangeSetup(int fd, std::string_view request, rtl::Ticks deadline);

} // namespace win
