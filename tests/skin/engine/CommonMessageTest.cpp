// The common handling of the skin commands and of the window messages that change a control's
// skinned state.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/vcl/Forms.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vStyleSimply.h"
#include "tests/skin/engine/EngineFixture.h"
#include "tests/support/MessageSpy.h"

using namespace testskin;

namespace {

// Perform calls the control's WndProc directly, so the result is there at once and no window is
// needed. The argument goes into the low word of WParam, the command into the high word.
LRESULT ask(TControl* control, WORD command, LPARAM lParam = 0, WORD argument = 0) {
    return control->Perform(SM_SKINCMD, SkinCommand(command, argument), lParam);
}

class CommonMessageTest : public EngineFixture {};

TEST_F(CommonMessageTest, FlagsAndQuestionsOfTheProtocol) {
    TProbe* p = probe(nullptr, TRect(0, 0, 20, 20), "PROBE");
    TvCommonData* data = p->SkinData();
    EXPECT_EQ(ask(p, SCMD_ISSKINNED), 1);
    // The low word carries the boolean: 1 suspends painting, 0 resumes it.
    ask(p, SCMD_SETSUSPENDED, 0, 1);
    EXPECT_TRUE(data->PaintSuspended);
    ask(p, SCMD_SETSUSPENDED, 0, 0);
    EXPECT_FALSE(data->PaintSuspended);
    ask(p, SCMD_SETURGENT, 0, 1);
    EXPECT_TRUE(data->PaintUrgently);
    // Cleared by hand first, so that the change made by the command can be seen.
    data->PartlyVisible = false;
    EXPECT_EQ(ask(p, SCMD_ISPARTLYVISIBLE), 0);
    // Sent without an argument, the command still sets the flag: its low word is not read as
    // false.
    ask(p, SCMD_SETPARTLYVISIBLE);
    EXPECT_EQ(ask(p, SCMD_ISPARTLYVISIBLE), 1);
    TvnSectionInfo info;
    // The answer is written through the pointer in lParam. A local record will do, since Perform
    // returns after the handling is done.
    ask(p, SCMD_GETSKININDEX, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.SectionIndex, ProbeSection);
    EXPECT_EQ(ask(p, SCMD_GETCOMMONDATA), reinterpret_cast<LRESULT>(data));
    HDC dc = GetDC(nullptr);
    // A device context in lParam turns the print mode on and becomes the target; zero turns it off
    // again.
    ask(p, SCMD_PRINTMODE, reinterpret_cast<LPARAM>(dc));
    EXPECT_TRUE(data->CacheState & csfPrintMode);
    EXPECT_EQ(data->PrintTarget, dc);
    ask(p, SCMD_PRINTMODE, 0);
    EXPECT_FALSE(data->CacheState & csfPrintMode);
    // A context from GetDC has to be given back by the caller, and the control's print mode has
    // ended by now.
    ReleaseDC(nullptr, dc);
}

TEST_F(CommonMessageTest, TheApplicationIsAnsweredAndTheControlsOwnHandlingSkipped) {
    TProbe* p = probe(nullptr, TRect(0, 0, 20, 20), "PROBE");
    TMessage message{SM_SKINCMD, SkinCommand(SCMD_GETAPPLICATION), 0, 0};
    // True tells the calling control that the message is done and its own handling must be
    // skipped; the answer itself is in Result.
    EXPECT_TRUE(CommonMessage(message, p->SkinData()));
    EXPECT_EQ(message.Result, reinterpret_cast<LRESULT>(Application));
    TMessage unknown{SM_SKINCMD, SkinCommand(45), 0, 0};
    EXPECT_FALSE(CommonMessage(unknown, p->SkinData())) << "an unknown code is ignored";
    TMessage other{WM_SIZE, 0, 0, 0};
    EXPECT_FALSE(CommonMessage(other, p->SkinData()));
    // The same message was answered above, so it is the missing data that makes the call return
    // false.
    EXPECT_FALSE(CommonMessage(message, nullptr));
}

TEST_F(CommonMessageTest, AControlWaitsUntilItHasPaintedItsDirtyCache) {
    TProbe* p = probe(nullptr, TRect(0, 0, 20, 20), "PROBE");
    // Handles the first paints still in the queue; otherwise the cache would be dirty and the
    // control waiting from the start.
    testing_support::pumpMessages();
    EXPECT_EQ(ask(p, SCMD_ISWAITING), 0);
    ask(p, SCMD_BGCHANGED);
    EXPECT_EQ(ask(p, SCMD_ISWAITING), 1);
    // RDW_UPDATENOW has the window painted before the call returns, so the cache is rebuilt by the
    // next line without pumping messages.
    RedrawWindow(p->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(ask(p, SCMD_ISWAITING), 0);
}

TEST_F(CommonMessageTest, ChildrenSeeTheSectionColourMixedWithWhatIsBehind) {
    section(ProbeSection).Color = 0x00FFFFFF;  // a white parent
    auto* parent = probe(nullptr, TRect(0, 0, 100, 100), "PROBE", 51);
    TProbe* child = probe(parent, TRect(0, 0, 10, 10), "HALF");  // black
    struct Case {
        int transparency;
        LRESULT colour;
    } cases[] = {
        {0, 0x000000},
        {50, 0x7F7F7F},  // 0 + 255 x 50 / 100 = 127.5, rounded down
        {100, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        // The section is changed in place and nothing is refreshed: the colour is mixed when the
        // question is asked. At 100 the child's black no longer counts and the parent's white
        // comes through.
        section(HalfSection).Transparency = c.transparency;
        EXPECT_EQ(ask(child, SCMD_GETBGCOLOR, 0xFF00FF), c.colour) << c.transparency;
    }
    TvCommonData hostless(nullptr);
    // The last field presets Result to 77, so an answer written by mistake would show.
    TMessage message{SM_SKINCMD, SkinCommand(SCMD_GETBGCOLOR), 0xFF00FF, 77};
    EXPECT_FALSE(CommonMessage(message, &hostless));
    EXPECT_EQ(message.Result, 77) << "not answered without a host control";
}

TEST_F(CommonMessageTest, ANewSkinOfAnotherManagerLeavesTheControlAlone) {
    TProbe* p = probe(nullptr, TRect(0, 0, 20, 20), "PROBE");
    TvCommonData* data = p->SkinData();
    // Set by hand, so that a new lookup of the section would show: the probe's real index is
    // ProbeSection.
    data->SectionIndex = -1;
    TvSkinManager other(nullptr);
    // The manager in lParam is compared with the control's own, and the command is ignored when
    // they differ.
    ask(p, SCMD_NEWSKIN, reinterpret_cast<LPARAM>(&other));
    EXPECT_EQ(data->SectionIndex, -1);
    // A global flag; the new skin of the control's own manager has to clear it.
    RestrictDrawing = true;
    ask(p, SCMD_NEWSKIN, reinterpret_cast<LPARAM>(skin.manager.get()));
    EXPECT_EQ(data->SectionIndex, ProbeSection);
    EXPECT_FALSE(RestrictDrawing);
}

TEST_F(CommonMessageTest, RemovingTheSkinGivesAnEditItsStandardColours) {
    auto* edit = probe<TEditProbe>(nullptr, TRect(0, 0, 80, 20), "PROBE", 3);
    auto* kept = probe<TEditProbe>(nullptr, TRect(0, 30, 80, 50), "PROBE", 3);
    // The two flags keep the edit's own colours when the skin goes. They are written directly,
    // without the setters.
    kept->SkinData()->CustomColor = true;
    kept->SkinData()->CustomFont = true;
    kept->SetColor(0x00010203);
    const LPARAM manager = reinterpret_cast<LPARAM>(skin.manager.get());
    // The edit must start with a colour of the skin, or finding clWindow afterwards would prove
    // nothing.
    ASSERT_NE(edit->Color(), clWindow);
    ask(edit, SCMD_REMOVESKIN, manager);
    ask(kept, SCMD_REMOVESKIN, manager);
    EXPECT_EQ(edit->Color(), clWindow);
    EXPECT_EQ(edit->Font()->Color(), clWindowText);
    EXPECT_EQ(kept->Color(), 0x00010203);
    EXPECT_EQ(edit->SkinData()->SectionIndex, -1);
    // After the removal the control has no cache and stays suspended until a refresh releases it.
    EXPECT_TRUE(edit->SkinData()->PaintSuspended);
    EXPECT_TRUE(edit->SkinData()->CacheBitmap->Empty());
    ask(edit, SCMD_REFRESH, manager);
    EXPECT_FALSE(edit->SkinData()->PaintSuspended);
}

TEST_F(CommonMessageTest, AskingForTheCacheStateComputesItAndLParamOneTellsTheChildren) {
    auto* panel = probe<TPanelProbe>(nullptr, TRect(0, 0, 100, 100), "PROBE", 51);
    TProbe* child = probe(panel, TRect(0, 0, 10, 10), "PROBE");
    // Puts the state back to not computed, so the answer has to be worked out by the question
    // itself. The exact comparison also shows that this flag is gone.
    panel->SkinData()->CacheState = csfNotComputed;
    EXPECT_EQ(ask(panel, SCMD_CACHESTATE), csfNoOwnCache) << "a plain panel";
    child->Commands.clear();
    // With lParam 0 the panel just answers; with 1 it also passes the command to its children.
    ask(panel, SCMD_CACHESTATE, 1);
    EXPECT_TRUE(received(child->Commands, SCMD_CACHESTATE));
}

TEST_F(CommonMessageTest, TheEndOfTheParentsUpdateEmptiesTheCacheAndIsPassedDown) {
    auto* panel = probe<TPanelProbe>(nullptr, TRect(0, 0, 100, 100), "CONTAINER", 51);
    TProbe* child = probe(panel, TRect(0, 0, 10, 10), "PROBE");
    // Fills the cache at once. The ASSERT after it makes sure that there is something to empty.
    RedrawWindow(panel->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_FALSE(panel->SkinData()->CacheBitmap->Empty());
    child->Commands.clear();
    // The panel drops its cache, marks its background dirty and suspends its painting, then hands
    // the command to its children, which may show parts of that cache.
    ask(panel, SCMD_ENDPARENTUPDATE);
    EXPECT_TRUE(panel->SkinData()->CacheBitmap->Empty());
    EXPECT_TRUE(panel->SkinData()->BackgroundDirty);
    EXPECT_TRUE(panel->SkinData()->PaintSuspended);
    EXPECT_TRUE(received(child->Commands, SCMD_ENDPARENTUPDATE));
}

TEST_F(CommonMessageTest, ASectionChangeRepaintsTheControlsOfThatSection) {
    TProbe* p = probe(nullptr, TRect(0, 0, 20, 20), "PROBE");
    testing_support::pumpMessages();
    // This global names the changed section. The probe uses PROBE, so the first round must leave
    // it alone.
    GlobalSectionName = "HALF";
    ask(p, SCMD_SECTIONCHANGED);
    EXPECT_FALSE(p->SkinData()->BackgroundDirty);
    GlobalSectionName = "PROBE";
    RestrictDrawing = true;
    ask(p, SCMD_SECTIONCHANGED);
    EXPECT_TRUE(p->SkinData()->BackgroundDirty);
    EXPECT_FALSE(RestrictDrawing);
    // Cleared because the name is global and would otherwise reach into later tests.
    GlobalSectionName.clear();
}

TEST_F(CommonMessageTest, MovedControlsOverAGradientRepaintAndTellTheirChildren) {
    auto* container = probe(nullptr, TRect(0, 0, 150, 100), "CONTAINER", 51);
    TProbe* over = probe(container, TRect(10, 10, 60, 60), "HALF", 51);
    TProbe* inner = probe(over, TRect(5, 5, 15, 15), "PROBE");
    EXPECT_EQ(ask(container, SCMD_NEEDSMOVEREPAINT), 1) << "a gradient";
    EXPECT_EQ(ask(over, SCMD_NEEDSMOVEREPAINT), 1) << "transparent over a gradient";
    // The probe lies over the same gradient but covers it, so its place makes no difference to its
    // look.
    EXPECT_EQ(ask(inner, SCMD_NEEDSMOVEREPAINT), 0) << "opaque";
    // The flag may still be set from creation; cleared, it shows what SCMD_MOVED does.
    over->SkinData()->BackgroundDirty = false;
    inner->Commands.clear();
    ask(over, SCMD_MOVED);
    EXPECT_TRUE(over->SkinData()->BackgroundDirty);
    EXPECT_TRUE(received(inner->Commands, SCMD_MOVED));
}

TEST_F(CommonMessageTest, ResizingAGradientContainerMovesItsLeftAnchoredChildren) {
    auto* container = probe(nullptr, TRect(0, 0, 150, 100), "CONTAINER", 51);
    TProbe* left = probe(container, TRect(10, 10, 30, 30), "PROBE");
    TProbe* right = probe(container, TRect(100, 10, 120, 30), "PROBE");
    // Anchored to the right and not to the left, this probe keeps its distance from the right edge
    // when the container grows.
    right->SetAnchors(TAnchors{akRight, akTop});
    left->Commands.clear();
    right->Commands.clear();
    // The container grows by 30, which shifts the right probe from 100 to 130. The left one stays
    // at 10, but the gradient behind it is now stretched, so it has to be told by SCMD_MOVED.
    container->SetBounds(0, 0, 180, 100);
    EXPECT_TRUE(received(left->Commands, SCMD_MOVED));
    EXPECT_FALSE(received(right->Commands, SCMD_MOVED)) << "it moves and gets its own WM_MOVE";
}

TEST_F(CommonMessageTest, UiStateChangesAreSwallowedBySkinnedControlsOnly) {
    TProbe* p = probe(nullptr, TRect(0, 0, 20, 20), "PROBE");
    TMessage message{0x0128, 0, 0, 0};  // WM_UPDATEUISTATE
    // True means that the message stops here and does not reach the inherited handling.
    EXPECT_TRUE(CommonWndProc(message, p->SkinData()));
    // The skin has no such section, so the control counts as unskinned and the same message is let
    // through.
    p->SkinData()->SetSkinSection("NOSUCH");
    EXPECT_FALSE(CommonWndProc(message, p->SkinData()));
}

TEST_F(CommonMessageTest, FocusAndEnablingFollowTheControl) {
    TProbe* p = probe(nullptr, TRect(0, 0, 20, 20), "PROBE");
    p->SetTabStop(true);
    p->SetFocus();
    EXPECT_TRUE(p->SkinData()->HasFocus);
    p->SkinData()->MouseInside = true;
    // Disabling clears both flags together, so neither can make the control look active
    // afterwards.
    p->SetEnabled(false);
    EXPECT_FALSE(p->SkinData()->HasFocus);
    EXPECT_FALSE(p->SkinData()->MouseInside);
}

TEST_F(CommonMessageTest, HidingAControlFreesItsCacheAndTellsItsChildren) {
    auto* panel = probe<TPanelProbe>(nullptr, TRect(0, 0, 100, 100), "CONTAINER", 51);
    TProbe* child = probe(panel, TRect(0, 0, 10, 10), "PROBE");
    RedrawWindow(panel->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    child->Commands.clear();
    // Hiding empties the cache, and the children are told through SCMD_ENDPARENTUPDATE because
    // they can no longer draw on it.
    panel->SetVisible(false);
    EXPECT_TRUE(panel->SkinData()->CacheBitmap->Empty());
    EXPECT_TRUE(received(child->Commands, SCMD_ENDPARENTUPDATE));
    panel->SetVisible(true);
    EXPECT_FALSE(panel->SkinData()->PaintSuspended);
    // The cache was freed while the panel was hidden, so it must count as dirty and be rebuilt by
    // the next paint.
    EXPECT_TRUE(panel->SkinData()->BackgroundDirty);
}

TEST_F(CommonMessageTest, TheMouseMakesTheControlTheManagersHotOne) {
    TProbe* first = probe(nullptr, TRect(0, 0, 20, 20), "PROBE");
    TProbe* second = probe(nullptr, TRect(30, 0, 50, 20), "PROBE");
    first->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_TRUE(first->SkinData()->MouseInside);
    // The manager remembers the hot control by its window handle, not by a pointer to the control.
    EXPECT_EQ(skin.manager->ActiveControl, first->Handle());
    EXPECT_EQ(first->Commands.back(), SCMD_MOUSEENTER);
    // No CM_MOUSELEAVE was sent to the first probe: its SCMD_MOUSELEAVE comes from the manager
    // when the second one takes over.
    second->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(first->Commands.back(), SCMD_MOUSELEAVE) << "the manager moves the hot state";
    EXPECT_EQ(second->Commands.back(), SCMD_MOUSEENTER);
    second->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(second->SkinData()->MouseInside);
    auto* panel = probe(nullptr, TRect(60, 0, 80, 20), "PROBE", 51);
    panel->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_FALSE(panel->SkinData()->MouseInside) << "a panel never counts the mouse";
    // Keeps the manager from holding the handle of a window that goes away with the fixture.
    skin.manager->ActiveControl = nullptr;
}

}  // namespace
