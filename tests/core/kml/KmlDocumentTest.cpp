#include "KmlTestSupport.h"

#include "core/kml.h"
#include "tests/core/aisparser/AisSentenceWriter.h"
#include "tests/core/road/Gpsdecode.h"

#include <atomic>
#include <future>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <thread>

using namespace kml_test;

namespace {

class KmlDocumentTest : public StationFixture {};

// The placemark of the vessel called `name` (by its <name> element), from "<Placemark>" on.
std::string placemarkOf(const std::string& document, const std::string& name) {
    const std::size_t nameAt = document.find("<name>" + name + "</name><styleUrl>");
    if (nameAt == std::string::npos)
        return {};
    const std::size_t start = document.rfind("<Placemark>", nameAt);
    const std::size_t end = document.find("</Placemark>", nameAt);
    return document.substr(start, end + 12 - start);
}

const std::string head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml xmlns=\"http://earth.google.com/kml/2.0\"><Document>"
    "<Data name=\"AisQuaymor\"><StationName>Quay</StationName><TimeStamp>" +
    fixedNowText + "</TimeStamp>";

} // namespace

TEST(KmlTextTest, ReplaceAllResumesAfterEachInsertedText) {
    struct Case {
        std::string text, from, to, expected;
    };
    const Case cases[] = {
        {"a&b&", "&", "&amp;", "a&amp;b&amp;"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"abcabc", "bc", "", "aa"},
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
        {"<a href='x'>", "'", "&apos;", "<a href=&apos;x&apos;>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaceAll(c.text, c.from, c.to), c.expected) << c.text << " / " << c.from;
}

TEST(KmlTextTest, XmlEscapeEscapesEachSpecialCharacterOnce) {
    EXPECT_EQ(xmlEscape("A&B"), "A&amp;B");
    EXPECT_EQ(xmlEscape("<'\"&amp;\">"), "&lt;&apos;&quot;&amp;amp;&quot;&gt;");
    EXPECT_EQ(xmlEscape("plain"), "plain");
}

TEST(KmlTextTest, StreamWritesRealNumbersWithElevenSignificantDigits) {
    TKmlStream stream(11);
    stream << 0.0 << ' ' << -4.5 << ' ' << 1.0 / 600000.0 << ' ' << 1.0 / 3.0 << ' ' << 180.0;
    EXPECT_EQ(stream.str(), "0 -4.5 1.6666666667e-06 0.33333333333 180");
    stream.clear();
    stream.fixed(53.5, 6, 9) << '|';
    stream.fixed(4.5, 6, 10) << '|';
    stream.fixed(0.125, 2) << '|';
    stream.fixed(-1.5, 1, 6);
    EXPECT_EQ(stream.str(), "53.500000|004.500000|0.12|-001.5");
}

TEST_F(KmlDocumentTest, EmptyListWithoutStationGivesHeadStylesAndNameOnly) {
    station->siteName = "Quay";
    station->lblVDMcount->add(42);
    station->lblDup->add(3);
    station->lblChannelBCount->add(7);
    station->lblM[0]->add(11);
    station->lblM[23]->add(24);
    station->lblM[24]->add(25); // type 25 is not written

    const std::string document = build(false);
    EXPECT_TRUE(wellFormed(document, folder));
    ASSERT_EQ(document.rfind(head, 0), 0u) << document.substr(0, 400);
    EXPECT_NE(document.find("<InputStatistics vdm='42' other='0' crcerr='0' dup='3' chA='0' chB='7' /><VdmStatistics "
                            "msg1='11' msg2='0' msg3='0'"),
              std::string::npos);
    EXPECT_NE(document.find("msg23='0' msg24='24' /></Data>"), std::string::npos);
    EXPECT_EQ(document.find("msg25"), std::string::npos);
    EXPECT_EQ(countOf(document, "<StyleMap id=\"ICon"), 264u);
    EXPECT_EQ(document.find("<Placemark>"), std::string::npos);
    EXPECT_EQ(document.find("StationStyle"), std::string::npos);
    const std::string tail = "</StyleMap><name>Quay</name><description>Vessels cached by Google at " + fixedNowText +
                             "</description></Document></kml>";
    ASSERT_GE(document.size(), tail.size());
    EXPECT_EQ(document.substr(document.size() - tail.size()), tail);
}

TEST_F(KmlDocumentTest, HttpStylesNameServedIconsThroughTheHost) {
    station->vesselNames = false;
    const std::string document = build(false, "ships.example:8080");
    EXPECT_NE(document.find("<StyleMap id=\"ICon123\"><Pair><key>normal</key><Style><LabelStyle><scale>0</scale>"
                            "</LabelStyle><IconStyle><Icon><href>http://ships.example:8080/123.png</href><x>33</x>"
                            "<y>0</y><w>33</w><h>33</h></Icon></IconStyle></Style></Pair><Pair><key>highlight</key>"
                            "<Style><LabelStyle><scale>1</scale></LabelStyle><IconStyle><Icon>"
                            "<href>http://ships.example:8080/123.png</href><x>33</x><y>0</y><w>33</w><h>33</h>"
                            "</Icon></IconStyle></Style></Pair></StyleMap>"),
              std::string::npos);
    // Class-major order: class 0's 32 directions first, the round icons last.
    EXPECT_LT(document.find("id=\"ICon310\""), document.find("id=\"ICon01\""));
    EXPECT_LT(document.find("id=\"ICon317\""), document.find("id=\"ICon320\""));
    EXPECT_NE(document.find("<href>http://ships.example:8080/327.png</href>"), std::string::npos);

    station->vesselNames = true;
    EXPECT_NE(build(false).find("<StyleMap id=\"ICon00\"><Pair><key>normal</key><Style><LabelStyle><scale>1</scale>"),
              std::string::npos);
}

TEST_F(KmlDocumentTest, EveryModeGivesWellFormedXml) {
    station->siteName = xmlEscape("Quay <North> & 'South'");
    addTwoVessels();
    for (const bool fileMode : {false, true}) {
        for (const bool names : {false, true}) {
            for (const bool stationKnown : {false, true}) {
                station->vesselNames = names;
                station->stationPositionKnown = stationKnown;
                station->stationLatitude = 31234567;
                station->stationLongitude = 2345678;
                const std::string document = build(fileMode);
                EXPECT_TRUE(wellFormed(document, folder))
                    << "file mode " << fileMode << ", names " << names << ", station " << stationKnown;
                EXPECT_EQ(countOf(document, "<Placemark>"), stationKnown ? 3u : 2u);
                EXPECT_EQ(countOf(document, "<StyleMap id=\"ICon"), fileMode ? (names ? 0u : 1u) : 264u);
                EXPECT_EQ(countOf(document, "<tr><td>Bearing</td><td>"), stationKnown ? 2u : 0u);
            }
        }
    }
}

TEST_F(KmlDocumentTest, FileModeUsesThePaletteIconWithOrWithoutNames) {
    addTwoVessels();
    station->vesselNames = true;
    std::string document = build(true);
    EXPECT_NE(document.find("<Style id=\"IConFile\"><LabelStyle><scale>1</scale></LabelStyle><IconStyle><Icon>"
                            "<href>root://icons/palette-4.png</href><x>32</x><y>0</y><w>32</w><h>32</h></Icon>"
                            "</IconStyle></Style>"),
              std::string::npos);
    EXPECT_EQ(countOf(document, "<styleUrl>#IConFile</styleUrl>"), 2u);

    station->vesselNames = false;
    document = build(true);
    EXPECT_NE(document.find("<StyleMap id=\"IConFile\"><Pair><key>normal</key><Style><LabelStyle><scale>0</scale>"
                            "</LabelStyle><IconStyle>"),
              std::string::npos);
    EXPECT_NE(document.find("<Pair><key>highlight</key><Style><LabelStyle><scale>1</scale></LabelStyle><IconStyle>"
                            "<Icon><href>root://icons/palette-4.png</href><x>32</x><y>0</y><w>32</w><h>32</h></Icon>"
                            "</IconStyle></Style></Pair></StyleMap>"),
              std::string::npos);
}

TEST_F(KmlDocumentTest, VesselPlacemarkCarriesEveryRow) {
    addTwoVessels();
    station->stationPositionKnown = true;
    station->stationLatitude = 31234567;
    station->stationLongitude = 2345678;
    const std::string document = build(false);
    const std::string tanker = placemarkOf(document, "R&amp;D &lt;ONE&gt;");
    ASSERT_FALSE(tanker.empty());
    EXPECT_EQ(tanker,
              "<Placemark><description><![CDATA[<table cellpadding=\"0\" cellspacing=\"1\" width=\"350\">"
              "<tr><td>Last seen at</td><td>14-03-2026 09:25:53 UTC</td></tr>"
              "<tr><td>Name</td><td>R&amp;D &lt;ONE&gt;</td></tr>"
              "<tr><td>MMSI</td><td>244123456</td></tr>"
              "<tr><td>Callsign</td><td>PD&apos;X</td></tr>"
              "<tr><td>IMO</td><td>9074729</td></tr>"
              "<tr><td>Type</td><td>" +
                  std::string(shipTypes[80].name) +
                  "</td></tr>"
                  "<tr><td>Navstat</td><td>" +
                  navigationStatusNames[0] +
                  "</td></tr>"
                  "<tr><td>Dest</td><td>ROTTERDAM &quot;EUR&quot;</td></tr>"
                  "<tr><td>Eta (dd-mm hh:mm)</td><td>14-03 07:05</td></tr>"
                  "<tr><td>Position</td><td>53.500000 &#xb0;N / 004.500000 &#xb0;W</td></tr>"
                  "<tr><td>Speed</td><td>1.10kts</td></tr>"
                  "<tr><td>Course</td><td>90.00&#xb0;</td></tr>"
                  "<tr><td>Heading</td><td>91&#xb0;</td></tr>"
                  "<tr><td>Length</td><td>120 m</td></tr>"
                  "<tr><td>Width</td><td>20 m</td></tr>"
                  "<tr><td>Draught</td><td>8.70 m</td></tr>"
                  "<tr><td>Bearing</td><td>271&#xb0;</td></tr>"
                  "<tr><td>Distance</td><td>12.35 nm</td></tr>"
                  "</table>]]></description><name>R&amp;D &lt;ONE&gt;</name><styleUrl>#ICon8" +
                  std::to_string(shipTypes[80].colourClass) +
                  "</styleUrl><visibility>1</visibility><Point><altitudeMode>absolute</altitudeMode>"
                  "<coordinates>-4.5,53.5,0.0</coordinates></Point></Placemark>");
}

TEST_F(KmlDocumentTest, EdgeCasesOfPositionEtaAndShipType) {
    addTwoVessels();
    const std::string document = build(false);
    const std::string drifter = placemarkOf(document, "DRIFTER");
    ASSERT_FALSE(drifter.empty());
    EXPECT_NE(drifter.find("<tr><td>Eta (dd-mm hh:mm)</td><td>?\?-?\? ?\?:?\?</td></tr>"), std::string::npos);
    EXPECT_NE(drifter.find("<tr><td>Position</td><td>00.000000 &#xb0;S / 000.000000 &#xb0;W</td></tr>"),
              std::string::npos);
    EXPECT_NE(drifter.find("<coordinates>0,0,0.0</coordinates>"), std::string::npos);
    EXPECT_NE(drifter.find("<tr><td>Type</td><td>" + std::string(shipTypes[0].name) + "</td></tr>"),
              std::string::npos);
    EXPECT_NE(drifter.find("<tr><td>Navstat</td><td>" + std::string(navigationStatusNames[5]) + "</td></tr>"),
              std::string::npos);
    EXPECT_NE(drifter.find("<tr><td>Course</td><td>360.00&#xb0;</td></tr>"), std::string::npos);
    // The unknown ship type is cleared in the list itself.
    std::lock_guard lock(station->vessels.mutex());
    EXPECT_EQ(station->vessels.vessels().back().shipType, 0);
}

TEST_F(KmlDocumentTest, HttpStyleFollowsSpeedAndCourse) {
    struct Case {
        std::uint32_t speed, course;
        std::uint8_t shipType;
        std::string style;
    };
    const std::string tankerClass = std::to_string(shipTypes[80].colourClass);
    const std::string unknownClass = std::to_string(shipTypes[0].colourClass);
    const Case cases[] = {
        {0, 3600, 80, "#ICon32" + tankerClass},  // still: the round icon
        {10, 900, 80, "#ICon32" + tankerClass},  // exactly 1 knot is not moving
        {11, 900, 80, "#ICon8" + tankerClass},   // 1.1 knots east: direction 8
        {11, 3600, 80, "#ICon0" + tankerClass},  // course not available counts as north
        {200, 3550, 0, "#ICon0" + unknownClass}, // 355 degrees rounds up to north
        {200, 1740, 0, "#ICon15" + unknownClass},
        {200, 1750, 0, "#ICon16" + unknownClass}, // 15.56 rounds to 16
    };
    for (const Case& c : cases) {
        {
            std::lock_guard lock(station->vessels.mutex());
            station->vessels.vessels().clear();
        }
        TVessel vessel = makeVessel(1, "V");
        vessel.speedOverGround = c.speed;
        vessel.courseOverGround = c.course;
        vessel.shipType = c.shipType;
        addVessel(vessel);
        EXPECT_NE(build(false).find("<name>V</name><styleUrl>" + c.style + "</styleUrl>"), std::string::npos)
            << "speed " << c.speed << ", course " << c.course;
    }
}

TEST_F(KmlDocumentTest, StationNameIsWrittenEscapedWhereverItAppears) {
    station->siteName = xmlEscape("A&B");
    station->stationPositionKnown = true;
    station->stationLatitude = 32100000;
    station->stationLongitude = -2700000;
    const std::string document = build(false);
    EXPECT_NE(document.find("<StationName>A&amp;B</StationName>"), std::string::npos);
    EXPECT_NE(document.find("<name>A&amp;B</name><description>Vessels cached"), std::string::npos);
    EXPECT_NE(document.find("<Placemark><description><![CDATA[<table cellpadding=\"0\" cellspacing=\"1\" "
                            "width=\"350\"><tr><td>Name</td><td>A&amp;B</td></tr><tr><td>Position</td><td>53.500000 "
                            "&#xb0;N / 004.500000 &#xb0;W</td></tr></table>]]></description><name>A&amp;B</name>"
                            "<styleUrl>#StationStyle</styleUrl><visibility>1</visibility><Point><altitudeMode>"
                            "absolute</altitudeMode><coordinates>-4.5,53.5,0.0</coordinates></Point></Placemark>"),
              std::string::npos);
    EXPECT_NE(document.find("<Style id=\"StationStyle\"><LabelStyle><scale>0.8</scale></LabelStyle><IconStyle><Icon>"
                            "<href>root://icons/palette-4.png</href><x>96</x><y>32</y><w>32</w><h>32</h></Icon>"
                            "</IconStyle></Style>"),
              std::string::npos);
}

TEST_F(KmlDocumentTest, FileModeWritesTheExportFile) {
    addTwoVessels();
    const std::string document = build(true);
    EXPECT_EQ(readFile(folder.file("kml_export/aisQuaymorSnapshot.kml")), document);
    EXPECT_TRUE(balloons().empty());
    // HTTP mode writes nothing.
    std::filesystem::remove(folder.file("kml_export/aisQuaymorSnapshot.kml"));
    build(false);
    EXPECT_FALSE(std::filesystem::exists(folder.file("kml_export/aisQuaymorSnapshot.kml")));
}

TEST_F(KmlDocumentTest, KmzHoldsTheKmlByteForByte) {
    addTwoVessels();
    const std::string kml = build(true);
    station->useKmz = true;
    const std::string kmz = build(true);
    ASSERT_EQ(kmz.rfind("PK\x03\x04", 0), 0u);
    const std::string path = folder.file("kml_export/aisQuaymorSnapshot.kmz");
    EXPECT_EQ(readFile(path), kmz);

    std::string listing;
    ASSERT_EQ(runCommand("unzip -Z1 '" + path + "'", &listing), 0);
    EXPECT_EQ(listing, "aisQuaymorSnapshot.kml\n");
    std::string unpacked;
    ASSERT_EQ(runCommand("unzip -p '" + path + "' aisQuaymorSnapshot.kml", &unpacked), 0);
    EXPECT_EQ(unpacked, kml);

    // HTTP mode packs too, without a file.
    const std::string httpKmz = build(false);
    EXPECT_EQ(httpKmz.rfind("PK\x03\x04", 0), 0u);
}

TEST_F(KmlDocumentTest, ExportFailuresAreShownAsBalloonsAndWriteNothing) {
    // The program folder's place is taken by a file: the export folder cannot be made.
    writeFile(folder.file("notafolder"), "x");
    TfrmMain blocked(folder.file("notafolder"));
    {
        TKmlBuilderLock builder(blocked.kmlBuilderMutex);
        blocked.buildKml(true, kmlLocalHost);
    }
    ASSERT_EQ(balloons().size(), 1u);
    EXPECT_EQ(balloons()[0].first,
              "Can't create directory: " + folder.file("notafolder") + "/kml_export (" + std::strerror(ENOTDIR) + ")");
    EXPECT_EQ(balloons()[0].second, "AIS Quaymor info");
    shell::NotificationArea::current().clearRequests();

    // A folder where the file should be: it cannot be opened for writing and is left alone.
    std::filesystem::create_directories(folder.file("kml_export/aisQuaymorSnapshot.kml"));
    build(true);
    ASSERT_EQ(balloons().size(), 1u);
    EXPECT_EQ(balloons()[0].first, "Can't open file " + folder.file("kml_export/aisQuaymorSnapshot.kml") +
                                       " for writing! (" + std::strerror(EISDIR) + ")");
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("kml_export/aisQuaymorSnapshot.kml")));
}

TEST_F(KmlDocumentTest, BuilderLockWaitsForTheHolderOnThePlatformClock) {
    std::unique_ptr<TKmlBuilderLock> holder = std::make_unique<TKmlBuilderLock>(station->kmlBuilderMutex);
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        TKmlBuilderLock builder(station->kmlBuilderMutex);
        taken = true;
    });
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    clock->advance(10);
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    EXPECT_FALSE(taken);
    holder.reset();
    while (!taken) {
        clock->advance(10);
        std::this_thread::yield();
    }
    waiter.join();
    // Released again by the waiter's scope.
    EXPECT_TRUE(station->kmlBuilderMutex.try_lock());
    station->kmlBuilderMutex.unlock();
}

TEST_F(KmlDocumentTest, VesselWithoutPositionStaysListedButHasNoPlacemark) {
    station->siteName = "Quay";
    struct Case {
        int type;
        std::int32_t latitude, longitude; // 1/10000 minute
        bool placed;
    };
    const Case cases[] = {
        {1, 54600000, 108600000, false},  // 91 and 181 degrees: not available
        {18, 54600000, 108600000, false}, // the same from a class B unit
        {1, 54600000, 600000, false},     // latitude alone not available
        {1, 3000000, 108600000, false},   // longitude alone not available
        {1, 54000000, 108000000, true},   // the pole and the date line are places
        {1, -54000000, -108000000, true},
        {1, 3000000, 600000, true},
    };
    std::vector<std::string> lines;
    std::uint32_t mmsi = 217000000;
    for (const Case& c : cases) {
        aistest::MessageBits m;
        m.put(static_cast<std::uint64_t>(c.type), 6).put(0, 2).put(++mmsi, 30);
        if (c.type == 1)
            m.put(0, 4).putSigned(-128, 8).put(0, 10);
        else
            m.put(0, 8).put(0, 10);
        m.put(0, 1).putSigned(c.longitude, 28).putSigned(c.latitude, 27).put(3600, 12).put(511, 9).put(60, 6);
        m.put(0, 168 - m.size());
        lines.push_back(aistest::toSentence(m.bits()));
    }
    const std::vector<std::string> decoded = road_test::gpsdecodeAis(lines);
    ASSERT_EQ(decoded.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(road_test::jsonField(decoded[i], "type"), std::to_string(cases[i].type));
        EXPECT_EQ(road_test::jsonField(decoded[i], "lat"), std::to_string(cases[i].latitude));
        EXPECT_EQ(road_test::jsonField(decoded[i], "lon"), std::to_string(cases[i].longitude));
    }

    for (const std::string& line : lines)
        station->dispatchLine(line);
    EXPECT_EQ(station->vessels.count(), std::size(cases));
    EXPECT_EQ(station->lblSnapshot->Caption(), std::to_string(std::size(cases)));
    EXPECT_EQ(station->lblM[0]->value(), 6u);
    EXPECT_EQ(station->lblM[17]->value(), 1u);

    for (const bool fileMode : {false, true}) {
        const std::string document = build(fileMode);
        EXPECT_TRUE(wellFormed(document, folder));
        std::size_t placed = 0;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            placed += cases[i].placed;
            EXPECT_EQ(document.find("<tr><td>MMSI</td><td>" + std::to_string(217000001 + i) + "</td></tr>") !=
                          std::string::npos,
                      cases[i].placed)
                << "vessel " << i << ", file mode " << fileMode;
        }
        EXPECT_EQ(countOf(document, "<Placemark>"), placed);
        EXPECT_EQ(countOf(document, "<coordinates>180,90,0.0</coordinates>"), 1u);
        EXPECT_EQ(countOf(document, "<coordinates>-180,-90,0.0</coordinates>"), 1u);
    }

    // The vessels without a position add nothing at all to the document: it reads the same
    // without them.
    const std::string withAll = build(false);
    {
        std::lock_guard lock(station->vessels.mutex());
        station->vessels.vessels().remove_if([](const TVessel& vessel) {
            return std::abs(vessel.latitude) > 54000000 || std::abs(vessel.longitude) > 108000000;
        });
    }
    EXPECT_EQ(station->vessels.count(), 3u);
    EXPECT_EQ(build(false), withAll);
}

TEST(KmlTextTest, XmlSafeTextPutsRightWhatXmlCannotCarry) {
    struct Case {
        std::string text, expected;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain &amp; text", "plain &amp; text"},
        {std::string("a\0b\x01\x1F\x7F", 6), "a b  \x7F"},
        {"tab\tline\ncr\r", "tab\tline\ncr\r"},
        // Whole characters of two, three and four bytes stay, U+FFFD among them.
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\xA2" + fffd, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\xA2" + fffd},
        // The Unicode standard's own example of replacing ill-formed sequences, one U+FFFD for each
        // longest piece that could begin a character.
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d"},
        // Overlong forms, surrogates, beyond U+10FFFF, and the two non-characters XML refuses.
        {"\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xEF\xBF\xBE\xEF\xBF\xBF",
         fffd + fffd + fffd + fffd + fffd + fffd + fffd + fffd + fffd + fffd + fffd},
        // A sequence cut by the end of the text.
        {"end\xF0\x9F\x9A", "end" + fffd},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xmlSafeText(c.text), c.expected) << c.text;
        EXPECT_EQ(xmlSafeText(c.expected), c.expected) << c.text;
    }
}

namespace {

// A request to the cache as a server thread makes it: the answer comes through the delivery,
// on whichever thread has it ready; this waits for it. Raises when the build failed.
std::string requestFrom(TKmlDocumentCache& cache, const TKmlDocumentCache::Key& observed) {
    std::promise<std::shared_ptr<const TKmlDocument>> answered;
    std::future<std::shared_ptr<const TKmlDocument>> answer = answered.get_future();
    cache.request(observed, [&answered](TKmlDocumentCache::Outcome outcome) {
        answered.set_value(std::move(outcome.document));
    });
    const std::shared_ptr<const TKmlDocument> document = answer.get();
    if (!document)
        throw std::runtime_error("the build failed");
    return std::string(document->text);
}

} // namespace

// Two requests arrive while a document is built for an older state; the build one of them begins
// next fails. The other must not be answered by the document built before it arrived. A request
// made while a build runs is left to the thread that builds, so the test makes both while the
// first build is held, then lets it end: the order is the test's own, whatever the threads do.
TEST(KmlDocumentCacheTest, ARequestWaitingForABuildThatFailsIsNotAnsweredByAnOlderDocument) {
    TKmlDocumentCache::Key older;
    older.second = 1;
    TKmlDocumentCache::Key newer;
    newer.second = 2;

    std::mutex held;
    std::condition_variable changed;
    int builds = 0;
    bool firstMayEnd = false;
    const auto document = [](const char* text) {
        auto made = std::make_shared<TKmlDocument>();
        made->text = text;
        return std::shared_ptr<const TKmlDocument>(std::move(made));
    };
    TKmlDocumentCache cache([&](TKmlDocumentCache::Key& built) {
        std::unique_lock lock(held);
        const int number = ++builds;
        changed.notify_all();
        if (number == 1) {
            changed.wait(lock, [&] { return firstMayEnd; });
            built = older;
            return document("older");
        }
        if (number == 2)
            throw std::runtime_error("the build failed");
        built = newer;
        return document("newer");
    });

    std::thread first([&] { requestFrom(cache, older); });
    {
        std::unique_lock lock(held);
        changed.wait(lock, [&] { return builds == 1; });
    }
    // Both wait for the build after the held one: each delivery comes on the building thread.
    std::vector<std::shared_ptr<const TKmlDocument>> delivered;
    std::vector<TKmlDocumentCache::Outcome> refusals;
    int deliveries = 0;
    for (int i = 0; i < 2; ++i)
        cache.request(newer, [&](TKmlDocumentCache::Outcome outcome) {
            std::lock_guard lock(held);
            ++deliveries;
            if (outcome.document)
                delivered.push_back(std::move(outcome.document));
            else
                refusals.push_back(outcome);
            changed.notify_all();
        });
    {
        std::lock_guard lock(held);
        EXPECT_EQ(deliveries, 0) << "answered while the first build was held";
        firstMayEnd = true;
        changed.notify_all();
    }
    first.join();

    std::lock_guard lock(held);
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(deliveries, 2);
    ASSERT_EQ(delivered.size(), 1u) << "one request's build failed";
    EXPECT_EQ(std::string(delivered.front()->text), "newer");
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals.front().refusal, TKmlDocumentCache::Refusal::buildFailed);
    EXPECT_GE(refusals.front().retryAfter, 1u);
}

namespace {

// A cache whose builds make a document for each second asked about, and answers said to go out
// on lines whose clients' progress the test sets.
class ShortOfRoom {
public:
    // One answer under way of 1 MB: its client's address, what the client has taken, and whether
    // the cache cut it.
    struct Client {
        std::string address;
        std::int64_t taken = 0;
        bool cut = false;
    };

    ShortOfRoom()
        : cache_([this](TKmlDocumentCache::Key& built) {
              ++builds_;
              built.second = second_;
              built.vesselChanges = heard_;
              return std::make_shared<const TKmlDocument>();
          }) {}

    // A request from `address` for the document of a second of its own, after a message heard
    // unless said otherwise; no build runs elsewhere, so that the answer comes on this thread.
    TKmlDocumentCache::Outcome ask(const std::string& address = "192.0.2.200", bool heardMore = true) {
        TKmlDocumentCache::Key observed;
        observed.second = ++second_;
        heard_ += heardMore ? 1 : 0;
        observed.vesselChanges = heard_;
        TKmlDocumentCache::Outcome got;
        cache_.request(observed, [&](TKmlDocumentCache::Outcome outcome) { got = std::move(outcome); }, address);
        return got;
    }
    // An answer of `document` (built by the cache or not) that `client` takes.
    void hold(const std::shared_ptr<const TKmlDocument>& document, Client& client) {
        holds_.push_back(cache_.hold(document, {[&client] { return client.taken; }, [&client] { client.cut = true; },
                                                client.address, 1000000}));
    }
    TKmlDocumentCache& cache() { return cache_; }
    // Builds so far.
    int builds() const { return builds_; }

private:
    int builds_ = 0;
    std::time_t second_ = 0;
    std::uint64_t heard_ = 0;
    TKmlDocumentCache cache_;
    std::vector<std::shared_ptr<const void>> holds_;
};

} // namespace

// Answers hold their documents; short of room for one more, with every client within its share,
// the newest document answers for as long as it is fresh (its build begun at most 10 s before the
// request, or nothing but the clock changed since), and nothing is cut. Past that, only as many
// answers are cut as bring the documents held within the bound, those that cost least first: a
// client that reads slowly keeps its answer, clients that take nothing go, the longest stalled
// first.
TEST(KmlDocumentCacheTest, ShortOfRoomTheNewestAnswersWhileFreshThenOnlyAsManyAnswersAsMakeRoomAreCut) {
    rtl::ScopedVirtualClock clock;
    ShortOfRoom room;
    const TDocumentSharingLimits& limits = room.cache().limits();
    // One answer under way for each document of its own, each of a client of its own.
    constexpr std::size_t share = TDocumentSharingLimits{}.olderDocumentsHeld + 1;
    std::array<ShortOfRoom::Client, share + 1> clients;
    for (std::size_t i = 0; i < clients.size(); ++i)
        clients[i].address = "192.0.2." + std::to_string(i + 1);
    std::shared_ptr<const TKmlDocument> newest;
    for (std::size_t i = 0; i < share; ++i) {
        const TKmlDocumentCache::Outcome got = room.ask(clients[i].address);
        ASSERT_TRUE(got.document);
        room.hold(got.document, clients[i]);
        newest = got.document;
    }
    EXPECT_EQ(room.cache().documentsHeld(), share);
    EXPECT_EQ(room.builds(), 5);

    const TKmlDocumentCache::Outcome fromNewest = room.ask();
    EXPECT_EQ(fromNewest.document, newest);
    EXPECT_EQ(fromNewest.refusal, TKmlDocumentCache::Refusal::none);
    EXPECT_EQ(room.builds(), 5);

    // The first client goes on reading, slowly; the others take nothing. At the freshness limit,
    // still none is cut.
    clients[0].taken = 4096;
    clock->advance(limits.freshness);
    const TKmlDocumentCache::Outcome early = room.ask();
    EXPECT_EQ(early.document, newest);
    EXPECT_EQ(room.builds(), 5);
    for (const ShortOfRoom::Client& client : clients)
        EXPECT_FALSE(client.cut);

    // A millisecond later, the first client having read more, one answer goes, the first held of
    // those that take nothing; a new document takes its place.
    clients[0].taken = 8192;
    clock->advance(1);
    const TKmlDocumentCache::Outcome served = room.ask();
    ASSERT_TRUE(served.document);
    EXPECT_NE(served.document, newest);
    EXPECT_EQ(room.builds(), 6);
    const std::array<bool, share + 1> firstCut = {false, true, false, false, false, false};
    for (std::size_t i = 0; i < clients.size(); ++i)
        EXPECT_EQ(clients[i].cut, firstCut[i]) << i;
    room.hold(served.document, clients[share]);
    EXPECT_EQ(room.cache().documentsHeld(), share);

    // A minute on, a request that saw nothing new but the clock is answered with the newest.
    clock->advance(60000);
    const TKmlDocumentCache::Outcome sameNews = room.ask("192.0.2.200", false);
    EXPECT_EQ(sameNews.document, served.document);
    EXPECT_EQ(room.builds(), 6);
    for (std::size_t i = 0; i < clients.size(); ++i)
        EXPECT_EQ(clients[i].cut, firstCut[i]) << i;

    // One that heard more: again one, the longest stalled of those that take nothing; the reader
    // and the newest stay.
    const TKmlDocumentCache::Outcome next = room.ask();
    ASSERT_TRUE(next.document);
    EXPECT_EQ(room.builds(), 7);
    const std::array<bool, share + 1> secondCut = {false, true, true, false, false, false};
    for (std::size_t i = 0; i < clients.size(); ++i)
        EXPECT_EQ(clients[i].cut, secondCut[i]) << i;
    EXPECT_EQ(room.cache().documentsHeld(), share - 1);
}

namespace {

// Clients of one address, each holding the answer of one document, in the order asked.
struct Holding {
    std::string address;
    int documents = 0;
    // Of its answers, how many the cache is to cut: its oldest.
    int cut = 0;
};

struct ShareCase {
    const char* name;
    std::vector<Holding> holders;
    std::string asking;
    // Whether the request gets a build of its own; without, the newest document.
    bool built;
};

} // namespace

// Short of room, a client that holds more documents than its share (the bound shared evenly
// among the clients holding documents and those asking, at least one each) loses the answers of
// its longest stalled documents at once, down to its share; clients within their shares lose
// nothing. Worked out by hand from the bound of 4 documents besides the newest.
TEST(KmlDocumentCacheTest, ShortOfRoomAClientBeyondItsShareLosesItsLongestStalledAnswersFirst) {
    const std::vector<ShareCase> cases = {
        // Two clients: a share of 2 each. The one holding 5 keeps its 2 newest.
        {"one client holds five", {{"192.0.2.1", 5, 3}}, "192.0.2.9", true},
        // Three clients: a share of 1 each.
        {"two clients beyond", {{"192.0.2.1", 3, 2}, {"192.0.2.2", 2, 1}}, "192.0.2.9", true},
        // The client that holds five asks itself: alone, its share is the whole bound.
        {"the holder asks", {{"192.0.2.1", 5, 1}}, "192.0.2.1", true},
        {"one holder of two among three, asking", {{"192.0.2.1", 2, 1}, {"192.0.2.2", 2, 1}, {"192.0.2.3", 1, 0}},
         "192.0.2.3", true},
        // Five clients within a share of 1, a sixth asking: nothing is cut, the newest answers.
        {"all within their shares",
         {{"192.0.2.1", 1, 0}, {"192.0.2.2", 1, 0}, {"192.0.2.3", 1, 0}, {"192.0.2.4", 1, 0}, {"192.0.2.5", 1, 0}},
         "192.0.2.9", false},
    };
    for (const ShareCase& test : cases) {
        SCOPED_TRACE(test.name);
        rtl::ScopedVirtualClock clock;
        ShortOfRoom room;
        std::deque<ShortOfRoom::Client> clients;
        std::vector<std::pair<const Holding*, ShortOfRoom::Client*>> answers;
        std::shared_ptr<const TKmlDocument> newest;
        for (const Holding& holder : test.holders)
            for (int i = 0; i < holder.documents; ++i) {
                // Each a second after the last, taking nothing from then on.
                clock->advance(1000);
                ShortOfRoom::Client& client = clients.emplace_back();
                client.address = holder.address;
                const TKmlDocumentCache::Outcome got = room.ask(holder.address);
                ASSERT_TRUE(got.document);
                room.hold(got.document, client);
                answers.emplace_back(&holder, &client);
                newest = got.document;
            }
        const int builds = room.builds();
        clock->advance(1000);
        const TKmlDocumentCache::Outcome got = room.ask(test.asking);
        ASSERT_TRUE(got.document);
        EXPECT_EQ(room.builds(), test.built ? builds + 1 : builds);
        EXPECT_EQ(got.document == newest, !test.built);
        std::map<const Holding*, int> seen;
        for (const auto& [holder, client] : answers) {
            const int order = seen[holder]++;
            EXPECT_EQ(client->cut, order < holder->cut) << holder->address << " answer " << order;
        }
    }
}

// A client beyond its share keeps, of its answers, those whose clients took something last: a
// reader among its stalled connections keeps its answer.
TEST(KmlDocumentCacheTest, ShortOfRoomAReaderAmongItsClientsStalledAnswersKeepsItsAnswer) {
    rtl::ScopedVirtualClock clock;
    ShortOfRoom room;
    std::array<ShortOfRoom::Client, 5> clients;
    for (ShortOfRoom::Client& client : clients) {
        clock->advance(1000);
        client.address = "192.0.2.1";
        const TKmlDocumentCache::Outcome got = room.ask(client.address);
        ASSERT_TRUE(got.document);
        room.hold(got.document, client);
    }
    // The first reads; another address asks: a share of 2, the reader's and the newest stay.
    clients[0].taken = 65536;
    clock->advance(1000);
    ASSERT_TRUE(room.ask("192.0.2.2").document);
    const std::array<bool, 5> cut = {false, true, true, true, false};
    for (std::size_t i = 0; i < clients.size(); ++i)
        EXPECT_EQ(clients[i].cut, cut[i]) << i;
    EXPECT_EQ(room.cache().documentsHeld(), 2u);
}

// Without a document to answer with, a request short of room is served by a build at once, never
// refused: as many documents go as make room, those that cost least. A document goes only when all
// its answers are cut, so one held also by a client that reads fast stays; of the others, the one
// whose client takes nothing goes first, then the slowest reader.
TEST(KmlDocumentCacheTest, ShortOfRoomWithoutANewestDocumentRoomIsMadeAtOnce) {
    rtl::ScopedVirtualClock clock;
    ShortOfRoom room;
    // Six documents, two past the bound (answers of documents built earlier can hold that many):
    // A by a client that never reads and one that reads fast, then B, C, D, E, F by one client each.
    enum Holder : std::size_t { a1, a2, b, c, d, e, f, holderCount };
    std::array<ShortOfRoom::Client, holderCount> clients;
    for (std::size_t i = 0; i < clients.size(); ++i)
        clients[i].address = "192.0.2." + std::to_string(i + 1);
    for (const auto& holders : {std::initializer_list<Holder>{a1, a2}, {b}, {c}, {d}, {e}, {f}}) {
        const auto document = std::make_shared<const TKmlDocument>();
        for (const Holder holder : holders)
            room.hold(document, clients[holder]);
    }
    EXPECT_EQ(room.cache().documentsHeld(), 6u);
    // Ten seconds on: B's client has taken nothing, C's 1 kB, D's to F's 100 kB, A's reader 900 kB.
    clock->advance(10000);
    clients[a2].taken = 900000;
    clients[c].taken = 1000;
    for (const Holder reader : {d, e, f})
        clients[reader].taken = 100000;
    const TKmlDocumentCache::Outcome served = room.ask();
    ASSERT_TRUE(served.document);
    EXPECT_EQ(served.refusal, TKmlDocumentCache::Refusal::none);
    EXPECT_EQ(room.builds(), 1);
    for (std::size_t i = 0; i < clients.size(); ++i)
        EXPECT_EQ(clients[i].cut, i == b || i == c) << i;
    EXPECT_EQ(room.cache().documentsHeld(), 4u);
}
