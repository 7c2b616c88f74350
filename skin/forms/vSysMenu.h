#pragma once
// The skinned system menu of a form: a popup menu rebuilt from the window's own system menu
// (restore, move, size, minimize, maximize, the application's own entries, close), with an
// optional sub-menu of the application's and, on request, a list of the skins to choose from.
// The same rules tell the caption which buttons it shows and which of them work.
//
// Threads: the user-interface thread.

#include "platform/rtl/Classes.h"
#include "platform/vcl/Menus.h"
#include "platform/win/WinUser.h"

class TCustomForm;
class TvSkinProvider;
class TvnDialogWnd;

// A system menu: which caption buttons show and which commands work.
class TvCustomSysMenu : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    virtual bool VisibleClose() const = 0;
    virtual bool VisibleMax() const = 0;
    virtual bool VisibleMin() const = 0;
    virtual bool EnabledMax() const = 0;
    virtual bool EnabledMin() const = 0;
    virtual bool EnabledRestore() const = 0;
};

enum TvnMenuItemPos { ipTop, ipBottom, ipBeforeClose };

// An application's sub-menu shown in the form's system menu.
class TvnSysSubMenu : public TPersistent {
public:
    explicit TvnSysSubMenu(TvSkinProvider*) {}
    String Caption;
    TvnMenuItemPos Position = ipBeforeClose;
    TPopupMenu* PopupMenu = nullptr;
};

class TvSystemMenu : public TvCustomSysMenu {
public:
    // The provider's menu; not owned by it as a component (the provider keeps it).
    explicit TvSystemMenu(TvSkinProvider* provider);

    // The form whose buttons and commands are answered.
    TCustomForm* FormHost = nullptr;
    HWND Wnd = nullptr;

    void Generate();
    void UpdateItems(bool regenerate = false);
    void MakeSkinItems();
    void SkinSelect(TObject* sender);
    // The item pictures follow the skin; nothing to renew.
    void UpdateGlyphs() {}

    bool VisibleClose() const override;
    bool VisibleMax() const override;
    bool VisibleMin() const override;
    bool EnabledMax() const override;
    bool EnabledMin() const override;
    bool EnabledRestore() const override;
    bool VisibleRestore() const;
    bool VisibleSize() const;
    bool EnabledMove() const;
    bool EnabledSize() const;

    void CloseClick(TObject* sender);
    void MoveClick(TObject* sender);
    void SizeClick(TObject* sender);
    void RestoreClick(TObject* sender);
    void MaxClick(TObject* sender);
    void MinClick(TObject* sender);
    void ExtClick(TObject* sender);

    int ExtraCount() const { return extraCount_; }
    TMenuItem* ItemRestore = nullptr;
    TMenuItem* ItemMove = nullptr;
    TMenuItem* ItemSize = nullptr;
    TMenuItem* ItemMinimize = nullptr;
    TMenuItem* ItemMaximize = nullptr;
    TMenuItem* ItemClose = nullptr;
    TMenuItem* SubItem = nullptr;

private:
    TCustomForm* form() const;
    TMenuItem* newItem(const String& name, const String& caption, WORD command, TNotifyEvent click);
    void addSubMenu(TvnMenuItemPos position);
    void sendCommand(WPARAM command);
    TvSkinProvider* provider_;
    int extraCount_ = 0;
};

// The skinned system menu of a standard dialog: its six fixed items follow the dialog adapter's
// own rules of what the caption shows and allows; a chosen item is a system command to the
// dialog. Owned by the adapter.
class TvnSystemMenu : public TvCustomSysMenu {
public:
    explicit TvnSystemMenu(TComponent* owner);

    // The adapter that owns the menu; set by it right after construction.
    TvnDialogWnd* FDialog = nullptr;

    // The items' visibility and state from the adapter's rules.
    void UpdateItems();

    // The caption's queries: only the close button, when the dialog has a system menu.
    bool VisibleClose() const override;
    bool VisibleMax() const override { return false; }
    bool VisibleMin() const override { return false; }
    bool EnabledMax() const override { return false; }
    bool EnabledMin() const override { return false; }
    bool EnabledRestore() const override { return false; }
    bool EnabledMove() const;
    bool EnabledSize() const;
    bool VisibleSize() const;

    void CloseClick(TObject* sender);
    void MoveClick(TObject* sender);
    void SizeClick(TObject* sender);
    void MinClick(TObject* sender);
    void RestoreClick(TObject* sender);
    void MaxClick(TObject* sender);

    TMenuItem* ItemRestore = nullptr;
    TMenuItem* ItemMove = nullptr;
    TMenuItem* ItemSize = nullptr;
    TMenuItem* ItemMinimize = nullptr;
    TMenuItem* ItemMaximize = nullptr;
    TMenuItem* ItemClose = nullptr;

private:
    void command(WPARAM value);
};
