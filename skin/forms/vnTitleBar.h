#pragma once
// The title bar component: a collection of items (buttons, drop-down menu buttons, tabs, spacers
// and information fields) that the form's skin provider lays out on its skinned caption beside
// the system buttons, paints, hit-tests (codes 2000 + index) and works with the mouse. The items
// size themselves from their picture and caption, place themselves inside the caption band the
// provider hands over, and fade between their normal, hot and pressed looks in a layered window
// of their own; a hot item may show a hint.
//
// Every change of the component or its items reaches the caption as one skin command to the form
// (the provider then rebuilds and repaints its caption); nothing is sent while the form loads.
//
// Threads: the user-interface thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnFormAnimations.h"

class TvTitleBar;
class TvnTitleBarItem;
class TvnItemAnimation;

// The horizontal group of an item; the centred groups are centred between the band's left end
// and the caption's right limit, or in the room the left and right groups leave.
enum class TvnItemAlignment { taLeftJustify, taRightJustify, taCenter, taCenterInSpace };
enum TvnBtnStyle { bsButton, bsMenu, bsTab, bsSpacing, bsInfo };

// The provider's painter of one item: (item, rectangle, bitmap, unused flag).
using TvnPaintItemProc = std::function<void(TvnTitleBarItem* item, TRect r, TBitmap* bitmap, bool flag)>;

// The skin binding of one item, made by the provider when it takes a skin.
class TvnItemSkinData : public TObject {
public:
    int ItemSectionIndex = -1;
    String ItemSection;
    int ItemBorderIndex = -1;
};

// The font of an item's caption: the system's caption font, or parts of `Font` where the
// switches say so; and the caption's glow.
class TvnFontData : public TPersistent {
public:
    explicit TvnFontData(HWND notifyWnd);
    ~TvnFontData() override;

    TFont* Font() const { return font_.get(); }
    void SetFont(TFont* value) { font_->Assign(value); }
    TColor GlowColor() const { return glowColor_; }
    void SetGlowColor(TColor value);
    int GlowSize() const { return glowSize_; }
    void SetGlowSize(int value);
    // 0 UseSysColor, 1 UseSysFontName, 2 UseSysGlowing, 3 UseSysSize, 4 UseSysStyle.
    bool GetBool(int index) const;
    void SetBool(int index, bool value);
    bool UseSysColor() const { return GetBool(0); }
    bool UseSysFontName() const { return GetBool(1); }
    bool UseSysGlowing() const { return GetBool(2); }
    bool UseSysSize() const { return GetBool(3); }
    bool UseSysStyle() const { return GetBool(4); }
    // Tells the form that the caption must be rebuilt.
    void Invalidate();

    HWND NotifyWnd = nullptr;
    // The font the caption is measured and written with (UpdateSize makes it).
    TFont* UsedFont() const { return usedFont_.get(); }
    // The caption's glow picture, kept by the painter until the font data goes.
    TBitmap* GlowMask = nullptr;

private:
    std::unique_ptr<TFont> font_;
    bool useSysColor_ = true, useSysSize_ = true, useSysStyle_ = true, useSysFontName_ = true, useSysGlowing_ = true;
    int glowSize_ = 0;
    TColor glowColor_ = 0x808080;
    std::unique_ptr<TFont> usedFont_;
};

class TvnTitleItems : public TOwnedCollection {
public:
    explicit TvnTitleItems(TvTitleBar* owner);
    TvnTitleBarItem* Items(int index) const;
    void SetItem(int index, TvnTitleBarItem* value);
    TvnTitleBarItem* Add();
    TvnTitleBarItem* Insert(int index);
    TvTitleBar* Owner() const { return owner_; }

private:
    TvTitleBar* owner_;
};

class TvnTitleBarItem : public TCollectionItem {
public:
    explicit TvnTitleBarItem(TCollection* collection);
    ~TvnTitleBarItem() override;
    void AssignTo(TPersistent* dest) override;
    String DisplayName() const override { return name_; }

    // ---- Published ----
    TvnItemAlignment Alignment() const { return alignment_; }
    void SetAlignment(TvnItemAlignment value);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    const String& Caption() const { return caption_; }
    void SetCaption(const String& value);
    TPopupMenu* DropdownMenu = nullptr;
    bool Down() const { return down_; }
    void SetDown(bool value);
    bool Enabled = true;
    TvnFontData* FontData() const { return fontData_.get(); }
    TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* value);
    int Height() const { return height_; }
    void SetHeight(int value);
    String Hint;
    // 0 disabled, 1 normal, 2 hot, 3 pressed.
    int GetImageIndex(int index) const;
    void SetImageIndex(int index, int value);
    int DisabledImageIndex() const { return GetImageIndex(0); }
    int ImageIndex() const { return GetImageIndex(1); }
    int HotImageIndex() const { return GetImageIndex(2); }
    int PressedImageIndex() const { return GetImageIndex(3); }
    const String& Name() const { return name_; }
    void SetName(const String& value) { name_ = value; }
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int value);
    bool ShowHint = false;
    const String& SkinSection() const { return skinSection_; }
    void SetSkinSection(const String& value);
    int Spacing() const { return spacing_; }
    void SetSpacing(int value);
    TvnBtnStyle Style() const { return style_; }
    void SetStyle(TvnBtnStyle value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    int Width() const { return width_; }
    void SetWidth(int value);
    TNotifyEvent OnClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

    // Tabs of one group exclude each other.
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value);

    // ---- What the provider and the fade read and write ----
    TvTitleBar* TitleBar() const;
    TCustomForm* TitleBarForm() const;
    // 2 for a tab that is down or an item whose drop-down shows; otherwise the stored state.
    int GetState() const;
    void SetState(int value);
    int IntXMargin() const { return style_ == bsMenu ? 4 : 0; }
    // Tells the form; with `resize` an auto-sized item measures itself again first.
    void Invalidate(bool resize);
    void Changed();
    void DoClick();
    void DoMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void DoMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void UpdateSize();
    // Frees the running fade (its window goes with it).
    void FreeAnimation();

    TvnPaintItemProc PaintProc;
    bool DropdownOpen = false;
    TNotifyEvent OnItemChange;
    int ContentWidth = 0, ContentHeight = 0;
    int FState = 0;
    bool MouseIsDown = false;
    std::unique_ptr<THintWindow, TvFreeObject> HintWnd;
    // The item's rectangle in the form image (CalcSizes).
    TRect ItemRect;
    std::unique_ptr<TvnItemSkinData> ItemSkinData;
    TvnItemAnimation* Animation = nullptr;
    // The window whose top-left ItemRect is relative to when the item was last animated; nil: the form.
    TForm* OriginForm = nullptr;

private:
    void setInt(int& field, int value, bool resize);
    String name_;
    std::unique_ptr<TBitmap> glyph_;
    bool visible_ = true;
    String caption_;
    int groupIndex_ = 0;
    int numGlyphs_ = 1;
    int imageIndex_ = -1, hotImageIndex_ = -1, disabledImageIndex_ = -1, pressedImageIndex_ = -1;
    TvnBtnStyle style_ = bsButton;
    TvnItemAlignment alignment_ = TvnItemAlignment::taLeftJustify;
    int height_ = 18;
    int width_ = 22;
    bool autoSize_ = true;
    int spacing_ = 4;
    std::unique_ptr<TvnFontData> fontData_;
    String skinSection_;
    bool down_ = false;
};

class TvTitleBar : public TComponent {
public:
    // The owner must be a form (EAbort otherwise).
    explicit TvTitleBar(TComponent* owner);
    ~TvTitleBar() override;
    void Loaded() override;

    // ---- Published ----
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    TvnTitleItems* Items() const { return items_; }
    // The given collection becomes the held one; the title bar frees the one it holds.
    void SetItems(TvnTitleItems* value);
    int ItemsMargin() const { return itemsMargin_; }
    void SetItemsMargin(int value) { itemsMargin_ = value; }
    int ItemsSpacing() const { return itemsSpacing_; }
    void SetItemsSpacing(int value) { itemsSpacing_ = value; }
    bool ShowCaption() const { return showCaption_; }
    void SetShowCaption(bool value);

    // Tells the form that the caption must be rebuilt.
    void Invalidate();
    // Items are painted by the provider.
    void PaintItem(int, const TRect&, TBitmap*) {}
    // Places the visible items inside ItemsArea (after the provider set CenterY, ItemsArea and
    // RightLimit).
    void CalcSizes();

    TForm* OwnerForm() const { return ownerForm_; }
    int WidthLeft = 0, WidthRight = 0, WidthCenter = 0, WidthInSpace = 0;
    int CenterY = 0;
    TRect ItemsArea;
    int RightLimit = 0;
    // The drop-down button picture: three frames side by side (normal, hot, pressed).
    TBitmap* MenuBtnImage() const { return menuBtnImage_.get(); }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TForm* ownerForm_ = nullptr;
    TvnTitleItems* items_ = nullptr;
    int itemsSpacing_ = 0;
    int itemsMargin_ = 3;
    TCustomImageList* images_ = nullptr;
    bool showCaption_ = false;
    std::unique_ptr<TBitmap> menuBtnImage_;
};

// The fade of one item between its looks: a layered window over the item shows the image of the
// new state (painted by the item's PaintProc) at a rising or falling alpha, one step each 12 ms;
// a pressed look cross-fades over the previous window. Owned by the title bar's form.
class TvnItemAnimation : public TvnSBAnimation {
public:
    explicit TvnItemAnimation(TComponent* owner);
    ~TvnItemAnimation() override;

    void StartAnimation(int state, bool up) override;
    void CheckMouseLeave() override;
    TRect GetFormBounds() const override;
    void MakeImg() override;
    // The layered window is anchored above OriginForm (or the form).
    HWND AnchorWindow() const override;

    TvnTitleBarItem* Item = nullptr;
    // The previous state's window, kept under the new one during a cross-fade.
    TForm* OldFadeForm = nullptr;

protected:
    void FadedIn() override;

private:
    void freeOld();
};

// Starts or retargets the fade of one item; `form` is the window ItemRect is relative to (the
// extended border window) or nil for the form. `state` is not used: the item's state decides.
void StartItemAnimation(TvnTitleBarItem* item, int state, int steps, bool up, TForm* form);
// The item's hint below and right of the mouse, kept inside the work area; and its removal.
void ShowHintWnd(TvnTitleBarItem* item);
void HideHintWnd(TvnTitleBarItem* item);

// ---- Pixel and font routines ----
// Inverts the alpha of every pixel but the key 0x00FF00FF and premultiplies its colour.
void PrepareMenuBtn(TBitmap* bitmap);
// The system's caption font (0 when the query fails) and its height value.
HFONT CaptionFont();
int CaptionFontHeight();
// The text's size in the font on a screen device context; 0 x 0 when that fails.
TSize TextSize(TFont* font, const String& text);
// Nine-slice copy without alpha: the corners pixel by pixel without the key 0x00FF00FF, edges and
// centre stretched. Margins hold the left, top, right and bottom border sizes.
void PaintItemNoAlpha(TBitmap* dst, TBitmap* src, const TRect& dstRect, const TRect& srcRect, const TRect& margins);
// Exchanges the lowest and the third byte of a colour.
constexpr std::uint32_t SwapRB(std::uint32_t color) {
    return (color & 0xFF00FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu);
}
void FillOpaque(TBitmap* bitmap, const TRect& r, TColor color);
void SetAlphaRect(TBitmap* bitmap, const TRect& r, std::uint8_t alpha, bool skipKey);
