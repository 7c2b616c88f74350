// The test-side transmitter checked by a receiver nobody here wrote: gnuais must decode its audio
// to exactly the messages put in, and so must ours. Without gnuais (it is in
// deps/debian-packages.txt) these tests fail: they are what keeps the transmitter honest.

#include "tests/sonavel/GmskModulator.h"
#include "tests/sonavel/Receivers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace sonavel_test;

namespace {

struct Message {
    const char* what;
    std::string payload;
    int fillBits;
};

// Messages of several types as receivers report them, the two-slot static report among them.
const std::vector<Message> messages = {
    {"type 1 position report", "15M67FC000G?ufbE`FepT@3n00Sa", 0},
    {"type 5 static and voyage data, two slots", "55P5TL01VIaAL@7WKO@mBplU@<PDhh000000001S;AJ::4A80?4i@E531@0000000000000", 2},
    // 416 bits: the last byte of the destination and the spare bits left out, as some
    // transmitters send it.
    {"slightly short type 5", "55P5TL01VIaAL@7WKO@mBplU@<PDhh000000001S;AJ::4A80?4i@E531@000000000000", 4},
    {"type 18 class B position report", "B3KrPu@04@;BI47s9G2VkwS5l7@L", 0},
    {"type 24 static data, part A", "H42O55i18tMET00000000000000", 2},
    {"type 4 base station report", "403OviQuMGCqWrRO9>E6fE700@GO", 0},
    {"type 8 binary broadcast", "85Mwp`1Kf3aCnsNvBWLi=wQuNhA5t43N`5nCuI=p<IBfVqnMgPGs", 0},
};

struct TransmitterCase {
    const char* name;
    Transmitter transmitter;
};

class PeerDecoder : public ::testing::TestWithParam<TransmitterCase> {};

TEST_P(PeerDecoder, BothReceiversDecodeTheTransmittersAudioToTheMessagesPutIn) {
    // Each message three times over: the peer now and then misses one at the edge of its
    // buffers, but not all three.
    constexpr int repeats = 3;
    DiscriminatorAudio audio(Receiver{48000, 30, 0.3, 0, 0, 21});
    audio.addNoise(0.5);
    std::vector<std::string> sent;
    for (int round = 0; round < repeats; ++round)
        for (const Message& message : messages) {
            audio.addNoise(0.15);
            audio.addTransmission(airBits(payloadBits(message.payload, message.fillBits)), GetParam().transmitter);
            sent.push_back(message.payload);
        }
    audio.addNoise(0.5);

    const ScratchFolder folder;
    const ReceiverResult peer = runPeerReceiver(audio.samples(), folder.path());
    ASSERT_TRUE(peer.error.empty()) << peer.error;
    const std::vector<std::string> peerPayloads = joinedPayloads(peer.sentences);
    // Nothing but the messages put in, and each of them.
    for (const std::string& payload : peerPayloads)
        EXPECT_NE(std::find(sent.begin(), sent.end(), payload), sent.end()) << "the peer decoded " << payload;
    for (const Message& message : messages)
        EXPECT_NE(std::find(peerPayloads.begin(), peerPayloads.end(), message.payload), peerPayloads.end())
            << "the peer missed the " << message.what;

    // Ours: every transmission, once, in order.
    const ReceiverResult ours = runOurReceiver(audio.samples(), 48000, folder.path());
    ASSERT_EQ(ours.error, "");
    for (const std::string& sentence : ours.sentences)
        EXPECT_TRUE(checksumValid(sentence)) << sentence;
    EXPECT_EQ(joinedPayloads(ours.sentences), sent);
}

INSTANTIATE_TEST_SUITE_P(Transmitters, PeerDecoder,
                         ::testing::Values(TransmitterCase{"BT04", {0.4, 0}}, TransmitterCase{"BT03", {0.3, 0}},
                                           TransmitterCase{"Above500Hz", {0.4, 500}},
                                           TransmitterCase{"Below500Hz", {0.4, -500}}),
                         [](const ::testing::TestParamInfo<TransmitterCase>& info) { return std::string(info.param.name); });

} // namespace
