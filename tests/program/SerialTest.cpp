// The program end to end on a serial line: a pseudo-terminal stands in for the receiver's port,
// and what arrives on it is forwarded by UDP.

#include "tests/core/aisparser/AisSentenceWriter.h"
#include "tests/program/ProgramSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace program_test;

// A pseudo-terminal pair: the program opens the terminal side by its path as its serial port,
// the test writes on the controlling side as the receiver would.
class Line {
public:
    Line() : controller_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        ::grantpt(controller_);
        ::unlockpt(controller_);
        path_ = ::ptsname(controller_);
        // Held open so that what is written before the program opens the port is not lost.
        terminal_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        // A new terminal already runs at 38400: start elsewhere so that the program's setting shows.
        termios settings{};
        ::tcgetattr(terminal_, &settings);
        ::cfsetspeed(&settings, B9600);
        ::tcsetattr(terminal_, TCSANOW, &settings);
    }
    ~Line() {
        ::close(terminal_);
        ::close(controller_);
    }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
    const std::string& path() const { return path_; }
    // The speed the port is set to, shared by both opened sides of the terminal.
    speed_t speed() const {
        termios settings{};
        ::tcgetattr(terminal_, &settings);
        return ::cfgetospeed(&settings);
    }
    void send(const std::string& text) { ASSERT_EQ(::write(controller_, text.data(), text.size()), ssize_t(text.size())); }

private:
    int controller_;
    int terminal_ = -1;
    std::string path_;
};

TEST(SerialStation, ForwardsWhatArrivesOnTheSerialLine) {
    settings_test::TemporaryFolder folder;
    Line line;
    UdpSocket destination;
    settings_test::runSqliteTool(
        folder.file("params.db"),
        settings_test::allTables() + "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',3,'MODE_CONFIG');\n" +
            "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('" + line.path() + "',38400,'SERIAL_CONFIG');\n" +
            "REPLACE INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);\n" +
            "REPLACE INTO misc (NAME,VALUE) VALUES ('VDM_ONLY',0);\n" +
            "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1'," +
            std::to_string(destination.port()) + ",1,'local',0);\n");
    Program program(folder);
    program.start();

    // Until the program has opened the port, an other sentence (never taken for a duplicate) is
    // written again and again.
    const std::string probe = aistest::withChecksum("GPZDA,201530.00,04,07,2002,00,00", '$') + "\r\n";
    ASSERT_EQ(sendUntilReceived([&] { line.send(probe); }, destination), probe);
    EXPECT_EQ(line.speed(), speed_t{B38400});
    while (!destination.receive(300).empty()) {
    }

    const std::vector<std::string> sentences = {
        withChecksum("AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0") + "\r\n",
        withChecksum("AIVDM,1,1,,B,15M67FC000G?ufbE`FepT@3n00Sa,0") + "\r\n",
    };
    // Both in one write, with stray text before the first: the line splits them.
    line.send("noise" + sentences[0] + sentences[1]);
    std::vector<std::string> received;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(readyWithinMs);
    while (received.size() < sentences.size() && std::chrono::steady_clock::now() < limit) {
        std::string datagram = destination.receive(100);
        if (!datagram.empty())
            received.push_back(std::move(datagram));
    }
    EXPECT_EQ(received, sentences);

    EXPECT_EQ(program.stopWith(SIGINT, readyWithinMs), 0);
}

} // namespace
