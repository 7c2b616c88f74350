#pragma once
// Skinned menus. With an active skin the skin manager paints the application's pop-up menus, the
// sub-menus of main menus and the menu line of skinned forms itself: its one TvSkinableMenus
// object puts its own handlers into the items' OnAdvancedDrawItem and OnMeasureItem events (never
// over the application's handlers), measures every item, builds one background picture per open
// menu level (kept in a cache keyed by the level's first item), gives the pop-up window a region
// and a border from the skin, and draws each item into a 32-bit picture of its own over that
// background before copying it to the menu in one piece.
//
// Threads: the user-interface thread, inside the menu loop's measuring and drawing.

#include <vector>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"
#include "skin/engine/vConst.h"

class TvSkinManager;
class TvSkinableMenus;

enum TvMenuItemType { smCaption, smDivider, smNormal, smTopLine };

using TvMenuManagerDrawItemEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State, TvMenuItemType ItemType)>;

// What the manager's OnGetPopupItemData may change before an item is measured or drawn.
struct TvnMenuItemData {
    TFont* Font = nullptr;
};

// One open menu level's background.
struct TvnMenuInfo {
    TMenuItem* FirstItem = nullptr;  // the cache key
    TBitmap* Bmp = nullptr;          // owned by the cache
    HWND Wnd = nullptr;              // the pop-up window it was built for
    bool HaveExtraLine = false;
};

// The manager's menu settings (its published MenuSupport).
class TvnMenuSupport : public TPersistent {
public:
    TvnMenuSupport();
    ~TvnMenuSupport() override;

    std::uint8_t AlphaBlend = 255;
    String IcoLineSkin;  // the section behind the glyph column
    bool UseExtraLine = false;
    int ExtraLineWidth = 32;
    TFont* ExtraLineFont() const { return extraLineFont_; }
    void SetExtraLineFont(TFont* value) { extraLineFont_->Assign(value); }

private:
    TFont* extraLineFont_;
};

// The handlers this object installs; an event holding one of them (for this object) is hooked.
struct TvnMenuDrawHandler {
    TvSkinableMenus* Owner;
    bool LineItem;
    void operator()(TObject* sender, TCanvas* canvas, TRect r, TOwnerDrawState state) const;
};
struct TvnMenuMeasureHandler {
    TvSkinableMenus* Owner;
    bool LineItem;
    void operator()(TObject* sender, TCanvas* canvas, int& width, int& height) const;
};

class TvSkinableMenus : public TPersistent {
public:
    explicit TvSkinableMenus(TvSkinManager* owner);
    ~TvSkinableMenus() override;

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value) { if (value != alignment_) alignment_ = value; }
    int BevelWidth = 0;
    int BorderWidth = 3;
    TFont* CaptionFont() const { return captionFont_; }
    void SetCaptionFont(TFont* value) { captionFont_->Assign(value); }
    // -1: read from the skin at the next use.
    int SkinBorderWidth = -1;
    int Margin = 2;
    int Spacing = 8;
    TvMenuManagerDrawItemEvent OnDrawItem;

    TvSkinManager* Owner() const { return owner_; }
    void clearOwner() { owner_ = nullptr; }
    bool Active() const { return active_; }
    void SetActive(bool value);
    void UpdateMenus();
    void InitItems(bool value);
    void HookItem(TMenuItem* item, bool value);
    void HookPopupMenu(TPopupMenu* menu, bool value);
    void InitItem(TMenuItem* item, bool value);
    void InitMenuLine(TMainMenu* menu, bool value);

    // The handlers.
    virtual void vAdvancedDrawItem(TObject* sender, TCanvas* canvas, TRect r, TOwnerDrawState state);
    virtual void vAdvancedDrawLineItem(TObject* sender, TCanvas* canvas, TRect r, TOwnerDrawState state);
    void vMeasureItem(TObject* sender, TCanvas* canvas, int& width, int& height);
    void vMeasureLineItem(TObject* sender, TCanvas* canvas, int& width, int& height);

    // Measures.
    int GetItemHeight(TCanvas* canvas, TMenuItem* item);
    int GetItemWidth(TCanvas* canvas, TMenuItem* item, const TvnMenuInfo& info);
    int ParentHeight(TCanvas* canvas, TMenuItem* item);
    int ParentWidth(TCanvas* canvas, TMenuItem* item);
    int ExtraWidth(const TvnMenuInfo& info) const;
    int GetSkinBorderWidth();

    // The background cache and the pop-up window's border.
    void GetMenuInfo(TMenuItem* item, int width, TvnMenuInfo& info, HWND window, int height);
    void PrepareMenuBG(TMenuItem* firstItem, int width, HWND window, int height);
    void DrawWndBorder(HWND window, TBitmap* bitmap);
    void ClearCache();
    void DeleteUnusedBmps() { ClearCache(); }

    void PaintDivider(TCanvas* canvas, const TRect& r, const TvnMenuInfo& info, TBitmap* background, TMenuItem* item);
    void PaintCaption(TCanvas* canvas, const TRect& r, const TvnMenuInfo& info, TBitmap* background, TMenuItem* item);

    // Small tests.
    TSize GlyphSize(TMenuItem* item, bool bitmapOnly) const;
    static bool Breaked(TMenuItem* item);
    static bool IsDivText(TMenuItem* item);
    static bool IsTopLine(TMenuItem* item);
    static bool IsPopupItem(TMenuItem* item);
    static TMenuItem* GetFirstItem(TMenuItem* item);
    static bool LastItem(TMenuItem*) { return false; }
    static bool IsOpened(TMenuItem*) { return false; }
    int CursorMarginH() const { return BorderWidth; }
    int CursorMarginV() const { return 0; }
    TRect ItemRect(TMenuItem* item, TRect r) const;
    static bool ChildIconPresent();

    // True when the event holds this object's handler.
    bool holdsDrawHandler(const TAdvancedMenuDrawItemEvent& event, bool lineItem) const;
    bool holdsMeasureHandler(const TMenuMeasureItemEvent& event, bool lineItem) const;

    // Rectangles cut out of the pop-up window's region (transparent border corners).
    std::vector<TRect> ClipRects;

private:
    bool skinnedPopups() const;
    bool designing() const;
    void hookPopupItem(TMenuItem* item, bool value);
    void hookTree(TMenuItem* item, bool value);
    void initComponent(TComponent* component, bool value);
    void evaluateExtraLine(TMenuItem* firstItem, bool& visible);
    void chooseFont(TFont* font, TMenuItem* item, bool withCharset, bool bold) const;
    // The skin's drawing of one pop-up item, with the canvas locked.
    void drawPopupItem(TMenuItem* item, TCanvas* canvas, const TRect& r, TOwnerDrawState state);

    TAlignment alignment_ = taLeftJustify;
    TFont* captionFont_;
    bool active_ = false;
    TvSkinManager* owner_;
    bool borderDrawing_ = false;
};

// ---- Shared state of the unit -------------------------------------------------------------------
extern std::vector<TvnMenuInfo> MenuInfoArray;
extern bool vnCanHookMenu;
extern TFont* CustomMenuFont;
class TvSkinProvider;
extern TvSkinProvider* MDISkinProvider;

// The unit's shut-down: the cache freed and the extra-line texts cleared.
void vSkinMenusFinalization();
