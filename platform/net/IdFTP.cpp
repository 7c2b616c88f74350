#include "platform/net/IdFTP.h"

#include "platform/rtl/Clock.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// Far more than any server's reply; a reply past either limit is refused.
constexpr int replyLineLimit = 1000;
constexpr std::size_t replyByteLimit = 64 * 1024;
// Milliseconds between looks at how far the data have gone, and at the control connection, while
// a transfer waits: the system tells no event when the server acknowledges data.
constexpr int transferLookInterval = 100;
constexpr std::size_t transferChunk = 64 * 1024;

bool startsWithReplyCode(const std::string& line) {
    return line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
}

// A greeting's refusal as the operator reads it: the text after the code, or the code alone.
String greetingText(const std::string& line) { return line.size() > 4 ? line.substr(4) : line; }

// Commands are lines: a name, a password or a path holding a line break would end its command
// early and send the rest as another.
void requireOneLine(const String& text, const char* what) {
    if (text.find_first_of("\r\n") != String::npos)
        throw EIdFTPException(String("The ") + what + " holds a line break.");
}

// The port of a passive reply: six numbers parted by commas (h1,h2,h3,h4,p1,p2), wherever they
// stand in its text; 0 when there are none.
TIdPort passivePort(const std::string& line) {
    for (std::size_t at = 4; at < line.size(); ++at) {
        if (line[at] < '0' || line[at] > '9') continue;
        unsigned values[6] = {};
        int consumed = 0;
        if (std::sscanf(line.c_str() + at, "%u,%u,%u,%u,%u,%u%n", &values[0], &values[1], &values[2], &values[3],
                        &values[4], &values[5], &consumed) == 6 &&
            consumed > 0 && std::all_of(std::begin(values), std::end(values), [](unsigned v) { return v <= 255; })) {
            return static_cast<TIdPort>(values[4] * 256 + values[5]);
        }
        // The next number, not the next digit of this one.
        while (at + 1 < line.size() && line[at + 1] >= '0' && line[at + 1] <= '9') ++at;
    }
    return 0;
}

// Bytes the server has not acknowledged yet (sent or still waiting to be).
std::size_t unacknowledged(const idnet::Socket& socket) {
    int value = 0;
    if (::ioctl(socket.fd(), SIOCOUTQ, &value) != 0) return 0;
    return static_cast<std::size_t>(std::max(value, 0));
}

// Closes with a reset: the server sees the transfer aborted, not a file ending early.
void resetConnection(idnet::Socket& socket) {
    if (!socket.valid()) return;
    const linger abortive{1, 0};
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    socket.close();
}

String lowSpeedText(int bytes, int milliseconds) {
    const String period = milliseconds % 1000 == 0 ? std::to_string(milliseconds / 1000) + " s"
                                                   : std::to_string(milliseconds) + " ms";
    return "The transfer moved fewer than " + std::to_string(bytes) + " bytes in " + period + ".";
}

} // namespace

TIdFTP::TIdFTP(TComponent* owner) : TComponent(owner) {}

TIdFTP::~TIdFTP() { Disconnect(); }

bool TIdFTP::Connected() { return control_.Connected(); }

void TIdFTP::SetStopToken(std::stop_token token) {
    wakeOnStop_.reset();
    stopToken_ = std::move(token);
    // A waker fired by an earlier token's stop would end every wait at once.
    stopWaker_.reset();
    control_.SetStopToken(stopToken_);
    if (stopToken_.stop_possible()) wakeOnStop_.emplace(stopToken_, idnet::WakeOnStop{&stopWaker_});
}

void TIdFTP::raiseAborted() {
    control_.Close();
    loggedIn_ = false;
    throw EIdFTPAborted();
}

void TIdFTP::Connect() {
    if (Connected()) throw EIdAlreadyConnected();
    Disconnect();
    if (stopRequested()) raiseAborted();
    try {
        const std::string ip = idnet::Socket::resolve(Host, "", stopWaker_);
        control_.Open(idnet::Socket::connectTcp(ip, Port, ConnectTimeout, &stopWaker_));
        const Reply greeting = readReply("greeting");
        if (greeting.code != 220) throw EIdFTPException(greetingText(greeting.line));
    } catch (...) {
        // A connection whose greeting failed is not one: Connected must not keep it alive, or the
        // caller would go on to log in on it instead of connecting again.
        control_.Close();
        if (stopRequested()) throw EIdFTPAborted();
        throw;
    }
}

TIdFTP::Reply TIdFTP::readReply(const char* what, std::optional<rtl::Ticks> deadline) {
    // A reply is of one line ("220 text") or of several: the first line's code is followed by
    // "-", and the reply ends with the line that begins with the same code followed by a space
    // (or by nothing); the lines between may hold anything. The read time-out and the limits hold
    // for the whole reply, so that a server that never ends it, however quickly or slowly it
    // talks, cannot hold the client.
    rtl::Clock& clock = rtl::Clock::current();
    if (!deadline && ReadTimeout > 0) deadline = clock.ticks() + static_cast<rtl::Ticks>(ReadTimeout);
    std::string code;
    std::size_t bytes = 0;
    for (int lines = 1;; ++lines) {
        std::string line = deadline ? control_.ReadLnUntil(IdLF, *deadline) : control_.ReadLn(IdLF, IdTimeoutInfinite);
        if (control_.ReadLnTimedOut()) {
            if (stopRequested()) raiseAborted();
            throw EIdFTPException("Read timed out.");
        }
        if (lines == 1) {
            if (!startsWithReplyCode(line)) throw EIdFTPException(String("The server's ") + what + " is not an FTP reply.");
            if (line.size() == 3 || line[3] != '-') return {std::stoi(line.substr(0, 3)), line};
            code = line.substr(0, 3);
        } else if (line.compare(0, 3, code) == 0 && (line.size() == 3 || line[3] == ' ')) {
            return {std::stoi(code), line};
        }
        bytes += line.size() + 1;
        if (lines >= replyLineLimit || bytes > replyByteLimit)
            throw EIdFTPException(String("The server's ") + what + " is too long.");
    }
}

TIdFTP::Reply TIdFTP::command(const std::string& line) {
    if (stopRequested()) raiseAborted();
    control_.WriteLn(line);
    return readReply("reply");
}

TIdFTP::Reply TIdFTP::expect(const std::string& line, int expected) {
    Reply reply = command(line);
    if (reply.code / 100 != expected) throw EIdFTPException(reply.line);
    return reply;
}

void TIdFTP::Login() {
    if (!Connected()) throw EIdNotConnected();
    requireOneLine(Username, "user name");
    requireOneLine(Password, "password");
    Reply reply = command("USER " + Username);
    if (reply.code == 331) reply = command("PASS " + Password);
    if (reply.code / 100 != 2) throw EIdFTPException(reply.line);
    loggedIn_ = true;
}

idnet::Socket TIdFTP::openDataConnection(idnet::Socket& listener) {
    if (Passive) {
        const Reply reply = expect("PASV", 2);
        const TIdPort port = passivePort(reply.line);
        if (reply.code != 227 || port == 0) throw EIdFTPException("The server's passive reply names no port: " + reply.line);
        // The data connection goes to the server the control connection reached, whatever address
        // the reply names: a server behind a translating router names one it cannot be reached
        // at, and a hostile one would send the data elsewhere.
        try {
            return idnet::Socket::connectTcp(control_.PeerEndpoint().ip, port, ConnectTimeout, &stopWaker_);
        } catch (const EIdConnectAborted&) {
            raiseAborted();
        }
    }
    const idnet::Endpoint local = control_.LocalEndpoint();
    listener = idnet::Socket::listenTcp(local.ip, 0, 1);
    const TIdPort port = listener.localEndpoint().port;
    String address = local.ip;
    std::replace(address.begin(), address.end(), '.', ',');
    expect("PORT " + address + "," + std::to_string(port / 256) + "," + std::to_string(port % 256), 2);
    return {};
}

void TIdFTP::Put(TStream* source, const String& destFile, bool append) {
    if (!Connected()) throw EIdNotConnected();
    if (!loggedIn_) throw EIdFTPException("Not logged in.");
    requireOneLine(destFile, "file name");
    expect(TransferType == ftASCII ? "TYPE A" : "TYPE I", 2);
    idnet::Socket listener;
    idnet::Socket data = openDataConnection(listener);
    const Reply started = command((append ? "APPE " : "STOR ") + destFile);
    // Refused before any data flowed: the session stays as it was.
    if (started.code / 100 != 1) throw EIdFTPException(started.line);
    try {
        if (!Passive) {
            rtl::Clock& clock = rtl::Clock::current();
            const rtl::Ticks deadline = clock.ticks() + static_cast<rtl::Ticks>(std::max(ConnectTimeout, 0));
            while (!data.valid()) {
                int wait = -1;
                if (ConnectTimeout > 0) {
                    const rtl::Ticks now = clock.ticks();
                    if (now >= deadline) throw EIdConnectTimeout();
                    wait = clock.descriptorWaitSlice(deadline - now);
                }
                if (idnet::waitReadable(listener.fd(), wait, &stopWaker_) == idnet::WaitResult::Woken) raiseAborted();
                data = listener.accept(nullptr);
            }
        }
        transfer(data, source);
    } catch (...) {
        // Cut: the server must not take what arrived for the whole file, and its answer to the
        // transfer, whenever it comes, would be read as the answer to the next command.
        resetConnection(data);
        control_.Close();
        loggedIn_ = false;
        if (stopRequested()) throw EIdFTPAborted();
        throw;
    }
}

void TIdFTP::transfer(idnet::Socket& data, TStream* source) {
    rtl::Clock& clock = rtl::Clock::current();
    std::vector<char> chunk(transferChunk);
    std::size_t chunkSize = 0;
    std::size_t chunkSent = 0;
    bool sourceEnded = false;
    bool dataEnded = false; // the end of the data is sent after them
    std::uint64_t handedOver = 0;
    // The low-speed rule: the moment the server last took TransferLowSpeedLimit bytes more.
    rtl::Ticks markTime = clock.ticks();
    std::uint64_t markTaken = 0;
    const std::uint64_t lowSpeedBytes = static_cast<std::uint64_t>(std::max(TransferLowSpeedLimit, 1));

    for (;;) {
        if (stopRequested()) raiseAborted();
        // Hand the system all it takes now.
        for (;;) {
            if (chunkSent == chunkSize && !sourceEnded) {
                const std::int32_t read = source->Read(chunk.data(), static_cast<std::int32_t>(chunk.size()));
                chunkSize = read > 0 ? static_cast<std::size_t>(read) : 0;
                chunkSent = 0;
                sourceEnded = chunkSize == 0;
            }
            if (chunkSent == chunkSize) break;
            const ssize_t sent = ::send(data.fd(), chunk.data() + chunkSent, chunkSize - chunkSent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (sent < 0) {
                const int code = errno;
                // The server's word on why, when it gave one.
                if (!control_.Connected() || !control_.InputBufferIsEmpty()) {
                    const Reply reply = readReply("reply");
                    throw EIdFTPException(reply.line);
                }
                throw EIdSocketError(code, idnet::socketErrorText(code));
            }
            chunkSent += static_cast<std::size_t>(sent);
            handedOver += static_cast<std::uint64_t>(sent);
        }
        if (sourceEnded && !dataEnded) {
            ::shutdown(data.fd(), SHUT_WR);
            dataEnded = true;
        }
        // Taken by the server: handed over and acknowledged. The end of the data counts as one
        // byte in what is not acknowledged yet.
        std::size_t pending = unacknowledged(data);
        if (dataEnded) pending = pending > 0 ? pending - 1 : 0;
        const std::uint64_t taken = handedOver - std::min<std::uint64_t>(pending, handedOver);
        const rtl::Ticks now = clock.ticks();
        if (taken - markTaken >= lowSpeedBytes) {
            markTaken = taken;
            markTime = now;
        }
        if (dataEnded && unacknowledged(data) == 0) break;

        // A server that refuses the transfer half-way (a full disk) says so on the control
        // connection; one that has all the data may confirm before the last acknowledgement is
        // seen here.
        if (!control_.Connected() || !control_.InputBufferIsEmpty()) {
            const Reply reply = readReply("reply");
            if (reply.code / 100 == 2 && dataEnded) return;
            throw EIdFTPException(reply.line);
        }
        int wait = transferLookInterval;
        if (TransferTimeout > 0) {
            const rtl::Ticks cutAt = markTime + static_cast<rtl::Ticks>(TransferTimeout);
            if (now >= cutAt) throw EIdFTPException(lowSpeedText(TransferLowSpeedLimit, TransferTimeout));
            wait = std::min(wait, clock.descriptorWaitSlice(cutAt - now));
        }
        pollfd polled[2] = {{data.fd(), static_cast<short>(chunkSent < chunkSize ? POLLOUT : 0), 0},
                            {stopWaker_.fd(), POLLIN, 0}};
        if (::poll(polled, 2, std::max(wait, 1)) < 0 && errno != EINTR)
            throw EIdSocketError(errno, idnet::socketErrorText(errno));
    }
    // Every byte is with the server: from now on it has ReadTimeout to confirm.
    const Reply reply = readReply("reply");
    if (reply.code / 100 != 2) throw EIdFTPException(reply.line);
}

void TIdFTP::Disconnect() {
    // A server that has gone already needs no goodbye, so a failed QUIT is no error; its answer
    // is not awaited, so that a server that gives none cannot hold the client.
    if (Connected() && !stopRequested()) control_.TryWrite("QUIT" + IdEOL);
    control_.Close();
    loggedIn_ = false;
}
