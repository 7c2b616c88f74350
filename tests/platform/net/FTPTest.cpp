#include "platform/net/IdFTP.h"

#include "LoopbackPeer.h"
#include "tests/support/FtpServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sys/wait.h>
#include <thread>

using namespace nettest;
namespace fs = std::filesystem;

namespace {

// The FTP server of the whole suite, serving a temporary folder to one user.
class FtpServerProcess {
public:
    FtpServerProcess() {
        char pattern[] = "/tmp/quaymor-ftp-XXXXXX";
        folder_ = ::mkdtemp(pattern);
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
        client.ConnectTimeout = 5000;
        client.ReadTimeout = 5000;
        client.TransferTimeout = 10000;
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
