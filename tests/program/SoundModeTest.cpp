// The program end to end on the sound card input: started headless in mode 5 with SONAVEL_INPUT
// naming a recording made by the test-side transmitter (whose audio the peer receiver reads to
// the same messages, see tests/sonavel), it must forward exactly the messages sent, as sentences,
// to a destination on a loopback UDP port.

#include "tests/core/aisparser/AisSentenceWriter.h"
#include "tests/program/ProgramSupport.h"
#include "tests/sonavel/GmskModulator.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace program_test;
using namespace std::string_literals;
using aistest::MessageBits;

constexpr std::uint32_t shipA = 211000001;  // class A: position, then static data over two slots
constexpr std::uint32_t shipB = 211000002;  // class B: position, then static data part A
constexpr std::uint32_t baseStation = 2111000;

std::string classAPosition() {
    MessageBits m;
    m.put(1, 6).put(0, 2).put(shipA, 30).put(0, 4).putSigned(0, 8).put(123, 10);
    m.put(1, 1).putSigned(14940000, 28).putSigned(36000000, 27).put(900, 12).put(90, 9).put(30, 6);
    m.put(0, 168 - m.size());
    return m.bits();
}

std::string classAStatic() {
    MessageBits m;
    m.put(5, 6).put(0, 2).put(shipA, 30).put(0, 2).put(9123456, 30).putText("CALL", 7).putText("NORTHERN STAR", 20);
    m.put(70, 8).put(100, 9).put(20, 9).put(5, 6).put(5, 6).put(1, 4).put(0, 20).put(80, 8);
    m.putText("HARBOUR", 20).put(0, 1).put(0, 1);
    return m.bits();
}

std::string classBPosition() {
    MessageBits m;
    m.put(18, 6).put(0, 2).put(shipB, 30).put(0, 8).put(55, 10).put(1, 1);
    m.putSigned(-3030000, 28).putSigned(-20100000, 27).put(2700, 12).put(511, 9).put(30, 6);
    m.put(0, 168 - m.size());
    return m.bits();
}

std::string classBName() {
    MessageBits m;
    m.put(24, 6).put(0, 2).put(shipB, 30).put(0, 2).putText("SMALL BOAT", 20);
    return m.bits();
}

std::string baseStationReport() {
    MessageBits m;
    m.put(4, 6).put(0, 2).put(baseStation, 30).put(2024, 14).put(6, 4).put(1, 5).put(12, 5).put(0, 6).put(0, 6);
    m.put(1, 1).putSigned(6000000, 28).putSigned(32000000, 27).put(7, 4);
    m.put(0, 168 - m.size());
    return m.bits();
}

std::vector<bool> asBits(const std::string& bits) {
    std::vector<bool> message;
    for (char c : bits)
        message.push_back(c == '1');
    return message;
}

// The datagram a message makes: its sentences on channel A, each ending in CR LF; a message of
// more than 60 characters in two, with the first sequential id.
std::string datagramOf(const std::string& bits) {
    const aistest::Armoured armoured = aistest::armourBits(bits);
    const std::vector<std::string> sentences =
        armoured.characters.size() <= 60 ? std::vector<std::string>{aistest::toSentence(bits)}
                                         : aistest::toSentences(bits, {60}, "0");
    std::string text;
    for (const std::string& sentence : sentences)
        text += sentence + "\r\n";
    return text;
}

TEST(SoundMode, TheStationForwardsExactlyTheMessagesOnTheAir) {
    settings_test::TemporaryFolder folder;
    const std::vector<std::string> messages = {classAPosition(), classAStatic(), classBPosition(), classBName(),
                                               baseStationReport()};
    sonavel_test::DiscriminatorAudio audio(48000, 25);
    audio.addNoise(0.3);
    for (const std::string& bits : messages) {
        audio.addNoise(0.05);
        audio.addTransmission(sonavel_test::airBits(asBits(bits)));
    }
    audio.addNoise(0.3);
    const std::string recording = folder.file("air.wav");
    sonavel_test::writeWave(recording, 48000, audio.samples());

    UdpSocket destination;
    settings_test::runSqliteTool(
        folder.file("params.db"),
        settings_test::allTables() + "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',5,'MODE_CONFIG');\n" +
            // The default device, mono.
            "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('WAVE_MAPPER',1,'SOUND_CONFIG');\n" +
            "REPLACE INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);\n" +
            "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1'," +
            std::to_string(destination.port()) + ",1,'all',0);\n");
    ::setenv("SONAVEL_INPUT", recording.c_str(), 1);
    Program program(folder);
    program.start();
    ::unsetenv("SONAVEL_INPUT");

    std::vector<std::string> expected;
    for (const std::string& bits : messages)
        expected.push_back(datagramOf(bits));
    std::vector<std::string> received;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(readyWithinMs);
    while (received.size() < expected.size() && std::chrono::steady_clock::now() < limit) {
        std::string datagram = destination.receive(100);
        if (!datagram.empty())
            received.push_back(std::move(datagram));
    }
    // Nothing more follows.
    const int quiet = testing_support::mustNotHappenWithinMs;
    for (std::string surplus = destination.receive(quiet); !surplus.empty(); surplus = destination.receive(quiet))
        received.push_back(std::move(surplus));
    EXPECT_EQ(received, expected);
    EXPECT_EQ(program.stopWith(SIGINT, readyWithinMs), 0);
}

// The highest resident size the process has reached, in kilobytes (VmHWM of its status).
long peakResidentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

TEST(SoundMode, AHostileRecordingIsRefusedAtOnceAndTheStationStopsPromptly) {
    settings_test::TemporaryFolder folder;
    // 36 bytes written out from the layout: "RIFF", 28 bytes follow, "WAVE", a format chunk that
    // declares 0xFFFFFFF0 bytes (4 GB) and holds 16: PCM, mono, 48 kHz, 96000 bytes a second, 2
    // bytes a frame, 16 bits.
    const std::string recording = folder.file("hostile.wav");
    std::ofstream(recording, std::ios::binary)
        << "RIFF\x1c\x00\x00\x00WAVEfmt \xf0\xff\xff\xff\x01\x00\x01\x00\x80\xbb\x00\x00\x00\x77\x01\x00\x02\x00\x10\x00"s;
    settings_test::runSqliteTool(folder.file("params.db"),
                                 settings_test::allTables() +
                                     "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',5,'MODE_CONFIG');\n"
                                     "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('WAVE_MAPPER',1,'SOUND_CONFIG');\n"
                                     "REPLACE INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);\n");
    // The kernel tells when the decoder opens the recording and when it lets it go.
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, recording.c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
    const auto next = [watch](int ms) -> std::uint32_t {
        pollfd polled{watch, POLLIN, 0};
        if (::poll(&polled, 1, ms) <= 0)
            return 0;
        alignas(inotify_event) char buffer[sizeof(inotify_event)];
        return ::read(watch, buffer, sizeof buffer) == ssize_t(sizeof buffer)
                   ? reinterpret_cast<const inotify_event*>(buffer)->mask
                   : 0;
    };

    ::setenv("SONAVEL_INPUT", recording.c_str(), 1);
    Program program(folder);
    program.start();
    ::unsetenv("SONAVEL_INPUT");
    ASSERT_EQ(next(readyWithinMs), std::uint32_t{IN_OPEN});
    const auto opened = std::chrono::steady_clock::now();
    // Clearing 4 GB for the chunk, as its size asks, would take a minute and more; half a minute
    // tells that apart from a refusal on the slowest machine.
    EXPECT_EQ(next(readyWithinMs), std::uint32_t{IN_CLOSE_NOWRITE});
    EXPECT_LT(std::chrono::steady_clock::now() - opened, std::chrono::seconds(30));
    // The whole program under the sanitizers takes about 150 MB.
    EXPECT_LT(peakResidentKilobytes(program.pid()), 512 * 1024);

    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_EQ(program.stopWith(SIGINT, readyWithinMs), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(10));
    ::close(watch);
}

} // namespace
