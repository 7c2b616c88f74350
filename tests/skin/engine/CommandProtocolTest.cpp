// The skin command message: its senders, and the broadcasts down control trees and window lists.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vVclUtils.h"
#include "tests/skin/engine/Probe.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessageSpy.h"

using testing_support::MessageLog;
using testing_support::SpyWindowClass;
using testskin::TProbe;

namespace {

// A windowed control outside the protocol that answers every skin command with `Reply`.
class TAnswering : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // A test picks this value for its low byte: 2 has a non-zero one, 0x100 a zero one.
    LRESULT Reply = 0;
    void WndProc(TMessage& message) override {
        // Returning here keeps the inherited handler from touching Result, so the sender gets
        // Reply unchanged.
        if (message.Msg == SM_SKINCMD) {
            message.Result = Reply;
            return;
        }
        TCustomControl::WndProc(message);
    }
};

// A graphic control that keeps the skin commands performed on it.
class TRecordingGraphic : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    // Not owned. While it is null the control records nothing.
    std::vector<std::pair<String, WORD>>* Journal = nullptr;
    void WndProc(TMessage& message) override {
        // The entry is made before the inherited handling, so the journal shows the order of
        // arrival. The high word of WParam is the command; an argument in the low word is dropped.
        if (message.Msg == SM_SKINCMD && Journal) Journal->emplace_back(Name(), HIWORD(message.WParam));
        TGraphicControl::WndProc(message);
    }
};

class SkinMessageTest : public testing_support::DesktopFixture {
protected:
    MessageLog log;
    // The spy is built from log, so log has to be declared first: members are constructed in the
    // order of declaration and destroyed in reverse.
    SpyWindowClass spyClass{log, "SkinCommandSpy"};
};

TEST_F(SkinMessageTest, SendersPutTheCommandInTheHighWordOfWParam) {
    const HWND window = spyClass.create(WS_OVERLAPPED, RECT{0, 0, 50, 50});
    // The reply is 2 on purpose: it is non-zero but not 1, which tells the two ways of reading a
    // boolean answer apart.
    spyClass.setHandler([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == SM_SKINCMD) return 2;
        return std::nullopt;
    });
    // Drops whatever creating the window has logged, so that the record count below covers the
    // four sends alone.
    log.clear();
    EXPECT_EQ(SendAMessage(window, SCMD_REFRESH, 5), 2);
    SetBoolMsg(window, SCMD_SETSUSPENDED, true);
    SetBoolMsg(window, SCMD_SETURGENT, false);
    EXPECT_FALSE(GetBoolMsg(window, SCMD_ISSKINNED)) << "the window form wants exactly 1";
    // One entry for each send above, in the same order. For example, 0x00080001 is command 8 in
    // the high word and the argument true as 1 in the low word; the 5 given to SendAMessage
    // travels in lParam.
    struct Expected {
        WPARAM wParam;
        LPARAM lParam;
    } expected[] = {{0x00030000, 5}, {0x00080001, 0}, {0x00090000, 0}, {0x00070000, 0}};
    const auto records = log.records();
    // This has to be an ASSERT: the loop runs to records.size() and would read past the end of
    // expected if there were more records.
    ASSERT_EQ(records.size(), std::size(expected));
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The number is written out instead of SM_SKINCMD, so a changed constant fails here.
        EXPECT_EQ(records[i].message, 0xA100u);
        EXPECT_EQ(records[i].wParam, expected[i].wParam) << i;
        EXPECT_EQ(records[i].lParam, expected[i].lParam) << i;
    }
}

TEST_F(SkinMessageTest, TheControlFormReadsTheLowByteAndSendsNothingWithoutAWindow) {
    // Forms go through Free, which takes them off the screen's list.
    std::unique_ptr<TForm, void (*)(TForm*)> owned(new TForm(nullptr), [](TForm* f) { f->Free(); });
    // The control has no owner and lives on the stack; the form is merely its parent.
    TAnswering control(nullptr);
    control.SetParent(owned.get());
    // Set before the first question, so the 0 that comes back cannot be the control's own answer.
    control.Reply = 2;
    EXPECT_EQ(SendAMessage(&control, SCMD_ISSKINNED, 0), 0) << "no window yet: nothing sent";
    // Creates the window, after which the same question does reach WndProc.
    control.HandleNeeded();
    EXPECT_TRUE(GetBoolMsg(&control, SCMD_ISSKINNED)) << "2 has a non-zero low byte";
    // 0x100 is 256, non-zero as a whole, but its low byte is 0, so the control form reads it as
    // false.
    control.Reply = 0x100;
    EXPECT_FALSE(GetBoolMsg(&control, SCMD_ISSKINNED));
    control.Reply = 2;
    // Marks the control as being destroyed without freeing it. Its window still exists and Reply
    // is 2 again, so the 0 below comes from the sender's check of that mark.
    control.Destroying();
    EXPECT_EQ(SendAMessage(&control, SCMD_ISSKINNED, 0), 0) << "a control being destroyed is not sent anything";
    // Takes the control out of the form before the two are destroyed separately at the end of the
    // scope.
    control.SetParent(nullptr);
}

TEST_F(SkinMessageTest, AWindowOutsideTheProtocolAnswersZero) {
    const HWND window = spyClass.create(WS_OVERLAPPED, RECT{0, 0, 50, 50});
    EXPECT_EQ(SendAMessage(window, SCMD_ISSKINNED, 0), 0);
    EXPECT_EQ(GetControlColor(window), 0) << "reads as black";
    // The casts choose the overload, as a bare nullptr would fit both. A null target gives
    // 0xFF00FF, which a caller can tell from the 0 of a window that did not answer.
    EXPECT_EQ(GetControlColor(static_cast<HWND>(nullptr)), 0xFF00FF);
    EXPECT_EQ(GetControlColor(static_cast<TControl*>(nullptr)), 0xFF00FF);
}

TEST_F(SkinMessageTest, WindowBroadcastsReachTheDirectChildrenOnly) {
    const HWND parent = spyClass.create(WS_OVERLAPPED, RECT{0, 0, 100, 100});
    const HWND first = spyClass.create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 30, 30}, parent);
    const HWND second = spyClass.create(WS_CHILD | WS_VISIBLE, RECT{40, 0, 70, 30}, parent);
    const HWND third = spyClass.create(WS_CHILD | WS_VISIBLE, RECT{0, 40, 30, 70}, parent);
    const HWND grandChild = spyClass.create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, first);
    // The z-order from the top: first, second, third.
    SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // With first on top and third at the bottom, second must lie between them, whatever order the
    // system gave the new children.
    SetWindowPos(third, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Returns the receivers in the order of arrival and empties the log, so each call covers just
    // the broadcast made since the previous one.
    auto skinMessagesTo = [&] {
        std::vector<HWND> order;
        for (const auto& record : log.records())
            if (record.message == SM_SKINCMD) order.push_back(record.hwnd);
        log.clear();
        return order;
    };
    TMessage message{SM_SKINCMD, SkinCommand(SCMD_REPAINT), 0, 0};
    log.clear();
    BroadCastMsg(parent, message);
    EXPECT_EQ(skinMessagesTo(), (std::vector<HWND>{first, second, third}));
    SkinBroadCast(parent, message);
    std::vector<HWND> reached = skinMessagesTo();
    // For this broadcast the order is left open: both lists are sorted by handle value and
    // compared as sets. The checks before and after it do fix the z-order.
    std::sort(reached.begin(), reached.end());
    std::vector<HWND> children{first, second, third};
    std::sort(children.begin(), children.end());
    EXPECT_EQ(reached, children) << "not the grandchild";
    SetParentUpdated(parent);
    EXPECT_EQ(skinMessagesTo(), (std::vector<HWND>{first, second, third}));
    // The search climbs from the grandchild past first to the top-level window; a window that is
    // already top-level is its own answer.
    EXPECT_EQ(GetParentFormHandle(grandChild), parent);
    EXPECT_EQ(GetParentFormHandle(parent), parent);
}

// A plain form holding: a plain panel with a probe, a plain panel around another probe and a
// graphic control; and a skinned container with a probe of its own.
class ControlTreeBroadcastTest : public testing_support::DesktopFixture {
protected:
    // Shared by the probes and the graphic control, so one list shows the order across the whole
    // tree. It is declared before the form and so outlives the controls that point to it.
    std::vector<std::pair<String, WORD>> journal;
    testskin::Owned<TForm> form{new TForm(nullptr)};
    // The form owns the controls behind these pointers, and they dangle once it is reset.
    TPanel* plain = nullptr;
    TPanel* plainInner = nullptr;
    TProbe* first = nullptr;
    TProbe* inner = nullptr;
    TRecordingGraphic* graphic = nullptr;
    TProbe* container = nullptr;
    TProbe* contained = nullptr;

    TProbe* probe(const char* name, TWinControl* parent, int kind = 32) {
        auto* p = new TProbe(form.get(), parent, TRect(0, 0, 20, 20), "PROBE", kind);
        p->SetName(name);
        // Attached after construction, so commands the probe gets while it is being built are not
        // recorded.
        p->Journal = &journal;
        return p;
    }
    void SetUp() override {
        form->SetBounds(0, 0, 300, 200);
        plain = new TPanel(form.get());
        plain->SetParent(form.get());
        first = probe("first", plain);
        plainInner = new TPanel(form.get());
        plainInner->SetParent(plain);
        inner = probe("inner", plainInner);
        // Added to plain after plainInner. The expected lists rely on this, with the graphic
        // control following the inner probe.
        graphic = new TRecordingGraphic(form.get());
        graphic->SetName("graphic");
        graphic->Journal = &journal;
        graphic->SetParent(plain);
        container = probe("container", form.get(), 51);
        contained = probe("contained", container);
        form->Show();
        // Building and showing the tree can send commands too; each test should start with an
        // empty journal.
        journal.clear();
    }
    void TearDown() override {
        // The form goes first, while the journal and the base fixture its controls may still use
        // are there.
        form.reset();
        DesktopFixture::TearDown();
    }
    // The controls the command reached, in order (the participants are also asked whether they
    // take part).
    std::vector<String> reached(WORD wanted = SCMD_REFRESH) {
        std::vector<String> names;
        for (const auto& [name, command] : journal)
            if (command == wanted) names.push_back(name);
        // Entries of other commands are dropped as well, so a second call reports just what came
        // after this one.
        journal.clear();
        return names;
    }
};

TEST_F(ControlTreeBroadcastTest, PlainControlsAreDescendedIntoAndParticipantsPassItOn) {
    TMessage message{SM_SKINCMD, SkinCommand(SCMD_REFRESH), 0, 0};
    // The plain panels do not appear in the result because they have no journal; that inner is
    // reached shows that the broadcast went through both of them.
    SkinBroadCast(form.get(), message);
    EXPECT_EQ(reached(), (std::vector<String>{"first", "inner", "graphic", "container", "contained"}));
}

TEST_F(ControlTreeBroadcastTest, AGraphicControlOrOneWithoutAWindowGetsItByPerform) {
    auto* late = new TProbe(form.get(), plain, TRect(0, 0, 5, 5), "PROBE");
    late->SetName("late");
    late->Journal = &journal;
    // A later use of Handle would create the window again, so the check at the end also proves
    // that the broadcast did not ask for it.
    late->DestroyHandle();
    TMessage message{SM_SKINCMD, SkinCommand(SCMD_REFRESH), 0, 0};
    SkinBroadCast(plain, message);
    EXPECT_EQ(reached(), (std::vector<String>{"first", "inner", "graphic", "late"}));
    EXPECT_FALSE(late->HandleAllocated()) << "performed, not sent";
}

TEST_F(ControlTreeBroadcastTest, AChildBeingDestroyedEndsTheBroadcast) {
    // The stop holds for the child list of plain: inner and graphic are missing, while the form's
    // own list goes on to container.
    plainInner->Destroying();
    TMessage message{SM_SKINCMD, SkinCommand(SCMD_REFRESH), 0, 0};
    SkinBroadCast(form.get(), message);
    EXPECT_EQ(reached(), (std::vector<String>{"first", "container", "contained"}))
        << "the later siblings (the graphic control) and their trees get nothing";
}

TEST_F(ControlTreeBroadcastTest, AForeignSuiteMayClaimASubtree) {
    // Unlike a child being destroyed, a claimed one is merely skipped: inner is missing, but the
    // later sibling graphic still gets the command.
    CheckDevEx = [this](TControl* control) { return control == plainInner; };
    TMessage message{SM_SKINCMD, SkinCommand(SCMD_REFRESH), 0, 0};
    SkinBroadCast(form.get(), message);
    // The hook is global and captures this fixture, so it must be gone before the test ends.
    CheckDevEx = nullptr;
    EXPECT_EQ(reached(), (std::vector<String>{"first", "graphic", "container", "contained"}));
}

TEST_F(ControlTreeBroadcastTest, ParentUpdatedSkipsGraphicAndHiddenChildren) {
    auto* hidden = probe("hidden", plain);
    hidden->SetVisible(false);
    form->Show();
    journal.clear();
    // Of the children of plain, first alone qualifies and keeps a journal. The inner probe is a
    // grandchild and is not reached either.
    SetParentUpdated(plain);
    EXPECT_EQ(reached(SCMD_PARENTUPDATED), (std::vector<String>{"first"}));
    InAnimationProcess = true;
    SetParentUpdated(plain);
    // Reset before the check, since the flag is global and would silence later broadcasts.
    InAnimationProcess = false;
    EXPECT_TRUE(reached(SCMD_PARENTUPDATED).empty()) << "nothing while an animation runs";
}

TEST_F(ControlTreeBroadcastTest, SectionRequestsAreSafeOnAnyControl) {
    TrySetSkinSection(first, "half");
    EXPECT_EQ(first->SkinData()->SkinSection, "HALF");
    // Neither call has an expectation of its own; the test shows that they return without harm on
    // a plain panel and on null.
    TrySetSkinSection(plain, "HALF");
    TrySetSkinSection(nullptr, "HALF");
    first->Perform(SM_SKINCMD, SkinCommand(SCMD_SETSECTION), 0);
    EXPECT_EQ(first->SkinData()->SkinSection, "HALF") << "a request without a record changes nothing";
}

TEST_F(ControlTreeBroadcastTest, AddingToTheAdapterAsksTheControlsForm) {
    MessageLog formLog;
    // The spy sits on the form's window, although inner lies two panels deeper: the request goes
    // to the form directly.
    testing_support::MessageSpy spy(form->Handle(), formLog);
    AddToAdapter(inner);
    const auto records = formLog.records();
    // Messages of any kind count here, so the call may cause no other traffic to the form.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].wParam, SkinCommand(SCMD_ADDTOADAPTER));
    EXPECT_EQ(records[0].lParam, reinterpret_cast<LPARAM>(inner));
}

TEST_F(ControlTreeBroadcastTest, ControlColoursComeFromTheSkinOrTheControl) {
    testskin::EngineSkin skin;
    // The skin is created after the probe, so the probe has to look its section up again before it
    // can give the skin's colour.
    inner->SkinData()->UpdateIndexes();
    EXPECT_EQ(GetControlColor(inner), testskin::kProbeColor);
    plain->SetColor(clBtnFace);
    // clBtnFace is a system colour constant; the answer is the resolved RGB value, not the
    // constant.
    EXPECT_EQ(GetControlColor(plain), ColorToRGB(clBtnFace));
}

}  // namespace
