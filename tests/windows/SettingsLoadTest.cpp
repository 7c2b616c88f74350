// The settings dialog shows params.db in its controls when it is activated.

#include "DialogFixture.h"
#include "skin/controls/vCheckBox.h"
#include "tests/support/InputInjector.h"
#include "tests/support/ScreenCapture.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using dialogs_test::DialogFixture;

namespace {

class SettingsLoad : public DialogFixture {};

} // namespace

// Positions are stored as whole numbers of 1/600000 degree: STATION_LAT -20500000 shows as
// -34.166667 and LAT1 30300000 as 50.5000. ACTIVE holds two flags, 1 for chkClient and 2 for
// chkFilter, so 3 ticks both and 2 ticks the filter alone.
TEST_F(SettingsLoad, FillsTheControlsFromTheFile) {
    // The users rows fill the numbered controls in insertion order. The second and third leave out
    // the box and the mask, so their fallbacks can be seen. The doubled quote in 'Pilot''s' is
    // SQL's escape for one apostrophe.
    settings_test::runSqliteTool(
        path,
        "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('TCP_CONFIG','remote.host',4001);"
        "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('TCP_SERVER_CONFIG','127.0.0.1',5000);"
        "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('UDP_CONFIG','0.0.0.0',10110);"
        "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('SERIAL_CONFIG','NOPORT99',4800);"
        "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('SOUND_CONFIG','line in',12);"
        "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('MODE_CONFIG','',4);"
        "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('HTTP_CONFIG','127.0.0.1',8080);"
        "INSERT INTO misc (NAME,VALUE) VALUES ('HTTP_ENABLED',0);"
        "INSERT INTO misc (NAME,VALUE) VALUES ('EXPORT_KML',0);"
        "INSERT INTO misc (NAME,VALUE) VALUES ('EXPORT_KML_INTERVAL',15);"
        "INSERT INTO misc (NAME,VALUE) VALUES ('CLOSE_TO_TRAY',2);"
        "INSERT INTO misc (NAME,VALUE) VALUES ('VDM_ONLY',0);"
        "INSERT INTO misc (NAME,VALUE) VALUES ('STATION_LAT',-20500000);"
        "INSERT INTO misc (NAME,VALUE) VALUES ('STATION_LON',6000000);"
        "INSERT INTO misc ([NAME],[DESC]) VALUES ('SITE_NAME','Pilot''s');"
        "INSERT INTO users (USERIP,UDPPORT,LAT1,LON1,LAT2,LON2,MSG_FLAGS,ACTIVE,NAME,DST)"
        " VALUES ('a.host',1,30300000,-600000,30900000,1200000,7,3,'first',30);"
        "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('b.host',2,2,'second',60);"
        "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('c.host',3,1,'third',0);");
    // Starts away from the stored intervals 30, 60 and 0, so the final position can only come from
    // loading.
    config->TrackBar1->SetPosition(90);
    config->FormActivate(config);
    EXPECT_TRUE(vcl::takeShownMessages().empty());

    EXPECT_EQ(config->edtRemoteIP->Text(), "remote.host");
    EXPECT_EQ(config->edtRemotePort->Text(), "4001");
    EXPECT_EQ(config->edtTcpListenPort->Text(), "5000");
    EXPECT_EQ(config->edtLocalPort->Text(), "10110");
    EXPECT_EQ(config->cboxComName->Text(), "NOPORT99"); // an unlisted port is kept
    EXPECT_EQ(config->cboxBaudRate->Text(), "4800");
    EXPECT_EQ(config->cboxSoundDevice->Text(), "Line In"); // compared without case
    // The PORT of SOUND_CONFIG carries two settings at once: 12 means levels on with channel Left,
    // while the 3 used in the next test means levels off with channel Right.
    EXPECT_TRUE(config->chkSoundLevels->Checked());
    EXPECT_EQ(config->cboxSoundChannels->Text(), "Left");
    // Mode 4 selects the TCP server. The choice also has to clear the TCP client radio and make
    // the server's group bold.
    EXPECT_TRUE(config->radModeTcpServer->Checked());
    EXPECT_FALSE(config->radModeTcp->Checked());
    EXPECT_TRUE(config->grpTCPServer->Font()->Style().Contains(fsBold));
    EXPECT_EQ(config->edtHttpPort->Text(), "8080");
    EXPECT_EQ(config->edtHttpListenIP->Text(), "127.0.0.1");
    EXPECT_FALSE(config->chkEnableHttp->Checked());
    EXPECT_EQ(config->purgeSnapshotTrack->Position(), 10); // missing: 10 minutes
    EXPECT_EQ(config->lblPurgeSnapshotTime->Caption(), "10 minutes");
    EXPECT_EQ(config->kmlExportTrack->Position(), 15);
    EXPECT_EQ(config->lblKmlFileExport->Caption(), "15 minutes");
    EXPECT_FALSE(config->chkEnableFtp->Enabled());
    EXPECT_EQ(config->lblSite->Text(), "Pilot's");
    EXPECT_EQ(config->edtFtpPort->Text(), "21");
    // CLOSE_TO_TRAY is stored as 2 here, so the box is ticked for a nonzero value and not just for
    // 1.
    EXPECT_TRUE(config->chkCloseToTray->Checked());
    EXPECT_FALSE(config->chkVDM->Checked());
    EXPECT_TRUE(config->chkCC->Checked()); // no row: unchanged
    EXPECT_EQ(config->edtLat->Text(), "-34.166667");
    EXPECT_EQ(config->edtLon->Text(), "010.000000");

    EXPECT_TRUE(config->rowCheckBox("chkClient", 1)->Checked());
    EXPECT_TRUE(config->rowCheckBox("chkFilter", 1)->Checked());
    EXPECT_EQ(config->rowEdit("edtLatMin", 1)->Text(), "50.5000");
    // Box edges have four decimals. Longitudes are zero-padded to eight characters with the sign
    // counted in, hence -01.0000 but 002.0000.
    EXPECT_EQ(config->rowEdit("edtLonMin", 1)->Text(), "-01.0000");
    EXPECT_EQ(config->rowEdit("edtLatMax", 1)->Text(), "51.5000");
    EXPECT_EQ(config->rowEdit("edtLonMax", 1)->Text(), "002.0000");
    EXPECT_EQ(config->rowEdit("edtMsgFlags", 1)->Text(), "7");
    EXPECT_EQ(config->rowEdit("edtDstIP", 1)->Text(), "a.host");
    EXPECT_EQ(config->rowEdit("edtDstPort", 1)->Text(), "1");
    EXPECT_EQ(config->rowEdit("edtCmt", 1)->Text(), "first");
    EXPECT_FALSE(config->rowCheckBox("chkClient", 2)->Checked());
    EXPECT_TRUE(config->rowCheckBox("chkFilter", 2)->Checked());
    EXPECT_EQ(config->rowEdit("edtLatMin", 2)->Text(), "00.0000");
    EXPECT_EQ(config->rowEdit("edtLonMin", 2)->Text(), "000.0000");
    // A stored row without MSG_FLAGS shows 33554431 (2^25 - 1), whereas the unused row 4 below
    // shows 134217727 (2^27 - 1). The two defaults are not interchangeable.
    EXPECT_EQ(config->rowEdit("edtMsgFlags", 2)->Text(), "33554431");
    EXPECT_EQ(config->rowEdit("edtCmt", 3)->Text(), "third");
    EXPECT_EQ(config->rowEdit("edtDstIP", 4)->Text(), "");
    EXPECT_EQ(config->rowEdit("edtMsgFlags", 4)->Text(), "134217727");
    // The last row read sets the downsampling interval.
    EXPECT_EQ(config->TrackBar1->Position(), 0);
    EXPECT_EQ(config->lblDst->Caption(), "0 seconds");
}

// Seeds values the dialog cannot match, a mode 7 and a sound device 'gone', and leaves out nearly
// everything else to show each fallback.
TEST_F(SettingsLoad, MissingRowsGiveTheDefaults) {
    settings_test::runSqliteTool(path, "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('MODE_CONFIG','',7);"
                                       "INSERT INTO netconfig (NAME,IP,PORT) VALUES ('SOUND_CONFIG','gone',3);"
                                       "INSERT INTO misc (NAME,VALUE) VALUES ('STATION_LAT',0);");
    // Another mode is chosen first, so the TCP client radio must be set by the load and cannot
    // merely be left over.
    config->radModeSound->SetChecked(true);
    config->TrackBar1->SetPosition(45);
    config->FormActivate(config);
    EXPECT_TRUE(config->radModeTcp->Checked()); // an unknown mode is the TCP client
    EXPECT_TRUE(config->grpTCP->Font()->Style().Contains(fsBold));
    EXPECT_EQ(config->cboxSoundDevice->Text(), "WAVE_MAPPER");
    EXPECT_FALSE(config->chkSoundLevels->Checked());
    EXPECT_EQ(config->cboxSoundChannels->Text(), "Right");
    EXPECT_EQ(config->cboxBaudRate->Text(), "38400");
    // A stored 0 is a real position and is shown as such. A missing STATION_LON leaves its edit
    // empty, so the two cases stay distinguishable.
    EXPECT_EQ(config->edtLat->Text(), "00.000000");
    EXPECT_EQ(config->edtLon->Text(), "");
    EXPECT_EQ(config->edtRemotePort->Text(), "");
    EXPECT_EQ(config->TrackBar1->Position(), 45); // no destination keeps it
    EXPECT_EQ(config->kmlExportTrack->Position(), 1); // a missing interval: the track bar's minimum
    EXPECT_EQ(config->edtFtpPort->Text(), "21");
}

TEST_F(SettingsLoad, EscapePressesCancel) {
    char key = 27;
    config->FormKeyPress(config, key);
    EXPECT_EQ(config->ModalResult(), mrCancel);
}

// Activation also happens when focus returns from a child dialog. Reading the file again at that
// point would overwrite entries not yet saved.
TEST_F(SettingsLoad, LoadsOncePerShowing) {
    config->FormActivate(config);
    config->rowEdit("edtLatMin", 1)->SetTextProperty("12.5"); // as the filter dialog leaves it
    config->FormActivate(config);                              // back from the filter dialog
    EXPECT_EQ(config->rowEdit("edtLatMin", 1)->Text(), "12.5");
    // The close handler takes its action by reference, so a variable is needed. Closing is what
    // lets the next activation read the file again.
    TCloseAction action = caHide;
    config->FormClose(config, action);
    config->FormActivate(config); // the next showing
    EXPECT_EQ(config->rowEdit("edtLatMin", 1)->Text(), "0");
}

TEST_F(SettingsLoad, AnInaccessibleFileIsReported) {
    // The folder "missing" does not exist, so opening fails with ENOENT. The dialog has no owner
    // and must be freed by the test.
    TfrmConfig* dialog = NewObject<TfrmConfig>(nullptr, folder.file("missing/params.db"));
    dialog->FormActivate(dialog);
    const auto messages = vcl::takeShownMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Configuration file <params.db> not accessible: " + folder.file("missing/params.db") +
                                    ": " + std::strerror(ENOENT));
    dialog->Free();
}

// A column the dialog reads, renamed by the sqlite3 tool, would show as empty rows: the file is
// named with the table and the column, as the station names them, and left as it was.
TEST_F(SettingsLoad, AFileWithoutAColumnReadIsNamedWithTableAndColumn) {
    // One column to rename away, with the table that holds it.
    struct Case {
        const char* table;
        const char* column;
    };
    const Case cases[] = {{"misc", "VALUE"}, {"netconfig", "PORT"}, {"users", "NAME"}, {"users", "DST"}};
    for (const Case& c : cases) {
        // Each case starts from a new file, otherwise the previous case's renamed column would be
        // the one reported.
        std::filesystem::remove(path);
        settings_test::runSqliteTool(path, settings_test::allTables() +
                                               "INSERT INTO misc (NAME,VALUE) VALUES ('VDM_ONLY',0);" +
                                               "ALTER TABLE [" + c.table + "] RENAME COLUMN [" + c.column + "] TO [" +
                                               c.column + "_OLD];");
        // Binary mode keeps the bytes as they are on disk. The stream closes at the end of the
        // pass, before the next pass removes the file.
        std::ifstream before(path, std::ios::binary);
        // The parentheses round the first iterator keep this from being parsed as a function
        // declaration.
        const std::string bytes((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
        config->FormActivate(config);
        EXPECT_EQ(vcl::takeShownMessages(),
                  (std::vector<std::string>{"Configuration file <" + path + "> not usable: table " + c.table +
                                            " has no column " + c.column + "."}))
            << c.table << "." << c.column;
        // Without this close the next case's activation would not load, and no message would
        // appear.
        TCloseAction action = caHide;
        config->FormClose(config, action);
        std::ifstream after(path, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), bytes)
            << c.table << "." << c.column;
    }
}

// No load is involved: setting a radio is enough to move the bold style and clear the previous
// radio.
TEST_F(SettingsLoad, ModeRadiosBoldTheirOwnGroup) {
    config->radModeUdp->SetChecked(true);
    EXPECT_TRUE(config->grpUDP->Font()->Style().Contains(fsBold));
    EXPECT_FALSE(config->grpTCP->Font()->Style().Contains(fsBold));
    config->radModeSound->SetChecked(true);
    EXPECT_TRUE(config->grpSound->Font()->Style().Contains(fsBold));
    EXPECT_FALSE(config->grpUDP->Font()->Style().Contains(fsBold));
    EXPECT_FALSE(config->radModeUdp->Checked());
}

// Setting true, true, false gives two reports, because the second call changes nothing.
TEST_F(SettingsLoad, SkinnedCheckBoxReportsOnlyChanges) {
    int changes = 0;
    config->chkSoundLevels->OnValueChanged = [&](TObject*) { ++changes; };
    config->chkSoundLevels->SetChecked(true);
    config->chkSoundLevels->SetChecked(true);
    config->chkSoundLevels->SetChecked(false);
    EXPECT_EQ(changes, 2);
    {
        // A value set while this scope is alive is neither reported nor kept: the box is still
        // unticked afterwards and the count stays at 2.
        TFormLoadScope loading(config->chkSoundLevels);
        config->chkSoundLevels->SetChecked(true);
    }
    EXPECT_FALSE(config->chkSoundLevels->Checked());
    EXPECT_EQ(changes, 2);
}

// Without a skin manager the library's check box is a plain one: a click on its box toggles
// it and clicks once, and its caption stands beside the box.
TEST_F(SettingsLoad, SkinnedCheckBoxWithoutSkinTogglesOnAClickAndShowsItsCaption) {
    config->FormActivate(config);
    config->Show();
    // Injected clicks land on whatever is on screen, so the page holding the box must be active
    // and painted before its position is used.
    config->WcPageControl1->SetActivePage(config->input);
    testing_support::pumpMessages();
    TvCheckBox* box = config->chkSoundLevels;
    ASSERT_TRUE(box->Showing());
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    const bool before = box->Checked();
    const TPoint origin = box->ClientToScreen(TPoint{0, 0});
    // The box is 13 pixels wide, so 6 from the left edge is its middle column.
    const POINT onBox{origin.X + 6, origin.Y + box->Height() / 2};
    testing_support::InputInjector input;
    input.click(onBox);
    EXPECT_NE(box->Checked(), before);
    EXPECT_EQ(clicks, 1);
    input.click(onBox);
    EXPECT_EQ(box->Checked(), before);
    EXPECT_EQ(clicks, 2);
    // The caption's text: dark pixels right of the box (13 wide and a gap).
    const std::vector<COLORREF> caption =
        testing_support::captureScreen(RECT{origin.X + 20, origin.Y, origin.X + box->Width(), origin.Y + box->Height()});
    int dark = 0;
    // A pixel counts as dark only if red, green and blue are all below 0x60, which leaves out
    // light backgrounds and strongly coloured pixels.
    for (COLORREF p : caption) dark += GetRValue(p) < 0x60 && GetGValue(p) < 0x60 && GetBValue(p) < 0x60;
    EXPECT_GT(dark, 0);
    config->Hide();
}

TEST_F(SettingsLoad, ShownPagesPaintAndKeepTheirValues) {
    config->FormActivate(config);
    config->Show();
    // Messages are pumped after each switch so that every page really paints before the next one
    // replaces it.
    for (TWcTabSheet* page : {config->input, config->output, config->gearth, config->miscellaneous}) {
        config->WcPageControl1->SetActivePage(page);
        testing_support::pumpMessages();
    }
    EXPECT_EQ(config->WcPageControl1->ActivePage(), config->miscellaneous);
    EXPECT_EQ(config->WcPageControl1->TabStyle(), tsRoundCorners);
    config->WcPageControl1->SetActivePage(config->input);
    config->radModeSerial->SetChecked(true);
    testing_support::pumpMessages();
    EXPECT_TRUE(config->radModeSerial->Checked());
    // There is no SERIAL_CONFIG row, so this is the default rate. Painting the pages and choosing
    // serial mode must not disturb it.
    EXPECT_EQ(config->cboxBaudRate->Text(), "38400");
    config->Hide();
}
