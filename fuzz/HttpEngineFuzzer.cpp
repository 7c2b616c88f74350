// Bytes of any kind sent to the HTTP engine over a loopback connection, as a client sends them:
// the engine parses the requests (heads, Content-Length and chunked bodies, pipelined requests),
// refuses bodies beyond the server's limit with 413, suspends the connection while a handler
// thread answers and resumes it to send the answer. Two servers listen: the station's own, with
// its handler (documents and icons; no request body taken), and one with a body limit of 64 bytes
// whose handler answers by the path's first letter after "/": "e" echoes the body, "l" sends a
// body cut by ContentLength, "h" adds a header holding the path, "t" raises, "s" answers with the
// status the path's digits give, anything else leaves the answer unfilled.
//
// Input: a byte of switches (bit 0: the second server; bit 1: the client closes its sending side
// right after the input; bit 2: the station serves its document as KMZ), then the bytes to send, parted by a byte 0xFF into pieces sent one by
// one. Unless it closes at once, the client sends a last request that has the server close, and
// closes its sending side only once the connection has been quiet for a while. It reads until the
// server closes: what comes back must be HTTP answers; the server must close soon after the
// client's end of sending; and after each input both servers still answer a new connection.

#include "fuzz/InputReader.h"
#include "fuzz/StationSupport.h"
#include "platform/net/IdHTTPServer.h"
#include "tests/support/Waits.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace std::string_view_literals;

namespace {

using fuzz::fault;

// Once a client has closed its sending side, the server must close within this time.
constexpr int closeLimitMs = testing_support::mustHappenWithinMs;
// A connection without traffic for this long has had its answers; the client then closes its
// sending side.
constexpr int quietMs = 200;
constexpr std::int64_t plainBodyLimit = 64;
// Sent after the input's bytes unless the input closes its sending side at once: a request that
// has the server answer and close, so that a conversation ends without waiting for quiet.
constexpr std::string_view lastRequest = "GET /0.png HTTP/1.1\r\nHost: end\r\nConnection: close\r\n\r\n";

// Sends `pieces` on a new connection to 127.0.0.1:`port`, one send each, and gives everything the
// server sent until it closed. The client closes its sending side after the last piece when
// `closeAtOnce` is set, otherwise once the connection has been quiet for a while. Reads while it
// sends, so that neither side waits for the other with full buffers.
std::string converse(std::uint16_t port, const std::vector<std::string_view>& pieces, bool closeAtOnce) {
    using Clock = std::chrono::steady_clock;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        fault("no socket");
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
        // The fuzzer's once-a-second alarm may interrupt the call; the connection goes on being
        // made, and its outcome is waited for.
        int error = errno;
        if (error == EINTR) {
            pollfd watch{fd, POLLOUT, 0};
            while (::poll(&watch, 1, -1) < 0 && errno == EINTR) {
            }
            socklen_t length = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        }
        if (error != 0)
            fault(std::string("the server takes no connection: ") + std::strerror(error));
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    std::string received;
    std::size_t piece = 0;
    std::size_t sent = 0;
    bool halfClosed = false;
    Clock::time_point lastTraffic = Clock::now();
    Clock::time_point closeDeadline;
    auto closeSending = [&] {
        ::shutdown(fd, SHUT_WR);
        halfClosed = true;
        closeDeadline = Clock::now() + std::chrono::milliseconds(closeLimitMs);
    };
    for (;;) {
        while (piece < pieces.size() && sent == pieces[piece].size()) {
            ++piece;
            sent = 0;
        }
        const bool sending = piece < pieces.size();
        if (!sending && closeAtOnce && !halfClosed)
            closeSending();
        const Clock::time_point now = Clock::now();
        if (!halfClosed && !sending && now - lastTraffic >= std::chrono::milliseconds(quietMs))
            closeSending();
        if (halfClosed && now >= closeDeadline)
            fault("the server did not close within " + std::to_string(closeLimitMs) +
                  " ms of the client's end of sending; received:\n" + received.substr(0, 500));
        const Clock::time_point wake = halfClosed ? closeDeadline : lastTraffic + std::chrono::milliseconds(quietMs);
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count() + 1;
        pollfd watch{fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
        ::poll(&watch, 1, static_cast<int>(std::max<std::int64_t>(wait, 1)));
        if (watch.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[65536];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                break;
            if (got > 0) {
                received.append(buffer, static_cast<std::size_t>(got));
                lastTraffic = Clock::now();
            }
        }
        if (sending && (watch.revents & POLLOUT)) {
            const ssize_t put = ::send(fd, pieces[piece].data() + sent, pieces[piece].size() - sent,
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put > 0) {
                sent += static_cast<std::size_t>(put);
                lastTraffic = Clock::now();
            } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                piece = pieces.size(); // the server closed: what it sent is still read
            }
        }
    }
    // Closed with a reset once the server has closed: its end of the connection goes at once rather
    // than waiting out its time, whose pile-up would use up the loopback's ports in a long run.
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
    return received;
}

void plainAnswer(TIdHTTPRequestInfo* request, TIdHTTPResponseInfo* response) {
    const std::string& path = request->Document;
    const char kind = path.size() > 1 ? path[1] : '\0';
    switch (kind) {
    case 'e':
        response->ContentType = "text/plain";
        response->ContentText = request->PostData;
        break;
    case 'l': {
        auto* stream = new TMemoryStream;
        const std::string body(100, 'b');
        stream->WriteBuffer(body.data(), static_cast<std::int64_t>(body.size()));
        response->SetContentStream(stream);
        response->ContentLength = static_cast<std::int64_t>(path.size());
        break;
    }
    case 'h':
        response->CustomHeaders.Add("X-Path", path);
        response->CustomHeaders.Add(path, "value");
        break;
    case 't':
        throw std::runtime_error(path);
    case 's': {
        int status = 0;
        for (const char c : path.substr(2))
            if (c >= '0' && c <= '9' && status < 100000)
                status = status * 10 + (c - '0');
        response->ResponseNo = status;
        break;
    }
    default:
        break;
    }
}

class PlainServer {
public:
    PlainServer() {
        server_.MaxRequestBodySize = plainBodyLimit;
        server_.KeepAlive = true;
        server_.OnCommandGet = [](TIdContext*, TIdHTTPRequestInfo* request, TIdHTTPResponseInfo* response) {
            plainAnswer(request, response);
        };
        server_.OnCommandOther = server_.OnCommandGet;
        TIdSocketHandle* binding = server_.Bindings.Add();
        binding->IP = "127.0.0.1";
        binding->Port = 0;
        server_.DefaultPort = 0;
        server_.SetActive(true);
        port_ = server_.Bindings[0]->Port;
    }
    std::uint16_t port() const { return port_; }

private:
    TIdHTTPServer server_;
    std::uint16_t port_ = 0;
};

PlainServer* plainServer = nullptr;
std::uint16_t stationPort = 0;

void closePlainServer() {
    delete plainServer;
    plainServer = nullptr;
}

void expectAnswers(const std::string& received, const char* server) {
    if (!received.empty() && received.rfind("HTTP/1.", 0) != 0)
        fault(std::string("The ") + server + " server sent what is not an HTTP answer:\n" + received.substr(0, 500));
}

// A new connection with an ordinary request still gets its answer. The harness connects far
// faster than viewers do: a connection closed unanswered at once may find the connections of the
// inputs before it still counted against the address's limit, whose threads a loaded machine ends
// late. It is tried again for a while; a server that stays closed has lost connections for good.
void expectServing(std::uint16_t port, std::string_view request, const char* server) {
    std::string answer;
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (std::chrono::steady_clock::now() < limit) {
        answer = converse(port, {request}, false);
        if (!answer.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (answer.compare(0, 7, "HTTP/1.") != 0 || answer.compare(8, 4, " 200") != 0)
        fault(std::string("The ") + server + " server no longer answers: " + answer.substr(0, 200));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TfrmMain& window = fuzz::openStation().window();
    window.httpEnabled = true;
    window.httpAddress = "127.0.0.1";
    window.httpPort = 0;
    window.httpServer->DefaultPort = 0;
    window.publishSettings();
    if (!window.startHttpOutput().empty())
        fault("The station's HTTP server did not start");
    stationPort = window.httpServer->Bindings[0]->Port;
    plainServer = new PlainServer;
    fuzz::closeStationAtExitAfter("\0GET /getkml.html HTTP/1.1\r\nHost: localhost\r\n\r\n"sv);
    // Registered after the station's closing, so run before it.
    std::atexit(closePlainServer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool plain = data[0] & 1;
    const bool closeAtOnce = data[0] & 2;
    if (TfrmMain& window = fuzz::station().window(); window.useKmz != ((data[0] & 4) != 0)) {
        window.useKmz = (data[0] & 4) != 0;
        window.publishSettings();
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t stop = bytes.find('\xFF', start);
        pieces.push_back(bytes.substr(start, stop == std::string_view::npos ? stop : stop - start));
        if (stop == std::string_view::npos)
            break;
        start = stop + 1;
    }
    if (!closeAtOnce)
        pieces.push_back(lastRequest);
    const std::uint16_t port = plain ? plainServer->port() : stationPort;
    expectAnswers(converse(port, pieces, closeAtOnce), plain ? "plain" : "station's");
    expectServing(stationPort, lastRequest, "station's");
    expectServing(plainServer->port(), "GET /x HTTP/1.0\r\n\r\n", "plain");
    fuzz::forgetShownMessages();
    return 0;
}
