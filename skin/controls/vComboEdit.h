#pragma once
// The combo edit: a skinned masked edit with a small button inside its right edge and an optional
// popup window that the button (or the click key, Alt+Down) opens below or above the edit. The
// button is a speed button of the edit's own that paints its glyph over the edit's cache; the
// glyph comes from the edit's glyph mode: an image list chosen by the user, or one of the
// built-in glyphs (vnResImgList, made at the skin manager unit's start-up). The numeric edits
// build on it and use the popup for their calculator.
//
// Threads: the user-interface thread.

#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "skin/controls/vMaskEdit.h"
#include "skin/controls/vSpeedButton.h"

class TvCustomComboEdit;

// Where the glyph of a combo edit's button comes from, and the button's blend, grey look and hint.
class TvGlyphMode : public TPersistent {
public:
    explicit TvGlyphMode(TControl* ownerControl);

    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    int ImageIndexHot() const { return imageIndexHot_; }
    void SetImageIndexHot(int value);
    int ImageIndexPressed() const { return imageIndexPressed_; }
    void SetImageIndexPressed(int value);
    // Kept in the button; 0 and false while the button is not ready.
    int Blend() const;
    void SetBlend(int value);
    bool Grayed() const;
    void SetGrayed(bool value);
    String Hint() const;
    void SetHint(const String& value);

    // The button takes the glyph's width (plus 2) and frame count.
    void Invalidate();
    // Pictures side by side in the list in use: its width divided by its height when that divides
    // evenly, else 1.
    int ImageCount() const;
    // One picture's width (0 for a currency edit, whose button never shows); its height.
    int Width() const;
    int Height() const;

    TControl* OwnerControl;
    TvSpeedButton* Button = nullptr;

private:
    // The user's list when it holds ImageIndex, else the built-in one.
    TCustomImageList* listInUse() const;
    bool buttonReady() const;

    TCustomImageList* images_ = nullptr;
    int imageIndex_ = -1;
    int imageIndexHot_ = -1;
    int imageIndexPressed_ = -1;
};

// The button inside a combo edit: it shows the edit's own background and its glyph, no section.
class TvEditButton : public TvSpeedButton {
public:
    explicit TvEditButton(TComponent* owner);

    int GlyphWidth() override;
    int GlyphHeight() override;
    void PrepareCache() override;
    // Gives the button the glyph of its state for the time it paints, and takes it back.
    void BeginInitGlyph();
    void EndInitGlyph();
    // Onto a DC at P: the cache when the edit is skinned, else the standard look.
    void PaintTo(HDC dc, TPoint p);

    TvCustomComboEdit* OwnerEdit;

protected:
    void Paint() override;

};

class TvCustomComboEdit : public TvMaskEdit {
public:
    explicit TvCustomComboEdit(TComponent* owner);
    ~TvCustomComboEdit() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    TvEditButton* Button() const { return button_; }
    TvGlyphMode* GlyphMode() const { return glyphMode_; }
    TShortCut ClickKey() const { return clickKey_; }
    void SetClickKey(TShortCut value) { clickKey_ = value; }
    virtual bool GetReadOnly() const { return readOnly_; }
    virtual void SetReadOnly(bool value);
    bool ReadOnly() const { return GetReadOnly(); }
    bool DirectInput() const { return directInput_; }
    void SetDirectInput(bool value);
    TPopupWindowAlign PopupAlign() const { return popupAlign_; }
    void SetPopupAlign(TPopupWindowAlign value) { popupAlign_ = value; }
    int PopupWidth() const { return popupWidth_; }
    void SetPopupWidth(int value) { popupWidth_ = value; }
    int PopupHeight() const { return popupHeight_; }
    void SetPopupHeight(int value) { popupHeight_ = value; }
    bool ShowButton() const { return showButton_; }
    void SetShowButton(bool value);
    int DefaultGlyphIndex() const { return defaultGlyphIndex_; }
    // The popup form; not owned here.
    TCustomForm* PopupWindow() const { return popupWindow_; }
    void SetPopupWindow(TCustomForm* value) { popupWindow_ = value; }
    TNotifyEvent OnButtonClick;

    // The popup exists and is visible.
    bool GetDroppedDown() const;
    virtual void PopupWindowShow();
    virtual void PopupWindowClose();
    virtual void SelectAll();
    virtual void ButtonClick();
    // The button's OnClick: ButtonClick unless read-only.
    void EditButtonClick();
    void DoClick() { EditButtonClick(); }
    // The button inset on the window DC: 2 for a bordered edit with Ctl3D, else 0.
    int ButtonInset();

    void Invalidate() override;
    void SetEditRect() override;
    void PaintBorder(HDC dc) override;
    void PaintText() override;
    void OurPaintHandler(HDC dc) override;
    bool IsActive() override;

protected:
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void WndProc(TMessage& message) override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Change() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

    int defaultGlyphIndex_ = -1;

private:
    void printSkinned(TMessage& message);
    bool ownsSender(TControl* sender) const;

    TvEditButton* button_ = nullptr;
    TvGlyphMode* glyphMode_ = nullptr;
    TShortCut clickKey_ = 32808;  // Alt+Down
    bool readOnly_ = false;
    bool directInput_ = true;
    TPopupWindowAlign popupAlign_ = pwaRight;
    int popupWidth_ = 197;
    int popupHeight_ = 166;
    bool showButton_ = true;
    TCustomForm* popupWindow_ = nullptr;
};

class TvComboEdit : public TvCustomComboEdit {
public:
    explicit TvComboEdit(TComponent* owner);
};
