// The adapters of plain class-library controls on the button skin: a push button, a check box
// and a group box adapted through their windows, and a speed button through its WindowProc; each
// paints from its section and gives its control its own painting back when it goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/WinCtrls.h"
#include "skin/adapters/vnButtonWnd.h"
#include "skin/adapters/vnCheckBoxWnd.h"
#include "skin/adapters/vnSpeedButtonHandler.h"
#include "skin/engine/vMessages.h"
#include "tests/skin/buttons/ButtonSkin.h"

namespace buttonskin {
namespace {

// (22, 23) lies in the control's border's top-left corner block.
COLORREF corner() { return at(kBounds.Left + 2, kBounds.Top + 3); }

// control() puts a control on the form together with its TvCommonData, and adapt() then sets an
// adapter in front of the control's window. That order is fixed, because adapt() hands data.get()
// to the adapter. The checks read painted pixels back after the messages have been pumped.
class ButtonAdapterTest : public ButtonFixture {
protected:
    std::unique_ptr<TvCommonData> data;
    // Released with Free(), not by a smart pointer. A test that frees it early must set it to
    // null, or TearDown would free it a second time.
    TvnMainWnd* adapter = nullptr;

    // The form is passed as the control's owner and also made its parent, so no test deletes the
    // returned pointer.
    template <class Control>
    Control* control() {
        auto* c = new Control(form.get());
        c->SetBounds(kBounds.Left, kBounds.Top, kBounds.Width(), kBounds.Height());
        c->SetParent(form.get());
        testing_support::pumpMessages();
        data = std::make_unique<TvCommonData>(c, true);
        return c;
    }
    // Handle() gives the adapter a window to sit on. The adapter receives data as a raw pointer,
    // so data must not be replaced while the adapter lives.
    template <class Adapter>
    void adapt(TWinControl* c) {
        adapter = new Adapter(c->Handle(), data.get(), skin.manager.get(), "");
        c->Invalidate();
        testing_support::pumpMessages();
    }
    void TearDown() override {
        // Freed before the base teardown runs, while the data it was given still exists.
        if (adapter) adapter->Free();
        ButtonFixture::TearDown();
    }
};

TEST_F(ButtonAdapterTest, PushButtonPaintsItsStatesFromTheSkinAndGoesBackToItsOwnPainting) {
    auto* button = control<TButton>();
    button->SetCaption("");
    adapt<TvnBtnWnd>(button);
    EXPECT_EQ(data->SkinSection, "BUTTON");
    EXPECT_EQ(corner(), kFrameColor[0]);
    // BM_SETSTATE sets the pushed highlight directly, so no mouse input is needed.
    SendMessage(button->Handle(), BM_SETSTATE, 1, 0);
    testing_support::pumpMessages();
    EXPECT_EQ(corner(), kFrameColor[2]) << "pushed: state 2";
    // The pushed highlight comes off first, so that state 2 cannot hide the look of the default
    // button.
    SendMessage(button->Handle(), BM_SETSTATE, 0, 0);
    button->SetDefault(true);
    button->Invalidate();
    testing_support::pumpMessages();
    EXPECT_EQ(corner(), kFrameColor[1]) << "the default button shows the hot look";
    adapter->Free();
    adapter = nullptr;
    button->Invalidate();
    testing_support::pumpMessages();
    // Index 1 is what the last skinned paint left in this corner, so a picture that was not
    // repainted would fail here too.
    EXPECT_NE(corner(), kFrameColor[1]) << "its own painting again";
}

TEST_F(ButtonAdapterTest, EraseAndNonClientPaintNeverReachTheButtonsOwnProcedure) {
    auto* button = control<TButton>();
    // What reaches the button's own procedure, which the adapter comes in front of.
    std::vector<UINT> reached;
    // Kept for two uses: the recorder forwards every message to it, and it is put back at the end.
    TWndMethod own = button->WindowProc;
    button->WindowProc = [&reached, own](TMessage& message) {
        reached.push_back(message.Msg);
        own(message);
    };
    // The recorder has to be in place before this call. It then sits behind the adapter and sees
    // just what the adapter passes on.
    adapt<TvnBtnWnd>(button);
    // Adapting pumps messages of its own, and whatever they left in the list is not part of this
    // check.
    reached.clear();
    // RDW_UPDATENOW has the painting done before the call returns, so the counts can be read
    // without pumping.
    RedrawWindow(button->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    EXPECT_EQ(std::count(reached.begin(), reached.end(), static_cast<UINT>(WM_ERASEBKGND)), 0);
    EXPECT_EQ(std::count(reached.begin(), reached.end(), static_cast<UINT>(WM_NCPAINT)), 0);
    EXPECT_EQ(std::count(reached.begin(), reached.end(), static_cast<UINT>(WM_PAINT)), 0);
    adapter->Free();
    adapter = nullptr;
    // Undone in reverse order of setting up. The recorder holds a reference to the local vector,
    // so it must be off the button before the test returns.
    button->WindowProc = own;
}

TEST_F(ButtonAdapterTest, CheckBoxShowsTheSkinGlyphOfItsState) {
    auto* box = control<TCheckBox>();
    box->SetCaption("");
    adapt<TvnCheckBoxWnd>(box);
    // The 12 x 12 glyph at the left, (30 - 12) div 2 = 9 from the top: centre (20 + 6, 20 + 15).
    const POINT centre{kBounds.Left + 6, kBounds.Top + 15};
    EXPECT_EQ(at(centre.X, centre.Y), glyphColor(BoxUnchecked, 0));
    box->SetChecked(true);
    testing_support::pumpMessages();
    EXPECT_EQ(at(centre.X, centre.Y), glyphColor(BoxChecked, 0));
    box->SetState(cbGrayed);
    testing_support::pumpMessages();
    EXPECT_EQ(at(centre.X, centre.Y), glyphColor(BoxGrayed, 0));
}

TEST_F(ButtonAdapterTest, GlyphEntryWithoutFramesIsTakenAsOneFrame) {
    auto* box = control<TCheckBox>();
    adapt<TvnCheckBoxWnd>(box);
    auto* checkBox = static_cast<TvnCheckBoxWnd*>(adapter);
    Style = BS_AUTOCHECKBOX;
    const int index = checkBox->GlyphMaskIndex(cbUnchecked);
    // A negative index cast to size_t below would become a huge one, so the test has to stop here.
    ASSERT_GE(index, 0);
    // A reference into the manager's own image list: the changes below alter the shared skin until
    // they are undone.
    TvMaskData& entry = skin.manager->SkinImages()[static_cast<std::size_t>(index)];
    TBitmap* own = entry.ImageBitmap;
    entry.ImageBitmap = nullptr;
    entry.FrameCount = 0;
    // Source 36 wide: one frame of 36.
    EXPECT_EQ(checkBox->SkinGlyphWidth(index), 36);
    // The count of 0 is corrected in the entry itself, not just for the one calculation.
    EXPECT_EQ(entry.FrameCount, 1);
    entry.ImageBitmap = own;
    // With three frames the same source gives 36 / 3 = 12, the glyph width the check box test
    // counts on.
    entry.FrameCount = 3;
}

TEST_F(ButtonAdapterTest, GroupBoxFrameStartsAtTheMiddleOfTheCaptionLine) {
    auto* group = control<TGroupBox>();
    group->SetCaption("");
    adapt<TvnGroupBoxWnd>(group);
    // Without text the caption rectangle is (6, 0, 14, max(4, 0) + 2 = 6); the frame starts at
    // 6 div 2 = 3.
    EXPECT_EQ(static_cast<TvnGroupBoxWnd*>(adapter)->CaptionRect(), (TRect{6, 0, 14, 6}));
    // Above the frame the parent's background: the form is outside the skin and answers with the
    // skin's GLOBALINFO colour.
    EXPECT_EQ(at(kBounds.Left + 2, kBounds.Top + 2), static_cast<COLORREF>(testskin::kGlobalColor));
    // One row below the previous sample: row 2 still shows the background and row 3 the frame,
    // which pins the start to exactly 3.
    EXPECT_EQ(at(kBounds.Left + 2, kBounds.Top + 3), kFrameColor[0]) << "the frame's first row";
}

// A speed button has no window, so adapt() cannot serve it and the handler hooks its WindowProc
// instead. The inherited adapter stays null, and the base TearDown then has nothing to free.
class SpeedButtonHandlerTest : public ButtonAdapterTest {
protected:
    std::unique_ptr<TvnSpeedButtonHandler> handler;
    TSpeedButton* button = nullptr;

    void SetUp() override {
        ButtonAdapterTest::SetUp();
        button = new TSpeedButton(form.get());
        button->SetBounds(kBounds.Left, kBounds.Top, kBounds.Width(), kBounds.Height());
        button->SetParent(form.get());
        data = std::make_unique<TvCommonData>(button, true);
        // No manager is passed, yet the tests below expect the handler to obey skin.manager and to
        // ignore a different one.
        handler = std::make_unique<TvnSpeedButtonHandler>(button, data.get(), nullptr, "SPEEDBUTTON");
        button->Invalidate();
        testing_support::pumpMessages();
    }
    void TearDown() override {
        // The handler goes first, while the button and the data it was given still exist.
        handler.reset();
        ButtonAdapterTest::TearDown();
    }
};

TEST_F(SpeedButtonHandlerTest, PaintsTheSectionForItsStateAndGivesTheProcedureBackOnRemoval) {
    EXPECT_EQ(corner(), kFrameColor[0]);
    // A speed button can stay down only with a group index other than 0; without this line
    // SetDown(true) would have no effect.
    button->SetGroupIndex(1);
    button->SetDown(true);
    testing_support::pumpMessages();
    EXPECT_EQ(corner(), kFrameColor[2]) << "a button that stays down paints in state 2";
    // The LPARAM names the manager whose skin is being removed.
    TMessage removal{SM_SKINCMD, SkinCommand(SCMD_REMOVESKIN), reinterpret_cast<LPARAM>(skin.manager.get()), 0};
    button->WindowProc(removal);
    EXPECT_TRUE(handler->FDetached);
    button->Invalidate();
    testing_support::pumpMessages();
    // The button is still down, so a skinned repaint would give the colour of state 2 again.
    EXPECT_NE(corner(), kFrameColor[2]) << "the button paints itself again";
}

// The same removal command with another manager's address in LPARAM must leave the handler
// attached.
TEST_F(SpeedButtonHandlerTest, SkinCommandsOfAnotherManagerPassOn) {
    TvSkinManager other(nullptr);
    TMessage removal{SM_SKINCMD, SkinCommand(SCMD_REMOVESKIN), reinterpret_cast<LPARAM>(&other), 0};
    button->WindowProc(removal);
    EXPECT_FALSE(handler->FDetached);
}

}  // namespace
}  // namespace buttonskin
