// The "button" class: the press and click protocol, the check state of each type, and the
// classic faces.

#include <gtest/gtest.h>

#include "platform/controls/Button.h"
#include "platform/win/ObjectInstance.h"
#include "tests/platform/controls/ControlsFixture.h"

using namespace testing_support;
using controls::WC_BUTTON;

namespace {

// A subclass whose handler may answer a message instead of the button.
class Subclass {
public:
    using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
    Subclass(HWND hwnd, Handler handler) : hwnd_(hwnd), handler_(std::move(handler)) {
        procedure_ = win::MakeObjectInstance([this](HWND h, UINT m, WPARAM w, LPARAM l) {
            if (auto answer = handler_(h, m, w, l)) return *answer;
            return CallWindowProc(previous_, h, m, w, l);
        });
        previous_ = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure_)));
    }
    ~Subclass() {
        if (IsWindow(hwnd_)) SetWindowLongPtr(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        win::FreeObjectInstance(procedure_);
    }

private:
    HWND hwnd_;
    Handler handler_;
    WNDPROC procedure_ = nullptr;
    WNDPROC previous_ = nullptr;
};

class Button : public ControlsTest {};

TEST_F(Button, MouseClickAsksForThePushedStateAndReportsTheClickOnRelease) {
    HWND button = child(WC_BUTTON, "OK", BS_PUSHBUTTON, Rect(20, 20, 95, 43));
    MessageSpy spy(button, log);
    log.clear();
    input.click(Point(50, 30));
    // The press asks for the pushed state, the release takes it back, and only then is the click
    // reported to the parent.
    EXPECT_TRUE(sameMessages(log.messagesAmong({WM_LBUTTONDOWN, BM_SETSTATE, WM_LBUTTONUP, WM_COMMAND}),
                             {WM_LBUTTONDOWN, BM_SETSTATE, WM_LBUTTONUP, BM_SETSTATE, WM_COMMAND}));
    std::vector<WPARAM> states;
    for (const MessageRecord& r : log.records())
        if (r.message == BM_SETSTATE) states.push_back(r.wParam);
    EXPECT_EQ(states, (std::vector<WPARAM>{TRUE, FALSE}));
    EXPECT_EQ(commandsFrom(button), std::vector<WORD>{BN_CLICKED});
    EXPECT_EQ(GetFocus(), button);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Button, ClickMessagePressesAndReleasesAtTheButton) {
    HWND button = child(WC_BUTTON, "OK", BS_PUSHBUTTON, Rect(20, 20, 95, 43));
    MessageSpy spy(button, log);
    log.clear();
    SendMessage(button, BM_CLICK, 0, 0);
    EXPECT_TRUE(sameMessages(log.messagesAmong({BM_CLICK, WM_LBUTTONDOWN, BM_SETSTATE, WM_LBUTTONUP, WM_COMMAND}),
                             {BM_CLICK, WM_LBUTTONDOWN, BM_SETSTATE, WM_LBUTTONUP, BM_SETSTATE, WM_COMMAND}));
    EXPECT_EQ(commandsFrom(button), std::vector<WORD>{BN_CLICKED});
}

TEST_F(Button, SubclassSwallowingThePushedStateLeavesTheFaceUpAndGivesNoClick) {
    HWND button = child(WC_BUTTON, "", BS_PUSHBUTTON, Rect(20, 20, 95, 43));
    Subclass swallow(button, [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == BM_SETSTATE) return 0;
        return std::nullopt;
    });
    log.clear();
    input.press(Point(50, 30));
    // Raised face: the outer ring's top line is the highlight colour.
    EXPECT_EQ(screenPixel(Point(20, 20)), white);
    EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    input.release(Point(50, 30));
    EXPECT_TRUE(commandsFrom(button).empty());
}

TEST_F(Button, PressedFaceAndReleaseOutsideWithoutClick) {
    HWND button = child(WC_BUTTON, "", BS_PUSHBUTTON, Rect(20, 20, 95, 43));
    input.press(Point(50, 30));
    // Pushed face: the outer ring is the shadow colour all round.
    EXPECT_EQ(screenPixel(Point(20, 20)), shadow);
    EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    // Leaving the button while holding lets it up; coming back pushes it again.
    input.moveTo(Point(200, 200));
    EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    EXPECT_EQ(screenPixel(Point(20, 20)), white);
    input.moveTo(Point(50, 30));
    EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    input.moveTo(Point(200, 200));
    input.release(Point(200, 200));
    EXPECT_TRUE(commandsFrom(button).empty());
}

TEST_F(Button, SpaceBarPressesAndReleasesTheFocusedButton) {
    HWND button = child(WC_BUTTON, "OK", BS_PUSHBUTTON, Rect(20, 20, 95, 43));
    SetFocus(button);
    input.keyDown(VK_SPACE);
    EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    EXPECT_TRUE(commandsFrom(button).empty());
    input.keyUp(VK_SPACE);
    EXPECT_EQ(commandsFrom(button), std::vector<WORD>{BN_CLICKED});
}

struct CheckCase {
    const char* name;
    DWORD type;
    std::vector<WPARAM> checksAfterClicks;  // after the first, second and third click
};

class ButtonCheckTypes : public Button, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ButtonCheckTypes, ClicksChangeTheCheckOnlyOfTheAutomaticTypes) {
    const CheckCase& c = GetParam();
    HWND box = child(WC_BUTTON, "Box", c.type, Rect(20, 60, 120, 77));
    for (WPARAM expected : c.checksAfterClicks) {
        input.click(Point(26, 68));
        EXPECT_EQ(static_cast<WPARAM>(SendMessage(box, BM_GETCHECK, 0, 0)), expected) << c.name;
    }
    // Every click is reported, whatever the type does with it.
    EXPECT_EQ(commandsFrom(box).size(), c.checksAfterClicks.size()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Types, ButtonCheckTypes,
    ::testing::Values(CheckCase{"check box", BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}},
                      CheckCase{"auto check box", BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
                      CheckCase{"auto three-state", BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
                      CheckCase{"radio button", BS_RADIOBUTTON, {BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}},
                      CheckCase{"auto radio button", BS_AUTORADIOBUTTON, {BST_CHECKED, BST_CHECKED, BST_CHECKED}}),
    [](const ::testing::TestParamInfo<CheckCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ' || ch == '-') ch = '_';
        return name;
    });

TEST_F(Button, AutoRadioButtonClearsTheOthersOfItsGroupOnly) {
    HWND first = child(WC_BUTTON, "A", BS_AUTORADIOBUTTON | WS_GROUP, Rect(20, 20, 120, 37), 1);
    HWND second = child(WC_BUTTON, "B", BS_AUTORADIOBUTTON, Rect(20, 40, 120, 57), 2);
    HWND nextGroup = child(WC_BUTTON, "C", BS_AUTORADIOBUTTON | WS_GROUP, Rect(20, 60, 120, 77), 3);
    SendMessage(first, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(nextGroup, BM_SETCHECK, BST_CHECKED, 0);
    input.click(Point(26, 48));
    EXPECT_EQ(SendMessage(second, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(first, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(nextGroup, BM_GETCHECK, 0, 0), BST_CHECKED);
    // The checked radio button is its group's tab stop.
    EXPECT_NE(GetWindowLongPtr(second, GWL_STYLE) & WS_TABSTOP, 0);
    EXPECT_EQ(GetWindowLongPtr(first, GWL_STYLE) & WS_TABSTOP, 0);
}

TEST_F(Button, StateReportsCheckPushAndFocusBits) {
    HWND box = child(WC_BUTTON, "Box", BS_3STATE, Rect(20, 60, 120, 77));
    SendMessage(box, BM_SETCHECK, BST_INDETERMINATE, 0);
    SetFocus(box);
    SendMessage(box, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(SendMessage(box, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_INDETERMINATE | BST_PUSHED | BST_FOCUS));
}

TEST_F(Button, DialogCodesByType) {
    struct Case {
        DWORD style;
        LRESULT code;
    };
    const Case cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON}, {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON}, {BS_CHECKBOX, DLGC_BUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
    };
    for (const Case& c : cases) {
        HWND button = child(WC_BUTTON, "x", c.style, Rect(20, 20, 95, 43));
        EXPECT_EQ(SendMessage(button, WM_GETDLGCODE, 0, 0), c.code) << c.style;
        DestroyWindow(button);
    }
}

TEST_F(Button, OwnerDrawnButtonAsksItsParentToDrawWithItsState) {
    std::vector<DRAWITEMSTRUCT> drawn;
    parentClass.setHandler([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_DRAWITEM) {
            drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return std::nullopt;
    });
    HWND button = child(WC_BUTTON, "", BS_OWNERDRAW, Rect(20, 20, 95, 43), 7);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().CtlType, ODT_BUTTON);
    EXPECT_EQ(drawn.back().CtlID, 7u);
    EXPECT_EQ(drawn.back().hwndItem, button);
    EXPECT_EQ(drawn.back().rcItem, Rect(0, 0, 75, 23));
    drawn.clear();
    input.press(Point(50, 30));
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().itemState & (ODS_SELECTED | ODS_FOCUS), ODS_SELECTED | ODS_FOCUS);
    input.release(Point(50, 30));
    EXPECT_EQ(drawn.back().itemState & ODS_SELECTED, 0u);
}

// ---- Classic faces -----------------------------------------------------------------------------
// Colours of the classic scheme: face (212, 208, 200), highlight white, shadow (128, 128, 128),
// dark shadow (64, 64, 64), window white, window frame and text black.

TEST_F(Button, PushButtonFaceIsARaisedDoubleRing) {
    child(WC_BUTTON, "", BS_PUSHBUTTON, Rect(20, 20, 95, 43));
    struct Case {
        POINT at;
        COLORREF color;
    } cases[] = {
        {Point(20, 20), white},       // outer ring, top and left: highlight
        {Point(94, 20), darkShadow},  // outer ring, right (it owns the top-right corner)
        {Point(20, 42), darkShadow},  // outer ring, bottom (it owns the bottom-left corner)
        {Point(21, 21), face},        // inner ring, top and left: the light colour
        {Point(93, 41), shadow},      // inner ring, bottom and right
        {Point(57, 31), face},        // the face
    };
    for (const Case& c : cases) EXPECT_EQ(screenPixel(c.at), c.color) << c.at.X << "," << c.at.Y;
}

TEST_F(Button, DefaultPushButtonHasAFrameOutsideTheFace) {
    child(WC_BUTTON, "", BS_DEFPUSHBUTTON, Rect(20, 20, 95, 43));
    EXPECT_EQ(screenPixel(Point(20, 20)), black);
    EXPECT_EQ(screenPixel(Point(94, 42)), black);
    EXPECT_EQ(screenPixel(Point(21, 21)), white);
    EXPECT_EQ(screenPixel(Point(93, 41)), darkShadow);
}

TEST_F(Button, CheckBoxIsASunkenBoxBesideItsText) {
    // 17 pixels high: the 13-pixel box starts (17 - 13) / 2 = 2 pixels down, at the left edge.
    HWND box = child(WC_BUTTON, "", BS_AUTOCHECKBOX, Rect(20, 60, 120, 77));
    struct Case {
        POINT at;
        COLORREF color;
    } cases[] = {
        {Point(20, 62), shadow},     // outer ring, top and left
        {Point(32, 74), white},      // outer ring, bottom and right
        {Point(21, 63), darkShadow}, // inner ring, top and left
        {Point(31, 73), face},       // inner ring, bottom and right: the light colour
        {Point(26, 68), white},      // inside, unchecked
        {Point(20, 61), face},       // above the box: the parent's background brush
    };
    for (const Case& c : cases) EXPECT_EQ(screenPixel(c.at), c.color) << c.at.X << "," << c.at.Y;
    SendMessage(box, BM_SETCHECK, BST_CHECKED, 0);
    int marked = 0;
    for (COLORREF pixel : captureScreen(Rect(22, 64, 31, 73)))
        if (pixel == black) ++marked;
    EXPECT_GT(marked, 0) << "the check mark is drawn in the window text colour";
}

TEST_F(Button, RadioButtonShowsItsDotWhenChecked) {
    // The 13-pixel circle at (20, 62); the dot of 13 / 3 = 4 pixels starts 4 pixels in.
    HWND radio = child(WC_BUTTON, "", BS_AUTORADIOBUTTON, Rect(20, 60, 120, 77));
    EXPECT_EQ(screenPixel(Point(25, 67)), white);
    SendMessage(radio, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(screenPixel(Point(25, 67)), black);
}

TEST_F(Button, GroupBoxDrawsAnEtchedFrameBrokenByItsCaption) {
    // The fixed test font: 16 pixels high, 8 wide, glyphs are boxes in columns 1 to 6 of their
    // cell and in the 12 rows above the baseline (ascent 12). The frame line lies at half the
    // text height, 8 pixels down; the caption starts 8 pixels in, its background 2 before.
    HFONT font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "QuaymorTestFixed");
    HWND group = child(WC_BUTTON, "AB", BS_GROUPBOX, Rect(20, 100, 170, 180));
    SendMessage(group, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    pumpMessages();
    struct Case {
        POINT at;
        COLORREF color;
    } cases[] = {
        {Point(20, 150), shadow},   // left edge: outer ring shadow
        {Point(21, 150), white},    // left edge: inner ring highlight
        {Point(169, 150), white},   // right edge: outer ring highlight
        {Point(168, 150), shadow},  // right edge: inner ring shadow
        {Point(60, 108), shadow},   // top edge beyond the caption
        {Point(45, 108), face},     // behind the caption: its background, 26 .. 46
        {Point(29, 105), black},    // the first glyph: columns 29 .. 34, rows 101 .. 112
        {Point(35, 105), face},     // between the glyphs
    };
    for (const Case& c : cases) EXPECT_EQ(screenPixel(c.at), c.color) << c.at.X << "," << c.at.Y;
    EXPECT_EQ(SendMessage(group, WM_NCHITTEST, 0, MAKELPARAM(60, 150)), HTTRANSPARENT);
    DestroyWindow(group);
    DeleteObject(font);
}

} // namespace
