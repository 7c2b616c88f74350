/*
 * Records window messages by putting a procedure of its own in their path: MessageSpy swaps one
 * into an existing window, SpyWindowClass registers one with a class. Both add the message to a
 * MessageLog first, then offer it to the optional handler, and pass it on only if that gives no
 * answer. A test reads the log through filters that work on a copy from records(), and compares
 * sequences with sameMessages, which names the numbers through messageName. The log is held by
 * reference, so it must outlive the spies.
 */
#include "tests/support/MessageSpy.h"

#include <map>
#include <sstream>

#include "platform/win/Gdi.h"
#include "platform/win/Menu.h"
#include "platform/win/ObjectInstance.h"
#include "platform/win/WinCtrls.h"

namespace testing_support {

namespace {

// Only messages() leaves these out. They are still recorded, so a test of painting can find
// WM_PAINT through messagesAmong or count.
const std::set<UINT>& noise() {
    static const std::set<UINT> ignored{WM_GETICON, WM_SETCURSOR, WM_NCHITTEST, WM_GETTEXT, WM_GETTEXTLENGTH,
                                        WM_GETMINMAXINFO, WM_NCPAINT, WM_ERASEBKGND, WM_PAINT, WM_CTLCOLORSTATIC};
    return ignored;
}

} // namespace

// A number missing from the table comes back in hexadecimal, 4660 as 0x1234, so a failure report
// still identifies the message.
std::string messageName(UINT message) {
    static const std::map<UINT, const char*> names{
        {WM_NULL, "WM_NULL"}, {WM_CREATE, "WM_CREATE"}, {WM_DESTROY, "WM_DESTROY"}, {WM_MOVE, "WM_MOVE"},
        {WM_SIZE, "WM_SIZE"}, {WM_ACTIVATE, "WM_ACTIVATE"}, {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_KILLFOCUS, "WM_KILLFOCUS"}, {WM_ENABLE, "WM_ENABLE"}, {WM_SETREDRAW, "WM_SETREDRAW"},
        {WM_SETTEXT, "WM_SETTEXT"}, {WM_PAINT, "WM_PAINT"}, {WM_CLOSE, "WM_CLOSE"}, {WM_ERASEBKGND, "WM_ERASEBKGND"},
        {WM_SHOWWINDOW, "WM_SHOWWINDOW"}, {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"}, {WM_CANCELMODE, "WM_CANCELMODE"},
        {WM_SETCURSOR, "WM_SETCURSOR"}, {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"}, {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
        {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"}, {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
        {WM_STYLECHANGING, "WM_STYLECHANGING"}, {WM_STYLECHANGED, "WM_STYLECHANGED"}, {WM_NCCREATE, "WM_NCCREATE"},
        {WM_NCDESTROY, "WM_NCDESTROY"}, {WM_NCCALCSIZE, "WM_NCCALCSIZE"}, {WM_NCHITTEST, "WM_NCHITTEST"},
        {WM_NCPAINT, "WM_NCPAINT"}, {WM_NCACTIVATE, "WM_NCACTIVATE"}, {WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"},
        {WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"}, {WM_NCLBUTTONUP, "WM_NCLBUTTONUP"}, {WM_KEYDOWN, "WM_KEYDOWN"},
        {WM_KEYUP, "WM_KEYUP"}, {WM_CHAR, "WM_CHAR"}, {WM_SYSCOMMAND, "WM_SYSCOMMAND"}, {WM_TIMER, "WM_TIMER"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"}, {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"}, {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"}, {WM_RBUTTONUP, "WM_RBUTTONUP"},
        {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"}, {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"}, {WM_SIZING, "WM_SIZING"},
        {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"}, {WM_MOVING, "WM_MOVING"}, {WM_ENTERSIZEMOVE, "WM_ENTERSIZEMOVE"},
        {WM_EXITSIZEMOVE, "WM_EXITSIZEMOVE"}, {WM_MOUSELEAVE, "WM_MOUSELEAVE"}, {WM_NCMOUSELEAVE, "WM_NCMOUSELEAVE"},
        {WM_PRINT, "WM_PRINT"}, {WM_PRINTCLIENT, "WM_PRINTCLIENT"}, {WM_CONTEXTMENU, "WM_CONTEXTMENU"},
        {WM_COMMAND, "WM_COMMAND"}, {WM_NOTIFY, "WM_NOTIFY"}, {WM_DRAWITEM, "WM_DRAWITEM"},
        {WM_MEASUREITEM, "WM_MEASUREITEM"}, {WM_GETDLGCODE, "WM_GETDLGCODE"}, {WM_NEXTDLGCTL, "WM_NEXTDLGCTL"},
        {WM_INITDIALOG, "WM_INITDIALOG"}, {WM_CTLCOLORBTN, "WM_CTLCOLORBTN"}, {WM_CTLCOLOREDIT, "WM_CTLCOLOREDIT"},
        {WM_CTLCOLORLISTBOX, "WM_CTLCOLORLISTBOX"}, {WM_CTLCOLORSTATIC, "WM_CTLCOLORSTATIC"},
        {WM_CTLCOLORDLG, "WM_CTLCOLORDLG"}, {WM_HSCROLL, "WM_HSCROLL"}, {WM_VSCROLL, "WM_VSCROLL"},
        {WM_CUT, "WM_CUT"}, {WM_COPY, "WM_COPY"}, {WM_PASTE, "WM_PASTE"}, {WM_CLEAR, "WM_CLEAR"}, {WM_UNDO, "WM_UNDO"},
        {BM_GETCHECK, "BM_GETCHECK"}, {BM_SETCHECK, "BM_SETCHECK"}, {BM_GETSTATE, "BM_GETSTATE"},
        {BM_SETSTATE, "BM_SETSTATE"}, {BM_SETSTYLE, "BM_SETSTYLE"}, {BM_CLICK, "BM_CLICK"},
        {EM_GETSEL, "EM_GETSEL"}, {EM_SETSEL, "EM_SETSEL"}, {EM_REPLACESEL, "EM_REPLACESEL"},
        {EM_SCROLLCARET, "EM_SCROLLCARET"}, {CB_SHOWDROPDOWN, "CB_SHOWDROPDOWN"}, {CB_SETCURSEL, "CB_SETCURSEL"},
        {LB_SETCURSEL, "LB_SETCURSEL"}, {LBM_STARTTRACK, "LBM_STARTTRACK"}, {LBM_ENDTRACK, "LBM_ENDTRACK"},
        {DM_GETDEFID, "DM_GETDEFID"}, {DM_SETDEFID, "DM_SETDEFID"},
        {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"}, {WM_SYSKEYUP, "WM_SYSKEYUP"}, {WM_SYSCHAR, "WM_SYSCHAR"},
        {WM_INITMENU, "WM_INITMENU"}, {WM_INITMENUPOPUP, "WM_INITMENUPOPUP"}, {WM_UNINITMENUPOPUP, "WM_UNINITMENUPOPUP"},
        {WM_MENUSELECT, "WM_MENUSELECT"}, {WM_MENUCHAR, "WM_MENUCHAR"}, {WM_ENTERMENULOOP, "WM_ENTERMENULOOP"},
        {WM_EXITMENULOOP, "WM_EXITMENULOOP"}};
    auto found = names.find(message);
    if (found != names.end()) return found->second;
    std::ostringstream out;
    out << "0x" << std::hex << message;
    return out.str();
}

void MessageLog::add(const MessageRecord& record) {
    std::lock_guard lock(mutex_);
    records_.push_back(record);
}

void MessageLog::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

// Returns a copy taken under the lock, so the filters below walk it without holding the mutex
// while other threads go on adding. They must not lock the mutex before calling this, since
// std::mutex is not recursive.
std::vector<MessageRecord> MessageLog::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<UINT> MessageLog::messages(HWND hwnd) const {
    std::vector<UINT> out;
    for (const MessageRecord& r : records())
        if ((!hwnd || r.hwnd == hwnd) && !noise().count(r.message)) out.push_back(r.message);
    return out;
}

// Keeps repeats and arrival order; `wanted` only selects, and the order of the set has no effect
// on the result.
std::vector<UINT> MessageLog::messagesAmong(const std::set<UINT>& wanted, HWND hwnd) const {
    std::vector<UINT> out;
    for (const MessageRecord& r : records())
        if ((!hwnd || r.hwnd == hwnd) && wanted.count(r.message)) out.push_back(r.message);
    return out;
}

int MessageLog::count(UINT message, HWND hwnd) const {
    int n = 0;
    for (const MessageRecord& r : records())
        if ((!hwnd || r.hwnd == hwnd) && r.message == message) ++n;
    return n;
}

// A null `hwnd` is no wildcard here, unlike in the filters above: the window has to match exactly.
// Each WM_CHAR adds one char32_t taken from its wParam.
std::u32string MessageLog::typedInto(HWND hwnd) const {
    std::u32string typed;
    for (const MessageRecord& r : records())
        if (r.hwnd == hwnd && r.message == WM_CHAR) typed.push_back(static_cast<char32_t>(r.wParam));
    return typed;
}

std::string MessageLog::describe() const {
    std::ostringstream out;
    for (const MessageRecord& r : records())
        out << r.hwnd << ' ' << messageName(r.message) << " w=" << r.wParam << " l=" << r.lParam << '\n';
    return out.str();
}

::testing::AssertionResult sameMessages(const std::vector<UINT>& actual, const std::vector<UINT>& expected) {
    // Order and repeats count: the same messages in another order fail.
    if (actual == expected) return ::testing::AssertionSuccess();
    std::ostringstream out;
    out << "\n  actual:  ";
    for (UINT m : actual) out << messageName(m) << ' ';
    out << "\n  expected: ";
    for (UINT m : expected) out << messageName(m) << ' ';
    return ::testing::AssertionFailure() << out.str();
}

MessageSpy::MessageSpy(HWND hwnd, MessageLog& log, SpyHandler handler)
    : hwnd_(hwnd), log_(log), handler_(std::move(handler)) {
    // The procedure reads previous_ through `this` at each call instead of capturing its value,
    // which is known only once SetWindowLongPtr below has returned.
    procedure_ = win::MakeObjectInstance([this](HWND h, UINT m, WPARAM w, LPARAM l) {
        // Logged before the handler runs, so a message that the handler keeps from the window is
        // in the log all the same.
        log_.add({h, m, w, l});
        if (handler_)
            if (const std::optional<LRESULT> answer = handler_(h, m, w, l)) return *answer;
        return CallWindowProc(previous_, h, m, w, l);
    });
    previous_ = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure_)));
}

MessageSpy::~MessageSpy() {
    if (IsWindow(hwnd_) && reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd_, GWLP_WNDPROC)) != procedure_) {
        // Another procedure was installed above this one and still calls it: stay as a plain
        // pass-through to what was below until the window goes.
        const WNDPROC self = procedure_;
        const WNDPROC below = previous_;
        // Captures copies, not `this`, because the spy's members are gone when the replacement
        // runs. Logging and the handler stop here.
        win::ReplaceObjectInstanceTarget(self, [self, below](HWND h, UINT m, WPARAM w, LPARAM l) {
            const LRESULT result = CallWindowProc(below, h, m, w, l);
            // WM_NCDESTROY is the last message a window gets, so the instance is given up then.
            // The result is already in a local, and nothing captured is read after this call.
            if (m == WM_NCDESTROY) win::FreeObjectInstance(self);
            return result;
        });
        return;
    }
    // With the spy still on top, the old procedure goes back before the instance is freed, or the
    // window would be left calling a freed one. A window already destroyed has nothing to restore.
    if (IsWindow(hwnd_)) SetWindowLongPtr(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    win::FreeObjectInstance(procedure_);
}

SpyWindowClass::SpyWindowClass(MessageLog& log, std::string name, UINT style) : log_(log), name_(std::move(name)) {
    // The procedure calls handle() through `this`, so windows of this class must be destroyed
    // before this object.
    procedure_ = win::MakeObjectInstance([this](HWND h, UINT m, WPARAM w, LPARAM l) { return handle(h, m, w, l); });
    WNDCLASS windowClass;
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure_;
    windowClass.lpszClassName = name_.c_str();
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClass(&windowClass);
}

SpyWindowClass::~SpyWindowClass() {
    // The class refers to the procedure, so it is unregistered before the procedure is freed.
    UnregisterClass(name_.c_str(), nullptr);
    win::FreeObjectInstance(procedure_);
}

// Bounds become a position and a size: left 10, top 20, right 110, bottom 70 give a window of 100
// by 50 at (10, 20). Creation itself sends messages, so a handler meant to see them has to be set
// before this call.
HWND SpyWindowClass::create(DWORD style, RECT bounds, HWND parent, DWORD exStyle, const char* text) {
    return CreateWindowEx(exStyle, name_.c_str(), text, style, bounds.Left, bounds.Top, bounds.Width(), bounds.Height(),
                          parent, nullptr, nullptr, nullptr);
}

// The returned handler asks `colourOf` again at each paint, so a changed colour shows at the next
// repaint. It owns the function it was given.
SpyHandler solidPainter(std::function<COLORREF(HWND)> colourOf) {
    return [colourOf = std::move(colourOf)](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT paint;
        // BeginPaint also validates the update region; without it the window would still count as
        // needing paint and WM_PAINT would keep coming.
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        HBRUSH brush = CreateSolidBrush(colourOf(hwnd));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &paint);
        return 0;
    };
}

LRESULT SpyWindowClass::handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    log_.add({hwnd, message, wParam, lParam});
    if (handler_) {
        // A result of 0 is an answer too, as solidPainter gives for WM_PAINT; only std::nullopt
        // lets the message go on to DefWindowProc.
        if (std::optional<LRESULT> answer = handler_(hwnd, message, wParam, lParam)) return *answer;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace testing_support
