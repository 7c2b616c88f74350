#pragma once
// The socket layer under the Internet components: an owned descriptor with the few operations the
// components need (connect with a time-out, listen, accept, datagrams, waits that a second thread
// can interrupt). Every failure raises the component library's exceptions with the system's text.
// The operating system's headers stay in IdSocket.cpp.
//
// Thread safety: a Socket is used by one thread at a time, except shutdownBoth(), which another
// thread may call to wake a thread blocked in a wait on it. A Waker may be signalled from any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace idnet {

struct Endpoint {
    std::string ip;
    std::uint16_t port = 0;
};

// A descriptor that a second thread can make readable to interrupt a wait (an event counter).
class Waker {
public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    void wake();
    void reset();
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Fires a waker from a stop callback (std::stop_callback<WakeOnStop>).
struct WakeOnStop {
    Waker* waker;
    void operator()() const { waker->wake(); }
};

enum class WaitResult { Ready, TimedOut, Woken };

// Waits until `fd` is readable, `timeoutMs` passed (negative: no limit) or `waker` fired.
WaitResult waitReadable(int fd, int timeoutMs, const Waker* waker = nullptr);

// Waits without limit until one of `fds` is readable (its index) or `waker` fired (-1).
int waitAnyReadable(const std::vector<int>& fds, const Waker& waker);

class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // IPv4 address of `host` (a dotted address or a name), raising EIdSocketError when unknown.
    // A name is looked up by the system's resolver, or by asking `nameServer` ("address" or
    // "address:port", port 53 by default) when one is given, with the resolver's time-outs on the
    // platform clock. Blocks for as long as the look-up.
    static std::string resolve(const std::string& host, const std::string& nameServer = "");
    // The same, given up as soon as `waker` fires (raising EIdConnectAborted). A look-up by the
    // system's resolver, which cannot be interrupted, then ends on a thread of its own.
    static std::string resolve(const std::string& host, const std::string& nameServer, const Waker& waker);
    // Whether `host` is a dotted IPv4 address.
    static bool isAddress(const std::string& host);
    // Connects to host:port; `timeoutMs` <= 0 leaves the limit to the system, otherwise it runs
    // on the platform clock. Raises EIdConnectTimeout or EIdSocketError, and EIdConnectAborted as
    // soon as `waker` fires.
    static Socket connectTcp(const std::string& ip, std::uint16_t port, int timeoutMs,
                             const Waker* waker = nullptr);
    // A listening socket with SO_REUSEADDR (so a port binds again at once after a stop).
    // An empty `ip` means every local IPv4 address; an IPv6 address ("::1", "[::1]") listens on
    // IPv6, "::" on every address of either kind. Raises EIdCouldNotBindSocket with a reason a
    // person reads (an address no interface has, an address of neither kind, no IPv6 here).
    static Socket listenTcp(const std::string& ip, std::uint16_t port, int backlog);
    // A datagram socket bound to ip:port; raises EIdCouldNotBindSocket.
    static Socket bindUdp(const std::string& ip, std::uint16_t port);

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();
    // Hands the descriptor over to another owner without closing it.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Ends both directions without releasing the descriptor, which wakes a blocked reader.
    void shutdownBoth() const;

    // A new connection; an invalid Socket when none was waiting.
    Socket accept(Endpoint* peer);
    // Bytes received, 0 when the peer closed; raises EIdSocketError.
    std::size_t receive(void* buffer, std::size_t size);
    // Sends everything; raises EIdSocketError (or EIdConnClosedGracefully when the peer is gone).
    void sendAll(const void* data, std::size_t size);
    // Sends everything; false when the connection failed.
    bool trySend(const void* data, std::size_t size);
    std::size_t receiveFrom(void* buffer, std::size_t size, Endpoint* peer);
    // The datagrams waiting now, without blocking, at most `count`, in as few system calls as the
    // system allows: datagram i is written at buffer + i * slotSize (cut to slotSize), its size
    // into sizes[i] and its sender into peers[i]. Gives how many were taken, 0 when none waits.
    // Raises EIdSocketError on other failures.
    std::size_t tryReceiveMany(void* buffer, std::size_t slotSize, std::size_t count, std::size_t* sizes,
                               Endpoint* peers);
    // As tryReceiveMany, but blocks until at least one datagram waits, in the same system call.
    // shutdownBoth() from another thread ends the wait: it then gives datagrams of size 0 with an
    // empty peer (no sender), which the caller tells from real empty datagrams by its own record
    // of the shutdown.
    std::size_t receiveMany(void* buffer, std::size_t slotSize, std::size_t count, std::size_t* sizes,
                            Endpoint* peers);
    // Asks for `bytes` of receive buffer (beyond the system's usual ceiling where the process
    // may) and returns what the system granted, as it reports it.
    int setReceiveBufferSize(int bytes);
    int receiveBufferSize() const;
    void sendTo(const void* data, std::size_t size, const std::string& ip, std::uint16_t port);
    // Sends `data` as one datagram to each of `count` targets (dotted addresses), in as few
    // system calls as the system allows; errors[i] gets the system's error code of target i, 0
    // when sent. A failing target does not stop the others.
    void sendToEach(const void* data, std::size_t size, const Endpoint* targets, std::size_t count, int* errors);

    Endpoint localEndpoint() const;
    Endpoint peerEndpoint() const;

private:
    std::size_t receiveManyWith(int flags, void* buffer, std::size_t slotSize, std::size_t count, std::size_t* sizes,
                                Endpoint* peers);

    int fd_ = -1;
};

// Makes room for `wanted` open descriptors in this process, raising its limit as far as the
// system allows; gives how many the limit allows now.
int reserveDescriptors(int wanted);

// "Socket Error # <code>" and the system's text for it, on two lines.
std::string socketErrorText(int code);

} // namespace idnet
