// A memo taking lines on a private X server, with and without a window manager: a line added
// moves what the server shows and sends it only the rows that changed, and what the server shows,
// read back from it, is what the window system composes.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/Damage.h"
#include "platform/win/Screen.h"
#include "platform/win/Windows.h"
#include "platform/win/backend/x11/X11Backend.h"
#include "tests/platform/controls/x11/ControlsX11Fixture.h"
#include "tests/support/MessageSpy.h"

namespace {

using testing_support::MessageLog;
using testing_support::SpyWindowClass;
using testing_support::WindowManagerKind;

class EditPresentX11 : public ControlsX11Test, public testing::WithParamInterface<WindowManagerKind> {
protected:
    void SetUp() override {
        ControlsX11Test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (GetParam() != WindowManagerKind::none) runWindowManager(GetParam());
        font_ = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "QuaymorTestFixed");
    }
    void TearDown() override {
        ControlsX11Test::TearDown();
        if (font_) DeleteObject(font_);
    }

    // Whether the server shows `hwnd` as the window system composes it.
    bool serverShowsTheComposedWindow(HWND hwnd) {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> composed;
        win::composeWindow(hwnd, composed, &width, &height);
        for (std::uint32_t& pixel : composed) pixel &= 0xFFFFFFu;
        return !composed.empty() && screen().windowPixels(win::x11WindowOf(hwnd), width, height) == composed;
    }

    HFONT font_ = nullptr;
    MessageLog log_;
    SpyWindowClass spies_{log_, "EditPresentX11Parent"};
};

INSTANTIATE_TEST_SUITE_P(WindowManagers, EditPresentX11,
                         testing::Values(WindowManagerKind::none, WindowManagerKind::openbox),
                         [](const testing::TestParamInfo<WindowManagerKind>& info) {
                             return std::string(testing_support::nameOf(info.param));
                         });

TEST_P(EditPresentX11, ALineAddedSendsOnlyTheRowsThatChangedAndTheServerShowsTheComposedWindow) {
    spies_.setHandler(testing_support::solidPainter([](HWND) { return RGB(212, 208, 200); }));
    // A framed window where a window manager frames it, a popup where none does.
    const DWORD style = GetParam() == WindowManagerKind::none ? WS_POPUP : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    const std::uint64_t errorsBefore = testing_support::unexpectedXErrorCount();
    HWND top = spies_.create(style | WS_VISIBLE, Bounds(60, 60, 300, 200));
    // 3 lines of 16 pixels; the client is 83 pixels wide beside the 17 of the bar.
    HWND memo = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL | ES_READONLY | WS_VSCROLL,
                               20, 20, 100, 48, top, nullptr, nullptr, nullptr);
    SendMessage(memo, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    const auto add = [&](int count) {
        const std::string line = std::string(static_cast<std::size_t>(count), 'x') + "\r\n";
        SendMessage(memo, EM_SETSEL, 1000, 1000);
        SendMessage(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
    };
    for (int count = 1; count <= 8; ++count) add(count);
    time.advance(100);
    // Where the memo's client area lies in the window the server shows.
    RECT frame;
    GetWindowRect(top, &frame);
    POINT client{0, 0};
    ClientToScreen(memo, &client);
    const POINT memoAt = client - frame.TopLeft();
    ASSERT_TRUE(loopUntil([&] { return serverShowsTheComposedWindow(top); })) << "the server shows the memo's lines";

    win::takePresentRecords();
    add(9);
    std::vector<win::PresentRecord> records;
    ASSERT_TRUE(loopUntil([&] {
        for (win::PresentRecord& record : win::takePresentRecords()) records.push_back(std::move(record));
        return !records.empty();
    }));
    testing_support::pumpMessages();
    for (win::PresentRecord& record : win::takePresentRecords()) records.push_back(std::move(record));
    ASSERT_EQ(records.size(), 1u);
    const win::PresentRecord& present = records[0];
    EXPECT_EQ(present.window, top);
    EXPECT_FALSE(present.sent.whole);
    ASSERT_EQ(present.sent.moves.size(), 1u);
    EXPECT_EQ(present.sent.moves[0].source, Rect(1, 16, 82, 48).Offset(memoAt.X, memoAt.Y))
        << "the formatting rectangle's two lower lines";
    EXPECT_EQ(present.sent.moves[0].offset, Point(0, -16));
    // The rows of the line added and of the empty line after it, and the scroll bar beside them.
    EXPECT_EQ(present.pixelBytes, (83u * 32 + 17u * 48) * 4);
    EXPECT_TRUE(present.sharedMemory) << "the server offers shared memory and reaches this process's";
    EXPECT_TRUE(serverShowsTheComposedWindow(top)) << "the server moved the lines and drew the new ones";

    // Many lines at once, some frames apart: what the server shows stays the composed window.
    for (int count = 10; count < 60; ++count) {
        add(count % 11 + 1);
        if (count % 7 == 0) time.advance(17);
        testing_support::pumpMessages();
    }
    time.advance(100);
    EXPECT_TRUE(loopUntil([&] { return serverShowsTheComposedWindow(top); }));
    EXPECT_EQ(testing_support::unexpectedXErrorCount(), errorsBefore);
}

} // namespace
