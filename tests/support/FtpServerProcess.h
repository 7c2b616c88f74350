#pragma once
// A real FTP server (the Debian package python3-pyftpdlib) on a loopback port that the system
// picks, serving a folder to one user with write rights. The server tells its port on its output
// once it listens, so starting it awaits that line rather than probing the port. A failed login
// is answered at once: the library's default pause of three seconds before that answer only
// slows the tests that try a wrong password.
//
// Threads: the test's thread.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/ProcessGuard.h"
#include "tests/support/Waits.h"

#include <cstdint>
#include <string>

extern char** environ;

namespace testing_support {

class FtpServerProcess {
public:
    FtpServerProcess(const std::string& folder, const std::string& user, const std::string& password) {
        static const char script[] =
            "import sys\n"
            "from pyftpdlib.authorizers import DummyAuthorizer\n"
            "from pyftpdlib.handlers import FTPHandler\n"
            "from pyftpdlib.servers import FTPServer\n"
            "folder, user, password = sys.argv[1:4]\n"
            "authorizer = DummyAuthorizer()\n"
            "authorizer.add_user(user, password, folder, perm='elradfmwMT')\n"
            "FTPHandler.authorizer = authorizer\n"
            "FTPHandler.auth_failed_timeout = 0\n"
            "server = FTPServer(('127.0.0.1', 0), FTPHandler)\n"
            "print(server.address[1], flush=True)\n"
            "server.serve_forever()\n";
        const char* arguments[] = {"/usr/bin/python3", "-c",          script, folder.c_str(),
                                   user.c_str(),       password.c_str(), nullptr};
        const SpawnedCommand server = spawnWithOutput(const_cast<char**>(arguments), environ);
        if (server.pid == 0)
            return;
        pid_ = server.pid;
        output_ = server.output;
        // The port line, as soon as the interpreter has started.
        std::string line;
        pollfd waiting{output_, POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&waiting, 1, testing_support::mustHappenWithinMs) > 0) {
            char chunk[64];
            const ssize_t count = ::read(output_, chunk, sizeof chunk);
            if (count <= 0)
                break;
            line.append(chunk, static_cast<std::size_t>(count));
        }
        if (line.find('\n') != std::string::npos)
            port_ = static_cast<std::uint16_t>(std::stoul(line));
    }
    ~FtpServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            testing_support::forgetGroup(pid_);
        }
        if (output_ >= 0)
            ::close(output_);
    }
    FtpServerProcess(const FtpServerProcess&) = delete;
    FtpServerProcess& operator=(const FtpServerProcess&) = delete;

    bool listening() const { return port_ != 0; }
    std::uint16_t port() const { return port_; }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace testing_support
