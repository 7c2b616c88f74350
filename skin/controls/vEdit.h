#pragma once
// The skinned single-line edit. Without an active skin it is the standard edit. With one, the
// native edit paints itself only while the control is active (focused or under the mouse); at all
// other times the control shows its 32-bit cache: the section's background and border image, the
// text (or the text hint) and the disabled look. The non-client border is always copied from
// that same cache.
//
// The paint cycle: every change of the look sets BackgroundDirty and repaints; the next paint of
// the client area or of the border renders the cache once and both copy from it. While painting
// is suspended (the control's own flag or a parent that answers SCMD_ISWAITING) the window is only
// validated; SCMD_PARENTUPDATED from the parent ends the wait.
//
// Threads: the user-interface thread.

#include "platform/vcl/StdCtrls.h"
#include "skin/engine/vBoundLabel.h"
#include "skin/engine/vCommonData.h"
#include "skin/graphics/vAlphaGraph.h"

// The caption label of an edit-like control follows its control: its place after a move or a
// size change, its visibility, its enabled state (kept enabled when the disabled look does not
// blend) and its reading direction.
void FollowBoundLabel(TControl* control, TvBoundLabel* boundLabel, TvDisabledKind disabledKind,
                      const TMessage& message);

// The text an edit shows for a password character: the character repeated once for each
// character of the text.
String PasswordText(const String& text, const String& mask);

class TvEdit : public TEdit {
public:
    explicit TvEdit(TComponent* owner);
    ~TvEdit() override;
    void AfterConstruction() override;

    TvCommonData* SkinData() const { return skinData_; }
    TvDisabledKind DisabledKind() const { return disabledKind_; }
    void SetDisabledKind(TvDisabledKind value);
    TvBoundLabel* BoundLabel() const { return boundLabel_; }

    // Renders the cache.
    virtual void PrepareCache();
    // Draws the text, or the text hint, into the cache.
    virtual void PaintText();
    // Keeps the child controls out of a window DC's clip region.
    virtual void ExcludeChildControls(HDC dc);
    // Shows the cache on the window; a zero DC means the window DC.
    void OurPaintHandler(HDC dc);
    // Copies the border strips from the cache onto the window DC.
    void PaintBorder();

    // Inset of the text inside a bordered edit, bevels included.
    int TextInset();
    // The width of the border PaintBorder copies.
    int BorderFrameWidth();
    // The frame a printed edit takes.
    int PrintFrameWidth();

protected:
    void Loaded() override;
    void WndProc(TMessage& message) override;
    void CreateParams(TCreateParams& params) override;

private:
    bool skinnedStage(TMessage& message);
    void print(TMessage& message);

    TvCommonData* skinData_;
    TvDisabledKind disabledKind_ = dkBlended;
    TvBoundLabel* boundLabel_;
};
