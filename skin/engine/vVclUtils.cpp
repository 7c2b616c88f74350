/*
 * Carries skin commands to controls and windows and reads control state and geometry for the rest
 * of the library. Commands travel as one message, SM_SKINCMD, through SendAMessage, and the
 * boolean senders, broadcasts and colour queries build on it or on Perform directly. Each
 * operation has a control form, which must cope with missing windows and destruction, and some
 * have a window form that works on bare handles. Initialization and finalization are counted and
 * must be paired, because they own the theme library and the function pointer taken from it.
 */
#include "skin/engine/vVclUtils.h"

#include <algorithm>
#include <climits>

#include "platform/shell/DynLibs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinUser.h"

bool InAnimationProcess = false;
// Calling an empty std::function throws, so each of these three hooks has to be tested before it
// is called, as SkinBroadCast does.
std::function<bool(TControl* control)> CheckDevEx;
std::function<void(bool skinApplied)> InitDevEx;
std::function<void()> RefreshDevEx;
HMODULE uxthemeLib = nullptr;
// Stays null before start-up, after shut-down and when the library or its export is not found, so
// test it before calling.
TSetWindowThemeProc Ac_SetWindowTheme = nullptr;

namespace {

// The handler's reply is only returned, not stored in message.Result, so a broadcast cannot
// collect answers from its receivers.
LRESULT sendTo(HWND window, const TMessage& message) {
    return SendMessage(window, message.Msg, message.WParam, message.LParam);
}

// The edit control's selection request; the edit classes answer it.
constexpr UINT kEditGetSelection = 0x00B0;

}  // namespace

// ---- Sending skin commands ----

LRESULT SendAMessage(HWND window, WORD command, LPARAM lParam) {
    return SendMessage(window, SM_SKINCMD, SkinCommand(command), lParam);
}

LRESULT SendAMessage(TControl* control, WORD command, LPARAM lParam) {
    if (!control) return 0;
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        // The handle test must come before Handle(), which in the VCL creates a missing window on
        // demand; a mere query would otherwise force windows into being.
        if (InState(windowed, csDestroying) || !windowed->HandleAllocated()) return 0;
        return SendAMessage(windowed->Handle(), command, lParam);
    }
    return control->Perform(SM_SKINCMD, SkinCommand(command), lParam);
}

// Looks at the low byte alone, so a reply of 0x101 is true here but false in the window overload,
// while 0x100 is false in both. A null control yields 0 and therefore false.
bool GetBoolMsg(TWinControl* control, WORD command) { return (SendAMessage(control, command, 0) & 0xFF) != 0; }

bool GetBoolMsg(HWND window, WORD command) { return SendAMessage(window, command, 0) == 1; }

void SetBoolMsg(HWND window, WORD command, bool value) {
    SendMessage(window, SM_SKINCMD, SkinCommand(command, value ? 1 : 0), 0);
}

// ---- Broadcasts ----

void SkinBroadCast(TWinControl* control, TMessage& message) {
    if (!control) return;
    // The count is read again at every step: a handler may remove children.
    for (int i = 0; i < control->ControlCount(); ++i) {
        TControl* child = control->Controls(i);
        if (InState(child, csDestroying)) return;
        auto* windowed = dynamic_cast<TWinControl*>(child);
        // Perform delivers the message without creating a window. A windowed child that has no
        // handle yet gets it this way too, but the walk does not go on to that child's own
        // children.
        if (!windowed || !windowed->HandleAllocated()) {
            child->Perform(message.Msg, message.WParam, message.LParam);
        } else if (GetBoolMsg(windowed, SCMD_ISSKINNED)) {
            // A participant passes the broadcast on to its own children.
            sendTo(windowed->Handle(), message);
        } else if (!(CheckDevEx && CheckDevEx(windowed))) {
            SkinBroadCast(windowed, message);
        }
    }
}

namespace {

// Bundles the two values the enumeration callback needs into its single LPARAM. It can live on the
// caller's stack because EnumChildWindows returns only after the last callback.
struct ChildBroadcast {
    HWND parent;
    TMessage* message;
};

BOOL sendToDirectChild(HWND child, LPARAM data) {
    auto* broadcast = reinterpret_cast<ChildBroadcast*>(data);
    // EnumChildWindows also visits grandchildren and deeper windows. Without this test a nested
    // window would get the message here and again from a parent that passes it on.
    if (GetParent(child) == broadcast->parent) sendTo(child, *broadcast->message);
    return TRUE;
}

}  // namespace

void SkinBroadCast(HWND window, TMessage& message) {
    ChildBroadcast broadcast{window, &message};
    EnumChildWindows(window, sendToDirectChild, reinterpret_cast<LPARAM>(&broadcast));
}

void BroadCastMsg(HWND window, TMessage& message) {
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetWindowLongPtr(child, GWL_STYLE) & WS_CHILD) sendTo(child, message);
}

void SetParentUpdated(TWinControl* control) {
    // Does nothing during an animation; the window overload below has no such test.
    if (InAnimationProcess || !control) return;
    for (int i = 0; i < control->ControlCount(); ++i) {
        TControl* child = control->Controls(i);
        // Unlike SkinBroadCast, a child being destroyed is only skipped here, and its siblings are
        // still notified.
        if (InState(child, csDestroying) || dynamic_cast<TGraphicControl*>(child)) continue;
        if (auto* windowed = dynamic_cast<TWinControl*>(child)) {
            if (windowed->HandleAllocated() && windowed->Showing())
                SendAMessage(windowed->Handle(), SCMD_PARENTUPDATED, 0);
        } else {
            child->Perform(SM_SKINCMD, SkinCommand(SCMD_PARENTUPDATED), 0);
        }
    }
}

void SetParentUpdated(HWND window) {
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetWindowLongPtr(child, GWL_STYLE) & WS_CHILD) SendAMessage(child, SCMD_PARENTUPDATED, 0);
}

// ---- Colours and sections ----

TColor GetControlColor(TControl* control) {
    if (!control) return 0xFF00FF;
    // Perform works before a windowed control has a handle. The test wants exactly 1, since any
    // other reply means the control's own Color is used.
    if (control->Perform(SM_SKINCMD, SkinCommand(SCMD_ISSKINNED), 0) == 1)
        return ColorToRGB(static_cast<TColor>(control->Perform(SM_SKINCMD, SkinCommand(SCMD_GETBGCOLOR), 0xFF00FF)));
    return ColorToRGB(control->Color());
}

TColor GetControlColor(HWND window) {
    if (!window) return 0xFF00FF;
    return ColorToRGB(static_cast<TColor>(SendAMessage(window, SCMD_GETBGCOLOR, 0xFF00FF)));
}

void AddToAdapter(TWinControl* control) {
    if (!control) return;
    const TComponentState state = control->ComponentState();
    // A control in the designer or still being streamed in is not offered to the form.
    if (state.Contains(csDesigning) || state.Contains(csLoading)) return;
    if (TCustomForm* form = GetParentForm(control))
        SendAMessage(form->Handle(), SCMD_ADDTOADAPTER, reinterpret_cast<LPARAM>(control));
}

void TrySetSkinSection(TControl* control, const String& name) {
    if (!control) return;
    // The record lives on this stack frame, so a receiver may use the address only until Perform
    // returns.
    TvnSectionInfo info;
    info.SectionName = name;
    control->Perform(SM_SKINCMD, SkinCommand(SCMD_SETSECTION), reinterpret_cast<LPARAM>(&info));
}

HWND GetParentFormHandle(HWND window) {
    HWND top = window;
    // A window without a parent is returned unchanged, and a null window gives null.
    for (HWND parent = GetParent(top); parent; parent = GetParent(top)) top = parent;
    return top;
}

// ---- Control utilities ----

bool ControlIsReady(TControl* control) {
    if (!control) return false;
    // Only windowed controls need a handle; a graphic control goes straight on to the state tests.
    if (auto* windowed = dynamic_cast<TWinControl*>(control); windowed && !windowed->HandleAllocated()) return false;
    const TControlState controlState = control->ControlState();
    if (controlState.Contains(TControlStateItem::csCreating) || controlState.Contains(TControlStateItem::csReadingState))
        return false;
    const TComponentState state = control->ComponentState();
    if (state.Contains(csLoading) || state.Contains(csDestroying)) return false;
    return control->Parent() != nullptr;
}

TCustomForm* GetOwnerForm(TComponent* component) {
    // The search starts at the component itself, so a form is its own owner form.
    for (TComponent* c = component; c; c = c->Owner())
        if (auto* form = dynamic_cast<TCustomForm*>(c)) return form;
    return nullptr;
}

TCustomFrame* GetOwnerFrame(TComponent* component) {
    for (TComponent* c = component; c; c = c->Owner())
        if (auto* frame = dynamic_cast<TCustomFrame*>(c)) return frame;
    return nullptr;
}

void SetControlsEnabled(TWinControl* control, bool value) {
    if (!control) return;
    for (int i = 0; i < control->ControlCount(); ++i) {
        TControl* child = control->Controls(i);
        if (!dynamic_cast<TCustomPanel*>(child)) child->SetEnabled(value);
    }
}

void RepaintsControls(TWinControl* control, bool) {
    if (!control) return;
    for (int i = 0; i < control->ControlCount(); ++i) {
        TControl* child = control->Controls(i);
        if (ControlIsReady(child) && !dynamic_cast<TGraphicControl*>(child)) child->Invalidate();
    }
}

UINT GetStringFlags(TControl* control, TAlignment alignment) {
    // Indexed by TAlignment, whose order is left, right, centre. The DT_ values run differently
    // (DT_CENTER is 1, DT_RIGHT is 2), so a plain cast would swap the last two.
    static constexpr UINT AlignToInt[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    const UINT flags = AlignToInt[alignment] | DT_EXPANDTABS | DT_VCENTER;
    return control ? control->DrawTextBiDiModeFlags(flags) : flags;
}

bool LeftToRight(TControl* control, bool normal) {
    // The platform's locale is never a Middle-East one: every control reads left to right.
    constexpr bool middleEastLocale = false;
    const bool leftToRight = !(control && control->BiDiMode() != bdLeftToRight && middleEastLocale);
    return normal ? leftToRight : !leftToRight;
}

int GetCtrlRange(TWinControl* control, int direction) {
    if (!control || (direction != 0 && direction != 1)) return 0;
    // Starting from the control's full size and 0 makes a control without children come out as 0.
    // With a width of 200 and children spanning 10 to 60 and 50 to 120, smallest becomes 10,
    // largest 120 and the result 110. Hidden children count as well.
    int smallest = direction == 0 ? control->Width() : control->Height();
    int largest = 0;
    for (int i = 0; i < control->ControlCount(); ++i) {
        const TControl* child = control->Controls(i);
        const int low = direction == 0 ? child->Left() : child->Top();
        const int high = direction == 0 ? child->Left() + child->Width() : child->Top() + child->Height();
        smallest = std::min(smallest, low);
        largest = std::max(largest, high);
    }
    return largest > smallest ? largest - smallest : 0;
}

int GetAlignShift(TWinControl* control, TAlign align, bool includeGraphic) {
    if (!control) return 0;
    const bool vertical = align == alTop || align == alBottom;
    const bool horizontal = align == alLeft || align == alRight;
    if (!vertical && !horizontal) return 0;
    int shift = 0;
    for (int i = 0; i < control->ControlCount(); ++i) {
        const TControl* child = control->Controls(i);
        if (!child->Visible() || child->Align() != align) continue;
        if (!includeGraphic && !dynamic_cast<const TWinControl*>(child)) continue;
        // Aligned children stack along one axis, so their sizes add up: two visible alTop children
        // 20 and 30 high give 50.
        shift += vertical ? child->Height() : child->Width();
    }
    return shift;
}

TRect ACClientRect(HWND window) {
    RECT client{};
    RECT bounds{};
    GetClientRect(window, &client);
    GetWindowRect(window, &bounds);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // The client rectangle starts at (0, 0), so it is moved by the distance between the two screen
    // origins. A window at (100, 100) whose client begins at (108, 131) gives an offset of (8,
    // 31), which fits drawing on a window DC.
    return client.Offset(origin.X - bounds.Left, origin.Y - bounds.Top);
}

bool AllEditSelected(TCustomEdit* edit) {
    if (!edit) return false;
    DWORD start = 0;
    DWORD end = 0;
    SendMessage(edit->Handle(), kEditGetSelection, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The edit counts its selection in UTF-16 units while Text() is UTF-8: an accented letter may
    // take two bytes there but one unit here.
    const auto length = static_cast<DWORD>(Utf8ToUtf16(edit->Text()).size());
    // An empty edit counts as fully selected, since start, end and length are all 0.
    return end == length && end - start == length;
}

void vnMousePos(TPoint& point) { GetCursorPos(&point); }

// ---- The unit's start-up ----

namespace {
int vVclUtilsInitCount = 0;
}  // namespace

void vVclUtilsInitialization() {
    // Only the first call binds the library; later ones just raise the count, and each needs its
    // own finalization.
    if (vVclUtilsInitCount++ != 0) return;
    uxthemeLib = LoadLibraryA("UXTHEME");
    // The host's loader answers an error code of 32 or less instead of a handle.
    if (reinterpret_cast<std::uintptr_t>(uxthemeLib) <= 32) uxthemeLib = nullptr;
    if (uxthemeLib) Ac_SetWindowTheme = reinterpret_cast<TSetWindowThemeProc>(GetProcAddress(uxthemeLib, "SetWindowTheme"));
}

void vVclUtilsFinalization() {
    // The zero test keeps an unmatched call from driving the count negative. After two
    // initializations the first finalization only lowers the count to 1, and the second releases
    // everything.
    if (vVclUtilsInitCount == 0 || --vVclUtilsInitCount != 0) return;
    if (uxthemeLib) FreeLibrary(uxthemeLib);
    uxthemeLib = nullptr;
    // The address points into the library just released, so it must not outlive it.
    Ac_SetWindowTheme = nullptr;
    // The hide timer belongs to the application; a hide still running ends here.
    if (vnHideTimer) vnHideTimer->Free();
    // The timer's destructor clears this pointer as well, so a timer already freed by its owner
    // leaves null here and is not freed twice.
    vnHideTimer = nullptr;
}
