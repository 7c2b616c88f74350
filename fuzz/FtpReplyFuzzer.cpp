// The FTP server's replies: a server on this machine answers the FTP client with the input, the
// script of the client's one control connection (greeting, log-in, transfer, all the replies
// there, as the transfer library under the client reads them). The script is sent whole as the
// connection opens, and the server then only reads until the client closes: no reply waits for a
// command, the client takes the replies as it needs them and finds the end of the connection
// where the script ends. A further control connection, which the client opens only when the
// first was lost, gets nothing and is closed at once. In the script "%P" stands for the server's
// data port as a passive reply gives it ("127,0,0,1,p1,p2") and "%E" for its number (as an
// extended passive reply gives it); what arrives on a data connection is read and dropped.
//
// The client connects, logs in, stores a small file under a temporary name, renames it onto the
// document's and deletes the temporary name, as the station's snapshot upload does at most. Every
// failure must be an exception of the component library with a message text, a refusal must name
// its command and carry a refusing reply's code, and a failed Connect must leave the client
// disconnected (the upload connects again only then).

#include "fuzz/FuzzSupport.h"
#include "fuzz/InputReader.h"
#include "platform/net/IdFTP.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using fuzz::fault;

int listenOnLoopback(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fault("cannot listen on the loopback address");
    port = ntohs(address.sin_port);
    return fd;
}

class ScriptedServer {
public:
    ScriptedServer() {
        control_ = listenOnLoopback(controlPort_);
        data_ = listenOnLoopback(dataPort_);
        if (::pipe2(stop_, O_CLOEXEC) != 0)
            fault("no pipe");
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedServer() {
        if (::write(stop_[1], "x", 1) != 1)
            fault("cannot stop the server");
        thread_.join();
        for (const Connection& connection : connections_)
            ::close(connection.fd);
        for (int fd : {control_, data_, stop_[0], stop_[1]})
            ::close(fd);
    }

    std::uint16_t port() const { return controlPort_; }

    // The script of the control connection that opens next.
    void play(const std::uint8_t* data, std::size_t size) {
        std::string script(reinterpret_cast<const char*>(data), size);
        const std::string passive = "127,0,0,1," + std::to_string(dataPort_ >> 8) + "," + std::to_string(dataPort_ & 0xFF);
        replaceAll(script, "%P", passive);
        replaceAll(script, "%E", std::to_string(dataPort_));
        std::lock_guard lock(mutex_);
        script_ = std::move(script);
        opened_ = 0;
    }

private:
    struct Connection {
        int fd;
        std::string unsent;
        bool halfClosed;
    };

    static void replaceAll(std::string& text, const std::string& what, const std::string& with) {
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
            text.replace(at, what.size(), with);
    }

    void accept(int listener, bool control) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        Connection connection{fd, {}, !control};
        if (control) {
            std::lock_guard lock(mutex_);
            if (opened_ == 0)
                connection.unsent = script_;
            ++opened_;
        }
        connections_.push_back(std::move(connection));
    }

    // Sends what is left of the script, then ends the sending side; false once the client closed.
    static bool serveConnection(Connection& connection, short events) {
        if (!connection.halfClosed) {
            while (!connection.unsent.empty()) {
                const ssize_t sent =
                    ::send(connection.fd, connection.unsent.data(), connection.unsent.size(), MSG_NOSIGNAL);
                if (sent <= 0)
                    break;
                connection.unsent.erase(0, static_cast<std::size_t>(sent));
            }
            if (connection.unsent.empty()) {
                ::shutdown(connection.fd, SHUT_WR);
                connection.halfClosed = true;
            }
        }
        if (events & (POLLIN | POLLHUP | POLLERR)) {
            char dropped[4096];
            for (;;) {
                const ssize_t count = ::recv(connection.fd, dropped, sizeof dropped, 0);
                if (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                    return false;
                if (count < 0)
                    break;
            }
        }
        return true;
    }

    void serve() {
        for (;;) {
            std::vector<pollfd> polled{{stop_[0], POLLIN, 0}, {control_, POLLIN, 0}, {data_, POLLIN, 0}};
            for (const Connection& connection : connections_)
                polled.push_back({connection.fd, static_cast<short>(POLLIN | (connection.halfClosed ? 0 : POLLOUT)), 0});
            if (::poll(polled.data(), polled.size(), -1) < 0)
                continue;
            if (polled[0].revents)
                return;
            std::vector<Connection> kept;
            for (std::size_t i = 0; i < connections_.size(); ++i) {
                if (serveConnection(connections_[i], polled[3 + i].revents))
                    kept.push_back(std::move(connections_[i]));
                else
                    ::close(connections_[i].fd);
            }
            connections_ = std::move(kept);
            if (polled[1].revents)
                accept(control_, true);
            if (polled[2].revents)
                accept(data_, false);
        }
    }

    int control_ = -1;
    int data_ = -1;
    std::uint16_t controlPort_ = 0;
    std::uint16_t dataPort_ = 0;
    int stop_[2] = {-1, -1};
    std::mutex mutex_;
    std::string script_;
    std::size_t opened_ = 0;
    std::vector<Connection> connections_;
    std::thread thread_;
};

ScriptedServer* server = nullptr;

void closeServer() {
    delete server;
    server = nullptr;
}

// Runs one step of the session; false when it failed as it may.
template <class Step>
bool step(Step run) {
    try {
        run();
        return true;
    } catch (const EIdReplyRFCError& refusal) {
        if (refusal.ErrorCode < 400 || refusal.ErrorCode > 599 || refusal.Command.empty() || refusal.Message().empty())
            fault("a refusal without its command, a refusing code or the reply");
    } catch (const EIdException& error) {
        if (error.Message().empty())
            fault("a failure without a message text");
    } catch (const std::exception& error) {
        fault(std::string("a failure that is no exception of the component library: ") + error.what());
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    server = new ScriptedServer;
    fuzz::closeAtExitAfterWarmUp(
        [] {
            const std::string warmUp = "220 Ready\r\n";
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(warmUp.data()), warmUp.size());
        },
        closeServer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    server->play(data, size);
    TIdFTP client;
    client.Host = "127.0.0.1";
    client.Port = server->port();
    client.Username = "station";
    client.Password = "secret";
    client.Passive = true;
    client.ConnectTimeout = 2000;
    client.ReadTimeout = 2000;
    client.TransferTimeout = 2000;
    if (!step([&] { client.Connect(); })) {
        if (client.Connected())
            fault("a failed Connect left the client connected");
        return 0;
    }
    if (step([&] { client.Login(); })) {
        TMemoryStream file;
        file.WriteBuffer("<kml/>", 6);
        file.SetPosition(0);
        step([&] { client.Put(&file, "incoming/.aisQuaymorSnapshot.kml.0123ABCD.part"); });
        step([&] { client.Rename("incoming/.aisQuaymorSnapshot.kml.0123ABCD.part", "incoming/aisQuaymorSnapshot.kml"); });
        step([&] { client.Delete("incoming/.aisQuaymorSnapshot.kml.0123ABCD.part"); });
    }
    step([&] { client.Disconnect(); });
    return 0;
}
