#pragma once
// What the tests of the station's HTTP output share: the station serving on a loopback port,
// answers read as a client reads them, clients of every kind (curl, raw connections from chosen
// loopback addresses, clients that never read) and what the system tells of their connections.

#include "KmlTestSupport.h"
#include "tests/core/settings/TestFiles.h"
#include "tests/support/ClockDriver.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace kml_http_test {

using namespace kml_test;


// One answer as a client sees it.
struct HttpAnswer {
    int status = 0;
    std::string contentType;
    long contentLength = -1;
    // The Retry-After line's value; "" without one.
    std::string retryAfter;
    std::string body;
};

// Splits a raw answer (status line, headers, blank line, body).
inline HttpAnswer parseAnswer(const std::string& raw) {
    HttpAnswer answer;
    const std::size_t headEnd = raw.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return answer;
    const std::string head = raw.substr(0, headEnd);
    answer.body = raw.substr(headEnd + 4);
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    if (line.size() > 12)
        answer.status = std::stoi(line.substr(9, 3));
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string value = line.substr(line.find_first_not_of(' ', colon + 1));
        if (name == "content-type")
            answer.contentType = value;
        else if (name == "content-length")
            answer.contentLength = std::stol(value);
        else if (name == "retry-after")
            answer.retryAfter = value;
    }
    return answer;
}

// A plain TCP connection for requests that curl would not make (odd Host lines, several
// requests on one connection).
class RawConnection {
public:
    RawConnection(const char* address, std::uint16_t port) {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &target.sin_addr);
        connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
        timeval limit{testing_support::mustHappenWithin.count(), 0};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~RawConnection() { ::close(socket_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }

    // Sends a GET and reads one answer, whose body is as long as its Content-Length says.
    HttpAnswer get(const std::string& path, const std::string& host) {
        return request("GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    }
    // Sends `request` as it stands and reads one answer.
    HttpAnswer request(const std::string& request) {
        if (::send(socket_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return {};
        while (pending_.find("\r\n\r\n") == std::string::npos && receive()) {
        }
        HttpAnswer answer = parseAnswer(pending_);
        const std::size_t headLength = pending_.find("\r\n\r\n") + 4;
        const std::size_t total = headLength + static_cast<std::size_t>(std::max(answer.contentLength, 0L));
        while (pending_.size() < total && receive()) {
        }
        answer.body = pending_.substr(headLength, total - headLength);
        pending_.erase(0, total);
        return answer;
    }
    // Sends `request` as it stands and gives everything that comes back until the station closes.
    std::string exchange(const std::string& request) {
        if (::send(socket_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return {};
        while (receive()) {
        }
        return std::exchange(pending_, {});
    }

private:
    bool receive() {
        char buffer[65536];
        const ssize_t size = ::recv(socket_, buffer, sizeof buffer, 0);
        if (size <= 0)
            return false;
        pending_.append(buffer, static_cast<std::size_t>(size));
        return true;
    }

    int socket_ = -1;
    bool connected_ = false;
    std::string pending_;
};

class HttpServerTest : public StationFixture {
protected:
    HttpServerTest() {
        station->httpEnabled = true;
        station->httpAddress = "127.0.0.1";
        // Port 0 on a default port of 0: the system picks a free one.
        station->httpPort = 0;
        station->httpServer->DefaultPort = 0;
        station->startHttpOutput();
        port = station->httpServer->Bindings[0]->Port;
    }
    ~HttpServerTest() override { station->stopHttpOutput(); }

    // The document a build for each host gives, as KML.
    std::map<std::string, std::string> documentsFor(const std::vector<std::string>& hosts) {
        std::map<std::string, std::string> documents;
        for (const std::string& host : hosts)
            documents[host] = build(false, host);
        return documents;
    }

    std::string url(const std::string& path, const char* address = "127.0.0.1") const {
        return "http://" + std::string(address) + ":" + std::to_string(port) + path;
    }

    // GET through curl; the exit status of curl goes to `curlStatus`. The limit only ends a run
    // that would never answer: a large document built under a sanitizer on a loaded machine
    // takes its time.
    HttpAnswer curlGet(const std::string& path, int* curlStatus = nullptr, const std::string& options = "") {
        std::string raw;
        const int status = runCommand("curl -s -i --max-time " +
                                          std::to_string(testing_support::mustHappenWithin.count()) + " " + options +
                                          " '" + url(path) + "'",
                                      &raw);
        if (curlStatus)
            *curlStatus = status;
        return parseAnswer(raw);
    }

    // Serves on without the engine's idle limit: it counts real time, which a test that compresses
    // minutes into the station's virtual clock must not meet, however long the machine takes.
    void serveWithoutIdleLimit() {
        station->stopHttpOutput();
        station->httpServer->ConnectionTimeout = 0;
        station->startHttpOutput();
        port = station->httpServer->Bindings[0]->Port;
    }

    std::uint16_t port = 0;
};



// Threads of this process now.
inline int threadCount() {
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    while (dirent* entry = ::readdir(tasks))
        count += entry->d_name[0] != '.';
    ::closedir(tasks);
    return count;
}

// A connection to 127.0.0.1:`port` from the loopback address `source` (all of 127/8 is this
// computer), or to [::1]:`port` from an IPv6 address of this computer, with a receive buffer of
// `receiveBuffer` bytes when given; -1 when it cannot be made.
inline int connectFrom(const std::string& source, std::uint16_t port, int receiveBuffer = 0) {
    const bool six = source.find(':') != std::string::npos;
    const int fd = ::socket(six ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Before the connection: the window offered to the server follows from it.
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_storage local{};
    sockaddr_storage target{};
    socklen_t length = 0;
    if (six) {
        auto& from = reinterpret_cast<sockaddr_in6&>(local);
        auto& to = reinterpret_cast<sockaddr_in6&>(target);
        from.sin6_family = to.sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, source.c_str(), &from.sin6_addr);
        to.sin6_port = htons(port);
        to.sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    } else {
        auto& from = reinterpret_cast<sockaddr_in&>(local);
        auto& to = reinterpret_cast<sockaddr_in&>(target);
        from.sin_family = to.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), length) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&target), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}


// 10,000 moving vessels with positions all over the globe and texts of their own.
inline void addManyVessels(TfrmMain& station, std::uint32_t count) {
    std::lock_guard lock(station.vessels.mutex());
    for (std::uint32_t i = 0; i < count; ++i) {
        TVessel vessel = makeVessel(200000000 + i, "");
        std::snprintf(vessel.name, sizeof vessel.name, "VESSEL %u", i);
        std::snprintf(vessel.callSign, sizeof vessel.callSign, "C%05u", i % 100000);
        std::snprintf(vessel.destination, sizeof vessel.destination, "PORT %u", i % 997);
        vessel.latitude = static_cast<std::int32_t>((i * 7919u) % 108000000u) - 54000000;
        vessel.longitude = static_cast<std::int32_t>((i * 104729u) % 216000000u) - 108000000;
        vessel.speedOverGround = 20 + i % 200;
        vessel.courseOverGround = i % 3600;
        vessel.shipType = static_cast<std::uint8_t>(i % 100);
        station.vessels.vessels().push_back(vessel);
    }
}



// A client that asks for the document under a Host of its own and never reads: its receive
// buffer holds a few kilobytes, so that the answer stays with the station.
class NeverReader {
public:
    NeverReader(const std::string& source, std::uint16_t port, std::string host)
        : host_(std::move(host)), fd_(connectFrom(source, port, 4096)) {
        const std::string request = "GET / HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n";
        connected_ = fd_ >= 0 &&
                     ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
        timeval limit{testing_support::mustHappenWithin.count(), 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~NeverReader() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    NeverReader(const NeverReader&) = delete;
    NeverReader& operator=(const NeverReader&) = delete;

    bool connected() const { return connected_; }
    const std::string& host() const { return host_; }
    int descriptor() const { return fd_; }

    // Reads once what has arrived by now (kept for readAnswer): a little of the answer. Reading on
    // until nothing waits could take it whole, where the station sends as fast as this reads.
    void takeALittle() {
        char chunk[65536];
        if (const ssize_t size = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT); size > 0)
            received_.append(chunk, static_cast<std::size_t>(size));
    }

    // Waits until the answer has stopped arriving: what waits unread is the same on a few looks
    // in a row.
    bool stalled() const {
        const auto giveUp = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        int same = 0;
        for (int last = -1; std::chrono::steady_clock::now() < giveUp;) {
            int unread = 0;
            ::ioctl(fd_, FIONREAD, &unread);
            same = unread > 0 && unread == last ? same + 1 : 0;
            if (same == 5)
                return true;
            last = unread;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Reads the whole answer at last.
    HttpAnswer readAnswer() {
        std::string received = std::move(received_);
        char chunk[65536];
        for (;;) {
            const std::size_t head = received.find("\r\n\r\n");
            if (head != std::string::npos) {
                const HttpAnswer parsed = parseAnswer(received.substr(0, head + 4));
                if (received.size() >= head + 4 + static_cast<std::size_t>(std::max(parsed.contentLength, 0L)))
                    return parseAnswer(received);
            }
            const ssize_t size = ::recv(fd_, chunk, sizeof chunk, 0);
            if (size <= 0)
                return parseAnswer(received);
            received.append(chunk, static_cast<std::size_t>(size));
        }
    }

    // Whether the station ends the connection before the answer is whole (what is left is read).
    bool endedByStation() {
        char chunk[65536];
        for (;;) {
            const ssize_t size = ::recv(fd_, chunk, sizeof chunk, 0);
            if (size == 0 || (size < 0 && errno == ECONNRESET))
                return true;
            if (size < 0)
                return false; // still open at the time limit
        }
    }

private:
    std::string host_;
    int fd_ = -1;
    bool connected_ = false;
    std::string received_;
};



// The address and port of a connected socket's end, as `ss` writes them; the other end's with
// `peer`.
inline std::string endpointOf(int fd, bool peer = false) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (peer)
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length);
    else
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

// Waits until the station's end of the connection whose client end is `fd` has acknowledged more
// than `beyond` bytes, every byte the client received, and has none on its way: the station can
// then see all that the client has taken. Gives the bytes acknowledged; -1 when the station's end
// has gone or that does not come within the limit. Told by the system's `ss`.
inline long long acknowledgedAtStation(int fd, long long beyond = -1) {
    const std::string client = endpointOf(fd);
    const std::string station = endpointOf(fd, true);
    const auto number = [](const std::string& info, const std::string& name) {
        const std::size_t at = info.find(" " + name + ":");
        return at == std::string::npos ? 0LL : std::atoll(info.c_str() + at + name.size() + 2);
    };
    const auto giveUp = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (std::chrono::steady_clock::now() < giveUp) {
        std::string listed;
        runCommand("ss -Htin '( src " + client + " and dst " + station + " ) or ( src " + station + " and dst " +
                       client + " )'",
                   &listed);
        std::istringstream lines(listed);
        std::string socketLine;
        std::string info;
        long long received = -1;
        long long acknowledged = -2;
        bool inFlight = true;
        bool stationEnd = false;
        while (std::getline(lines, socketLine) && std::getline(lines, info)) {
            std::istringstream fields(socketLine);
            std::string state, receiveQueue, sendQueue, local;
            fields >> state >> receiveQueue >> sendQueue >> local;
            if (local == client) {
                received = number(info, "bytes_received");
            } else {
                stationEnd = true;
                acknowledged = number(info, "bytes_acked");
                inFlight = info.find(" unacked:") != std::string::npos;
            }
        }
        if (!stationEnd)
            return -1; // the station has closed its end
        if (received == acknowledged && !inFlight && acknowledged > beyond)
            return acknowledged;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

// The real seconds each step of a test took and the documents the station held as it ended,
// printed as the test ends: a step that waited long names itself, with what the station held.
class StepTimes {
public:
    explicit StepTimes(TKmlDocumentCache& documents) : documents_(documents) {}
    ~StepTimes() {
        step("end");
        std::cout << "steps (real seconds, documents held after):" << said_.str() << "\n";
    }
    void step(const char* next) {
        const auto now = std::chrono::steady_clock::now();
        said_ << " " << name_ << " " << std::fixed << std::setprecision(1)
              << std::chrono::duration<double>(now - since_).count() << " (" << documents_.documentsHeld() << ");";
        name_ = next;
        since_ = now;
    }

private:
    TKmlDocumentCache& documents_;
    std::ostringstream said_;
    const char* name_ = "start";
    std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};


} // namespace kml_http_test
