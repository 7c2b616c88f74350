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

    // The items follow the queries below; the caption asks them each time it is drawn.
    void UpdateItems(bool repaint = false) { (void)repaint; }
    // The item pictures follow the skin; nothing to renew without a drawn menu.
    void UpdateGlyphs() {}

    // Buttons shown while the provider draws the system buttons itself: close when the window
    // menu has a close item; maximize and minimize by the border icons on a single or sizeable
    // frame (an iconic form and an MDI child always show them).
    bool VisibleClose() const;
    bool VisibleMax() const;
    bool VisibleMin() const;
    // Commands allowed in the current window state.
    bool EnabledMax() const;
    bool EnabledMin() const;
    bool EnabledRestore() const;

private:
    TCustomForm* form() const;
    TvSkinProvider* provider_;
};
