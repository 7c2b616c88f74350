// The class library's dialogs as recorded without a display and as forms, and its clipboard
// object over the window system's clipboard.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <thread>

#include "platform/controls/MessageBox.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtDlgs.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/support/CopyAndAnswer.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/StandardErrorCapture.h"

using namespace testing_support;

namespace {

// The requests and messages are recorded outside the fixture, so what an earlier test left is
// taken away first; the tests below check exact counts and positions in these lists.
class Dialogs : public DesktopFixture {
protected:
    void SetUp() override {
        vcl::takeDialogRequests();
        vcl::takeShownMessages();
    }
};

// The fields not set here, such as the colour, keep their defaults.
vcl::DialogAnswer answerWith(int result, const String& value = String()) {
    vcl::DialogAnswer answer;
    answer.result = result;
    answer.value = value;
    return answer;
}

// The buttons of a message dialog form in their order: caption, modal result, default, cancel.
std::vector<std::tuple<String, TModalResult, bool, bool>> buttonsOf(TForm* form) {
    std::vector<std::tuple<String, TModalResult, bool, bool>> list;
    // Children that are not buttons are skipped, so the message's own controls do not disturb the
    // comparison.
    for (int i = 0; i < form->ControlCount(); ++i)
        if (auto* button = dynamic_cast<TButton*>(form->Controls(i)))
            list.emplace_back(button->Caption(), button->ModalResult(), button->Default(), button->Cancel());
    return list;
}

TEST_F(Dialogs, AMessageDialogIsATMessageFormWithTheTypesCaptionAndOneButtonPerChoice) {
    using Buttons = std::vector<std::tuple<String, TModalResult, bool, bool>>;
    struct Case {
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        const char* caption;
        Buttons expected;
    };
    // The roles depend on the set of buttons: a lone OK is both default and cancel, and No answers
    // Escape in a Yes/No dialog but gives that role up once there is a Cancel button.
    const Case cases[] = {
        {mtConfirmation, mbYesNo, "Confirm", Buttons{{"&Yes", mrYes, true, false}, {"&No", mrNo, false, true}}},
        {mtWarning, TMsgDlgButtons{mbOK}, "Warning", Buttons{{"OK", mrOk, true, true}}},
        {mtError, mbOKCancel, "Error", Buttons{{"OK", mrOk, true, false}, {"Cancel", mrCancel, false, true}}},
        {mtInformation, mbYesNoCancel, "Information",
         Buttons{{"&Yes", mrYes, true, false}, {"&No", mrNo, false, false}, {"Cancel", mrCancel, false, true}}},
    };
    for (const Case& c : cases) {
        TForm* form = CreateMessageDialog("Delete this item?", c.type, c.buttons);
        EXPECT_EQ(form->ClassName(), "TMessageForm");
        EXPECT_EQ(form->Caption(), c.caption);
        EXPECT_EQ(buttonsOf(form), c.expected) << c.caption;
        // The form is only built and never shown; the caller owns it.
        form->Free();
    }
}

// Ctrl+C on a message dialog copies its caption and message; the dialog stays up for its answer.
// Ctrl+C is a chord also when its four keys come before the dialog looks at any.
TEST_F(Dialogs, ControlCOnAMessageDialogCopiesItsCaptionAndMessage) {
    for (const ChordTiming timing : {ChordTiming::Apart, ChordTiming::InOneBatch}) {
        SCOPED_TRACE(timing == ChordTiming::Apart ? "keys apart" : "in one batch");
        // Overwrites what the previous round copied, which would otherwise satisfy the check at
        // the end even if this round copied nothing.
        Clipboard()->SetAsText("before");
        TForm* form = CreateMessageDialog("Invalid FTP port!", mtError, TMsgDlgButtons{mbOK});
        int step = 0;
        // ShowModal does not return until the dialog is answered, so the keys have to come from a
        // handler installed beforehand and run while the modal loop is idle. The condition asks
        // HandleAllocated first, so Handle is read only once the window exists. `step` is shared
        // with the handler and tells afterwards how far it got.
        win::ScopedModalIdleHandler person(copyThenAnswer(
            [form] { return form->HandleAllocated() && IsWindowVisible(form->Handle()); }, step, timing));
        EXPECT_EQ(form->ShowModal(), mrOk);
        form->Free();
        EXPECT_EQ(step, 3) << "the dialog was still up for Return";
        EXPECT_EQ(Clipboard()->AsText(), "Error\n\nInvalid FTP port!");
    }
}

TEST_F(Dialogs, WithoutADisplayAMessageDialogIsRecordedAndAnsweredByTheScriptOrItsDefaultButton) {
    // With no script in place the default button answers: Yes of Yes/No, and Abort of
    // Abort/Retry/Ignore.
    EXPECT_EQ(MessageDlg("Keep the log?", mtConfirmation, mbYesNo, 0), mrYes);
    EXPECT_EQ(MessageDlg("Port busy", mtError, mbAbortRetryIgnore, 0), mrAbort);
    {
        // The script answers only while this object lives. No is chosen because the default would
        // be Yes, so the result shows that the script was asked.
        vcl::ScopedDialogScript script([](const vcl::DialogRequest& request) {
            vcl::DialogAnswer answer;
            answer.result = request.text == "Keep the log?" ? mrNo : 0;
            return answer;
        });
        EXPECT_EQ(MessageDlgPos("Keep the log?", mtConfirmation, mbYesNo, 0, 100, 200), mrNo);
    }
    // Scripted and unscripted dialogs are recorded alike, in the order of the calls; the third is
    // the one given a position.
    const auto requests = vcl::takeDialogRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, "message");
    EXPECT_EQ(requests[0].caption, "Confirm");
    EXPECT_EQ(requests[1].caption, "Error");
    EXPECT_EQ(requests[1].buttons, mbAbortRetryIgnore);
    EXPECT_EQ(requests[2].x, 100);
    EXPECT_EQ(requests[2].y, 200);
}

// Without a display the operator reads the boxes on standard error, where a service's journal
// makes a line of each: a box printed while another thread prints one of its own stays a line of
// its own, as does the other.
TEST_F(Dialogs, BoxesPrintedWithoutADisplayByTwoThreadsAtOnceAreEachALineOfTheirOwn) {
    const String dialogText = "Destination list is empty: nothing is forwarded";
    const String boxText = "Could not bind socket. Socket Error # 98 Address already in use.";
    // Many boxes from each thread make it likely that two prints overlap.
    constexpr int each = 2000;
    std::string printed;
    {
        StandardErrorCapture standardError;
        controls::ScopedMessageBoxes boxes(controls::MessageBoxMode::Recorded);
        std::thread other([&] {
            for (int box = 0; box < each; ++box) MessageBox(nullptr, boxText.c_str(), "Error", MB_OK);
        });
        for (int dialog = 0; dialog < each; ++dialog) MessageDlg(dialogText, mtError, TMsgDlgButtons{mbOK}, 0);
        // The other thread must be done before the captured text is read, or some of its lines
        // could be missing.
        other.join();
        printed = standardError.text();
    }
    // Takes away the records of the thousands of boxes, of which only the printed text matters
    // here.
    vcl::takeDialogRequests();
    controls::takeShownMessageBoxes();
    // Counts how often each distinct line occurs. Two boxes run together, or one split, would add
    // a key of its own and leave a count below 2000, so comparing the whole map catches both.
    std::map<std::string, int> lines;
    std::istringstream text(printed);
    for (std::string line; std::getline(text, line);) ++lines[line];
    EXPECT_EQ(lines, (std::map<std::string, int>{{dialogText, each}, {boxText, each}}));
}

TEST_F(Dialogs, ShowMessageIsKeptFromAnyThread) {
    ShowMessage("Destination list is empty!");
    std::thread worker([] { ShowMessageFmt("%d sentences", {42}); });
    // Joining before the lists are taken ensures the worker's message is in them, and after the
    // main thread's.
    worker.join();
    EXPECT_EQ(vcl::takeShownMessages(), (std::vector<String>{"Destination list is empty!", "42 sentences"}));
    const auto requests = vcl::takeDialogRequests();
    ASSERT_EQ(requests.size(), 2u);
    // A shown message is also recorded as a dialog request, of the custom type with a lone OK
    // button.
    EXPECT_EQ(requests[0].type, mtCustom);
    EXPECT_EQ(requests[0].buttons, TMsgDlgButtons{mbOK});
}

TEST_F(Dialogs, InputQueryTakesTheTextOnlyWhenConfirmed) {
    String port = "4001";
    {
        vcl::ScopedDialogScript script([](const vcl::DialogRequest& request) {
            vcl::DialogAnswer answer;
            answer.result = mrOk;
            // Builds the answer from the text the dialog starts with, so "4001" coming back as
            // "40010" shows that the value travels both ways.
            answer.value = request.value + "0";
            return answer;
        });
        EXPECT_TRUE(InputQuery("Network", "Port:", port));
        EXPECT_EQ(port, "40010");
    }
    {
        vcl::ScopedDialogScript cancel([](const vcl::DialogRequest&) { return answerWith(mrCancel); });
        EXPECT_FALSE(InputQuery("Network", "Port:", port));
        EXPECT_EQ(port, "40010");
        // A cancelled InputBox has no result to report, so it returns the default it was given.
        EXPECT_EQ(InputBox("Network", "Host:", "localhost"), "localhost");
    }
    const auto requests = vcl::takeDialogRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, "input");
    EXPECT_EQ(requests[0].caption, "Network");
    EXPECT_EQ(requests[0].text, "Port:");
    // The request holds the text from before the answer, not the "40010" that came back.
    EXPECT_EQ(requests[0].value, "4001");
}

TEST_F(Dialogs, CommonDialogsReportTheChoiceAndFireShowAndCloseOnlyWhenChosen) {
    TOpenDialog open(nullptr);
    open.SetFilter("KML files (*.kml)|*.kml|All files (*.*)|*.*");
    open.SetFileName("old.kml");
    int shows = 0, closes = 0;
    open.OnShow = [&](TObject*) { ++shows; };
    open.OnClose = [&](TObject*) { ++closes; };
    {
        // An answer left at its defaults counts as cancelled: the file name stays and neither
        // event fires.
        vcl::ScopedDialogScript cancel([](const vcl::DialogRequest&) { return vcl::DialogAnswer{}; });
        EXPECT_FALSE(open.Execute());
        EXPECT_EQ(open.FileName(), "old.kml");
    }
    {
        vcl::ScopedDialogScript choose([](const vcl::DialogRequest&) { return answerWith(mrOk, "/tmp/track.kml"); });
        EXPECT_TRUE(open.Execute());
        EXPECT_EQ(open.FileName(), "/tmp/track.kml");
        ASSERT_EQ(open.Files()->Count(), 1);
        EXPECT_EQ(open.Files()->Strings(0), "/tmp/track.kml");
        TColorDialog colour(nullptr);
        colour.SetColor(clRed);
        // Set while the outer script is still in place; the inner one answers the colour dialog,
        // as the navy result shows.
        vcl::ScopedDialogScript pick([](const vcl::DialogRequest&) {
            vcl::DialogAnswer answer = answerWith(mrOk);
            answer.color = clNavy;
            return answer;
        });
        EXPECT_TRUE(colour.Execute());
        EXPECT_EQ(colour.Color(), clNavy);
    }
    // Execute ran twice on this dialog, but only the confirmed run counts.
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(closes, 1);
    TSaveDialog save(nullptr);
    // With no script in place a file dialog counts as cancelled, unlike a message dialog, which
    // takes its default button.
    EXPECT_FALSE(save.Execute());
    const auto requests = vcl::takeDialogRequests();
    // The order is the cancelled open, the confirmed open, the colour and the save. Each request
    // shows the dialog before its answer, hence "old.kml" and red below.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].kind, "open");
    EXPECT_EQ(requests[0].text, "old.kml");
    EXPECT_EQ(requests[0].value, "KML files (*.kml)|*.kml|All files (*.*)|*.*");
    EXPECT_EQ(requests[2].kind, "color");
    EXPECT_EQ(requests[2].color, clRed);
    EXPECT_EQ(requests[3].kind, "save");
}

TEST_F(Dialogs, PictureDialogsStartWithTheFilterOfEveryRegisteredFormat) {
    TOpenPictureDialog dialog(nullptr);
    // Bitmaps and icons are always registered; others follow them.
    const String filter = dialog.Filter();
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // list of patterns is left open after the icons, for other formats may be registered.
    EXPECT_EQ(filter.rfind("All (*.bmp;*.ico", 0), 0u) << filter;
    EXPECT_NE(filter.find("|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico"), String::npos) << filter;
    EXPECT_EQ(filter, GraphicFilter());
}

TEST_F(Dialogs, TheClipboardObjectsTextIsTheWindowSystemsClipboardText) {
    Clipboard()->SetAsText("MMSI 244123456");
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
    // Read back through the window system's own calls.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle stays the clipboard's property: it is locked to read the text and unlocked, but
    // not freed.
    auto data = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), "MMSI 244123456");
    GlobalUnlock(data);
    CloseClipboard();
    // An edit copies into it and pastes from it.
    TForm* form = NewObject<TForm>(Application);
    auto* edit = NewObject<TEdit>(form);
    edit->SetParent(form);
    form->Show();
    edit->SetTextProperty("Callsign PBCD");
    // Positions count from 0: "Callsign " fills 0 to 8, so four characters from 9 are "PBCD".
    edit->SetSelStart(9);
    edit->SetSelLength(4);
    edit->CopyToClipboard();
    EXPECT_EQ(Clipboard()->AsText(), "PBCD");
    Clipboard()->SetAsText("XYZ");
    // Pasting replaces the selection, so with everything selected only "XYZ" remains.
    edit->SelectAll();
    edit->PasteFromClipboard();
    EXPECT_EQ(edit->Text(), "XYZ");
    // The form owns the edit, which goes with it.
    form->Free();
    Clipboard()->Clear();
    EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_EQ(Clipboard()->AsText(), "");
    // Each call returns the same object, so callers need not keep or free it.
    EXPECT_EQ(Clipboard(), Clipboard());
}

} // namespace
