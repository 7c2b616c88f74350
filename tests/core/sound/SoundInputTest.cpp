// The station in sound mode: the decoder library, loaded by name, reads a recording made by the
// test-side GMSK transmitter, and its sentences take the road of every other input.

#include "tests/core/inputs/InputStation.h"
#include "tests/sonavel/GmskModulator.h"
#include "tests/support/StandardErrorCapture.h"

#include <cstdlib>
#include <filesystem>

namespace {

using namespace inputs_test;
using namespace sonavel_test;

// Sets SONAVEL_INPUT while it lives.
class RecordingInput {
public:
    explicit RecordingInput(const std::string& path) { ::setenv("SONAVEL_INPUT", path.c_str(), 1); }
    ~RecordingInput() { ::unsetenv("SONAVEL_INPUT"); }
    RecordingInput(const RecordingInput&) = delete;
    RecordingInput& operator=(const RecordingInput&) = delete;
};

// The armoured payload and fill bits of a message given as a bit string.
std::pair<std::string, int> armoured(const std::string& bits) {
    std::string payload;
    const int fill = static_cast<int>((6 - bits.size() % 6) % 6);
    const std::string padded = bits + std::string(static_cast<std::size_t>(fill), '0');
    for (std::size_t i = 0; i < padded.size(); i += 6) {
        const int value = std::stoi(padded.substr(i, 6), nullptr, 2);
        payload += static_cast<char>(value < 40 ? value + 48 : value + 56);
    }
    return {payload, fill};
}

class SoundInput : public InputStation {
protected:
    std::string record(const std::vector<std::string>& messages, double trailingNoise = 0.2) {
        DiscriminatorAudio audio(48000, 30, 0.3, 4);
        for (const std::string& bits : messages) {
            audio.addNoise(0.1);
            const auto [payload, fill] = armoured(bits);
            audio.addTransmission(airBits(payloadBits(payload, fill)));
        }
        audio.addNoise(trailingNoise);
        const std::string path = folder.file("received.wav");
        writeWave(path, 48000, audio.samples());
        return path;
    }

    // A minute of receiver noise, far longer than a test lets it run.
    std::string longNoise() {
        DiscriminatorAudio noise(48000, 30, 0.3, 6);
        noise.addNoise(1.0);
        std::vector<std::int16_t> minute;
        for (int second = 0; second < 60; ++second)
            minute.insert(minute.end(), noise.samples().begin(), noise.samples().end());
        const std::string path = folder.file("minute.wav");
        writeWave(path, 48000, minute);
        return path;
    }

    road_test::UdpReceiver receiver;
};

TEST_F(SoundInput, DecodedMessagesTakeTheRoadAndAreForwarded) {
    // Three position reports and a static report of two sentences.
    const std::string wave = record({road_test::positionReport(211000001), road_test::positionReport(211000002),
                                     road_test::messageOfType(5, 211000003, 424), road_test::positionReport(211000004)});
    RecordingInput input(wave);
    configure(TfrmMain::modeSound, "SOUND_CONFIG", "WAVE_MAPPER", 0, destination(receiver.port()));
    start();
    // A message's counters are added one after another on the receiving thread, its type's last:
    // the last message is through once its type is counted too.
    ASSERT_TRUE(serveUntil([&] { return window.lblVDMcount->value() == 4 && window.lblM[0]->value() == 3; }))
        << window.lblVDMcount->value() << " messages, " << window.lblM[0]->value() << " position reports";
    EXPECT_EQ(window.lblInputMode->Caption(), "WAVE_MAPPER<-Sound");
    EXPECT_EQ(status(), "Stereo");
    EXPECT_EQ(window.lblCRCCount->value(), 0u);
    EXPECT_EQ(window.lblChannelACount->value(), 4u);
    EXPECT_EQ(window.lblM[0]->value(), 3u);
    EXPECT_EQ(window.lblM[4]->value(), 1u);
    // Forwarding follows the counting: collect until the position reports are out (the static
    // report, without a position, stays outside the destination's area).
    std::vector<std::string> forwarded;
    serveUntil([&] {
        for (std::string& datagram : receiver.take())
            forwarded.push_back(std::move(datagram));
        return forwarded.size() >= 3;
    });
    ASSERT_EQ(forwarded.size(), 3u) << ::testing::PrintToString(forwarded);
    for (const std::string& datagram : forwarded)
        EXPECT_EQ(datagram.rfind("!AIVDM,1,1,,A,1", 0), 0u) << datagram;
    stop();
    EXPECT_EQ(status(), "Closed");
}

TEST_F(SoundInput, ChannelChoiceShowsItsTextAsTheStatus) {
    const std::string wave = longNoise();
    RecordingInput input(wave);
    struct Case {
        std::uint32_t port;
        std::string text;
    };
    for (const Case& c : {Case{13, "Right"}, Case{1, "Mono"}, Case{2, "Left"}, Case{0, "Stereo"}, Case{14, "Stereo"}}) {
        configure(TfrmMain::modeSound, "SOUND_CONFIG", "WAVE_MAPPER", c.port, destination(receiver.port()));
        start();
        EXPECT_TRUE(waitForStatus(c.text)) << c.port << ": " << status();
        stop();
        EXPECT_EQ(status(), "Closed");
    }
}

TEST_F(SoundInput, HiddenLevelsLeaveTheBarsAlone) {
    RecordingInput input(longNoise());
    configure(TfrmMain::modeSound, "SOUND_CONFIG", "WAVE_MAPPER", 2, destination(receiver.port()));
    start();
    ASSERT_TRUE(waitForStatus("Left"));
    serveFor(200);
    EXPECT_EQ(window.pbarLeft->Percent(), 0);
    EXPECT_EQ(window.pbarLeft->BarColor(), clHighlight);
    stop();
}

TEST_F(SoundInput, StopEndsALongRecordingPromptly) {
    RecordingInput input(longNoise());
    configure(TfrmMain::modeSound, "SOUND_CONFIG", "WAVE_MAPPER", 10, destination(receiver.port()));
    start();
    ASSERT_TRUE(serveUntil([&] { return window.pbarLeft->Percent() > 0; }));
    EXPECT_EQ(window.pbarLeft->BarColor(), clRed);
    const auto before = std::chrono::steady_clock::now();
    stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_EQ(status(), "Closed");
    EXPECT_EQ(window.pbarLeft->Percent(), 0);
    EXPECT_EQ(window.lblVDMcount->value(), 0u);
}

TEST_F(SoundInput, LevelBarsShowTheIntegerPartOfTheLevelAndRedOnlyWhenClipping) {
    // Left peaks at 99.9 % of full scale, right reaches it; a minute of each.
    std::vector<std::int16_t> left(48000 * 60), right(48000 * 60);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = static_cast<std::int16_t>(i % 8 < 4 ? 32735 : -32735);
        right[i] = static_cast<std::int16_t>(i % 8 < 4 ? 32767 : -32000);
    }
    writeWave(folder.file("levels.wav"), 48000, left, &right);
    RecordingInput input(folder.file("levels.wav"));
    configure(TfrmMain::modeSound, "SOUND_CONFIG", "WAVE_MAPPER", 10, destination(receiver.port()));
    start();
    ASSERT_TRUE(serveUntil([&] { return window.pbarLeft->Percent() > 0 && window.pbarRight->Percent() > 0; }));
    EXPECT_EQ(window.pbarLeft->Percent(), 99);
    EXPECT_EQ(window.pbarLeft->BarColor(), clHighlight);
    EXPECT_EQ(window.pbarRight->Percent(), 100);
    EXPECT_EQ(window.pbarRight->BarColor(), clRed);
    stop();
    EXPECT_EQ(window.pbarLeft->Percent(), 0);
    EXPECT_EQ(window.pbarRight->Percent(), 0);
}

TEST_F(SoundInput, ACaptureThatFailsMidRunShowsTheLibrarysReasonAndWaitsForStop) {
    // A recording whose header promises more sound than the file holds fails where it ends, as a
    // device that goes away does; the messages before the failure still take the road.
    const std::string wave = record({road_test::positionReport(211000001), road_test::positionReport(211000002)});
    std::filesystem::resize_file(wave, std::filesystem::file_size(wave) - 4800);
    RecordingInput input(wave);
    configure(TfrmMain::modeSound, "SOUND_CONFIG", "WAVE_MAPPER", 2, destination(receiver.port()));
    start();
    ASSERT_TRUE(serveUntil([&] { return status().find("ends before the end of its sound data") != std::string::npos; }))
        << status();
    EXPECT_EQ(window.lblVDMcount->value(), 2u);
    EXPECT_TRUE(window.receiveThread->Active());
    stop();
    EXPECT_EQ(status(), "Closed");
}

TEST_F(SoundInput, ARecordingThatEndsLeavesTheChannelAsTheStatus) {
    RecordingInput input(record({road_test::positionReport(211000001)}));
    configure(TfrmMain::modeSound, "SOUND_CONFIG", "WAVE_MAPPER", 1, destination(receiver.port()));
    start();
    ASSERT_TRUE(serveUntil([&] { return window.lblVDMcount->value() == 1; }));
    serveFor(200);
    EXPECT_EQ(status(), "Mono");
    stop();
    EXPECT_EQ(status(), "Closed");
}

// Without windows the operator reads standard error: the library's reason for a decoder that
// cannot open, and for a capture that fails, is printed there with its time at each Start.
TEST_F(SoundInput, ASoundInputThatFailsIsPrintedWithItsTimeAtEachStart) {
    const std::string cutShort = record({road_test::positionReport(211000001)});
    std::filesystem::resize_file(cutShort, std::filesystem::file_size(cutShort) - 4800);
    struct Case {
        const char* what;
        std::string recording;
        const char* reason; // a part of the status shown
    };
    const Case cases[] = {
        {"missing recording", folder.file("missing.wav"), "Cannot open"},
        {"missing recording again", folder.file("missing.wav"), "Cannot open"},
        {"recording cut short", cutShort, "ends before the end of its sound data"},
    };
    testing_support::StandardErrorCapture standardError;
    configure(TfrmMain::modeSound, "SOUND_CONFIG", "WAVE_MAPPER", 0, destination(receiver.port()));
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        RecordingInput input(c.recording);
        start();
        ASSERT_TRUE(serveUntil([&] { return status().find(c.reason) != std::string::npos; }))
            << c.what << ": " << status();
        serveFor(20);
        expected.push_back(testing_support::localTimeText(clock->wallTime()) + " " + status());
        EXPECT_EQ(standardError.timedLines(), expected) << c.what;
        stop();
    }
}

TEST_F(SoundInput, ADecoderThatCannotOpenShowsTheLibrarysReasonAndWaitsForStop) {
    RecordingInput input(folder.file("missing.wav"));
    configure(TfrmMain::modeSound, "SOUND_CONFIG", "WAVE_MAPPER", 0, destination(receiver.port()));
    start();
    ASSERT_TRUE(serveUntil([&] { return status().rfind("Cannot open", 0) == 0; })) << status();
    EXPECT_TRUE(window.receiveThread->Active());
    stop();
    EXPECT_EQ(status(), "Closed");
}

} // namespace
