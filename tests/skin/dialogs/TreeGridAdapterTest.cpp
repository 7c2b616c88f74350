// The tree and grid adapters on a skinned form: a tree view takes the edit section's colours and
// erases its background itself unless it draws itself; a grid's colours are skinned by their
// published names and given back with the skin; a foreign virtual tree's header-draw events get
// the adapter's handlers unless the application handles them.
#include <gtest/gtest.h>

#include <any>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/TypInfo.h"
#include "skin/adapters/vnGridWnd.h"
#include "skin/adapters/vnTreeViewWnd.h"
#include "tests/skin/dialogs/DialogsFixture.h"
#include "tests/skin/dialogs/ListSkin.h"

namespace {

using namespace dialogtest;
using namespace testskin;

class TreesAndGrids : public ControlAdapting {
protected:
    std::unique_ptr<FrameSkin> makeSkin() override { return std::make_unique<ListSkin>(); }
    template <class Adapter>
    Adapter* adapterOf(TWinControl* control) {
        const int index = adapter()->IndexOf(control);
        return index < 0 ? nullptr : dynamic_cast<Adapter*>(adapter()->GetItem(index)->FWndAdapter);
    }
    // The colour a control's window erases its background with, read from a bitmap.
    COLORREF erasedWith(TWinControl* control) {
        std::unique_ptr<TBitmap> canvas(CreateBmp32(4, 4));
        SendMessage(control->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas->Canvas()->Handle()), 0);
        return GetPixel(canvas->Canvas()->Handle(), 1, 1);
    }
};

TEST_F(TreesAndGrids, ATreeViewTakesTheEditColoursAndErasesWithThem) {
    prepare();
    names(tpTreeView, "TTreeView");
    auto* tree = add<TTreeView>(10, 10, 120, 100);
    auto* drawn = add<TTreeView>(140, 10, 120, 100);
    drawn->OnCustomDraw = [](TCustomTreeView*, const TRect&, bool&) {};
    showSkinned();
    ASSERT_NE(adapterOf<TvnTreeViewWnd>(tree), nullptr);
    ASSERT_NE(adapterOf<TvnTreeViewWnd>(drawn), nullptr);
    EXPECT_EQ(SendMessage(tree->Handle(), TVM_GETBKCOLOR, 0, 0), static_cast<LRESULT>(kEditColor));
    EXPECT_EQ(tree->Font()->Color(), kEditFontColor);
    EXPECT_EQ(erasedWith(tree), rgbOf(kEditColor));
    // A tree that draws itself erases through its own procedure, with its own background.
    EXPECT_NE(erasedWith(drawn), rgbOf(kEditColor));
    // Without the skin the tree's background is the window colour again.
    manager()->SendRemoveSkin();
    EXPECT_EQ(SendMessage(tree->Handle(), TVM_GETBKCOLOR, 0, 0), static_cast<LRESULT>(ColorToRGB(clWindow)));
}

TEST_F(TreesAndGrids, AGridsFixedColourIsTheGlobalColourWhileSkinned) {
    prepare();
    names(tpGrid, "TStringGrid");
    auto* grid = add<TStringGrid>(10, 10, 200, 120);
    grid->SetFixedColor(0x00123456);
    showSkinned();
    ASSERT_NE(adapterOf<TvnGridWnd>(grid), nullptr);
    EXPECT_EQ(grid->FixedColor(), kGlobalColor);
    manager()->SendRemoveSkin();
    EXPECT_EQ(grid->FixedColor(), 0x00123456);
    EXPECT_EQ(grid->ScrollBars(), ssBoth);
}

// A foreign virtual tree as far as the adapter knows it: its two header-draw events.
class TQuayVirtualTree : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    TVTAdvancedHeaderPaintEvent OnAdvancedHeaderDraw;
    TVTHeaderPaintQueryElementsEvent OnHeaderDrawQueryElements;
};

struct RegisterVirtualTree {
    RegisterVirtualTree() {
        RegisterMethodProperty<TQuayVirtualTree>("OnAdvancedHeaderDraw", &TQuayVirtualTree::OnAdvancedHeaderDraw);
        RegisterMethodProperty<TQuayVirtualTree>("OnHeaderDrawQueryElements",
                                                 &TQuayVirtualTree::OnHeaderDrawQueryElements);
    }
};

TEST_F(TreesAndGrids, AVirtualTreesHeaderIsDrawnByTheAdapterUnlessTheApplicationDrawsIt) {
    static RegisterVirtualTree registered;
    prepare();
    names(tpVirtualTree, "TQuayVirtualTree");
    auto* plain = add<TQuayVirtualTree>(10, 10, 120, 100);
    auto* ownDrawn = add<TQuayVirtualTree>(140, 10, 120, 100);
    int ownCalls = 0;
    ownDrawn->OnAdvancedHeaderDraw = [&](TPersistent*, THeaderPaintInfo&, THeaderPaintElements) { ++ownCalls; };
    showSkinned();
    ASSERT_NE(adapterOf<TvnVirtualTreeViewWnd>(plain), nullptr);
    ASSERT_NE(adapterOf<TvnVirtualTreeViewWnd>(ownDrawn), nullptr);
    adapterOf<TvnVirtualTreeViewWnd>(plain)->SetSkinParams();
    adapterOf<TvnVirtualTreeViewWnd>(ownDrawn)->SetSkinParams();
    ASSERT_TRUE(plain->OnAdvancedHeaderDraw);
    ASSERT_TRUE(plain->OnHeaderDrawQueryElements);
    EXPECT_FALSE(ownDrawn->OnHeaderDrawQueryElements);
    // The query asks for the background, the drop mark, the sort glyph and the text.
    THeaderPaintInfo info;
    THeaderPaintElements elements;
    plain->OnHeaderDrawQueryElements(plain, info, elements);
    EXPECT_EQ(elements, (THeaderPaintElements{hpeBackground, hpeDropMark, hpeSortGlyph, hpeText}));
    // A column's background comes from "COLHEADER": hot while the mouse is over it.
    std::unique_ptr<TBitmap> target(CreateBmp32(40, 20));
    TObject column;
    info.TargetCanvas = target->Canvas();
    info.Column = &column;
    info.PaintRectangle = TRect{0, 0, 40, 20};
    info.IsHoverIndex = true;
    plain->OnAdvancedHeaderDraw(plain, info, THeaderPaintElements{hpeBackground});
    EXPECT_EQ(GetPixel(target->Canvas()->Handle(), 20, 10), rgbOf(kColumnHotColor));
    // The application's own handler is kept; the skin's removal takes the adapter's away.
    ownDrawn->OnAdvancedHeaderDraw(ownDrawn, info, THeaderPaintElements{hpeBackground});
    EXPECT_EQ(ownCalls, 1);
    manager()->SendRemoveSkin();
    EXPECT_FALSE(plain->OnAdvancedHeaderDraw);
    EXPECT_FALSE(plain->OnHeaderDrawQueryElements);
}

}  // namespace
