#pragma once
// How a top-level window's X window lets what lies beneath show through: the shape of its window
// region, and for a layered window its constant alpha, per-pixel alpha or colour key, blended by
// a running compositor or, without one, cut to the pixels it shows at all (X Shape) with its
// constant alpha told as the window's opacity.
//
// Threads: under the backend's display lock, on the user-interface thread.

#include <cstdint>
#include <vector>

#include "platform/win/backend/x11/X11Present.h"
#include "platform/win/backend/x11/X11Windows.h"

namespace win {

struct Window;
struct LayeredLook;

// A layered window shows nothing until it has been given its picture or its attributes.
bool showable(const Window* window);

class X11Look {
public:
    explicit X11Look(Display* display);

    // The window's region as the X window's shape.
    void reshape(Window* window, Shown& shown);
    // What presenting the window's whole picture needs done to it first, for the window's look
    // now (its opacity told on the way); empty when the picture goes as it is.
    X11Presenter::WholeAdapter adapterFor(Window* window, Shown& shown);

private:
    void cutTransparent(Window* window, Shown& shown, const LayeredLook& look,
                        const std::vector<std::uint32_t>& pixels, int width, int height);
    void uncut(Window* window, Shown& shown);
    void tellOpacity(Shown& shown, const LayeredLook& look);

    Display* display_;
    bool hasShape_ = false;
    bool hasInputShape_ = false;  // shapes that take input apart from the drawn one (version 1.1)
    Atom windowOpacity_ = 0;
};

} // namespace win
