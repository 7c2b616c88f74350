#pragma once
// The skinned speed button: a windowless button painted on its parent. Without an active skin it
// paints as the host speed button plus its tool-button styles (a drop-down arrow part, separator,
// divider); with one it renders into its cache bitmap (parent's background, section, caption,
// glyph, disabled look) and copies the cache to the parent's canvas.
//
// Having no window, it keeps its own cross-fade (a TvAnimTimer whose frames it shows itself), tells
// the skin manager that it is the hot graphic control, and paints the siblings that overlap it
// into its picture. The combo edit's button, the page control's tab close button and the spin
// edits' repeat button are built on it and override its virtual layout and state operations.
//
// Threads: the user-interface thread.

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "skin/controls/vButtonGlyphs.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"

class TvAnimTimer;

// True while a speed button's drop-down menu is shown; a second one does not open meanwhile.
extern bool DropDownLock;

class TvSpeedButton : public TSpeedButton, public TvGlyphButton, public TvGlyphProperties {
public:
    explicit TvSpeedButton(TComponent* owner);
    ~TvSpeedButton() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;
    void GetBtnGlyphInfo(TvBtnGlyphInfo& info) override;

    TvCtrlSkinData* SkinData() const { return skinData_; }
    TvnAnimatEvents AnimatEvents{aeGlobalDef};
    TBmpPaintEvent OnPaint;

    TToolButtonStyle ButtonStyle() const { return buttonStyle_; }
    // Switching to or from tbsDropDown (not while loading) widens or narrows the button by the
    // arrow part's 16 pixels.
    void SetButtonStyle(TToolButtonStyle value);
    TvDisabledKind DisabledKind() const { return disabledKind_; }
    void SetDisabledKind(TvDisabledKind value);
    TPopupMenu* DropdownMenu() const { return dropdownMenu_; }
    void SetDropdownMenu(TPopupMenu* value);
    bool Reflected() const { return reflected_; }
    void SetReflected(bool value);

    // 0 for a negative Margin, else Margin + 3.
    int GenMargin() const;
    // 16 for tbsDropDown, else 0.
    int ArrowWidth() const;
    bool GlowingAllowed() const;
    bool ImagesInUse() const;
    bool MenuDropped() const { return menuDropped_; }
    TvAnimTimer* FadeTimer() const { return fadeTimer_; }

    // Renders when needed and copies the cache (or the fade's frame) to the parent, without
    // invalidating anything.
    void GraphRepaint();
    void StopGraphFade();
    void Invalidate() override;

    // Layout and state, overridden by the buttons built on this one.
    virtual int CurrentState();
    virtual TRect CaptionRect();
    virtual TRect ImgRect();
    virtual TSize TextRectSize();
    virtual int GlyphWidth();
    virtual int GlyphHeight();
    virtual void PrepareCache();

protected:
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void WndProc(TMessage& message) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void ActionChange(TObject* sender, bool checkDefaults) override;

    // A picture change waits for an update to end; the caption's alignment only repaints.
    void GlyphPropertyChanged(Change change) override;
    virtual void DoDrawText(TRect& r, UINT flags);
    virtual void DrawCaption();
    virtual void DrawGlyph();
    // Unskinned painting, with the frame when asked.
    virtual void StdPaint(bool drawFrame = true);

    // The look of the button as it paints itself, drawn on DC with the button's place at P:
    // for a button whose cache a container paints but that has no skin section of its own.
    void PaintPlainAt(HDC dc, TPoint p);
    void GraphChangePaint(bool clicked, bool allowAnimation);
    void StartGraphFade(bool clicked);
    void PaintSiblings(HDC dc);
    void Ac_CMMouseEnter();
    void Ac_CMMouseLeave();

private:
    int maxTextWidth();
    void changed(bool checkUpdate = false);
    void imageListChange(TObject*);
    void glyphChanged(TObject* sender);
    void copyToParent(TBitmap* bitmap);
    void paintDropDownPart(TCanvas* canvas, const TRect& part, bool pressed);
    void renderMainPart(int state);
    void dropDown();
    bool skinnedStage(TMessage& message);
    void hostProcedure(TMessage& message);

    TvCtrlSkinData* skinData_;
    TvAnimTimer* fadeTimer_ = nullptr;
    TNotifyEvent previousGlyphChange_;
    bool menuDropped_ = false;
    int lastNumGlyphs_ = 1;
    int lastSpacing_ = 4;
    bool lastDown_ = false;
    TButtonLayout lastLayout_ = blGlyphLeft;

    TToolButtonStyle buttonStyle_ = tbsButton;
    TvDisabledKind disabledKind_ = dkBlended;
    TPopupMenu* dropdownMenu_ = nullptr;
    bool reflected_ = false;
};

// A speed button a few pixels narrower than high, with a switch its users may read.
class TvTimerSpeedButton : public TvSpeedButton {
public:
    explicit TvTimerSpeedButton(TComponent* owner);
    bool AllowTimer = true;
};
