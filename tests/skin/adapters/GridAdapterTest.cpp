// The adapters of foreign grids on grids of the tests' own that publish, by name, the properties
// the adapters look for: the row and line colours of an extended grid under the skin and back
// without it, and the thumb of a data-aware grid while it is dragged.
//
// The skin's colours (channels red, green, blue):
//   G, the global colour:              (200, 200, 200)
//   E, the active edit colour:         (0, 50, 100)     (the global section's hot colour)
//   F, the active edit font colour:    (200, 100, 0)    (the "EDIT" section's font colour)

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"
#include "skin/adapters/vnGridWnd.h"
#include "skin/engine/vMessages.h"
#include "tests/skin/adapters/AdapterFixture.h"

namespace testskin {
namespace {

constexpr TColor rgb(int r, int g, int b) { return static_cast<TColor>(r | g << 8 | b << 16); }
constexpr TColor kEdit = rgb(0, 50, 100), kEditFont = rgb(200, 100, 0);
constexpr TColor kNoColour = 0x1FFFFFFF;

class TQuayLineParams : public TPersistent {
public:
    TColor BrightColor() const { return bright_; }
    void SetBrightColor(TColor value) { bright_ = value; }
    TColor DataHorzColor() const { return horz_; }
    void SetDataHorzColor(TColor value) { horz_ = value; }
    TColor DataVertColor() const { return vert_; }
    void SetDataVertColor(TColor value) { vert_ = value; }
    TColor DarkColor() const { return dark_; }
    void SetDarkColor(TColor value) { dark_ = value; }

private:
    TColor bright_ = 0x000001, horz_ = 0x000002, vert_ = 0x000003, dark_ = 0x000004;
};

class TQuayDetailPanel : public TPersistent {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor value) { color_ = value; }

private:
    TColor color_ = 0x000005;
};

// An extended grid: even and odd row colours, line colours and a row detail panel.
class TQuayGridEh : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    TColor EvenRowColor() const { return even_; }
    void SetEvenRowColor(TColor value) { even_ = value; }
    TColor OddRowColor() const { return odd_; }
    void SetOddRowColor(TColor value) { odd_ = value; }
    TQuayLineParams* GridLineParams() const { return lines_.get(); }
    TQuayDetailPanel* RowDetailPanel() const { return detail_.get(); }

private:
    TColor even_ = rgb(10, 20, 30), odd_ = rgb(40, 50, 60);
    std::unique_ptr<TQuayLineParams> lines_ = std::make_unique<TQuayLineParams>();
    std::unique_ptr<TQuayDetailPanel> detail_ = std::make_unique<TQuayDetailPanel>();
};

// A data-aware grid with a vertical scroll bar; it keeps the scroll messages that reach it.
class TQuayDataGrid : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    TPersistent* DataSource() const { return nullptr; }
    std::vector<std::pair<WORD, WORD>> Scrolls;

protected:
    void CreateParams(TCreateParams& params) override {
        TCustomControl::CreateParams(params);
        params.Style |= WS_VSCROLL;
    }
    void WndProc(TMessage& message) override {
        if (message.Msg == WM_VSCROLL) Scrolls.emplace_back(LOWORD(message.WParam), HIWORD(message.WParam));
        TCustomControl::WndProc(message);
    }
};
// The data-aware grid that scrolls to the dragged position by itself.
class TwwDBGrid : public TQuayDataGrid {
public:
    using TQuayDataGrid::TQuayDataGrid;
};

void registerGrids() {
    static const bool done = [] {
        RegisterOrdProperty<TQuayLineParams, TColor>("BrightColor", &TQuayLineParams::BrightColor,
                                                     &TQuayLineParams::SetBrightColor);
        RegisterOrdProperty<TQuayLineParams, TColor>("DataHorzColor", &TQuayLineParams::DataHorzColor,
                                                     &TQuayLineParams::SetDataHorzColor);
        RegisterOrdProperty<TQuayLineParams, TColor>("DataVertColor", &TQuayLineParams::DataVertColor,
                                                     &TQuayLineParams::SetDataVertColor);
        RegisterOrdProperty<TQuayLineParams, TColor>("DarkColor", &TQuayLineParams::DarkColor,
                                                     &TQuayLineParams::SetDarkColor);
        RegisterOrdProperty<TQuayDetailPanel, TColor>("Color", &TQuayDetailPanel::Color, &TQuayDetailPanel::SetColor);
        RegisterOrdProperty<TQuayGridEh, TColor>("EvenRowColor", &TQuayGridEh::EvenRowColor, &TQuayGridEh::SetEvenRowColor);
        RegisterOrdProperty<TQuayGridEh, TColor>("OddRowColor", &TQuayGridEh::OddRowColor, &TQuayGridEh::SetOddRowColor);
        RegisterObjectProperty<TQuayGridEh, TQuayLineParams>("GridLineParams", &TQuayGridEh::GridLineParams, nullptr);
        RegisterObjectProperty<TQuayGridEh, TQuayDetailPanel>("RowDetailPanel", &TQuayGridEh::RowDetailPanel, nullptr);
        RegisterObjectProperty<TQuayDataGrid, TPersistent>("DataSource", &TQuayDataGrid::DataSource, nullptr);
        return true;
    }();
    (void)done;
}

class GridAdapters : public testing_support::DesktopFixture {
protected:
    ScrollBarSkin skin;
    Owned<TForm> form{new TForm(nullptr)};
    std::vector<std::unique_ptr<TvCommonData>> data;
    std::vector<TvnGridWnd*> adapters;

    void SetUp() override {
        registerGrids();
        TvSkinManager& m = *skin.manager;
        m.SkinSections()[GlobalSection].HotColor = m.SkinSections()[GlobalSection].Props[1].Color = kEdit;
        TvGeneralData edit;
        edit.SectionName = "EDIT";
        edit.StateCount = 1;
        edit.Color = edit.Props[0].Color = kEdit;
        edit.FontColor = edit.Props[0].FontColor = kEditFont;
        m.SkinSections().push_back(edit);
        m.InitConstantIndexes();
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 400, 300);
        form->Show();
        testing_support::pumpMessages();
    }
    void TearDown() override {
        for (TvnGridWnd* a : adapters) delete a;
        adapters.clear();
        form.reset();
        DesktopFixture::TearDown();
    }
    template <class Grid>
    Grid* place(int top) {
        auto* grid = new Grid(form.get());
        grid->SetBounds(10, top, 200, 80);
        grid->SetParent(form.get());
        grid->HandleNeeded();
        return grid;
    }
    template <class Adapter>
    Adapter* adapt(TWinControl* grid) {
        auto& d = data.emplace_back(std::make_unique<TvCommonData>(nullptr, true));
        d->CtrlKind = 227;
        d->HostControl = grid;
        d->HostObject = grid;
        auto* adapter = new Adapter(grid->Handle(), d.get(), skin.manager.get(), "EDIT", true);
        adapters.push_back(adapter);
        testing_support::pumpMessages();
        return adapter;
    }
    void removeSkin(TWinControl* grid) {
        SendMessage(grid->Handle(), SM_SKINCMD, MAKEWPARAM(0, SCMD_REMOVESKIN), reinterpret_cast<LPARAM>(skin.manager.get()));
    }
};

TEST_F(GridAdapters, AlternatingRowsAndLinesTakeTheSkinsColoursAndGetTheirOwnBack) {
    auto* alternating = place<TQuayGridEh>(10);
    auto* even = place<TQuayGridEh>(100);
    even->SetOddRowColor(even->EvenRowColor());
    auto* unset = place<TQuayGridEh>(190);
    unset->SetEvenRowColor(kNoColour);
    unset->SetOddRowColor(kNoColour);
    for (TQuayGridEh* grid : {alternating, even, unset}) adapt<TvnGridEhWnd>(grid);

    // Even rows 0.1 F + 0.9 E: (20 + 0, 10 + 45, 0 + 90); odd rows E.
    EXPECT_EQ(alternating->EvenRowColor(), rgb(20, 55, 90));
    EXPECT_EQ(alternating->OddRowColor(), kEdit);
    // A grid that does not alternate keeps its rows, unset ones included.
    EXPECT_EQ(even->EvenRowColor(), rgb(10, 20, 30));
    EXPECT_EQ(even->OddRowColor(), rgb(10, 20, 30));
    EXPECT_EQ(unset->EvenRowColor(), kNoColour);
    // Bright 0.2 white + 0.8 E: (51 + 0, 51 + 40, 51 + 80); data lines 0.2 F + 0.8 E:
    // (40 + 0, 20 + 40, 0 + 80); dark 0.3 black + 0.7 G: 140 in each; the detail panel G.
    TQuayLineParams* lines = alternating->GridLineParams();
    EXPECT_EQ(lines->BrightColor(), rgb(51, 91, 131));
    EXPECT_EQ(lines->DataHorzColor(), rgb(40, 60, 80));
    EXPECT_EQ(lines->DataVertColor(), rgb(40, 60, 80));
    EXPECT_EQ(lines->DarkColor(), rgb(140, 140, 140));
    EXPECT_EQ(alternating->RowDetailPanel()->Color(), kGlobalColor);

    for (TQuayGridEh* grid : {alternating, even, unset}) removeSkin(grid);
    EXPECT_EQ(alternating->EvenRowColor(), rgb(10, 20, 30));
    EXPECT_EQ(alternating->OddRowColor(), rgb(40, 50, 60));
    EXPECT_EQ(lines->BrightColor(), 0x000001);
    EXPECT_EQ(lines->DataHorzColor(), 0x000002);
    EXPECT_EQ(lines->DataVertColor(), 0x000003);
    EXPECT_EQ(lines->DarkColor(), 0x000004);
    EXPECT_EQ(alternating->RowDetailPanel()->Color(), 0x000005);
    // Unset row colours come back as the window colour.
    EXPECT_EQ(unset->EvenRowColor(), ColorToRGB(clWindow));
    EXPECT_EQ(unset->OddRowColor(), ColorToRGB(clWindow));
}

TEST_F(GridAdapters, ADataAwareGridShowsTheDraggedThumbAndScrollsThereAtTheEnd) {
    auto* aware = place<TQuayDataGrid>(10);
    auto* selfScrolling = place<TwwDBGrid>(100);
    for (TQuayDataGrid* grid : {aware, static_cast<TQuayDataGrid*>(selfScrolling)}) {
        SCROLLINFO range;
        range.fMask = SIF_ALL;
        range.nMin = 0;
        range.nMax = 99;
        range.nPage = 10;
        range.nPos = 0;
        SetScrollInfo(grid->Handle(), SB_VERT, &range, FALSE);
        TvnGridWnd* adapter = adapt<TvnGridWnd>(grid);
        ASSERT_NE(adapter->FVertBar, nullptr);
        // The engine drags the thumb to 40.
        adapter->FVertBar->FScrollInfo.nTrackPos = 40;
        grid->Scrolls.clear();
        SendMessage(grid->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), 0);
        SCROLLINFO seen;
        seen.fMask = SIF_POS;
        GetScrollInfo(grid->Handle(), SB_VERT, &seen);
        EXPECT_EQ(seen.nPos, 40) << grid->ClassName();
        SendMessage(grid->Handle(), WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    }
    // At the end of the drag the grid is told the thumb's place before the end itself; the grid
    // that scrolls by itself is not.
    using Scroll = std::pair<WORD, WORD>;
    EXPECT_EQ(aware->Scrolls,
              (std::vector<Scroll>{{SB_THUMBTRACK, 40}, {SB_THUMBPOSITION, 40}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(selfScrolling->Scrolls, (std::vector<Scroll>{{SB_THUMBTRACK, 40}, {SB_ENDSCROLL, 0}}));
}

}  // namespace
}  // namespace testskin
