#pragma once
// What the benches that run the station's program share: loopback datagram sockets and the
// program itself started headless in a folder of its own with a params.db of
// its own.

#include "bench/support/Sentences.h"
#include "tests/platform/net/LoopbackPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace benchsupport {

using nettest::loopback;

// A datagram socket on 127.0.0.1:`port` (0: any free one, given in `bound`) with a receive buffer
// of `receiveBuffer` bytes, or as large as the system grants.
inline int boundSocket(std::uint16_t port, std::uint16_t* bound = nullptr, int receiveBuffer = 8 * 1024 * 1024) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBuffer, sizeof receiveBuffer) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address = loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("bind");
        std::exit(1);
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (bound)
        *bound = ntohs(address.sin_port);
    return fd;
}

inline std::uint16_t freePort() {
    std::uint16_t port = 0;
    ::close(boundSocket(0, &port));
    return port;
}

// A TCP port on 127.0.0.1 that no socket holds now.
inline std::uint16_t freeStreamPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("bind");
        std::exit(1);
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// Starts `arguments` with this process's environment; `headless` puts the program on the headless
// window system, whatever display there is, and `display`, when given, on that X display instead;
// `quiet` sends its output to /dev/null.
inline pid_t spawn(std::vector<std::string> arguments, bool headless, bool quiet = false, const std::string& display = "") {
    const bool placed = headless || !display.empty();
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text(*variable);
        if (!placed || (text.rfind("QUAYMOR_BACKEND=", 0) != 0 && text.rfind("DISPLAY=", 0) != 0))
            environment.push_back(text);
    }
    if (!display.empty()) {
        environment.emplace_back("QUAYMOR_BACKEND=x11");
        environment.emplace_back("DISPLAY=" + display);
    } else if (headless) {
        environment.emplace_back("QUAYMOR_BACKEND=headless");
    }
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    return pid;
}

// Ends the process with `signal` and waits for it.
inline void stopProcess(pid_t& pid, int signal) {
    if (pid <= 0)
        return;
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

// Processor seconds process `pid` has used, all its threads together.
inline double processCpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis: state is the 3rd, utime the 14th, stime the 15th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::atof(field.c_str());
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Times the threads of process `pid` went to sleep or were put aside, all together.
inline std::uint64_t processContextSwitches(pid_t pid) {
    std::uint64_t switches = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.find("ctxt_switches:") != std::string::npos)
                switches += std::strtoull(line.c_str() + line.find(':') + 1, nullptr, 10);
    }
    return switches;
}

// The station's program copied into a folder of its own (named after `name`): a first start
// writes params.db with its tables, `sql` then sets it up, and the program starts again with it,
// headless, or with its windows on X display `display` when one is given. Stopped by SIGTERM, as
// an operator's Ctrl+C stops it.
class StationProgram {
public:
    StationProgram(const std::string& program, const std::string& name, const std::string& sql,
                   const std::string& display = "")
        : folder_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        using Clock = std::chrono::steady_clock;
        std::filesystem::create_directories(folder_);
        const std::filesystem::path copy = folder_ / "quaymor";
        std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
        pid_ = spawn({copy.string()}, true);
        const auto limit = Clock::now() + testing_support::mustHappenWithin;
        while (!std::filesystem::exists(folder_ / "params.db") && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stopProcess(pid_, SIGTERM);
        const std::string command = "sqlite3 '" + (folder_ / "params.db").string() + "' \"" + sql + "\"";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "sqlite3 failed\n");
            std::exit(1);
        }
        pid_ = spawn({copy.string()}, display.empty(), false, display);
    }
    ~StationProgram() {
        stopProcess(pid_, SIGTERM);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    StationProgram(const StationProgram&) = delete;
    StationProgram& operator=(const StationProgram&) = delete;

    pid_t pid() const { return pid_; }

    // Processor seconds the program has used, all its threads together.
    double cpuSeconds() const { return processCpuSeconds(pid_); }
    // Times the program's threads went to sleep or were put aside, all its threads together.
    std::uint64_t contextSwitches() const { return processContextSwitches(pid_); }

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
};

} // namespace benchsupport
