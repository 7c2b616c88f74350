// The X server's events, read and reduced.

#include "platform/win/Damage.h"
#include "platform/win/WindowManager.h"
// Its header includes Xlib's, whose macros (None, Bool) would clash with the window system's.
#include "platform/win/backend/x11/X11Events.h"

#include <optional>
#include <utility>

// After our own headers: Xlib defines macros (None, Bool) that would clash with them.
#include <X11/extensions/Xfixes.h>

namespace win {

namespace {

// Focus that only follows the pointer, or moves inside a window, is no activation.
bool withinOrPointer(const XFocusChangeEvent& focus) {
    return focus.detail == NotifyPointer || focus.detail == NotifyInferior;
}

// A focus event that moves the focus from one window to another, as a person or a program moves
// it: not one that stays inside or follows the pointer, nor a keyboard grab's start or end.
bool movesFocus(const XFocusChangeEvent& focus) {
    return !withinOrPointer(focus) && (focus.mode == NotifyNormal || focus.mode == NotifyWhileGrabbed);
}

// The server's time of an event that tells one.
Time timeOf(const XEvent& event) {
    switch (event.type) {
    case KeyPress:
    case KeyRelease: return event.xkey.time;
    case ButtonPress:
    case ButtonRelease: return event.xbutton.time;
    case MotionNotify: return event.xmotion.time;
    case EnterNotify:
    case LeaveNotify: return event.xcrossing.time;
    case PropertyNotify: return event.xproperty.time;
    default: return 0;
    }
}

} // namespace

bool isInput(int type) {
    return type == MotionNotify || type == ButtonPress || type == ButtonRelease || type == KeyPress ||
           type == KeyRelease;
}

X11EventReader::X11EventReader(const Parts& parts) : parts_(parts), root_(DefaultRootWindow(parts.display)) {}

void X11EventReader::take(std::deque<Incoming>& events) {
    Display* display = parts_.display;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // The input method sees every event first: it keeps the keys of a compose sequence and
        // talks to its server through events of its own.
        if (XFilterEvent(&event, 0)) continue;
        if (event.type == MappingNotify) {
            // Key symbols of the key codes changed (another layout; xdotool typing a symbol that
            // the layout lacks).
            XRefreshKeyboardMapping(&event.xmapping);
            continue;
        }
        // The root's children, whoever's, are followed before anything takes the event.
        if (const ::Window raised = parts_.rootStack->take(event))
            noticeRaised(raised, events);
        else if (event.type == MapNotify && event.xmap.event == root_ && !parts_.windows->byFrame.count(event.xmap.window))
            parts_.restacker->otherMoved();
        if (parts_.manager->takeManagerChange(event)) {
            Incoming in;
            in.type = managerChangedEvent;
            events.push_back(in);
            continue;
        }
        Time stamp = 0;
        if (parts_.serverTime->take(event, stamp)) {
            Incoming in;
            in.type = timeStampEvent;
            in.time = stamp;
            events.push_back(in);
            continue;
        }
        if (event.xany.window == root_ &&
            (event.type == FocusIn || event.type == FocusOut || event.type == PropertyNotify)) {
            takeRootEvent(event, events);
            continue;
        }
        if ((event.type == FocusIn || event.type == FocusOut) && event.xany.window == parts_.manager->focusHolder()) {
            takeHeldFocus(event, events);
            continue;
        }
        if (parts_.fixesEventBase >= 0 && event.type == parts_.fixesEventBase + XFixesSelectionNotify) {
            if (reinterpret_cast<const XFixesSelectionNotifyEvent&>(event).selection == parts_.compositorSelection) {
                Incoming in;
                in.type = compositorChangedEvent;
                events.push_back(in);
            }
            continue;
        }
        if (takeTrayEvent(event, events)) continue;
        const HWND hwnd = parts_.windows->windowOf(event.xany.window);
        if (!hwnd) continue;
        // A window the program keeps off the screen takes no keys or clicks, whoever showed it
        // meanwhile; the releases of those pressed before it went still count.
        if ((event.type == KeyPress || event.type == ButtonPress) && !parts_.windows->takenForShown(hwnd)) continue;
        Incoming in;
        in.type = event.type;
        in.hwnd = hwnd;
        in.time = timeOf(event);
        // The operator's input to the program, in its menus' grabs too (reported to the menu).
        if (event.type == KeyPress || event.type == KeyRelease || event.type == ButtonPress ||
            event.type == ButtonRelease)
            parts_.focus->inputAt(in.time);
        if (event.type == ButtonPress) in.pressedWithFocus = parts_.focus->holds(hwnd);
        if (reduce(event, in, events)) events.push_back(in);
    }
    // The window manager kept the focus for us while a window of ours was shown to take it back;
    // with every one of them hidden or an icon since, the program has been left.
    if (parts_.focus->holdLapsed()) {
        focusLostToAnother();
        Incoming in;
        in.type = holdLapsedEvent;
        events.push_back(in);
    }
}

// Events of the root window itself: the focus going to nobody or to the pointer's window, or
// coming back from there; another program made active while a menu is open.
void X11EventReader::takeRootEvent(const XEvent& event, std::deque<Incoming>& events) {
    switch (event.type) {
    case FocusIn:
    case FocusOut: {
        const int detail = event.xfocus.detail;
        // The focus went to the root itself (from a child), to the pointer or to nobody, or left
        // them.
        if (detail == NotifyPointerRoot || detail == NotifyDetailNone || detail == NotifyInferior)
            parts_.focus->idle(event.type == FocusIn);
        break;
    }
    case PropertyNotify: {
        X11MenuGrab& menuGrab = *parts_.menuGrab;
        if (event.xproperty.atom != parts_.manager->activeWindowProperty() || !menuGrab.grabbed()) break;
        const ::Window active = parts_.manager->activeWindow();
        if (!menuGrab.newlyActive(active) || parts_.windows->ours(active)) break;
        Incoming in;
        in.type = othersActiveEvent;
        events.push_back(in);
        break;
    }
    default: break;
    }
}

// The focus leaving the window manager's hold, which took it from one of ours: when it goes to
// another program (or nobody) rather than back to us, that is the loss the program is told.
void X11EventReader::takeHeldFocus(const XEvent& event, std::deque<Incoming>& events) {
    if (event.type != FocusOut || !movesFocus(event.xfocus) || !parts_.focus->held()) return;
    if (parts_.windows->ours(nextFocusTaker())) return;
    Incoming in;
    in.type = FocusOut;
    in.hwnd = parts_.focus->focused();
    focusLostToAnother();
    if (const Shown* shown = parts_.windows->find(in.hwnd); shown && shown->input) XUnsetICFocus(shown->input);
    events.push_back(in);
}

// The keys held now are released in the program that has the focus, whose releases never come
// here.
void X11EventReader::focusLostToAnother() {
    pressedKeys_.fill(0);
    parts_.focus->lost();
}

// The tray's events, and the mouse on its icons as input of our own.
bool X11EventReader::takeTrayEvent(const XEvent& event, std::deque<Incoming>& events) {
    std::optional<X11Tray::Mouse> mouse;
    const X11Tray::Event taken = parts_.tray->takeEvent(event, mouse);
    switch (taken) {
    case X11Tray::Event::Other: return false;
    case X11Tray::Event::TrayAppeared:
    case X11Tray::Event::TrayGone: {
        Incoming in;
        in.type = taken == X11Tray::Event::TrayAppeared ? trayAppearedEvent : trayGoneEvent;
        events.push_back(in);
        return true;
    }
    case X11Tray::Event::Taken: break;
    }
    if (!mouse) return true;
    Incoming in;
    in.type = trayMouseEvent;
    in.time = timeOf(event);
    if (mouse->message != WM_MOUSEMOVE) parts_.focus->inputAt(in.time);
    in.hwnd = mouse->owner;
    in.trayId = mouse->id;
    in.trayCallback = mouse->callbackMessage;
    in.trayMouse = mouse->message;
    // Only the latest position of a run of moves matters.
    const Incoming* last = events.empty() ? nullptr : &events.back();
    if (in.trayMouse == WM_MOUSEMOVE && last && last->type == trayMouseEvent && last->trayMouse == WM_MOUSEMOVE &&
        last->hwnd == in.hwnd && last->trayId == in.trayId)
        events.pop_back();
    events.push_back(in);
    return true;
}

bool X11EventReader::reduce(const XEvent& event, Incoming& in, std::deque<Incoming>& events) {
    X11Windows& windows = *parts_.windows;
    switch (event.type) {
    case ReparentNotify: {
        // The window manager framed it, or gave it back to the root.
        Shown* shown = windows.find(in.hwnd);
        if (!shown || event.xreparent.window != shown->xwindow) return false;
        windows.byFrame.erase(shown->frame);
        const ::Window holder =
            event.xreparent.parent == root_ ? shown->xwindow : parts_.manager->rootChildHolding(shown->xwindow);
        shown->frame = holder ? holder : shown->xwindow;
        windows.byFrame[shown->frame] = in.hwnd;
        if (event.xreparent.parent == root_) return false;
        in.type = framedEvent;
        return true;
    }
    case LeaveNotify:
        // Leaving for a child X window is no leave; leaving for the desktop or another program
        // lets mouse tracking see the pointer go.
        if (event.xcrossing.mode != NotifyNormal || event.xcrossing.detail == NotifyInferior) return false;
        in.type = MotionNotify;
        in.point = POINT{event.xcrossing.x_root, event.xcrossing.y_root};
        return true;
    case MotionNotify:
        in.point = POINT{event.xmotion.x_root, event.xmotion.y_root};
        // Only the latest position of a run of motions matters.
        if (!events.empty() && events.back().type == MotionNotify) events.pop_back();
        return true;
    case ButtonPress:
    case ButtonRelease:
        in.point = POINT{event.xbutton.x_root, event.xbutton.y_root};
        in.button = event.xbutton.button;
        return true;
    case KeyPress:
    case KeyRelease: return reduceKey(event, in);
    case Expose:
    case GraphicsExpose:
        // The server lost what it showed there (or could not copy it): sent whole again.
        noteWholeWindow(win::windowOf(in.hwnd));
        parts_.dirty->insert(in.hwnd);
        return false;
    case ConfigureNotify: {
        Shown* shown = windows.find(in.hwnd);
        if (!shown || shown->overrideRedirect || shown->iconic) return false;
        if (event.xconfigure.serial < shown->configureSerial) return false;
        int x = event.xconfigure.x;
        int y = event.xconfigure.y;
        if (!event.xconfigure.send_event) {
            ::Window child;
            XTranslateCoordinates(parts_.display, shown->xwindow, root_, 0, 0, &x, &y, &child);
        }
        // The window takes the place when the event is handled, from the display's record
        // (which a later event read in the same go may have moved on).
        const RECT place = Bounds(x, y, event.xconfigure.width, event.xconfigure.height);
        if (place == shown->rect) return false;
        shown->rect = place;
        return true;
    }
    case ClientMessage:
        if (parts_.manager->isIconifyRequest(event.xclient)) {
            // Sent to the root for a window manager (the root's substructure events bring it
            // here too); with none running, the program minimises the window itself.
            if (parts_.manager->present()) return false;
            in.type = iconifiedEvent;
            return true;
        }
        if (!parts_.manager->isDeleteRequest(event.xclient)) return false;
        in.deleteRequest = true;
        return true;
    case PropertyNotify:
    case UnmapNotify:
    case MapNotify: return reduceState(event, in);
    case FocusIn:
    case FocusOut: return reduceFocus(event, in);
    default: return false;
    }
}

bool X11EventReader::reduceKey(const XEvent& event, Incoming& in) {
    in.scanCode = event.xkey.keycode & 0xFF;
    in.held = HeldModifiers{(event.xkey.state & ShiftMask) != 0, (event.xkey.state & ControlMask) != 0,
                            (event.xkey.state & Mod1Mask) != 0};
    int& pressedAs = pressedKeys_[in.scanCode];
    if (event.type == KeyRelease) {
        // Released as the key it was pressed as, whatever the modifiers did meanwhile.
        in.virtualKey = std::exchange(pressedAs, 0);
        return in.virtualKey != 0;
    }
    XKeyEvent press = event.xkey;
    KeySym typed = 0;
    XLookupString(&press, nullptr, 0, &typed, nullptr);
    in.virtualKey = virtualKeyOfEvent(press, typed);
    const Shown* shown = parts_.windows->find(in.hwnd);
    in.text = parts_.keyboard->textOf(shown ? shown->input : nullptr, press);
    // A key that has no virtual key of its own but typed a character carries it alone.
    if (!in.virtualKey && !in.text.empty()) in.virtualKey = VK_PACKET;
    if (!in.virtualKey) return false;
    pressedAs = in.virtualKey;
    return true;
}

// The window manager's word on a window: its _NET_WM_STATE changed, it made the window an icon
// (WM_STATE) or brought it back. WM_STATE is read when its change is taken, by which time a quick
// restore may have set it back to normal and both changes read alike: the window manager unmaps
// its icon and maps it again to restore it, and those events keep their order.
bool X11EventReader::reduceState(const XEvent& event, Incoming& in) {
    Shown* shown = parts_.windows->find(in.hwnd);
    // Shown by the server, once the window manager has framed and mapped it.
    if (shown && (event.type == MapNotify || event.type == UnmapNotify) && event.xany.window == shown->xwindow) {
        shown->viewable = event.type == MapNotify;
        shown->hiddenByManager = event.type == UnmapNotify && shown->mapped && !shown->iconic;
    }
    switch (event.type) {
    case PropertyNotify: {
        if (event.xproperty.atom == parts_.manager->managerStateProperty()) {
            in.type = managerStateEvent;
            return true;
        }
        if (event.xproperty.atom != parts_.manager->stateProperty()) return false;
        // A report that comes after we withdrew the window (the icon the window manager made of
        // it just before) is stale: the window is neither shown nor an icon.
        if (!shown || !shown->mapped) return false;
        const long state = parts_.manager->stateOf(shown->xwindow);
        if (state != wmNormalState && state != wmIconicState) return false;
        const bool iconicNow = state == wmIconicState;
        if (iconicNow) shown->managerToldIcon = true;
        if (iconicNow == shown->managerIconic) return false;
        shown->managerIconic = iconicNow;
        // What we asked for is done; anything else is the window manager's own doing (its task
        // bar, a key of its own), which the window hears of as a command.
        if (iconicNow == shown->iconic) return false;
        if (iconicNow) shown->iconic = true;
        else shown->managerUnmapped = false;  // the map that follows is told already
        shown->iconicUnanswered = iconicNow;
        in.type = iconicNow ? iconifiedEvent : deiconifiedEvent;
        return true;
    }
    case UnmapNotify:
        if (shown && shown->iconic && event.xunmap.serial >= shown->iconifySerial) shown->managerUnmapped = true;
        return false;
    case MapNotify:
        if (shown && !shown->mapped && event.xmap.window == shown->xwindow) {
            // We never mapped it, or withdrew it since: another program did (wmctrl -a maps a
            // window by its id), or it is our own late map's echo. Either way it goes again.
            in.type = mappedByAnotherEvent;
            return true;
        }
        if (!shown || !shown->iconic || event.xmap.window != shown->xwindow) return false;
        // A window shown straight as an icon was never unmapped by the manager. When it is
        // restored before the program read the icon's state, both changes of WM_STATE read
        // normal and tell nothing: this map is a restore when the manager tells it normal by now.
        if (!shown->managerUnmapped &&
            (shown->managerToldIcon || parts_.manager->stateOf(shown->xwindow) != wmNormalState))
            return false;
        shown->managerUnmapped = false;
        shown->managerIconic = false;
        shown->iconicUnanswered = false;
        in.type = deiconifiedEvent;
        return true;
    default: return false;
    }
}

bool X11EventReader::reduceFocus(const XEvent& event, Incoming& in) {
    // Our own grab for a menu is no other program's.
    if (event.type == FocusOut && parts_.menuGrab->ownGrab(event.xfocus)) return false;
    if (event.type == FocusOut && event.xfocus.mode == NotifyGrab && !withinOrPointer(event.xfocus)) {
        // Another program (the window manager's switcher or window menu) took the keyboard: the
        // keys held now are released there, and their releases that come here later belong to no
        // press of ours.
        pressedKeys_.fill(0);
        in.keyboardGrabbed = true;
        return true;
    }
    if (!movesFocus(event.xfocus)) return false;
    Shown* shown = parts_.windows->find(in.hwnd);
    if (event.type == FocusOut) {
        // Moved to another of our windows, which the server tells with it (see nextFocusTaker);
        // unless it is this one again, which means it went to another program and came back
        // before we looked.
        const ::Window next = nextFocusTaker();
        if (parts_.windows->ours(next) && next != event.xfocus.window) return false;
        if (next && next == parts_.manager->focusHolder()) {
            // The window manager holds it while it decides where it goes (one of ours went away,
            // and it gives the focus to the next in its order): no other program has it yet.
            // Where it goes from there is told by takeHeldFocus.
            if (parts_.focus->holdIsOurs(next)) {
                parts_.focus->heldByManager();
                return false;
            }
            // With nothing of ours shown, it keeps the focus: the program has been left.
            focusLostToAnother();
        } else {
            // A window we took off the screen (a dialog closed) leaves the focus to the display,
            // which hands it to the window's parent: no other program took it.
            in.withdrawn = shown && !shown->mapped;
            if (!in.withdrawn) focusLostToAnother();
        }
    } else {
        // The display gave the focus to a window that the program keeps off the screen (mapped
        // by another program a moment before it is withdrawn again): no activation of ours.
        if (!shown || !shown->mapped) return false;
        in.fromOutside = parts_.focus->gained(in.hwnd);
    }
    if (shown && shown->input) {
        if (event.type == FocusIn)
            XSetICFocus(shown->input);
        else
            XUnsetICFocus(shown->input);
    }
    return true;
}

// A child of the root went up: one of our frames that the window manager raised is told to the
// user-interface thread, which brings the family along; another program's framed window makes
// the next raise of ours one to answer again.
void X11EventReader::noticeRaised(::Window raised, std::deque<Incoming>& events) {
    const auto ours = parts_.windows->byFrame.find(raised);
    if (ours == parts_.windows->byFrame.end()) {
        const int level = parts_.rootStack->levelOf(raised);
        if (level >= 0 && !parts_.rootStack->children()[static_cast<std::size_t>(level)].overrideRedirect)
            parts_.restacker->otherMoved();
        return;
    }
    const Shown* shown = parts_.windows->find(ours->second);
    if (!shown || shown->overrideRedirect || !parts_.manager->present()) return;
    Incoming in;
    in.type = managerRaisedEvent;
    in.hwnd = ours->second;
    events.push_back(in);
}

// The window that the next focus move queued for us gives the focus to; 0 when the next move
// takes it from a window, or none is queued. Nothing is taken off the queue. The server makes a
// focus change's FocusOut and FocusIn together but may send them apart, and the FocusOut may be
// read before its FocusIn has come: when no move is queued after it, a round trip brings the
// rest, since the server answers only after what it sent before.
::Window X11EventReader::nextFocusTaker() {
    struct Look {
        bool seen = false;
        ::Window taker = 0;
    } look;
    const auto nextFocusMove = [](Display*, XEvent* queued, XPointer argument) -> Bool {
        auto& look = *reinterpret_cast<Look*>(argument);
        const bool focusMove = (queued->type == FocusIn || queued->type == FocusOut) && movesFocus(queued->xfocus);
        if (focusMove && !look.seen) {
            look.seen = true;
            if (queued->type == FocusIn) look.taker = queued->xfocus.window;
        }
        return False;
    };
    XEvent unused;
    XCheckIfEvent(parts_.display, &unused, nextFocusMove, reinterpret_cast<XPointer>(&look));
    if (!look.seen) {
        XSync(parts_.display, False);
        XCheckIfEvent(parts_.display, &unused, nextFocusMove, reinterpret_cast<XPointer>(&look));
    }
    return look.taker;
}

} // namespace win
