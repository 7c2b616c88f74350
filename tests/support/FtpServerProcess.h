#pragma once
// A real FTP server (the Debian package python3-pyftpdlib) on a loopback port that the system
// picks, serving a folder to one user with write rights. The server tells its port on its output
// once it listens, so starting it awaits that line rather than probing the port. A failed login
// is answered at once: the library's default pause of three seconds before that answer only
// slows the tests that try a wrong password.
//
// Options make it a slow server (reading uploads at a limited rate, with the library's own
// throttling), one that stops reading its first upload part-way, one that fails its first upload
// part-way (its reply on the control connection, the data connection closed), one that takes its
// time to confirm an upload, one on a port of the test's choice (started again where one was
// killed), one that refuses what some
// servers refuse (renames, a rename onto an existing file, files whose names begin with a dot,
// deletes), one that never answers QUIT or the end of a transfer, and one that notes what happens
// in a log file, a line each: "connect", "login", "store <path>" when an upload begins, "failed"
// when it failed one part-way, "rename refused" when it refused a rename,
// "received <path>" when one ended whole and "incomplete <path>" when one was cut, "refused <path>"
// when it refused one for its name, "rename <path> <path>" and "delete <path>" when it did so,
// "quit" when QUIT came.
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
#include <utility>

extern char** environ;

namespace testing_support {

struct FtpServerOptions {
    // Bytes a second the server reads of an upload; 0: as fast as it comes. A server that reads
    // slowly keeps a small receive buffer, as a slow link would: what it has not read waits in the
    // sender's buffers, not in megabytes of its own that it would read only after the sender had
    // sent everything (and whose reading no reply time-out of the sender's could allow for).
    int readLimit = 0;
    // The server stops reading its first upload for good once it has this many bytes of it (with
    // a small receive buffer, so that the connection fills soon after); -1: never.
    long stallAfter = -1;
    // The file the server notes its events in; "": none.
    std::string eventLog;
    // The reply to every RNFR (as a server whose account may not rename answers); "": renames go.
    std::string renameRefusal;
    // How many RNFRs get renameRefusal before renames go; -1: every one.
    int renameRefusals = -1;
    // Once the server has this many bytes of its first upload, it sends failReply on the control
    // connection and closes the data connection (as a server whose disk filled); -1: never.
    long failAfter = -1;
    std::string failReply;
    // Seconds the server takes to confirm (226) each upload it has whole.
    int confirmDelay = 0;
    // The port to listen on; 0: one the system picks.
    std::uint16_t port = 0;
    // RNTO onto a file that exists is refused (553), as some servers do.
    bool renameOntoFileRefused = false;
    // STOR of a name beginning with a dot is refused (550), as servers that keep dot files from
    // their users do.
    bool dotFilesRefused = false;
    // Every DELE is refused (550).
    bool deleteRefused = false;
    // QUIT is noted and never answered; the connection stays open.
    bool quitUnanswered = false;
    // The end of each upload is noted and never answered (no 226).
    bool transferEndUnanswered = false;
    // The end of each control connection is noted with the time the server saw it, in seconds of
    // the system's monotonic clock (std::chrono::steady_clock's): "disconnect 1234.567".
    bool disconnectsTimed = false;
};

class FtpServerProcess {
public:
    FtpServerProcess(const std::string& folder, const std::string& user, const std::string& password,
                     const FtpServerOptions& options = {}) {
        static const char script[] =
            "import os, socket, sys, time\n"
            "from pyftpdlib.authorizers import DummyAuthorizer\n"
            "from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler\n"
            "from pyftpdlib.servers import FTPServer\n"
            "folder, user, password, read_limit, stall_after, log, rename_refusal = sys.argv[1:8]\n"
            "flags = sys.argv[8]\n"
            "rename_refusals, fail_after, fail_reply, confirm_delay, port = sys.argv[9:14]\n"
            "rename_left = [int(rename_refusals)]\n"
            "def note(text):\n"
            "    if log:\n"
            "        with open(log, 'a') as f: f.write(text + '\\n')\n"
            "def relative(path): return os.path.relpath(path, folder)\n"
            "class Data(ThrottledDTPHandler):\n"
            "    read_limit = int(read_limit)\n"
            "    stall_left = [int(stall_after)]\n"
            "    fail_left = [int(fail_after)]\n"
            "    def __init__(self, sock, cmd_channel):\n"
            "        self.stalls = self.stall_left[0] >= 0\n"
            "        self.stall_left[0] = -1\n"
            "        self.fails = self.fail_left[0] >= 0\n"
            "        self.fail_left[0] = -1\n"
            "        if self.stalls or self.read_limit > 0:\n"
            "            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 32768)\n"
            "        self.taken = 0\n"
            "        super().__init__(sock, cmd_channel)\n"
            "    def close(self):\n"
            "        if 'E' in flags and self.receive and self.transfer_finished: self._resp = ()\n"
            "        if int(confirm_delay) > 0 and self.receive and self.transfer_finished and self._resp:\n"
            "            reply, channel = self._resp[0], self.cmd_channel\n"
            "            self._resp = ()\n"
            "            def confirm():\n"
            "                if channel.connected: channel.respond(reply)\n"
            "            self.ioloop.call_later(int(confirm_delay), confirm)\n"
            "        super().close()\n"
            "    def fail(self):\n"
            "        note('failed')\n"
            "        self.transfer_finished = False\n"
            "        self._resp = (fail_reply, lambda *args, **kwargs: None)\n"
            "        self.close()\n"
            "    def recv(self, size):\n"
            "        chunk = super().recv(size)\n"
            "        self.taken += len(chunk)\n"
            "        if self.stalls and self.taken >= int(stall_after):\n"
            "            self._cancel_throttler()\n"
            "            self.del_channel()\n"
            "            note('stalled')\n"
            "        if self.fails and self.taken >= int(fail_after):\n"
            "            self.fails = False\n"
            "            self._cancel_throttler()\n"
            "            self.del_channel()\n"
            "            self.ioloop.call_later(0, self.fail)\n"
            "        return chunk\n"
            "class Control(FTPHandler):\n"
            "    def on_connect(self): note('connect')\n"
            "    def on_login(self, username): note('login')\n"
            "    def on_disconnect(self):\n"
            "        if 'T' in flags: note('disconnect %.3f' % time.monotonic())\n"
            "    def ftp_STOR(self, file, mode='w'):\n"
            "        if '.' in flags and os.path.basename(file).startswith('.'):\n"
            "            note('refused ' + relative(file))\n"
            "            return self.respond('550 Dot files are not allowed.')\n"
            "        note('store ' + relative(file))\n"
            "        return super().ftp_STOR(file, mode)\n"
            "    def ftp_RNFR(self, path):\n"
            "        if rename_refusal and rename_left[0] != 0:\n"
            "            rename_left[0] -= 1 if rename_left[0] > 0 else 0\n"
            "            note('rename refused')\n"
            "            return self.respond(rename_refusal)\n"
            "        return super().ftp_RNFR(path)\n"
            "    def ftp_RNTO(self, path):\n"
            "        source = self._rnfr\n"
            "        if source and 'O' in flags and os.path.exists(path):\n"
            "            self._rnfr = None\n"
            "            return self.respond('553 Cannot rename onto an existing file.')\n"
            "        result = super().ftp_RNTO(path)\n"
            "        if source and not os.path.exists(source): note('rename ' + relative(source) + ' ' + relative(path))\n"
            "        return result\n"
            "    def ftp_DELE(self, path):\n"
            "        if 'D' in flags: return self.respond('550 Not allowed to delete.')\n"
            "        existed = os.path.exists(path)\n"
            "        result = super().ftp_DELE(path)\n"
            "        if existed and not os.path.exists(path): note('delete ' + relative(path))\n"
            "        return result\n"
            "    def ftp_QUIT(self, line):\n"
            "        note('quit')\n"
            "        if 'Q' not in flags: return super().ftp_QUIT(line)\n"
            "    def on_file_received(self, file): note('received ' + relative(file))\n"
            "    def on_incomplete_file_received(self, file): note('incomplete ' + relative(file))\n"
            "authorizer = DummyAuthorizer()\n"
            "authorizer.add_user(user, password, folder, perm='elradfmwMT')\n"
            "Control.authorizer = authorizer\n"
            "Control.auth_failed_timeout = 0\n"
            "Control.dtp_handler = Data\n"
            "server = FTPServer(('127.0.0.1', int(port)), Control)\n"
            "print(server.address[1], flush=True)\n"
            "server.serve_forever()\n";
        const std::string readLimit = std::to_string(options.readLimit);
        const std::string stallAfter = std::to_string(options.stallAfter);
        const std::string renameRefusals = std::to_string(options.renameRefusals);
        const std::string failAfter = std::to_string(options.failAfter);
        const std::string confirmDelay = std::to_string(options.confirmDelay);
        const std::string port = std::to_string(options.port);
        std::string flags = "-";
        for (const auto& [set, flag] : {std::pair{options.renameOntoFileRefused, 'O'}, {options.dotFilesRefused, '.'},
                                        {options.deleteRefused, 'D'}, {options.quitUnanswered, 'Q'},
                                        {options.transferEndUnanswered, 'E'}, {options.disconnectsTimed, 'T'}})
            if (set)
                flags += flag;
        const char* arguments[] = {"/usr/bin/python3",
                                   "-c",
                                   script,
                                   folder.c_str(),
                                   user.c_str(),
                                   password.c_str(),
                                   readLimit.c_str(),
                                   stallAfter.c_str(),
                                   options.eventLog.c_str(),
                                   options.renameRefusal.c_str(),
                                   flags.c_str(),
                                   renameRefusals.c_str(),
                                   failAfter.c_str(),
                                   options.failReply.c_str(),
                                   confirmDelay.c_str(),
                                   port.c_str(),
                                   nullptr};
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
        if (pid_ > 0 && !killed_) {
            ::kill(pid_, SIGTERM);
            ::kill(pid_, SIGCONT);
            ::waitpid(pid_, nullptr, 0);
            testing_support::forgetGroup(pid_);
        }
        if (output_ >= 0)
            ::close(output_);
    }
    FtpServerProcess(const FtpServerProcess&) = delete;
    FtpServerProcess& operator=(const FtpServerProcess&) = delete;

    // Kills the server's process at once (SIGKILL), as a server that crashed or lost its machine,
    // and waits for its end: its connections end as the system ends them.
    void kill() {
        if (pid_ <= 0 || killed_)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        testing_support::forgetGroup(pid_);
        killed_ = true;
    }
    // Stops and resumes the server's process, as a server too busy to run for a while.
    void pause() const { ::kill(pid_, SIGSTOP); }
    void resume() const { ::kill(pid_, SIGCONT); }
    pid_t pid() const { return pid_; }
    bool listening() const { return port_ != 0; }
    std::uint16_t port() const { return port_; }

private:
    pid_t pid_ = -1;
    bool killed_ = false;
    int output_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace testing_support
