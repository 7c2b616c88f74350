// The destination filter dialog and the degree texts it shares with the settings dialog.

#include "DialogFixture.h"

using dialogs_test::DialogFixture;

namespace {

class FilterDialog : public DialogFixture {
protected:
    void setBox(int row, const String& latMin, const String& lonMin, const String& latMax, const String& lonMax) {
        config->rowEdit("edtLatMin", row)->SetTextProperty(latMin);
        config->rowEdit("edtLonMin", row)->SetTextProperty(lonMin);
        config->rowEdit("edtLatMax", row)->SetTextProperty(latMax);
        config->rowEdit("edtLonMax", row)->SetTextProperty(lonMax);
    }
    void open(int row) {
        filter->takeDestination(row);
        filter->FormShow(filter);
    }
    std::vector<String> rowTexts(int row) {
        std::vector<String> texts;
        for (const char* prefix : {"edtLatMin", "edtLonMin", "edtLatMax", "edtLonMax", "edtMsgFlags"})
            texts.push_back(config->rowEdit(prefix, row)->Text());
        return texts;
    }
};

} // namespace

TEST(DegreeTexts, AreReadWithAPointAndTruncatedTowardZero) {
    const struct {
        const char* text;
        std::int64_t position;
    } cases[] = {{"54.0", 32400000},       {"-34.1666667", -20500000}, {"1.0000005", 600000},
                 {"-1.0000005", -600000},  {"-0.0000001", 0},          {" 10.5 ", 6300000},
                 {"10,5", 91 * 600000},    {"", 91 * 600000},          {"abc", 91 * 600000}};
    for (const auto& c : cases) EXPECT_EQ(degreesTextToPosition(c.text, 91), c.position) << c.text;

    // The user's locale does not change the separator.
    const char saved = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = ',';
    EXPECT_EQ(degreesTextToPosition("10.5", 91), 6300000);
    EXPECT_EQ(degreesTextToPosition("10,5", -181), -181 * 600000);
    FormatSettings.DecimalSeparator = saved;
}

TEST(FilterBoxes, AcceptOrderedOrNegatedBoxesWithinRange) {
    EXPECT_TRUE(isValidFilterBox(0, 0, 0, 0));
    EXPECT_TRUE(isValidFilterBox(6000000, 6000000, -6000000, -6000000)); // max = -min
    EXPECT_TRUE(isValidFilterBox(-54000000, -108000000, 54000000, 108000000));
    EXPECT_FALSE(isValidFilterBox(12000000, 0, 6000000, 1));
    EXPECT_FALSE(isValidFilterBox(0, 0, 54000001, 1));
    EXPECT_FALSE(isValidFilterBox(0, 0, 1, 108600000)); // longitude max 181
    EXPECT_FALSE(isValidFilterBox(0, 5, 1, 5));         // equal, not negated
}

TEST_F(FilterDialog, ShowsTheRowsMaskAndBox) {
    setBox(3, "50.5", "-1.0", "51.5", "2.0");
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
    config->rowEdit("edtMsgFlags", 2)->SetTextProperty("1");
    open(2);
    filter->checkUnckeck(filter->lblCheck);
    filter->edtLatMin->SetTextProperty("50.5");
    filter->edtLonMin->SetTextProperty("-1.0");
    filter->edtLatMax->SetTextProperty("51.5");
    filter->edtLonMax->SetTextProperty("2.0");
    filter->bntOKClick(filter->bntOK);
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(filter->ModalResult(), mrOk);
    EXPECT_EQ(rowTexts(2), (std::vector<String>{"50.5", "-1.0", "51.5", "2.0", "134217727"}));
    EXPECT_EQ(rowTexts(1), (std::vector<String>{"0", "0", "0", "0", "134217727"}));
}

TEST_F(FilterDialog, MaskBitsFollowTheCheckedTypes) {
    open(1);
    filter->checkUnckeck(filter->lblUnCheck);
    filter->cboxMsg[0]->SetChecked(true);
    filter->cboxMsg[4]->SetChecked(true);
    filter->cboxMsg[26]->SetChecked(true);
    filter->bntOKClick(filter->bntOK);
    EXPECT_EQ(config->rowEdit("edtMsgFlags", 1)->Text(), "67108881"); // 1 + 16 + 2^26
}

TEST_F(FilterDialog, RefusesBadEntriesAndWritesNothing) {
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
        {"latitudes in the wrong order", "20", "0", "10", "1", false, "Invalid filter Latitude or Longitude value!"},
        {"longitude max 181", "0", "0", "1", "181", false, "Invalid filter Latitude or Longitude value!"},
        {"empty latitude min", "", "0", "1", "1", false, "Invalid filter Latitude or Longitude value!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setBox(5, "1", "2", "3", "4");
        open(5);
        filter->SetModalResult(mrNone);
        if (c.noTypes) filter->checkUnckeck(filter->lblUnCheck);
        filter->edtLatMin->SetTextProperty(c.latMin);
        filter->edtLonMin->SetTextProperty(c.lonMin);
        filter->edtLatMax->SetTextProperty(c.latMax);
        filter->edtLonMax->SetTextProperty(c.lonMax);
        filter->bntOKClick(filter->bntOK);
        EXPECT_EQ(vcl::takeShownMessages(), std::vector<String>{c.message});
        EXPECT_EQ(filter->ModalResult(), mrNone);
        EXPECT_EQ(rowTexts(5), (std::vector<String>{"1", "2", "3", "4", "134217727"}));
    }
}

TEST_F(FilterDialog, NegatedBoxPassesAndIsSavedByTheSettingsDialog) {
    fillValidInput();
    setRow(1, "good.host", "10110", "negated");
    open(1);
    filter->edtLatMin->SetTextProperty("10");
    filter->edtLatMax->SetTextProperty("-10");
    filter->edtLonMin->SetTextProperty("0");
    filter->edtLonMax->SetTextProperty("0");
    filter->checkUnckeck(filter->lblUnCheck);
    filter->cboxMsg[17]->SetChecked(true);
    filter->bntOKClick(filter->bntOK);
    ASSERT_TRUE(vcl::takeShownMessages().empty());
    config->bntOKClick(config->bntOK);
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_EQ(rows("SELECT LAT1,LON1,LAT2,LON2,MSG_FLAGS FROM users", 5),
              std::vector<std::string>{"6000000|0|-6000000|0|131072"});
}

TEST_F(FilterDialog, CancelLeavesTheRowAsItWas) {
    setBox(4, "1", "2", "3", "4");
    open(4);
    filter->edtLatMin->SetTextProperty("-5");
    filter->checkUnckeck(filter->lblUnCheck);
    filter->btnCancelClick(filter->btnCancel);
    EXPECT_EQ(rowTexts(4), (std::vector<String>{"1", "2", "3", "4", "134217727"}));
}

TEST_F(FilterDialog, TheRowButtonOpensTheDialogForItsRow) {
    setBox(7, "1.5", "2", "3", "4");
    config->rowEdit("edtMsgFlags", 7)->SetTextProperty("5");
    // Ends the modal showing as soon as it has been prepared.
    filter->OnShow = [this](TObject* sender) {
        filter->FormShow(sender);
        filter->SetModalResult(mrCancel);
    };
    config->filterClick(config->FindComponent("btnFilter7"));
    EXPECT_EQ(filter->destinationNumber, 7);
    EXPECT_EQ(filter->Caption(), "Output filter for destination 7");
    EXPECT_EQ(filter->edtLatMin->Text(), "1.5");
    EXPECT_EQ(filter->messageMask, 5u);
    EXPECT_TRUE(filter->cboxMsg[0]->Checked());
    EXPECT_FALSE(filter->cboxMsg[1]->Checked());
    EXPECT_TRUE(filter->cboxMsg[2]->Checked());
    EXPECT_FALSE(filter->Visible());
}
