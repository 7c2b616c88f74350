// The edit-window adapter on controls of the class library: the colours it gives and gives back.

#include <gtest/gtest.h>

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "skin/adapters/vnEditWnd.h"
#include "skin/engine/vVclUtils.h"
#include "tests/skin/edits/EditSkin.h"

namespace editskin {
namespace {

// An edit of another component library, with a published colour of its own for the focused state.
class TFocusEdit : public TEdit {
public:
    explicit TFocusEdit(TComponent* owner) : TEdit(owner) {}
    TColor FocusColor() const { return focusColor_; }
    void SetFocusColor(TColor value) { focusColor_ = value; }

private:
    TColor focusColor_ = 0;
};

// Runs during static initialisation, so the property can be found by its name before a test
// creates the control; the flag only gives the test something to assert.
const bool focusColorRegistered = [] {
    RegisterOrdProperty<TFocusEdit, TColor>("FocusColor", &TFocusEdit::FocusColor, &TFocusEdit::SetFocusColor);
    return true;
}();

// The adapter holds a raw pointer to the skin data, so the data must outlive it. TearDown deletes
// the adapter first, while the control and its window still exist, and the data goes later with
// the fixture's members.
class EditAdapter : public EditFixture {
protected:
    TvnScrollWnd* adapter = nullptr;
    std::unique_ptr<TvCommonData> data;
    void TearDown() override {
        // Does nothing when the test has already deleted the adapter and set the pointer to null.
        delete adapter;
        adapter = nullptr;
        EditFixture::TearDown();
    }
    // Call once per test, after the control has its parent: a second call would replace the data
    // that the first adapter still points to.
    void adapt(TWinControl* control) {
        data = std::make_unique<TvCommonData>(control);
        data->HostControl = control;
        data->SetSkinSection("EDIT");
        data->UpdateIndexes();
        adapter = new TvnEditWnd(control->Handle(), data.get(), skin.manager.get(), "EDIT");
        // Lets the first paint happen, without which the control would still have its own colours.
        testing_support::pumpMessages();
    }
};

TEST_F(EditAdapter, ColoursOfTheSectionGoToTheControlAndComeBackWhenTheAdapterGoes) {
    ASSERT_TRUE(focusColorRegistered);
    auto* edit = place<TFocusEdit>(TRect{10, 10, 110, 31});
    // Three different values, so a colour given back to the wrong property shows up.
    edit->SetColor(static_cast<TColor>(0x00111111));
    edit->SetFocusColor(static_cast<TColor>(0x00222222));
    edit->Font()->SetColor(static_cast<TColor>(0x00333333));
    adapt(edit);
    // Applied at the first paint: "Color" and "FocusColor" both take the section's colour.
    EXPECT_EQ(edit->Color(), kEditColor);
    EXPECT_EQ(edit->FocusColor(), kEditColor);
    EXPECT_EQ(edit->Font()->Color(), kEditFont);
    // Column 0 lies in the 2-pixel border ring, and this colour belongs to the frame of the normal
    // state, not the hot one.
    EXPECT_EQ(pixel(edit, 0, 10), kEditRing);
    delete adapter;
    adapter = nullptr;
    EXPECT_EQ(edit->Color(), static_cast<TColor>(0x00111111));
    EXPECT_EQ(edit->FocusColor(), static_cast<TColor>(0x00222222));
    EXPECT_EQ(edit->Font()->Color(), static_cast<TColor>(0x00333333));
}

TEST_F(EditAdapter, EmptyListBoxAnswersNoTopIndex) {
    auto* list = place<TListBox>(TRect{10, 10, 110, 80});
    adapt(list);
    EXPECT_EQ(SendMessage(list->Handle(), LB_GETTOPINDEX, 0, 0), -1);
    list->Items()->Add("one");
    // The same adapter now answers 0, so -1 depends on the list being empty when asked.
    EXPECT_EQ(SendMessage(list->Handle(), LB_GETTOPINDEX, 0, 0), 0);
}

TEST_F(EditAdapter, DuringAFormAnimationAPaintOnlyValidatesTheWindow) {
    auto* memo = place<TMemo>(TRect{10, 10, 110, 80});
    adapt(memo);
    const HWND window = memo->Handle();
    const COLORREF spoilt = RGB(255, 0, 255);
    struct Case {
        bool animating;
        bool keepsSpoilt;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        // A pixel inside the client drawn over behind the window's back.
        HDC dc = GetWindowDC(window);
        SetPixel(dc, 50, 30, spoilt);
        ReleaseDC(window, dc);
        // Proves the spoilt pixel is there before the paint, so its survival or loss below is the
        // paint's doing.
        ASSERT_EQ(pixel(memo, 50, 30), spoilt);
        InAnimationProcess = c.animating;
        InvalidateRect(window, nullptr, TRUE);
        // Paints synchronously, while the global flag is still set; it is cleared right after so
        // that later painting is normal.
        UpdateWindow(window);
        InAnimationProcess = false;
        RECT update;
        // No update region may remain in either case, or the window would keep being asked to
        // paint.
        EXPECT_FALSE(GetUpdateRect(window, &update, FALSE)) << c.animating;
        EXPECT_EQ(pixel(memo, 50, 30) == spoilt, c.keepsSpoilt) << c.animating;
    }
}

}  // namespace
}  // namespace editskin
