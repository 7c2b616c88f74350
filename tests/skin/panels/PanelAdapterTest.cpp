// The panel adapters on a plain panel of a skinned form: the section chosen from the bevels, the
// picture (client part on erase, border strips on the non-client paint), the caption, the
// flicker-free text change and the frame repainted as the window moves; and the dialog panel.

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "skin/adapters/vnPanelWnd.h"
#include "skin/engine/vMessages.h"
#include "skin/forms/vSkinProvider.h"
#include "tests/skin/panels/PanelSkin.h"
#include "tests/support/MessageSpy.h"

namespace paneltest {
namespace {

// A borderless form of 300 x 200 with a skin provider: its client area shows the FORM section's
// colour of the active state (testskin::kFormHotColor), the form being active.
class PanelAdapter : public PanelFixture {
protected:
    void SetUp() override {
        makeSkin();
        form.reset(new TForm(nullptr));
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 300, 200);
        form->Font()->SetName("QuaymorTestFixed");
        form->Font()->SetHeight(-16);
        provider = new TvSkinProvider(form.get());
        provider->SetShowAppIcon(false);
        form->Show();
        testing_support::pumpMessages();
    }
    void TearDown() override {
        delete adapter;
        adapter = nullptr;
        data.reset();
        PanelFixture::TearDown();
    }
    TPanel* plainPanel(const TRect& bounds) {
        auto* panel = NewObject<TPanel>(form.get());
        panel->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        panel->SetParent(form.get());
        panel->HandleNeeded();
        testing_support::pumpMessages();
        return panel;
    }
    void adapt(TPanel* panel, const String& section = "") {
        data = std::make_unique<TvCommonData>(panel, true);
        adapter = new TvnPanelWnd(panel->Handle(), data.get(), skin->manager.get(), section);
    }
    void release() {
        delete adapter;
        adapter = nullptr;
        data.reset();
    }

    TvSkinProvider* provider = nullptr;
    std::unique_ptr<TvCommonData> data;
    TvnPanelWnd* adapter = nullptr;
};

TEST_F(PanelAdapter, BevelsAndBorderChooseTheSectionUnlessOneIsGiven) {
    struct Case {
        TBevelCut outer, inner;
        TFormBorderStyle border;
        const char* given;
        const char* section;
    };
    const Case cases[] = {
        {bvLowered, bvRaised, bsNone, "", "GROUPBOX"},  {bvLowered, bvNone, bsNone, "", "PANEL_LOW"},
        {bvRaised, bvLowered, bsNone, "", "GROUPBOX"},  {bvRaised, bvNone, bsNone, "", "PANEL"},
        {bvNone, bvNone, bsNone, "", "CHECKBOX"},       {bvSpace, bvRaised, bsNone, "", "CHECKBOX"},
        {bvNone, bvNone, bsSingle, "", "PANEL_LOW"},    {bvSpace, bvNone, bsSingle, "", "PANEL_LOW"},
        {bvLowered, bvRaised, bsNone, "DRAGBAR", "DRAGBAR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outer << " " << c.inner << " " << c.border << " " << c.given);
        auto* panel = plainPanel(TRect{10, 10, 110, 60});
        panel->SetBevelOuter(c.outer);
        panel->SetBevelInner(c.inner);
        panel->SetBorderStyle(c.border);
        adapt(panel, c.given);
        EXPECT_EQ(adapter->FHostPanel, panel);
        EXPECT_EQ(data->SkinSection, c.section);
        EXPECT_EQ(SendMessage(panel->Handle(), SM_SKINCMD, SkinCommand(SCMD_ISSKINNED), 0), 1);
        release();
        panel->Free();
    }
}

// PANEL_LOW's border image on a 100 x 50 panel, without a window border (bvLowered) and with a
// 2-pixel client edge (bsSingle): the strips outside the client area come from the same picture.
TEST_F(PanelAdapter, PictureComesFromTheCacheWithCutCornersOverTheForm) {
    struct Case {
        TBevelCut outer;
        TFormBorderStyle border;
    };
    for (const Case& c : {Case{bvLowered, bsNone}, Case{bvNone, bsSingle}}) {
        SCOPED_TRACE(c.border == bsSingle ? "client edge" : "no window border");
        auto* panel = plainPanel(TRect{20, 30, 120, 80});
        panel->SetCaption("");
        panel->SetBevelOuter(c.outer);
        panel->SetBevelInner(bvNone);
        panel->SetBorderStyle(c.border);
        adapt(panel);
        ASSERT_EQ(data->SkinSection, "PANEL_LOW");
        RedrawWindow(panel->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        testing_support::pumpMessages();
        // Window coordinates.
        const PixelCase cases[] = {
            {"cut corner", 0, 0, colorRef(testskin::kFormHotColor)},
            {"top border", 2, 0, colorRef(borderPixel(LowBorder, 2, 0))},
            {"corner inside", 2, 2, colorRef(borderPixel(LowBorder, 2, 2))},
            {"left border", 0, 5, colorRef(borderPixel(LowBorder, 0, 5))},
            {"cut bottom-right corner", 99, 49, colorRef(testskin::kFormHotColor)},
            {"inside", 50, 25, colorRef(kLowColor)},
        };
        for (const PixelCase& p : cases) EXPECT_EQ(pixel(panel, p.x, p.y), p.expected) << p.what;
        release();
        panel->Free();
    }
}

// A caption wider than the panel wraps but stays one line high, centred: the flat panel (section
// CHECKBOX, no border) of 100 x 50 gives the line (0, (50 - 16) div 2 = 17, 100, 33); its first
// line "AAAA BBBB" (72 pixels) is centred from (100 - 72) / 2 = 14.
TEST_F(PanelAdapter, CaptionIsOneCentredLine) {
    auto* panel = plainPanel(TRect{20, 30, 120, 80});
    panel->SetBevelOuter(bvNone);
    panel->SetCaption("AAAA BBBB CCCC");
    adapt(panel);
    ASSERT_EQ(data->SkinSection, "CHECKBOX");
    repaint(panel);
    EXPECT_EQ(pixel(panel, 14 + 1, 17 + 1), colorRef(kCheckFont));
    EXPECT_EQ(pixel(panel, 14, 17 + 1), colorRef(kCheckColor));
    EXPECT_EQ(pixel(panel, 14 + 1, 17), colorRef(kCheckColor));
    // "BBBB" starts 5 cells further; the third word would be on a second line, which is cut off.
    EXPECT_EQ(pixel(panel, 14 + 40 + 1, 17 + 1), colorRef(kCheckFont));
    for (int y = 33; y < 50; ++y) EXPECT_EQ(pixel(panel, 40 + 1, y), colorRef(kCheckColor)) << y;
}

// A new text of a visible panel: redrawing off, the text, redrawing on, then one paint.
TEST_F(PanelAdapter, TextChangeRepaintsOnceWithRedrawingSwitchedOff) {
    auto* panel = plainPanel(TRect{20, 30, 120, 80});
    panel->SetBevelOuter(bvNone);
    adapt(panel);
    repaint(panel);
    testing_support::MessageLog log;
    {
        testing_support::MessageSpy spy(panel->Handle(), log);
        SetWindowText(panel->Handle(), "AB");
    }
    std::vector<std::pair<UINT, WPARAM>> seen;
    for (const auto& r : log.records())
        if (r.message == WM_SETTEXT || r.message == WM_SETREDRAW || r.message == WM_PAINT)
            seen.emplace_back(r.message, r.message == WM_SETREDRAW ? r.wParam : 0);
    const std::vector<std::pair<UINT, WPARAM>> expected{
        {WM_SETTEXT, 0}, {WM_SETREDRAW, 0}, {WM_SETREDRAW, 1}, {WM_PAINT, 0}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(adapter->FWindowText, "AB");
    // The caption "AB" (16 wide) centred on the line (0, 17, 100, 33): from 42.
    EXPECT_EQ(pixel(panel, 42 + 1, 17 + 1), colorRef(kCheckFont));
}

// Every move or resize is followed at once by a repaint of the frame, for a host panel and for a
// raw window without one.
TEST_F(PanelAdapter, FrameIsRepaintedAsTheWindowMoves) {
    testing_support::MessageLog log;
    testing_support::SpyWindowClass spyClass{log, "QuaymorRawPanel"};
    HWND raw = spyClass.create(WS_CHILD | WS_VISIBLE, RECT{150, 20, 250, 70}, form->Handle());
    auto* panel = plainPanel(TRect{20, 30, 120, 80});
    adapt(panel);
    auto* rawAdapter = new TvnPanelWnd(raw, nullptr, skin->manager.get(), "CHECKBOX");
    testing_support::MessageSpy spy(panel->Handle(), log);
    for (HWND window : {panel->Handle(), raw}) {
        log.clear();
        SetWindowPos(window, nullptr, 30, 40, 90, 40, SWP_NOZORDER | SWP_NOACTIVATE);
        const auto order = log.messagesAmong({WM_WINDOWPOSCHANGING, WM_NCPAINT, WM_WINDOWPOSCHANGED}, window);
        ASSERT_GE(order.size(), 3u);
        EXPECT_TRUE(testing_support::sameMessages({order[0], order[1], order[2]},
                                                  {WM_WINDOWPOSCHANGING, WM_NCPAINT, WM_WINDOWPOSCHANGED}));
    }
    delete rawAdapter;
}

TEST_F(PanelAdapter, RemovingTheSkinForgetsTheSectionIndexAndOpacity) {
    auto* panel = plainPanel(TRect{20, 30, 120, 80});
    adapt(panel);
    EXPECT_TRUE(panel->ControlStyle().Contains(csOpaque));
    SendMessage(panel->Handle(), SM_SKINCMD, SkinCommand(SCMD_REMOVESKIN), reinterpret_cast<LPARAM>(skin->manager.get()));
    EXPECT_EQ(data->SectionIndex, -1);
    EXPECT_FALSE(panel->ControlStyle().Contains(csOpaque));
}

// An application panel inside a dialog: the standard panel takes the skin's global colour and
// CHECKBOX, any other control GROUPBOX; the skin paints a band of border + 6 pixels, the panel
// itself only what lies inside it.
TEST_F(PanelAdapter, DialogPanelKeepsTheSkinsBandAndPaintsItsInside) {
    Owned<TForm> dialog{NewObject<TForm>(Application)};
    dialog->SetBorderStyle(bsNone);
    dialog->SetBounds(0, 0, 200, 100);
    auto* panel = NewObject<TPanel>(dialog.get());
    panel->SetBounds(10, 10, 100, 50);
    panel->SetParent(dialog.get());
    auto* other = NewObject<TGroupBox>(dialog.get());
    other->SetBounds(120, 10, 60, 50);
    other->SetParent(dialog.get());
    dialog->Show();
    testing_support::pumpMessages();
    auto* panelAdapter = new TvnDlgPanelWnd(panel->Handle(), nullptr, skin->manager.get(), "");
    auto* otherAdapter = new TvnDlgPanelWnd(other->Handle(), nullptr, skin->manager.get(), "");
    EXPECT_EQ(panelAdapter->FHostPanel, panel);
    EXPECT_EQ(panelAdapter->FSkinData->SkinSection, "CHECKBOX");
    EXPECT_EQ(panel->Color(), testskin::kGlobalColor);
    EXPECT_EQ(otherAdapter->FSkinData->SkinSection, "GROUPBOX");
    EXPECT_EQ(other->Color(), clBtnFace);
    RedrawWindow(panel->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    testing_support::pumpMessages();
    for (const int d : {0, 3, 5}) {
        EXPECT_EQ(pixel(panel, d, 25), colorRef(kCheckColor)) << d;
        EXPECT_EQ(pixel(panel, 50, d), colorRef(kCheckColor)) << d;
    }
    EXPECT_EQ(pixel(panel, 50, 25), colorRef(testskin::kGlobalColor)) << "the panel's own fill";
    delete panelAdapter;
    delete otherAdapter;
}

}  // namespace
}  // namespace paneltest

namespace paneltest {
namespace {

// A plain panel on a form skinned by its provider: the control adapter takes it by its class
// name in the manager's panel list.
class AdaptedPanel : public PanelFixture {
protected:
    void SetUp() override {
        makeSkin();
        skin->manager->ThirdLists[tpPanel]->SetText("TPanel");
        form.reset(new TForm(nullptr));
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 300, 200);
        panel = NewObject<TPanel>(form.get());
        panel->SetBounds(20, 30, 100, 50);
        panel->SetCaption("");
        panel->SetBevelOuter(bvLowered);
        panel->SetParent(form.get());
        auto* provider = new TvSkinProvider(form.get());
        provider->SetShowAppIcon(false);
        form->Show();
        testing_support::pumpMessages();
    }
    TPanel* panel = nullptr;
};

TEST_F(AdaptedPanel, ControlAdapterGivesAPlainPanelItsAdapterUntilTheSkinGoes) {
    auto* adapter = dynamic_cast<TvnPanelWnd*>(Ac_GetAdapterFromHwnd(panel->Handle()));
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->FHostPanel, panel);
    EXPECT_EQ(adapter->FSkinData->SkinSection, "PANEL_LOW") << "chosen by the lowered bevel";
    repaint(panel);
    EXPECT_EQ(pixel(panel, 2, 0), colorRef(borderPixel(LowBorder, 2, 0)));
    EXPECT_EQ(pixel(panel, 50, 25), colorRef(kLowColor));

    skin->manager->SendRemoveSkin();
    testing_support::pumpMessages();
    EXPECT_EQ(Ac_GetAdapterFromHwnd(panel->Handle()), nullptr);
    EXPECT_EQ(SendMessage(panel->Handle(), SM_SKINCMD, SkinCommand(SCMD_ISSKINNED), 0), 0);
    // The panel paints itself again: the standard face inside its bevel.
    repaint(panel);
    EXPECT_EQ(pixel(panel, 50, 25), ColorToRGB(clBtnFace));
}

}  // namespace
}  // namespace paneltest
