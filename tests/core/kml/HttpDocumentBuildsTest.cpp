// The document served over HTTP: one build for every viewer it is current for, whatever the
// viewer's host, each viewer getting the bytes of its own host, and what a viewer sees of a change.

#include "HttpTestSupport.h"

#include <cerrno>
#include <cstring>

using namespace kml_http_test;

namespace {

// The text between the first `open` from `from` on and the `close` after it; "" without one.
std::string between(const std::string& text, const std::string& open, const std::string& close,
                    std::size_t from = 0) {
    const std::size_t start = text.find(open, from);
    if (start == std::string::npos)
        return "";
    const std::size_t end = text.find(close, start + open.size());
    return end == std::string::npos ? "" : text.substr(start + open.size(), end - start - open.size());
}

// The station's name as a document gives it twice: in its data and as its own name.
std::pair<std::string, std::string> stationNames(const std::string& document) {
    return {between(document, "<StationName>", "</StationName>"),
            between(document, "<name>", "</name>", document.find("</Data>"))};
}

} // namespace

TEST_F(HttpServerTest, SettingsReloadedWhileServingReachEveryDocumentWhole) {
    // Two settings files that give the station different names, put in place in turn.
    const std::string north = folder.file("north.db");
    const std::string south = folder.file("south.db");
    for (const auto& [file, name] : {std::pair{north, "North Quay"}, std::pair{south, "South Quay & Pier"}})
        settings_test::runSqliteTool(file, settings_test::allTables() +
                                               "INSERT INTO misc ([NAME],[DESC]) VALUES ('SITE_NAME','" + name + "');");
    const std::set<std::string> names = {"North Quay", "South Quay &amp; Pier"};
    addTwoVessels();
    station->exportEnabled = true;
    station->exportInterval = 60;
    auto load = [&](const std::string& file) {
        std::filesystem::copy_file(file, station->paramsPath, std::filesystem::copy_options::overwrite_existing);
        station->loadSettings();
    };
    load(north);
    station->snapshotThread->Start();
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));

    // A viewer asks for the document again and again while the station reloads its settings and
    // exports every minute of its clock.
    std::atomic<bool> done{false};
    std::vector<std::pair<std::string, std::string>> served;
    std::thread viewer([&] {
        RawConnection connection("127.0.0.1", port);
        while (!done) {
            const HttpAnswer answer = connection.get("/", "station");
            if (answer.status != 200)
                break;
            served.push_back(stationNames(answer.body));
        }
    });
    for (int round = 1; round <= 40; ++round) {
        load(round % 2 ? south : north);
        clock->advance(60000);
    }
    done = true;
    {
        // The last request or export may be waiting for the builder, on the clock.
        testing_support::ClockDriver driver(*clock);
        viewer.join();
        // The last load (the north file) reaches the next document.
        const HttpAnswer last = RawConnection("127.0.0.1", port).get("/", "station");
        const auto lastNames = stationNames(last.body);
        EXPECT_EQ(lastNames.first, "North Quay");
        EXPECT_EQ(lastNames.second, "North Quay");
        station->snapshotThread->TerminateAndWaitFor();
    }

    // Each document carries one name, whole, in both places.
    ASSERT_FALSE(served.empty());
    for (const auto& [data, name] : served) {
        EXPECT_EQ(data, name);
        EXPECT_EQ(names.count(data), 1u) << data;
    }
    const auto exported = stationNames(readFile(folder.file("kml_export/aisQuaymorSnapshot.kml")));
    EXPECT_EQ(exported.first, exported.second);
    EXPECT_EQ(names.count(exported.first), 1u) << exported.first;
}

TEST_F(HttpServerTest, ControlCharactersAndBrokenUtf8FromOutsideLeaveTheDocumentWellFormed) {
    // A station name with control characters, an ESC sequence and a byte that is not UTF-8, as a
    // settings file written by another tool may hold it; TAB is an XML character and stays.
    settings_test::runSqliteTool(station->paramsPath,
                                 settings_test::allTables() +
                                     "INSERT INTO misc ([NAME],[DESC]) VALUES ('SITE_NAME','North' || char(1) || "
                                     "'Quay' || char(27) || '[1m' || char(9) || 'A&B' || CAST(x'FF' AS TEXT) || "
                                     "char(31));");
    station->loadSettings();
    station->stationPositionKnown = true;
    station->stationLatitude = 32100000;
    station->stationLongitude = -2700000;
    station->publishSettings();
    // Vessel texts with the same faults, put straight into the list.
    TVessel vessel = makeVessel(244000001, "TUG\x07ONE\xC3");
    std::snprintf(vessel.callSign, sizeof vessel.callSign, "\x1F\xE2\x82");
    std::snprintf(vessel.destination, sizeof vessel.destination, "PORT\x0B\xEF\xBF\xBF");
    vessel.latitude = 1;
    vessel.longitude = 1;
    addVessel(vessel);

    const HttpAnswer answer = curlGet("/");
    ASSERT_EQ(answer.status, 200);
    EXPECT_TRUE(wellFormed(answer.body, folder));
    // A control character becomes a space; what is not UTF-8 becomes U+FFFD, one per broken piece.
    const std::string name = "North Quay [1m\tA&amp;B\xEF\xBF\xBD ";
    EXPECT_EQ(countOf(answer.body, "<StationName>" + name + "</StationName>"), 1u);
    EXPECT_EQ(countOf(answer.body, "<name>" + name + "</name>"), 2u);
    EXPECT_EQ(countOf(answer.body, "<tr><td>Name</td><td>" + name + "</td></tr>"), 1u);
    EXPECT_EQ(countOf(answer.body, "<tr><td>Name</td><td>TUG ONE\xEF\xBF\xBD</td></tr>"), 1u);
    EXPECT_EQ(countOf(answer.body, "<tr><td>Callsign</td><td> \xEF\xBF\xBD</td></tr>"), 1u);
    EXPECT_EQ(countOf(answer.body, "<tr><td>Dest</td><td>PORT \xEF\xBF\xBD</td></tr>"), 1u);
}

TEST_F(HttpServerTest, ConcurrentViewersShareOneBuildOfTheDocument) {
    addTwoVessels();
    // A build that cannot pack tells the operator once: the balloons count the builds.
    station->useKmz = true;
    station->publishSettings();
    station->kmzCapacity = 100;
    constexpr int viewers = 8;
    std::vector<HttpAnswer> answers(viewers);
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < viewers; ++i) {
        clients.emplace_back([&, i] {
            answers[static_cast<std::size_t>(i)] = curlGet("/");
            ++answered;
        });
    }
    // A request that waits for the builder by polling is stepped on the platform clock.
    while (answered < viewers) {
        if (clock->sleepers() > 0)
            clock->advance(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& client : clients)
        client.join();
    ASSERT_EQ(answers[0].body.rfind("<?xml", 0), 0u);
    for (const HttpAnswer& answer : answers) {
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, answers[0].body);
    }
    EXPECT_EQ(balloons().size(), 1u);
}

TEST_F(HttpServerTest, RequestAfterAChangeSeesIt) {
    addTwoVessels();
    const std::string first = curlGet("/").body;
    ASSERT_EQ(first.substr(first.size() - 17), "</Document></kml>");
    EXPECT_EQ(curlGet("/").body, first);

    // A message heard on the road: a new vessel (MMSI 211000935, as gpsdecode reads it) and the
    // VDM counter.
    station->dispatchLine("!AIVDM,1,1,,B,139>NIh01T0h4L2NqRbSQ2m60000,0*6C");
    const std::string heard = curlGet("/").body;
    EXPECT_EQ(first.find("<tr><td>MMSI</td><td>211000935</td></tr>"), std::string::npos);
    EXPECT_NE(heard.find("<tr><td>MMSI</td><td>211000935</td></tr>"), std::string::npos);
    EXPECT_NE(heard.find("<InputStatistics vdm='1'"), std::string::npos);

    // A counter alone, and a record changed in place.
    station->lblCRCCount->add();
    EXPECT_NE(curlGet("/").body.find("crcerr='1'"), std::string::npos);
    {
        std::lock_guard lock(station->vessels.mutex());
        std::snprintf(station->vessels.vessels().front().name, sizeof(TVessel::name), "RENAMED");
    }
    EXPECT_NE(curlGet("/").body.find("<name>RENAMED</name>"), std::string::npos);

    // The time stamp moves with the clock.
    clock->advance(1000);
    EXPECT_NE(curlGet("/").body.find("<TimeStamp>14-03-2026 09:26:54 UTC</TimeStamp>"), std::string::npos);
}

TEST_F(HttpServerTest, KmzLargerThanTenMegabytesIsServedAsKmz) {
    // A station name of random text appears four times and hardly packs: the archive comes to
    // more than 10,000,000 bytes.
    std::mt19937 random(47);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name(4000000, ' ');
    for (char& c : name)
        c = alphabet[random() % 62];
    station->siteName = name;
    station->stationPositionKnown = true;
    station->stationLatitude = 32100000;
    station->stationLongitude = -2700000;
    station->useKmz = true;
    station->publishSettings();
    const HttpAnswer answer = curlGet("/");
    EXPECT_EQ(answer.contentType.rfind("application/vnd.google-earth.kmz", 0), 0u) << answer.contentType;
    EXPECT_GT(answer.body.size(), 10000000u);
    EXPECT_EQ(answer.contentLength, static_cast<long>(answer.body.size()));
    EXPECT_TRUE(balloons().empty());
    const std::string archive = folder.file("large.kmz");
    writeFile(archive, answer.body);
    std::string unpacked;
    ASSERT_EQ(runCommand("unzip -p '" + archive + "' aisQuaymorSnapshot.kml", &unpacked), 0);
    station->useKmz = false;
    EXPECT_TRUE(unpacked == build(false, "127.0.0.1:" + std::to_string(port)));
}

TEST_F(HttpServerTest, ServingTheDocumentLeavesTheVesselIndexAsItIs) {
    // A read of the list for the document must not hand it out for changes: that drops the index
    // of the records, which the next message would then build again under the station's lock.
    {
        std::lock_guard lock(station->vessels.mutex());
        for (std::uint32_t i = 0; i < 3; ++i)
            station->vessels.vessels().push_back(makeVessel(300000000 + i, "SILENT"));
    }
    const std::uint64_t before = station->vessels.changes();
    const HttpAnswer answer = curlGet("/");
    ASSERT_EQ(answer.body.substr(answer.body.size() - 17), "</Document></kml>");
    EXPECT_NE(answer.body.find("300000001"), std::string::npos) << "the document was built from the list";
    EXPECT_EQ(station->vessels.changes(), before) << "the list was handed out for changes";
}

namespace {

// One viewer's connection read without a thread of its own: its answer's status, length, the
// CRC-32 of its body and the pieces of it that tell which build it came from.
struct Viewer {
    int fd = -1;
    std::string head;
    bool headDone = false;
    int status = 0;
    std::size_t length = 0;
    std::size_t received = 0;
    uLong crc = crc32(0, nullptr, 0);
    std::string start; // the body's first bytes
    std::string end;   // its last bytes
    bool done = false;
    // How the connection ended when it ended before the answer was whole: the system's error, or
    // "closed".
    std::string cutShort;

    // Takes what arrived; false when the connection ended before the answer was whole.
    bool take(const char* data, std::size_t size) {
        if (!headDone) {
            head.append(data, size);
            const std::size_t blank = head.find("\r\n\r\n");
            if (blank == std::string::npos)
                return true;
            const HttpAnswer parsed = parseAnswer(head.substr(0, blank + 4));
            status = parsed.status;
            length = static_cast<std::size_t>(std::max(parsed.contentLength, 0L));
            headDone = true;
            const std::string rest = head.substr(blank + 4);
            return rest.empty() || take(rest.data(), rest.size());
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size));
        if (start.size() < 2048)
            start.append(data, std::min(size, 2048 - start.size()));
        const std::size_t tail = std::min<std::size_t>(size, 64);
        end.append(data + size - tail, tail);
        if (end.size() > 64)
            end.erase(0, end.size() - 64);
        received += size;
        done = received >= length;
        return true;
    }
};

} // namespace

TEST_F(HttpServerTest, ViewersWaitingForADocumentBuildHoldNoThread) {
    constexpr int addresses = 30;
    constexpr int perAddress = 16; // the station's limit per address
    constexpr int viewers = addresses * perAddress;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 2 * viewers + 256)
        GTEST_SKIP() << "the process may open only " << limit.rlim_cur << " descriptors";
    addManyVessels(*station, 10000);
    ASSERT_EQ(curlGet("/").status, 200);

    // The most threads this process runs, sampled while the viewers are served.
    std::atomic<bool> sampling{true};
    std::atomic<int> peak{threadCount()};
    std::thread sampler([&] {
        while (sampling) {
            peak = std::max(peak.load(), threadCount());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    std::vector<Viewer> connections(viewers);
    for (int a = 0; a < addresses; ++a)
        for (int k = 0; k < perAddress; ++k) {
            Viewer& viewer = connections[static_cast<std::size_t>(a * perAddress + k)];
            viewer.fd = connectFrom("127.0.3." + std::to_string(a + 1), port);
            ASSERT_GE(viewer.fd, 0);
        }
    // Half the viewers ask at once for a document that has just changed; once the first of them
    // has its answer, the document changes again and the other half ask at once.
    const std::string request = "GET / HTTP/1.1\r\nHost: station\r\n\r\n";
    const auto ask = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            ASSERT_EQ(::send(connections[static_cast<std::size_t>(i)].fd, request.data(), request.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(request.size()));
    };
    // Reads on this thread alone until `enough` answers are whole (each read returns as soon as
    // data arrives; the limit only ends a run that never would).
    int finished = 0;
    std::vector<pollfd> polled(viewers);
    char chunk[1 << 16];
    const auto readUntil = [&](int enough) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (finished < enough && std::chrono::steady_clock::now() < giveUp) {
            for (int i = 0; i < viewers; ++i) {
                const Viewer& viewer = connections[static_cast<std::size_t>(i)];
                polled[static_cast<std::size_t>(i)] = {viewer.done ? -1 : viewer.fd, POLLIN, 0};
            }
            if (::poll(polled.data(), polled.size(), 1000) <= 0)
                continue;
            for (int i = 0; i < viewers; ++i) {
                Viewer& viewer = connections[static_cast<std::size_t>(i)];
                if (viewer.done || !(polled[static_cast<std::size_t>(i)].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t size = ::recv(viewer.fd, chunk, sizeof chunk, MSG_DONTWAIT);
                if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    continue;
                if (size <= 0)
                    viewer.cutShort = size == 0 ? "closed" : std::strerror(errno);
                if (size <= 0 || !viewer.take(chunk, static_cast<std::size_t>(size)) || viewer.done) {
                    viewer.done = true;
                    ++finished;
                }
            }
        }
    };
    station->lblOtherCount->add();
    ask(0, viewers / 2);
    readUntil(1);
    station->lblOtherCount->add();
    ask(viewers / 2, viewers);
    readUntil(viewers);
    sampling = false;
    sampler.join();

    // Every viewer got a whole document; those that show the same counters got the same bytes.
    std::map<std::string, std::pair<std::size_t, uLong>> builds;
    for (const Viewer& viewer : connections) {
        ::close(viewer.fd);
        ASSERT_EQ(viewer.status, 200) << "viewer " << &viewer - connections.data() << " of " << viewers
                                      << ": its connection " << viewer.cutShort << " after " << viewer.head.size()
                                      << " bytes of the answer's head";
        ASSERT_EQ(viewer.received, viewer.length);
        ASSERT_GT(viewer.length, 10000u * 500u);
        ASSERT_EQ(viewer.end.substr(viewer.end.size() - 17), "</Document></kml>");
        // What a build shows of the station's state: its time stamp and counters.
        const std::string state = between(viewer.start, "<TimeStamp>", "</TimeStamp>") + " " +
                                  between(viewer.start, "<InputStatistics", "/>");
        ASSERT_NE(state.find("other="), std::string::npos) << state;
        const auto [known, added] = builds.emplace(state, std::pair{viewer.length, viewer.crc});
        EXPECT_EQ(known->second, std::pair(viewer.length, viewer.crc)) << state;
    }
    // The second change reached the viewers who asked after it.
    EXPECT_GE(builds.size(), 2u);
    EXPECT_EQ(finished, viewers);
    EXPECT_LE(peak.load(), 64) << "threads at the most while " << viewers << " viewers waited";
    std::cout << viewers << " viewers served from " << builds.size() << " builds; at most " << peak.load()
              << " threads" << std::endl;
}

namespace {

// Host lines as viewers send them, the longest that passes among them.
std::vector<std::string> viewerHosts() {
    return {"station", "192.168.1.20:7080", "ais.example.org", "[fe80::1]:7080",
            std::string(63, 'h') + "." + std::string(63, 'i') + "." + std::string(63, 'j') + "." +
                std::string(61, 'k') + ":65535"};
}

} // namespace

TEST_F(HttpServerTest, ViewersUnderSeveralHostNamesShareOneBuildAndGetTheirOwnDocuments) {
    addTwoVessels();
    const std::map<std::string, std::string> expected = documentsFor(viewerHosts());
    // A build that cannot pack tells the operator once: the balloons count the builds.
    station->useKmz = true;
    station->publishSettings();
    station->kmzCapacity = 100;
    RawConnection connection("127.0.0.1", port);
    ASSERT_TRUE(connection.connected());
    for (int round = 0; round < 3; ++round)
        for (const std::string& host : viewerHosts()) {
            const HttpAnswer answer = connection.get("/", host);
            ASSERT_EQ(answer.status, 200);
            EXPECT_TRUE(answer.body == expected.at(host)) << host;
            EXPECT_NE(answer.body.find("<href>http://" + host + "/00.png</href>"), std::string::npos) << host;
        }
    EXPECT_EQ(balloons().size(), 1u) << "one build for every host";

    // A change makes the document stale for every host: one build again.
    station->lblOtherCount->add();
    for (const std::string& host : viewerHosts())
        EXPECT_NE(connection.get("/", host).body.find("other='1'"), std::string::npos) << host;
    EXPECT_EQ(balloons().size(), 2u);
}

TEST_F(HttpServerTest, KmzOfEachHostUnpacksToThatHostsDocumentAndCarriesTheWritersHeaders) {
    addTwoVessels();
    const std::map<std::string, std::string> expected = documentsFor(viewerHosts());
    station->useKmz = true;
    station->publishSettings();
    RawConnection connection("127.0.0.1", port);
    ASSERT_TRUE(connection.connected());
    const std::string archive = folder.file("host.kmz");
    std::map<std::string, std::string> archives;
    for (const std::string& host : viewerHosts()) {
        const HttpAnswer answer = connection.get("/", host);
        ASSERT_EQ(answer.status, 200) << host;
        EXPECT_EQ(answer.contentType, "application/vnd.google-earth.kmz; charset=binary") << host;
        EXPECT_EQ(answer.contentLength, static_cast<long>(answer.body.size())) << host;
        writeFile(archive, answer.body);
        std::string tested;
        EXPECT_EQ(runCommand("unzip -t '" + archive + "' 2>&1", &tested), 0) << host << "\n" << tested;
        std::string unpacked;
        ASSERT_EQ(runCommand("unzip -p '" + archive + "' aisQuaymorSnapshot.kml", &unpacked), 0) << host;
        EXPECT_TRUE(unpacked == expected.at(host)) << host;
        // The archive the station's own writer makes of that document, at the same moment: the
        // same headers but for the packed data's size (the pieces are packed apart).
        const std::string written = build(false, host);
        ASSERT_EQ(written.rfind("PK\x03\x04", 0), 0u);
        EXPECT_EQ(answer.body.substr(0, 18), written.substr(0, 18)) << host;
        EXPECT_EQ(answer.body.substr(22, 69 - 22), written.substr(22, 69 - 22)) << host;
        EXPECT_LT(answer.body.size(), written.size() + 512) << host;
        archives[host] = answer.body;
    }
    // Asked again, packed again or not, the same bytes.
    for (const std::string& host : viewerHosts())
        EXPECT_TRUE(connection.get("/", host).body == archives[host]) << host;
}

TEST_F(HttpServerTest, HeadIsAnsweredFromTheKeptDocumentWithoutABuild) {
    addTwoVessels();
    // A build that cannot pack tells the operator once: the balloons count the builds.
    station->useKmz = true;
    station->publishSettings();
    station->kmzCapacity = 100;
    const HttpAnswer document = curlGet("/");
    ASSERT_EQ(document.status, 200);
    ASSERT_EQ(balloons().size(), 1u);
    // Changed since, and asked for with HEAD again and again: no build, the kept document's
    // headers and no body.
    station->lblOtherCount->add();
    for (const char* path : {"/", "/getkml.html", "/GetKML.html"}) {
        std::string raw;
        ASSERT_EQ(runCommand("curl -s -I --max-time " + std::to_string(testing_support::mustHappenWithin.count()) + " '" + url(path) + "'", &raw), 0) << path;
        const HttpAnswer head = parseAnswer(raw);
        EXPECT_EQ(head.status, 200) << path;
        EXPECT_EQ(head.contentType, document.contentType) << path;
        EXPECT_EQ(head.contentLength, static_cast<long>(document.body.size())) << path;
        EXPECT_TRUE(head.body.empty()) << path;
    }
    EXPECT_EQ(balloons().size(), 1u) << "HEAD built the document";
    // The next GET sees the change.
    EXPECT_NE(curlGet("/").body.find("other='1'"), std::string::npos);
    EXPECT_EQ(balloons().size(), 2u);
}
