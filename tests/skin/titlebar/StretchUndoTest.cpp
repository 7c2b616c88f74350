// A form stretched to the work area's height by a double click on the top or bottom of its border
// window: the next change of its position takes the stretch back.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/Forms.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/forms/FormsTestSkin.h"

namespace titlebartest {
namespace {

using formtest::kHeight;
using formtest::kLeft;
using formtest::kTop;
using formtest::kWidth;

class StretchUndo : public formtest::FormSkinning {
protected:
    TRect work;
    void SetUp() override {
        FormSkinning::SetUp();
        showWith(std::make_unique<formtest::FormsSkin>(true));
        vnWorkRect(form.get(), work);
    }
    // The top border lies at border-window y 6..10 (shadow margin - inset .. + 4).
    void doubleClickTop() {
        RECT r;
        GetWindowRect(provider->BorderForm()->BorderWindow->Handle(), &r);
        SendMessage(provider->BorderForm()->BorderWindow->Handle(), WM_NCLBUTTONDBLCLK, HTOBJECT,
                    MAKELPARAM(static_cast<WORD>(r.Left + 150), static_cast<WORD>(r.Top + 7)));
    }
};

TEST_F(StretchUndo, TheStretchedHeightGoesBackOnTheNextChange) {
    ASSERT_NE(provider->BorderForm(), nullptr);
    doubleClickTop();
    // Stretched: from the work area's top + DiffTitle (1) to its bottom less DiffBorder (2).
    ASSERT_EQ(form->Top(), work.Top + 1);
    ASSERT_EQ(form->Height(), work.Height() - 1 - 2);
    struct Case {
        const char* name;
        int left, top, width, height;  // the change asked for; a top of -1 keeps the form's top
        TRect expected;
    };
    const Case cases[] = {
        // A second double click asks for the saved top and height: they are what it gets.
        {"second double click", -1, -1, 0, 0, TRect{kLeft, kTop, kLeft + kWidth, kTop + kHeight}},
        // A change that keeps the stretched top (sizing by the left side, 20 wider, the bottom
        // 50 up): the top goes back to 100 and the bottom stays where it was asked for, at
        // work bottom - 2 - 50.
        {"sized by the left side", kLeft - 20, -1, kWidth + 20, work.Height() - 3 - 50,
         TRect{kLeft - 20, kTop, kLeft + kWidth, work.Bottom - 2 - 50}},
        // A move elsewhere, asking for no new size, takes the saved height back.
        {"moved", kLeft + 30, 200, kWidth, work.Height() - 3, TRect{kLeft + 30, 200, kLeft + 30 + kWidth, 200 + kHeight}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->SetBounds(kLeft, kTop, kWidth, kHeight);
        doubleClickTop();
        ASSERT_EQ(form->Top(), work.Top + 1);
        if (c.top == -1 && c.height == 0) doubleClickTop();
        else form->SetBounds(c.left, c.top == -1 ? form->Top() : c.top, c.width, c.height);
        EXPECT_EQ(form->BoundsRect(), c.expected);
        // The undo happens once: a further change is taken as asked.
        form->SetBounds(kLeft, kTop + 10, kWidth, kHeight - 10);
        EXPECT_EQ(form->BoundsRect(), (TRect{kLeft, kTop + 10, kLeft + kWidth, kTop + kHeight}));
    }
}

}  // namespace
}  // namespace titlebartest
