// The program end to end on a small recorded corpus: two destinations with their own forwarding
// rules, and the KML document the station publishes over HTTP.

#include "tests/core/aisparser/AisSentenceWriter.h"
#include "tests/program/ProgramSupport.h"

#include <gtest/gtest.h>

#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace program_test;
using namespace std::string_literals;
using aistest::MessageBits;

constexpr std::uint32_t firstVessel = 211000001;  // type 1 only
constexpr std::uint32_t secondVessel = 211000002; // type 3, then its type 5, then a type 1
constexpr std::uint32_t thirdVessel = 211000003;  // type 5 before any position, then type 18

// Position (1/10000 minute) and course (1/10 degree) of each vessel.
struct Track {
    std::uint32_t mmsi;
    std::int32_t latitude;
    std::int32_t longitude;
    std::uint32_t course;
};
const Track firstTrack{firstVessel, 36000000, 14940000, 900};
const Track secondTrack{secondVessel, 35970000, 14970000, 1805};
const Track thirdTrack{thirdVessel, -20100000, -3030000, 2700};

std::string classAPosition(const Track& track, int type) {
    MessageBits m;
    m.put(static_cast<std::uint64_t>(type), 6).put(0, 2).put(track.mmsi, 30).put(0, 4).putSigned(0, 8).put(123, 10);
    m.put(1, 1).putSigned(track.longitude, 28).putSigned(track.latitude, 27).put(track.course, 12).put(90, 9);
    m.put(30, 6);
    m.put(0, 168 - m.size());
    return aistest::toSentence(m.bits());
}

std::string classBPosition(const Track& track) {
    MessageBits m;
    m.put(18, 6).put(0, 2).put(track.mmsi, 30).put(0, 8).put(55, 10).put(1, 1);
    m.putSigned(track.longitude, 28).putSigned(track.latitude, 27).put(track.course, 12).put(511, 9).put(30, 6);
    m.put(0, 168 - m.size());
    return aistest::toSentence(m.bits(), "B");
}

// Type 5 in two fragments; the name is padded to its 20 characters with "@".
std::vector<std::string> staticVoyage(std::uint32_t mmsi, const std::string& name, const std::string& sequence) {
    MessageBits m;
    m.put(5, 6).put(0, 2).put(mmsi, 30).put(0, 2).put(9123456, 30).putText("CALL", 7).putText(name, 20);
    m.put(70, 8).put(100, 9).put(20, 9).put(5, 6).put(5, 6).put(1, 4).put(0, 20).put(80, 8);
    m.putText("HARBOUR", 20).put(0, 1).put(0, 1);
    return aistest::toEvenSentences(m.bits(), 2, sequence, "A");
}

std::string lines(const std::vector<std::string>& sentences) {
    std::string text;
    for (const std::string& sentence : sentences)
        text += sentence + "\r\n";
    return text;
}

// The corpus in the order it is sent, one sentence per datagram, and the datagrams each
// destination must receive for it.
struct Corpus {
    std::vector<std::string> datagramsSent;
    std::vector<std::string> toUnfiltered;
    std::vector<std::string> toTypeOneOnly;
    int messages = 0;
    int typeOne = 0, typeThree = 0, typeFive = 0, typeEighteen = 0;
};

Corpus makeCorpus() {
    Corpus corpus;
    const std::string first = classAPosition(firstTrack, 1) + "\r\n";
    const std::vector<std::string> earlyStatic = staticVoyage(thirdVessel, "EARLY BIRD", "1");
    const std::string secondPosition = classAPosition(secondTrack, 3) + "\r\n";
    const std::vector<std::string> secondStatic = staticVoyage(secondVessel, "NORTHERN STAR", "2");
    const std::string third = classBPosition(thirdTrack) + "\r\n";
    const std::string other =
        aistest::withChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", '$') + "\r\n";
    Track secondMoved = secondTrack;
    secondMoved.latitude += 600;
    const std::string secondAgain = classAPosition(secondMoved, 1) + "\r\n";

    corpus.datagramsSent = {first,
                            earlyStatic[0] + "\r\n",
                            earlyStatic[1] + "\r\n",
                            secondPosition,
                            secondStatic[0] + "\r\n",
                            secondStatic[1] + "\r\n",
                            third,
                            other,
                            secondAgain};
    // A type 5 goes out only once a position of its vessel is known: the early one nowhere.
    corpus.toUnfiltered = {first, secondPosition, lines(secondStatic), third, other, secondAgain};
    // Other sentences pass every destination's filter.
    corpus.toTypeOneOnly = {first, other, secondAgain};
    corpus.messages = 6;
    corpus.typeOne = 2;
    corpus.typeThree = 1;
    corpus.typeFive = 2;
    corpus.typeEighteen = 1;
    return corpus;
}

// Collects datagrams until `count` have come, then waits a little longer for any surplus.
std::vector<std::string> receiveDatagrams(UdpSocket& socket, std::size_t count) {
    std::vector<std::string> received;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(readyWithinMs);
    while (received.size() < count && std::chrono::steady_clock::now() < limit) {
        std::string datagram = socket.receive(100);
        if (!datagram.empty())
            received.push_back(std::move(datagram));
    }
    const int quiet = testing_support::mustNotHappenWithinMs;
    for (std::string surplus = socket.receive(quiet); !surplus.empty(); surplus = socket.receive(quiet))
        received.push_back(std::move(surplus));
    return received;
}

// A station on UDP forwarding to an unfiltered destination and to one that takes type 1 only.
class StationOnUdp : public ::testing::Test {
protected:
    void startStation(const std::string& extraSettings = "") {
        inputPort_ = nettest::stationPort();
        settings_test::runSqliteTool(
            folder_.file("params.db"),
            settings_test::allTables() + "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',2,'MODE_CONFIG');\n" +
                "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," + std::to_string(inputPort_) +
                ",'UDP_CONFIG');\n" + "REPLACE INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);\n" +
                // Other sentences are forwarded too (the station's default forwards VDM only).
                "REPLACE INTO misc (NAME,VALUE) VALUES ('VDM_ONLY',0);\n" +
                "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1'," +
                std::to_string(unfiltered_.port()) + ",1,'all',0);\n" +
                "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST,MSG_FLAGS) VALUES ('127.0.0.1'," +
                std::to_string(typeOneOnly_.port()) + ",3,'type 1',0,1);\n" + extraSettings);
        program_.start();
        // Until the program listens, sentences are lost: send an other sentence, which every
        // destination receives, until it comes out at both.
        const std::string probe = aistest::withChecksum("GPZDA,201530.00,04,07,2002,00,00", '$') + "\r\n";
        ASSERT_EQ(sendUntilForwarded(sender_, inputPort_, probe, unfiltered_), probe);
        ASSERT_EQ(typeOneOnly_.receive(readyWithinMs), probe);
        while (!unfiltered_.receive(300).empty() || !typeOneOnly_.receive(0).empty()) {
        }
        while (!typeOneOnly_.receive(100).empty()) {
        }
    }
    void sendCorpus(const Corpus& corpus) {
        for (const std::string& datagram : corpus.datagramsSent) {
            sender_.send(inputPort_, datagram);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    settings_test::TemporaryFolder folder_;
    Program program_{folder_};
    UdpSocket unfiltered_;
    UdpSocket typeOneOnly_;
    UdpSocket sender_;
    std::uint16_t inputPort_ = 0;
};

TEST_F(StationOnUdp, EachDestinationReceivesWhatItsRulesLetThrough) {
    ASSERT_NO_FATAL_FAILURE(startStation());
    const Corpus corpus = makeCorpus();
    sendCorpus(corpus);

    EXPECT_EQ(receiveDatagrams(unfiltered_, corpus.toUnfiltered.size()), corpus.toUnfiltered);
    EXPECT_EQ(receiveDatagrams(typeOneOnly_, corpus.toTypeOneOnly.size()), corpus.toTypeOneOnly);

    EXPECT_EQ(program_.stopWith(SIGINT, readyWithinMs), 0);
}

std::string runCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t size; (size = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, size);
        ::pclose(pipe);
    }
    return output;
}

std::string attribute(const std::string& document, const std::string& name) {
    const std::string key = " " + name + "='";
    const std::size_t start = document.find(key);
    if (start == std::string::npos)
        return "(missing)";
    const std::size_t valueStart = start + key.size();
    return document.substr(valueStart, document.find('\'', valueStart) - valueStart);
}

// The placemark of the vessel with `mmsi`, found by its MMSI row.
std::string placemarkOf(const std::string& document, std::uint32_t mmsi) {
    const std::size_t row = document.find("<td>" + std::to_string(mmsi) + "</td>");
    if (row == std::string::npos)
        return {};
    const std::size_t start = document.rfind("<Placemark>", row);
    return document.substr(start, document.find("</Placemark>", row) - start);
}

void expectVessel(const std::string& placemark, const Track& track, const std::string& name, const char* course) {
    SCOPED_TRACE(track.mmsi);
    ASSERT_FALSE(placemark.empty());
    EXPECT_NE(placemark.find("<name>" + name + "</name>"), std::string::npos) << placemark;
    EXPECT_NE(placemark.find(std::string("<tr><td>Course</td><td>") + course), std::string::npos) << placemark;
    const std::size_t at = placemark.find("<coordinates>");
    ASSERT_NE(at, std::string::npos);
    double longitude = 0, latitude = 0;
    ASSERT_EQ(std::sscanf(placemark.c_str() + at, "<coordinates>%lf,%lf", &longitude, &latitude), 2);
    EXPECT_NEAR(latitude, track.latitude / 600000.0, 1e-5);
    EXPECT_NEAR(longitude, track.longitude / 600000.0, 1e-5);
}

TEST_F(StationOnUdp, PublishesTheDecodedVesselsAndCountersOverHttp) {
    const std::uint16_t httpPort = nettest::stationPort();
    ASSERT_NO_FATAL_FAILURE(startStation("REPLACE INTO misc (NAME,VALUE) VALUES ('HTTP_ENABLED',1);\n"
                                         "REPLACE INTO misc (NAME,VALUE) VALUES ('SHOW_VESSELS_NAME',1);\n"
                                         "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," +
                                         std::to_string(httpPort) + ",'HTTP_CONFIG');\n"));
    const Corpus corpus = makeCorpus();
    sendCorpus(corpus);
    receiveDatagrams(unfiltered_, corpus.toUnfiltered.size());

    const std::string command =
        "curl -s --max-time " + std::to_string(readyWithinMs / 1000) + " http://127.0.0.1:" + std::to_string(httpPort) +
        "/getkml.html";
    std::string document;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(readyWithinMs);
    while (std::chrono::steady_clock::now() < limit) {
        document = runCommand(command);
        if (attribute(document, "vdm") == std::to_string(corpus.messages))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(document.empty());

    EXPECT_EQ(attribute(document, "vdm"), std::to_string(corpus.messages));
    EXPECT_EQ(attribute(document, "crcerr"), "0");
    EXPECT_EQ(attribute(document, "dup"), "0");
    EXPECT_EQ(attribute(document, "chA"), std::to_string(corpus.messages - 1));
    EXPECT_EQ(attribute(document, "chB"), "1");
    EXPECT_EQ(attribute(document, "msg1"), std::to_string(corpus.typeOne));
    EXPECT_EQ(attribute(document, "msg3"), std::to_string(corpus.typeThree));
    EXPECT_EQ(attribute(document, "msg5"), std::to_string(corpus.typeFive));
    EXPECT_EQ(attribute(document, "msg18"), std::to_string(corpus.typeEighteen));
    // The probe sentences before the corpus are other sentences too: at least the corpus's one.
    EXPECT_GE(std::atoi(attribute(document, "other").c_str()), 2);

    Track secondMoved = secondTrack;
    secondMoved.latitude += 600;
    // A vessel without static data is named by its MMSI.
    expectVessel(placemarkOf(document, firstVessel), firstTrack, "211000001", "90.00");
    expectVessel(placemarkOf(document, secondVessel), secondMoved, "NORTHERN STAR", "180.50");
    // Static data of a vessel not yet listed is not kept for the position that follows.
    expectVessel(placemarkOf(document, thirdVessel), thirdTrack, "211000003", "270.00");

    const std::string file = folder_.file("served.kml");
    std::ofstream(file) << document;
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0);

    EXPECT_EQ(program_.stopWith(SIGINT, readyWithinMs), 0);
}

// Everything the station sends on a new connection to its HTTP port for `pieces`, sent one by one
// at a client's pace, until it closes the connection.
std::string converseInPieces(std::uint16_t port, const std::vector<std::string>& pieces) {
    const int fd = nettest::rawConnect(port);
    if (fd < 0)
        return {};
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    for (const std::string& piece : pieces) {
        nettest::sendText(fd, piece);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    timeval limit{testing_support::mustHappenWithin.count(), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const std::string received = nettest::receiveAll(fd, 16 << 20);
    ::close(fd);
    return received;
}

TEST_F(StationOnUdp, HttpClientSendingOddHeadsInPiecesLeavesTheStationReceivingAndServing) {
    const std::uint16_t httpPort = nettest::stationPort();
    ASSERT_NO_FATAL_FAILURE(startStation("REPLACE INTO misc (NAME,VALUE) VALUES ('HTTP_ENABLED',1);\n"
                                         "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," +
                                         std::to_string(httpPort) + ",'HTTP_CONFIG');\n"));
    const std::string get = "curl -s -i --max-time " + std::to_string(readyWithinMs / 1000) + " http://127.0.0.1:" +
                            std::to_string(httpPort) + "/";
    ASSERT_TRUE(waitUntil([&] { return runCommand(get).rfind("HTTP/1.1 200", 0) == 0; }));

    // Heads with folded lines (a line that begins with a space continues the one before), bytes
    // that are no text, a name that is no token, sent in pieces; each conversation ends with a
    // request that has the station close the connection.
    const std::string closing = "GET /0.png HTTP/1.1\r\nHost: end\r\nConnection: close\r\n\r\n";
    const std::vector<std::vector<std::string>> conversations = {
        {"GET / HTTP/1.1\r\nHost:\x01POST /e", "\x01POST /e", "\xFD", "\xBF\xEF", "?", "/ho", "st\r\n &Contene ", closing},
        {"POST / HTTP/1.1\r\nH\xEF\x8D\x83:\x01GET /e HT", "TP/1.1\r\nHost: a\r\n l\0\0"s, closing},
        {"POST / HTTP/1.1\r\nHost: lo", "calh", std::string(7, '\0'), "yyyyyyyyyyyyyyyy:yyyyy\xFE",
         "\0POST / HTTP/0.1\r\nHost: localh"s, "\xF7", "ntent-Lententngth: 5\r", "\n HT(P/1.1\xC6", closing},
    };
    for (std::size_t i = 0; i < conversations.size(); ++i) {
        const std::string received = converseInPieces(httpPort, conversations[i]);
        EXPECT_EQ(received.rfind("HTTP/1.1 ", 0), 0u) << "conversation " << i << ": " << received.substr(0, 200);
        ASSERT_TRUE(program_.running()) << "conversation " << i << " ended the station, status "
                                        << program_.endsWithin(readyWithinMs);
    }

    // Still serving: the document.
    const std::string answer = runCommand(get);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 200);
    EXPECT_NE(answer.find("<kml"), std::string::npos);
    EXPECT_NE(answer.find("</kml>"), std::string::npos);
    // Still receiving and forwarding.
    const std::string sentence = aistest::withChecksum("GPZDA,201531.00,04,07,2002,00,00", '$') + "\r\n";
    EXPECT_EQ(sendUntilForwarded(sender_, inputPort_, sentence, unfiltered_), sentence);
    EXPECT_TRUE(program_.running());
    EXPECT_EQ(program_.stopWith(SIGINT, readyWithinMs), 0);
}

} // namespace

TEST(ProgramWithHttpPortTaken, TellsThePortAndForwardsAsUsual) {
    // Another program holds the HTTP port: the station tells it and receives and forwards all the
    // same, and a signal still ends it cleanly.
    nettest::RawListener holder;
    settings_test::TemporaryFolder folder;
    Program program{folder};
    UdpSocket destination;
    UdpSocket sender;
    const std::uint16_t inputPort = nettest::stationPort();
    settings_test::runSqliteTool(
        folder.file("params.db"),
        settings_test::allTables() + "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',2,'MODE_CONFIG');\n" +
            "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," + std::to_string(inputPort) +
            ",'UDP_CONFIG');\n" + "REPLACE INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);\n" +
            "REPLACE INTO misc (NAME,VALUE) VALUES ('HTTP_ENABLED',1);\n" +
            "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," + std::to_string(holder.port()) +
            ",'HTTP_CONFIG');\n" + "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1'," +
            std::to_string(destination.port()) + ",1,'all',0);\n");
    program.start();
    // Until the program listens, sentences are lost: a message is sent until it comes out.
    const std::string message = classAPosition(firstTrack, 1) + "\r\n";
    EXPECT_EQ(sendUntilForwarded(sender, inputPort, message, destination), message);
    EXPECT_EQ(program.stopWith(SIGINT, readyWithinMs), 0);
}
