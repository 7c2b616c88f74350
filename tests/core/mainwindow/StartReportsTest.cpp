// What Start tells the operator besides starting: an HTTP port that another program holds, and
// destinations that cannot be forwarded to. Reception runs in every case.

#include "tests/core/inputs/InputStation.h"

#include "platform/vcl/Dialogs.h"

namespace {

using namespace inputs_test;

class StartReports : public InputStation {
protected:
    StartReports() { vcl::takeShownMessages(); }

    // A UDP station on a free port, with `rows` after the tables; what the load told is dropped.
    void configureUdp(const std::string& rows) {
        configure(TfrmMain::modeUdp, "UDP_CONFIG", "127.0.0.1", port, rows);
        vcl::takeShownMessages();
    }
    bool listening() {
        return waitForStatus("Listening on->127.0.0.1:" + std::to_string(port) + " (UDP)");
    }
    static std::string destinationRow(const std::string& address, const std::string& port, int dst = 0) {
        return "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('" + address + "'," + port + ",1,'row'," +
               std::to_string(dst) + ");\n";
    }
    // A row with the box LAT1, LON1, LAT2, LON2 (in 1/600000 degree), its filter on or off.
    static std::string boxRow(const std::string& port, bool filtered, const std::string& box) {
        return "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST,LAT1,LON1,LAT2,LON2) VALUES ('127.0.0.1'," + port +
               (filtered ? ",3" : ",1") + ",'box',0," + box + ");\n";
    }

    std::uint16_t port = freePort();
};

TEST_F(StartReports, HttpPortInUseIsToldAndReceptionRuns) {
    nettest::RawListener holder; // another program on the HTTP port
    configureUdp(destination(freePort()) + "REPLACE INTO misc (NAME,VALUE) VALUES ('HTTP_ENABLED',1);\n" +
                 "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," + std::to_string(holder.port()) +
                 ",'HTTP_CONFIG');\n");
    start();
    EXPECT_EQ(vcl::takeShownMessages(),
              (std::vector<std::string>{"HTTP port " + std::to_string(holder.port()) + " in use"}));
    EXPECT_TRUE(listening()) << status();
    EXPECT_FALSE(window.httpServer->Active());
    EXPECT_FALSE(window.receiveThread->Stopped());
    stop();

    // Every Start that finds the port taken tells it.
    start();
    EXPECT_EQ(vcl::takeShownMessages().size(), 1u);
}

TEST_F(StartReports, DestinationsBeyondTwelveAreNamedOnceAtStart) {
    std::string rows;
    for (int i = 1; i <= 14; ++i)
        rows += destinationRow("127.0.0.1", std::to_string(20000 + i));
    configureUdp(rows);
    start();
    EXPECT_EQ(vcl::takeShownMessages(),
              (std::vector<std::string>{
                  "Destination 13 (127.0.0.1:20013) left out: only 12 destinations are forwarded to\r\n"
                  "Destination 14 (127.0.0.1:20014) left out: only 12 destinations are forwarded to"}));
    EXPECT_TRUE(listening()) << status();
    EXPECT_EQ(window.forwarder->destinationCount(), 12u);
    stop();

    // The same list at the next Start is not told again.
    start();
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    stop();
}

TEST_F(StartReports, UnusableDestinationRowsAndEmptyListsAreTold) {
    struct Case {
        std::string rows;
        std::string told;
    };
    const Case cases[] = {
        {destinationRow("127.0.0.1", "87647"),
         "Destination 1 (127.0.0.1:87647) not used: UDPPORT '87647' is not a whole number from 1 to 65535\r\n"
         "Destination list is empty: nothing is forwarded"},
        {destinationRow("127.0.0.1", "20001", -5),
         "Destination 1 (127.0.0.1:20001) not used: DST '-5' is not a whole number from 0 to 4294967295\r\n"
         "Destination list is empty: nothing is forwarded"},
        // 10 degrees as minimum and -10 as maximum: a filtered destination would receive no position.
        {boxRow("20001", true, "6000000,6000000,-6000000,-6000000"),
         "Destination 1 (127.0.0.1:20001) not used: LAT1 '6000000' is not below LAT2 '-6000000': the box passes "
         "no position\r\n"
         "Destination list is empty: nothing is forwarded"},
        {boxRow("20002", true, "0,600000,600000,600000"),
         "Destination 1 (127.0.0.1:20002) not used: LON1 '600000' is not below LON2 '600000': the box passes "
         "no position\r\n"
         "Destination list is empty: nothing is forwarded"},
        {"", "Destination list is empty: nothing is forwarded"},
        // The settings load refuses such a file too, and keeps the UDP input of the case before.
        {"DROP TABLE users;", "Destination list unusable (no such table: users): nothing is forwarded"},
    };
    for (const Case& c : cases) {
        configureUdp(c.rows);
        start();
        EXPECT_EQ(vcl::takeShownMessages(), (std::vector<std::string>{c.told})) << c.rows;
        EXPECT_TRUE(listening()) << status();
        EXPECT_EQ(window.forwarder->destinationCount(), 0u);
        stop();
    }
}

TEST_F(StartReports, BoxesThatPassPositionsOrAreNotInForceAreUsedSilently) {
    configureUdp(boxRow("20001", true, "0,0,0,0") + boxRow("20002", true, "30300000,-600000,30900000,1200000") +
                 boxRow("20003", false, "6000000,6000000,-6000000,-6000000"));
    start();
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_TRUE(listening()) << status();
    EXPECT_EQ(window.forwarder->destinationCount(), 3u);
    stop();
}

TEST_F(StartReports, LongDestinationListsAreToldInAFewShortLines) {
    // 10,000 usable rows (12 held, the rest left out), after a row whose port is refused and whose
    // address is 100,000 characters over many lines.
    const std::string rows =
        "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES "
        "(replace(hex(zeroblob(50000)),'0',char(13,10)||'x'),0,1,'long',0);\n"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<10000) "
        "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) SELECT '127.0.0.1',20000+i%1000,1,'row',0 FROM n;\n";
    configureUdp(rows);
    start();
    const std::vector<std::string> shown = vcl::takeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    // Its first 64 bytes, CR and LF shown as spaces, and "..." for the rest.
    std::string longAddress;
    for (int i = 0; i < 21; ++i)
        longAddress += "  x";
    longAddress += " ...";
    std::string expected = "Destination 1 (" + longAddress + ":0) not used: UDPPORT '0' is not a whole number from 1 "
                           "to 65535";
    for (int row = 14; row <= 22; ++row)
        expected += "\r\nDestination " + std::to_string(row) + " (127.0.0.1:" + std::to_string(20000 + row - 1) +
                    ") left out: only 12 destinations are forwarded to";
    expected += "\r\n... and 9979 more rows left out";
    EXPECT_EQ(shown[0], expected);
    EXPECT_TRUE(listening()) << status();
    EXPECT_EQ(window.forwarder->destinationCount(), 12u);
    stop();
}

} // namespace
