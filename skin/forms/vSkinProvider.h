#pragma once
// The form skinner as the skin engine sees it: the provider class that a skinned form's common
// data names as its owner, and the desktop-composition test. The form skinning itself (frames,
// title bars, borders, animations) is not here yet: a provider only links its form and its skin
// data.
//
// Threads: the user-interface thread.

#include <cstdint>

#include "platform/rtl/Classes.h"

class TCustomForm;
class TvCommonData;

// The form skinner of one form, owned by the form it serves.
class TvSkinProvider : public TComponent {
public:
    explicit TvSkinProvider(TComponent* owner);
    ~TvSkinProvider() override;

    // The form the provider skins (its owner when that is a form).
    TCustomForm* Form = nullptr;
    // The skinned form's common data: its cache holds the whole form image.
    TvCommonData* SkinData() const { return skinData_; }

    // State bits the engine reads and writes: 0x200 the form image is hidden for an animation,
    // 0x1000 a picture was taken for a skin-change animation, 0x10000 locked by LockForms.
    std::uint32_t Flags = 0;
    // No painting while a skin change is applied.
    bool PaintingLocked = false;
    // The provider draws the form's frame and caption.
    bool DrawNonClientArea = true;
    // The form may be shown and hidden with animations; Animating is set while one runs.
    bool AllowAnimation = true;
    bool Animating = false;
    // Runs after a show animation put the form in the overlay's place.
    TNotifyEvent OnAfterAnimation;

    // Renders the whole form into the cache of SkinData: the cache takes the form's size. Without
    // the form skinner's frames the picture is the form's own background.
    void PaintAll();

private:
    TvCommonData* skinData_;
};

// True when the system's major version is 6 or later and the desktop window manager reports
// composition on; false when its library or function is missing.
bool AeroIsEnabled();
