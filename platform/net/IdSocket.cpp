/*
 * Puts Linux socket calls behind an owning Socket, an eventfd-based Waker and free functions that
 * wait on descriptors. Each Socket closes its descriptor when destroyed, so an exception halfway
 * through connecting or listening leaks nothing. Addresses given as text pass through makeAddress,
 * which falls back to a name look-up, and system addresses come back as Endpoint text. A look-up
 * goes to the system's resolver or, when a name server is given, out as a DNS query sent from
 * here. Connecting and querying wait in slices handed out by the platform clock, and a fired Waker
 * ends such a wait with EIdConnectAborted.
 */
#include "platform/net/IdSocket.h"

#include "platform/net/IdGlobal.h"
#include "platform/rtl/Clock.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <cctype>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <resolv.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace idnet {
namespace {

// Callers pass errno as the argument, so its value is taken before building the text can change
// it.
[[noreturn]] void raiseSocketError(int code) {
    throw EIdSocketError(code, socketErrorText(code));
}

sockaddr_in makeAddress(const std::string& ip, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // No address means every local interface when the result is used for binding.
    if (ip.empty() || ip == "0.0.0.0") {
        address.sin_addr.s_addr = htonl(INADDR_ANY);
    } else if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) {
        // Text that is no dotted IPv4 address is taken as a host name. This look-up uses the
        // system's resolver, can block for as long as that does, and raises EIdSocketError when
        // the name is unknown.
        address.sin_addr.s_addr = inet_addr(Socket::resolve(ip).c_str());
    }
    return address;
}

Endpoint toEndpoint(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return {text, ntohs(address.sin_port)};
}

// An IPv4 or IPv6 socket's address.
Endpoint toEndpoint(const sockaddr_storage& address) {
    // The family field decides which structure the storage really holds, so it must be read before
    // the cast.
    if (address.ss_family != AF_INET6) return toEndpoint(reinterpret_cast<const sockaddr_in&>(address));
    const auto& six = reinterpret_cast<const sockaddr_in6&>(address);
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &six.sin6_addr, text, sizeof text);
    return {text, ntohs(six.sin6_port)};
}

// The IPv6 address `ip` names ("::1", "[::1]"), when it names one.
std::optional<in6_addr> ipv6Address(std::string ip) {
    // "[::1]" has 5 characters, so substr(1, 3) leaves "::1".
    if (ip.size() >= 2 && ip.front() == '[' && ip.back() == ']') ip = ip.substr(1, ip.size() - 2);
    in6_addr address{};
    if (ip.find(':') == std::string::npos || inet_pton(AF_INET6, ip.c_str(), &address) != 1) return std::nullopt;
    return address;
}

// Why a listening socket could not be bound, as a person reads it.
[[noreturn]] void raiseCouldNotBind(const std::string& ip, int code) {
    if (code == EADDRNOTAVAIL)
        throw EIdCouldNotBindSocket("Could not bind socket. No network interface of this computer has the address " +
                                    ip + ".");
    // The flag is true just for a port already in use, so a catcher can tell that case from other
    // failures.
    throw EIdCouldNotBindSocket("Could not bind socket. " + socketErrorText(code), code == EADDRINUSE);
}

int newSocket(int type) {
    // Close-on-exec is set in the same call that makes the descriptor; set afterwards, a program
    // started by another thread in between could inherit it.
    int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) raiseSocketError(errno);
    return fd;
}

// The reason is a resolver code such as HOST_NOT_FOUND, not an errno value, hence hstrerror for
// the text. The exception carries that same code.
[[noreturn]] void raiseHostNotFound(const std::string& host, int reason) {
    throw EIdSocketError(reason, "Host not found: " + host + " (" + ::hstrerror(reason) + ")");
}

// The first IPv4 address in a name server's `answer` to `query`; nothing while the datagram is
// not that answer. Raises when the answer says the name has none.
std::optional<std::string> addressInAnswer(const std::string& host, const unsigned char* query,
                                           const unsigned char* answer, int length) {
    ns_msg message{};
    // The length is tested first because the id in the first two bytes and the rest of the header
    // are read next. The id must match the query's, and the flag must mark a response, not a
    // question.
    if (length < NS_HFIXEDSZ || answer[0] != query[0] || answer[1] != query[1] ||
        ::ns_initparse(answer, length, &message) != 0 || !ns_msg_getflag(message, ns_f_qr))
        return std::nullopt;
    if (ns_msg_getflag(message, ns_f_rcode) == ns_r_nxdomain) raiseHostNotFound(host, HOST_NOT_FOUND);
    // A server that failed may answer later: a failure for now, as the system's resolver has it.
    if (ns_msg_getflag(message, ns_f_rcode) == ns_r_servfail) raiseHostNotFound(host, TRY_AGAIN);
    for (int i = 0; i < ns_msg_count(message, ns_s_an); ++i) {
        ns_rr record{};
        if (::ns_parserr(&message, ns_s_an, i, &record) != 0) break;
        // Other records are passed over: an alias record followed by its A record yields the
        // address in the A record.
        if (ns_rr_type(record) != ns_t_a || ns_rr_rdlen(record) != 4) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, ns_rr_rdata(record), text, sizeof text);
        return std::string(text);
    }
    // A successful reply without an IPv4 address means the name exists but has none (NO_DATA); any
    // other code still left here, such as a refusal, counts as final.
    raiseHostNotFound(host, ns_msg_getflag(message, ns_f_rcode) == ns_r_noerror ? NO_DATA : NO_RECOVERY);
}

// The first IPv4 address that `nameServer` gives for `host`, asked as the system's resolver asks
// its own servers (its time-out per attempt and number of attempts), waiting on the platform
// clock; EIdConnectAborted as soon as `waker` fires.
std::string askNameServer(const std::string& host, const std::string& nameServer, const Waker* waker) {
    // Text ending in ":5353" is split at the last colon and asks port 5353; without a colon the
    // standard DNS port 53 is used. A port that does not start with a number makes stoul throw.
    const std::size_t colon = nameServer.rfind(':');
    const std::string ip = colon == std::string::npos ? nameServer : nameServer.substr(0, colon);
    const std::uint16_t port =
        colon == std::string::npos ? 53 : static_cast<std::uint16_t>(std::stoul(nameServer.substr(colon + 1)));
    struct __res_state state {};
    if (::res_ninit(&state) != 0) throw EIdSocketError(0, "Host not found: " + host + " (resolver unavailable)");
    unsigned char query[NS_PACKETSZ];
    // This builds the packet without sending it. The resolver state serves just for that and for
    // the two settings read below, so it is closed before any failure is raised.
    const int queryLength =
        ::res_nmkquery(&state, ns_o_query, host.c_str(), ns_c_in, ns_t_a, nullptr, 0, nullptr, query, sizeof query);
    // At least one attempt of at least one second is made whatever the configuration says. The
    // setting is in seconds: 5 becomes 5000 ms.
    const int attempts = std::max(state.retry, 1);
    const rtl::Ticks attemptMs = static_cast<rtl::Ticks>(std::max(state.retrans, 1)) * 1000;
    ::res_nclose(&state);
    if (queryLength < 0) raiseHostNotFound(host, NO_RECOVERY);

    Socket socket(newSocket(SOCK_DGRAM));
    const sockaddr_in server = makeAddress(ip, port);
    // Connected, so that only that server's datagrams arrive and a closed port is told.
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0)
        raiseSocketError(errno);
    rtl::Clock& clock = rtl::Clock::current();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Each attempt sends the same bytes, id included, so a late answer to an earlier attempt
        // is still accepted. A failed send uses up the attempt without waiting.
        if (::send(socket.fd(), query, static_cast<std::size_t>(queryLength), MSG_NOSIGNAL) < 0) continue;
        const rtl::Ticks deadline = clock.ticks() + attemptMs;
        // The deadline is fixed once per attempt, so datagrams that are not the answer cannot
        // prolong it. A slice may end before the deadline; TimedOut then just leads to another
        // look at the clock.
        for (rtl::Ticks now = clock.ticks(); now < deadline; now = clock.ticks()) {
            const WaitResult waited = waitReadable(socket.fd(), clock.descriptorWaitSlice(deadline - now), waker);
            if (waited == WaitResult::Woken) throw EIdConnectAborted();
            if (waited == WaitResult::TimedOut) continue;
            unsigned char answer[NS_PACKETSZ];
            const ssize_t length = ::recv(socket.fd(), answer, sizeof answer, 0);
            // A refusal (nothing listens there) ends this attempt.
            if (length < 0 && errno != EINTR && errno != EAGAIN) break;
            if (length <= 0) continue;
            if (const auto address = addressInAnswer(host, query, answer, static_cast<int>(length))) return *address;
        }
    }
    raiseHostNotFound(host, TRY_AGAIN);
}

} // namespace

std::string socketErrorText(int code) {
    std::string message = ErrnoMessage(code);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold.
    if (!message.empty()) message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
    return "Socket Error # " + std::to_string(code) + "\r\n" + message + ".";
}

// Raises the soft limit on open descriptors towards the wanted number, up to the hard limit, and
// returns the limit then in force, which may be smaller or larger than asked. With soft 1024 and
// hard 4096, asking for 10000 gives 4096, and asking for 500 changes nothing and gives 1024. When
// the limit cannot be read, the wanted number is returned unchecked.
int reserveDescriptors(int wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return wanted;
    const rlim_t needed = static_cast<rlim_t>(std::max(wanted, 0));
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed &&
        (limit.rlim_max == RLIM_INFINITY || limit.rlim_cur < limit.rlim_max)) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : std::min(needed, limit.rlim_max);
        // The new value is taken over when the system accepted it; otherwise the result reports
        // the old limit.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    // No limit, or one too large for an int, is reported as the largest int.
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > static_cast<rlim_t>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(limit.rlim_cur);
}

// The counter starts at 0, which is not readable. Non-blocking mode lets reset() return at once on
// a waker that was not fired, and keeps wake() from blocking on a full counter.
Waker::Waker() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) raiseSocketError(errno);
}

Waker::~Waker() { ::close(fd_); }

// The descriptor stays readable until reset(), so a wait that begins after the wake-up ends at
// once too.
void Waker::wake() {
    const std::uint64_t one = 1;
    // A full counter already wakes every waiter, so a failed write loses nothing.
    [[maybe_unused]] ssize_t written = ::write(fd_, &one, sizeof one);
}

// One read takes the whole counter back to 0, however many wake-ups had added to it. On an unfired
// waker the read fails and changes nothing.
void Waker::reset() {
    std::uint64_t value = 0;
    [[maybe_unused]] ssize_t read = ::read(fd_, &value, sizeof value);
}

WaitResult waitReadable(int fd, int timeoutMs, const Waker* waker) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {waker ? waker->fd() : -1, POLLIN, 0}};
    for (;;) {
        int result = ::poll(fds, waker ? 2 : 1, timeoutMs < 0 ? -1 : timeoutMs);
        if (result < 0) {
            if (errno == EINTR) continue;
            raiseSocketError(errno);
        }
        if (result == 0) return WaitResult::TimedOut;
        // The waker is looked at first, so a stop wins over data that arrived at the same moment;
        // that data stays unread in the socket.
        if (waker && (fds[1].revents & POLLIN)) return WaitResult::Woken;
        // An error or hang-up also counts as ready: the caller's next receive then reports it.
        return WaitResult::Ready;
    }
}

// Waits without limit and returns the index in fds of the first ready descriptor, or -1 when the
// waker fired. When several are ready the lowest index wins.
int waitAnyReadable(const std::vector<int>& fds, const Waker& waker) {
    std::vector<pollfd> polled;
    for (int fd : fds) polled.push_back({fd, POLLIN, 0});
    // The waker goes last so that positions in polled match those in fds.
    polled.push_back({waker.fd(), POLLIN, 0});
    for (;;) {
        int result = ::poll(polled.data(), polled.size(), -1);
        if (result < 0) {
            if (errno == EINTR) continue;
            raiseSocketError(errno);
        }
        if (polled.back().revents & POLLIN) return -1;
        for (std::size_t i = 0; i + 1 < polled.size(); ++i) {
            if (polled[i].revents & (POLLIN | POLLERR | POLLHUP)) return static_cast<int>(i);
        }
    }
}

Socket::~Socket() { close(); }

// The source gives up its descriptor, so exactly one object closes it.
Socket::Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

Socket& Socket::operator=(Socket&& other) noexcept {
    // Without this test a self-move would close the descriptor and then lose it.
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void Socket::close() {
    if (fd_ >= 0) ::close(fd_);
    // Forgetting the number makes a second close harmless; the system may by then have given the
    // same number to another file.
    fd_ = -1;
}

// Ends both directions but keeps the descriptor, so its number cannot be reused while another
// thread still waits on it. That thread wakes and reads the end of the connection.
void Socket::shutdownBoth() const {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

// Just the full four-part IPv4 form counts; a short form such as "127.1" or an IPv6 address gives
// false and is treated as a name by resolve.
bool Socket::isAddress(const std::string& host) {
    in_addr direct{};
    return inet_pton(AF_INET, host.c_str(), &direct) == 1;
}

std::string Socket::resolve(const std::string& host, const std::string& nameServer) {
    if (isAddress(host)) return host;
    if (!nameServer.empty()) return askNameServer(host, nameServer, nullptr);
    addrinfo hints{};
    // Restricting the answer to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0 || !found) {
        // The status is a getaddrinfo code, neither an errno value nor one of the codes
        // askNameServer raises.
        throw EIdSocketError(status, std::string("Host not found: ") + host + " (" + gai_strerror(status) + ")");
    }
    Endpoint endpoint = toEndpoint(*reinterpret_cast<const sockaddr_in*>(found->ai_addr));
    ::freeaddrinfo(found);
    return endpoint.ip;
}

std::string Socket::resolve(const std::string& host, const std::string& nameServer, const Waker& waker) {
    if (isAddress(host)) return host;
    if (!nameServer.empty()) return askNameServer(host, nameServer, &waker);
    // The system's resolver cannot be interrupted: it asks on a thread of its own, which may
    // outlive this call and shares only this with it.
    struct LookUp {
        Waker done;
        std::mutex mutex;
        std::string address;
        std::exception_ptr failure;
    };
    // Owned jointly with the thread: if the wait is aborted, the thread can still store its
    // result, and the last owner frees it.
    auto lookUp = std::make_shared<LookUp>();
    // The strings are captured by value because the caller's may be gone before the thread ends.
    std::thread([lookUp, host, nameServer] {
        std::string address;
        std::exception_ptr failure;
        try {
            address = resolve(host, nameServer);
        } catch (...) {
            // An exception leaving the thread's function would end the process, so it is carried
            // over and raised again in the caller.
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(lookUp->mutex);
            lookUp->address = std::move(address);
            lookUp->failure = failure;
        }
        // Signalled after the result is stored, so a caller that sees done ready finds the result
        // complete.
        lookUp->done.wake();
    }).detach();
    // The look-up's own waker plays the descriptor waited for, and the caller's waker interrupts
    // it.
    if (waitReadable(lookUp->done.fd(), -1, &waker) == WaitResult::Woken) throw EIdConnectAborted();
    std::lock_guard lock(lookUp->mutex);
    if (lookUp->failure) std::rethrow_exception(lookUp->failure);
    return lookUp->address;
}

Socket Socket::connectTcp(const std::string& ip, std::uint16_t port, int timeoutMs, const Waker* waker) {
    Socket socket(newSocket(SOCK_STREAM));
    sockaddr_in address = makeAddress(ip, port);
    // The original flags are put back once connected: receive and trySend expect a blocking socket
    // and would treat EAGAIN as a failure.
    int flags = ::fcntl(socket.fd_, F_GETFL);
    ::fcntl(socket.fd_, F_SETFL, flags | O_NONBLOCK);
    if (::connect(socket.fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // EINPROGRESS is the normal start of a non-blocking connect; any other error is final.
        if (errno != EINPROGRESS) raiseSocketError(errno);
        rtl::Clock& clock = rtl::Clock::current();
        const rtl::Ticks deadline = clock.ticks() + static_cast<rtl::Ticks>(std::max(timeoutMs, 0));
        pollfd pending[2] = {{socket.fd_, POLLOUT, 0}, {waker ? waker->fd() : -1, POLLIN, 0}};
        for (;;) {
            int sliceMs = -1;
            // A time-out of 0 or less means no limit: the slice stays -1 and the deadline is not
            // consulted.
            if (timeoutMs > 0) {
                const rtl::Ticks now = clock.ticks();
                if (now >= deadline) throw EIdConnectTimeout();
                sliceMs = clock.descriptorWaitSlice(deadline - now);
            }
            const int result = ::poll(pending, waker ? 2 : 1, sliceMs);
            if (result < 0) {
                if (errno == EINTR) continue;
                raiseSocketError(errno);
            }
            // A stop wins even when the connection was completed in the same poll.
            if (waker && (pending[1].revents & POLLIN)) throw EIdConnectAborted();
            if (result > 0) break;
        }
        // Being writable says that the attempt has ended, not how; the pending socket error tells
        // success (0) from failure.
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(socket.fd_, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) raiseSocketError(error);
    }
    ::fcntl(socket.fd_, F_SETFL, flags);
    int on = 1;
    ::setsockopt(socket.fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return socket;
}

Socket Socket::listenTcp(const std::string& ip, std::uint16_t port, int backlog) {
    const std::optional<in6_addr> six = ipv6Address(ip);
    // Refused here because makeAddress would otherwise look up text such as "host:80" as a host
    // name.
    if (!six && ip.find(':') != std::string::npos)
        throw EIdCouldNotBindSocket("Could not bind socket. \"" + ip + "\" is not an IPv4 or IPv6 address.");
    Socket socket(six ? ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0) : newSocket(SOCK_STREAM));
    // Reached for IPv6 alone, since newSocket raises its own failures.
    if (socket.fd_ < 0) {
        const int code = errno;
        if (code == EAFNOSUPPORT)
            throw EIdCouldNotBindSocket("Could not bind socket. This computer has no IPv6 for " + ip + ".");
        raiseSocketError(code);
    }
    // Lets a restarted server bind its port while connections of the previous run still linger in
    // TIME_WAIT.
    int on = 1;
    ::setsockopt(socket.fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    int bound = 0;
    if (six) {
        // "::" takes IPv4 clients too, as their mapped addresses.
        int off = 0;
        ::setsockopt(socket.fd_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(port);
        address.sin6_addr = *six;
        bound = ::bind(socket.fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address = makeAddress(ip, port);
        bound = ::bind(socket.fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // Bind and listen share one failure path, as a port conflict can show up in either. A backlog
    // of 0 or less asks for the system's maximum.
    if (bound != 0 || ::listen(socket.fd_, backlog > 0 ? backlog : SOMAXCONN) != 0) raiseCouldNotBind(ip, errno);
    return socket;
}

Socket Socket::bindUdp(const std::string& ip, std::uint16_t port) {
    // No SO_REUSEADDR here: for datagrams it would let a second server share the port silently.
    Socket socket(newSocket(SOCK_DGRAM));
    sockaddr_in address = makeAddress(ip, port);
    if (::bind(socket.fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Saved first, because building the message may change errno.
        int code = errno;
        throw EIdCouldNotBindSocket("Could not bind socket. " + socketErrorText(code));
    }
    return socket;
}

Socket Socket::accept(Endpoint* peer) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    // A failure gives an empty Socket instead of an exception, an interrupted call included, so
    // the caller must check the result.
    if (fd < 0) return Socket();
    if (peer) *peer = toEndpoint(address);
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return Socket(fd);
}

// Returns 0 at the end of the connection, which TIdIOHandler::fillBuffer records as closed by the
// peer.
std::size_t Socket::receive(void* buffer, std::size_t size) {
    for (;;) {
        ssize_t count = ::recv(fd_, buffer, size, 0);
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno == EINTR) continue;
        // A reset by the peer ends the connection as a close does.
        if (errno == ECONNRESET) return 0;
        raiseSocketError(errno);
    }
}

void Socket::sendAll(const void* data, std::size_t size) {
    // The lines below rely on the errno that trySend left, so nothing that may change it can go in
    // between.
    if (trySend(data, size)) return;
    if (errno == EPIPE || errno == ECONNRESET) throw EIdConnClosedGracefully();
    raiseSocketError(errno);
}

// Repeats until the system has taken everything: of 10000 bytes it may take 6000, and the next
// round offers the other 4000. On false, some of the data may already have been sent.
bool Socket::trySend(const void* data, std::size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, which ends the
        // process by default; this way it fails with EPIPE.
        ssize_t count = ::send(fd_, next, size, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        next += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

// A result of 0 is an empty datagram, not an end. A datagram longer than the buffer is cut and its
// rest is lost.
std::size_t Socket::receiveFrom(void* buffer, std::size_t size, Endpoint* peer) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    for (;;) {
        ssize_t count = ::recvfrom(fd_, buffer, size, 0, reinterpret_cast<sockaddr*>(&address), &length);
        if (count >= 0) {
            if (peer) *peer = toEndpoint(address);
            return static_cast<std::size_t>(count);
        }
        if (errno == EINTR) continue;
        raiseSocketError(errno);
    }
}

std::size_t Socket::tryReceiveMany(void* buffer, std::size_t slotSize, std::size_t count, std::size_t* sizes,
                                   Endpoint* peers) {
    // Returns 0 when no datagram is waiting.
    return receiveManyWith(MSG_DONTWAIT, buffer, slotSize, count, sizes, peers);
}

std::size_t Socket::receiveMany(void* buffer, std::size_t slotSize, std::size_t count, std::size_t* sizes,
                                Endpoint* peers) {
    // One call waits and takes what has come meanwhile: no separate wait for readiness.
    return receiveManyWith(MSG_WAITFORONE, buffer, slotSize, count, sizes, peers);
}

// Fills up to count slots: the buffer must hold count times slotSize bytes, and sizes and peers
// count entries each. Entries past the returned number are not set.
std::size_t Socket::receiveManyWith(int flags, void* buffer, std::size_t slotSize, std::size_t count,
                                    std::size_t* sizes, Endpoint* peers) {
    constexpr std::size_t most = 64;
    iovec slots[most];
    sockaddr_in senders[most];
    mmsghdr messages[most];
    std::size_t taken = 0;
    while (taken < count) {
        // The fixed arrays bound stack use, so a count of 100 is asked for as 64 and then 36.
        const std::size_t n = std::min(most, count - taken);
        for (std::size_t i = 0; i < n; ++i) {
            // Slots continue across rounds: with 64 taken and 2048-byte slots, i = 2 starts at
            // byte 66 * 2048 = 135168.
            slots[i] = iovec{static_cast<std::uint8_t*>(buffer) + (taken + i) * slotSize, slotSize};
            messages[i] = mmsghdr{};
            messages[i].msg_hdr.msg_name = &senders[i];
            // The system overwrites this length with that of the sender's address, so it is set
            // anew each round; the sender test below depends on it.
            messages[i].msg_hdr.msg_namelen = sizeof senders[i];
            messages[i].msg_hdr.msg_iov = &slots[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        // Once something is taken, only what waits already is added.
        const int received =
            ::recvmmsg(fd_, messages, static_cast<unsigned>(n), taken > 0 ? MSG_DONTWAIT : flags, nullptr);
        if (received < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            // What was taken before the failure is given; the failure comes again with the next call.
            if (taken > 0) break;
            raiseSocketError(errno);
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(received); ++i) {
            sizes[taken + i] = messages[i].msg_len;
            // The system writes no sender for what is not a datagram from one (the wake-up of a
            // shutdown): the slot holds whatever lay there, and the peer is left empty.
            const bool fromSender = messages[i].msg_hdr.msg_namelen >= sizeof(sockaddr_in) &&
                                    senders[i].sin_family == AF_INET;
            if (!fromSender) {
                // Clearing the family also keeps the next datagram from matching this entry in the
                // comparison with its predecessor.
                senders[i] = sockaddr_in{};
                peers[taken + i] = Endpoint{};
                continue;
            }
            // A feed comes from one sender: its address is written out once.
            const sockaddr_in& sender = senders[i];
            // The first of a round has no predecessor to compare with, since senders was reused,
            // so its address is written out again.
            const bool sameAsBefore = i > 0 && sender.sin_family == senders[i - 1].sin_family &&
                                      sender.sin_addr.s_addr == senders[i - 1].sin_addr.s_addr &&
                                      sender.sin_port == senders[i - 1].sin_port;
            peers[taken + i] = sameAsBefore ? peers[taken + i - 1] : toEndpoint(sender);
        }
        taken += static_cast<std::size_t>(received);
        // Fewer than asked for means the queue ran empty, which saves a further call.
        if (static_cast<std::size_t>(received) < n) break;
    }
    return taken;
}

int Socket::setReceiveBufferSize(int bytes) {
    // The forced variant passes the system's ceiling when the process has the right to; the plain
    // one is cut to that ceiling.
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    // Reports what the system really set; Linux doubles the requested size for its own
    // bookkeeping, so the result can exceed the request.
    return receiveBufferSize();
}

int Socket::receiveBufferSize() const {
    int bytes = 0;
    socklen_t length = sizeof bytes;
    if (::getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, &length) != 0) return 0;
    return bytes;
}

void Socket::sendTo(const void* data, std::size_t size, const std::string& ip, std::uint16_t port) {
    sockaddr_in address = makeAddress(ip, port);
    for (;;) {
        // A datagram is sent whole or not at all, so there is no remainder to loop over.
        ssize_t count = ::sendto(fd_, data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address), sizeof address);
        if (count >= 0) return;
        if (errno == EINTR) continue;
        raiseSocketError(errno);
    }
}

// Sends the same data to each target; errors needs count entries and gets 0 or the errno for each.
// One refused target does not stop the others.
void Socket::sendToEach(const void* data, std::size_t size, const Endpoint* targets, std::size_t count, int* errors) {
    constexpr std::size_t chunk = 16;
    sockaddr_in addresses[chunk];
    // The structure wants a non-const pointer, but sending just reads the data, so all messages
    // can share this one payload.
    iovec payload{const_cast<void*>(data), size};
    mmsghdr messages[chunk];
    for (std::size_t first = 0; first < count; first += chunk) {
        const std::size_t n = std::min(chunk, count - first);
        for (std::size_t i = 0; i < n; ++i) {
            addresses[i] = makeAddress(targets[first + i].ip, targets[first + i].port);
            messages[i] = mmsghdr{};
            messages[i].msg_hdr.msg_name = &addresses[i];
            messages[i].msg_hdr.msg_namelen = sizeof addresses[i];
            messages[i].msg_hdr.msg_iov = &payload;
            messages[i].msg_hdr.msg_iovlen = 1;
            errors[first + i] = 0;
        }
        // The call stops at the first datagram the system refuses: that one's error comes from
        // the next call, which starts there.
        std::size_t next = 0;
        // If the third of 16 is refused, the first call sends 2, the second fails and notes the
        // error at index 2, and the third goes on from index 3.
        while (next < n) {
            const int sent = ::sendmmsg(fd_, messages + next, static_cast<unsigned>(n - next), MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR) continue;
                errors[first + next] = errno;
                ++next;
                continue;
            }
            next += static_cast<std::size_t>(sent);
        }
    }
}

Endpoint Socket::localEndpoint() const {
    // Large enough for either family, because listenTcp may have made an IPv6 socket.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    return toEndpoint(address);
}

Endpoint Socket::peerEndpoint() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // Without a connected peer the call fails and the Endpoint stays empty.
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    return toEndpoint(address);
}

} // namespace idnet
