// Skinned labels on the headless desktop: skin colours, the disabled mix, the section behind the
// text, the end ellipsis, the blurred shadow of TvLabelFX and its default size, the web label's
// hover font and shell request, the sticky label and the bound label that follows its edit.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/shell/ShellApi.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Input.h"
#include "platform/win/Windows.h"
#include "skin/controls/vLabel.h"
#include "skin/engine/vBoundLabel.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vMessages.h"
#include "tests/skin/support/FreeObject.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScreenCapture.h"

using namespace testing_support;

namespace {

using testskin::FreeObject;

constexpr COLORREF kWhite = 0x00FFFFFF;
// The fixed test face at 10 pixels: every character 5 wide, its glyph a solid box over columns
// 1 to 3 of its cell and rows 1 to 7 (ascent 8, the box ends on the baseline).
constexpr int kCharWidth = 5, kTextHeight = 10;

class Labels : public DesktopFixture {
protected:
    void SetUp() override {
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 400, 300);
        form->SetColor(0x00FFFFFF);
        form->Font()->SetName("QuaymorTestFixed");
        form->Font()->SetHeight(-kTextHeight);
        form->Show();
        pumpMessages();
    }
    void TearDown() override {
        form.reset();
        skin.reset();
        DesktopFixture::TearDown();
    }
    template <class L>
    L* label(const String& caption, int left, int top) {
        auto* l = new L(form.get());
        l->SetParent(form.get());
        l->SetLeft(left);
        l->SetTop(top);
        l->SetCaption(caption);
        return l;
    }
    // The test skin as the default manager (its GLOBALINFO gives label texts their colours).
    void useSkin() {
        skin = std::make_unique<testskin::EngineSkin>();
        skin->section(static_cast<testskin::Section>(testskin::GlobalSection)).FontColor = 0x00000000;
    }
    COLORREF at(int x, int y) {
        form->Repaint();
        pumpMessages();
        return screenPixel(POINT{x, y});
    }

    std::unique_ptr<testskin::EngineSkin> skin;
    std::unique_ptr<TForm, FreeObject> form{new TForm(nullptr)};
};

TEST_F(Labels, SkinnedLabelTakesTheGlobalFontColourUnlessItKeepsItsOwn) {
    useSkin();
    skin->section(static_cast<testskin::Section>(testskin::GlobalSection)).FontColor = 0x00008000;
    auto* skinned = label<TvLabel>("A", 10, 10);
    auto* own = label<TvLabel>("A", 10, 30);
    own->UseSkinColor = false;
    own->Font()->SetColor(0x00FF0000);
    // The glyph box of the first character: columns 1-3, rows 1-7.
    EXPECT_EQ(at(12, 14), COLORREF(0x00008000));
    EXPECT_EQ(at(12, 34), COLORREF(0x00FF0000));
    // The skin goes: the label takes the window text colour.
    skinned->Perform(SM_SKINCMD, SkinCommand(SCMD_REMOVESKIN), reinterpret_cast<LPARAM>(skin->manager.get()));
    EXPECT_EQ(skinned->Font()->Color(), clWindowText);
}

TEST_F(Labels, DisabledSkinnedLabelMixesItsFontColourWithTheParents) {
    useSkin();
    auto* l = label<TvLabel>("A", 10, 10);
    l->SetEnabled(false);
    // 0.4 x black (the skin's font colour) + 0.6 x white (the form) = 153 in every channel.
    EXPECT_EQ(at(12, 14), COLORREF(0x00999999));
}

TEST_F(Labels, SectionBehindTheTextButNotTheDummySection) {
    useSkin();
    auto* probe = label<TvLabel>("A", 10, 10);
    probe->SetSkinSection("PROBE");
    auto* dummy = label<TvLabel>("A", 10, 30);
    dummy->SetSkinSection("DUMMY");
    // Right of the glyph box (column 4 of the cell) lies the section's colour.
    EXPECT_EQ(at(14, 14), COLORREF(testskin::kProbeColor));
    EXPECT_EQ(at(14, 34), kWhite);
}

TEST_F(Labels, EndEllipsisCutsTheTextThatDoesNotFit) {
    // "A", five spaces and "B": seven cells, 35 pixels, in a label 30 wide. Without the ellipsis
    // cells 1 to 5 are blank; with it the text ends in "..." in cells 3 to 5.
    auto* cut = label<TvLabel>("A     B", 10, 10);
    auto* plain = label<TvLabel>("A     B", 10, 30);
    for (TvLabel* l : {cut, plain}) {
        l->SetAutoSize(false);
        l->SetBounds(10, l->Top(), 6 * kCharWidth, kTextHeight);
    }
    cut->SetEllipsisPosition(epEndEllipsis);
    struct Case {
        int cell;
        COLORREF withEllipsis;
        COLORREF without;
    };
    const Case cases[] = {{0, 0, 0}, {1, kWhite, kWhite}, {3, 0, kWhite}, {5, 0, kWhite}};
    for (const Case& c : cases) {
        const int x = 10 + c.cell * kCharWidth + 2;
        EXPECT_EQ(at(x, 14), c.withEllipsis) << "cell " << c.cell;
        EXPECT_EQ(at(x, 34), c.without) << "cell " << c.cell;
    }
}

TEST_F(Labels, OneBlurPassFeedsTheCellsAfterIt) {
    // A 5 x 5 buffer (3 x 3 picture inside a border of 0) with its centre stamped.
    std::vector<std::uint8_t> buffer(25, 0);
    buffer[2 * 5 + 2] = 255;
    BlurShadowPass(buffer, 5, 5);
    // Above and left: 255 / 4 = 63. The centre: (63 + 63) / 4 = 31. Right: its upper neighbour
    // became 63 / 4 = 15, so (31 + 15) / 4 = 11; below the same.
    EXPECT_EQ(buffer[1 * 5 + 2], 63);
    EXPECT_EQ(buffer[2 * 5 + 1], 63);
    EXPECT_EQ(buffer[2 * 5 + 2], 31);
    EXPECT_EQ(buffer[2 * 5 + 3], 11);
    EXPECT_EQ(buffer[3 * 5 + 2], 11);
}

TEST_F(Labels, LabelFXDrawsItsTextOverABlurredShadowWithoutASkin) {
    auto* l = new TvLabelFX(form.get());
    l->SetParent(form.get());
    l->SetBounds(10, 10, 50, 20);
    // Each change of the shadow's shift (offset - blur) moves a left-justified label by the
    // change while the previous shift was not positive: -3 (the defaults) to 0, then to 4.
    l->Shadow()->SetMode(smCustom);
    l->Shadow()->SetBlurCount(1);
    l->Shadow()->SetDistance(5);
    EXPECT_EQ(l->Left(), 10 + 3 + 4);
    EXPECT_EQ(l->Top(), 10 + 3 + 4);
    l->SetLeft(10);
    l->SetTop(10);
    l->Kind()->SetKindType(ktCustom);
    l->Kind()->SetColor(0x000000FF);
    l->SetCaption("I");
    // ShadowLeftTop = min(5 - 1, 0) = 0, ShadowRightBottom = max(5 + 1, 0) = 6: the auto-sized
    // label is the text (5 x 10) grown by 6 both ways.
    EXPECT_EQ(l->Width(), 11);
    EXPECT_EQ(l->Height(), 16);
    EXPECT_EQ(l->ShadowLeftTop, 0);
    EXPECT_EQ(l->ShadowRightBottom, 6);
    // The text at the label's origin: its glyph box covers columns 1-3 and rows 1-7.
    EXPECT_EQ(at(10 + 2, 10 + 4), COLORREF(0x000000FF));
    // The shadow text lies 5 pixels further: stamped over columns 6-8, rows 6-12. One pass makes
    // its top-left cell (6, 6) (63 above + 63 left + 255 right + 255 below) / 4 = 159; with alpha
    // 255, m = 159 x 255 / 256 = 158 and i = 97: white becomes 255 x 97 / 256 = 96 per channel.
    EXPECT_EQ(at(10 + 6, 10 + 6), COLORREF(0x00606060));
    // Where the blur never reaches m = 0 and i = 255: each channel becomes 255 x 255 / 256 = 254.
    EXPECT_EQ(at(10 + 10, 10 + 1), COLORREF(0x00FEFEFE));
    // Outside the label the form stays white.
    EXPECT_EQ(at(10 + 11, 10 + 1), kWhite);
}

// The default shadow (distance 1, blur 4) reaches 3 pixels up and left of the text
// (1 - 4) and 5 down and right (1 + 4): the auto-sized label is the text (5 x 10) grown by 8
// both ways, the text drawn 3 pixels in; its glyph box (columns 1-3, rows 1-7 of its cell) lies
// at label (4-6, 4-10). With blur 0 only the text is drawn: the shadow's place stays white.
TEST_F(Labels, LabelFXDefaultShadowSizesTheLabelAndBlurZeroDrawsOnlyTheText) {
    auto* l = label<TvLabelFX>("I", 10, 10);
    l->Kind()->SetKindType(ktCustom);
    l->Kind()->SetColor(0x000000FF);
    EXPECT_EQ(l->ShadowLeftTop, -3);
    EXPECT_EQ(l->ShadowRightBottom, 5);
    EXPECT_EQ(l->Width(), 5 + 8);
    EXPECT_EQ(l->Height(), 10 + 8);
    const int x = l->Left(), y = l->Top();
    EXPECT_EQ(at(x + 5, y + 7), COLORREF(0x000000FF)) << "the text, 3 pixels in";
    EXPECT_NE(at(x + 8, y + 7), kWhite) << "the shadow right of the text";
    l->Shadow()->SetMode(smCustom);
    l->Shadow()->SetBlurCount(0);
    const int x0 = l->Left(), y0 = l->Top();
    // Shift 1 - 0: the text at the label's origin, its shadow would be 1 pixel further.
    EXPECT_EQ(at(x0 + 2, y0 + 4), COLORREF(0x000000FF));
    EXPECT_EQ(at(x0 + 4, y0 + 4), kWhite) << "no shadow beside the text";
}

TEST_F(Labels, DisabledLabelFXIsEmbossed) {
    auto* l = label<TvLabelFX>("I", 10, 10);
    l->SetAutoSize(false);
    l->SetBounds(10, 10, 20, 20);
    l->SetEnabled(false);
    // The text once in the highlight colour one pixel right and down (box columns 2-4, rows
    // 2-8), then in the shadow colour in place (columns 1-3, rows 1-7).
    EXPECT_EQ(at(10 + 2, 10 + 4), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(at(10 + 4, 10 + 4), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(at(10 + 5, 10 + 4), kWhite);
}

TEST_F(Labels, WebLabelChangesItsFontUnderTheMouseAndOpensItsAddress) {
    useSkin();
    auto& global = skin->section(static_cast<testskin::Section>(testskin::GlobalSection));
    global.TCBottom = 0x00800000;
    auto* web = label<TvWebLabel>("Site", 10, 10);
    web->URL = "https://example.org/station";
    web->ShowMode = soMaximize;
    // Not hovered: GLOBALINFO's bottom contour colour.
    EXPECT_EQ(at(12, 14), COLORREF(0x00800000));
    shell::ScopedShellExecuteMode recorded(shell::ShellExecuteMode::Recorded);
    shell::takeShellRequests();
    win::injectMouseMove(POINT{12, 14});
    Application->ProcessMessages();
    EXPECT_TRUE(web->Hovered());
    // Hovered: GLOBALINFO's top contour colour, -1 (not set) giving pure red.
    EXPECT_EQ(at(12, 14), COLORREF(0x000000FF));
    win::injectMouseButton(win::MouseButton::Left, true, POINT{12, 14});
    win::injectMouseButton(win::MouseButton::Left, false, POINT{12, 14});
    pumpMessages();
    const std::vector<shell::ShellRequest> requests = shell::takeShellRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].verb, "open");
    EXPECT_EQ(requests[0].file, "https://example.org/station");
    EXPECT_EQ(requests[0].show, SW_MAXIMIZE);
    EXPECT_EQ(requests[0].owner, Application->Handle());

    // Without an address a click asks nothing.
    web->URL.clear();
    win::injectMouseButton(win::MouseButton::Left, true, POINT{12, 14});
    win::injectMouseButton(win::MouseButton::Left, false, POINT{12, 14});
    pumpMessages();
    EXPECT_TRUE(shell::takeShellRequests().empty());
}

TEST_F(Labels, StickyLabelKeepsBesideItsControl) {
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(100, 50, 80, 21);
    auto* sticky = label<TvStickyLabel>("Name", 0, 0);
    sticky->SetAutoSize(false);
    sticky->SetBounds(0, 0, 40, 13);
    sticky->SetAttachTo(edit);
    // Left of the control by the gap of 2, centred: 100 - 40 - 2 = 58, 50 + (21 - 13) / 2 = 54.
    EXPECT_EQ(sticky->Left(), 58);
    EXPECT_EQ(sticky->Top(), 54);
    edit->SetBounds(120, 50, 80, 21);
    EXPECT_EQ(sticky->Left(), 78);
    EXPECT_EQ(sticky->Top(), 54);
    edit->Free();
    EXPECT_EQ(sticky->AttachTo(), nullptr);
}

// An edit that carries a bound label and realigns it when it moves, as the skinned edits do.
class BoundEdit : public TEdit {
public:
    explicit BoundEdit(TComponent* owner) : TEdit(owner), data(this), bound(&data) {}
    void WndProc(TMessage& message) override {
        TEdit::WndProc(message);
        if (message.Msg == WM_MOVE || message.Msg == WM_SIZE || message.Msg == WM_WINDOWPOSCHANGED) bound.AlignLabel();
    }
    TvCommonData data;
    TvBoundLabel bound;
};

TEST_F(Labels, BoundLabelFollowsItsEdit) {
    auto* edit = new BoundEdit(form.get());
    edit->SetName("Edit1");
    edit->SetParent(form.get());
    edit->SetBounds(200, 50, 100, 21);
    edit->bound.SetActive(true);
    TvEditLabel* l = edit->bound.FActiveLabel();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Name(), "Edit1Label");
    EXPECT_EQ(l->Caption(), "Edit1");
    EXPECT_EQ(l->Parent(), form.get());
    EXPECT_EQ(l->FocusControl(), edit);
    // sclLeft, indent 0: left = 200 - 25 (five characters) - 0 - 4 = 171; top = 50 + (21 - 10) / 2.
    EXPECT_EQ(l->Left(), 171);
    EXPECT_EQ(l->Top(), 55);
    edit->SetBounds(220, 80, 100, 21);
    EXPECT_EQ(l->Left(), 191);
    EXPECT_EQ(l->Top(), 85);
    edit->bound.SetText("Caption1");  // 40 pixels: 220 - 40 - 4
    EXPECT_EQ(l->Left(), 176);

    // Freeing the label from outside leaves the bound label inactive; activating makes a new one.
    l->Free();
    EXPECT_FALSE(edit->bound.Active());
    EXPECT_EQ(edit->bound.FActiveLabel(), nullptr);
    edit->bound.SetActive(true);
    ASSERT_NE(edit->bound.FActiveLabel(), nullptr);
    EXPECT_EQ(edit->bound.FActiveLabel()->Caption(), "Caption1");
    edit->bound.SetActive(false);
    EXPECT_EQ(edit->bound.FActiveLabel(), nullptr);
}

// The label shows only with its control and is enabled like it.
TEST_F(Labels, BoundLabelOfAHiddenOrDisabledControlIsHiddenOrDisabled) {
    struct Case {
        bool visible, enabled;
    };
    for (const Case c : {Case{false, true}, Case{true, false}, Case{true, true}}) {
        auto* edit = new BoundEdit(form.get());
        edit->SetName("Edit1");
        edit->SetVisible(c.visible);
        edit->SetEnabled(c.enabled);
        edit->SetParent(form.get());
        edit->SetBounds(200, 50, 100, 21);
        edit->bound.SetActive(true);
        TvEditLabel* l = edit->bound.FActiveLabel();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Visible(), c.visible) << c.visible << c.enabled;
        EXPECT_EQ(l->Enabled(), c.enabled) << c.visible << c.enabled;
        edit->Free();
    }
}

}  // namespace
