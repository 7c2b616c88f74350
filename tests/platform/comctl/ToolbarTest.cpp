// The tool bar: where its buttons lie, what a click does, the stages of drawing it offers its
// parent and what the answers change, and its classic face.
//
// Geometry by hand: without a divider style the bar draws an etched line in its top two rows
// and its buttons start at y = 2; buttons are 24 x 22, a separator 8 wide, and a drop-down button
// with drop-down arrows drawn is 15 wider (39). So buttons 10, separator, 11, 12 lie at
// x = 0, 24, 32 and 56 (to 95), from y = 2 to 24; the bar, as wide as its parent, is
// 2 + 22 + 2 = 26 high.
//
// A raised button's edge (classic): its outer ring is the light colour on the top and left and
// the dark shadow on the bottom and right, its inner ring the highlight and the shadow.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/platform/comctl/ComCtlFixture.h"

using namespace testing_support;

namespace {

// Drives a tool bar control through messages and simulated input, then checks its geometry,
// notifications, commands and pixels. The fixture's notification handler stores the custom draw
// stages the bar reports and answers them from wholeAnswer and itemAnswers, so a test sets the
// answers, clears the stages, repaints and compares. Most tests start from standardBar, which
// empties the records after building the bar, so that what they read comes from their own steps.
// Expected positions are worked out by hand from fixed button sizes, so a change of one size moves
// the numbers of many tests.
struct ButtonDrawStage {
    DWORD stage = 0;
    // The button's command id, not its position; 0 in the stages of the whole bar.
    DWORD_PTR item = 0;
    UINT state = 0;
    RECT rect;
    // The dwData the button was added with, such as 1000 for button 10.
    LPARAM param = 0;
};

// Plays the parent's part: what it answers to custom drawing is plain data that a test can change
// between two repaints, because the handler reads the members at each notification.
class Toolbar : public ComCtlTest {
protected:
    void SetUp() override {
        ComCtlTest::SetUp();
        onNotify = [this](NMHDR& header) -> std::optional<LRESULT> {
            if (header.code == NM_CUSTOMDRAW) {
                // The cast holds because NMTBCUSTOMDRAW begins with an NMCUSTOMDRAW, which itself
                // begins with the NMHDR.
                auto& draw = reinterpret_cast<NMTBCUSTOMDRAW&>(header);
                // Recorded before the answer is chosen, so a stage answered with CDRF_SKIPDEFAULT
                // still appears. The fields are copied because the structure belongs to the bar's
                // call.
                stages.push_back(ButtonDrawStage{draw.nmcd.dwDrawStage, draw.nmcd.dwItemSpec, draw.nmcd.uItemState, draw.nmcd.rc,
                                       draw.nmcd.lItemlParam});
                if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return wholeAnswer;
                if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                    // Looked up by command id; a button without an entry gets default drawing and
                    // asks for no post paint.
                    auto it = itemAnswers.find(static_cast<int>(draw.nmcd.dwItemSpec));
                    return it == itemAnswers.end() ? CDRF_DODEFAULT : it->second;
                }
                return CDRF_DODEFAULT;
            }
            // iItem is the command id here as well, so a click on the standard bar's arrow adds
            // 12.
            if (header.code == TBN_DROPDOWN) dropped.push_back(reinterpret_cast<NMTOOLBAR&>(header).iItem);
            return std::nullopt;
        };
    }
    // Buttons 10, a separator, 11 (a check button) and 12 (a drop-down button with its arrow).
    HWND standardBar() {
        // The 10 x 10 size is a placeholder: TB_AUTOSIZE below brings the bar to 400 x 26.
        HWND bar = child(TOOLBARCLASSNAME, "", 0, Rect(0, 0, 10, 10));
        // Without this style button 12 would have no arrow part of its own, and the rectangles and
        // clicks between x 80 and 95 would not hold.
        SendMessage(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
        TBBUTTON buttons[4];
        // iBitmap 0, 1 and 2 pick the red, green and blue images in the image test; dwData returns
        // as the param of the item stages.
        buttons[0].iBitmap = 0, buttons[0].idCommand = 10, buttons[0].fsState = TBSTATE_ENABLED, buttons[0].dwData = 1000;
        buttons[1].iBitmap = 0, buttons[1].idCommand = 0, buttons[1].fsStyle = BTNS_SEP;
        buttons[2].iBitmap = 1, buttons[2].idCommand = 11, buttons[2].fsState = TBSTATE_ENABLED, buttons[2].fsStyle = BTNS_CHECK;
        buttons[2].dwData = 1100;
        buttons[3].iBitmap = 2, buttons[3].idCommand = 12, buttons[3].fsState = TBSTATE_ENABLED, buttons[3].fsStyle = BTNS_DROPDOWN;
        SendMessage(bar, TB_ADDBUTTONS, 4, reinterpret_cast<LPARAM>(buttons));
        SendMessage(bar, TB_AUTOSIZE, 0, 0);
        pumpMessages();
        // Cleared after pumping, so that the first painting and the notices of the set-up don't
        // mix with what the test provokes.
        stages.clear();
        notes.clear();
        log.clear();
        return bar;
    }
    // The commands of the WM_COMMAND messages the parent received.
    std::vector<WORD> commandIds() const {
        std::vector<WORD> ids;
        // The log can hold messages of other windows too, hence the test for the parent; the low
        // word of wParam is the command id.
        for (const MessageRecord& r : log.records())
            if (r.hwnd == parent && r.message == WM_COMMAND) ids.push_back(LOWORD(r.wParam));
        return ids;
    }
    // Reduces the records to stage and item, so that a case can compare the whole order at once;
    // rectangle, state and data have a test of their own.
    std::vector<std::pair<DWORD, DWORD_PTR>> stageSequence() const {
        std::vector<std::pair<DWORD, DWORD_PTR>> out;
        for (const ButtonDrawStage& s : stages) out.emplace_back(s.stage, s.item);
        return out;
    }

    LRESULT wholeAnswer = CDRF_DODEFAULT;
    // Keyed by command id: {11, CDRF_NOTIFYPOSTPAINT} asks for a post paint of button 11 alone.
    std::map<int, LRESULT> itemAnswers;
    std::vector<ButtonDrawStage> stages;
    // Neither standardBar nor log.clear() empties this list, so its size counts the drop-downs
    // since the test began.
    std::vector<int> dropped;
};

TEST_F(Toolbar, ButtonsSeparatorsAndDropDownsLieSideBySide) {
    HWND bar = standardBar();
    // Listed by position, and the separator counts as one, which is why command 12 is found at
    // index 3 below.
    const std::vector<RECT> expected{Rect(0, 2, 24, 24), Rect(24, 2, 32, 24), Rect(32, 2, 56, 24), Rect(56, 2, 95, 24)};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        RECT r;
        EXPECT_TRUE(SendMessage(bar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)));
        EXPECT_EQ(r, expected[i]) << "button " << i;
    }
    RECT window;
    GetWindowRect(bar, &window);
    EXPECT_EQ(window, Rect(0, 0, 400, 26));
    EXPECT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessage(bar, TB_COMMANDTOINDEX, 12, 0), 3);

    // Hiding a button closes the gap.
    SendMessage(bar, TB_HIDEBUTTON, 10, TRUE);
    RECT r;
    // The hidden button keeps its index, so 2 is still button 11: the separator now fills 0 .. 8
    // and the button follows at 8 .. 32.
    SendMessage(bar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r, Rect(8, 2, 32, 24));
}

TEST_F(Toolbar, CustomDrawStagesFollowTheParentsAnswers) {
    HWND bar = standardBar();
    using Seq = std::vector<std::pair<DWORD, DWORD_PTR>>;
    struct Case {
        const char* name;
        LRESULT whole;
        std::map<int, LRESULT> items;
        Seq expected;
    };
    const std::vector<Case> cases{
        {"default drawing only asks once", CDRF_DODEFAULT, {}, Seq{{CDDS_PREPAINT, 0}}},
        {"post paint without items", CDRF_NOTIFYPOSTPAINT, {}, Seq{{CDDS_PREPAINT, 0}, {CDDS_POSTPAINT, 0}}},
        {"each button but not the separator", CDRF_NOTIFYITEMDRAW, {},
         Seq{{CDDS_PREPAINT, 0}, {CDDS_ITEMPREPAINT, 10}, {CDDS_ITEMPREPAINT, 11}, {CDDS_ITEMPREPAINT, 12}}},
        {"items then the bar's post paint", CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT, {},
         Seq{{CDDS_PREPAINT, 0}, {CDDS_ITEMPREPAINT, 10}, {CDDS_ITEMPREPAINT, 11}, {CDDS_ITEMPREPAINT, 12}, {CDDS_POSTPAINT, 0}}},
        {"one button asks for its post paint", CDRF_NOTIFYITEMDRAW, {{11, CDRF_NOTIFYPOSTPAINT}},
         Seq{{CDDS_PREPAINT, 0}, {CDDS_ITEMPREPAINT, 10}, {CDDS_ITEMPREPAINT, 11}, {CDDS_ITEMPOSTPAINT, 11}, {CDDS_ITEMPREPAINT, 12}}},
        {"skipping a button's drawing still gives its post paint", CDRF_NOTIFYITEMDRAW,
         {{10, CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT}},
         Seq{{CDDS_PREPAINT, 0}, {CDDS_ITEMPREPAINT, 10}, {CDDS_ITEMPOSTPAINT, 10}, {CDDS_ITEMPREPAINT, 11}, {CDDS_ITEMPREPAINT, 12}}},
        {"skipping the whole bar asks nothing more", CDRF_SKIPDEFAULT | CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT, {},
         Seq{{CDDS_PREPAINT, 0}}},
    };
    for (const Case& c : cases) {
        // Both answers are replaced for each case; an empty items map also removes the entries of
        // the case before.
        wholeAnswer = c.whole;
        itemAnswers = c.items;
        stages.clear();
        repaint(bar);
        EXPECT_EQ(stageSequence(), c.expected) << c.name;
    }
}

TEST_F(Toolbar, ItemStagesCarryTheButtonsRectangleStateAndData) {
    HWND bar = standardBar();
    SendMessage(bar, TB_CHECKBUTTON, 11, TRUE);
    SendMessage(bar, TB_ENABLEBUTTON, 12, FALSE);
    wholeAnswer = CDRF_NOTIFYITEMDRAW;
    stages.clear();
    repaint(bar);
    // An assertion that ends the test, since the lines below index the stages: one for the bar and
    // one for each of the three buttons, none for the separator.
    ASSERT_EQ(stages.size(), 4u);
    EXPECT_EQ(stages[0].rect, Rect(0, 0, 400, 26)) << "the whole client area";
    EXPECT_EQ(stages[1].rect, Rect(0, 2, 24, 24));
    EXPECT_EQ(stages[1].state, 0u);
    EXPECT_EQ(stages[1].param, 1000);
    EXPECT_EQ(stages[2].state, CDIS_CHECKED);
    EXPECT_EQ(stages[2].param, 1100);
    // The rectangle spans the face and the arrow part together: 24 + 15 = 39 wide.
    EXPECT_EQ(stages[3].rect, Rect(56, 2, 95, 24));
    EXPECT_EQ(stages[3].state, CDIS_DISABLED);
}

TEST_F(Toolbar, ClassicFaceOfRaisedButtonsAndTheDivider) {
    HWND bar = standardBar();
    // Right and bottom edges are exclusive, so button 10 (0 .. 24 by 2 .. 24) has its last pixel
    // at (23, 23) and its inner ring one pixel further in. Button 12 is drawn as two raised boxes,
    // the face 56 .. 80 and the arrow part 80 .. 95; hence a dark shadow at x 79 and a highlight
    // at x 81.
    const std::vector<PixelProbe> probes{
        {Point(5, 0), sys(COLOR_3DSHADOW), "divider's upper line"},
        {Point(5, 1), sys(COLOR_3DHILIGHT), "divider's lower line"},
        {Point(0, 2), sys(COLOR_3DLIGHT), "outer ring, top left"},
        {Point(1, 3), sys(COLOR_3DHILIGHT), "inner ring, top left"},
        {Point(23, 23), sys(COLOR_3DDKSHADOW), "outer ring, bottom right"},
        {Point(22, 22), sys(COLOR_3DSHADOW), "inner ring, bottom right"},
        {Point(28, 12), sys(COLOR_BTNFACE), "the separator is blank"},
        {Point(12, 12), sys(COLOR_BTNFACE), "the face"},
        {Point(81, 3), sys(COLOR_3DHILIGHT), "the arrow part has its own edge"},
        {Point(79, 22), sys(COLOR_3DDKSHADOW), "the face part's outer ring ends before the arrow"},
        {Point(78, 21), sys(COLOR_3DSHADOW), "and its inner ring"},
        // The arrow of the drop-down part (x 80 .. 95): rows of 5, 3 and 1 pixels from the row
        // 2 + 22 / 2 - 1 = 12, centred on x 80 + 15 / 2 = 87.
        {Point(85, 12), sys(COLOR_BTNTEXT), "arrow's top row, left end"},
        {Point(89, 12), sys(COLOR_BTNTEXT), "arrow's top row, right end"},
        {Point(84, 12), sys(COLOR_BTNFACE), "beside the arrow"},
        {Point(87, 14), sys(COLOR_BTNTEXT), "arrow's point"},
        {Point(86, 14), sys(COLOR_BTNFACE), "beside the point"},
    };
    expectPixels(bar, probes);
}

TEST_F(Toolbar, SkippedButtonsAndNoEdgesLeaveTheFace) {
    HWND bar = standardBar();
    wholeAnswer = CDRF_NOTIFYITEMDRAW;
    // Button 12 has no entry and serves as the control. The probes sit on the inner rings, where a
    // raised button shows highlight or shadow: for button 11 (32 .. 56 by 2 .. 24) these are (33,
    // 3) and (54, 22).
    itemAnswers = {{10, CDRF_SKIPDEFAULT}, {11, TBCDRF_NOEDGES}};
    repaint(bar);
    EXPECT_EQ(pixel(bar, Point(1, 3)), sys(COLOR_BTNFACE)) << "button 10 was not drawn";
    EXPECT_EQ(pixel(bar, Point(33, 3)), sys(COLOR_BTNFACE)) << "button 11 has no edges";
    EXPECT_EQ(pixel(bar, Point(54, 22)), sys(COLOR_BTNFACE));
    EXPECT_EQ(pixel(bar, Point(57, 3)), sys(COLOR_3DHILIGHT)) << "button 12 as usual";
}

TEST_F(Toolbar, ImagesAreCentredAndPressedButtonsShiftThem) {
    HWND bar = standardBar();
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
    // The order of the colours must match the iBitmap values of standardBar.
    SendMessage(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(solidImages(16, 15, {red, green, blue})));
    pumpMessages();
    // Button 10 (0 .. 24): the 16 x 15 image at x (24 - 16) / 2 = 4, y 2 + 3 = 5, so 4 .. 19 by 5 .. 19.
    EXPECT_EQ(pixel(bar, Point(4, 5)), red);
    // The image's last pixel: 4 + 16 - 1 = 19 across and 5 + 15 - 1 = 19 down. The next two probes
    // lie just outside it.
    EXPECT_EQ(pixel(bar, Point(19, 19)), red);
    EXPECT_EQ(pixel(bar, Point(20, 19)), sys(COLOR_BTNFACE));
    EXPECT_EQ(pixel(bar, Point(4, 20)), sys(COLOR_BTNFACE));
    // Button 12's face is 24 wide before its arrow: image at 56 + 4 = 60.
    EXPECT_EQ(pixel(bar, Point(60, 5)), blue);
    EXPECT_EQ(pixel(bar, Point(59, 5)), sys(COLOR_BTNFACE));
    // Checked, button 11 (32 .. 56) is sunken and its image one pixel right and down: 37 .. 52 by 6 .. 20.
    SendMessage(bar, TB_CHECKBUTTON, 11, TRUE);
    pumpMessages();
    // Unshifted, the image would begin at 32 + 4 = 36, 5, so finding the face here proves the
    // shift.
    EXPECT_EQ(pixel(bar, Point(36, 5)), sys(COLOR_3DHILIGHT)) << "the checked face";
    EXPECT_EQ(pixel(bar, Point(37, 6)), green);
    EXPECT_EQ(pixel(bar, Point(52, 20)), green);
    EXPECT_EQ(pixel(bar, Point(32, 2)), sys(COLOR_3DSHADOW)) << "sunken: shadow outside on the top left";
    EXPECT_EQ(pixel(bar, Point(55, 23)), sys(COLOR_3DHILIGHT)) << "and highlight outside on the bottom right";
}

TEST_F(Toolbar, ClicksCommandAndTheArrowDropsDown) {
    HWND bar = standardBar();
    input.click(onScreen(bar, Point(12, 12)));
    pumpMessages();
    EXPECT_EQ(commandIds(), (std::vector<WORD>{10}));
    // The same message seen from its other half: the notification code instead of the command id.
    EXPECT_EQ(commandsFrom(bar), (std::vector<WORD>{BN_CLICKED}));

    // The check button toggles.
    input.click(onScreen(bar, Point(44, 12)));
    pumpMessages();
    EXPECT_TRUE(SendMessage(bar, TB_ISBUTTONCHECKED, 11, 0));
    input.click(onScreen(bar, Point(44, 12)));
    pumpMessages();
    EXPECT_FALSE(SendMessage(bar, TB_ISBUTTONCHECKED, 11, 0));

    // The arrow part (80 .. 95) drops down without a command; the face part commands.
    log.clear();
    // Button 12 spans 56 .. 95, so x 88 hits the arrow and x 66, further down, the face.
    input.click(onScreen(bar, Point(88, 12)));
    pumpMessages();
    EXPECT_EQ(dropped, (std::vector<int>{12}));
    EXPECT_TRUE(commandIds().empty());
    input.click(onScreen(bar, Point(66, 12)));
    pumpMessages();
    EXPECT_EQ(commandIds(), (std::vector<WORD>{12}));
    // Still the one entry from the arrow, so the click on the face added no drop-down.
    EXPECT_EQ(dropped.size(), 1u);

    // Pressing on a button and releasing elsewhere does nothing.
    log.clear();
    input.press(onScreen(bar, Point(12, 12)));
    // x 200 lies beyond the last button, which ends at 95, so the release finds no button under
    // it.
    input.moveTo(onScreen(bar, Point(200, 12)));
    input.release(onScreen(bar, Point(200, 12)));
    pumpMessages();
    EXPECT_TRUE(commandsFrom(bar).empty());
}

TEST_F(Toolbar, CheckGroupKeepsOneButtonDown) {
    HWND bar = child(TOOLBARCLASSNAME, "", 0, Rect(0, 0, 10, 10));
    TBBUTTON buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i].idCommand = 20 + i;
        buttons[i].fsState = TBSTATE_ENABLED;
        // Neighbouring buttons with this style form one group; a separator between them would
        // split it.
        buttons[i].fsStyle = BTNS_CHECKGROUP;
    }
    SendMessage(bar, TB_ADDBUTTONS, 3, reinterpret_cast<LPARAM>(buttons));
    pumpMessages();
    struct Step {
        // The button's position, not its command id, which is 20 more.
        int click;
        std::vector<bool> checked;
    };
    // The steps build on each other on one bar. Clicking position 2 twice shows that a second
    // click does not release the button that is down, unlike a plain check button.
    const std::vector<Step> steps{{0, {true, false, false}}, {2, {false, false, true}}, {2, {false, false, true}}, {1, {false, true, false}}};
    for (const Step& step : steps) {
        // The middle of a 24-pixel button: position 2 gives 12 + 48 = 60, within 48 .. 72.
        input.click(onScreen(bar, Point(12 + 24 * step.click, 12)));
        pumpMessages();
        std::vector<bool> checked;
        for (int i = 0; i < 3; ++i) checked.push_back(SendMessage(bar, TB_ISBUTTONCHECKED, 20 + i, 0) != 0);
        EXPECT_EQ(checked, step.checked) << "after clicking " << step.click;
    }
}

TEST_F(Toolbar, DeletingTellsTheParentFirst) {
    HWND bar = standardBar();
    // Takes a position, so 2 is button 11, whereas TB_CHECKBUTTON and TB_HIDEBUTTON take command
    // ids.
    EXPECT_TRUE(SendMessage(bar, TB_DELETEBUTTON, 2, 0));
    EXPECT_EQ(codesFrom(bar), (std::vector<UINT>{TBN_DELETINGBUTTON}));
    EXPECT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 3);
    RECT r;
    SendMessage(bar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    // Button 12 is now at index 2 and keeps its width: 32 + 39 = 71.
    EXPECT_EQ(r, Rect(32, 2, 71, 24)) << "the drop-down button moved into the gap";
}

TEST_F(Toolbar, TextsUnderImagesMakeButtonsTallerAndWider) {
    HWND bar = child(TOOLBARCLASSNAME, "", 0, Rect(0, 0, 10, 10));
    // The expected sizes rest on the fixed font's 8 x 16 characters, so the bar needs it before it
    // measures the texts.
    SendMessage(bar, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    TBBUTTON buttons[2];
    // iString carries a pointer to the text here, not an index into strings added earlier.
    buttons[0].idCommand = 1, buttons[0].fsState = TBSTATE_ENABLED, buttons[0].iString = reinterpret_cast<INT_PTR>("Open");
    buttons[1].idCommand = 2, buttons[1].fsState = TBSTATE_ENABLED, buttons[1].iString = reinterpret_cast<INT_PTR>("Save all");
    SendMessage(bar, TB_ADDBUTTONS, 2, reinterpret_cast<LPARAM>(buttons));
    SendMessage(bar, TB_AUTOSIZE, 0, 0);
    // The widest text is 8 characters of 8 pixels: buttons 64 + 6 = 70 wide; 22 + 16 = 38 high.
    RECT r;
    SendMessage(bar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    // The second button starts at 70 although "Open" needs just 32 pixels of text: the widest text
    // sets the width of both.
    EXPECT_EQ(r, Rect(70, 2, 140, 40));
    char text[16] = {};
    // Asked by command id, 2 being "Save all"; the returned length of 8 leaves out the terminating
    // null, which the buffer must also hold.
    EXPECT_EQ(SendMessage(bar, TB_GETBUTTONTEXT, 2, reinterpret_cast<LPARAM>(text)), 8);
    EXPECT_STREQ(text, "Save all");
}

} // namespace
