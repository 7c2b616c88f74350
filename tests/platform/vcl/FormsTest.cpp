// Forms built in code, the application loop and its hand-off from other threads.

#include <atomic>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Gdi.h"
#include "platform/win/Screen.h"
#include "platform/win/ModalLoop.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"

using namespace testing_support;

namespace {

// Test fixture that keeps a list of the forms a test makes, so that TearDown can free whichever of
// them the test has not freed itself. The list holds bare pointers, which may dangle by then, so
// they are looked up in Screen before use.
class Forms : public DesktopFixture {
protected:
    void TearDown() override {
        // The look-up before Free lets a test free its own form. It also covers an address listed
        // twice, when a new form took the memory of a freed one: the first pass frees it and the
        // second no longer finds it in Screen.
        for (TCustomForm* form : created)
            if (isAlive(form)) form->Free();
        // Application is global, while the handlers set by tests capture locals of a test body
        // that has ended by now. Left in place, the next minimise, restore or activation would
        // call into them.
        Application->SetMainForm(nullptr);
        Application->OnMinimize = nullptr;
        Application->OnRestore = nullptr;
        Application->OnActivate = nullptr;
        // The base class clears up last, when the test's forms are gone.
        DesktopFixture::TearDown();
    }
    // Makes a form owned by Application and records it for TearDown. T has to derive from
    // TCustomForm to fit the list. If the constructor throws, nothing is recorded.
    template <class T>
    T* make() {
        T* form = NewObject<T>(Application);
        created.push_back(form);
        return form;
    }
    // Compares addresses with Screen's list and does not dereference its argument, so it may be
    // asked about a form that was already freed.
    bool isAlive(TCustomForm* form) {
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (Screen->Forms(i) == form) return true;
        return false;
    }
    std::vector<TCustomForm*> created;
};

// Counts Loaded per component.
template <class Base>
class Counted : public Base {
public:
    using Base::Base;
    // Expected to be exactly 1 after construction: 0 would mean the component was left out of
    // loading, 2 that it was loaded twice.
    int loadedCalls = 0;

protected:
    // The base version still has to run, as the component finishes its own loading there.
    void Loaded() override {
        ++loadedCalls;
        Base::Loaded();
    }
};

// The form most tests here work on, with its controls made in the constructor instead of being
// read from a resource. The form owns all four components; lblCount sits inside Panel1, while
// Panel1 and btnStart sit on the form itself. Tests rely on the exact names, positions and
// captions set here.
class TCodeForm : public TForm {
public:
    explicit TCodeForm(TComponent* owner) : TForm(owner) {
        // Open until this constructor's body ends, so everything below is set up in the loading
        // state. In a derived class the scope is already closed when the derived constructor's
        // body starts.
        TFormLoadScope loading(this);
        SetName("CodeForm");
        SetCaption("Station");
        SetBounds(100, 100, 400, 300);
        Panel1 = new Counted<TPanel>(this);
        Panel1->SetName("Panel1");
        Panel1->SetParent(this);
        // Set while loading, so the panel need not be placed yet. Its left, top and width are
        // expected to be right once loading is over; the height of 50 is kept by a top alignment.
        Panel1->SetAlign(alTop);
        Panel1->SetHeight(50);
        lblCount = new Counted<TLabel>(this);
        lblCount->SetName("lblCount");
        lblCount->SetParent(Panel1);
        // Has to stay a number: one test reads the caption with stoll and counts up from it,
        // another expects this very text.
        lblCount->SetCaption("0");
        btnStart = new Counted<TButton>(this);
        btnStart->SetName("btnStart");
        btnStart->SetParent(this);
        // Top 60 puts the button clear of the panel, which takes the rows 0 to 49 once aligned.
        btnStart->SetBounds(10, 60, 75, 25);
        tmrWatch = new Counted<TTimer>(this);
        tmrWatch->SetName("tmrWatch");
        tmrWatch->SetInterval(1000);
        // The callback captures the form. The timer is owned by that same form, so it goes away
        // with it.
        tmrWatch->SetOnTimer([this](TObject*) { ++ticks; });
        // Noted here because the flag is gone again by the time the caller gets the form.
        stateDuringLoad = ComponentState().Contains(csLoading);
        // Assigned as the last statement and still expected to run once, so the event has to be
        // fired after this body, not during the base constructor.
        OnCreate = [this](TObject*) { createdCalls++; };
    }

    // Owned by the form through the owner passed to their constructors; tests must not delete them
    // unless they mean to test that.
    Counted<TPanel>* Panel1;
    Counted<TLabel>* lblCount;
    Counted<TButton>* btnStart;
    Counted<TTimer>* tmrWatch;
    int ticks = 0;
    int createdCalls = 0;
    bool stateDuringLoad = false;
};

// Checks both sides of loading: the flag seen inside the constructor and its absence afterwards,
// with one Loaded call for each of the four components.
TEST_F(Forms, FormBuiltInCodeLoadsEachComponentOnceAndAlignsAfterLoading) {
    auto* form = make<TCodeForm>();
    EXPECT_TRUE(form->stateDuringLoad);
    EXPECT_FALSE(form->ComponentState().Contains(csLoading));
    EXPECT_EQ(form->Panel1->loadedCalls, 1);
    EXPECT_EQ(form->lblCount->loadedCalls, 1);
    EXPECT_EQ(form->btnStart->loadedCalls, 1);
    EXPECT_EQ(form->tmrWatch->loadedCalls, 1);
    EXPECT_EQ(form->createdCalls, 1);
    // Found through the name given with SetName. The label is a child of Panel1, but the look-up
    // goes by owner, and that is the form.
    EXPECT_EQ(form->FindComponent("lblCount"), form->lblCount);
    // Aligned to the top of the client area once loaded.
    EXPECT_EQ(form->Panel1->Top(), 0);
    EXPECT_EQ(form->Panel1->Left(), 0);
    // Compared with the client width, not with the 400 of SetBounds, which includes the window's
    // frame.
    EXPECT_EQ(form->Panel1->Width(), form->ClientWidth());
}

// Reads the result back through the Windows API instead of the controls' own properties, so it
// fails if the properties and the real windows disagree.
TEST_F(Forms, ShowCreatesTheWindowsWithClassesNamedAfterTheControls) {
    auto* form = make<TCodeForm>();
    form->Show();
    pumpMessages();
    ASSERT_TRUE(form->HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_EQ(GetClassNameString(form->Handle()), "TCodeForm");
    EXPECT_EQ(GetWindowTextString(form->Handle()), "Station");
    ASSERT_TRUE(form->btnStart->HandleAllocated());
    EXPECT_EQ(GetParent(form->btnStart->Handle()), form->Handle());
    RECT r;
    GetWindowRect(form->btnStart->Handle(), &r);
    // GetWindowRect answers in screen coordinates. Converted to the form's client area, the corner
    // has to be the (10, 60) given to SetBounds.
    POINT corner = r.TopLeft();
    ScreenToClient(form->Handle(), &corner);
    EXPECT_EQ(corner, Point(10, 60));
    EXPECT_EQ(GetActiveWindow(), form->Handle());
    EXPECT_EQ(Screen->ActiveForm(), form);
}

// The interval is 1000 ms: after 999 nothing has fired, and one more millisecond completes it. The
// form is not shown, so the timer does not depend on a visible window.
TEST_F(Forms, TimerOfAFormFiresOnlyAsVirtualTimeAdvances) {
    auto* form = make<TCodeForm>();
    time.advance(999);
    EXPECT_EQ(form->ticks, 0);
    time.advance(1);
    EXPECT_EQ(form->ticks, 1);
    form->tmrWatch->SetEnabled(false);
    // Long enough for three more ticks if the timer were still enabled.
    time.advance(3000);
    EXPECT_EQ(form->ticks, 1);
}

// Sets up references from other components to an edit and a menu, then frees both. The referring
// properties have to turn null by themselves; otherwise they would point at freed memory.
TEST_F(Forms, OwnerIsToldWhenAReferencedComponentIsFreed) {
    auto* form = make<TCodeForm>();
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    auto* menu = new TPopupMenu(form);
    form->lblCount->SetFocusControl(edit);
    form->btnStart->SetPopupMenu(menu);
    form->SetActiveControl(edit);
    edit->Free();
    menu->Free();
    EXPECT_EQ(form->lblCount->FocusControl(), nullptr);
    EXPECT_EQ(form->btnStart->PopupMenu(), nullptr);
    // Panel1 and btnStart are left. lblCount is a child of the panel, the timer is no control, and
    // the freed edit has left the list.
    EXPECT_EQ(form->ControlCount(), 2);
}

// A form whose making fails half way, after its controls and its window were made.
class TFailingForm : public TCodeForm {
public:
    // The TCodeForm part is complete when this body runs, so the exception makes C++ destroy that
    // part, and with it the controls added here. The edit lies two levels deep, inside a panel
    // inside Panel1, so that nested children are covered too.
    explicit TFailingForm(TComponent* owner) : TCodeForm(owner) {
        auto* inner = new TPanel(this);
        inner->SetParent(Panel1);
        auto* edit = new TEdit(this);
        edit->SetParent(inner);
        // Forces the form's window into being before the throw, so that the cleaning up has to
        // deal with a window as well as with objects.
        HandleNeeded();
        throw std::runtime_error("settings unreadable");
    }
};

// Counts Screen's forms and Application's components before and after. A half-made form left in
// either list would be a dangling pointer for whatever walks it next.
TEST_F(Forms, AFormWhoseMakingFailsLeavesNothingBehindAndTheErrorGoesOn) {
    const int forms = Screen->FormCount();
    const int owned = Application->ComponentCount();
    // Calls NewObject directly instead of make, as there is no form to record when the constructor
    // throws.
    EXPECT_THROW(NewObject<TFailingForm>(Application), std::runtime_error);
    EXPECT_EQ(Screen->FormCount(), forms);
    EXPECT_EQ(Application->ComponentCount(), owned);
    // The application goes on: another form is made, shown and freed.
    auto* form = make<TCodeForm>();
    form->Show();
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
}

TEST_F(Forms, ClickOnAButtonRunsOnClick) {
    auto* form = make<TCodeForm>();
    int clicks = 0;
    form->btnStart->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, form->btnStart);
        ++clicks;
    };
    form->Show();
    pumpMessages();
    // Any point inside the 75 by 25 button will do; (30, 10) need not be its exact middle.
    const TPoint centre = form->btnStart->ClientToScreen(TPoint(30, 10));
    InputInjector input;
    input.click(centre);
    EXPECT_EQ(clicks, 1);
    // A press that leaves the button before release is no click.
    input.press(centre);
    // 200 pixels each way is well outside the button, so the release happens elsewhere and the
    // count has to stay at 1.
    input.moveTo(TPoint(centre.X + 200, centre.Y + 200));
    input.release(TPoint(centre.X + 200, centre.Y + 200));
    EXPECT_EQ(clicks, 1);
}

// Windows sends a button's notification to its parent, so the message goes to the form, which has
// to pass it on to the control. The control id is 0 here, which leaves the window handle in lParam
// to tell which control is meant.
TEST_F(Forms, NotificationsFromChildWindowsAreReflectedToTheControl) {
    auto* form = make<TCodeForm>();
    int clicks = 0;
    form->btnStart->OnClick = [&](TObject*) { ++clicks; };
    form->Show();
    SendMessage(form->Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(form->btnStart->Handle()));
    EXPECT_EQ(clicks, 1);
}

// Each replacement keeps a copy of the procedure it took over from and calls that. Calling
// btnStart->WindowProc from inside instead would reach the replacement itself again and recurse
// without end.
TEST_F(Forms, WindowProcReplacementsChainAndAreRestoredLastInFirstOut) {
    auto* form = make<TCodeForm>();
    std::vector<std::string> seen;
    TWndMethod original = form->btnStart->WindowProc;
    TWndMethod first = [&, original](TMessage& m) {
        // Showing the form sends the button many other messages; recording WM_USER alone keeps the
        // expected list exact.
        if (m.Msg == WM_USER) seen.push_back("first");
        original(m);
    };
    form->btnStart->WindowProc = first;
    TWndMethod second = [&, first](TMessage& m) {
        if (m.Msg == WM_USER) seen.push_back("second");
        first(m);
    };
    form->btnStart->WindowProc = second;
    form->Show();
    SendMessage(form->btnStart->Handle(), WM_USER, 0, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"second", "first"}));
    // Undone in reverse order. Putting original back first and then first would leave a
    // replacement installed.
    form->btnStart->WindowProc = first;
    form->btnStart->WindowProc = original;
    seen.clear();
    // Perform hands the message to the control's WindowProc without going through the window, so
    // an empty list shows that neither replacement is still in the chain.
    form->btnStart->Perform(WM_USER, 0, 0);
    EXPECT_TRUE(seen.empty());
}

TEST_F(Forms, MouseCrossingControlsSendsEnterAndLeave) {
    auto* form = make<TCodeForm>();
    std::vector<std::string> events;
    form->Panel1->OnMouseEnter = [&](TObject*) { events.push_back("enter panel"); };
    form->Panel1->OnMouseLeave = [&](TObject*) { events.push_back("leave panel"); };
    form->btnStart->OnMouseEnter = [&](TObject*) { events.push_back("enter button"); };
    form->btnStart->OnMouseLeave = [&](TObject*) { events.push_back("leave button"); };
    form->Show();
    pumpMessages();
    InputInjector input;
    input.moveTo(form->Panel1->ClientToScreen(TPoint(150, 30)));
    input.moveTo(form->btnStart->ClientToScreen(TPoint(5, 5)));
    // The form covers 100 to 500 across and 100 to 400 down, so this point is off it. The button
    // has to get its leave event even though no other control of the form is entered.
    input.moveTo(TPoint(1000, 900));
    EXPECT_EQ(events, (std::vector<std::string>{"enter panel", "leave panel", "enter button", "leave button"}));
}

// A speed button has no window of its own, so Windows cannot report the mouse entering it. The
// enter and leave events have to be worked out from mouse positions over the form.
TEST_F(Forms, MouseCrossingAGraphicControlSendsEnterAndLeave) {
    auto* form = make<TForm>();
    form->SetBounds(0, 0, 200, 100);
    auto* button = new TSpeedButton(form);
    button->SetParent(form);
    button->SetBounds(10, 10, 40, 20);
    std::vector<std::string> events;
    button->OnMouseEnter = [&](TObject*) { events.push_back("enter"); };
    button->OnMouseLeave = [&](TObject*) { events.push_back("leave"); };
    form->Show();
    pumpMessages();
    InputInjector input;
    // Starts on bare form, outside the button's 10 to 50 by 10 to 30, so that the next move is a
    // real crossing into it.
    input.moveTo(form->ClientToScreen(TPoint(150, 60)));
    input.moveTo(form->ClientToScreen(TPoint(20, 20)));
    input.moveTo(form->ClientToScreen(TPoint(150, 60)));
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));
}

TEST_F(Forms, ShowModalEndsWithTheModalResultOfTheClickedButton) {
    auto* owner = make<TCodeForm>();
    owner->Show();
    auto* dialog = make<TForm>();
    dialog->SetBounds(50, 50, 200, 120);
    auto* ok = new TButton(dialog);
    ok->SetParent(dialog);
    ok->SetBounds(10, 10, 75, 25);
    ok->SetModalResult(mrOk);
    bool ownerDisabledDuringModal = false;
    int step = 0;
    // ShowModal does not return until the dialog closes, so the click has to come from inside its
    // loop. This handler is called there when the loop is idle.
    win::ScopedModalIdleHandler script([&] {
        // The first call alone injects the click. Later calls leave the loop to work through that
        // input, which would otherwise be followed by more clicks.
        if (++step == 1) {
            // Has to be read while the dialog is open: by the time ShowModal returns, the owner is
            // enabled again, as checked below.
            ownerDisabledDuringModal = !IsWindowEnabled(owner->Handle());
            const TPoint p = ok->ClientToScreen(TPoint(5, 5));
            win::injectMouseMove(p);
            win::injectMouseButton(win::MouseButton::Left, true, p);
            win::injectMouseButton(win::MouseButton::Left, false, p);
        }
        return true;
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_TRUE(ownerDisabledDuringModal);
    EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
    EXPECT_FALSE(dialog->Visible());
}

// A dialog shown modally with no other form to take the activation when it closes (a settings
// dialog opened on its own) is still activated afresh at each showing: it loads its entries there.
TEST_F(Forms, EachModalShowingOfAFormOnItsOwnActivatesItOnce) {
    auto* dialog = make<TForm>();
    dialog->SetBounds(50, 50, 200, 120);
    auto* ok = new TButton(dialog);
    ok->SetParent(dialog);
    ok->SetBounds(10, 10, 75, 25);
    ok->SetModalResult(mrOk);
    std::vector<std::string> events;
    dialog->OnActivate = [&](TObject*) { events.push_back("activated"); };
    dialog->OnDeactivate = [&](TObject*) { events.push_back("deactivated"); };
    bool clicked = false;
    // One handler serves both showings. The clicked flag, reset before each ShowModal, limits it
    // to a single click per showing.
    win::ScopedModalIdleHandler script([&] {
        if (!clicked) {
            clicked = true;
            const TPoint p = ok->ClientToScreen(TPoint(5, 5));
            win::injectMouseMove(p);
            win::injectMouseButton(win::MouseButton::Left, true, p);
            win::injectMouseButton(win::MouseButton::Left, false, p);
        }
        return true;
    });
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        clicked = false;
        events.clear();
        EXPECT_EQ(dialog->ShowModal(), mrOk);
        // The exact list rules out both a missing event and a doubled one. The deactivation has to
        // come although no other form takes over.
        EXPECT_EQ(events, (std::vector<std::string>{"activated", "deactivated"}));
    }
}

TEST_F(Forms, CloseAsksCloseQueryAndHidesBySetDefault) {
    auto* main = make<TCodeForm>();
    Application->SetMainForm(main);
    auto* other = make<TForm>();
    other->Show();
    bool allow = false;
    // Captures allow by reference, so changing the variable below changes the answer without
    // assigning a new handler.
    other->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = allow; };
    other->Close();
    EXPECT_TRUE(other->Visible());
    allow = true;
    // Starts as a value other than the expected one, so caHide can only have come from the action
    // handed to OnClose. The handler leaves the action as it is, and the form is hidden
    // accordingly.
    TCloseAction seen = caNone;
    other->OnClose = [&](TObject*, TCloseAction& action) { seen = action; };
    SendMessage(other->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(seen, caHide);
    EXPECT_FALSE(other->Visible());
    // Closing the main form ends the application's loop.
    main->Show();
    main->Close();
    MSG msg;
    // Filters for WM_QUIT and removes it. Left in the queue, it would end the next message loop
    // run on this thread.
    EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// Calls each operation twice in a row; the repeated call finds the state already reached and must
// fire nothing.
TEST_F(Forms, ApplicationMinimizeAndRestoreFireOnlyOnAChange) {
    auto* main = make<TCodeForm>();
    Application->SetMainForm(main);
    main->Show();
    int minimized = 0;
    int restored = 0;
    Application->OnMinimize = [&](TObject*) { ++minimized; };
    Application->OnRestore = [&](TObject*) { ++restored; };
    Application->Minimize();
    Application->Minimize();
    EXPECT_EQ(minimized, 1);
    EXPECT_TRUE(IsIconic(main->Handle()));
    EXPECT_EQ(main->WindowState(), wsMinimized);
    Application->Restore();
    Application->Restore();
    EXPECT_EQ(restored, 1);
    EXPECT_FALSE(IsIconic(main->Handle()));
    // The minimise box of the main form minimises the application.
    SendMessage(main->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    // One from the first Minimize and one from this command. Restore in between made it a real
    // change again.
    EXPECT_EQ(minimized, 2);
}

// A form made visible in its minimised state stays an icon and leaves the activation where it is,
// with the program the operator works in.
TEST_F(Forms, AMinimisedFormMadeVisibleTakesNoActivation) {
    auto* form = make<TForm>();
    form->Show();
    // Minimises through the window itself, then hides it, so that SetVisible has to bring back a
    // window that is already an icon.
    ShowWindow(form->Handle(), SW_MINIMIZE);
    form->Hide();
    // Leaves no active window to start from, so the null checked at the end shows that making the
    // form visible activated nothing.
    win::deactivateApplication();
    form->SetVisible(true);
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_TRUE(IsIconic(form->Handle()));
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

// Three activations of windows, but two of the application: the first Show and the return after
// deactivateApplication. Showing the second form happens while the application is active already.
TEST_F(Forms, ApplicationActivationFollowsItsWindows) {
    int activations = 0;
    Application->OnActivate = [&](TObject*) { ++activations; };
    auto* main = make<TCodeForm>();
    main->Show();
    EXPECT_EQ(activations, 1);
    auto* other = make<TForm>();
    other->Show();
    EXPECT_EQ(activations, 1) << "switching between the application's own windows keeps it active";
    win::deactivateApplication();
    SetActiveWindow(main->Handle());
    EXPECT_EQ(activations, 2);
}

// A form's activation events follow the application's active form: another form taking over and
// giving back fires them; the application coming back from another program, or from a window that
// is no form (a message box), fires only the application's own event.
TEST_F(Forms, FormActivationFollowsTheActiveFormOfTheApplicationNotTheDesktop) {
    std::vector<std::string> events;
    // The name is captured by value, since the handlers outlive this call and its parameters;
    // events is a local of the test and is captured by reference.
    auto record = [&](TCustomForm* form, const std::string& name) {
        form->OnActivate = [&events, name](TObject*) { events.push_back(name + " activated"); };
        form->OnDeactivate = [&events, name](TObject*) { events.push_back(name + " deactivated"); };
    };
    Application->OnActivate = [&](TObject*) { events.push_back("application activated"); };
    auto* main = make<TCodeForm>();
    record(main, "main");
    auto* dialog = make<TForm>();
    record(dialog, "dialog");

    main->Show();
    win::deactivateApplication();
    SetActiveWindow(main->Handle());
    // A plain STATIC window owned by the main form, standing for a message box: it can become the
    // active window, but it is not one of the application's forms.
    HWND box = CreateWindowEx(0, "STATIC", "Notice", WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 200, 100,
                              main->Handle(), nullptr, nullptr, nullptr);
    SetActiveWindow(box);
    DestroyWindow(box);
    SetActiveWindow(main->Handle());
    // Show gives the first two entries and the return from another program the third. Activating
    // and destroying the box adds none.
    EXPECT_EQ(events, (std::vector<std::string>{"application activated", "main activated", "application activated"}));

    events.clear();
    dialog->Show();
    dialog->Hide();
    SetActiveWindow(main->Handle());
    EXPECT_EQ(events, (std::vector<std::string>{"main deactivated", "dialog activated", "dialog deactivated",
                                                "main activated"}));
}

// Entry is a move of the focus from one control of the program to another: OnExit and OnEnter
// fire then, and an edit entered selects its text. The focus coming back to the control that had
// it (the program active again after another program, a dialog of the program closed) is no
// entry: the edit keeps its caret and selection as they were, and typing replaces the selection
// only. A control freed while it had the focus is forgotten by its form.
TEST_F(Forms, EntryIsAMoveBetweenControlsNotTheFocusComingBack) {
    auto* form = make<TForm>();
    form->SetBounds(0, 0, 300, 200);
    auto* dialog = make<TForm>();
    dialog->SetBounds(40, 40, 200, 100);
    std::vector<std::string> events;
    // Makes an edit whose text is its own name, so that the expected selections can be counted
    // from the name. The handlers keep the bare name pointer, which is fine for the string
    // literals passed here.
    auto edit = [&](TForm* parent, const char* name, int top) {
        auto* control = new TEdit(parent);
        control->SetParent(parent);
        control->SetBounds(10, top, 150, 21);
        control->SetTextProperty(name);
        control->OnEnter = [&events, name](TObject*) { events.push_back(std::string(name) + " entered"); };
        control->OnExit = [&events, name](TObject*) { events.push_back(std::string(name) + " left"); };
        return control;
    };
    TEdit* viewer = edit(form, "viewer", 10);
    TEdit* second = edit(form, "second", 40);
    TEdit* other = edit(dialog, "other", 10);
    auto selection = [](TEdit* control) { return std::pair{control->SelStart(), control->SelLength()}; };
    InputInjector input;

    form->Show();
    viewer->SetFocus();
    EXPECT_EQ(events, std::vector<std::string>{"viewer entered"});
    EXPECT_EQ(selection(viewer), (std::pair{0, 6})) << "entered, the edit selects its text";
    // The caret at the end, then "er" selected from there: the caret stands before "er".
    input.key(VK_END);
    input.keyDown(VK_SHIFT);
    input.key(VK_LEFT);
    input.key(VK_LEFT);
    input.keyUp(VK_SHIFT);
    // End puts the caret at 6, and two steps left with Shift take it to 4, with the selection
    // anchored at 6. The selection therefore starts at 4 and is 2 long.
    ASSERT_EQ(selection(viewer), (std::pair{4, 2}));

    events.clear();
    win::deactivateApplication();
    win::activateFromDisplay(form->Handle());
    EXPECT_TRUE(viewer->Focused());
    EXPECT_EQ(selection(viewer), (std::pair{4, 2})) << "back from another program";
    dialog->Show();
    other->SetFocus();
    dialog->Hide();
    EXPECT_EQ(GetActiveWindow(), form->Handle());
    EXPECT_TRUE(viewer->Focused());
    EXPECT_EQ(selection(viewer), (std::pair{4, 2})) << "back from a dialog of the program";
    // No "viewer left" when the dialog takes the focus and no second "viewer entered" when it
    // comes back: the viewer stays its own form's focused control throughout.
    EXPECT_EQ(events, std::vector<std::string>{"other entered"});
    // Shift+Left from the caret where it was widens the selection to "wer".
    input.keyDown(VK_SHIFT);
    input.key(VK_LEFT);
    input.keyUp(VK_SHIFT);
    input.type("X");
    // Start and length alone do not show at which end the caret stands. With it at 4, Shift+Left
    // widens the selection to 3 to 6, and X replaces "wer". With it at 6, the selection would have
    // shrunk to "e" and the text become "viewXr".
    EXPECT_EQ(viewer->Text(), "vieX");

    events.clear();
    second->SetFocus();
    EXPECT_EQ(events, (std::vector<std::string>{"viewer left", "second entered"}));
    EXPECT_EQ(selection(second), (std::pair{0, 6}));

    events.clear();
    // Freed while it has the focus. The form has to drop its reference, or the activation and
    // SetFocus below would send an exit to a deleted edit.
    second->Free();
    win::deactivateApplication();
    win::activateFromDisplay(form->Handle());
    viewer->SetFocus();
    EXPECT_EQ(events, std::vector<std::string>{"viewer entered"}) << "the freed edit is told nothing";
}

TEST_F(Forms, SynchronizeFromAWorkerRunsInTheApplicationLoop) {
    std::atomic<bool> done{false};
    TThreadID ranOn = 0;
    Application->ProcessMessages();
    // Fetched on this thread before the worker starts, so the worker uses just the handle and does
    // not touch Application.
    const HWND applicationWindow = Application->Handle();
    std::thread worker([&] {
        // Blocks the worker until the call has run, so ranOn is written before done is set, and
        // the reference to it stays valid.
        TThread::Synchronize(nullptr, [&] { ranOn = TThread::CurrentThreadID(); });
        done = true;
        // HandleMessage may be waiting for a message. Without this empty one, posted after done is
        // set, the loop could sleep on and not see the change.
        PostMessage(applicationWindow, WM_NULL, 0, 0);
    });
    while (!done) Application->HandleMessage();
    worker.join();
    EXPECT_EQ(ranOn, TThread::MainThreadID());
}

// Made suspended, so nothing runs before Start. Its whole work is one Synchronize call, which
// cannot finish unless the main thread serves it.
class TSyncThread : public TThread {
public:
    TSyncThread() : TThread(true) {}
    std::atomic<int> value{0};

protected:
    void Execute() override {
        Synchronize([this] { value = 7; });
    }
};

TEST_F(Forms, WaitForOnTheUserInterfaceThreadServesAWorkersSynchronize) {
    Application->Handle();
    auto* thread = new TSyncThread();
    thread->Start();
    // If this merely blocked, the two threads would wait for each other for good: the main thread
    // for the worker's end, the worker for its Synchronize call to be run.
    thread->WaitFor();
    EXPECT_EQ(thread->value.load(), 7);
    thread->Free();
}

// The main thread sits in join while the worker runs, so SetCaption must not wait for it. The
// caption has to be readable at once for each step to build on the last, from "0" to "100".
TEST_F(Forms, LabelCaptionSetFromAWorkerIsReadAtOnceAndShownByTheUserInterfaceThread) {
    auto* form = make<TCodeForm>();
    int changes = 0;
    TWndMethod original = form->lblCount->WindowProc;
    form->lblCount->WindowProc = [&, original](TMessage& m) {
        if (m.Msg == CM_TEXTCHANGED) {
            EXPECT_TRUE(TThread::CurrentThreadIsMain());
            ++changes;
        }
        original(m);
    };
    std::thread worker([&] {
        for (int i = 1; i <= 100; ++i) {
            const std::int64_t value = std::stoll(form->lblCount->Caption());
            form->lblCount->SetCaption(std::to_string(value + 1));
        }
    });
    worker.join();
    EXPECT_EQ(form->lblCount->Caption(), "100");
    // The change messages reach the label here, on the main thread. At least one is expected, not
    // 100, so several changes may be announced together.
    Application->ProcessMessages();
    EXPECT_GE(changes, 1);
    // The replacement refers to the local counter, while the form lives on until TearDown.
    form->lblCount->WindowProc = original;
}

TEST_F(Forms, PublishedPropertiesAreReachedByName) {
    auto* form = make<TCodeForm>();
    EXPECT_EQ(GetOrdProp(form->btnStart, "Left"), 10);
    // Written in lower case on purpose: property names are matched without regard to case.
    SetOrdProp(form->btnStart, "left", 20);
    EXPECT_EQ(form->btnStart->Left(), 20);
    EXPECT_EQ(GetStrProp(form->lblCount, "Caption"), "0");
    SetStrProp(form->lblCount, "Caption", "12");
    EXPECT_EQ(form->lblCount->Caption(), "12");
    // A set reads as its element names in declaration order, separated by commas; the last
    // argument asks for the brackets.
    EXPECT_EQ(GetSetProp(form, "BorderIcons", true), "[biSystemMenu,biMinimize,biMaximize]");
    SetSetProp(form, "BorderIcons", "[biSystemMenu]");
    EXPECT_EQ(form->BorderIcons(), TBorderIcons{biSystemMenu});
    EXPECT_EQ(GetEnumProp(form->Panel1, "Align"), "alTop");
    SetEnumProp(form, "WindowState", "wsMaximized");
    EXPECT_EQ(form->WindowState(), wsMaximized);
    EXPECT_EQ(GetObjectProp(form->btnStart, "PopupMenu"), nullptr);
    int clicks = 0;
    SetMethodProp(form->btnStart, "OnClick", TNotifyEvent([&](TObject*) { ++clicks; }));
    form->btnStart->Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(IsPublishedProp(form->tmrWatch, "Interval"));
    EXPECT_FALSE(IsPublishedProp(form->tmrWatch, "Caption"));
    // An unknown property name and an unknown value for a known property raise different
    // exceptions.
    EXPECT_THROW(GetOrdProp(form, "NoSuchProperty"), EPropertyError);
    EXPECT_THROW(SetSetProp(form, "BorderIcons", "[biNothing]"), EPropertyConvertError);
}

TEST_F(Forms, AControlIsAligningOnlyWhileItPlacesItsAlignedChildren) {
    auto* form = make<TForm>();
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 10, 20);
    int resizes = 0;
    bool aligning = false;
    // Assigned after SetBounds, so the resize counted is the one caused by the alignment. The
    // form's state is sampled here because the flag is set just while the form places its
    // children.
    panel->OnResize = [&](TObject*) {
        ++resizes;
        aligning = form->ControlState().Contains(csAligning);
    };
    panel->SetAlign(alTop);
    // Has to come first: without a resize, aligning would still hold its initial value and say
    // nothing.
    ASSERT_GT(resizes, 0);
    EXPECT_TRUE(aligning);
    EXPECT_FALSE(form->ControlState().Contains(csAligning));
}

TEST_F(Forms, CheckBoxChangeRunsClickWhoeverMadeIt) {
    auto* form = make<TForm>();
    auto* box = new TCheckBox(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 100, 17);
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    box->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    // Setting the value it already has is no change, so the count stays at 1.
    box->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    form->Show();
    pumpMessages();
    InputInjector input;
    input.click(box->ClientToScreen(TPoint(5, 5)));
    // The box was checked in code, so the mouse click clears it; that is the second change and the
    // second OnClick.
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(clicks, 2);
}

TEST_F(Forms, MemoLinesAndTextFollowEachOther) {
    auto* form = make<TForm>();
    auto* memo = new TMemo(form);
    memo->SetParent(form);
    memo->Lines()->Add("!AIVDM,1");
    memo->Lines()->Add("!AIVDM,2");
    // Lines are joined by a carriage return and line feed, with none after the last line.
    EXPECT_EQ(memo->Text(), "!AIVDM,1\r\n!AIVDM,2");
    memo->SetTextProperty("one\r\ntwo\r\nthree");
    EXPECT_EQ(memo->Lines()->Count(), 3);
    EXPECT_EQ(memo->Lines()->Strings(2), "three");
}

} // namespace

namespace {

TEST_F(Forms, AutoSizedLabelTakesTheSizeOfItsTextAndPaintsIt) {
    auto* form = make<TForm>();
    form->SetColor(clWhite);
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetLeft(10);
    label->SetTop(10);
    label->SetCaption("W");
    const int narrow = label->Width();
    label->SetCaption("WWWW");
    // Four letters against one: more than three times the width leaves room for rounding and
    // margins while still showing that the label grew with its text.
    EXPECT_GT(label->Width(), narrow * 3);
    EXPECT_GT(label->Height(), 5);
    label->Font()->SetColor(clBlack);
    label->SetTransparent(true);
    form->Show();
    pumpMessages();
    // The label has no window, so its pixels are read from the form. Its Left and Top are already
    // in the form's client coordinates. With black text on a white form, a dark pixel can only
    // belong to the letters.
    HDC dc = GetDC(form->Handle());
    int dark = 0;
    for (int y = label->Top(); y < label->Top() + label->Height(); ++y)
        for (int x = label->Left(); x < label->Left() + label->Width(); ++x)
            if (GetRValue(GetPixel(dc, x, y)) < 128) ++dark;
    ReleaseDC(form->Handle(), dc);
    EXPECT_GT(dark, 10);
}

} // namespace

namespace {

TEST_F(Forms, ReturnAndEscapeClickTheDefaultAndCancelButtonsUnlessAMemoWantsThem) {
    auto* form = make<TForm>();
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    auto* memo = new TMemo(form);
    memo->SetParent(form);
    memo->SetTop(40);
    auto* ok = new TButton(form);
    ok->SetParent(form);
    ok->SetTop(150);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto* cancel = new TButton(form);
    cancel->SetParent(form);
    cancel->SetTop(180);
    cancel->SetCancel(true);
    int okClicks = 0;
    int cancelClicks = 0;
    ok->OnClick = [&](TObject*) { ++okClicks; };
    cancel->OnClick = [&](TObject*) { ++cancelClicks; };
    form->Show();
    edit->SetFocus();
    InputInjector input(false);
    // Runs the application's message processing after each key, so the counts are checked once the
    // key has been handled.
    auto typeKey = [&](int key) {
        input.key(key);
        Application->ProcessMessages();
    };
    typeKey(VK_RETURN);
    EXPECT_EQ(okClicks, 1);
    typeKey(VK_ESCAPE);
    EXPECT_EQ(cancelClicks, 1);
    memo->SetFocus();
    typeKey(VK_RETURN);
    EXPECT_EQ(okClicks, 1) << "the memo keeps Return for itself";
}

} // namespace

namespace {

TEST_F(Forms, AlphaBlendedFormIsALayeredWindowWithItsOpacity) {
    auto* form = make<TForm>();
    form->SetAlphaBlend(true);
    form->SetAlphaBlendValue(128);
    form->Show();
    // The blend was set before the window existed, so it has to be applied when the window is
    // made. Switching it off below tests the change on a live window.
    EXPECT_TRUE(GetWindowLongPtr(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(form->Handle(), nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 128);
    // Opacity alone, with no colour key.
    EXPECT_EQ(flags, LWA_ALPHA);
    form->SetAlphaBlend(false);
    EXPECT_FALSE(GetWindowLongPtr(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
}

} // namespace

namespace {

TEST_F(Forms, HintShowsAfterThePauseAndHidesAfterTheHidePause) {
    auto* form = make<TCodeForm>();
    form->btnStart->SetHint("Start the receiver");
    form->btnStart->SetShowHint(true);
    form->Show();
    pumpMessages();
    String shown;
    Application->OnShowHint = [&](String& text, bool&, THintInfo& info) {
        shown = text;
        EXPECT_EQ(info.HintControl, form->btnStart);
    };
    InputInjector input;
    input.moveTo(form->btnStart->ClientToScreen(TPoint(5, 5)));
    // The pause is 500 ms: no hint window at 499, one at 500. It goes again 2500 ms later.
    time.advance(499);
    EXPECT_EQ(Application->HintWindow(), nullptr);
    time.advance(1);
    ASSERT_NE(Application->HintWindow(), nullptr);
    EXPECT_EQ(shown, "Start the receiver");
    EXPECT_TRUE(IsWindowVisible(Application->HintWindow()->Handle()));
    EXPECT_EQ(Application->HintWindow()->Caption(), "Start the receiver");
    time.advance(2500);
    EXPECT_EQ(Application->HintWindow(), nullptr);
    // A control without ShowHint shows none.
    input.moveTo(form->Panel1->ClientToScreen(TPoint(100, 20)));
    // Twice the pause, so a hint would have appeared if the panel had one to show.
    time.advance(1000);
    EXPECT_EQ(Application->HintWindow(), nullptr);
    // TearDown does not clear this handler, and it refers to locals of this test.
    Application->OnShowHint = nullptr;
}

} // namespace

namespace {

TEST_F(Forms, TabMovesTheFocusThroughTheTabStopsInOrder) {
    auto* form = make<TForm>();
    auto* first = new TEdit(form);
    first->SetParent(form);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetTop(30);
    // Owned by and placed in the panel, so the Tab key has to step into a nested container and out
    // again.
    auto* inner = new TButton(panel);
    inner->SetParent(panel);
    auto* last = new TCheckBox(form);
    last->SetParent(form);
    last->SetTop(100);
    form->Show();
    first->SetFocus();
    InputInjector input(false);
    auto tab = [&] {
        input.key(VK_TAB);
        Application->ProcessMessages();
    };
    tab();
    EXPECT_TRUE(inner->Focused()) << "a panel is no tab stop; the button inside it is";
    tab();
    EXPECT_TRUE(last->Focused());
    tab();
    EXPECT_TRUE(first->Focused()) << "the order wraps around";
}

TEST_F(Forms, TabOrderSetInCodeLeadsTheTabKeyAndLeavesTheStackingAlone) {
    auto* form = make<TForm>();
    auto* a = new TEdit(form);
    a->SetParent(form);
    auto* b = new TEdit(form);
    b->SetParent(form);
    b->SetTop(30);
    auto* c = new TEdit(form);
    c->SetParent(form);
    c->SetTop(60);
    // Made in the order a, b, c; moving c to 0 pushes a to 1 and b to 2.
    c->SetTabOrder(0);  // c, a, b
    b->SetTabOrder(7);  // beyond the end: last, which it is already
    EXPECT_EQ(c->TabOrder(), 0);
    EXPECT_EQ(a->TabOrder(), 1);
    EXPECT_EQ(b->TabOrder(), 2);
    // c was the third control made and is still at index 2, although it now comes first for the
    // Tab key.
    EXPECT_EQ(form->Controls(2), c) << "the stacking order stays as made";
    // A negative order sends a control to the end, here past b, which moves up to 1.
    a->SetTabOrder(-1);  // c, b, a
    EXPECT_EQ(a->TabOrder(), 2);
    form->Show();
    c->SetFocus();
    InputInjector input(false);
    input.key(VK_TAB);
    Application->ProcessMessages();
    EXPECT_TRUE(b->Focused());
    input.key(VK_TAB);
    Application->ProcessMessages();
    EXPECT_TRUE(a->Focused());
    b->SetParent(nullptr);
    // With b gone, c keeps 0 and a closes the gap from 2 to 1.
    EXPECT_EQ(a->TabOrder(), 1) << "a control taken out leaves the tab order";
    delete b;
}

TEST_F(Forms, ConstraintsLimitTheSizeSetInCodeAndByDragging) {
    auto* form = make<TForm>();
    form->Constraints()->SetMinWidth(200);
    form->Constraints()->SetMaxHeight(300);
    // Breaks both limits: the width of 100 is raised to 200 and the height of 500 cut to 300.
    form->SetBounds(0, 0, 100, 500);
    EXPECT_EQ(form->Width(), 200);
    EXPECT_EQ(form->Height(), 300);
    form->Show();
    MINMAXINFO info;
    // Windows asks this before a window is resized by dragging, so the limits have to be in the
    // answer to hold there as well.
    SendMessage(form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.X, 200);
    EXPECT_EQ(info.ptMaxTrackSize.Y, 300);
}

} // namespace

namespace {

TEST_F(Forms, ClassLibraryMessagesReachAProcedureInstalledOnWindowProc) {
    auto* form = make<TForm>();
    auto* first = new TEdit(form);
    first->SetParent(form);
    auto* second = new TEdit(form);
    second->SetParent(form);
    second->SetTop(40);
    std::vector<UINT> seen;
    TWndMethod original = second->WindowProc;
    second->WindowProc = [&, original](TMessage& m) {
        // Four of the class library's own messages are noted; the rest pass through unrecorded to
        // keep the sequence exact.
        if (m.Msg == CM_ENTER || m.Msg == CM_EXIT || m.Msg == CM_FOCUSCHANGED || m.Msg == CM_INVALIDATE) seen.push_back(m.Msg);
        original(m);
    };
    form->Show();
    first->SetFocus();
    seen.clear();
    second->SetFocus();
    second->Invalidate();
    first->SetFocus();
    // The first SetFocus gives the focus change and then the entry, Invalidate the third message,
    // and moving away the exit before the focus change.
    EXPECT_EQ(seen, (std::vector<UINT>{CM_FOCUSCHANGED, CM_ENTER, CM_INVALIDATE, CM_EXIT, CM_FOCUSCHANGED}));
    second->WindowProc = original;
}

TEST_F(Forms, GraphicControlRefusingTheHitTestLetsTheClickThroughToItsParent) {
    auto* form = make<TForm>();
    auto* label = new TLabel(form);
    label->SetParent(form);
    // With automatic sizing on, the label would take the size of its text instead of the 100 by 30
    // the click relies on.
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 100, 30);
    int labelClicks = 0;
    int formClicks = 0;
    label->OnClick = [&](TObject*) { ++labelClicks; };
    form->OnClick = [&](TObject*) { ++formClicks; };
    form->Show();
    pumpMessages();
    InputInjector input;
    const TPoint inside = label->ClientToScreen(TPoint(5, 5));
    input.click(inside);
    EXPECT_EQ(labelClicks, 1);
    TWndMethod original = label->WindowProc;
    label->WindowProc = [original](TMessage& m) {
        if (m.Msg == CM_HITTEST) {
            // Answers without calling the original, so the label declares itself not hit and the
            // same point now belongs to the form behind it.
            m.Result = HTNOWHERE;
            return;
        }
        original(m);
    };
    input.click(inside);
    EXPECT_EQ(labelClicks, 1);
    EXPECT_EQ(formClicks, 1);
    label->WindowProc = original;
}

} // namespace

namespace {

TEST_F(Forms, SynchronizeIsServedWhileAWindowIsBeingDragged) {
    auto* form = make<TCodeForm>();
    form->Show();
    pumpMessages();
    Application->ProcessMessages();
    std::atomic<bool> synchronized{false};
    std::thread worker;
    int step = 0;
    // Steps through the drag from inside the move loop. The first call starts the worker, later
    // ones wait until its call has been served, and then the button is released to end the loop.
    // If the loop did not serve Synchronize, the release would not come.
    win::ScopedModalIdleHandler script([&] {
        if (++step == 1) {
            worker = std::thread([&] { TThread::Synchronize(nullptr, [&] { synchronized = true; }); });
            return false;  // the loop waits for the worker's wake-up
        }
        if (!synchronized) return false;
        const TPoint at = form->ClientToScreen(TPoint(0, 0));
        win::injectMouseButton(win::MouseButton::Left, false, TPoint(at.X + 50, at.Y - 10));
        return true;
    });
    const TPoint at = form->ClientToScreen(TPoint(0, 0));
    InputInjector input;
    // Ten pixels above the client area is the caption. The press returns when the move loop has
    // ended, by which time the worker has been started and can be joined.
    input.press(TPoint(at.X + 50, at.Y - 10));  // on the caption: the move loop runs
    worker.join();
    EXPECT_TRUE(synchronized.load());
}

TEST_F(Forms, ApplicationReadsLeftToRightUntilToldOtherwise) {
    EXPECT_EQ(Application->BiDiMode(), bdLeftToRight);
    Application->SetBiDiMode(bdRightToLeft);
    EXPECT_EQ(Application->BiDiMode(), bdRightToLeft);
    // Application is shared by the tests, and the first check above depends on this starting
    // value.
    Application->SetBiDiMode(bdLeftToRight);
}

TEST_F(Forms, TheScreensMenuFontKeepsALiveHandleCallAfterCall) {
    // Asked twice, since a handle released after its first use would pass once. GetObject returns
    // the number of bytes it filled in, and 0 for a handle that is no longer valid.
    for (int call = 0; call < 2; ++call) {
        LOGFONT lf{};
        EXPECT_EQ(GetObject(Screen->MenuFont()->Handle(), sizeof lf, &lf), static_cast<int>(sizeof lf)) << call;
    }
}

} // namespace
