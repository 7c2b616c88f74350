// Graphic children of a skinned form (controls without a window of their own) are drawn over the
// client background that the form copies out of its image.
#include <gtest/gtest.h>

#include "platform/vcl/ExtCtrls.h"
#include "tests/skin/forms/FormFixture.h"

namespace {

using namespace formtest;

constexpr TColor kShapeColor = 0x0000C000;  // green as TColor: blue 0, green 0xC0, red 0

class GraphicChildren : public FormSkinning, public testing::WithParamInterface<bool> {};

TEST_P(GraphicChildren, AShapeOnTheFormShowsOverTheSkinnedClient) {
    show(GetParam());
    auto* shape = new TShape(form.get());
    shape->SetBounds(20, 20, 30, 30);
    shape->Brush()->SetColor(kShapeColor);
    shape->SetParent(form.get());
    InvalidateRect(hwnd(), nullptr, TRUE);
    testing_support::pumpMessages();
    // The client starts at (4, 23) in the window; the shape's centre is client (35, 35).
    const POINT centre{4 + 35, 23 + 35};
    EXPECT_EQ(windowPixel(hwnd(), centre), RGB(0, 0xC0, 0));
    EXPECT_EQ(screenPixel(at(centre.X, centre.Y)), RGB(0, 0xC0, 0));
    // Beside it the client background stays.
    EXPECT_NE(windowPixel(hwnd(), POINT{4 + 60, 23 + 35}), RGB(0, 0xC0, 0));
}

// false: the frame skin's plain form section; true: its gradient, painted from the form image.
INSTANTIATE_TEST_SUITE_P(Sections, GraphicChildren, testing::Bool());

}  // namespace
