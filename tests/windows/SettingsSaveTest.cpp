// The settings dialog's OK: the checks with their messages, and what reaches params.db.

#include "DialogFixture.h"

#include "core/main.h"

#include <cerrno>
#include <cstring>
#include <functional>

using dialogs_test::DialogFixture;

namespace {

// Drives the settings dialog's OK handler and checks the messages it shows, its ModalResult and
// the rows it leaves in params.db. Entries go straight into the controls, then bntOKClick checks
// them and, if nothing is wrong, stores them and sets mrOk. A failed check leaves mrNone and an
// unchanged database. Results are read back with SQL through the fixture's rows helper, which
// joins columns with "|", and in one test through the main window's own loadSettings. Messages are
// collected, so each test takes them after OK and compares the whole list.
class SettingsSave : public DialogFixture {};

// One row of the table of refused inputs. The entries are made on a new dialog, so a case lists
// only what differs from the dialog's initial state.
struct BadInput {
    // Names the case in the trace when an expectation fails.
    const char* what;
    // Makes the entries, before OK is pressed.
    std::function<void(TfrmConfig&)> enter;
    // The exact messages in the order shown. An extra message fails the case just as a missing one
    // does.
    std::vector<String> messages;
};

} // namespace

// The baseline for the refusals below: with the fixture's valid entries, OK shows nothing and
// closes.
TEST_F(SettingsSave, ValidEntriesCloseTheDialogWithoutMessages) {
    fillValidInput();
    config->bntOKClick(config->bntOK);
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(config->ModalResult(), mrOk);
}

TEST_F(SettingsSave, EachBadInputShowsItsMessageAndKeepsTheDialogOpen) {
    // A new dialog is in TCP client mode with empty edits, which is already an error, as the first
    // case shows. Cases aimed at other fields therefore switch to serial mode, where empty TCP
    // edits are passed over, so that only their own message appears.
    const std::vector<BadInput> cases = {
        {"tcp mode with empty edits", [](TfrmConfig&) {}, {"Invalid input source TCP port!"}},
        {"tcp port not a number",
         [](TfrmConfig& c) { c.edtRemoteIP->SetTextProperty("good.host"); c.edtRemotePort->SetTextProperty("40x"); },
         {"Invalid input source TCP port!"}},
        {"tcp port 0",
         [](TfrmConfig& c) { c.edtRemoteIP->SetTextProperty("good.host"); c.edtRemotePort->SetTextProperty("0"); },
         {"Invalid input source TCP port!"}},
        {"tcp port 65536",
         [](TfrmConfig& c) { c.edtRemoteIP->SetTextProperty("good.host"); c.edtRemotePort->SetTextProperty("65536"); },
         {"Invalid input source TCP port!"}},
        {"tcp host unknown",
         [](TfrmConfig& c) { c.edtRemoteIP->SetTextProperty("no.such.host"); c.edtRemotePort->SetTextProperty("4001"); },
         {"Invalid input source TCP host!"}},
        {"tcp server mode with a bad port",
         [](TfrmConfig& c) { c.radModeTcpServer->SetChecked(true); c.edtTcpListenPort->SetTextProperty("70000"); },
         {"Invalid input source TCP server port!"}},
        {"tcp server host unknown",
         [](TfrmConfig& c) {
             // The port is valid, so only the host can be refused. The resolver given to the
             // dialog below does not know this address.
             c.radModeTcpServer->SetChecked(true);
             c.edtTcpListenIP->SetTextProperty("10.0.0.999");
             c.edtTcpListenPort->SetTextProperty("5000");
         },
         {"Invalid input source TCP server host!"}},
        {"udp port not a number",
         [](TfrmConfig& c) { c.radModeUdp->SetChecked(true); c.edtLocalPort->SetTextProperty("udp"); },
         {"Invalid local UDP port!"}},
        {"udp port out of range",
         [](TfrmConfig& c) { c.radModeUdp->SetChecked(true); c.edtLocalPort->SetTextProperty("-1"); },
         {"Invalid local UDP port!"}},
        {"udp mode with an empty port",
         [](TfrmConfig& c) { c.radModeUdp->SetChecked(true); },
         {"Invalid local UDP port!"}},
        {"udp host unknown",
         [](TfrmConfig& c) {
             // As with the TCP server, a valid port isolates the host check. The "udp mode with an
             // empty port" case above shows that the port would otherwise be reported.
             c.radModeUdp->SetChecked(true);
             c.edtListenIP->SetTextProperty("nowhere");
             c.edtLocalPort->SetTextProperty("10110");
         },
         {"Invalid local UDP host!"}},
        {"http port not a number",
         [](TfrmConfig& c) { c.radModeSerial->SetChecked(true); c.edtHttpPort->SetTextProperty("http"); },
         {"Invalid HTTP server local port!"}},
        {"http port out of range",
         [](TfrmConfig& c) { c.radModeSerial->SetChecked(true); c.edtHttpPort->SetTextProperty("99999"); },
         {"Invalid HTTP server local port!"}},
        {"http host unknown",
         [](TfrmConfig& c) { c.radModeSerial->SetChecked(true); c.edtHttpListenIP->SetTextProperty("nowhere"); },
         {"Invalid HTTP server local host!"}},
        {"station latitude beyond 90",
         [](TfrmConfig& c) {
             // The longitude is filled in because a latitude without one gives the same message,
             // which would hide whether the limit of 90 was tested.
             c.radModeSerial->SetChecked(true);
             c.edtLat->SetTextProperty("90.1");
             c.edtLon->SetTextProperty("0");
         },
         {"Invalid Latitude or Longitude value!"}},
        {"station latitude without longitude",
         [](TfrmConfig& c) { c.radModeSerial->SetChecked(true); c.edtLat->SetTextProperty("10"); },
         {"Invalid Latitude or Longitude value!"}},
        {"station longitude with a comma",
         [](TfrmConfig& c) {
             // Only a decimal point is accepted. With a comma the whole entry is refused, not cut
             // to 10.
             c.radModeSerial->SetChecked(true);
             c.edtLat->SetTextProperty("10");
             c.edtLon->SetTextProperty("10,5");
         },
         {"Invalid Latitude or Longitude value!"}},
        {"destination with a comment only",
         [](TfrmConfig& c) { c.radModeSerial->SetChecked(true); c.rowEdit("edtCmt", 4)->SetTextProperty("x"); },
         {"Invalid destination!:"}},
        {"destination host unknown",
         [](TfrmConfig& c) {
             // The message ends with the row's host and port, so it reads bad.host:10110. In the
             // case above both are empty and only the colon remains.
             c.radModeSerial->SetChecked(true);
             c.rowEdit("edtDstIP", 1)->SetTextProperty("bad.host");
             c.rowEdit("edtDstPort", 1)->SetTextProperty("10110");
         },
         {"Invalid destination!bad.host:10110"}},
        {"destination port out of range",
         [](TfrmConfig& c) {
             // The host resolves, so the refusal comes from the port, one above the highest 16-bit
             // value 65535.
             c.radModeSerial->SetChecked(true);
             c.rowEdit("edtDstIP", 1)->SetTextProperty("good.host");
             c.rowEdit("edtDstPort", 1)->SetTextProperty("65536");
         },
         {"Invalid destination!good.host:65536"}},
        {"destination box in the wrong order",
         [](TfrmConfig& c) {
             // A box with 20 to 10 as latitudes is refused, although a box left at four zeros is
             // accepted: the row 3 saved further down is stored as 0|0|0|0.
             c.radModeSerial->SetChecked(true);
             c.rowEdit("edtDstIP", 2)->SetTextProperty("good.host");
             c.rowEdit("edtDstPort", 2)->SetTextProperty("10110");
             c.rowEdit("edtLatMin", 2)->SetTextProperty("20");
             c.rowEdit("edtLatMax", 2)->SetTextProperty("10");
         },
         // The longitudes are left at 0 to 0: no position lies between them either.
         {"Invalid filter box (Latitude min is not below Latitude max, Longitude min is not below Longitude "
          "max)!good.host:10110"}},
        {"destination box beyond 90 degrees",
         [](TfrmConfig& c) {
             // The range is reported instead of the order: the longitudes are still 0 to 0, yet
             // only this message appears, and it does not name the destination.
             c.radModeSerial->SetChecked(true);
             c.rowEdit("edtDstIP", 2)->SetTextProperty("good.host");
             c.rowEdit("edtDstPort", 2)->SetTextProperty("10110");
             c.rowEdit("edtLatMax", 2)->SetTextProperty("91");
         },
         {"Invalid filter Latitude or Longitude value!"}},
        // Numbers that go into SQL as they stand, or that the station would wrap, are refused.
        {"no baud rate chosen",
         [](TfrmConfig& c) { c.radModeSerial->SetChecked(true); c.cboxBaudRate->SetItemIndex(-1); },
         {"Invalid serial port baud rate!"}},
        {"ftp port beyond 16 bits",
         [](TfrmConfig& c) { c.radModeSerial->SetChecked(true); c.edtFtpPort->SetTextProperty("70000"); },
         {"Invalid FTP port!"}},
        {"ftp port with a note",
         [](TfrmConfig& c) { c.radModeSerial->SetChecked(true); c.edtFtpPort->SetTextProperty("21 ftp"); },
         {"Invalid FTP port!"}},
        {"destination mask that is not a number",
         [](TfrmConfig& c) {
             // Host and port are valid, so the row gets as far as the mask check. The message
             // names the destination to show which row is meant.
             c.radModeSerial->SetChecked(true);
             c.rowEdit("edtDstIP", 3)->SetTextProperty("good.host");
             c.rowEdit("edtDstPort", 3)->SetTextProperty("10110");
             c.rowEdit("edtMsgFlags", 3)->SetTextProperty("all");
         },
         {"Invalid message type mask!good.host:10110"}},
        {"destination mask beyond 32 bits",
         [](TfrmConfig& c) {
             // 4294967296 is 2^32, one more than the largest mask, 4294967295, which
             // AcceptedEdgeValues stores.
             c.radModeSerial->SetChecked(true);
             c.rowEdit("edtDstIP", 3)->SetTextProperty("good.host");
             c.rowEdit("edtDstPort", 3)->SetTextProperty("10110");
             c.rowEdit("edtMsgFlags", 3)->SetTextProperty("4294967296");
         },
         {"Invalid message type mask!good.host:10110"}},
        {"several failures in the order of the steps",
         [](TfrmConfig& c) {
             // Checking does not stop at the first failure. The UDP port is refused even though
             // TCP mode is chosen, because it is not empty. Messages follow the order of the
             // checks: input source, UDP, station position, destinations.
             c.edtRemotePort->SetTextProperty("x");
             c.edtLocalPort->SetTextProperty("0");
             c.edtLat->SetTextProperty("95");
             c.rowEdit("edtCmt", 1)->SetTextProperty("only");
         },
         {"Invalid input source TCP port!", "Invalid local UDP port!", "Invalid Latitude or Longitude value!",
          "Invalid destination!:"}},
    };
    for (const BadInput& bad : cases) {
        SCOPED_TRACE(bad.what);
        TfrmConfig* dialog = NewObject<TfrmConfig>(nullptr, path, TfrmConfig::Environment{
            [](const String& host) { return host.empty() || host == "0.0.0.0" || host == "good.host"; }, {}});
        bad.enter(*dialog);
        dialog->bntOKClick(dialog->bntOK);
        EXPECT_EQ(vcl::takeShownMessages(), bad.messages);
        // mrNone is what keeps a modal form open, so the user can correct the entry.
        EXPECT_EQ(dialog->ModalResult(), mrNone);
        dialog->Free();
    }
}

// The largest and smallest values that must still pass, paired with the refusals just beyond them:
// port 65535 against 65536, mask 4294967295 against 4294967296, latitude 90 against 91.
TEST_F(SettingsSave, AcceptedEdgeValues) {
    fillValidInput();
    config->edtFtpPort->SetTextProperty("65535");
    config->rowEdit("edtMsgFlags", 1)->SetTextProperty("4294967295");
    config->edtRemoteIP->SetTextProperty(""); // the local computer
    config->edtRemotePort->SetTextProperty("65535");
    config->edtLat->SetTextProperty("54.0");
    config->edtLon->SetTextProperty("-180");
    setRow(1, "good.host", "1", "the whole world");
    config->rowEdit("edtLatMin", 1)->SetTextProperty("-90");
    config->rowEdit("edtLatMax", 1)->SetTextProperty("90");
    config->rowEdit("edtLonMin", 1)->SetTextProperty("-180");
    config->rowEdit("edtLonMax", 1)->SetTextProperty("180");
    config->bntOKClick(config->bntOK);
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(config->ModalResult(), mrOk);
    EXPECT_EQ(rows("SELECT IP,PORT FROM netconfig WHERE NAME='TCP_CONFIG'", 2), std::vector<std::string>{"|65535"});
    // Degrees times 600000: 54.0 gives 32400000 and -180 gives -108000000.
    EXPECT_EQ(rows("SELECT NAME,VALUE FROM misc WHERE NAME LIKE 'STATION_%' ORDER BY NAME", 2),
              (std::vector<std::string>{"STATION_LAT|32400000", "STATION_LON|-108000000"}));
    // The whole world is 90 * 600000 = 54000000 and 180 * 600000 = 108000000, with both signs.
    EXPECT_EQ(rows("SELECT LAT1,LON1,LAT2,LON2 FROM users", 4),
              std::vector<std::string>{"-54000000|-108000000|54000000|108000000"});
    EXPECT_EQ(rows("SELECT [DESC] FROM misc WHERE NAME='FTP_PORT'", 1), std::vector<std::string>{"65535"});
    // The full 32-bit mask must come back as a positive number. Kept in a signed 32-bit value it
    // would turn into -1.
    EXPECT_EQ(rows("SELECT MSG_FLAGS FROM users", 1), std::vector<std::string>{"4294967295"});
}

// Sets nearly every control, compares all three tables row by row and then loads the result into
// the main window, so that writer and reader are held to the same format.
TEST_F(SettingsSave, WritesEveryRowAndTheMainWindowReadsThemBack) {
    config->radModeUdp->SetChecked(true);
    config->edtRemoteIP->SetTextProperty("good.host");
    config->edtRemotePort->SetTextProperty("4001");
    config->edtTcpListenIP->SetTextProperty("127.0.0.1");
    config->edtTcpListenPort->SetTextProperty("5000");
    config->edtListenIP->SetTextProperty("0.0.0.0");
    config->edtLocalPort->SetTextProperty("10110");
    config->edtHttpListenIP->SetTextProperty("");
    config->edtHttpPort->SetTextProperty("8080");
    config->cboxComName->SetItemIndex(0);
    // The expected name is taken from the list itself, so the test does not assume a particular
    // port.
    const std::string firstPort = config->cboxComName->Items()->Strings(0);
    config->cboxBaudRate->SetItemIndex(4); // 4800
    config->cboxSoundDevice->SetItemIndex(1);
    // Channel index 2 together with the ticked levels box is stored as the single number 12 in
    // SOUND_CONFIG.
    config->cboxSoundChannels->SetItemIndex(2);
    config->chkSoundLevels->SetChecked(true);
    config->chkEnableHttp->SetChecked(true);
    config->chkOnlyLocalhost->SetChecked(true);
    config->purgeSnapshotTrack->SetPosition(5);
    config->chkKMZ->SetChecked(true);
    config->chkEnableExport->SetChecked(true);
    config->kmlExportTrack->SetPosition(10);
    config->chkVesselsName->SetChecked(false);
    // Apostrophe and angle brackets test both sides: the quote must survive the SQL, and the text
    // is stored raw and escaped only when the main window loads it.
    config->lblSite->SetTextProperty("Pilot's <station>");
    config->chkEnableFtp->SetChecked(true);
    config->edtFtpHost->SetTextProperty("ftp.good.host");
    config->edtFtpPort->SetTextProperty("2121");
    config->edtFtpUser->SetTextProperty("user");
    config->edtFtpPass->SetTextProperty("pa'ss");
    config->edtFtpRdir->SetTextProperty("/kml");
    config->chkAutoConnect->SetChecked(true);
    config->chkCloseToTray->SetChecked(true);
    config->chkStartDown->SetChecked(false);
    config->chkShowHint->SetChecked(true);
    config->chkVDM->SetChecked(false);
    config->chkCC->SetChecked(true);
    // -34.1666667 * 600000 is -20500000.02 and is stored as -20500000. The -1.0000005 below
    // likewise becomes -600000.
    config->edtLat->SetTextProperty("-34.1666667");
    config->edtLon->SetTextProperty("18.5");
    // One interval serves the whole dialog: 30 is written as DST in both destination rows.
    config->TrackBar1->SetPosition(30);
    setRow(1, "192.168.1.20", "10110", "first");
    config->rowCheckBox("chkClient", 1)->SetChecked(true);
    config->rowCheckBox("chkFilter", 1)->SetChecked(true);
    config->rowEdit("edtLatMin", 1)->SetTextProperty("50.5");
    config->rowEdit("edtLatMax", 1)->SetTextProperty("51.5");
    config->rowEdit("edtLonMin", 1)->SetTextProperty("-1.0000005");
    config->rowEdit("edtLonMax", 1)->SetTextProperty("2");
    config->rowEdit("edtMsgFlags", 1)->SetTextProperty("7");
    // Row 2 stays empty and is skipped when saving. Only the filter is ticked here, so ACTIVE is
    // 2, and the untouched mask is stored as its default 134217727.
    setRow(3, "127.0.0.1", "2000", "third's");
    config->rowCheckBox("chkFilter", 3)->SetChecked(true);

    config->bntOKClick(config->bntOK);
    // Stops the test here, because after a refused save the comparisons below would only examine
    // an unwritten database.
    ASSERT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(config->ModalResult(), mrOk);
    // The dialog also replaces the empty HTTP address in its own edit, so what is shown matches
    // what is stored.
    EXPECT_EQ(config->edtHttpListenIP->Text(), "0.0.0.0");

    EXPECT_EQ(rows("SELECT NAME,IP,PORT FROM netconfig ORDER BY NAME", 3),
              (std::vector<std::string>{"HTTP_CONFIG|0.0.0.0|8080", "MODE_CONFIG||2", "SERIAL_CONFIG|" + firstPort + "|4800",
                                        "SOUND_CONFIG|Line In|12", "TCP_CONFIG|good.host|4001",
                                        "TCP_SERVER_CONFIG|127.0.0.1|5000", "UDP_CONFIG|0.0.0.0|10110"}));
    // Numeric settings use VALUE and text settings use DESC, and the unused column prints as
    // empty. The FTP port counts as text. Sorting by rowid fixes the order in which the rows are
    // written as well.
    EXPECT_EQ(rows("SELECT NAME,VALUE,[DESC] FROM misc ORDER BY rowid", 3),
              (std::vector<std::string>{
                  "HTTP_ENABLED|1|", "HTTP_ONLY_LOCALHOST|1|", "PURGE_SNAPSHOT|5|", "USE_KMZ|1|", "EXPORT_KML|1|",
                  "EXPORT_KML_INTERVAL|10|", "SHOW_VESSELS_NAME|0|", "SITE_NAME||Pilot's <station>", "ENABLE_FTP|1|",
                  "FTP_HOST||ftp.good.host", "FTP_PORT||2121", "FTP_USER||user", "FTP_PASS||pa'ss",
                  "FTP_RDIR||/kml", "AUTO_CONNECT|1|", "CLOSE_TO_TRAY|1|", "START_DOWN|0|", "SHOW_HINT|1|",
                  "VDM_ONLY|0|", "CHANNEL_C|1|", "STATION_LAT|-20500000|", "STATION_LON|11100000|"}));
    EXPECT_EQ(rows("SELECT USERIP,UDPPORT,ACTIVE,NAME,DST,LAT1,LON1,LAT2,LON2,MSG_FLAGS FROM users ORDER BY rowid", 10),
              (std::vector<std::string>{"192.168.1.20|10110|3|first|30|30300000|-600000|30900000|1200000|7",
                                        "127.0.0.1|2000|2|third's|30|0|0|0|0|134217727"}));

    // The main window reads what the dialog wrote.
    TfrmMain station(folder.path());
    station.loadSettings();
    EXPECT_EQ(station.inputMode, TfrmMain::modeUdp);
    // Host and port come from the UDP_CONFIG row because the stored mode is UDP. The TCP rows hold
    // other values, so a mix-up would show.
    EXPECT_EQ(station.host, "0.0.0.0");
    EXPECT_EQ(station.port, 10110u);
    EXPECT_EQ(station.httpAddress, "0.0.0.0");
    EXPECT_EQ(station.httpPort, 8080);
    EXPECT_TRUE(station.httpEnabled);
    EXPECT_TRUE(station.httpOnlyLocalhost);
    // The dialog stores minutes and the main window keeps seconds: 5 * 60 = 300 and, for the
    // export interval, 10 * 60 = 600.
    EXPECT_EQ(station.vesselExpiry, 300u);
    EXPECT_EQ(station.exportInterval, 600u);
    EXPECT_TRUE(station.useKmz);
    EXPECT_TRUE(station.exportEnabled);
    EXPECT_FALSE(station.vesselNames);
    EXPECT_EQ(station.siteName, "Pilot&apos;s &lt;station&gt;");
    EXPECT_TRUE(station.ftpEnabled);
    EXPECT_EQ(station.ftpHost, "ftp.good.host");
    EXPECT_EQ(station.ftpPort, 2121);
    EXPECT_EQ(station.ftpPassword, "pa'ss");
    EXPECT_EQ(station.ftpRemoteFolder, "/kml");
    EXPECT_TRUE(station.autoConnect);
    // CLOSE_TO_TRAY 1 is kept the other way round in the main window, where it means the program
    // may not close.
    EXPECT_FALSE(station.mayClose);
    EXPECT_FALSE(station.startMinimised);
    EXPECT_TRUE(station.showHint);
    EXPECT_FALSE(station.vdmOnly);
    EXPECT_TRUE(station.channelC);
    EXPECT_TRUE(station.stationPositionKnown);
    EXPECT_EQ(station.stationLatitude, -20500000);
    EXPECT_EQ(station.stationLongitude, 11100000);
}

TEST_F(SettingsSave, AFailureWritesNothingAndKeepsTheEntries) {
    // One recognisable row in each table, so that a partial write to any of the three would be
    // noticed.
    settings_test::runSqliteTool(path, "INSERT INTO users (USERIP,UDPPORT) VALUES ('old.host',1234);"
                                       "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('TCP_SERVER_CONFIG','kept',77);"
                                       "INSERT INTO misc (NAME,VALUE) VALUES ('STATION_LAT',600000);");
    config->radModeSerial->SetChecked(true); // the empty TCP client edits are then skipped
    config->chkKMZ->SetChecked(true);
    config->edtLocalPort->SetTextProperty("10120");
    setRow(1, "good.host", "10110", "fine");
    // The only error is in the last destination. The mode, KMZ, UDP port and first row before it
    // are valid, so a save that wrote as it checked would leave traces of them.
    setRow(2, "good.host", "port", "bad");
    config->bntOKClick(config->bntOK);
    EXPECT_EQ(vcl::takeShownMessages(), std::vector<String>{"Invalid destination!good.host:port"});
    EXPECT_EQ(config->ModalResult(), mrNone);
    // The refused text stays in its edit, so it can be corrected rather than typed again.
    EXPECT_EQ(config->rowEdit("edtDstPort", 2)->Text(), "port");

    // The three tables hold exactly the seeded rows: the old destination was not deleted and
    // nothing was added.
    EXPECT_EQ(rows("SELECT USERIP,UDPPORT FROM users", 2), std::vector<std::string>{"old.host|1234"});
    EXPECT_EQ(rows("SELECT NAME,IP,PORT FROM netconfig", 3), std::vector<std::string>{"TCP_SERVER_CONFIG|kept|77"});
    EXPECT_EQ(rows("SELECT NAME,VALUE FROM misc", 2), std::vector<std::string>{"STATION_LAT|600000"});

    // Mended, the same entries are stored at once.
    setRow(2, "good.host", "10111", "mended");
    config->bntOKClick(config->bntOK);
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(config->ModalResult(), mrOk);
    // A successful save replaces the whole destination list, so old.host is gone.
    EXPECT_EQ(rows("SELECT USERIP,UDPPORT,NAME FROM users ORDER BY rowid", 3),
              (std::vector<std::string>{"good.host|10110|fine", "good.host|10111|mended"}));
    EXPECT_EQ(rows("SELECT IP,PORT FROM netconfig WHERE NAME='UDP_CONFIG'", 2),
              std::vector<std::string>{"0.0.0.0|10120"});
    EXPECT_EQ(rows("SELECT VALUE FROM misc WHERE NAME='USE_KMZ'", 1), std::vector<std::string>{"1"});
    // Empty station edits leave the stored position.
    EXPECT_EQ(rows("SELECT VALUE FROM misc WHERE NAME='STATION_LAT'", 1), std::vector<std::string>{"600000"});
}

// Only filled rows are stored, in ascending row order, so rows 5 and 12 become the first and
// second records. Loading fills rows from 1 upwards, so the gaps do not come back.
TEST_F(SettingsSave, DestinationsAreStoredInRowOrderWithoutGaps) {
    settings_test::runSqliteTool(path, "INSERT INTO users (USERIP,UDPPORT) VALUES ('old.host',1234);");
    fillValidInput();
    setRow(5, "good.host", "5", "five");
    setRow(12, "127.0.0.1", "12", "twelve");
    config->bntOKClick(config->bntOK);
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(rows("SELECT USERIP,UDPPORT,NAME FROM users ORDER BY rowid", 3),
              (std::vector<std::string>{"good.host|5|five", "127.0.0.1|12|twelve"}));
}

// The entries are valid, so OK gets past the checks and the only message comes from opening a file
// in a folder that does not exist. The result stays mrNone, so the entries are not lost with the
// dialog.
TEST_F(SettingsSave, AnInaccessibleFileKeepsTheDialogOpen) {
    TfrmConfig* dialog = NewObject<TfrmConfig>(nullptr, folder.file("missing/params.db"), testEnvironment());
    dialog->edtRemoteIP->SetTextProperty("good.host");
    dialog->edtRemotePort->SetTextProperty("4001");
    dialog->bntOKClick(dialog->bntOK);
    EXPECT_EQ(vcl::takeShownMessages(),
              std::vector<String>{"Configuration file <params.db> not accessible: " + folder.file("missing/params.db") +
                                  ": " + std::strerror(ENOENT)});
    EXPECT_EQ(dialog->ModalResult(), mrNone);
    dialog->Free();
}
