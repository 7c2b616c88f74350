// The tray icon component against the headless notification area: placing and removing the icon,
// the tool tip, and balloons with their record fields.

#include "components/WcTray.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class WcTrayTest : public ::testing::Test {
protected:
    // A tray icon as a loading window makes it: created, then Loaded.
    WcTrayTest() {
        // Loading is what places the icon. Its requests are cleared afterwards, so the indexes and
        // counts in the tests start from zero.
        tray->BeginLoad();
        tray->EndLoad();
        area.clearRequests();
    }

    // The shell's own state for this icon, empty when the icon is not there. Tests compare it with
    // record(), which is what the tray means to send.
    std::optional<shell::NotifyIconState> shown() const {
        return area.icon(tray->NotifyRecord().hWnd, tray->NotifyRecord().uID);
    }
    const NOTIFYICONDATAW& record() const { return tray->NotifyRecord(); }
    String text(const char16_t* field, std::size_t capacity) const { return WideFieldText(field, capacity); }

    shell::NotificationArea& area = shell::NotificationArea::current();
    std::unique_ptr<TWcTrayIcon> tray = std::make_unique<TWcTrayIcon>(nullptr);
};

TEST_F(WcTrayTest, LoadedPlacesTheIconAndDestructionRemovesIt) {
    ASSERT_TRUE(shown().has_value());
    EXPECT_TRUE(tray->BalloonsAvailable());
    EXPECT_EQ(record().cbSize, NOTIFYICONDATAW_BALLOON_SIZE);
    EXPECT_EQ(record().uCallbackMessage, TWcTrayIcon::callbackMessage);
    // No NIF_TIP, since no hint has been set yet.
    EXPECT_EQ(record().uFlags, NIF_MESSAGE | NIF_ICON);

    // Window and id are copied out because the record goes away with the tray, and the lookup
    // after the reset still needs them.
    const HWND window = record().hWnd;
    const UINT id = record().uID;
    tray.reset();
    EXPECT_FALSE(area.icon(window, id).has_value());
    ASSERT_FALSE(area.requests().empty());
    EXPECT_EQ(area.requests().back().message, NIM_DELETE);
}

TEST_F(WcTrayTest, EnabledRemovesAndAddsTheIcon) {
    tray->SetEnabled(false);
    EXPECT_FALSE(shown().has_value());
    // Repeats the value on purpose: three calls may cause only two requests, one delete and one
    // add.
    tray->SetEnabled(false);
    tray->SetEnabled(true);
    EXPECT_TRUE(shown().has_value());
    ASSERT_EQ(area.requests().size(), 2u) << "an unchanged value sends nothing";
    EXPECT_EQ(area.requests()[0].message, NIM_DELETE);
    EXPECT_EQ(area.requests()[1].message, NIM_ADD);
}

TEST_F(WcTrayTest, HintIsCutTo127CharactersAndAnEmptyHintDropsTheTipFlag) {
    const std::string longHint(200, 'h');
    tray->SetHint(longHint);
    EXPECT_EQ(tray->Hint(), longHint);
    // The field holds 128 units and the last is the terminator, so 127 of the 200 characters fit.
    // Hint itself keeps the full text.
    EXPECT_EQ(text(record().szTip, 128), longHint.substr(0, 127));
    EXPECT_TRUE(record().uFlags & NIF_TIP);
    EXPECT_EQ(shown()->tip, longHint.substr(0, 127));

    area.clearRequests();
    tray->SetHint(longHint);
    EXPECT_TRUE(area.requests().empty()) << "an unchanged hint sends nothing";

    // Clearing the hint is still a change: one NIM_MODIFY goes out, now without the tip flag.
    tray->SetHint("");
    EXPECT_FALSE(record().uFlags & NIF_TIP);
    ASSERT_EQ(area.requests().size(), 1u);
    EXPECT_EQ(area.requests()[0].message, NIM_MODIFY);
}

TEST_F(WcTrayTest, BalloonSendsItsFieldsOnceAndLaterUpdatesDoNotShowItAgain) {
    tray->ShowBalloonHint("Export error", "Cannot write the file", bitError, 2);
    // A copy, so that the entries stay as they were while the test goes on to cause more requests.
    const std::vector<shell::NotifyIconRequest> requests = area.requests();
    ASSERT_EQ(requests.size(), 2u); // the hide of the previous balloon, then the balloon
    const NOTIFYICONDATAW& sent = requests[1].data;
    // The balloon request carries NIF_INFO alone, with the 2 seconds turned into 2000 ms.
    // Afterwards the record is back to message, icon and tip without NIF_INFO, so a later update
    // does not bring the balloon up again.
    EXPECT_EQ(sent.uFlags, NIF_INFO);
    EXPECT_EQ(sent.uTimeout, 2000u);
    EXPECT_EQ(sent.dwInfoFlags, NIIF_ERROR);
    EXPECT_EQ(text(sent.szInfo, 256), "Cannot write the file");
    EXPECT_EQ(text(sent.szInfoTitle, 64), "Export error");
    EXPECT_EQ(record().uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    EXPECT_TRUE(shown()->balloonShown);

    tray->SetHint("Mode: UDP");
    EXPECT_TRUE(shown()->balloonShown) << "a hint update leaves the balloon as it is";
    EXPECT_EQ(shown()->balloonText, "Cannot write the file");
}

TEST_F(WcTrayTest, HideBalloonKeepsTheInfoFlagWithAnEmptyText) {
    tray->ShowBalloonHint("Title", "Text", bitInfo, 2);
    // Hiding is an update with NIF_INFO set and an empty text. Unlike after showing, the flag
    // stays in the record, and the next hint update sends it along.
    tray->HideBalloonHint();
    EXPECT_TRUE(record().uFlags & NIF_INFO);
    EXPECT_EQ(record().szInfo[0], u'\0');
    EXPECT_FALSE(shown()->balloonShown);

    // Later updates keep sending the empty balloon text, which shows nothing.
    tray->SetHint("Status: Connected");
    EXPECT_FALSE(shown()->balloonShown);
    EXPECT_TRUE(area.requests().back().data.uFlags & NIF_INFO);
}

TEST_F(WcTrayTest, BalloonTextsAreCutToTheirFields) {
    const std::string title(100, 't');
    const std::string body(400, 'b');
    tray->ShowBalloonHint(title, body, bitWarning, 5);
    // The title field holds 64 units and the text field 256, each with a terminator, which leaves
    // 63 and 255 characters.
    EXPECT_EQ(shown()->balloonTitle, title.substr(0, 63));
    EXPECT_EQ(shown()->balloonText, body.substr(0, 255));
    EXPECT_EQ(shown()->balloonIcon, NIIF_WARNING);
    EXPECT_EQ(shown()->balloonTimeout, 5000u);
}

TEST(NotificationArea, RefusesToAddAnIconTwiceAndToChangeOrRemoveAnUnknownOne) {
    NOTIFYICONDATAW data;
    data.cbSize = NOTIFYICONDATAW_BALLOON_SIZE;
    data.uID = 0x5150;
    data.uFlags = NIF_TIP;
    CopyToWideField("first", data.szTip, 128);
    // The steps depend on each other: changing fails before the add, a second add fails after it,
    // and a second delete fails once the first has removed the icon. The record names no window,
    // so the lookup passes nullptr.
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_EQ(shell::NotificationArea::current().icon(nullptr, 0x5150)->tip, "first");
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
}

TEST(NotificationArea, RecordWithoutBalloonFieldsShowsNoBalloon) {
    NOTIFYICONDATAW data;
    data.cbSize = 88; // an old record: tip only
    data.uID = 0x5151;
    // The flag and the text are both filled in, so only the small cbSize can be the reason that no
    // balloon shows.
    data.uFlags = NIF_INFO;
    CopyToWideField("balloon", data.szInfo, 256);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_FALSE(shell::NotificationArea::current().icon(nullptr, 0x5151)->balloonShown);
    // Removes the icon again, so that it does not stay behind in the notification area for other
    // tests.
    Shell_NotifyIconW(NIM_DELETE, &data);
}

TEST(NotificationArea, WideFieldsCutAtTheirCapacity) {
    char16_t field[4];
    // Four units leave room for three characters and the terminator. The é takes two bytes in
    // UTF-8 but one unit in the field, so "hél" fits: the cut counts units, not bytes.
    CopyToWideField("h\xC3\xA9llo", field, 4); // "héllo"
    EXPECT_EQ(WideFieldText(field, 4), "h\xC3\xA9l");
    // Written over the earlier text, so the empty string must put its terminator at the front or
    // "hél" would still be read.
    CopyToWideField("", field, 4);
    EXPECT_EQ(WideFieldText(field, 4), "");
}

} // namespace
