#pragma once
// The skinned system menu of a form as far as its caption needs it: which caption buttons are
// shown and which commands are allowed, read from the form's border style, border icons and
// window state each time the items are updated.
//
// Threads: the user-interface thread.

#include "platform/rtl/Classes.h"
#include "platform/win/WinUser.h"

class TCustomForm;
class TvSkinProvider;

class TvSystemMenu : public TComponent {
public:
    explicit TvSystemMenu(TvSkinProvider* provider);

    // The form whose buttons and commands are answered.
    TCustomForm* FormHost = nullptr;
    HWND Wnd = nullptr;

    // Reads the form again; `repaint` is kept for the callers that ask the caption to follow.
    void UpdateItems(bool repaint = false);
    // The item pictures follow the skin; nothing to renew without a drawn menu.
    void UpdateGlyphs() {}

    // Buttons shown: close with a system menu; minimize and maximize together (as the system shows
    // them) on a single or sizeable frame with either icon.
    bool VisibleClose = false;
    bool VisibleMax = false;
    bool VisibleMin = false;
    // Commands allowed in the current window state.
    bool EnabledMax = false;
    bool EnabledMin = false;
    bool EnabledRestore = false;

private:
    TvSkinProvider* provider_;
};
