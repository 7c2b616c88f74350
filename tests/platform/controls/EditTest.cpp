// The "edit" class: typing, selecting with keys and mouse, the clipboard, undo, limits, lines,
// scrolling, colours and the text's pixels.
//
// The fixed test font makes the layout exact: every character is 8 pixels wide and 16 high, its
// glyph a box in columns 1 to 6 of its cell and in the 12 rows above the baseline (ascent 12).
// The formatting rectangle starts 1 pixel in (the left margin), so character i starts at x = 1 + 8i.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/controls/Edit.h"
#include "platform/controls/MessageBox.h"
#include "platform/win/Damage.h"
#include "tests/platform/controls/ControlsFixture.h"

using namespace testing_support;
using controls::WC_EDIT;

namespace {

class Edit : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "QuaymorTestFixed");
    }
    void TearDown() override {
        ControlsTest::TearDown();
        DeleteObject(font);
    }
    HWND edit(const char* text, DWORD style, RECT bounds, int id = 100) {
        HWND hwnd = child(WC_EDIT, text, style, bounds, id);
        SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        pumpMessages();
        return hwnd;
    }
    // The screen's x of the last ink on row `row` between x 20 and 120 (-1: none).
    static int inkEnd(int row) {
        const std::vector<COLORREF> pixels = captureScreen(Rect(20, row, 120, row + 1));
        int last = -1;
        for (std::size_t x = 0; x < pixels.size(); ++x)
            if (pixels[x] == black) last = static_cast<int>(x) + 20;
        return last;
    }
    static std::pair<int, int> selection(HWND hwnd) {
        DWORD start = 0, end = 0;
        SendMessage(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {static_cast<int>(start), static_cast<int>(end)};
    }
    HFONT font = nullptr;
};

TEST_F(Edit, TypingInsertsAtTheCaretAndTellsTheParentOfEachChange) {
    HWND field = edit("", ES_AUTOHSCROLL, Rect(20, 20, 120, 40));
    SetFocus(field);
    MessageSpy spy(field, log);
    log.clear();
    input.type("ab");
    EXPECT_EQ(GetWindowTextString(field), "ab");
    // Each key: down, the character it makes, up; each character changes the text once.
    EXPECT_TRUE(sameMessages(log.messagesAmong({WM_KEYDOWN, WM_CHAR, WM_KEYUP}, field),
                             {WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    EXPECT_EQ(commandsFrom(field), (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
    EXPECT_EQ(selection(field), std::make_pair(2, 2));
    EXPECT_EQ(SendMessage(field, EM_GETMODIFY, 0, 0), TRUE);
}

TEST_F(Edit, ShiftWithArrowsSelectsAndTypingReplacesTheSelection) {
    HWND field = edit("hello", ES_AUTOHSCROLL, Rect(20, 20, 120, 40));
    SetFocus(field);
    SendMessage(field, EM_SETSEL, 5, 5);
    input.keyDown(VK_SHIFT);
    input.key(VK_LEFT);
    input.key(VK_LEFT);
    input.keyUp(VK_SHIFT);
    EXPECT_EQ(selection(field), std::make_pair(3, 5));
    input.type("P");
    EXPECT_EQ(GetWindowTextString(field), "helP");
    input.key(VK_HOME);
    input.keyDown(VK_SHIFT);
    input.key(VK_END);
    input.keyUp(VK_SHIFT);
    EXPECT_EQ(selection(field), std::make_pair(0, 4));
    input.key(VK_DELETE);
    EXPECT_EQ(GetWindowTextString(field), "");
}

TEST_F(Edit, DraggingTheMouseSelectsFromThePressToTheRelease) {
    HWND field = edit("abcdef", ES_AUTOHSCROLL, Rect(20, 20, 120, 40));
    // Characters start at 20 + 1 + 8i on the screen; a point selects the nearest boundary.
    input.press(Point(20 + 1 + 8 + 2, 28));
    EXPECT_EQ(GetFocus(), field);
    input.moveTo(Point(20 + 1 + 32 + 3, 28));
    input.release(Point(20 + 1 + 32 + 3, 28));
    EXPECT_EQ(selection(field), std::make_pair(1, 4));
    EXPECT_EQ(GetCapture(), nullptr);
    // A double click selects the word.
    SetWindowText(field, "one two");
    SendMessage(field, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(1 + 8 * 5, 5));
    EXPECT_EQ(selection(field), std::make_pair(4, 7));
}

TEST_F(Edit, SelectionMessagesAndReplacingTheSelection) {
    HWND field = edit("0123456789", ES_AUTOHSCROLL, Rect(20, 20, 120, 40));
    struct Case {
        int start, end;
        std::pair<int, int> selected;
    } cases[] = {{2, 5, {2, 5}}, {5, 2, {2, 5}}, {0, -1, {0, 10}}, {3, 99, {3, 10}}};
    for (const Case& c : cases) {
        SendMessage(field, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
        EXPECT_EQ(selection(field), c.selected) << c.start << ".." << c.end;
        EXPECT_EQ(SendMessage(field, EM_GETSEL, 0, 0), MAKELONG(c.selected.first, c.selected.second));
    }
    SendMessage(field, EM_SETSEL, 2, 5);
    log.clear();
    SendMessage(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("xy"));
    EXPECT_EQ(GetWindowTextString(field), "01xy56789");
    EXPECT_EQ(selection(field), std::make_pair(4, 4));
    EXPECT_EQ(commandsFrom(field), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
}

TEST_F(Edit, UndoTakesBackTheLastChangeAndUndoingAgainRedoesIt) {
    HWND field = edit("abc", ES_AUTOHSCROLL, Rect(20, 20, 120, 40));
    EXPECT_EQ(SendMessage(field, EM_CANUNDO, 0, 0), FALSE);
    SendMessage(field, EM_SETSEL, 3, 3);
    SendMessage(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("d"));
    EXPECT_EQ(SendMessage(field, EM_CANUNDO, 0, 0), TRUE);
    SendMessage(field, WM_UNDO, 0, 0);
    EXPECT_EQ(GetWindowTextString(field), "abc");
    SendMessage(field, EM_UNDO, 0, 0);
    EXPECT_EQ(GetWindowTextString(field), "abcd");
    SendMessage(field, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_EQ(SendMessage(field, EM_CANUNDO, 0, 0), FALSE);
}

// A block the clipboard cannot have is null, as its users check, and one that is not there cannot
// be locked: nothing is written through a null block.
TEST_F(Edit, AClipboardBlockThatCannotBeHadIsNullAndCannotBeLocked) {
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_MAX), nullptr);
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(PutClipboardText("whole"));
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(GetClipboardData(CF_TEXT)))), "whole");
    GlobalUnlock(static_cast<HGLOBAL>(GetClipboardData(CF_TEXT)));
    CloseClipboard();
}

TEST_F(Edit, CutCopyAndPasteGoThroughTheClipboard) {
    HWND from = edit("copy me", ES_AUTOHSCROLL, Rect(20, 20, 120, 40), 1);
    HWND to = edit("[]", ES_AUTOHSCROLL, Rect(20, 50, 120, 70), 2);
    SendMessage(from, EM_SETSEL, 0, 4);
    SendMessage(from, WM_COPY, 0, 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(data))), "copy");
    GlobalUnlock(static_cast<HGLOBAL>(data));
    CloseClipboard();
    SendMessage(to, EM_SETSEL, 1, 1);
    SendMessage(to, WM_PASTE, 0, 0);
    EXPECT_EQ(GetWindowTextString(to), "[copy]");
    SendMessage(from, EM_SETSEL, 4, 7);
    SendMessage(from, WM_CUT, 0, 0);
    EXPECT_EQ(GetWindowTextString(from), "copy");
    SendMessage(to, EM_SETSEL, 0, -1);
    SendMessage(to, WM_PASTE, 0, 0);
    EXPECT_EQ(GetWindowTextString(to), " me");
    // Keyboard forms: Ctrl+A then Ctrl+C copies the whole text.
    SetFocus(to);
    input.keyDown(VK_CONTROL);
    input.key('A');
    input.key('C');
    input.keyUp(VK_CONTROL);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(GetClipboardData(CF_TEXT)))), " me");
    GlobalUnlock(static_cast<HGLOBAL>(GetClipboardData(CF_TEXT)));
    CloseClipboard();
}

TEST_F(Edit, ReadOnlyAndLimitAndNumbersRefuseWhatTheyMust) {
    HWND limited = edit("", ES_AUTOHSCROLL, Rect(20, 20, 120, 40), 1);
    SendMessage(limited, EM_LIMITTEXT, 3, 0);
    SetFocus(limited);
    log.clear();
    input.type("abcd");
    EXPECT_EQ(GetWindowTextString(limited), "abc");
    EXPECT_EQ(commandsFrom(limited).back(), EN_MAXTEXT);

    HWND locked = edit("fixed", ES_AUTOHSCROLL | ES_READONLY, Rect(20, 50, 120, 70), 2);
    SetFocus(locked);
    input.type("x");
    input.key(VK_BACK);
    EXPECT_EQ(GetWindowTextString(locked), "fixed");
    SendMessage(locked, EM_SETREADONLY, FALSE, 0);
    EXPECT_EQ(GetWindowLongPtr(locked, GWL_STYLE) & ES_READONLY, 0);
    SendMessage(locked, EM_SETSEL, 5, 5);
    input.type("x");
    EXPECT_EQ(GetWindowTextString(locked), "fixedx");

    HWND numbers = edit("", ES_AUTOHSCROLL | ES_NUMBER, Rect(20, 80, 120, 100), 3);
    SetFocus(numbers);
    controls::takeBeeps();
    input.type("1a2");
    EXPECT_EQ(GetWindowTextString(numbers), "12");
    EXPECT_EQ(controls::takeBeeps().size(), 1u) << "a refused letter beeps";
}

TEST_F(Edit, MultiLineEditWrapsAtSpacesAndAnswersLineQueries) {
    // 42 pixels wide: the formatting rectangle is 40 pixels, five characters of the test font.
    HWND memo = edit("aaa bbb ccc\r\nlast", ES_MULTILINE, Rect(20, 20, 62, 120));
    EXPECT_EQ(SendMessage(memo, EM_GETLINECOUNT, 0, 0), 4);
    struct Case {
        int line, index, length;
    } cases[] = {{0, 0, 4}, {1, 4, 4}, {2, 8, 3}, {3, 13, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessage(memo, EM_LINEINDEX, static_cast<WPARAM>(c.line), 0), c.index) << c.line;
        EXPECT_EQ(SendMessage(memo, EM_LINELENGTH, static_cast<WPARAM>(c.index), 0), c.length) << c.line;
        EXPECT_EQ(SendMessage(memo, EM_LINEFROMCHAR, static_cast<WPARAM>(c.index), 0), c.line) << c.line;
    }
    EXPECT_EQ(SendMessage(memo, EM_LINEINDEX, 4, 0), -1);
    // The second line starts 16 pixels down; character 5 ("b") is its second.
    EXPECT_EQ(SendMessage(memo, EM_POSFROMCHAR, 5, 0), MAKELONG(1 + 8, 16));
    EXPECT_EQ(SendMessage(memo, EM_CHARFROMPOS, 0, MAKELPARAM(1 + 8 + 1, 16 + 3)), MAKELONG(5, 1));
    // A narrower formatting rectangle wraps sooner: 3 characters a line, the space after a word
    // hanging past the edge.
    RECT narrow = Rect(1, 0, 25, 100);
    SendMessage(memo, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&narrow));
    EXPECT_EQ(SendMessage(memo, EM_LINEINDEX, 1, 0), 4);
    EXPECT_EQ(SendMessage(memo, EM_LINEINDEX, 2, 0), 8);
    // "last" is longer than the line: "las" and "t".
    EXPECT_EQ(SendMessage(memo, EM_GETLINECOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessage(memo, EM_LINEINDEX, 4, 0), 16);
    // One word longer than the line breaks inside the word.
    SetWindowText(memo, "abcdefg");
    EXPECT_EQ(SendMessage(memo, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(memo, EM_LINEINDEX, 2, 0), 6);
}

TEST_F(Edit, EnterAndTabInsertIntoAMultiLineEditOnly) {
    HWND memo = edit("", ES_MULTILINE | ES_WANTRETURN, Rect(20, 20, 220, 120), 1);
    SetFocus(memo);
    input.type("a");
    input.key(VK_RETURN);
    input.type("b");
    EXPECT_EQ(GetWindowTextString(memo), "a\r\nb");
    EXPECT_EQ(SendMessage(memo, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
    HWND field = edit("", ES_AUTOHSCROLL, Rect(20, 130, 220, 150), 2);
    SetFocus(field);
    input.type("a");
    input.key(VK_RETURN);
    EXPECT_EQ(GetWindowTextString(field), "a");
    EXPECT_EQ(SendMessage(field, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

TEST_F(Edit, ScrollingShowsTheCaretAndFollowsTheScrollBar) {
    // 3 lines of 16 pixels show at a time.
    HWND memo = edit("0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9", ES_MULTILINE | WS_VSCROLL, Rect(20, 20, 120, 68));
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(memo, SB_VERT, &info);
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 9);
    EXPECT_EQ(info.nPage, 3u);
    EXPECT_EQ(info.nPos, 0);
    SendMessage(memo, EM_SETSEL, 27, 27);
    EXPECT_EQ(SendMessage(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "setting the selection does not scroll";
    SendMessage(memo, EM_SCROLLCARET, 0, 0);
    EXPECT_EQ(SendMessage(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 7);
    GetScrollInfo(memo, SB_VERT, &info);
    EXPECT_EQ(info.nPos, 7);
    log.clear();
    SendMessage(memo, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(SendMessage(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 6);
    EXPECT_EQ(commandsFrom(memo), std::vector<WORD>{EN_VSCROLL});
    EXPECT_EQ(SendMessage(memo, EM_SCROLL, SB_PAGEUP, 0), MAKELONG(static_cast<WORD>(-3), TRUE));
    EXPECT_EQ(SendMessage(memo, EM_LINESCROLL, 0, 100), TRUE);
    EXPECT_EQ(SendMessage(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 9);
}

// A monitor: a read-only memo that its caller appends to by replacing the empty selection at
// the end. Each line added past the bottom scrolls it into view, so the newest lines show.
TEST_F(Edit, TextAddedAtTheEndFollowsTheNewLastLine) {
    // 3 lines of 16 pixels show at a time; the first at y 20 .. 35, its glyphs in rows 21 .. 32.
    HWND memo = edit("", ES_MULTILINE | ES_AUTOHSCROLL | ES_READONLY | WS_VSCROLL, Rect(20, 20, 120, 68));
    SendMessage(memo, EM_LIMITTEXT, 100, 0);
    for (int count = 1; count <= 8; ++count) {
        const std::string line = std::string(static_cast<std::size_t>(count), 'x') + "\r\n";
        SendMessage(memo, EM_SETSEL, 1000, 1000);
        SendMessage(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
    }
    pumpMessages();
    // The caret stands on the empty line after the last one added, at the bottom.
    EXPECT_EQ(SendMessage(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 6);
    // On the screen: the lines of 7 and 8 characters, then the empty one.
    EXPECT_EQ(inkEnd(25), 21 + 7 * 8 - 2);
    EXPECT_EQ(inkEnd(41), 21 + 8 * 8 - 2);
    EXPECT_EQ(inkEnd(57), -1);

    // A text set whole is not bound by the limit, which is for what is typed or inserted.
    SetWindowText(memo, std::string(150, 'y').c_str());
    EXPECT_EQ(GetWindowTextString(memo).size(), 150u);
}

// A program adding lines faster than a display shows them: the memo is painted at most once a
// display frame (17 ms), and a line added once the frames have ended scrolls what the display
// shows and sends it only the rows that changed.
TEST_F(Edit, AddedLinesArePaintedOnceAFrameAndSendOnlyTheRowsThatChanged) {
    // 3 lines of 16 pixels show at a time; the client is 83 pixels wide beside the 17 of the bar.
    HWND memo = edit("", ES_MULTILINE | ES_AUTOHSCROLL | ES_READONLY | WS_VSCROLL, Rect(20, 20, 120, 68));
    const auto add = [&](int count) {
        const std::string line = std::string(static_cast<std::size_t>(count), 'x') + "\r\n";
        SendMessage(memo, EM_SETSEL, 1000, 1000);
        SendMessage(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
    };
    MessageSpy spy(memo, log);
    log.clear();
    for (int count = 1; count <= 8; ++count) {
        add(count);
        pumpMessages();
    }
    EXPECT_EQ(log.count(WM_PAINT, memo), 1) << "one paint in the frame that the first line began";
    time.advance(17);
    EXPECT_EQ(log.count(WM_PAINT, memo), 2) << "the frame's end shows the lines that came within it";
    time.advance(50);
    EXPECT_EQ(log.count(WM_PAINT, memo), 2) << "frames without lines paint nothing";
    EXPECT_EQ(inkEnd(25), 21 + 7 * 8 - 2);
    EXPECT_EQ(inkEnd(41), 21 + 8 * 8 - 2);

    win::takePresentRecords();
    add(9);
    pumpMessages();
    const std::vector<win::PresentRecord> records = win::takePresentRecords();
    ASSERT_EQ(records.size(), 1u);
    const win::WindowDamage& sent = records[0].sent;
    EXPECT_FALSE(sent.whole);
    ASSERT_EQ(sent.moves.size(), 1u);
    EXPECT_EQ(sent.moves[0].source, Rect(21, 36, 102, 68)) << "the formatting rectangle's two lower lines";
    EXPECT_EQ(sent.moves[0].offset, Point(0, -16));
    // The rows of the line added and of the empty line after it, and the scroll bar beside them.
    EXPECT_EQ(records[0].pixelBytes, (83u * 32 + 17u * 48) * 4);
    EXPECT_EQ(inkEnd(25), 21 + 8 * 8 - 2);
    EXPECT_EQ(inkEnd(41), 21 + 9 * 8 - 2);
    EXPECT_EQ(inkEnd(57), -1);
}

// Text changed piece by piece, each change laid out from its paragraph on, is laid out as the
// same text set whole.
TEST_F(Edit, LinesAfterChangesAreTheLinesOfTheSameTextSetWhole) {
    // 42 pixels wide: lines of five characters wrap at spaces; the other memo does not wrap.
    HWND wrapping = edit("", ES_MULTILINE, Rect(20, 20, 62, 120), 1);
    HWND plain = edit("", ES_MULTILINE | ES_AUTOHSCROLL, Rect(70, 20, 112, 120), 2);
    HWND whole = edit("", ES_MULTILINE, Rect(120, 20, 162, 120), 3);
    HWND wholePlain = edit("", ES_MULTILINE | ES_AUTOHSCROLL, Rect(170, 20, 212, 120), 4);
    const char* pieces[] = {"a", "bb", " ", "ccc dd", "\r\n", "\n", "\r", "\t", "eeeeeee", ""};
    unsigned seed = 60;
    const auto next = [&seed](unsigned below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    const auto lines = [](HWND hwnd) {
        std::vector<std::pair<LRESULT, LRESULT>> starts;
        const LRESULT count = SendMessage(hwnd, EM_GETLINECOUNT, 0, 0);
        for (LRESULT line = 0; line < count; ++line) {
            const LRESULT index = SendMessage(hwnd, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
            starts.emplace_back(index, SendMessage(hwnd, EM_LINELENGTH, static_cast<WPARAM>(index), 0));
        }
        return starts;
    };
    for (int step = 0; step < 300; ++step) {
        const auto size = static_cast<unsigned>(GetWindowTextString(wrapping).size());
        const unsigned from = next(size + 1);
        const unsigned to = from + next(std::min(4u, size - from) + 1);
        const char* piece = pieces[next(std::size(pieces))];
        for (HWND hwnd : {wrapping, plain}) {
            SendMessage(hwnd, EM_SETSEL, from, to);
            SendMessage(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(piece));
        }
        const std::string text = GetWindowTextString(wrapping);
        ASSERT_EQ(GetWindowTextString(plain), text);
        ASSERT_EQ(SendMessage(wrapping, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(text.size()));
        SetWindowText(whole, text.c_str());
        SetWindowText(wholePlain, text.c_str());
        ASSERT_EQ(lines(wrapping), lines(whole)) << "step " << step;
        ASSERT_EQ(lines(plain), lines(wholePlain)) << "step " << step;
    }
}

TEST_F(Edit, TextPixelsSelectionAndParentColours) {
    // At (20, 20): character 0 covers x 21 .. 28, its glyph x 22 .. 27 and y 21 .. 32.
    HWND field = edit("AB", ES_AUTOHSCROLL, Rect(20, 20, 120, 40));
    EXPECT_EQ(screenPixel(Point(22, 25)), black);
    EXPECT_EQ(screenPixel(Point(21, 25)), white);
    EXPECT_EQ(screenPixel(Point(40, 25)), white);
    SetFocus(field);
    SendMessage(field, EM_SETSEL, 1, 2);
    pumpMessages();
    // The second character is selected: highlight behind, highlight text in the glyph.
    EXPECT_EQ(screenPixel(Point(29, 35)), RGB(10, 36, 106));
    EXPECT_EQ(screenPixel(Point(31, 25)), white);
    // The parent chooses the colours: WM_CTLCOLOREDIT, or WM_CTLCOLORSTATIC when read-only.
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    UINT asked = 0;
    parentClass.setHandler([&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC) {
            asked = message;
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 255));
            return reinterpret_cast<LRESULT>(yellow);
        }
        return std::nullopt;
    });
    SetFocus(parent);
    InvalidateRect(field, nullptr, TRUE);
    pumpMessages();
    EXPECT_EQ(asked, WM_CTLCOLOREDIT);
    EXPECT_EQ(screenPixel(Point(40, 25)), RGB(255, 255, 0));
    EXPECT_EQ(screenPixel(Point(22, 25)), RGB(0, 0, 255));
    SendMessage(field, EM_SETREADONLY, TRUE, 0);
    pumpMessages();
    EXPECT_EQ(asked, WM_CTLCOLORSTATIC);
    DestroyWindow(field);
    parentClass.setHandler(nullptr);
    DeleteObject(yellow);
}

TEST_F(Edit, PasswordEditShowsTheMaskButKeepsItsText) {
    HWND field = edit("ab", ES_AUTOHSCROLL | ES_PASSWORD, Rect(20, 20, 120, 40));
    EXPECT_EQ(SendMessage(field, EM_GETPASSWORDCHAR, 0, 0), '*');
    EXPECT_EQ(GetWindowTextString(field), "ab");
    SendMessage(field, EM_SETSEL, 0, -1);
    SendMessage(field, WM_COPY, 0, 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    const std::string copied = data ? static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(data))) : "";
    if (data) GlobalUnlock(static_cast<HGLOBAL>(data));
    CloseClipboard();
    EXPECT_NE(copied, "ab") << "a password is never copied";
}

} // namespace
