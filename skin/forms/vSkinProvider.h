#pragma once
// The form skinner: a component on a form that takes over the form's window procedure and draws
// its frame, caption, caption buttons and client background from the active skin. It renders the
// whole window once into its skin data's cache bitmap (the form image) and copies pieces of it to
// the window whenever the system asks for a non-client paint; it answers the non-client hit test
// itself, works its caption buttons with the mouse and cuts the frame's transparent corners out of
// the window region.
//
// Also here: the small setting objects of the caption (title icon, user title buttons, added
// title), the frame metrics every painter and hit test shares, and the desktop-composition test.
//
// Threads: the user-interface thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"
#include "platform/win/SystemLibraries.h"
#include "platform/win/WinUser.h"
#include "skin/graphics/vGraphUtils.h"

class TCustomForm;
class TForm;
class TMenuItem;
class TvCommonData;
class TvSkinManager;
class TvSkinProvider;
class TvSystemMenu;
class TvnCtrlAdapter;
class TvnSysSubMenu;
class THintWindow;
class TvnBorderForm;
class TvnSBAnimation;
class TvnThreadedTimer;
class TvTitleBar;
class TvnTitleBarItem;
class TvMDIForm;
class TvnScrollWnd;

// Hit codes of a skinned caption beyond the system's own (user title button i: 1000 + i).
constexpr int HTUDBTN = 1000;
// Caption-bar item i of the title bar component: 2000 + i, i from 0 to 255.
constexpr int HTITEM = 2000, HTITEMLAST = 2255;
// The maximized MDI child's close, restore and minimize buttons on the parent's menu line.
constexpr int HTMDICLOSE = 101, HTMDIMAX = 102, HTMDIMIN = 103;

// The state of one caption button: 0 normal, 1 hot, 2 pressed, -1 not drawn; its image and its
// rectangle in the form image (a hidden button has Right = Left).
struct TvCaptionButton {
    int BtnState = 0;
    int MaskIndex = -1;
    TRect BtnRect;
    bool BigImage = false;
    int GlowHandle = -1;
    // The button's fade, owned by the provider (or dialog owner) that started it.
    TvnSBAnimation* FadeTimer = nullptr;
    int HitTest = 0;
};

// Frees a class-library object the way its class expects (BeforeDestruction first).
struct TvFreeObject {
    void operator()(TObject* object) const;
};

enum TvGripMode { gmNone, gmRightBottom };
enum TvResizeMode { rmStandard, rmBorder };
enum TvnAnimEvent { aeShowing, aeHiding, aeSkinChanging };
using TvnAfterAnimation = std::function<void(TvnAnimEvent)>;
using TvnNCHitTest = std::function<void(TMessage&)>;
using TAddItemEvent = std::function<void(TComponent* item, bool& canBeAdded, String& skinSection)>;

// The application icon at the left of the caption.
class TvTitleIcon : public TPersistent {
public:
    explicit TvTitleIcon(TvSkinProvider* provider);
    ~TvTitleIcon() override;
    TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* value) { glyph_->Assign(value); }
    // Width and Height are read at the next caption paint; 0 takes a size from the caption height.
    int Width = 0;
    int Height = 0;
    bool Visible() const { return visible_; }
    void SetVisible(bool value);

private:
    TvSkinProvider* provider_;
    std::unique_ptr<TBitmap> glyph_;
    bool visible_ = true;
};

// One extra button that the application puts on the caption.
class TvTitleButton : public TCollectionItem {
public:
    explicit TvTitleButton(TCollection* collection);
    ~TvTitleButton() override;
    void AssignTo(TPersistent* dest) override;
    String DisplayName() const override { return Name; }

    TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* value) { glyph_->Assign(value); }
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    // A changed glyph drops the running fade.
    void OnGlyphChange();
    void MouseDown(int index, TMouseButton button, TShiftState shift, int x, int y);
    void MouseUp(int index, TMouseButton button, TShiftState shift, int x, int y);

    bool UseSkinData = true;
    String Name;
    bool Enabled = true;
    String Hint;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TvCaptionButton BtnData;
    std::unique_ptr<THintWindow, TvFreeObject> HintWnd;

private:
    void freeFade();
    std::unique_ptr<TBitmap> glyph_;
    bool visible_ = true;
};

class TvTitleButtons : public TOwnedCollection {
public:
    explicit TvTitleButtons(TvSkinProvider* provider);
    TvTitleButton* Items(int index) const { return static_cast<TvTitleButton*>(TCollection::Items(index)); }
    TvTitleButton* Add() { return static_cast<TvTitleButton*>(TCollection::Add()); }
    TvSkinProvider* Provider;
};

// A second caption text drawn after the form's own.
class TvnAddedTitle : public TPersistent {
public:
    TvnAddedTitle();
    ~TvnAddedTitle() override;
    TFont* Font() const { return font_.get(); }
    void SetFont(TFont* value);
    const String& Text() const { return text_; }
    void SetText(const String& value);
    bool ShowMainCaption() const { return showMainCaption_; }
    void SetShowMainCaption(bool value);
    void Repaint();
    TvSkinProvider* Provider = nullptr;

private:
    std::unique_ptr<TFont> font_;
    String text_;
    bool showMainCaption_ = true;
};

class TvSkinProvider : public TComponent {
public:
    // The owner must be a form (EAbort otherwise).
    explicit TvSkinProvider(TComponent* owner);
    // The run-time form of the constructor: set-up waits for the form's first messages.
    TvSkinProvider(TComponent* owner, bool deferred);
    ~TvSkinProvider() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;
    void Loaded() override;

    // ---- Published ----
    TvnAddedTitle* AddedTitle() const { return addedTitle_.get(); }
    bool AllowAnimation = true;
    bool AllowExtBorders() const { return allowExtBorders_; }
    void SetAllowExtBorders(bool value);
    bool AllowBlendOnMoving = true;
    TAlignment CaptionAlignment() const { return captionAlignment_; }
    void SetCaptionAlignment(TAlignment value);
    bool DrawNonClientArea() const { return drawNonClientArea_; }
    void SetDrawNonClientArea(bool value);
    bool DrawClientArea = true;
    TvCommonData* SkinData() const { return skinData_; }
    TvGripMode GripMode = gmNone;
    bool MakeSkinMenu = false;
    const String& MenuLineSkin() const { return menuLineSkin_; }
    void SetMenuLineSkin(const String& value);
    TvResizeMode ResizeMode = rmStandard;
    bool ScreenSnap = false;
    int SnapBuffer = 10;
    bool ShowAppIcon() const { return showAppIcon_; }
    void SetShowAppIcon(bool value);
    TvTitleButtons* TitleButtons() const { return titleButtons_.get(); }
    // Copies the given buttons into the provider's own collection.
    void SetTitleButtons(TvTitleButtons* value);
    TvTitleIcon* TitleIcon() const { return titleIcon_.get(); }
    const String& TitleSkin() const { return titleSkin_; }
    void SetTitleSkin(const String& value);
    bool UseGlobalColor() const { return useGlobalColor_; }
    void SetUseGlobalColor(bool value);
    TvnAfterAnimation OnAfterAnimation;
    TvnNCHitTest OnExtHitTest;
    TAddItemEvent OnSkinItem;

    // ---- What the engine reads and writes ----
    // The form the provider skins.
    TCustomForm* Form = nullptr;
    // The animation and painting state, of the bits below; besides them 0x1 the form is placed
    // without its border window following, 0x800 a taskbar picture is being taken, 0x1000 a
    // picture was taken for a skin-change animation, 0x10000 locked by LockForms.
    std::uint32_t Flags = 0;
    // The form is dragged with blend on moving: set by StartBlendOnMoving for the whole drag,
    // cleared by FinishBlendOnMoving. The form image is not rebuilt meanwhile.
    static constexpr std::uint32_t kBlendOnMoving = 0x80;
    // The minimize flight runs: set by StartMinimizing, cleared by StartRestoring and when the
    // flight reaches the taskbar.
    static constexpr std::uint32_t kMinimizing = 0x100;
    // The form image is frozen for an animation (the hide animation, or a form or main form being
    // hidden with its picture on the border window): set where that picture is taken, cleared
    // when the form is shown or restored again or the skin-change animation ends.
    static constexpr std::uint32_t kImageFrozen = 0x200;
    // The restore flight runs: set by StartRestoring, cleared by StartMinimizing and when the
    // flight back ends.
    static constexpr std::uint32_t kRestoring = 0x400;
    // The border window stretched the form to the work area's height (or width) on a double click
    // on its top or bottom (left or right) edge: set by that double click, cleared by the next
    // one, which undoes it, or by the next change of the form's place, which takes it back.
    static constexpr std::uint32_t kStretchedHeight = 0x2000, kStretchedWidth = 0x4000;
    // Inside the form's WM_NCACTIVATE: set on entry, cleared on the way out.
    static constexpr std::uint32_t kInNCActivate = 0x8000;
    // The scroll adapter is being refreshed: set and cleared around RefreshScrollAdapter.
    static constexpr std::uint32_t kRefreshingScrolls = 0x20000;
    // The form's painting waits while the skin engine holds the forms for a changing skin: set
    // when the engine locks the forms for the change, cleared when it unlocks them, and by the
    // form's show animation once the form takes the overlay's place (or has no picture to show).
    bool PaintingLocked = false;
    // The skin manager runs an animation of the application on this main form: set by the manager
    // around the minimize flight when the application minimizes, and for the hide of the main
    // form as the application ends.
    bool Animating = false;
    // The minimize or restore flight runs: set by StartMinimizing and StartRestoring, cleared
    // when the flight ends and after a minimize command with the flight switched on.
    bool ShowAnimating = false;
    // The form is being minimized by the main form's minimize button or by the system menu's
    // Minimize: set around that command, cleared after it and when the restore flight starts.
    bool HideAnimating = false;
    // The running form animation (the minimize flight or the blend of a drag), owned.
    TvnThreadedTimer* AnimTimer = nullptr;
    // The client rectangle at the last WM_SIZE.
    TRect PrevClientRect() const { return prevClientRect_; }
    // The form's extended border window; nil while the skin asks for none.
    TvnBorderForm* BorderForm() const { return exBorderWnd_.get(); }
    // The picture of the form taken before a skin change, shown while the change is animated;
    // nil when none.
    std::unique_ptr<TBitmap> KeptPicture;
    // The form's last picture laid over it while it is being hidden, prepared for the hide
    // animation, which takes it over; nil when none.
    std::unique_ptr<TForm, TvFreeObject> HideCover;

    // ---- Set-up ----
    void PrepareForm();
    void LoadInit();
    bool FormChanged();
    void CheckSysMenu(bool value);
    void InitExBorders(bool value);
    bool ExtBordersNeeded() const;
    void KillAnimations();
    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // An AutoScroll form's skinned scroll bars: made while the form is skinned, dropped (the
    // system's own bars back) while it is not.
    void RefreshScrollAdapter();
    // The skinned scroll bars of an AutoScroll form; owned, nil without them.
    TvnScrollWnd* FScrollAdapter = nullptr;

    // ---- Metrics (in pixels) ----
    int BorderWidth(bool useSkin = true);
    int BorderHeight(bool useSkin = true);
    int CaptionHeight(bool useSkin = true);
    int ActualTitleHeight();
    // How much taller the skin's title is than the system caption (4 pixels allowed): 0 or more.
    int ExtraTitleHeight();
    int HeaderHeight();
    int OffsetX();
    int OffsetY();
    int CaptionWidth();
    TRect ShadowSize() const;
    // Maximized with a border window and a skin title more than 4 pixels taller than the caption.
    bool TallTitle = false;
    // The bounds before a double click on a side of the border window stretched the form.
    struct { int Left = 0, Top = 0, Width = 0, Height = 0; } StretchUndo;
    // The top of the caption-button row in the form image.
    int GetTopCoord();
    TPoint FormLeftTop();
    TPoint CursorToPoint(int x, int y);
    int ButtonHeight();
    int SysButtonWidth(const TvCaptionButton& button);
    int SysButtonsCount();
    int TitleBtnsWidth();
    int UserButtonWidth(TvTitleButton* button);
    int BarWidth(int maskIndex);
    TPoint RBGripPoint(int maskIndex);
    String TitleSkinSection() const;
    int TitleSkinIndex();
    bool IconVisible();
    int TitleIconWidth();
    int TitleIconHeight();
    // The menu line: the form's main menu when it is reserved.
    bool HasMenuLine();
    bool MenuPresent();
    int MenuHeight();
    int GetLinesCount();
    // The menu line drawn by the skinned menus: its picture (the items' background), the
    // skinned menus attached to the main menu, a repaint of the line and of one item.
    TBitmap* MenuLineImage() const { return menuLineImage_.get(); }
    bool MenuLineSkinned();
    void TryInitMenu();
    // Attaches (or detaches) the skinned menus to every menu the form owns: the main menu's line
    // and sub-menus, the popup menus, the menus inside frames.
    void InitMenuItems(bool enable);
    bool UpdateMenu();
    void RepaintMenu();
    void RepaintMenuItem(TMenuItem* item, const TRect& r, TOwnerDrawState state);

    // ---- Painting ----
    void PaintAll();
    void PaintCaption(HDC dc);
    void PaintForm(HDC dc, bool full);
    TColor FormColor();
    void UpdateIconsIndexes();
    void CalcItems();
    void SetHotHT(int code, bool repaint = true);
    void SetPressedHT(int code);
    void RepaintButton(int code);
    void SaveBGForBtns(bool full);
    void RestoreBtnsBG();
    // The hint of a user title button under the mouse, and its removal.
    void ShowTitleBtnHint(TvTitleButton* button);
    // The caption text's glow pictures are made again at the next paint.
    void FreeCaptionGlows();
    void HideTitleBtnHint(TvTitleButton* button);

    // ---- Input ----
    int HTProcess(TMessage& message);
    // A wheel turn the form's own controls left unanswered goes to the skinned scroll box under
    // the mouse.
    void AC_CMMouseWheel(TMessage& message);
    // Shows the form's system menu at a screen point and carries out the chosen command.
    void DropSysMenu(int x, int y);
    // The outline mode of moving and sizing: the outline on the desktop, the loop's start and end.
    void DrawFormBorder(int x, int y);
    void StartMove(int x, int y);
    void StopMove(int x, int y);

    // ---- Region ----
    void FillArOR();
    HRGN GetRgnFromArOR(int x = 0, int y = 0);
    void UpdateRgn(bool repaint);

    // ---- The caption cover (vSkinProviderShow.cpp) ----
    // A borderless window laid over the caption (or the whole form) while the system draws its
    // own caption beneath, taken away again by HideCaptionCover.
    void ShowCaptionCover(bool wholeForm);
    void HideCaptionCover();
    TForm* CaptionCover() const { return captionCover_; }
    // The cover's paint handler (it paints nothing) and its window procedure (no erasing).
    void CaptFormPaint(TObject* sender);
    void NewCaptFormProc(TMessage& message);

    // ---- The window procedure ----
    void NewWndProc(TMessage& message);

    // State read by the painters, tests and the hit test.
    TvCaptionButton BtnMin, BtnMax, BtnClose, BtnHelp;
    TRect IconRect;
    int HotHitCode = 0;
    bool FormActive = true;
    bool SysMenuTaken = false;
    TAOR RegionCuts;
    TvSystemMenu* SkinSysMenu() const { return skinSysMenu_.get(); }
    // The application's sub-menu of the system menu.
    TvnSysSubMenu* SysSubMenu() const { return sysSubMenu_.get(); }

    // ---- The control adapter (vSkinProviderAdapter.cpp) ----
    // Skins the form's child controls; owned, nil while the form is not skinned.
    TvnCtrlAdapter* FCtrlAdapter = nullptr;
    // Makes the control adapter and lets it take the form's controls; nothing unless skinned.
    virtual void AdapterCreate();
    // Passes SCMD_REMOVESKIN to the adapted controls, then frees the adapter.
    void AdapterRemove();
    // A copy of the message to the adapted controls.
    void SendToAdapter(const TMessage& message);

    // ---- The title bar component (vSkinProviderTitleBar.cpp) ----
    // The caption-bar items' component on the form; not owned.
    TvTitleBar* TitleBar() const { return titleBar_; }
    void SetTitleBar(TvTitleBar* value);
    // Binds every item to its skin section and to this provider's painter.
    void UpdateTitleBar();
    // Paints one item into the bitmap in R: the form image, or an item fade's own picture.
    void PaintTitleItem(TvnTitleBarItem* item, TRect r, TBitmap* bitmap, bool unused);

    // ---- Multiple documents (vSkinProviderMDI.cpp) ----
    // The maximized child's buttons on this MDI parent's menu line.
    TvCaptionButton MDIBtnMin, MDIBtnMax, MDIBtnClose;
    TvMDIForm* MDISupport() const { return mdiSupport_.get(); }
    void HookMDI(bool value);
    void UpdateMainForm(bool repaint);
    void OnChildMnuClick(TObject* sender);
    // A maximized child with a provider shows its buttons on this parent's menu line.
    bool MDIButtonsNeeded();
    int SmallButtonWidth();
    int SmallButtonHeight();
    void MdiIcoFormPaint(TObject* sender);
    void AC_WMInitMenuPopup(TMessage& message);
    // Region changes wait (a menu loop over a maximized child, a closing child).
    bool RegionFrozen() const { return regionFrozen_; }
    void SetRegionFrozen(bool value) { regionFrozen_ = value; }
    bool MenuLineDirty() const { return menuLineDirty_; }
    void SetMenuLineDirty(bool value) { menuLineDirty_ = value; }
    void ResetMenuLineCount() { menuLineCount_ = -1; }
    bool MenuSkinned() const { return menuSkinned_; }
    void SetMenuSkinned(bool value) { menuSkinned_ = value; }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    // ---- The title bar and MDI parts of the window procedure ----
    void titleItemDown(int code, TMessage& message);
    void titleItemUp(int code, bool pressed, TMessage& message);
    void paintTitleItems();
    void paintMDIButtons();
    void paintMDIArea();
    void paintChildIcon();
    bool mdiMessage(TMessage& message);
    bool mdiChildSysCommand(TMessage& message);
    void mdiParentSysCommand(TMessage& message);
    void mdiButtonDown(int code);
    // An MDI child's window is gone: the parent's menu line and client follow.
    void mdiChildGone();
    // An MDI child while another child of the parent is maximized: it is not seen.
    bool behindMaximizedChild() const;
    // The maximized child's top-level items on the parent's menu line, from the first not drawn
    // yet up to the given group; true when the run began with that group.
    bool paintChildMenuItems(int group);
    struct ChildMenuRun {
        int x = 0, y = 0, lastGroup = -1, position = 0, next = 0;
    } childMenuRun_;
    void mdiButtonUp(int code);
    TvnTitleBarItem* itemOf(int code) const;
    TvTitleBar* titleBar_ = nullptr;
    std::unique_ptr<TvMDIForm, TvFreeObject> mdiSupport_;
    std::vector<TMenuItem*> windowListItems_;

    // ---- Showing, hiding and closing (vSkinProviderShow.cpp) ----
    void showingChanged(TMessage& message);
    void setText(TMessage& message);
    void wmClose(TMessage& message);
    void wmWindowPosChanged(TMessage& message);
    void hideUnskinned(const WINDOWPOS* pos);
    void prepareHide(const WINDOWPOS* pos);
    void freezeFormImage();
    void showImageOnBorder();
    void dropHideCover();
    void dropBorderWindow();
    void childrenRedraw(bool on);
    TForm* captionCover_ = nullptr;
    TWndMethod captionCoverProc_;

    // The control adapter's walk over the form: AddAllItems, or AdapterCreate without adapter.
    void refreshAdapter();
    void freeScrollAdapter();
    void updateTallTitle();
    void InitMenuComponent(TComponent* component, bool enable);
    void construct(TComponent* owner);
    bool skinnedNow() const;
    bool passOn(TMessage& message);
    bool outlineLoop(TMessage& message);
    bool extendedBorders() const;
    void forwardedCode(TMessage& message);
    void callPrevious(TMessage& message);
    bool skinCommand(TMessage& message);
    void skinnedMessage(TMessage& message);
    void removeSkin(TMessage& message);
    void newSkinUnskinned();
    void newSkinSkinned();
    void refreshSkin();
    void getBGInfo(TvnBGInfo* info);
    void wmNCActivate(TMessage& message);
    void wmNCPaint(TMessage& message);
    void acWMNCPaint();
    void wmSize(TMessage& message);
    void wmNCHitTest(TMessage& message);
    void ncMouseMove(TMessage& message);
    void ncLButtonDown(TMessage& message);
    void dropSysMenuFromIcon(bool providerDrawsFrame);
    void ncLButtonUp(TMessage& message);
    void ncLButtonDblClk(TMessage& message);
    void ncRButtonUp(TMessage& message);
    void sysCommand(TMessage& message);
    void getMinMaxInfo(TMessage& message);
    void windowPosChanging(TMessage& message);
    void shrinkUnderBorder(const WINDOWPOS& pos);
    void wmEraseBkgnd(TMessage& message);
    void cutChildImage();
    void wmPaint(TMessage& message);
    void ourPaintHandler(TMessage& message);
    void wmPrint(TMessage& message);
    void wmActivateApp(TMessage& message);
    void wmShowWindow(TMessage& message);
    void waitForAnimations();
    void traceCorners();
    bool sizeChanged();
    bool skinnedBarShown() const;
    void eraseBackground(HDC dc);
    void paintTitleBar(const TCacheInfo& ci);
    void drawAppIcon();
    void paintCaptionText();
    void paintTitleContent();
    void paintSysButton(const TvCaptionButton& button, bool enabled);
    void showButtonGlow(TvCaptionButton& button, int code);
    void paintBorderTemplate(bool templateMode);
    void paintMenuLine();
    void paintGrip(HDC dc);
    void sysCommandOf(WPARAM command);
    void afterMinimize();
    bool haveBorder() const;
    bool iconic() const;
    bool zoomed() const;
    TvSkinManager* manager() const;
    int state() const;
    int captionItemAt(TPoint p);
    bool inScrollCorner(TPoint p);
    // The grip's top-left corner in the form's own window (the image's corner without the border
    // window's margins).
    TPoint gripCornerInWindow(int gripImage);
    TvCaptionButton* buttonOf(int code);

    TWndMethod prevWndProc_;
    TvCommonData* skinData_ = nullptr;
    std::unique_ptr<TvnAddedTitle> addedTitle_;
    std::unique_ptr<TvTitleIcon> titleIcon_;
    std::unique_ptr<TvTitleButtons> titleButtons_;
    std::unique_ptr<TvSystemMenu, TvFreeObject> skinSysMenu_;
    std::unique_ptr<TvnSysSubMenu> sysSubMenu_;
    std::unique_ptr<TBitmap> buttonsBG_;
    std::unique_ptr<TvnBorderForm> exBorderWnd_;
    std::unique_ptr<TBitmap> menuLineImage_;
    bool menuSkinned_ = false;
    // The application had its main menu owner-drawn before the skin came.
    bool appMenuOwnerDraw_ = false;
    // The caption text's glow pictures of the active and inactive looks.
    TBitmap* captionGlowActive_ = nullptr;
    TBitmap* captionGlowInactive_ = nullptr;
    bool allowExtBorders_ = true;
    TAlignment captionAlignment_ = taLeftJustify;
    bool drawNonClientArea_ = true;
    String menuLineSkin_;
    bool showAppIcon_ = true;
    String titleSkin_;
    bool useGlobalColor_ = true;
    bool hooked_ = false;
    bool deferredInit_ = false;
    bool runTime_ = false;
    bool secondProvider_ = false;
    bool firstPrepare_ = true;
    bool regionChanged_ = true;
    bool regionBusy_ = false;
    bool regionFrozen_ = false;
    bool paintedOnce_ = false;
    bool repaintControls_ = false;
    bool bigButtons_ = false;
    bool menuLineDirty_ = true;
    bool aeroAtStart_ = false;
    int redrawLocks_ = 0;
    int titleButtonMask_ = -1;
    int titleSectionIndex_ = -1;
    int captionSectionIndex_ = -1;
    int menuLineCount_ = -1;
    int captionCenterY_ = 0;
    int captionBottom_ = 0;
    TRect prevClientRect_;
    // The size and state the window region was last made for.
    TPoint regionSize_;
    bool regionZoomed_ = false;
};

// The skin editor's message: it previews skins in a window that a running program registers.
constexpr UINT kSkinEditorMessage = 0xA400;
// Hands the skin editor the window that previews skins (once per process, when asked for on the
// command line).
void RegisterPreviewWindow(HWND handle);

// A caption button of some skinned form is pressed.
extern bool CaptionBtnDown;
// A wheel turn is being routed to a scroll box (it must not be routed again from there).
extern bool InWheelRouting;
// A main-menu item shown hot on some form's menu line, and its rectangle in that form's image;
// the form skinner only draws it normal again and clears it.
extern TMenuItem* HotItem;
extern TRect HotItemRect;
// The provider of the maximized MDI child whose buttons are on the parent's menu line.
extern TvSkinProvider* MaximizedChildProvider;
// A child was created while the active child was maximized.
extern bool MDIChildMaxAtCreate;
// The cover over the menu line's right end while an MDI parent's menu loop runs.
extern TForm* MDIIconsForm;

// ---- Frame metrics shared by the form painters ----
// The window's system frame width as the form skinner counts it (sizing or dialog frame); with
// `useSkin` and a border window the skin's border width (no border window exists here).
int SysBorderWidth(HWND window, TObject* borderForm, bool useSkin);
int SysBorderHeight(HWND window, TObject* borderForm, bool useSkin);
int SysCaptHeight(TCustomForm* form);
// The skin's border width and title height of an extended border window, and the offsets between
// its picture and the form's own window: 0 without a border window.
int SkinBorderWidth(TObject* borderForm);
int SkinTitleHeight(TObject* borderForm);
int DiffTitle(TObject* borderForm);
int DiffBorder(TObject* borderForm);
// The sizes of the window's rectangle and of its client rectangle.
int GetWindowWidth(HWND window);
int GetWindowHeight(HWND window);
int GetClientWidth(HWND window);
int GetClientHeight(HWND window);
// How far the menu line lies inside the form image beyond the system frame's place: the border
// window's extra frame and title; (0, 0) without one.
TPoint SkinMenuOffset(TvSkinProvider* provider);
// The window's class name (at most 128 characters).
String GetWndClassName(HWND window);
bool IsBorderUnchanged(int maskIndex, TvSkinManager* manager);
bool IsGripVisible(TvSkinProvider* provider);
bool HaveBorder(TvSkinProvider* provider);
bool HasThickFrame(HWND window);
TvSkinProvider* GetSkinProvider(TComponent* component);
// The control has its window: it can be hooked.
bool CtrlIsReadyForHook(TWinControl* control);
// A stay-on-top form: its monitor's bounds; any other form: its monitor's work area.
void vnWorkRect(TCustomForm* form, TRect& rect);
// Suspends (and resumes) the form's painting: its skin data's update and WM_SETREDRAW.
void ForbidDrawing(TvSkinProvider* provider, bool withParent = false);
void PermitDrawing(TvSkinProvider* provider, bool withParent = false);
// Repaints the caption now (the caption text or icon changed).
void UpdateSkinCaption(TvSkinProvider* provider);
// A hint of a caption element under the mouse: a new hint window below and right of the cursor,
// pulled back inside the work area, shown topmost without activation (fading in when the
// system's tooltip animation asks for it). The caller owns it.
THintWindow* ShowCaptionHint(const String& hint, const TRect& workArea);
// Adds or removes WS_EX_LAYERED; true when the window was made layered now.
bool DoLayered(HWND window, bool value);
// A show animation of the form is prepared or runs.
bool InAnimation(TvSkinProvider* provider);

// ---- Desktop composition (the desktop window manager's library, bound by name on first need) ----
// True when the system's major version is 6 or later and the desktop window manager reports
// composition on; false when its library or function is missing.
bool AeroIsEnabled();
// The system's own window transitions are to be left alone: composition is off.
bool ForbidSysAnimating();
// The manager's call, or E_NOTIMPL when its library or the function is missing.
HRESULT DwmSetWindowAttribute(HWND window, DWORD attribute, const void* data, DWORD size);
// With composition on, switches the system's window transitions off (or on) for the window.
void InitDwm(HWND window, bool disable, bool unused = false);
// Blur behind a window (within the region when one is given); nothing before the first
// DwmSetWindowAttribute bound the call. The caller keeps the region.
void EnableBlurBehind(HWND window, bool enable, HRGN region);
// Asks the manager for new taskbar pictures of the window; never loads its library itself.
void DwmInvalidateIconicBitmaps(HWND window);
// Hands the manager the form's taskbar thumbnail, fitted into max width x max height, or its
// live-preview picture; true when the manager took it.
bool SetThumbIcon(HWND window, TvSkinProvider* provider, int maxWidth, int maxHeight);
bool SetPreviewBmp(HWND window, TvSkinProvider* provider);
