// The memo: its colour states, custom frame, lines and columns, Enter as Tab, wheel scrolling and
// the frame controller writing its settings through published properties.

#include "components/WcEdit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Metrics.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/TemporaryFolder.h"

using namespace testing_support;
using namespace wc_edit;

namespace {

// A memo that counts how often the controller writes its focus colour.
class TCountingMemo : public TWcMemo {
public:
    using TWcMemo::TWcMemo;
    // Goes up on every call through the virtual setter, including those made while a controller is
    // attached, so a test resets it before counting.
    int focusColorWrites = 0;
    void SetFocusColor(TColor value) override {
        ++focusColorWrites;
        TWcMemo::SetFocusColor(value);
    }
};

// A read-only memo in the info colour, limited to 20 characters, with a second edit that can take
// the focus away from it.
class TMonitorForm : public TForm {
public:
    explicit TMonitorForm(TComponent* owner) : TForm(owner) {
        TFormLoadScope loading(this);
        SetBounds(50, 50, 400, 300);
        memo = new TCountingMemo(this);
        memo->SetParent(this);
        memo->SetBounds(10, 10, 200, 150);
        memo->SetColor(clInfoBk);
        memo->SetMaxLength(20);
        memo->SetReadOnly(true);
        other = new TEdit(this);
        other->SetParent(this);
        other->SetBounds(10, 200, 100, 21);
    }
    TCountingMemo* memo;
    TEdit* other;
};

// The memo pointer is declared after the form because members are initialised in that order.
// Freeing the form frees the memo it owns.
class WcMemoTest : public DesktopFixture {
protected:
    void TearDown() override {
        form->Free();
        DesktopFixture::TearDown();
    }
    // Needed by tests that move the focus or read painted pixels; the others work on the hidden
    // form.
    void show() {
        form->Show();
        pumpMessages();
    }
    TMonitorForm* form = NewObject<TMonitorForm>(Application);
    TCountingMemo* memo = form->memo;
};

TEST_F(WcMemoTest, SentenceMonitorKeepsItsInfoColourWhenFocused) {
    // One SetColor on the form set both colours, so taking the focus changes nothing that can be
    // seen.
    EXPECT_EQ(memo->NormalColor(), clInfoBk);
    EXPECT_EQ(memo->FocusColor(), clInfoBk);
    EXPECT_EQ(memo->Color(), clInfoBk);
    show();
    memo->SetFocus();
    pumpMessages();
    ASSERT_TRUE(memo->Focused());
    EXPECT_EQ(memo->Color(), clInfoBk);
}

// Walks through the precedence of the states: read-only gives yellow, focus overrides it with
// white, ReadOnlyColorOnFocus lets yellow win again even with the focus, and a disabled memo is
// clBtnFace.
TEST_F(WcMemoTest, ColourStatesOfAReadOnlyMemo) {
    memo->SetFocusColor(clWhite);
    memo->SetReadOnlyColor(clYellow);
    EXPECT_EQ(memo->Color(), clYellow);
    show();
    memo->SetFocus();
    pumpMessages();
    EXPECT_EQ(memo->Color(), clWhite) << "focused: the focus colour";
    memo->SetReadOnlyColorOnFocus(true);
    EXPECT_EQ(memo->Color(), clYellow);
    form->other->SetFocus();
    pumpMessages();
    EXPECT_EQ(memo->Color(), clYellow);
    memo->SetReadOnly(false);
    EXPECT_EQ(memo->Color(), clInfoBk) << "plain state: the normal colour";
    memo->SetEnabled(false);
    EXPECT_EQ(memo->Color(), clBtnFace);
}

TEST_F(WcMemoTest, ColourSetInThePlainStateMovesTheNormalAndFocusColours) {
    memo->SetReadOnly(false);
    memo->SetColor(clAqua);
    EXPECT_EQ(memo->NormalColor(), clAqua);
    EXPECT_EQ(memo->FocusColor(), clAqua) << "it equalled the normal colour, so it follows";
    // Once the focus colour differs from the normal one, a later SetColor leaves it alone: lime
    // goes to the normal colour and white stays.
    memo->SetFocusColor(clWhite);
    memo->SetColor(clLime);
    EXPECT_EQ(memo->FocusColor(), clWhite);
}

TEST_F(WcMemoTest, CustomFrameCoversTheEdgeOnlyWhenVisible) {
    show();
    auto edge = [&](int x, int y) {
        const HWND window = memo->Handle(); // made again when the frame becomes visible
        // A window DC has its origin at the window's outer corner, so it reaches the frame, which
        // a client DC would not.
        HDC dc = GetWindowDC(window);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return static_cast<TColor>(c & 0xFFFFFF);
    };
    // A first parameter of 1 asks for the whole frame to be repainted, so the pixels read next do
    // not depend on earlier paint messages.
    memo->Perform(WM_NCPAINT, 1, 0);
    const TColor standardInner = edge(1, 1);
    EXPECT_NE(standardInner, ColorToRGB(clInfoBk)) << "the standard sunken edge shows";
    memo->SetFramingPreference(fpCustomFraming);
    memo->SetFrameVisible(true);
    pumpMessages();
    memo->Perform(WM_NCPAINT, 1, 0);
    EXPECT_EQ(edge(0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(edge(1, 1), ColorToRGB(clInfoBk)) << "a second ring in the memo's colour covers the edge";
    // The last column is the width minus 1; row 20 is well away from the corners.
    EXPECT_EQ(edge(memo->Width() - 1, 20), ColorToRGB(clBtnShadow));
}

TEST_F(WcMemoTest, VisualStylesTakeOverTheFrameUnlessCustomFramingIsPreferred) {
    // Themes are switched on for this scope, and the settings object puts the platform settings
    // back at its end.
    win::ScopedPlatformSettings settings;
    settings->themesEnabled = true;
    memo->SetFrameVisible(true);
    EXPECT_TRUE(memo->UseThemes());
    memo->SetFramingPreference(fpCustomFraming);
    EXPECT_FALSE(memo->UseThemes());
}

TEST_F(WcMemoTest, HotFrameWhileFocused) {
    show();
    memo->SetFramingPreference(fpCustomFraming);
    memo->SetFrameHotTrack(true);
    memo->SetFrameHotColor(clRed);
    memo->SetFrameHotStyle(fsFlat);
    pumpMessages();
    auto edge = [&] {
        HDC dc = GetWindowDC(memo->Handle());
        const COLORREF c = GetPixel(dc, 0, 30);
        ReleaseDC(memo->Handle(), dc);
        return static_cast<TColor>(c & 0xFFFFFF);
    };
    // Sampled once before the focus arrives, so the red found later must come from the change of
    // state. The mouse is not moved: focus alone makes the frame hot.
    memo->Perform(WM_NCPAINT, 1, 0);
    EXPECT_EQ(edge(), ColorToRGB(clBtnShadow));
    memo->SetFocus();
    pumpMessages();
    memo->Perform(WM_NCPAINT, 1, 0);
    EXPECT_EQ(edge(), clRed);
}

// The old property is translated into the present ones: hot tracking and a visible frame, with
// fsStatus at rest and fsLowered when hot. The old focus style, given by name, then replaces the
// hot style.
TEST_F(WcMemoTest, OldFrameFlatPropertyTurnsOnHotTracking) {
    memo->ReadFrameFlat(true);
    EXPECT_TRUE(memo->FrameHotTrack());
    EXPECT_TRUE(memo->FrameVisible());
    EXPECT_EQ(memo->FrameStyle(), fsStatus);
    EXPECT_EQ(memo->FrameHotStyle(), fsLowered);
    memo->ReadFrameFocusStyle("fsRaised");
    EXPECT_EQ(memo->FrameHotStyle(), fsRaised);
}

TEST_F(WcMemoTest, LinesColumnsAndCaretMoves) {
    memo->Lines()->Add("abc");
    memo->Lines()->Add("defg");
    memo->Lines()->Add("h");
    EXPECT_EQ(memo->Perform(EM_GETLINECOUNT, 0, 0), 3);
    int events = 0, lastLine = 0, lastColumn = 0;
    // Counts the events as well as keeping the last position, so that a move that is refused can
    // be told from one that reports the same place.
    memo->OnLineColChange = [&](TObject*, int line, int column) {
        ++events;
        lastLine = line;
        lastColumn = column;
    };
    memo->SetLine(2);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(lastLine, 2);
    EXPECT_EQ(lastColumn, 1);
    EXPECT_EQ(memo->Perform(EM_GETFIRSTVISIBLELINE, 0, 0), 1) << "the line scrolls to the top";
    // "defg" has four characters, so column 5 is the place after the last one and still valid;
    // column 6 is refused without an event.
    memo->SetColumn(5);
    EXPECT_EQ(events, 2);
    EXPECT_EQ(lastColumn, 5) << "one past the last character";
    memo->SetColumn(6);
    EXPECT_EQ(events, 2) << "beyond the line's end nothing moves";
    EXPECT_EQ(memo->GetColumn(), 5);
    memo->Perform(EM_SETSEL, 0, 2);
    EXPECT_EQ(memo->GetLine(), 1);
}

TEST_F(WcMemoTest, TypingStopsAtMaxLength) {
    show();
    // The form makes the memo read-only, which would keep typed characters out altogether and hide
    // the limit of 20.
    memo->SetReadOnly(false);
    for (char c : String(25, 'x')) memo->Perform(WM_CHAR, static_cast<WPARAM>(c), 0);
    EXPECT_EQ(memo->Text(), String(20, 'x'));
}

TEST_F(WcMemoTest, EnterMovesOnInsteadOfBreakingTheLine) {
    show();
    memo->SetReadOnly(false);
    memo->SetTabOnEnter(true);
    memo->SetTextProperty("ab");
    memo->Perform(WM_CHAR, '\r', 0);
    EXPECT_EQ(memo->Text(), "ab");
    MSG msg;
    // Enter puts a Tab key press into the message queue instead of a line break into the text.
    // Peeking without removing finds it there, since no messages have been pumped since.
    ASSERT_TRUE(PeekMessage(&msg, memo->Handle(), WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_TAB));
}

TEST_F(WcMemoTest, WheelScrollsByTheSystemsLineCount) {
    for (int i = 0; i < 20; ++i) memo->Lines()->Add("line");
    memo->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(memo->Perform(EM_GETFIRSTVISIBLELINE, 0, 0), 3);
    memo->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(2 * WHEEL_DELTA)), 0);
    EXPECT_EQ(memo->Perform(EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "stops at the top";
}

TEST_F(WcMemoTest, ControllerWritesItsSettingsThroughPublishedProperties) {
    TWcFrameController controller(nullptr);
    controller.SetColor(clAqua);
    controller.SetReadOnlyColor(clYellow);
    controller.SetFrameStyle(fsFlatBold);
    controller.SetFrameSides(TSides{sdLeft, sdRight});
    // Attaching copies the settings the controller already has, so they need not be set again
    // afterwards.
    memo->SetFrameController(&controller);
    EXPECT_EQ(memo->FrameStyle(), fsFlatBold);
    EXPECT_EQ(memo->FrameSides(), (TSides{sdLeft, sdRight}));
    EXPECT_EQ(memo->ReadOnlyColor(), clYellow);
    EXPECT_EQ(memo->NormalColor(), clAqua);

    // Taking fcpColor out of the set cuts off later colour changes; the aqua applied at attaching
    // remains.
    memo->SetFrameControllerNotifications(AllFrameControllerNotifications - fcpColor);
    controller.SetColor(clLime);
    EXPECT_EQ(memo->NormalColor(), clAqua) << "without fcpColor the memo keeps its colour";

    // Attaching has already written the focus colour, so the count starts afresh. Both changes
    // made inside the update wait for EndUpdate and arrive in one pass.
    memo->focusColorWrites = 0;
    controller.BeginUpdate();
    controller.SetFocusColor(clRed);
    controller.SetFrameColor(clBlue);
    EXPECT_EQ(memo->focusColorWrites, 0);
    controller.EndUpdate();
    EXPECT_EQ(memo->focusColorWrites, 1) << "once, at EndUpdate, with all settings";
    EXPECT_EQ(memo->FrameColor(), clBlue);
    // The controller is a local that ends with this test, before TearDown frees the memo, so the
    // link is taken apart first.
    memo->SetFrameController(nullptr);
    EXPECT_FALSE(controller.HasList());
}

TEST_F(WcMemoTest, FreedControllerIsForgotten) {
    // Made on the heap so that it can be freed while the memo still refers to it.
    auto* controller = new TWcFrameController(nullptr);
    memo->SetFrameController(controller);
    controller->Free();
    EXPECT_EQ(memo->FrameController(), nullptr);
}

} // namespace

TEST(WcRegIniFile, StorageIsMadeAgainAfterAChangeOfPath) {
    const String folder = testing_support::makeTemporaryFolder("wc-settings");
    ASSERT_FALSE(folder.empty());
    TWcRegIniFile storage(nullptr);
    EXPECT_EQ(storage.PathType(), ptIniFile);
    EXPECT_EQ(storage.RegKey(), hkeyCurrentUser);
    // Nothing is opened yet: the storage is made by the first call of IniFile, after which no
    // refresh is due until the path really changes.
    EXPECT_TRUE(storage.NeedsRefresh());
    storage.SetPath(folder + "/wc-settings-a.ini");
    storage.IniFile()->WriteString("Frame", "Style", "fsFlat");
    EXPECT_FALSE(storage.NeedsRefresh());
    storage.SetPath(folder + "/wc-settings-a.ini");
    EXPECT_FALSE(storage.NeedsRefresh()) << "an unchanged path keeps the storage";
    storage.SetPath(folder + "/wc-settings-b.ini");
    EXPECT_TRUE(storage.NeedsRefresh());
    // The second file has no such entry, so the default comes back; this shows that the storage no
    // longer works on the first file.
    EXPECT_EQ(storage.IniFile()->ReadString("Frame", "Style", "none"), "none");
    storage.SetPath(folder + "/wc-settings-a.ini");
    // Going back to the first path finds the value again, so it had been written to the file and
    // did not live in the discarded storage alone.
    EXPECT_EQ(storage.IniFile()->ReadString("Frame", "Style", "none"), "fsFlat");
    std::filesystem::remove_all(folder);
}

TEST(WcRegIniFile, ControllerForgetsAFreedStorage) {
    TWcFrameController controller(nullptr);
    // The storage has to go first while the controller lives on, hence the heap; the controller
    // must then report no storage instead of a stale pointer.
    auto* storage = new TWcRegIniFile(nullptr);
    controller.SetRegIniFile(storage);
    storage->Free();
    EXPECT_EQ(controller.RegIniFile(), nullptr);
}

namespace {

// The clipboard event reads the window system's clipboard: HasText follows CF_TEXT on it, and
// HasSelection the memo's selection; a button release and each line/column event report it.
TEST_F(WcMemoTest, ClipboardEventReportsSelectionAndTextOnTheClipboard) {
    show();
    // Text is set before the handler is attached, and the clipboard is emptied, so the first
    // report starts from a known state.
    memo->Lines()->SetText("abc");
    Clipboard()->Clear();
    std::vector<std::pair<bool, bool>> reports;
    memo->OnClipboardChange = [&](TObject*, bool hasSelection, bool hasText) {
        reports.emplace_back(hasSelection, hasText);
    };
    memo->Perform(WM_LBUTTONUP, 0, 0);
    Clipboard()->SetAsText("copied");
    memo->SetSelStart(0);
    memo->SetSelLength(2);
    memo->Perform(WM_RBUTTONUP, 0, 0);
    memo->Perform(WM_KEYUP, VK_RIGHT, 0);
    Clipboard()->Clear();
    // Exactly three reports, one for each button release and one for the key: filling or clearing
    // the clipboard and selecting from code add none. The assertion also protects the indexing
    // below.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], std::make_pair(false, false));
    EXPECT_EQ(reports[1], std::make_pair(true, true));
    EXPECT_EQ(reports[2].second, true);
}

} // namespace
