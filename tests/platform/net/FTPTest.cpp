#include "platform/net/IdFTP.h"
#include "platform/rtl/SysUtils.h"

#include "LoopbackPeer.h"
#include "tests/support/FtpServerProcess.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stop_token>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace nettest;
namespace fs = std::filesystem;

namespace {

// The FTP server of the whole suite, serving a temporary folder to one user.
class FtpServerProcess {
public:
    FtpServerProcess() {
        folder_ = testing_support::makeTemporaryFolder("quaymor-ftp");
        fs::create_directory(folder_ / "incoming");
        server_ = std::make_unique<testing_support::FtpServerProcess>(folder_.string(), "station", "secret");
    }
    ~FtpServerProcess() {
        server_.reset();
        fs::remove_all(folder_);
    }
    bool listening() const { return server_->listening(); }
    std::uint16_t port() const { return server_->port(); }
    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
    std::unique_ptr<testing_support::FtpServerProcess> server_;
};

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class Ftp : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new FtpServerProcess; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->listening());
        client.Host = "127.0.0.1";
        client.Port = server->port();
        client.Username = "station";
        client.Password = "secret";
        client.Passive = true;
        client.ConnectTimeout = testing_support::mustHappenWithinMs;
        client.ReadTimeout = testing_support::mustHappenWithinMs;
        client.TransferTimeout = testing_support::mustHappenWithinMs;
    }

    static FtpServerProcess* server;
    TIdFTP client;
};

FtpServerProcess* Ftp::server = nullptr;

} // namespace

TEST_F(Ftp, PutStoresTheStreamByteForByte) {
    std::string content(200000, '\0');
    std::mt19937 random(7);
    for (char& byte : content) byte = static_cast<char>(random());
    content.replace(10, 4, "\r\n\n\r");  // line ends must travel unchanged in binary mode
    TMemoryStream stream;
    stream.WriteBuffer(content.data(), static_cast<std::int64_t>(content.size()));
    stream.SetPosition(0);

    client.Connect();
    EXPECT_TRUE(client.Connected());
    client.Login();
    client.Put(&stream, "incoming/aisQuaymorSnapshot.kmz");
    stream.SetPosition(0);
    client.Put(&stream, "/top level.kml");
    client.Disconnect();
    EXPECT_FALSE(client.Connected());

    EXPECT_EQ(readFile(server->folder() / "incoming" / "aisQuaymorSnapshot.kmz"), content);
    EXPECT_EQ(readFile(server->folder() / "top level.kml"), content);
}

TEST_F(Ftp, PutReplacesAnExistingFile) {
    TMemoryStream first;
    first.WriteBuffer("a much longer first version", 27);
    first.SetPosition(0);
    TMemoryStream second;
    second.WriteBuffer("short", 5);
    second.SetPosition(0);
    client.Connect();
    client.Login();
    client.Put(&first, "replaced.kml");
    client.Put(&second, "replaced.kml");
    client.Disconnect();
    EXPECT_EQ(readFile(server->folder() / "replaced.kml"), "short");
}

TEST_F(Ftp, WrongPasswordRaisesAtLoginWithTheServerText) {
    client.Password = "wrong";
    client.Connect();
    try {
        client.Login();
        FAIL() << "logged in with a wrong password";
    } catch (const EIdFTPException& error) {
        EXPECT_NE(error.Message().find("530"), std::string::npos) << error.Message();
    }
    TMemoryStream stream;
    EXPECT_THROW(client.Put(&stream, "never.kml"), EIdFTPException);
    client.Disconnect();
}

TEST_F(Ftp, PutIntoAMissingFolderRaisesAndTheSessionEndsCleanly) {
    TMemoryStream stream;
    stream.WriteBuffer("x", 1);
    stream.SetPosition(0);
    client.Connect();
    client.Login();
    try {
        client.Put(&stream, "no-such-folder/file.kml");
        FAIL() << "stored into a missing folder";
    } catch (const EIdFTPException& error) {
        EXPECT_FALSE(error.Message().empty());
    }
    client.Disconnect();
    EXPECT_FALSE(client.Connected());
}

TEST_F(Ftp, ConnectToAClosedPortRaisesTheSystemText) {
    client.Port = closedPort();
    try {
        client.Connect();
        FAIL() << "connected to a closed port";
    } catch (const EIdException& error) {
        EXPECT_EQ(error.Message(), "Socket Error # 111\r\nConnection refused.");
    }
    EXPECT_FALSE(client.Connected());
    EXPECT_THROW(client.Login(), EIdException);
}

namespace {

// A client for a scripted server on this machine.
void aimAt(TIdFTP& client, std::uint16_t port, int readTimeout = testing_support::mustHappenWithinMs) {
    client.Host = "127.0.0.1";
    client.Port = port;
    client.ReadTimeout = readTimeout;
}

// A server that greets with `greeting` and then answers each command as a server that lets the
// client log in (user, password, the current folder) and leave: Connect logs in, Disconnect says
// goodbye.
class LoggingInPeer {
public:
    explicit LoggingInPeer(std::string greeting)
        : thread_([this, greeting = std::move(greeting)] {
              const std::vector<std::string> replies = {"331 Password required\r\n", "230 Logged in\r\n",
                                                        "257 \"/\" is the current folder\r\n", "221 Goodbye\r\n"};
              const int fd = listener_.acceptOne();
              sendText(fd, greeting);
              std::string received;
              char chunk[4096];
              std::size_t answered = 0;
              for (ssize_t count; (count = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) {
                  received.append(chunk, static_cast<std::size_t>(count));
                  for (std::size_t end; (end = received.find('\n')) != std::string::npos;) {
                      received.erase(0, end + 1);
                      if (answered < replies.size()) sendText(fd, replies[answered++]);
                  }
              }
              ::close(fd);
          }) {}
    ~LoggingInPeer() { thread_.join(); }
    std::uint16_t port() const { return listener_.port(); }

private:
    RawListener listener_;
    std::thread thread_;
};

// The text Connect raises, or "connected".
std::string connectOutcome(TIdFTP& client) {
    try {
        client.Connect();
        return "connected";
    } catch (const EIdException& error) {
        return error.Message();
    }
}

} // namespace

TEST(FtpGreeting, RepliesOfOneOrSeveralLinesEndWhereTheirCodeSaysSo) {
    struct Case {
        std::string greeting;
        std::string outcome;
    };
    const Case cases[] = {
        {"220 Ready\r\n", "connected"},
        // A code alone ends no reply (the last line is the code, a space and the text).
        {"220\r\n220 Ready\r\n", "connected"},
        {"220-Welcome\n220-to the server\n220 Ready\n", "connected"},
        // The standard's own example of a reply of several lines, with its code made 220: lines
        // between the first and the last may begin with anything, digits included, unless they
        // look like a last line.
        {"220-First line\r\nSecond line\r\n  234 A line beginning with numbers\r\n220 The last line\r\n", "connected"},
        // A line inside that does look like a last line ends the reply, as the standard tells
        // servers to avoid: the refusal it holds is told.
        {"220-Welcome\r\n220-Busy? 421 is not the end\r\n421 Too many users\r\n220 Ready\r\n", "Too many users"},
        {"421 Too many users\r\n", "Too many users"},
        {"421-Too many\r\n421 users\r\n", "users"},
        {"Hello\r\n", "The server's greeting is not an FTP reply."},
        {"\r\n", "The server's greeting is not an FTP reply."},
    };
    for (const Case& c : cases) {
        TIdFTP client;
        std::optional<LoggingInPeer> answering;
        std::optional<ScriptedPeer> refusing;
        if (c.outcome == "connected")
            aimAt(client, answering.emplace(c.greeting).port());
        else
            aimAt(client, refusing.emplace(c.greeting, false).listener.port());
        EXPECT_EQ(connectOutcome(client), c.outcome) << c.greeting;
        EXPECT_EQ(client.Connected(), c.outcome == "connected") << c.greeting;
        client.Disconnect();
    }
}

TEST(FtpGreeting, GreetingThatDoesNotEndIsRefusedAfterAThousandLines) {
    // A server that keeps greeting: 100,000 lines of "220-" (1.3 MB), then it closes.
    std::string endless;
    for (int i = 0; i < 100000; ++i) endless += "220-Welcome\r\n";
    ScriptedPeer peer(endless);
    TIdFTP client;
    aimAt(client, peer.listener.port());
    EXPECT_EQ(connectOutcome(client), "The server's greeting is too long.");
    EXPECT_FALSE(client.Connected());
}

TEST(FtpGreeting, FailedGreetingLeavesTheClientDisconnectedSoThatItConnectsAgain) {
    // Each leaves bytes of an unfinished line behind: a line past the library's limit, and a line
    // cut off by the server's close.
    for (const std::string& greeting : {"220-" + std::string(20000, 'x'), std::string("220-Hi\r\n220 Rea")}) {
        TIdFTP client;
        {
            ScriptedPeer failing(greeting);
            aimAt(client, failing.listener.port());
            EXPECT_NE(connectOutcome(client), "connected");
            EXPECT_FALSE(client.Connected()) << greeting.substr(0, 10);
        }
        LoggingInPeer good("220 Ready\r\n");
        aimAt(client, good.port());
        const std::string outcome = connectOutcome(client);
        EXPECT_EQ(outcome, "connected") << greeting.substr(0, 10);
        client.Disconnect();
        // A client that did not come leaves the server waiting for it.
        if (outcome != "connected") ::close(rawConnect(good.port()));
    }
}

// The read time-out holds for the whole greeting: a server that sends a line every half second,
// each well within the time-out of the one before, is cut once the greeting as a whole has taken
// longer than the time-out.
TEST(FtpGreeting, WholeGreetingMustArriveWithinTheReadTimeOut) {
    RawListener listener;
    TIdFTP client;
    aimAt(client, listener.port(), 2000);
    std::atomic<bool> done{false};
    std::string outcome;
    std::thread connecting([&] {
        outcome = connectOutcome(client);
        done = true;
    });
    const int fd = listener.acceptOne();
    const auto began = std::chrono::steady_clock::now();
    sendText(fd, "220-Welcome\r\n");
    const auto limit = began + testing_support::mustHappenWithin;
    while (!done && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        sendText(fd, "220-Still welcome\r\n");
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    EXPECT_TRUE(done) << "still reading the greeting long after its time-out";
    ::close(fd);
    connecting.join();
    EXPECT_EQ(outcome, "Read timed out.");
    EXPECT_GE(took.count(), 2000 - 100);
    EXPECT_FALSE(client.Connected());
}

TEST(FtpGreeting, StopEndsTheWaitForTheGreetingAtOnce) {
    RawListener listener;
    TIdFTP client;
    aimAt(client, listener.port(), 600000);
    std::stop_source stop;
    client.SetStopToken(stop.get_token());
    std::atomic<bool> done{false};
    std::string outcome;
    std::thread connecting([&] {
        outcome = connectOutcome(client);
        done = true;
    });
    // Connected, the client waits for a greeting that never comes, with ten minutes to go.
    const int fd = listener.acceptOne();
    stop.request_stop();
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (!done && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(done) << "still waiting for the greeting after the stop";
    ::close(fd);
    connecting.join();
    EXPECT_EQ(outcome, "Aborted.");
    EXPECT_FALSE(client.Connected());
}

namespace {

// A server of a test's own, served from "root" in a temporary folder and noting its events in
// "events" beside it.
class NotingServer {
public:
    explicit NotingServer(testing_support::FtpServerOptions options = {}) {
        folder_ = testing_support::makeTemporaryFolder("quaymor-ftp");
        fs::create_directories(folder_ / "root" / "incoming");
        options.eventLog = (folder_ / "events").string();
        server_ = std::make_unique<testing_support::FtpServerProcess>((folder_ / "root").string(), "station", "secret",
                                                                     options);
    }
    ~NotingServer() {
        server_.reset();
        fs::remove_all(folder_);
    }
    bool listening() const { return server_->listening(); }
    std::uint16_t port() const { return server_->port(); }
    void pause() const { server_->pause(); }
    void kill() const { server_->kill(); }
    void resume() const { server_->resume(); }
    // The server's connections in the established state, as the system lists them.
    int establishedConnections() const {
        int count = 0;
        const std::string owner = "pid=" + std::to_string(server_->pid()) + ",";
        if (std::FILE* listing = ::popen("ss -tnpH state established", "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, listing)) count += std::strstr(line, owner.c_str()) != nullptr;
            ::pclose(listing);
        }
        return count;
    }
    fs::path file(const std::string& name) const { return folder_ / "root" / name; }
    std::vector<std::string> events() const {
        std::vector<std::string> lines;
        std::istringstream text(readFile(folder_ / "events"));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
    // Forgets the events noted so far.
    void forgetEvents() const { fs::remove(folder_ / "events"); }
    // Waits until an upload of `name` is under way: the server began it and has some of it.
    bool awaitUploadUnderWay(const std::string& name) const {
        if (!awaitEvent("store " + name)) return false;
        // The server notes the store before it makes the file: none yet is nothing yet.
        const auto storedBytes = [&] {
            std::error_code noFile;
            const std::uintmax_t size = fs::file_size(file(name), noFile);
            return noFile ? 0 : size;
        };
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (storedBytes() == 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return storedBytes() > 0;
    }
    // Waits until the server has noted `event`.
    bool awaitEvent(const std::string& event) const {
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (std::chrono::steady_clock::now() < limit) {
            const std::vector<std::string> noted = events();
            if (std::find(noted.begin(), noted.end(), event) != noted.end()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    fs::path folder_;
    std::unique_ptr<testing_support::FtpServerProcess> server_;
};

std::string randomContent(std::size_t size, unsigned seed) {
    std::string content(size, '\0');
    std::mt19937 random(seed);
    for (char& byte : content) byte = static_cast<char>(random());
    return content;
}

// A stream over `content` that notes when the client has read its last byte.
class TimedSource : public TMemoryStream {
public:
    explicit TimedSource(const std::string& content) {
        WriteBuffer(content.data(), static_cast<std::int64_t>(content.size()));
        SetPosition(0);
    }
    std::int32_t Read(void* buffer, std::int32_t count) override {
        const std::int32_t read = TMemoryStream::Read(buffer, count);
        if (read == 0 && !allRead) allRead = std::chrono::steady_clock::now();
        return read;
    }
    std::optional<std::chrono::steady_clock::time_point> allRead;
};

void aimAtServer(TIdFTP& client, std::uint16_t port) {
    client.Host = "127.0.0.1";
    client.Port = port;
    client.Username = "station";
    client.Password = "secret";
    client.Passive = true;
    client.ConnectTimeout = testing_support::mustHappenWithinMs;
    client.ReadTimeout = testing_support::mustHappenWithinMs;
}

constexpr std::size_t largeFile = 4 * 1024 * 1024;

testing_support::FtpServerOptions readingAt(int bytesPerSecond) {
    testing_support::FtpServerOptions options;
    options.readLimit = bytesPerSecond;
    return options;
}

// An upload on a thread of its own, with a stop token of its own; its outcome is "stored" or the
// message it raised.
class BackgroundPut {
public:
    BackgroundPut(TIdFTP& client, TStream& source, const std::string& name) {
        client.SetStopToken(stop_.get_token());
        thread_ = std::thread([this, &client, &source, name] {
            try {
                client.Put(&source, name);
                outcome_ = "stored";
            } catch (const std::exception& error) {
                outcome_ = error.what();
            }
            done_ = true;
        });
    }
    ~BackgroundPut() {
        stop_.request_stop();
        if (thread_.joinable()) thread_.join();
    }
    BackgroundPut(const BackgroundPut&) = delete;
    BackgroundPut& operator=(const BackgroundPut&) = delete;

    // Milliseconds from `from` until the upload ended by itself (a stop ends it once the usual
    // limit has passed).
    long long endedAfter(std::chrono::steady_clock::time_point from) {
        while (!done_ && std::chrono::steady_clock::now() < from + testing_support::mustHappenWithin)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto took = std::chrono::steady_clock::now() - from;
        stop_.request_stop();
        thread_.join();
        return std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    }
    const std::string& outcome() const { return outcome_; }

private:
    std::stop_source stop_;
    std::atomic<bool> done_{false};
    std::string outcome_;
    std::thread thread_;
};

testing_support::FtpServerOptions stoppingAfter(long bytes) {
    testing_support::FtpServerOptions options;
    options.stallAfter = bytes;
    return options;
}

} // namespace

TEST(FtpTransfer, ASessionIsOneControlConnectionAndOneLogin) {
    NotingServer server;
    ASSERT_TRUE(server.listening());
    TIdFTP client;
    aimAtServer(client, server.port());
    TimedSource first("first"), second("second");
    client.Connect();
    client.Login();
    client.Put(&first, "incoming/a.kml");
    client.Put(&second, "incoming/b.kml");
    client.Disconnect();
    ASSERT_TRUE(server.awaitEvent("quit"));
    EXPECT_EQ(server.events(), (std::vector<std::string>{"connect", "login", "store incoming/a.kml",
                                                         "received incoming/a.kml", "store incoming/b.kml",
                                                         "received incoming/b.kml", "quit"}));
    EXPECT_EQ(readFile(server.file("incoming/b.kml")), "second");
}

// A server that reads slowly takes longer than the read time-out to empty the connection's
// buffers of a large file: the confirmation is awaited from the moment it has taken every byte,
// and the honest slow server is not cut by the low-speed rule either.
TEST(FtpTransfer, ASlowServerGetsEveryByteOfAFileLargerThanTheConnectionHolds) {
    NotingServer server(readingAt(300000));
    ASSERT_TRUE(server.listening());
    TIdFTP client;
    aimAtServer(client, server.port());
    // More than the server itself takes between two reads (its throttling pauses up to 2 s) and
    // to read what its own receive buffer holds.
    client.ReadTimeout = 4000;
    client.TransferTimeout = 5000;
    client.TransferLowSpeedLimit = 1024;
    const std::string content = randomContent(largeFile, 11);
    TimedSource source(content);
    client.Connect();
    client.Login();
    EXPECT_NO_THROW(client.Put(&source, "incoming/large.bin"));
    const auto ended = std::chrono::steady_clock::now();
    client.Disconnect();
    EXPECT_EQ(readFile(server.file("incoming/large.bin")), content);
    // The file was all handed over long before the server had it: the wait for the server beyond
    // that is what a time-out counted from there would have cut.
    ASSERT_TRUE(source.allRead);
    const auto waitedForServer = std::chrono::duration_cast<std::chrono::milliseconds>(ended - *source.allRead);
    std::printf("the server took the file %lld ms after the client had read its last byte\n",
                static_cast<long long>(waitedForServer.count()));
    EXPECT_GT(waitedForServer.count(), client.ReadTimeout);
}

// Both sides of the low-speed rule: a server that stops reading has its transfer cut, told by
// the rule's own words, and taken by the server as aborted; the next upload goes whole.
TEST(FtpTransfer, AServerThatStopsReadingIsCutByTheLowSpeedRuleAndTheNextUploadGoesWhole) {
    NotingServer server(stoppingAfter(65536));
    ASSERT_TRUE(server.listening());
    TIdFTP client;
    aimAtServer(client, server.port());
    client.TransferTimeout = 1500;
    client.TransferLowSpeedLimit = 1024;
    const std::string content = randomContent(largeFile, 12);
    TimedSource source(content);
    client.Connect();
    client.Login();
    try {
        client.Put(&source, "incoming/cut.bin");
        FAIL() << "a transfer the server stopped reading went through";
    } catch (const EIdFTPException& error) {
        EXPECT_EQ(error.Message(), "The transfer moved fewer than 1024 bytes in 1500 ms.");
    }
    EXPECT_FALSE(client.Connected());
    EXPECT_TRUE(server.awaitEvent("incomplete incoming/cut.bin"));

    TimedSource again(content);
    client.Connect();
    client.Login();
    EXPECT_NO_THROW(client.Put(&again, "incoming/cut.bin"));
    client.Disconnect();
    EXPECT_TRUE(server.awaitEvent("received incoming/cut.bin"));
    EXPECT_EQ(readFile(server.file("incoming/cut.bin")), content);
}

// A server that ends a transfer while the data go (its disk full, the transfer aborted: its reply
// on the control connection, the data connection closed) has it end at once in its own words,
// both with a file larger than the connection holds and with one the connection holds whole (the
// client then waits for the server to take the last bytes); the session is closed, and the next
// upload goes whole. No low-speed rule: only the server's end may end the wait.
TEST(FtpTransfer, AServerThatEndsATransferWhileTheDataGoIsToldAtOnceInItsWords) {
    struct Case {
        const char* reply;
        std::size_t size;
    };
    for (const Case& c : {Case{"452 Insufficient storage space in system.", largeFile},
                          Case{"452 Insufficient storage space in system.", 300 * 1024},
                          Case{"426 Connection closed; transfer aborted.", 300 * 1024}}) {
        SCOPED_TRACE(std::string(c.reply) + ", " + std::to_string(c.size) + " bytes");
        testing_support::FtpServerOptions options;
        options.failAfter = 65536;
        options.failReply = c.reply;
        NotingServer server(options);
        ASSERT_TRUE(server.listening());
        TIdFTP client;
        aimAtServer(client, server.port());
        const std::string content = randomContent(c.size, 14);
        TimedSource source(content);
        client.Connect();
        client.Login();
        BackgroundPut putting(client, source, "incoming/failed.bin");
        ASSERT_TRUE(server.awaitEvent("failed"));
        const long long took = putting.endedAfter(std::chrono::steady_clock::now());
        std::printf("%s (%zu bytes) told %lld ms after the server failed it\n", c.reply, c.size, took);
        EXPECT_EQ(putting.outcome(), c.reply);
        EXPECT_LT(took, 2000);
        EXPECT_FALSE(client.Connected());
        EXPECT_TRUE(server.awaitEvent("incomplete incoming/failed.bin"));

        TimedSource again(content);
        client.SetStopToken({});
        client.Connect();
        client.Login();
        EXPECT_NO_THROW(client.Put(&again, "incoming/failed.bin"));
        client.Disconnect();
        EXPECT_EQ(readFile(server.file("incoming/failed.bin")), content);
    }
}

// A server killed in the middle of an upload is told within a second or two, in the system's words:
// also with a file the connection holds whole, whose last bytes the client waits for the server
// to take.
TEST(FtpTransfer, AServerKilledMidUploadIsToldAtOnce) {
    NotingServer server(readingAt(20000));
    ASSERT_TRUE(server.listening());
    TIdFTP client;
    aimAtServer(client, server.port());
    TimedSource source(randomContent(300 * 1024, 15));
    client.Connect();
    client.Login();
    BackgroundPut putting(client, source, "incoming/killed.bin");
    ASSERT_TRUE(server.awaitUploadUnderWay("incoming/killed.bin"));
    server.kill();
    const long long took = putting.endedAfter(std::chrono::steady_clock::now());
    const std::string outcome = putting.outcome();
    std::printf("a killed server told %lld ms after the kill: %s\n", took, outcome.c_str());
    EXPECT_NE(outcome, "stored");
    EXPECT_FALSE(outcome.empty());
    EXPECT_LT(took, 2000);
    EXPECT_FALSE(client.Connected());
}

// The answer to a whole upload may take TransferAnswerTimeout, longer than every other reply's
// ReadTimeout: a server that confirms 12 s after the data ended has its upload go through. (The
// other replies keep their 5 s: on a loaded machine a connection's first packet alone, sent
// again, once took 3 s.)
TEST(FtpTransfer, TheAnswerToAWholeUploadIsAwaitedForTransferAnswerTimeout) {
    testing_support::FtpServerOptions options;
    options.confirmDelay = 12;
    for (const int answerTimeout : {0, 20000}) {
        SCOPED_TRACE(answerTimeout);
        NotingServer server(options);
        ASSERT_TRUE(server.listening());
        TIdFTP client;
        aimAtServer(client, server.port());
        client.ReadTimeout = 5000;
        client.TransferAnswerTimeout = answerTimeout;
        const std::string content = randomContent(100000, 16);
        TimedSource source(content);
        client.Connect();
        client.Login();
        if (answerTimeout == 0) {
            EXPECT_THROW(client.Put(&source, "incoming/confirmed.bin"), EIdFTPException);
            continue;
        }
        const auto begun = std::chrono::steady_clock::now();
        EXPECT_NO_THROW(client.Put(&source, "incoming/confirmed.bin"));
        EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::seconds(12));
        client.Disconnect();
        EXPECT_EQ(readFile(server.file("incoming/confirmed.bin")), content);
    }
}

// A source that fails part-way (a file that can no longer be read): the upload raises the
// source's failure, and the server takes what arrived as an aborted transfer, not as the file.
TEST(FtpTransfer, ASourceThatFailsPartWayLeavesAnAbortedUploadAtTheServer) {
    class FailingSource : public TMemoryStream {
    public:
        explicit FailingSource(const std::string& content) {
            WriteBuffer(content.data(), static_cast<std::int64_t>(content.size()));
            SetPosition(0);
        }
        std::int32_t Read(void* buffer, std::int32_t count) override {
            if (Position() >= Size() / 2) throw Exception("The disk is gone.");
            return TMemoryStream::Read(buffer, count);
        }
    };
    NotingServer server;
    ASSERT_TRUE(server.listening());
    TIdFTP client;
    aimAtServer(client, server.port());
    FailingSource source(randomContent(1024 * 1024, 14));
    client.Connect();
    client.Login();
    try {
        client.Put(&source, "incoming/failed.bin");
        FAIL() << "an upload whose source failed went through";
    } catch (const EIdFTPException& error) {
        EXPECT_EQ(error.Message(), "The disk is gone.");
    }
    client.Disconnect();
    ASSERT_TRUE(server.awaitEvent("store incoming/failed.bin"));
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (server.events().size() < 4 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server.events(), (std::vector<std::string>{"connect", "login", "store incoming/failed.bin",
                                                         "incomplete incoming/failed.bin"}));
}

namespace {

testing_support::FtpServerOptions refusing(void (*arrange)(testing_support::FtpServerOptions&)) {
    testing_support::FtpServerOptions options;
    arrange(options);
    return options;
}

// The outcome of `run`: "done", "aborted", or the refusal as "<command> <code>: <reply>", or the
// failure's text.
template <class Run>
std::string outcomeOf(Run run) {
    try {
        run();
        return "done";
    } catch (const EIdFTPAborted&) {
        return "aborted";
    } catch (const EIdReplyRFCError& refusal) {
        return refusal.Command + " " + std::to_string(refusal.ErrorCode) + ": " + refusal.Message();
    } catch (const EIdException& error) {
        return error.Message();
    }
}

// Runs `run` on a thread of its own; done() tells when it has ended, and outcome() how.
class Running {
public:
    template <class Run>
    explicit Running(Run run)
        : thread_([this, run] {
              outcome_ = outcomeOf(run);
              done_ = true;
          }) {}
    ~Running() {
        if (thread_.joinable()) thread_.join();
    }
    bool done() const { return done_; }
    // Waits until it has ended; gives the milliseconds from `since`, or -1 past the deadline.
    long long endedAfter(std::chrono::steady_clock::time_point since) const {
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (!done_ && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!done_) return -1;
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
    }
    const std::string& outcome() {
        if (thread_.joinable()) thread_.join();
        return outcome_;
    }

private:
    std::atomic<bool> done_{false};
    std::string outcome_;
    std::thread thread_;
};

// Logs `client` in to the server on `port` and stores `upload` as "incoming/.upload.part" and
// `document` as "incoming/document.kml".
void storeUploadAndDocument(TIdFTP& client, std::uint16_t port, const std::string& upload, const std::string& document) {
    aimAtServer(client, port);
    client.Connect();
    client.Login();
    TimedSource uploadSource(upload), documentSource(document);
    client.Put(&uploadSource, "incoming/.upload.part");
    client.Put(&documentSource, "incoming/document.kml");
}

TEST(FtpCommands, RenameAndDeleteGoOnTheSessionAndARefusalNamesItsCommand) {
    NotingServer server;
    ASSERT_TRUE(server.listening());
    TIdFTP client;
    storeUploadAndDocument(client, server.port(), "first", "second");
    // Onto a file that exists, which the rename replaces.
    EXPECT_EQ(outcomeOf([&] { client.Rename("incoming/.upload.part", "incoming/document.kml"); }), "done");
    EXPECT_EQ(readFile(server.file("incoming/document.kml")), "first");
    EXPECT_FALSE(fs::exists(server.file("incoming/.upload.part")));
    // The server's own replies (pyftpdlib's texts), each on the same session.
    EXPECT_EQ(outcomeOf([&] { client.Rename("incoming/.upload.part", "incoming/document.kml"); }),
              "RNFR 550: 550 No such file or directory.");
    TimedSource third("third");
    EXPECT_EQ(outcomeOf([&] { client.Put(&third, "absent/document.kml"); }), "STOR 550: 550 No such file or directory.");
    EXPECT_EQ(outcomeOf([&] { client.Delete("incoming/document.kml"); }), "done");
    EXPECT_EQ(outcomeOf([&] { client.Delete("incoming/document.kml"); }), "DELE 550: 550 No such file or directory.");
    // A name holding a line break would send the rest as a command of its own.
    EXPECT_EQ(outcomeOf([&] { client.Delete("incoming/a\r\nDELE incoming/b"); }), "The file name holds a line break.");
    TimedSource fourth("fourth");
    EXPECT_EQ(outcomeOf([&] { client.Put(&fourth, "/incoming/last.kml"); }), "done");
    client.Disconnect();
    ASSERT_TRUE(server.awaitEvent("quit"));
    EXPECT_EQ(server.events(),
              (std::vector<std::string>{"connect", "login", "store incoming/.upload.part", "received incoming/.upload.part",
                                        "store incoming/document.kml", "received incoming/document.kml",
                                        "rename incoming/.upload.part incoming/document.kml",
                                        "store absent/document.kml", "delete incoming/document.kml",
                                        "store incoming/last.kml",
                                        "received incoming/last.kml", "quit"}));
    EXPECT_EQ(readFile(server.file("incoming/last.kml")), "fourth");
}

// What servers refuse: renames (with the reply of an account that may not, or of a server that
// has no such command), a rename onto a file that exists, and deletes.
TEST(FtpCommands, EachRefusalIsRaisedWithTheServersReplyAndTheSessionGoesOn) {
    struct Case {
        const char* what;
        void (*arrange)(testing_support::FtpServerOptions&);
        std::string rename;
        std::string remove;
    };
    const Case cases[] = {
        {"renames refused", [](auto& o) { o.renameRefusal = "550 Not enough privileges."; },
         "RNFR 550: 550 Not enough privileges.", "done"},
        {"no rename command", [](auto& o) { o.renameRefusal = "502 Command not implemented."; },
         "RNFR 502: 502 Command not implemented.", "done"},
        {"no rename onto a file", [](auto& o) { o.renameOntoFileRefused = true; },
         "RNTO 553: 553 Cannot rename onto an existing file.", "done"},
        {"deletes refused", [](auto& o) { o.deleteRefused = true; }, "done", "DELE 550: 550 Not allowed to delete."},
    };
    for (const Case& c : cases) {
        NotingServer server(refusing(c.arrange));
        ASSERT_TRUE(server.listening());
        TIdFTP client;
        storeUploadAndDocument(client, server.port(), "new", "old");
        EXPECT_EQ(outcomeOf([&] { client.Rename("incoming/.upload.part", "incoming/document.kml"); }), c.rename) << c.what;
        EXPECT_EQ(readFile(server.file("incoming/document.kml")), c.rename == "done" ? "new" : "old") << c.what;
        const std::string left = c.rename == "done" ? "incoming/document.kml" : "incoming/.upload.part";
        EXPECT_EQ(outcomeOf([&] { client.Delete(left); }), c.remove) << c.what;
        EXPECT_EQ(fs::exists(server.file(left)), c.remove != "done") << c.what;
        EXPECT_TRUE(client.Connected()) << c.what;
        client.Disconnect();
        ASSERT_TRUE(server.awaitEvent("quit")) << c.what;
        const std::vector<std::string> events = server.events();
        EXPECT_EQ(std::count(events.begin(), events.end(), "connect"), 1) << c.what;
    }
}

// The goodbye's answer is awaited as every reply is, and no longer than a stop: a server that
// never answers QUIT holds Disconnect for the read time-out, or until the stop.
TEST(FtpGoodbye, AServerThatNeverAnswersQuitHoldsDisconnectUntilTheReadTimeOutOrAStop) {
    testing_support::FtpServerOptions options;
    options.quitUnanswered = true;
    NotingServer server(options);
    ASSERT_TRUE(server.listening());
    for (const bool stopped : {false, true}) {
        TIdFTP client;
        aimAtServer(client, server.port());
        client.ReadTimeout = stopped ? 600000 : 1000;
        std::stop_source stop;
        client.SetStopToken(stop.get_token());
        client.Connect();
        client.Login();
        const auto began = std::chrono::steady_clock::now();
        Running leaving([&] { client.Disconnect(); });
        ASSERT_TRUE(server.awaitEvent("quit"));
        const auto stoppedAt = std::chrono::steady_clock::now();
        if (stopped) stop.request_stop();
        const long long took = leaving.endedAfter(stopped ? stoppedAt : began);
        std::printf("%s: Disconnect ended %lld ms after %s\n", stopped ? "stopped" : "not stopped", took,
                    stopped ? "the stop" : "it began");
        ASSERT_GE(took, 0) << "still waiting for the answer to QUIT";
        EXPECT_EQ(leaving.outcome(), "done");
        if (stopped) {
            EXPECT_LT(took, 250);
        } else {
            EXPECT_GE(took, 1000 - 50);
        }
        EXPECT_FALSE(client.Connected());
        server.forgetEvents();
    }
}

// The library waits on its own for the answer to a transfer whose data are all with the server:
// a stop ends that wait at once too.
TEST(FtpTransfer, StopEndsTheWaitForTheAnswerToATransferAtOnce) {
    testing_support::FtpServerOptions options;
    options.transferEndUnanswered = true;
    NotingServer server(options);
    ASSERT_TRUE(server.listening());
    TIdFTP client;
    aimAtServer(client, server.port());
    client.ReadTimeout = 600000;
    std::stop_source stop;
    client.SetStopToken(stop.get_token());
    client.Connect();
    client.Login();
    TimedSource source(randomContent(100000, 15));
    Running putting([&] { client.Put(&source, "incoming/unanswered.bin"); });
    ASSERT_TRUE(server.awaitEvent("received incoming/unanswered.bin"));
    const auto stopped = std::chrono::steady_clock::now();
    stop.request_stop();
    const long long took = putting.endedAfter(stopped);
    std::printf("the upload ended %lld ms after the stop\n", took);
    ASSERT_GE(took, 0);
    EXPECT_LT(took, 250);
    EXPECT_EQ(putting.outcome(), "aborted");
    EXPECT_FALSE(client.Connected());
}

// Stop ends an upload under way at once, and the server takes it as aborted, not as the whole
// file; also a server too busy to see the session end before the client has given up waiting for
// it (here: stopped for that while): the client keeps the data connection open (a server takes its
// end, even a reset, for the end of the file) until the server has let it go.
TEST(FtpTransfer, StopEndsAnUploadUnderWayAtOnceAndTheServerTakesItAsAborted) {
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "a busy server" : "a server at hand");
        // At 100 kB/s the file would take forty seconds.
        NotingServer server(readingAt(100000));
        ASSERT_TRUE(server.listening());
        TIdFTP client;
        aimAtServer(client, server.port());
        std::stop_source stop;
        client.SetStopToken(stop.get_token());
        client.Connect();
        client.Login();
        TimedSource source(randomContent(largeFile, 13));
        Running putting([&] { client.Put(&source, "incoming/stopped.bin"); });
        ASSERT_TRUE(server.awaitUploadUnderWay("incoming/stopped.bin"));
        if (busy)
            server.pause();
        const auto stopped = std::chrono::steady_clock::now();
        stop.request_stop();
        const long long took = putting.endedAfter(stopped);
        EXPECT_EQ(putting.outcome(), "aborted");
        std::printf("the upload ended %lld ms after the stop\n", took);
        ASSERT_GE(took, 0);
        EXPECT_LT(took, 2000);
        EXPECT_FALSE(client.Connected());
        if (busy) {
            // The control connection's end waits for the server; the data connection is open.
            EXPECT_EQ(server.establishedConnections(), 1);
            server.resume();
        }
        ASSERT_TRUE(server.awaitEvent("incomplete incoming/stopped.bin")) << ::testing::PrintToString(server.events());
        const std::vector<std::string> events = server.events();
        EXPECT_EQ(std::count(events.begin(), events.end(), "received incoming/stopped.bin"), 0);
        EXPECT_LT(fs::file_size(server.file("incoming/stopped.bin")), largeFile);
    }
}

// A stop that cuts an upload leaves the client a short while to clean up after it: a new session
// deletes what the cut upload left, moves no data and says no goodbye; past that while, or
// without one, or for a stop that found no session, the client does nothing more.
TEST(FtpStop, AStopThatCutsASessionLeavesItsGraceForCleaningUpAndNoMore) {
    NotingServer server(readingAt(100000));
    ASSERT_TRUE(server.listening());
    for (const int grace : {0, 2000}) {
        TIdFTP client;
        aimAtServer(client, server.port());
        client.StopGrace = grace;
        std::stop_source stop;
        client.SetStopToken(stop.get_token());
        client.Connect();
        client.Login();
        const std::string name = "incoming/cut" + std::to_string(grace) + ".part";
        TimedSource source(randomContent(largeFile, 16));
        Running putting([&] { client.Put(&source, name); });
        ASSERT_TRUE(server.awaitUploadUnderWay(name));
        stop.request_stop();
        EXPECT_EQ(putting.outcome(), "aborted");
        ASSERT_TRUE(server.awaitEvent("incomplete " + name));

        TimedSource more("more");
        const std::string cleaned = outcomeOf([&] {
            client.Connect();
            client.Login();
            EXPECT_EQ(outcomeOf([&] { client.Put(&more, "incoming/after-the-stop.kml"); }), "aborted");
            client.Delete(name);
            client.Disconnect();
        });
        EXPECT_EQ(cleaned, grace > 0 ? "done" : "aborted") << grace;
        EXPECT_EQ(fs::exists(server.file(name)), grace == 0) << grace;
    }
    // Only the cleaning up: no data after the stop, and no goodbye.
    const std::vector<std::string> events = server.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "connect"), 3);
    EXPECT_EQ(std::count(events.begin(), events.end(), "quit"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "store incoming/after-the-stop.kml"), 0);

    // A stop before any session leaves nothing to clean up.
    TIdFTP idle;
    aimAtServer(idle, server.port());
    idle.StopGrace = 2000;
    std::stop_source early;
    early.request_stop();
    idle.SetStopToken(early.get_token());
    EXPECT_EQ(outcomeOf([&] { idle.Connect(); }), "aborted");
    EXPECT_FALSE(idle.Connected());
}

// The cleaning up after a stop ends with its grace, on the platform clock, whatever the server
// does: one that greets nobody holds it no longer.
TEST(FtpStop, CleaningUpAfterAStopEndsWithItsGrace) {
    NotingServer server;
    ASSERT_TRUE(server.listening());
    RawListener silent;
    TIdFTP client;
    aimAtServer(client, server.port());
    client.StopGrace = 500;
    std::stop_source stop;
    client.SetStopToken(stop.get_token());
    client.Connect();
    client.Login();
    const auto stopped = std::chrono::steady_clock::now();
    stop.request_stop();
    client.Disconnect();
    // The system takes the connection for the listener, which never greets.
    client.Port = silent.port();
    Running cleaning([&] { client.Connect(); });
    const long long took = cleaning.endedAfter(stopped);
    std::printf("the connection after the stop ended %lld ms after it\n", took);
    EXPECT_EQ(cleaning.outcome(), "aborted");
    EXPECT_GE(took, 500 - 20);
    EXPECT_LT(took, 1000);
}

} // namespace
