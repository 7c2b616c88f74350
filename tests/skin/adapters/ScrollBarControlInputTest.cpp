// The scroll-bar control adapter under a person's mouse: a vertical TScrollBar of 17 x 200 at the
// screen's origin, range 0..100 without a page, pressed, dragged and held through injected input
// while the control tracks the press itself.
//
// Geometry by hand. The skinned bar: arrows of the system metric (17), a 14-pixel thumb whose top
// is 17 + nearest(152 / 100 x position), 152 being 200 - 2 x 17 - 14. The control's own tracking:
// its thumb is 17 long (SM_CYVTHUMB), so it travels 200 - 2 x 17 - 17 = 149 pixels for 100
// positions, and a drag of d pixels moves the position by d x 100 / 149, rounded down.

#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/StdCtrls.h"
#include "skin/adapters/vnSBWnd.h"
#include "tests/skin/bars/BarsFixture.h"
#include "tests/support/IdleSteps.h"

namespace barskin {
namespace {

using testing_support::IdleSteps;

// The adapted bar of the adapter's own tests, range 0..100 without a page.
class ScrollBarControlInput : public ScrollBarAdapterFixture {
protected:
    void SetUp() override {
        ScrollBarAdapterFixture::SetUp();
        makeBar();
    }

    // The rows of the bar's middle column that show the skinned thumb, as [first, last + 1).
    static std::pair<int, int> thumbRows() {
        const std::vector<COLORREF> column = testing_support::captureScreen(RECT{8, 0, 9, 200});
        int first = -1, last = -1;
        for (int y = 0; y < static_cast<int>(column.size()); ++y)
            if (column[static_cast<std::size_t>(y)] == kThumbV || column[static_cast<std::size_t>(y)] == kThumbVHot) {
                if (first < 0) first = y;
                last = y;
            }
        return {first, last + 1};
    }
    // Pixels of the bar that are none of the skin's scroll-bar colours: what the control would
    // paint in its own look.
    static int foreignPixels() {
        const std::set<COLORREF> skinned{kTrackBeforeV, kTrackAfterV, kArrowTop, kArrowBottom, kArrowBottomHot, kThumbV, kThumbVHot};
        int foreign = 0;
        for (COLORREF c : testing_support::captureScreen(RECT{0, 0, 17, 200}))
            if (!skinned.count(c & 0x00FFFFFFu)) ++foreign;
        return foreign;
    }
};

TEST_F(ScrollBarControlInput, DraggedThumbIsSkinnedAndFollowsThePosition) {
    ASSERT_EQ(thumbRows(), std::make_pair(17, 31));
    ASSERT_EQ(foreignPixels(), 0);
    // Pressed at y 20, inside both the skinned thumb (17..30) and the control's (17..33).
    const POINT press{8, 20};
    struct Stop {
        int y, position, thumbTop;
    };
    // 40 pixels: 40 x 100 / 149 = 26, drawn at 17 + nearest(39.52) = 57.
    // 76 pixels: 76 x 100 / 149 = 51, drawn at 17 + nearest(77.52) = 95.
    const Stop stops[] = {{60, 26, 57}, {96, 51, 95}};
    std::vector<std::function<void()>> steps;
    steps.push_back([&] {
        EXPECT_EQ(adapter->FThumbState, 2) << "the press took the thumb";
        EXPECT_EQ(foreignPixels(), 0) << "at the press";
        input.moveTo(POINT{8, stops[0].y});
    });
    for (std::size_t i = 0; i < std::size(stops); ++i)
        steps.push_back([&, i] {
            EXPECT_EQ(bar->Position(), stops[i].position);
            EXPECT_EQ(thumbRows(), std::make_pair(stops[i].thumbTop, stops[i].thumbTop + 14)) << "at y " << stops[i].y;
            EXPECT_EQ(foreignPixels(), 0) << "while dragged to y " << stops[i].y;
            if (i + 1 < std::size(stops))
                input.moveTo(POINT{8, stops[i + 1].y});
            else
                input.release(POINT{8, stops[i].y});
        });
    IdleSteps script(std::move(steps));
    input.press(press);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(bar->Position(), 51);
    testing_support::pumpMessages();
    EXPECT_EQ(thumbRows(), std::make_pair(95, 109)) << "the released thumb stays where it was let go";
    EXPECT_NE(adapter->FThumbState, 2);
    EXPECT_EQ(foreignPixels(), 0) << "after the release";
}

// A held arrow repeats on the control's own timer; each step is painted from the skin, the arrow
// pressed and the thumb at the new position.
TEST_F(ScrollBarControlInput, HeldArrowRepeatsWithTheSkinnedLook) {
    const POINT arrow{8, 190};
    IdleSteps script({
        [&] {
            EXPECT_EQ(bar->Position(), 1);
            EXPECT_EQ(testing_support::screenPixel(arrow) & 0x00FFFFFFu, static_cast<COLORREF>(kArrowBottomHot));
            EXPECT_EQ(foreignPixels(), 0) << "at the press";
            // The first repeat after 400 ms, then every 100 ms: four more lines.
            time.advance(700);
        },
        [&] {
            EXPECT_EQ(bar->Position(), 5);
            // 17 + nearest(152 / 100 x 5) = 25.
            EXPECT_EQ(thumbRows(), std::make_pair(25, 39));
            EXPECT_EQ(testing_support::screenPixel(arrow) & 0x00FFFFFFu, static_cast<COLORREF>(kArrowBottomHot));
            EXPECT_EQ(foreignPixels(), 0) << "after the repeats";
            input.release(arrow);
        },
    });
    input.press(arrow);
    EXPECT_TRUE(script.done());
    testing_support::pumpMessages();
    EXPECT_EQ(bar->Position(), 5);
    EXPECT_EQ(foreignPixels(), 0) << "after the release";
}

}  // namespace
}  // namespace barskin
