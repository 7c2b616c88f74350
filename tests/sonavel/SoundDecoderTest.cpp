// The sound decoder through its C interface, fed with recordings made by the test-side GMSK
// transmitter.

#include "sonavel/sonavel.h"
#include "tests/sonavel/GmskModulator.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace sonavel_test;
using namespace std::string_literals;

namespace {

const std::string positionPayload = "15M67FC000G?ufbE`FepT@3n00Sa";
const std::string positionSentence = "!AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0*5F\r\n";
// The 16 bytes of a format chunk, as worked out from the layout: encoding 1 (PCM), 1 channel,
// 48000 samples a second (0xBB80), 96000 bytes a second (0x17700), 2 bytes a frame, 16 bits.
const std::string mono48kFormat = "\x01\x00\x01\x00\x80\xbb\x00\x00\x00\x77\x01\x00\x02\x00\x10\x00"s;
const std::string staticPayload = "55P5TL01VIaAL@7WKO@mBplU@<PDhh000000001S;AJ::4A80?4i@E53" "1@0000000000000";

struct Level {
    float level;
    std::int32_t channel;
    bool clipping;
};

std::vector<std::string> received;
std::vector<Level> levels;
std::int32_t stopFlag = 0;
int stopAfterSentences = -1;

void onSentence(char* sentence, std::int32_t length) {
    received.emplace_back(sentence, static_cast<std::size_t>(length));
    if (stopAfterSentences > 0 && static_cast<int>(received.size()) >= stopAfterSentences)
        stopFlag = 1;
}

void onLevel(float level, std::int32_t channel, std::uint8_t clipping) {
    levels.push_back({level, channel, clipping != 0});
}

class SoundDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("sonavel-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        received.clear();
        levels.clear();
        stopFlag = 0;
        stopAfterSentences = -1;
    }
    void TearDown() override {
        freeSoundDecoder();
        ::unsetenv("SONAVEL_INPUT");
        on_nmea_sentence_received = nullptr;
        on_sound_level_changed = nullptr;
        std::filesystem::remove_all(folder);
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    // Decodes a recording with the given channel code; the sentences land in `received`.
    void decode(const std::string& wave, std::int32_t channelCode = 1) {
        ::setenv("SONAVEL_INPUT", wave.c_str(), 1);
        ASSERT_NE(initSoundDecoder(channelCode, 0, 0, -1), 0) << errorSoundDecoder;
        on_nmea_sentence_received = onSentence;
        on_sound_level_changed = onLevel;
        runSoundDecoder(&stopFlag);
    }

    // One recording of `messages` (payload, fill bits), each after 0.2 s of receiver noise.
    static DiscriminatorAudio transmit(const std::vector<std::pair<std::string, int>>& messages, double rate = 48000,
                                       double ebN0 = 30, double dc = 0.0, std::uint32_t seed = 7) {
        DiscriminatorAudio audio(rate, ebN0, 0.3, seed, dc);
        for (const auto& [payload, fill] : messages) {
            audio.addNoise(0.2);
            audio.addTransmission(airBits(payloadBits(payload, fill)));
        }
        audio.addNoise(0.2);
        return audio;
    }

    std::filesystem::path folder;
};

struct RecordingCase {
    double sampleRate;
    double dcOffset;
};

class SoundDecoderRates : public SoundDecoderTest, public ::testing::WithParamInterface<RecordingCase> {};

TEST_P(SoundDecoderRates, DecodesPositionAndStaticReportsToExactSentences) {
    const DiscriminatorAudio audio =
        transmit({{positionPayload, 0}, {staticPayload, 2}}, GetParam().sampleRate, 30, GetParam().dcOffset);
    writeWave(path("in.wav"), audio.sampleRate(), audio.samples());
    decode(path("in.wav"));

    // The static report's 71 characters split at 60, with the first sequential id and its two
    // fill bits on the last sentence.
    const std::vector<std::string> expected = {
        positionSentence,
        "!AIVDM,2,1,0,A,55P5TL01VIaAL@7WKO@mBplU@<PDhh000000001S;AJ::4A80?4i@E531@00,0*",
        "!AIVDM,2,2,0,A,00000000000,2*",
    };
    ASSERT_EQ(received.size(), expected.size());
    EXPECT_EQ(received[0], expected[0]);
    for (std::size_t i = 1; i < expected.size(); ++i)
        EXPECT_EQ(received[i].substr(0, received[i].size() - 4), expected[i]);
    for (const std::string& sentence : received)
        EXPECT_TRUE(checksumValid(sentence)) << sentence;
}

INSTANTIATE_TEST_SUITE_P(SampleRates, SoundDecoderRates,
                         ::testing::Values(RecordingCase{48000, 0.0}, RecordingCase{44100, 0.0},
                                           RecordingCase{22050, 0.0}, RecordingCase{384000, 0.0},
                                           RecordingCase{48000, 0.05},
                                           RecordingCase{48000, -0.1}),
                         [](const ::testing::TestParamInfo<RecordingCase>& info) {
                             return std::to_string(static_cast<int>(info.param.sampleRate)) + "Hz_dc" +
                                    std::to_string(static_cast<int>(info.param.dcOffset * 100 + 100));
                         });

TEST_F(SoundDecoderTest, SentencesSplitAfterSixtyCharactersWithSequentialIds) {
    // A binary broadcast of exactly 60 characters fits one sentence; 46 bytes (61 characters and
    // 2 bits) need a second with the fill bits; eleven of those take the ids 0 to 9, then 0 again.
    const std::string sixty = "8" + std::string(59, 'w');
    const std::string longer = "8" + std::string(60, 'w') + "P";
    std::vector<std::pair<std::string, int>> messages = {{sixty, 0}};
    for (int i = 0; i < 11; ++i)
        messages.emplace_back(longer, 4);
    const DiscriminatorAudio audio = transmit(messages);
    writeWave(path("in.wav"), audio.sampleRate(), audio.samples());
    decode(path("in.wav"));
    ASSERT_EQ(received.size(), 1u + 2u * 11u);
    EXPECT_EQ(received[0].substr(0, received[0].size() - 5), "!AIVDM,1,1,,A," + sixty + ",0");
    for (int i = 0; i < 11; ++i) {
        const std::string id = std::to_string(i % 10);
        const std::string& first = received[1 + 2 * i];
        const std::string& second = received[2 + 2 * i];
        EXPECT_EQ(first.substr(0, first.size() - 5), "!AIVDM,2,1," + id + ",A," + longer.substr(0, 60) + ",0");
        EXPECT_EQ(second.substr(0, second.size() - 5), "!AIVDM,2,2," + id + ",A," + longer.substr(60) + ",4");
    }
    for (const std::string& sentence : received)
        EXPECT_TRUE(checksumValid(sentence)) << sentence;
}

TEST_F(SoundDecoderTest, TransmittersOffTheReceiversFrequencyAreDecodedEach) {
    // Offsets up to 0.15 of the deviation (360 Hz) in turn, each packet alone between noise.
    DiscriminatorAudio audio(48000, 30, 0.3, 9);
    const std::vector<double> offsets = {0.15, -0.15, 0.1, -0.1, 0.0, -0.15, 0.15};
    for (double offset : offsets) {
        audio.addNoise(0.2);
        audio.addTransmission(airBits(payloadBits(positionPayload, 0)), Transmitter{0.4, offset * 2400.0});
    }
    audio.addNoise(0.1);
    writeWave(path("offsets.wav"), 48000, audio.samples());
    decode(path("offsets.wav"));
    ASSERT_EQ(received.size(), offsets.size());
    for (const std::string& sentence : received)
        EXPECT_EQ(sentence, positionSentence);
}

TEST_F(SoundDecoderTest, StereoChannelsCarryRadioChannelsAAndB) {
    const DiscriminatorAudio left = transmit({{positionPayload, 0}}, 48000, 30, 0, 1);
    DiscriminatorAudio right(48000, 30, 0.3, 2);
    right.addNoise(0.35);
    right.addTransmission(airBits(payloadBits(staticPayload, 2)));
    right.addNoise(left.samples().size() / 48000.0 - 0.35 - 0.0);
    std::vector<std::int16_t> rightSamples = right.samples();
    rightSamples.resize(left.samples().size(), 0);
    writeWave(path("stereo.wav"), 48000, left.samples(), &rightSamples);

    struct Case {
        std::int32_t code;
        std::vector<std::string> prefixes;
    };
    for (const Case& c : {Case{1, {"!AIVDM,1,1,,A,15M", "!AIVDM,2,1,0,B,55P", "!AIVDM,2,2,0,B,"}},
                          Case{2, {"!AIVDM,1,1,,A,15M"}},
                          Case{3, {"!AIVDM,2,1,0,B,55P", "!AIVDM,2,2,0,B,"}}}) {
        received.clear();
        decode(path("stereo.wav"), c.code);
        ASSERT_EQ(received.size(), c.prefixes.size()) << "channel code " << c.code;
        for (std::size_t i = 0; i < received.size(); ++i)
            EXPECT_EQ(received[i].rfind(c.prefixes[i], 0), 0u) << received[i];
        freeSoundDecoder();
    }
}

TEST_F(SoundDecoderTest, MonoChoiceOfAStereoRecordingDecodesTheMixAsChannelA) {
    const DiscriminatorAudio audio = transmit({{positionPayload, 0}});
    writeWave(path("stereo.wav"), 48000, audio.samples(), &audio.samples());
    decode(path("stereo.wav"), 0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], positionSentence);
}

std::string gpsdecodeOf(const std::string& sentencesFile) {
    std::string output;
    FILE* pipe = ::popen(("gpsdecode -u -j < '" + sentencesFile + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    ::pclose(pipe);
    return output;
}

TEST_F(SoundDecoderTest, AnIndependentAisDecoderReadsTheSentencesAsTheOriginals) {
    ASSERT_EQ(std::system("command -v gpsdecode >/dev/null 2>&1"), 0)
        << "gpsdecode is not installed: this test needs the Debian package gpsd-clients";
    const DiscriminatorAudio audio = transmit({{positionPayload, 0}, {staticPayload, 2}});
    writeWave(path("in.wav"), 48000, audio.samples());
    decode(path("in.wav"));
    ASSERT_EQ(received.size(), 3u);

    std::ofstream(path("decoded.nmea")) << received[0] << received[1] << received[2];
    std::ofstream(path("original.nmea"))
        << positionSentence << "!AIVDM,2,1,3,B,55P5TL01VIaAL@7WKO@mBplU@<PDhh000000001S;AJ::4A80?4i@E53,0*3E\r\n"
        << "!AIVDM,2,2,3,B,1@0000000000000,2*55\r\n";
    const std::string decoded = gpsdecodeOf(path("decoded.nmea"));
    const std::string original = gpsdecodeOf(path("original.nmea"));
    EXPECT_NE(decoded.find("\"type\":1"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("\"type\":5"), std::string::npos) << decoded;
    // The radio channel is no field of the decoded messages: both readings agree line by line.
    std::istringstream decodedLines(decoded), originalLines(original);
    std::string d, o;
    int compared = 0;
    while (std::getline(decodedLines, d) && std::getline(originalLines, o)) {
        ++compared;
        EXPECT_EQ(d, o);
    }
    EXPECT_EQ(compared, 2);
}

TEST_F(SoundDecoderTest, ReceiverNoiseAloneGivesNoSentencesAndLoudLevels) {
    DiscriminatorAudio audio(48000, 30, 0.3, 11);
    audio.addNoise(20.0);
    writeWave(path("noise.wav"), 48000, audio.samples());
    decode(path("noise.wav"));
    EXPECT_TRUE(received.empty()) << received.front();
    // A level every 0.1 s of audio: unsquelched discriminator noise reaches full scale.
    ASSERT_GE(levels.size(), 199u);
    EXPECT_LE(levels.size(), 201u);
    EXPECT_EQ(levels[0].channel, 0);
    EXPECT_TRUE(levels[0].clipping);
    EXPECT_GT(levels[0].level, 99.0f);
}

TEST_F(SoundDecoderTest, LevelsFollowEachStereoSideAndShowClippingOnlyWhenReached) {
    std::vector<std::int16_t> left(4800, 0), right(4800, 0);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = static_cast<std::int16_t>(i % 2 ? 16384 : -16384);
        right[i] = static_cast<std::int16_t>(i % 2 ? 32767 : -3000);
    }
    writeWave(path("levels.wav"), 48000, left, &right);
    decode(path("levels.wav"), 1);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].channel, 0);
    EXPECT_NEAR(levels[0].level, 50.0f, 0.01f);
    EXPECT_FALSE(levels[0].clipping);
    EXPECT_EQ(levels[1].channel, 1);
    EXPECT_TRUE(levels[1].clipping);
    EXPECT_FLOAT_EQ(levels[1].level, 100.0f);
}

TEST_F(SoundDecoderTest, WithoutLevelCallbackNothingIsReported) {
    const DiscriminatorAudio audio = transmit({{positionPayload, 0}});
    writeWave(path("in.wav"), 48000, audio.samples());
    ::setenv("SONAVEL_INPUT", path("in.wav").c_str(), 1);
    ASSERT_NE(initSoundDecoder(1, 0, 0, -1), 0);
    on_nmea_sentence_received = onSentence;
    runSoundDecoder(&stopFlag);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_TRUE(levels.empty());
}

TEST_F(SoundDecoderTest, StopFlagEndsTheRunWithinOneReadOfAudio) {
    // Two messages a second apart: the flag set at the first ends the run long before the second.
    DiscriminatorAudio audio(48000, 30, 0.3, 3);
    audio.addNoise(0.1);
    audio.addTransmission(airBits(payloadBits(positionPayload, 0)));
    audio.addNoise(1.0);
    audio.addTransmission(airBits(payloadBits(positionPayload, 0)));
    writeWave(path("in.wav"), 48000, audio.samples());
    stopAfterSentences = 1;
    decode(path("in.wav"));
    EXPECT_EQ(received.size(), 1u);
    // 0.1 s levels: the run ended within 0.1 s of audio after the message.
    EXPECT_LE(levels.size(), 3u);

    received.clear();
    freeSoundDecoder();
    stopFlag = 1;
    stopAfterSentences = -1;
    decode(path("in.wav"));
    EXPECT_TRUE(received.empty());
}

TEST_F(SoundDecoderTest, ARecordingCutShortEndsTheRunWithItsReasonAfterTheMessagesBeforeTheCut) {
    // The data chunk's size is the little-endian word at byte 40 of the file the test writes.
    struct Case {
        const char* name;
        bool cutShort;           // 0.1 s of the trailing noise missing from the file
        std::uint32_t dataSize;  // written over the header's; 0: left as it is
        const char* reason;      // "" for a clean end
    };
    const DiscriminatorAudio audio = transmit({{positionPayload, 0}, {staticPayload, 2}});
    for (const Case& c : {Case{"cut short", true, 0, "ends before the end of its sound data"},
                          Case{"streamed, length unknown", false, 0xFFFFFFFFu, ""},
                          Case{"streamed and cut", true, 0xFFFFFFFFu, ""}}) {
        SCOPED_TRACE(c.name);
        writeWave(path("in.wav"), 48000, audio.samples());
        if (c.cutShort)
            std::filesystem::resize_file(path("in.wav"), std::filesystem::file_size(path("in.wav")) - 9600);
        if (c.dataSize) {
            std::fstream file(path("in.wav"), std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(40);
            for (int i = 0; i < 4; ++i)
                file.put(static_cast<char>((c.dataSize >> (8 * i)) & 0xFF));
        }
        received.clear();
        decode(path("in.wav"));
        if (*c.reason) {
            EXPECT_NE(std::string(errorSoundDecoder).find(c.reason), std::string::npos) << errorSoundDecoder;
        } else {
            EXPECT_STREQ(errorSoundDecoder, "");
        }
        ASSERT_EQ(received.size(), 3u);
        EXPECT_EQ(received[0], positionSentence);
        freeSoundDecoder();
    }
}

TEST_F(SoundDecoderTest, UnreadableRecordingsFailTheOpeningWithAReason) {
    std::ofstream(path("text.wav")) << "not a recording";
    struct Case {
        std::string file;
        std::string reason;
    };
    for (const Case& c : {Case{path("missing.wav"), "Cannot open " + path("missing.wav") + ": " + std::strerror(ENOENT)},
                          Case{path("text.wav"), "not a WAV file"}}) {
        ::setenv("SONAVEL_INPUT", c.file.c_str(), 1);
        EXPECT_EQ(initSoundDecoder(1, 0, 0, -1), 0);
        EXPECT_NE(std::string(errorSoundDecoder).find(c.reason), std::string::npos) << errorSoundDecoder;
        freeSoundDecoder();
    }
    // Running without an open decoder returns at once.
    runSoundDecoder(&stopFlag);
    EXPECT_TRUE(received.empty());
}

std::string little32(std::uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

TEST_F(SoundDecoderTest, HeadersOfTheShapesWritersUseAreReadUpToTheirSound) {
    // Each header is written out by hand before the samples of one transmission: "RIFF", the size
    // of what follows, "WAVE", then chunks of a four-character name, a 32-bit size, the body and
    // a pad byte after a body of odd size.
    const DiscriminatorAudio audio = transmit({{positionPayload, 0}});
    std::string samples;
    for (const std::int16_t sample : audio.samples())
        samples += {static_cast<char>(sample), static_cast<char>(static_cast<std::uint16_t>(sample) >> 8)};
    const std::string format = "fmt \x10\x00\x00\x00"s + mono48kFormat;
    struct Case {
        const char* name;
        std::string chunks; // before the data chunk
    };
    const Case cases[] = {
        {"a list chunk of 17 bytes and its pad byte, the format, a fact chunk",
         "LIST\x11\x00\x00\x00INFOINAM\x05\x00\x00\x00" "buoy\x00" "\x00"s + format + "fact\x04\x00\x00\x00"s +
             little32(static_cast<std::uint32_t>(audio.samples().size()))},
        {"a format of 18 bytes, its extra-size field 0", "fmt \x12\x00\x00\x00"s + mono48kFormat + "\x00\x00"s},
        {"a format of 17 bytes and its pad byte", "fmt \x11\x00\x00\x00"s + mono48kFormat + "\x00" "\x00"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = "WAVE" + c.chunks + "data" + little32(static_cast<std::uint32_t>(samples.size())) + samples;
        std::ofstream(path("in.wav"), std::ios::binary) << "RIFF" << little32(static_cast<std::uint32_t>(body.size())) << body;
        received.clear();
        decode(path("in.wav"));
        EXPECT_STREQ(errorSoundDecoder, "");
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], positionSentence);
        freeSoundDecoder();
    }
}

// The highest resident size since the last reset, in kilobytes (VmHWM of the process's status).
// The reset brings it down to the present size, so that a peak an earlier test reached cannot
// hide one reached here (the lifetime peak of getrusage would). Where the kernel refuses the
// reset, the bound is only weaker.
void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
long peakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// The processor time of the process: unlike the wall clock, not stretched by a loaded machine.
double processorSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

TEST_F(SoundDecoderTest, HeadersThatDoNotFitTheirFileAreRefusedAtOnceInLittleMemory) {
    // Each written out by hand from the layout (see above); each is read from a file, whose size
    // is known, and from a pipe, whose size is not.
    struct Case {
        const char* name;
        std::string bytes;
        const char* fileReason;
        const char* pipeReason;
    };
    const Case cases[] = {
        {"36 bytes: a format chunk declaring 4 GB", "RIFF\x1c\x00\x00\x00WAVEfmt \xf0\xff\xff\xff"s + mono48kFormat,
         "has a \"fmt \" chunk of 4294967280 bytes, more than the 16 bytes left in the file",
         "has a format chunk of 4294967280 bytes, where a format takes 16 to 65553"},
        // With its pad byte, a skip of 0xFFFFFFFF bytes is 0 in 32 bits: what follows in the chunk
        // would be read as chunks, a good format and data here.
        {"a list chunk of 0xFFFFFFFF bytes",
         "RIFF\x30\x00\x00\x00WAVELIST\xff\xff\xff\xff" "fmt \x10\x00\x00\x00"s + mono48kFormat +
             "data\x04\x00\x00\x00\x10\x00\xf0\xff"s,
         "has a \"LIST\" chunk of 4294967295 bytes, more than the 36 bytes left in the file", "holds no sound data"},
        // Bytes a second: the rate times 2, in 32 bits.
        {"a sample rate of 0xFFFFFFFF Hz",
         "RIFF\xb4\x01\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\xff\xff\xff\xff\xfe\xff\xff\xff\x02\x00\x10\x00"
         "data\x90\x01\x00\x00"s + std::string(400, '\0'),
         "has a sample rate of 4294967295 Hz, where 20 to 384 kHz is read", "has a sample rate of 4294967295 Hz"},
        // 384001 is 0x5DC01; 768002 bytes a second, 0xBB802.
        {"a sample rate of 384001 Hz",
         "RIFF\x28\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x01\xdc\x05\x00\x02\xb8\x0b\x00\x02\x00\x10\x00"
         "data\x04\x00\x00\x00\x10\x00\xf0\xff"s,
         "has a sample rate of 384001 Hz", "has a sample rate of 384001 Hz"},
    };
    const std::string fifo = path("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const Case& c : cases) {
        for (const bool throughPipe : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (throughPipe ? ", through a pipe" : ", from a file"));
            std::thread writer;
            if (throughPipe) {
                // Opening either end of a pipe waits for the other.
                writer = std::thread([&] { std::ofstream(fifo, std::ios::binary) << c.bytes; });
                ::setenv("SONAVEL_INPUT", fifo.c_str(), 1);
            } else {
                std::ofstream(path("in.wav"), std::ios::binary) << c.bytes;
                ::setenv("SONAVEL_INPUT", path("in.wav").c_str(), 1);
            }
            resetPeakResident();
            const long peakBefore = peakResidentKilobytes();
            const double started = processorSeconds();
            const std::int32_t opened = initSoundDecoder(1, 0, 0, -1);
            const double spent = processorSeconds() - started;
            if (writer.joinable())
                writer.join();
            EXPECT_EQ(opened, 0);
            EXPECT_NE(std::string(errorSoundDecoder).find(throughPipe ? c.pipeReason : c.fileReason), std::string::npos)
                << errorSoundDecoder;
            EXPECT_LT(spent, 1.0);
            EXPECT_LT(peakResidentKilobytes() - peakBefore, 64 * 1024);
            freeSoundDecoder();
        }
    }
}

TEST_F(SoundDecoderTest, AMissingCaptureDeviceFailsTheOpeningWithAReason) {
    ::unsetenv("SONAVEL_INPUT");
    EXPECT_EQ(initSoundDecoder(1, 0, 0, 999), 0);
    EXPECT_STRNE(errorSoundDecoder, "");
}

} // namespace
