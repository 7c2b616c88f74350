// The destination filter dialog and the degree texts it shares with the settings dialog.

#include "DialogFixture.h"
#include "DialogSteps.h"

using dialogs_test::DialogFixture;
using dialogs_test::DialogSteps;

namespace {

// Checks the destination filter from the reading of degree texts and the judging of a box up to
// what OK writes to params.db. A row of the settings dialog holds four box texts and a message
// mask; the filter dialog loads them, and its OK puts them back into the row when they pass the
// checks. Only the settings dialog's own OK then stores the row. Some tests call the form's
// handlers directly, without a modal loop; others queue clicks and keys in a DialogSteps, which
// run once showAndAct shows the settings dialog. Positions are whole numbers, 600000 to a degree.
class FilterDialog : public DialogFixture {
protected:
    // Puts the texts straight into the row's edits, in the order latitude min, longitude min,
    // latitude max, longitude max. FilterBox, boxTexts and rowTexts keep the same order, so a swap
    // in one of them would mix up latitudes and longitudes.
    void setBox(int row, const String& latMin, const String& lonMin, const String& latMax, const String& lonMax) {
        config->rowEdit("edtLatMin", row)->SetTextProperty(latMin);
        config->rowEdit("edtLonMin", row)->SetTextProperty(lonMin);
        config->rowEdit("edtLatMax", row)->SetTextProperty(latMax);
        config->rowEdit("edtLonMax", row)->SetTextProperty(lonMax);
    }
    // Prepares the filter dialog for a row without showing it modally: the row is handed over
    // first, then the form's show handler is called by hand. Tests that use this press OK or
    // Cancel through the click handlers, as no loop is there to route input.
    void open(int row) {
        filter->takeDestination(row);
        filter->FormShow(filter);
    }
    // Reads the filter dialog's own edits, which may differ from the row's until its OK succeeds;
    // rowTexts reads the other side.
    std::vector<String> boxTexts() const {
        return {filter->edtLatMin->Text(), filter->edtLonMin->Text(), filter->edtLatMax->Text(),
                filter->edtLonMax->Text()};
    }
    // The middle of the settings dialog's Output tab, on the screen.
    POINT outputTab() const {
        // Tabs count from 0, so this is the second one. Its rectangle is in the page control's
        // client coordinates and needs turning into screen coordinates for an injected click.
        // Callers wrap this in a lambda, so that the place is worked out when the dialog is on the
        // screen.
        const TRect tab = config->WcPageControl1->GetTabRect(1);
        return config->WcPageControl1->ClientToScreen(TPoint((tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2));
    }
    // Finds the button by its component name, "btnFilter1" for row 1, and gives null when there is
    // no such control. The tests call it while they queue their steps, so the button must exist
    // before the dialog is shown.
    TControl* rowButton(int row) const {
        return dynamic_cast<TControl*>(config->FindComponent("btnFilter" + IntToStr(row)));
    }
    // The mask comes last, after the four box texts, so one comparison shows whether anything of
    // the row changed.
    std::vector<String> rowTexts(int row) {
        std::vector<String> texts;
        for (const char* prefix : {"edtLatMin", "edtLonMin", "edtLatMax", "edtLonMax", "edtMsgFlags"})
            texts.push_back(config->rowEdit(prefix, row)->Text());
        return texts;
    }
};

} // namespace

TEST(DegreeTexts, AreReadWithAPointAndTruncatedTowardZero) {
    // A text that is no number gives the second argument in degrees: with 91, 54600000, which lies
    // beyond the latitude limit of 54000000 and so is refused later as out of range. Truncation
    // shows at 1.0000005, which is 600000.3 units and becomes 600000; its negative becomes
    // -600000, not -600001.
    const struct {
        const char* text;
        std::int64_t position;
    } cases[] = {{"54.0", 32400000},       {"-34.1666667", -20500000}, {"1.0000005", 600000},
                 {"-1.0000005", -600000},  {"-0.0000001", 0},          {" 10.5 ", 6300000},
                 {"10,5", 91 * 600000},    {"", 91 * 600000},          {"abc", 91 * 600000}};
    for (const auto& c : cases) EXPECT_EQ(degreesTextToPosition(c.text, 91), c.position) << c.text;

    // The user's locale does not change the separator.
    const char saved = FormatSettings.DecimalSeparator;
    // With a comma as the separator, "10.5" must still be read and "10,5" must still fail, here
    // giving -181 degrees.
    FormatSettings.DecimalSeparator = ',';
    EXPECT_EQ(degreesTextToPosition("10.5", 91), 6300000);
    EXPECT_EQ(degreesTextToPosition("10,5", -181), -181 * 600000);
    // The setting is global to the program, so it is put back for the tests that follow. The
    // checks above are EXPECTs, which do not leave the test early and skip this.
    FormatSettings.DecimalSeparator = saved;
}

TEST(FilterBoxes, AcceptOrderedBoxesWithinRangeAndTheEmptyBox) {
    const String range = "Invalid filter Latitude or Longitude value!";
    const String latitude = "Invalid filter box (Latitude min is not below Latitude max)!";
    const String longitude = "Invalid filter box (Longitude min is not below Longitude max)!";
    const String both = "Invalid filter box (Latitude min is not below Latitude max, Longitude min is not below "
                        "Longitude max)!";
    // The limits are 90 degrees (54000000) and 180 degrees (108000000), both allowed. Each minimum
    // must be strictly below its maximum, except in the box of four zeros, which means no box. The
    // last case is also out of order on both sides, yet only the range is reported.
    const struct {
        FilterBox box;
        String problem;
    } cases[] = {
        {{0, 0, 0, 0}, ""}, // no box
        {{-54000000, -108000000, 54000000, 108000000}, ""},
        {{30300000, -600000, 30900000, 1200000}, ""},
        {{-1, -1, 0, 0}, ""},
        // Minimum 10 degrees, maximum -10: the forwarder would pass no position.
        {{6000000, 6000000, -6000000, -6000000}, both},
        {{12000000, 0, 6000000, 1}, latitude},
        {{0, 5, 0, 6}, latitude}, // a latitude side of no height
        {{0, 5, 1, 5}, longitude},
        {{0, 0, 54000001, 1}, range},
        {{0, 0, 1, 108600000}, range}, // longitude max 181
        {{54000001, 0, 0, 0}, range},  // out of range comes first
    };
    for (const auto& c : cases)
        EXPECT_EQ(filterBoxProblem(c.box).message, c.problem)
            << c.box.latMin << " " << c.box.lonMin << " " << c.box.latMax << " " << c.box.lonMax;
}

TEST_F(FilterDialog, ShowsTheRowsMaskAndBox) {
    setBox(3, "50.5", "-1.0", "51.5", "2.0");
    // 33554431 is 2^25 - 1, bits 0 to 24. Bit n - 1 stands for message type n, so types 1 to 25
    // are checked and 26 and 27 are not.
    config->rowEdit("edtMsgFlags", 3)->SetTextProperty("33554431");
    open(3);
    EXPECT_EQ(filter->destinationNumber, 3);
    EXPECT_EQ(filter->Caption(), "Output filter for destination 3");
    EXPECT_EQ(filter->edtLatMin->Text(), "50.5");
    EXPECT_EQ(filter->edtLonMax->Text(), "2.0");
    for (int n = 1; n <= 27; ++n) EXPECT_EQ(filter->cboxMsg[n - 1]->Checked(), n <= 25) << n;
    EXPECT_EQ(filter->cboxMsg[26]->Caption(), "AIS Message 27 ");
    EXPECT_EQ(filter->cboxMsg[3]->Hint(), "Base Station Report");
}

TEST_F(FilterDialog, CheckAllStoresEveryTypeAndTheBoxAsTyped) {
    // Starts from type 1 alone, so that the full mask found later (2^27 - 1, all 27 types) can
    // only come from the check-all label.
    config->rowEdit("edtMsgFlags", 2)->SetTextProperty("1");
    open(2);
    // One handler serves both labels, and the sender tells it whether to check or to clear the
    // boxes.
    filter->checkUnckeck(filter->lblCheck);
    filter->edtLatMin->SetTextProperty("50.5");
    filter->edtLonMin->SetTextProperty("-1.0");
    filter->edtLatMax->SetTextProperty("51.5");
    filter->edtLonMax->SetTextProperty("2.0");
    filter->bntOKClick(filter->bntOK);
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(filter->ModalResult(), mrOk);
    EXPECT_EQ(rowTexts(2), (std::vector<String>{"50.5", "-1.0", "51.5", "2.0", "134217727"}));
    // Row 1 was not opened and keeps its starting texts: OK writes only to the row the dialog was
    // opened for.
    EXPECT_EQ(rowTexts(1), (std::vector<String>{"0", "0", "0", "0", "134217727"}));
}

TEST_F(FilterDialog, MaskBitsFollowTheCheckedTypes) {
    open(1);
    // The row starts with all 27 types in its mask, so the boxes are cleared before the three are
    // checked.
    filter->checkUnckeck(filter->lblUnCheck);
    filter->cboxMsg[0]->SetChecked(true);
    filter->cboxMsg[4]->SetChecked(true);
    filter->cboxMsg[26]->SetChecked(true);
    filter->bntOKClick(filter->bntOK);
    EXPECT_EQ(config->rowEdit("edtMsgFlags", 1)->Text(), "67108881"); // 1 + 16 + 2^26
}

TEST_F(FilterDialog, RefusesBadEntriesAndWritesNothing) {
    // Each entry has one reason to be refused. The first uses the four zeros that are accepted as
    // no box, so only the missing message types can be at fault; the last shows that an empty text
    // is not taken for 0.
    const struct {
        const char* what;
        const char* latMin;
        const char* lonMin;
        const char* latMax;
        const char* lonMax;
        bool noTypes;
        const char* message;
    } cases[] = {
        {"no message type", "0", "0", "0", "0", true, "Invalid filter you must select at least one message!"},
        {"latitudes in the wrong order", "20", "0", "10", "1", false,
         "Invalid filter box (Latitude min is not below Latitude max)!"},
        {"minima 10 and maxima -10", "10", "10", "-10", "-10", false,
         "Invalid filter box (Latitude min is not below Latitude max, Longitude min is not below Longitude max)!"},
        {"longitude max 181", "0", "0", "1", "181", false, "Invalid filter Latitude or Longitude value!"},
        {"empty latitude min", "", "0", "1", "1", false, "Invalid filter Latitude or Longitude value!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setBox(5, "1", "2", "3", "4");
        open(5);
        // The form is the same one in each round; the reset makes the check below speak of this
        // click alone.
        filter->SetModalResult(mrNone);
        if (c.noTypes) filter->checkUnckeck(filter->lblUnCheck);
        filter->edtLatMin->SetTextProperty(c.latMin);
        filter->edtLonMin->SetTextProperty(c.lonMin);
        filter->edtLatMax->SetTextProperty(c.latMax);
        filter->edtLonMax->SetTextProperty(c.lonMax);
        filter->bntOKClick(filter->bntOK);
        EXPECT_EQ(vcl::takeShownMessages(), std::vector<String>{c.message});
        EXPECT_EQ(filter->ModalResult(), mrNone);
        // The mask is compared too: in the round with no types checked, the row must still hold
        // the full mask.
        EXPECT_EQ(rowTexts(5), (std::vector<String>{"1", "2", "3", "4", "134217727"}));
    }
}

TEST_F(FilterDialog, AnInvertedBoxIsRefusedAndTheDialogKeepsItsEdits) {
    // The stored destination has neither box nor mask given, and the row then shows "00.0000",
    // "000.0000" and 33554431, unlike the "0" and 134217727 of a row without a destination.
    settings_test::runSqliteTool(path, "REPLACE INTO netconfig (NAME,IP,PORT) VALUES ('TCP_CONFIG','good.host',4001);"
                                       "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) "
                                       "VALUES ('good.host',10110,3,'boxed',0);");
    const String refused =
        "Invalid filter box (Latitude min is not below Latitude max, Longitude min is not below Longitude max)!";
    DialogSteps person;
    person.clickAt([this] { return outputTab(); }).click(rowButton(1)).then([this] {
        ASSERT_TRUE(filter->Visible()) << "the row's button opens the filter dialog";
    });
    // The edits exist since SetUp, so their pointers can be queued now. The clicks themselves come
    // later, when the filter dialog's loop runs inside that of the settings dialog.
    for (const auto& [edit, text] : {std::pair{filter->edtLatMin, "10"}, std::pair{filter->edtLonMin, "10"},
                                     std::pair{filter->edtLatMax, "-10"}, std::pair{filter->edtLonMax, "-10"}})
        person.click(edit).retype(text);
    // This step captures by reference, which holds because showAndAct runs it before the test's
    // locals go. Taking the message here also empties the list, so the later checks for no message
    // see only what came after.
    person.click(filter->bntOK).then([&] {
        EXPECT_EQ(vcl::takeShownMessages(), std::vector<String>{refused});
        EXPECT_TRUE(filter->Visible()) << "the filter dialog stays open";
        EXPECT_EQ(filter->ModalResult(), mrNone);
        EXPECT_EQ(boxTexts(), (std::vector<String>{"10", "10", "-10", "-10"})) << "with its edits";
        EXPECT_EQ(rowTexts(1), (std::vector<String>{"00.0000", "000.0000", "00.0000", "000.0000", "33554431"}))
            << "nothing reaches the row";
    });
    // Mended: a box from 10 to 20 degrees each way.
    person.click(filter->edtLatMax).retype("20").click(filter->edtLonMax).retype("20").click(filter->bntOK);
    person.then([this] {
        EXPECT_TRUE(vcl::takeShownMessages().empty());
        EXPECT_FALSE(filter->Visible());
    });
    person.click(config->bntOK);
    EXPECT_EQ(person.showAndAct(config), mrOk);
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    // The two minima typed before the refusal are still in force: 10 degrees is stored as 6000000
    // and 20 as 12000000.
    EXPECT_EQ(rows("SELECT LAT1,LON1,LAT2,LON2 FROM users", 4),
              std::vector<std::string>{"6000000|6000000|12000000|12000000"});
}

// Esc on the filter dialog is its Cancel button: the dialog closes, its changes reach neither the
// row nor, after the settings dialog's OK, params.db.
TEST_F(FilterDialog, EscapeCancelsTheFilterDialogAndNothingOfItIsStored) {
    // Mask 5 is 1 + 4, types 1 and 3. Type 2 is therefore unchecked, and the click on its box
    // below is a real change for Esc to throw away.
    settings_test::runSqliteTool(path, "REPLACE INTO netconfig (NAME,IP,PORT) VALUES ('TCP_CONFIG','good.host',4001);"
                                       "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST,LAT1,LON1,LAT2,LON2,MSG_FLAGS) "
                                       "VALUES ('good.host',10110,3,'boxed',0,6000000,6000000,12000000,12000000,5);");
    const std::vector<String> stored = {"10.0000", "010.0000", "20.0000", "020.0000", "5"};
    DialogSteps person;
    person.clickAt([this] { return outputTab(); }).click(rowButton(1)).then([this] {
        ASSERT_TRUE(filter->Visible()) << "the row's button opens the filter dialog";
    });
    person.click(filter->cboxMsg[1]).click(filter->edtLatMax).retype("30").then([this] {
        EXPECT_TRUE(filter->cboxMsg[1]->Checked());
        EXPECT_EQ(filter->edtLatMax->Text(), "30");
    });
    person.keys({VK_ESCAPE}).then([&] {
        EXPECT_FALSE(filter->Visible()) << "Esc closes the filter dialog";
        EXPECT_EQ(rowTexts(1), stored) << "nothing reaches the row";
        // Should Esc have failed, the filter dialog is closed here, so that the click on the
        // settings dialog's OK can still reach it and the test ends.
        if (filter->Visible()) filter->SetModalResult(mrCancel);
    });
    // OK saves the settings, so the query below would show a change that had slipped into the row.
    person.click(config->bntOK);
    EXPECT_EQ(person.showAndAct(config), mrOk);
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(rows("SELECT NAME,ACTIVE,LAT1,LON1,LAT2,LON2,MSG_FLAGS FROM users", 7),
              std::vector<std::string>{"boxed|3|6000000|6000000|12000000|12000000|5"});
}

// Shift+Tab typed in one go (the four keys come before the dialog reads any) goes back through
// the box's edits.
TEST_F(FilterDialog, ShiftTabTypedInOneGoGoesBackThroughTheBox) {
    DialogSteps person;
    person.clickAt([this] { return outputTab(); }).click(rowButton(1)).click(filter->edtLatMax);
    person.chord(VK_SHIFT, VK_TAB).then([this] { EXPECT_TRUE(filter->edtLonMin->Focused()); });
    person.chord(VK_SHIFT, VK_TAB).then([this] {
        EXPECT_TRUE(filter->edtLatMin->Focused());
        // Closes the filter dialog from within its own loop; the next click is meant for the
        // settings dialog beneath it.
        filter->SetModalResult(mrCancel);
    });
    person.click(config->btnCancel);
    EXPECT_EQ(person.showAndAct(config), mrCancel);
}

TEST_F(FilterDialog, TheSettingsDialogRefusesAStoredInvertedBoxNamingItsDestination) {
    // The first destination is valid and the second has both minima at 10 degrees and both maxima
    // at -10, so the refusal has to name the second.
    settings_test::runSqliteTool(path, "REPLACE INTO netconfig (NAME,IP,PORT) VALUES ('TCP_CONFIG','good.host',4001);"
                                       "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) "
                                       "VALUES ('good.host',10110,1,'open',0);"
                                       "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST,LAT1,LON1,LAT2,LON2) "
                                       "VALUES ('192.168.1.20',10111,3,'inverted',0,"
                                       "6000000,6000000,-6000000,-6000000);");
    DialogSteps person;
    person.then([this] { EXPECT_EQ(config->rowEdit("edtLatMax", 2)->Text(), "-10.0000"); });
    // Adds "1" to the valid destination's comment, making "open1". This edit must stay in the
    // dialog after the refusal, and must not be in the table, where the name is still "open".
    person.clickAt([this] { return outputTab(); }).click(config->rowEdit("edtCmt", 1)).keys({VK_END, '1'});
    person.click(config->bntOK).then([this] {
        // The address and port follow the problem's text directly, with no space between.
        EXPECT_EQ(vcl::takeShownMessages(),
                  std::vector<String>{"Invalid filter box (Latitude min is not below Latitude max, Longitude min is "
                                      "not below Longitude max)!192.168.1.20:10111"});
        EXPECT_TRUE(config->Visible()) << "the dialog stays open";
        EXPECT_EQ(config->ModalResult(), mrNone);
        EXPECT_EQ(config->rowEdit("edtCmt", 1)->Text(), "open1") << "with its edits";
    });
    person.click(config->btnCancel);
    EXPECT_EQ(person.showAndAct(config), mrCancel);
    EXPECT_EQ(rows("SELECT NAME,LAT1,LON1,LAT2,LON2 FROM users ORDER BY rowid", 5),
              (std::vector<std::string>{"open|0|0|0|0", "inverted|6000000|6000000|-6000000|-6000000"}))
        << "nothing was written";
}

TEST_F(FilterDialog, CancelLeavesTheRowAsItWas) {
    setBox(4, "1", "2", "3", "4");
    open(4);
    filter->edtLatMin->SetTextProperty("-5");
    // Changes the mask as well as the box, so the comparison below covers both kinds of edit.
    filter->checkUnckeck(filter->lblUnCheck);
    filter->btnCancelClick(filter->btnCancel);
    EXPECT_EQ(rowTexts(4), (std::vector<String>{"1", "2", "3", "4", "134217727"}));
}

TEST_F(FilterDialog, TheRowButtonOpensTheDialogForItsRow) {
    setBox(7, "1.5", "2", "3", "4");
    config->rowEdit("edtMsgFlags", 7)->SetTextProperty("5");
    // Ends the modal showing as soon as it has been prepared.
    filter->OnShow = [this](TObject* sender) {
        // The form's own show handler is still called, because it takes part in filling the dialog
        // that the checks below read.
        filter->FormShow(sender);
        filter->SetModalResult(mrCancel);
    };
    // Comes back only after the modal showing has ended. The form keeps what it was loaded with,
    // so it can be checked afterwards without a step in its loop.
    config->filterClick(config->FindComponent("btnFilter7"));
    EXPECT_EQ(filter->destinationNumber, 7);
    EXPECT_EQ(filter->Caption(), "Output filter for destination 7");
    EXPECT_EQ(filter->edtLatMin->Text(), "1.5");
    // The text "5" becomes 1 + 4: the boxes at index 0 and 2 are checked, the one between them is
    // not.
    EXPECT_EQ(filter->messageMask, 5u);
    EXPECT_TRUE(filter->cboxMsg[0]->Checked());
    EXPECT_FALSE(filter->cboxMsg[1]->Checked());
    EXPECT_TRUE(filter->cboxMsg[2]->Checked());
    EXPECT_FALSE(filter->Visible());
}
