#pragma once
// Test support for the program end to end: the program started headless from a folder of its
// own, loopback UDP sockets, and sentences with their checksums.

#include "tests/core/settings/TestFiles.h"
#include "tests/platform/net/LoopbackPeer.h"
#include "tests/support/ProcessGuard.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waits.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace program_test {

// The bound of a wait for the program to be ready (to listen, to forward, to end): a wait for what
// must happen, which ends as soon as the program is ready.
inline constexpr int readyWithinMs = testing_support::mustHappenWithinMs;
// Real milliseconds: the shortest export interval the settings take.
inline constexpr int exportIntervalMs = 60000;

inline std::string withChecksum(const std::string& body) {
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char text[4];
    std::snprintf(text, sizeof text, "%02X", sum);
    return "!" + body + "*" + text;
}

class UdpSocket {
public:
    explicit UdpSocket(std::uint16_t port = 0) : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address = nettest::loopback(port);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~UdpSocket() { ::close(fd_); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    std::uint16_t port() const { return port_; }
    void send(std::uint16_t port, const std::string& text) {
        sockaddr_in address = nettest::loopback(port);
        ::sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // One datagram arriving within `ms`, or "".
    std::string receive(int ms) {
        pollfd polled{fd_, POLLIN, 0};
        if (::poll(&polled, 1, ms) <= 0)
            return {};
        char buffer[2048];
        const ssize_t size = ::recv(fd_, buffer, sizeof buffer, 0);
        return size > 0 ? std::string(buffer, static_cast<std::size_t>(size)) : std::string();
    }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

// Calls `send` every tenth of a second until `destination` receives a datagram, and gives that
// datagram; "" when none comes within readyWithinMs. Until the program listens, what is sent to
// it is lost.
inline std::string sendUntilReceived(const std::function<void()>& send, UdpSocket& destination) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(readyWithinMs);
    std::string received;
    while (received.empty() && std::chrono::steady_clock::now() < limit) {
        send();
        received = destination.receive(100);
    }
    return received;
}

// What `destination` receives once the program forwards `datagram`, sent to its UDP input on
// `inputPort` until the first copy comes out.
inline std::string sendUntilForwarded(UdpSocket& sender, std::uint16_t inputPort, const std::string& datagram,
                                      UdpSocket& destination) {
    return sendUntilReceived([&] { sender.send(inputPort, datagram); }, destination);
}

// The rows of a params.db that starts reception at once on the UDP port `inputPort` (loopback)
// and forwards every sentence at once to the loopback port `destinationPort`.
inline std::string udpForwardingSql(std::uint16_t inputPort, std::uint16_t destinationPort) {
    return "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',2,'MODE_CONFIG');\n"
           "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," +
           std::to_string(inputPort) + ",'UDP_CONFIG');\n" +
           "REPLACE INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);\n"
           "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1'," +
           std::to_string(destinationPort) + ",1,'local',0);\n";
}

// The whole content of the file at `path` ("" when there is none).
inline std::string fileContent(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    std::string content;
    char buffer[4096];
    while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, file))
        content.append(buffer, read);
    std::fclose(file);
    return content;
}

using testing_support::namesIn;

// Waits, every tenth of a second up to `ms`, until `done()` holds; gives whether it did.
inline bool waitUntil(const std::function<bool()>& done, int ms = readyWithinMs) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The program copied into its own folder (params.db lives beside a program that was not
// installed), started with the headless window system or on an X display. The copy takes the
// build's sound decoder along, which a program loads from its own folder only.
class Program {
public:
    explicit Program(const settings_test::TemporaryFolder& folder) : path_(folder.file("quaymor")) {
        std::filesystem::copy_file(QUAYMOR_PROGRAM, path_);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
        const std::filesystem::path decoder = std::filesystem::path(QUAYMOR_PROGRAM).parent_path() / "libsonavel.so";
        if (std::filesystem::exists(decoder))
            std::filesystem::create_symlink(decoder, folder.file("libsonavel.so"));
    }
    // Another process of the program file that `other` runs: a copy started from the same folder.
    struct SameFile {};
    Program(const Program& other, SameFile) : path_(other.path_) {}
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            testing_support::forgetGroup(pid_);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // QUAYMOR_HOME for the next start: the station's folder; empty for the program's own folder.
    std::string stationFolder;
    // More variables for the next start (NAME=VALUE), in place of inherited ones of their names
    // and of the QUAYMOR_BACKEND and DISPLAY that `start` would give (an empty value stands for
    // none).
    std::vector<std::string> moreEnvironment;
    // Names of inherited variables the next start goes without (HOME, for one).
    std::vector<std::string> removedEnvironment;
    // The folder the next start runs in; the test's own when empty.
    std::string workingFolder;
    // With a limit, the next start may write files of at most that many bytes: a write past it
    // ends the program (SIGXFSZ), as a kill in the middle of that write would.
    rlim_t fileSizeLimit = 0;

    // Started from now on as the user `id` (its group the same number, no other groups) with the
    // umask `mask`, as another user beside the test's would start it. Needs root.
    void runAs(uid_t id, mode_t mask) { user_ = User{id, mask}; }

    // Headless, or on the X display `display` (":n") when one is named; its standard error goes
    // to the file `errorLog` when one is named. With `signalsIgnored` it starts with SIGINT and
    // SIGTERM ignored, as a shell starts a job in the background.
    void start(const std::string& display = "", const std::string& errorLog = "", bool signalsIgnored = false) {
        // The environment is made before the fork: the child only execs.
        std::vector<std::string> variables;
        const auto givenHere = [&](const char* entry) {
            for (const std::string& variable : moreEnvironment)
                if (std::strncmp(entry, variable.c_str(), variable.find('=') + 1) == 0)
                    return true;
            return false;
        };
        const auto removed = [&](const char* entry) {
            for (const std::string& name : removedEnvironment)
                if (std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=')
                    return true;
            return false;
        };
        if (!givenHere("QUAYMOR_BACKEND=") && !givenHere("DISPLAY=")) {
            if (display.empty()) {
                variables.emplace_back("QUAYMOR_BACKEND=headless");
            } else {
                variables.emplace_back("QUAYMOR_BACKEND=x11");
                variables.emplace_back("DISPLAY=" + display);
            }
        }
        // The station's folder is the copy's own unless the test names one.
        if (!stationFolder.empty())
            variables.emplace_back("QUAYMOR_HOME=" + stationFolder);
        variables.insert(variables.end(), moreEnvironment.begin(), moreEnvironment.end());
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "DISPLAY=", 8) != 0 && std::strncmp(*entry, "QUAYMOR_BACKEND=", 16) != 0 &&
                std::strncmp(*entry, "QUAYMOR_HOME=", 13) != 0 && !givenHere(*entry) && !removed(*entry))
                variables.emplace_back(*entry);
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        char* arguments[] = {path_.data(), nullptr};
        pid_ = ::fork();
        if (pid_ == 0) {
            // A group of its own, which ends with the test program however that ends.
            ::setpgid(0, 0);
            if (signalsIgnored) {
                ::signal(SIGINT, SIG_IGN);
                ::signal(SIGTERM, SIG_IGN);
            }
            if (!errorLog.empty()) {
                const int log = ::open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (log >= 0)
                    ::dup2(log, 2);
            }
            if (user_ && (::setgroups(0, nullptr) != 0 || ::setresgid(user_->id, user_->id, user_->id) != 0 ||
                          ::setresuid(user_->id, user_->id, user_->id) != 0))
                ::_exit(126);
            if (user_)
                ::umask(user_->mask);
            if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0)
                ::_exit(125);
            if (fileSizeLimit > 0) {
                rlimit limit{fileSizeLimit, fileSizeLimit};
                ::signal(SIGXFSZ, SIG_DFL);
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    ::_exit(124);
            }
            ::execve(path_.c_str(), arguments, environment.data());
            ::_exit(127);
        }
        if (pid_ > 0) {
            // Set from here too, so that it holds before the guard hears of it whichever runs first.
            ::setpgid(pid_, pid_);
            testing_support::endWithThisProgram(pid_);
        }
    }
    // Whether the program is still running; once it has ended, its exit status is kept.
    bool running() {
        if (pid_ <= 0)
            return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_)
            return true;
        testing_support::forgetGroup(pid_);
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    // The process, while it runs.
    pid_t pid() const { return pid_; }
    // The exit status after `signal` (or the status it ended with before), or -1 when the program
    // has not ended within `ms`.
    int stopWith(int signal, int ms) {
        if (!running())
            return exitStatus_;
        ::kill(pid_, signal);
        return endsWithin(ms);
    }
    // The exit status once the program ends by itself, or -1 when it has not ended within `ms`.
    int endsWithin(int ms) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < limit) {
            if (!running())
                return exitStatus_;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    struct User {
        uid_t id;
        mode_t mask;
    };
    std::string path_;
    pid_t pid_ = -1;
    int exitStatus_ = -1;
    std::optional<User> user_;
};

} // namespace program_test
