#pragma once
// The skinned page control and its pages.
//
// TvPageControl is the class library's page control with tab kinds (a normal tab selects its
// page, a button tab fires its sheet's OnClickBtn, a menu tab drops the sheet's TabMenu), close
// buttons on normal tabs, hot tracking with enter and leave events, a bold active caption,
// captions turned by 90 degrees, a veto on page changes and selectable tabs of disabled pages.
// Without a skin it paints its tabs and card itself (the classic look); with one it composes the
// card and the tab strip from the skin in its cache, its pages take their background from that
// cache, a page change can be animated, and the host's tab scroller is taken over by a skinned
// up-down adapter.
//
// Every tab is drawn into a bitmap of its own size and then copied, so that a tab never bleeds
// into its neighbours; the active tab is drawn enlarged, over its neighbours.
//
// Threads: the user-interface thread.

#include <functional>
#include <memory>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "skin/controls/vLifeMark.h"
#include "skin/controls/vSpeedButton.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"

class TvnSpinWnd;
class TvPageControl;
class TvTabSheet;

enum TvnTabType { ttButton, ttMenu, ttTab };
enum TvnCloseAction { vnaHide, vnaFree };

using TvnCloseBtnClick =
    std::function<void(TComponent* Sender, int TabIndex, bool& CanClose, TvnCloseAction& Action)>;
using TvnTabChangingEvent = std::function<void(TObject* Sender, TvTabSheet* NewPage, bool& AllowChange)>;
using TvnTabMouseEvent = std::function<void(TComponent* Sender, int TabIndex)>;

// The layout of one tab's content, in the coordinates of the rectangle it was made for; an
// empty rectangle is (0, 0, 0, 0).
struct TvnTabData {
    TRect ImageRect;
    TRect CaptionRect;
    TRect CloseBtnRect;
    TRect ArrowRect;
    TRect FocusArea;
    int TextWidth = 0;
    int TextHeight = 0;
    int TextX = 0;  // where a turned caption is written
    int TextY = 0;
    int ArrowDirection = 0;  // 4 pointing right (turned captions), 8 pointing down
};

// Gives the canvas its font turned by `angle` tenths of a degree (-2700 reads upward, -900
// downward; "MS Sans Serif" becomes "Arial"; bold only when `keepBold` and the font is bold) and
// returns a copy of the font it had, for the caller to assign back.
std::unique_ptr<TFont> CreateRotatedFont(TCanvas* canvas, int angle, bool keepBold = true);
// The classic close button: white, a coloured inside for the state, a white cross.
void DrawStdCloseBtn(HDC dc, const TRect& r, int state);
// Frees the sheet after moving it one place down; a sheet at page index 0 is left alone.
void DeletePage(TvTabSheet* sheet);

// The section choice of a sheet.
class TvTabSkinData : public TPersistent {
public:
    bool CustomColor() const { return customColor_; }
    void SetCustomColor(bool value) { customColor_ = value; }
    bool CustomFont() const { return customFont_; }
    void SetCustomFont(bool value) { customFont_ = value; }
    const String& SkinSection() const { return skinSection_; }
    void SetSkinSection(const String& value) { skinSection_ = value; }

private:
    bool customColor_ = false;
    bool customFont_ = false;
    String skinSection_;
};

// A page of a TvPageControl. It owns no skin data: while its page control is skinned it answers
// the skin commands of its children for it and shows the page control's cache as background.
class TvTabSheet : public TTabSheet {
public:
    explicit TvTabSheet(TComponent* owner);
    ~TvTabSheet() override;

    TvPageControl* PageControl() const;
    const String& ButtonSkin() const { return buttonSkin_; }
    void SetButtonSkin(const String& value);
    TvnTabType TabType() const { return tabType_; }
    void SetTabType(TvnTabType value);
    TPopupMenu* TabMenu() const { return tabMenu_; }
    void SetTabMenu(TPopupMenu* value);
    const String& TabSkin() const { return tabSkin_; }
    void SetTabSkin(const String& value);
    TvTabSkinData* SkinData() const { return skinData_; }
    bool UseCloseBtn() const { return useCloseBtn_; }
    void SetUseCloseBtn(bool value);
    TNotifyEvent OnClickBtn;

protected:
    void CreateParams(TCreateParams& params) override;
    void WndProc(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    bool skinCommand(TMessage& message, TvCommonData* p);
    void WMEraseBkGnd(TMessage& message);
    void WMNCPaint(TMessage& message);

    String buttonSkin_;
    TvnTabType tabType_ = ttTab;
    TPopupMenu* tabMenu_ = nullptr;
    String tabSkin_;
    TvTabSkinData* skinData_;
    bool useCloseBtn_ = true;
};

// A close button as a control of its own: a flat speed button with a bold red "X" whose click
// handler is meant to be the page control's CloseClick. The library itself makes none.
class TvTabBtn : public TvSpeedButton {
public:
    explicit TvTabBtn(TComponent* owner);
    void UpdateGlyph();
    // The page it closes.
    TvTabSheet* TabSheet = nullptr;

protected:
    // Visual styles are off on this platform: the speed button's own painting.
    void Paint() override;
};

class TvPageControl : public TPageControl {
    friend class TvTabSheet;

public:
    explicit TvPageControl(TComponent* owner);
    ~TvPageControl() override;
    void AfterConstruction() override;

    TvCommonData* SkinData() const { return skinData_; }
    TvTabSheet* Pages(int index) const;
    TvTabSheet* ActivePage() const;
    void SetActivePage(TvTabSheet* sheet);
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    // A tab of a button or menu page is never selected this way.
    void SetTabIndex(int value) override;

    // ---- Published ----
    TvnAnimatEvents AnimatEvents{aeGlobalDef};
    bool AccessibleDisabledPages() const { return accessibleDisabledPages_; }
    void SetAccessibleDisabledPages(bool value) { accessibleDisabledPages_ = value; }
    bool ActiveIsBold() const { return activeIsBold_; }
    void SetActiveIsBold(bool value);
    const String& CloseBtnSkin() const { return closeBtnSkin_; }
    void SetCloseBtnSkin(const String& value);
    bool RotateCaptions() const { return rotateCaptions_; }
    void SetRotateCaptions(bool value);
    bool ShowCloseBtns() const { return showCloseBtns_; }
    void SetShowCloseBtns(bool value);
    bool ShowFocus() const { return showFocus_; }
    void SetShowFocus(bool value);
    int TabPadding() const { return tabPadding_; }
    void SetTabPadding(int value);
    TvnCloseBtnClick OnCloseBtnClick;
    TvnTabChangingEvent OnPageChanging;
    TvnTabMouseEvent OnTabMouseEnter;
    TvnTabMouseEvent OnTabMouseLeave;

    // ---- Public ----
    bool ShowUpDown() const { return showUpDown_; }
    void SetShowUpDown(bool value);
    int HoveredBtnIndex() const { return hoveredBtnIndex_; }
    void SetHoveredBtnIndex(int value) { hoveredBtnIndex_ = value; }
    int PressedBtnIndex() const { return pressedBtnIndex_; }
    int CurItem() const { return curItem_; }
    void SetCurItem(int value) { curItem_ = value; }
    int DroppedTab() const { return droppedTab_; }
    TvnSpinWnd* SpinAdapter() const { return spinAdapter_; }
    int BtnSkinIndex() const { return btnSkinIndex_; }
    int BtnWidth() const { return btnWidth_; }
    int BtnHeight() const { return btnHeight_; }

    // ---- Geometry ----
    TRect PageRect();
    TRect TabsRect();
    TRect SkinTabRect(int tabIndex, bool enlarged);
    // The page whose tab holds the point; -1 for none.
    int GetTabUnderMouse(const TPoint& p);
    int VisibleTabsCount() const;
    int PageIndexFromTabIndex(int tabIndex) const;
    bool IsSpecialTab(int pageIndex, bool menuOnly = false) const;
    TvTabSheet* CheckActiveTab(int pageIndex) const;
    bool CanSelectPage(TvTabSheet* sheet);

    // ---- Painting ----
    void AcPaint(TMessage& message);
    void RepaintTabs(HDC dc, int pageIndex);
    void RepaintTab(int pageIndex, int state, HDC dc);
    void StdPaint(TMessage& message);
    void DrawSkinTabs();
    void DrawSkinTab(int pageIndex, int state, HDC dc);
    void DrawStdTabs(HDC dc);
    void DrawStdTab(int pageIndex, int state, HDC dc);
    void InitTabContentData(TCanvas* canvas, TvTabSheet* sheet, TvnTabData& data, bool special, int state, TRect r);
    virtual void PaintButton(HDC dc, const TRect& r, int state);
    void UpdateBtnData();
    void SetPadding(bool withCloseButtons);
    static int BtnOffset(int size) { return (size - 16) / 2 - 2; }

    // The click of a TvTabBtn: closes (or hides) its TabSheet and hides the button.
    void CloseClick(TObject* sender);
    void CheckUpDown();
    String SpinSection();

protected:
    void Loaded() override;
    void WndProc(TMessage& message) override;
    void UpdateActivePage() override;
    void DoAddDockClient(TControl* client) override;
    void DockClient(TControl* client) override;

private:
    // True when it answered the skin command.
    bool skinCommand(TMessage& message);
    bool mouseMessage(TMessage& message);
    bool keyMessage(TMessage& message);
    bool skinnedCommonPath(TMessage& message);
    void afterHost(TMessage& message);
    void host(TMessage& message) { TPageControl::WndProc(message); }
    void hostSetActivePage(TvTabSheet* sheet) { TPageControl::SetActivePage(sheet); }
    void notifyChange(TMessage& message);
    void tabMenuClick(int pageIndex, bool down);
    void closeButtonClick(int pageIndex, bool down);
    void repaintHotTab(int pageIndex, bool specialInvalidate);
    bool closeButtonRect(int pageIndex, TRect& r);
    bool verticalCaptions() const;
    // A bitmap of the tab's size with the control's font, bold for the active page with
    // ActiveIsBold.
    std::unique_ptr<TBitmap> tabBitmap(TvTabSheet* sheet, const TRect& r);
    // Image, caption, focus frame, close button and menu arrow of a tab drawn into `b`.
    void drawTabContent(TvTabSheet* sheet, int pageIndex, bool special, int state, TBitmap* b, bool skinned);

    TvCommonData* skinData_;
    String cardSection_;
    int lastVisibleTabs_ = 0;
    TvTabSheet* dockSheet_ = nullptr;
    int hoveredBtnIndex_ = -1;
    int pressedBtnIndex_ = -1;
    int curItem_ = -1;
    int droppedTab_ = -1;
    TvnSpinWnd* spinAdapter_ = nullptr;
    int btnSkinIndex_ = -1;
    int btnWidth_ = 15;
    int btnHeight_ = 15;
    bool accessibleDisabledPages_ = true;
    bool activeIsBold_ = false;
    String closeBtnSkin_;
    bool rotateCaptions_ = false;
    bool showCloseBtns_ = false;
    bool showFocus_ = true;
    int tabPadding_ = 0;
    bool showUpDown_ = true;
    // Messages run inside a mouse move may free the control.
    TvLifeMark life_;
};

// A mouse press on a close button is under way (one flag for all page controls).
extern bool CloseBtnPressed;
// UpdateBtnData is setting the padding.
extern bool PaddingUpdating;
