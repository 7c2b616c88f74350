/*
 * Stands in for an X server during connection setup, answering each client as way_ prescribes:
 * refuse, close at once or later, stay silent, or relay to a real server. start() claims a display
 * number by lock file and sockets, then runs serve() on a thread of its own, where one poll loop
 * handles all connections. The destructor wakes that loop through a pipe and joins the thread
 * before closing what it polls. The recorded requests and times are shared with callers under
 * readMutex_.
 */
#include "tests/support/FakeXServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace testing_support {

namespace {

// The address of the abstract socket where display `number`'s server listens.
sockaddr_un fakeServerAddress(int number, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    // The byte skipped at the front stays zero, which is what puts a Unix socket name in the
    // abstract namespace, with no file behind it.
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    // An abstract name is as long as the length says, trailing zeros included, so the exact length
    // is passed rather than the size of the structure.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    return address;
}

// Rounds up to a multiple of four: 5 gives 8, while 4 and 0 stay as they are.
std::size_t paddedToFour(std::size_t length) { return (length + 3) & ~std::size_t{3}; }

// The length of a whole setup request once its first 12 bytes are in: the header, then the
// authorization's name and data, each padded to four bytes, in the byte order that the first byte
// names ('l' least significant byte first, 'B' most).
std::size_t setupRequestLength(const std::string& start) {
    const bool little = start[0] == 'l';
    // Goes through unsigned char so that a byte of 0x80 or more is not sign-extended into the
    // result.
    const auto card16 = [&](std::size_t at) {
        const auto low = static_cast<unsigned char>(start[little ? at : at + 1]);
        const auto high = static_cast<unsigned char>(start[little ? at + 1 : at]);
        return static_cast<std::size_t>(low | high << 8);
    };
    // Bytes 6 and 8 hold the two lengths. A name of 18 bytes and data of 16 give 12 + 20 + 16 =
    // 48.
    return 12 + paddedToFour(card16(6)) + paddedToFour(card16(8));
}

// The server's refusal of the setup in the client's byte order: status 0 (failed) carries the
// reason's length in its second byte, status 2 (authenticate) only the length of what follows.
std::string refusalReply(char order, std::uint8_t status, const std::string& reason) {
    // A reason of 5 bytes is padded to 8, so the length field says 2 (units of four bytes) and 3
    // zeros follow the text. With status 0 the unpadded length must fit in one byte.
    const std::size_t padded = paddedToFour(reason.size());
    std::string reply(8, '\0');
    const auto putCard16 = [&](std::size_t at, std::size_t value) {
        const char low = static_cast<char>(value & 0xff);
        const char high = static_cast<char>(value >> 8 & 0xff);
        reply[at] = order == 'l' ? low : high;
        reply[at + 1] = order == 'l' ? high : low;
    };
    reply[0] = static_cast<char>(status);
    if (status == 0) {
        reply[1] = static_cast<char>(reason.size());
        // The protocol version, 11.0.
        putCard16(2, 11);
        putCard16(4, 0);
    }
    putCard16(6, padded / 4);
    return reply + reason + std::string(padded - reason.size(), '\0');
}

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a vanished peer into an
// error instead of a SIGPIPE that would end the test process; on such an error the rest is
// dropped.
void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Connects to display `number` at its abstract address; the caller owns the descriptor, and -1
// means no connection.
int connectedTo(int number) {
    socklen_t length = 0;
    const sockaddr_un address = fakeServerAddress(number, length);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// A socket listening on the loopback address's port `port`; -1 when it cannot be had.
int listeningOnLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 64) == 0)
        return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// One accepted client and how far it has got. A client of -1 marks an ended connection, which
// stays in the list until the pass over it is done. The order of the fields matters to the brace
// initialization in serve().
struct FakeConnection {
    int client = -1;
    int realServer = -1;  // while handed over
    std::string request;
    int number = -1;  // among the connections that asked for a setup, from 0
    std::optional<std::chrono::steady_clock::time_point> closeAt;
    bool silent = false;  // never to be answered: what it sends is dropped
};

} // namespace

bool FakeXServer::start() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    stopRead_ = ends[0];
    stopWrite_ = ends[1];
    // Tries a thousand numbers from a start that depends on the process, so that test processes
    // running side by side seldom compete: pid 12345 tries 6345 to 7344.
    for (int number = 6000 + ::getpid() % 1000; number < 7000 + ::getpid() % 1000; ++number) {
        // Locked as a real server locks its display, with this live process's number: a server
        // that -displayfd lets pick its display passes over it.
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        // O_EXCL makes the open fail when the file exists, so only one process can hold a number.
        const int lockFd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (lockFd < 0) continue;
        char pid[16];
        const int length = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
        (void)!::write(lockFd, pid, static_cast<std::size_t>(length));
        ::close(lockFd);
        socklen_t addressLength = 0;
        const sockaddr_un address = fakeServerAddress(number, addressLength);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int tcp = way_.tcp ? listeningOnLoopback(6000 + number) : -1;
        // A socket file at the usual path means another server may use this number, though binding
        // the abstract name would not collide with it.
        if (fd >= 0 && (!way_.tcp || tcp >= 0) && !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) &&
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address), addressLength) == 0 && ::listen(fd, 64) == 0) {
            number_ = number;
            listening_ = fd;
            listeningTcp_ = tcp;
            lockFile_ = lock;
            // The thread starts last because serve() reads the members set just above.
            server_ = std::thread([this] { serve(); });
            return true;
        }
        // A number that could not be had in full is given back, lock included, before the next is
        // tried.
        if (fd >= 0) ::close(fd);
        if (tcp >= 0) ::close(tcp);
        ::unlink(lock.c_str());
    }
    return false;
}

FakeXServer::~FakeXServer() {
    // One byte makes the stop pipe readable, which ends a poll that might otherwise wait forever.
    if (stopWrite_ >= 0) (void)!::write(stopWrite_, "x", 1);
    if (server_.joinable()) server_.join();
    for (const int fd : {listening_, listeningTcp_, stopRead_, stopWrite_})
        if (fd >= 0) ::close(fd);
    if (!lockFile_.empty()) ::unlink(lockFile_.c_str());
}

// Returns a copy made under the lock, as the server thread may be appending.
std::vector<std::string> FakeXServer::requestsRead() const {
    std::lock_guard lock(readMutex_);
    return requestsRead_;
}

std::vector<std::chrono::steady_clock::time_point> FakeXServer::requestTimes() const {
    std::lock_guard lock(readMutex_);
    return requestTimes_;
}

// Close-on-exec matters here: a child process that inherited the descriptor would keep the
// connection open after the server closed it.
int FakeXServer::accepted(int listening) {
    const int client = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) ++connections_;
    return client;
}

void FakeXServer::serve() {
    // Drops the leading character of the display name, so ":5" gives 5.
    const int realNumber = way_.realServer.empty() ? -1 : std::stoi(way_.realServer.substr(1));
    std::vector<FakeConnection> connections;
    // Only marks the entry as ended; erasing it at once would shift later connections away from
    // their slots in `watched`.
    const auto end = [](FakeConnection& connection) {
        ::close(connection.client);
        if (connection.realServer >= 0) ::close(connection.realServer);
        connection.client = -1;
    };
    // The stop pipe and the listening sockets come first.
    constexpr std::size_t first = 3;
    for (;;) {
        // Each connection adds two slots, client then real server, so connection 1 has slots 5 and
        // 6. poll ignores a negative descriptor, which lets absent sockets keep their place.
        std::vector<pollfd> watched{{stopRead_, POLLIN, 0}, {listening_, POLLIN, 0}, {listeningTcp_, POLLIN, 0}};
        int timeout = -1;
        const auto now = std::chrono::steady_clock::now();
        for (const FakeConnection& connection : connections) {
            // One to be closed is read no more: only its time is waited for.
            watched.push_back({connection.closeAt ? -1 : connection.client, POLLIN, 0});
            watched.push_back({connection.realServer, POLLIN, 0});
            if (connection.closeAt) {
                // Rounded up so that 0.4 ms left waits 1 ms; rounded down it would be 0, and the
                // loop would spin until the time came.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*connection.closeAt - now).count();
                const int wait = static_cast<int>(std::max<long long>(left, 0));
                // The earliest closing time wins; -1 stands for no limit yet and so must not enter
                // the min.
                timeout = timeout < 0 ? wait : std::min(timeout, wait);
            }
        }
        if (::poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR) return;
        if (watched[0].revents != 0) {
            for (FakeConnection& connection : connections) end(connection);
            return;
        }
        for (std::size_t at = 0; at < connections.size(); ++at) {
            FakeConnection& connection = connections[at];
            if (connection.closeAt) {
                if (std::chrono::steady_clock::now() >= *connection.closeAt) end(connection);
                continue;
            }
            char buffer[65536];
            // What the real server sends goes on to the client.
            if (connection.realServer >= 0 && watched[first + 2 * at + 1].revents != 0) {
                const ssize_t got = ::recv(connection.realServer, buffer, sizeof buffer, 0);
                // Either side closing, or failing, ends both halves of a relayed connection.
                if (got <= 0) {
                    end(connection);
                    continue;
                }
                writeAll(connection.client, buffer, static_cast<std::size_t>(got));
            }
            if (watched[first + 2 * at].revents == 0) continue;
            const ssize_t got = ::recv(connection.client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                end(connection);
                continue;
            }
            // Checked after the read, so a silent connection is still ended when its client hangs
            // up.
            if (connection.silent) continue;
            // Numbered at its first bytes, not at accept: a client that connects and sends nothing
            // uses up no answer.
            if (connection.number < 0) {
                connection.number = setupRequests_++;
                std::lock_guard lock(readMutex_);
                requestTimes_.push_back(std::chrono::steady_clock::now());
            }
            if (connection.realServer >= 0) {
                writeAll(connection.realServer, buffer, static_cast<std::size_t>(got));
                continue;
            }
            // The last answer serves all later connections: with two answers, connection 5 takes
            // index min(5, 1) = 1. The list must not be empty, or at() throws.
            const Answer answer = way_.answers.at(std::min<std::size_t>(
                static_cast<std::size_t>(connection.number), way_.answers.size() - 1));
            if (answer == Answer::handOver) {
                // The bytes already read are forwarded first, so the real server sees the setup
                // from its beginning. Nothing from a relayed connection enters requestsRead_.
                connection.realServer = connectedTo(realNumber);
                if (connection.realServer < 0) end(connection);
                else writeAll(connection.realServer, buffer, static_cast<std::size_t>(got));
                continue;
            }
            connection.request.append(buffer, static_cast<std::size_t>(got));
            // A request may arrive in pieces. The test for 12 bytes comes first because
            // setupRequestLength reads the header.
            if (connection.request.size() < 12 || connection.request.size() < setupRequestLength(connection.request))
                continue;
            {
                std::lock_guard lock(readMutex_);
                // Anything the client sent beyond the setup request is left out.
                requestsRead_.push_back(connection.request.substr(0, setupRequestLength(connection.request)));
            }
            switch (answer) {
            case Answer::refuse: {
                const std::string reply = refusalReply(connection.request[0], way_.status, way_.reason);
                writeAll(connection.client, reply.data(), reply.size());
                end(connection);
                break;
            }
            case Answer::closeAfterADelay: connection.closeAt = std::chrono::steady_clock::now() + way_.delay; break;
            case Answer::neverAnswer: connection.silent = true; break;
            case Answer::closeAtOnce:
            case Answer::handOver: end(connection); break;
            }
        }
        // Accepting waits until after this pass, since a new connection has no slots in `watched`
        // until the next poll.
        std::erase_if(connections, [](const FakeConnection& connection) { return connection.client < 0; });
        for (const std::size_t listening : {std::size_t{1}, std::size_t{2}}) {
            if (watched[listening].revents == 0) continue;
            const int client = accepted(watched[listening].fd);
            if (client >= 0) connections.push_back({client, -1, {}, -1, std::nullopt, false});
        }
    }
}

} // namespace testing_support
