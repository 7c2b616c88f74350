// What a display is sent as windows change: the damage the window system notes, taken at each
// present. A display of the test's own keeps a top-level window's picture from the presents alone,
// as an X server keeps it (parts moved as they were, areas put with the pixels composed at that
// moment), and its picture must equal the composed window after every change.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/win/Backend.h"
#include "platform/win/Damage.h"
#include "platform/win/Screen.h"
#include "platform/win/Windows.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessageSpy.h"

using namespace testing_support;

namespace {

// Rebuilds a top-level window's picture from the damage taken at each pump and compares it with a
// fresh composition. The fixture installs this display as the backend, so pumping messages drives
// the painting and then the presents, and the tests read the counters and the picture afterwards.
// Only a whole present sets the picture's size; later moves and areas are applied on top of what
// is already there, so one wrong or lost present stays visible to the following comparisons. Tests
// therefore clear the counters, never the picture, between steps.
class PictureDisplay : public win::Backend {
public:
    void show(HWND window) { window_ = window; }
    void pumpEvents() override {
        // Leaves before taking the damage, so nothing is consumed until a window has been given,
        // and a window already destroyed is not composed.
        if (!window_ || !IsWindow(window_)) return;
        const win::WindowDamage damage = win::takeDamage(window_);
        if (damage.empty()) return;
        ++presents;
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> composed;
        // Composed right after the damage is taken, so the areas below are filled with the pixels
        // that belong to this present.
        win::composeWindow(window_, composed, &width, &height);
        if (damage.whole) {
            picture = composed;
            width_ = width;
            height_ = height;
            ++wholes;
            return;
        }
        // The stored width is the stride of every pixel lookup below, so partial damage cannot be
        // applied to a picture of another size.
        if (width != width_ || height != height_) {
            ADD_FAILURE() << "a window of a new size was not sent whole";
            return;
        }
        // Moves come before areas: an area carries final pixels, which a later move would shift
        // away. Each move also starts from the result of the one before it.
        for (const win::DamageMove& move : damage.moves) {
            // As XCopyArea: the source read whole before the destination is written.
            std::vector<std::uint32_t> before = picture;
            // With an offset of 4 down, row 0 is written to row 4; reading row 4 from the same
            // buffer afterwards would repeat row 0 instead of carrying the old row 4 to row 8.
            for (int y = move.source.Top; y < move.source.Bottom; ++y)
                for (int x = move.source.Left; x < move.source.Right; ++x)
                    at(picture, x + move.offset.X, y + move.offset.Y) = at(before, x, y);
            ++moves;
        }
        for (const RECT& area : damage.areas) {
            for (int y = area.Top; y < area.Bottom; ++y)
                for (int x = area.Left; x < area.Right; ++x) at(picture, x, y) = at(composed, x, y);
            // Four bytes for each pixel put. Moves and whole presents add nothing here, so a test
            // can check exactly what partial drawing cost.
            bytes += static_cast<std::size_t>(area.Width()) * static_cast<std::size_t>(area.Height()) * 4;
        }
    }
    // Whether the display shows what the window system composes.
    bool showsTheWindow() const {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> composed;
        win::composeWindow(window_, composed, &width, &height);
        // The sizes are compared as well because equal buffers can have different shapes: 20 x 10
        // and 10 x 20 both hold 200 pixels.
        return width == width_ && height == height_ && composed == picture;
    }
    // Keeps the picture and its size, since the next partial present builds on them.
    void forget() { presents = moves = wholes = 0, bytes = 0; }

    std::vector<std::uint32_t> picture;
    int presents = 0;
    int moves = 0;
    int wholes = 0;
    std::size_t bytes = 0;

private:
    // Rows lie one after another without padding: in a window 300 wide, the pixel (5, 2) is at
    // index 605. The composed pixels may be read this way too, once their size has been found
    // equal.
    std::uint32_t& at(std::vector<std::uint32_t>& pixels, int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
    }
    HWND window_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// Draws at once through a window DC, outside WM_PAINT; the area is in the window's client
// coordinates.
void fillOnWindow(HWND hwnd, RECT area, COLORREF colour) {
    HDC dc = GetDC(hwnd);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, dc);
}

// The layout gives each scroll test its case: the right window spans x 170 to 280 and touches no
// sibling, while the front window covers a 60 x 30 corner of the left one.
class Damage : public DesktopFixture {
protected:
    void SetUp() override {
        auto owned = std::make_unique<PictureDisplay>();
        // The plain pointer is taken before ownership moves to the window system; it is good only
        // while this display stays installed.
        display = owned.get();
        previous = win::installBackend(std::move(owned));
        // Each window paints rows of its own colours, so that moved pixels are told apart.
        spyClass.setHandler([](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_PAINT) return std::nullopt;
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(hwnd, &paint);
            RECT client;
            GetClientRect(hwnd, &client);
            const auto seed = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(hwnd));
            for (int y = 0; y < client.Bottom; y += 4) {
                RECT row = Rect(0, y, client.Right, y + 4);
                // Blue grows by 52 a row, modulo 256 (0, 52, 104 and so on), and first repeats
                // after 256 pixels, so no two rows of a window 200 high look alike.
                HBRUSH brush = CreateSolidBrush(RGB(seed * 37 % 256, (y * 7 + seed) % 256, (y * 13) % 256));
                FillRect(dc, &row, brush);
                DeleteObject(brush);
            }
            EndPaint(hwnd, &paint);
            return 0;
        });
        top = spyClass.create(WS_POPUP | WS_VISIBLE, Bounds(10, 10, 300, 200));
        left = spyClass.create(WS_CHILD | WS_VISIBLE, Bounds(10, 10, 150, 120), top);
        right = spyClass.create(WS_CHILD | WS_VISIBLE, Bounds(170, 10, 110, 120), top);
        inner = spyClass.create(WS_CHILD | WS_VISIBLE, Bounds(5, 5, 40, 40), left);
        // Made last, in front of the others: it lies over the left window's lower right corner.
        front = spyClass.create(WS_CHILD | WS_VISIBLE, Bounds(90, 100, 60, 60), top);
        // The window is given before the first pump, so that pump makes the whole present on which
        // the later ones build.
        display->show(top);
        pumpMessages();
    }
    void TearDown() override {
        spyClass.setHandler(nullptr);
        DesktopFixture::TearDown();
        // Put back last, so the base class still tears down with this display installed.
        win::installBackend(std::move(previous));
    }

    PictureDisplay* display = nullptr;
    std::unique_ptr<win::Backend> previous;
    MessageLog log;
    SpyWindowClass spyClass{log, "DamageTestWindow"};
    HWND top = nullptr;
    HWND left = nullptr;
    HWND right = nullptr;
    HWND inner = nullptr;
    HWND front = nullptr;
};

TEST_F(Damage, AWindowShownIsSentWholeAndThenOnlyWhatIsDrawn) {
    EXPECT_EQ(display->wholes, 1);
    EXPECT_TRUE(display->showsTheWindow());
    display->forget();
    fillOnWindow(right, Bounds(20, 30, 20, 10), RGB(255, 0, 0));
    pumpMessages();
    EXPECT_EQ(display->presents, 1);
    // 20 x 10 pixels of 4 bytes make 800 bytes.
    EXPECT_EQ(display->bytes, 20u * 10 * 4) << "the filled rectangle, nothing more";
    EXPECT_TRUE(display->showsTheWindow());

    // A DC that only measures text changes nothing, and nothing is sent.
    display->forget();
    HDC dc = GetDC(right);
    SIZE extent;
    GetTextExtentPoint32(dc, "measured", 8, &extent);
    ReleaseDC(right, dc);
    pumpMessages();
    EXPECT_EQ(display->presents, 0);
}

TEST_F(Damage, AWindowShownAloneScrollsByAMoveAndSendsOnlyTheStripUncovered) {
    display->forget();
    ScrollWindowEx(right, 0, -12, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    pumpMessages();
    EXPECT_EQ(display->moves, 1);
    EXPECT_EQ(display->wholes, 0);
    // Scrolling up by 12 uncovers 110 x 12 pixels at the bottom, 5280 bytes; they are painted in
    // the same pump and arrive as an area.
    EXPECT_EQ(display->bytes, 110u * 12 * 4) << "the strip the move uncovered, painted again";
    EXPECT_TRUE(display->showsTheWindow());
}

TEST_F(Damage, AWindowPartlyCoveredScrollsByItsPixels) {
    display->forget();
    ScrollWindowEx(left, 0, -12, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    pumpMessages();
    EXPECT_EQ(display->moves, 0) << "moving the screen's pixels would move the window in front too";
    EXPECT_TRUE(display->showsTheWindow());
}

// Windows drawn, scrolled, moved, hidden and shown at random: after each change, the display's
// picture, made of nothing but the presents, is the composed window.
TEST_F(Damage, PresentsKeepADisplayEqualToTheComposedWindowThroughRandomChanges) {
    // The fixed seed repeats the same sequence on each run, so the step number in a failure leads
    // back to the same change.
    std::mt19937 random(60);
    const HWND windows[] = {top, left, right, inner, front};
    auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    for (int step = 0; step < 400; ++step) {
        const HWND target = windows[pick(5)];
        RECT client;
        GetClientRect(target, &client);
        switch (pick(6)) {
        case 0:
        case 1:
            // The corner may fall on the far edge and the size is not cut to the client area, so
            // fills that are partly or wholly clipped are tried too.
            fillOnWindow(target, Bounds(pick(client.Right + 1), pick(client.Bottom + 1), pick(40) + 1, pick(30) + 1),
                 RGB(pick(256), pick(256), pick(256)));
            break;
        case 2: {
            RECT part = Bounds(pick(client.Right / 2 + 1), pick(client.Bottom / 2 + 1), pick(client.Right) + 1,
                               pick(client.Bottom) + 1);
            // Shifts run from -4 to 4 across and from -15 to 15 down, zero included; about half
            // the scrolls are limited to a part, which may reach past the client area.
            ScrollWindowEx(target, pick(9) - 4, pick(31) - 15, pick(2) ? &part : nullptr, nullptr, nullptr, nullptr,
                           SW_INVALIDATE);
            break;
        }
        case 3:
            if (target != top) {
                RECT place;
                GetWindowRect(target, &place);
                POINT corner = place.TopLeft();
                // GetWindowRect answers in screen coordinates, but a child is placed in those of
                // its parent's client area.
                ScreenToClient(GetParent(target), &corner);
                // Each step shifts the window by at most 10 pixels either way before the limits
                // apply; these let it hang over its parent's edges.
                SetWindowPos(target, nullptr, std::clamp(corner.X + pick(21) - 10, -20, 250),
                             std::clamp(corner.Y + pick(21) - 10, -20, 170), 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            break;
        case 4:
            if (target != top) ShowWindow(target, IsWindowVisible(target) ? SW_HIDE : SW_SHOWNA);
            break;
        default:
            if (target != top) SetWindowPos(target, pick(2) ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                                            SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            break;
        }
        pumpMessages();
        // Stops at the first difference, because every later picture would be built on the wrong
        // one.
        ASSERT_TRUE(display->showsTheWindow()) << "step " << step;
    }
    EXPECT_GT(display->moves, 0) << "some scrolls were sent as moves";
    // The counters were not cleared, so the one whole present is that of the setup; no step
    // resizes a window.
    EXPECT_EQ(display->wholes, 1) << "nothing but the first present sent the window whole";
}

// Without a display, the presents are taken and recorded all the same: what a display would have
// been sent.
TEST(DamageWithoutDisplay, TheHeadlessBackendRecordsWhatADisplayWouldBeSent) {
    VirtualTime time;
    MessageLog log;
    SpyWindowClass spyClass{log, "DamageRecordsWindow"};
    spyClass.setHandler(solidPainter([](HWND) { return RGB(200, 200, 200); }));
    HWND top = spyClass.create(WS_POPUP | WS_VISIBLE, Bounds(10, 10, 300, 200));
    HWND child = spyClass.create(WS_CHILD | WS_VISIBLE, Bounds(20, 20, 100, 50), top);
    pumpMessages();
    // Taking the records also empties the list, which is why the second take below finds just one.
    std::vector<win::PresentRecord> records = win::takePresentRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_TRUE(records.front().sent.whole);
    EXPECT_EQ(records.front().pixelBytes, 300u * 200 * 4);
    fillOnWindow(child, Bounds(5, 5, 30, 8), RGB(0, 0, 255));
    pumpMessages();
    records = win::takePresentRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].window, top);
    // The child stands at (20, 20) in its parent, so its own (5, 5) becomes (25, 25).
    EXPECT_EQ(records[0].sent.areas, std::vector<RECT>{Bounds(25, 25, 30, 8)}) << "where the child drew, in its window";
    EXPECT_EQ(records[0].pixelBytes, 30u * 8 * 4);
    resetDesktop();
}

} // namespace
