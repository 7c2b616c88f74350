#pragma once
// The control adapter of a skinned form: it finds the form's child controls that are not the
// skinning library's own and gives each one skin data and a window adapter, so that standard and
// foreign controls paint from the skin without being replaced. Which class is taken, and as what,
// is decided by its class name in the skin manager's class-name lists (`ThirdLists`, one list per
// kind); the kind's row of the factory table makes the adapter. Frames get a frame adapter, forms
// placed on the form a skin provider of their own, plain labels take the skin's font colour and
// speed buttons a speed-button handler. The provider's OnSkinItem may veto a control or choose
// its section.
//
// Threads: the user-interface thread only. bFlag and bRemoving are shared by every form: while
// one form's walk runs, a walk requested by another form is skipped, not queued.

#include <array>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Messages.h"
#include "skin/engine/vDefaults.h"

class TCustomFrame;
class TSpeedButton;
class TvCommonData;
class TvnCtrlAdapter;
class TvnMainWnd;
class TvSkinManager;
class TvSkinProvider;

// An AddAllItems pass is running (set and cleared by each nested call).
extern bool bFlag;
// A RemoveAllItems pass is running.
extern bool bRemoving;

// One adapted windowed control.
class TvnAdapterItem : public TPersistent {
public:
    TvnAdapterItem();
    // The window adapter first, then the skin data.
    ~TvnAdapterItem() override;
    // Makes the window adapter of the control's kind (the factory table below).
    virtual void DoHook(TWinControl* control);

    TWinControl* FControl = nullptr;
    TvCommonData* FSkinData = nullptr;  // owned; kind 227, with a cache bitmap
    TvnCtrlAdapter* FOwnerAdapter = nullptr;
    TvnMainWnd* FWndAdapter = nullptr;  // owned; nil when the kind gives none
};

// One adapted speed button.
class TvnGraphItem : public TPersistent {
public:
    TvnGraphItem();
    // The handler first, then the skin data.
    ~TvnGraphItem() override;
    virtual void DoHook(TControl* control);

    TControl* FControl = nullptr;
    TvCommonData* FSkinData = nullptr;  // owned; kind 227, with a cache bitmap
    TvnCtrlAdapter* FOwnerAdapter = nullptr;
    TObject* FButtonHandler = nullptr;  // owned; the speed-button handler, or nil
};

class TvnCtrlAdapter : public TPersistent {
public:
    explicit TvnCtrlAdapter(TvSkinProvider* provider);
    // CleanItems, then RemoveAllItems.
    ~TvnCtrlAdapter() override;

    // Would the adapter take the component? Raises OnSkinItem for labels, listed speed buttons,
    // frames and forms (their answer decides); any other component is taken when a list names
    // its class. A section chosen by the event here is not kept.
    virtual bool IsControlSupported(TComponent* control);
    // The entry, nil for an index outside 0..Count-1.
    virtual TvnAdapterItem* GetItem(int index);
    // Nil for every index: the entries' data is not handed out.
    virtual TvCommonData* GetCommonData(int index);
    virtual void AddNewItem(TSpeedButton* button);
    // With an empty section.
    virtual void AddNewItem(TWinControl* control);
    virtual void AddNewItem(TWinControl* control, const String& skinSection);
    // Frees the entry and moves the last one into its place; any other index is ignored.
    virtual void RemoveItem(int index);
    // Sends the message to every adapted control whose adapter is live and that has a parent;
    // the replies are ignored.
    virtual void WndProc(TMessage& message);

    // Walks the parent's owned components and child controls (nil: the provider's form) and
    // adapts what it takes; nothing without the manager's srThirdParty rule or while a walk runs.
    void AddAllItems(TWinControl* parent = nullptr);
    int Count() const { return static_cast<int>(FAdaptedItems.size()); }
    // The first entry of the control, -1 when none.
    int IndexOf(TWinControl* control) const;
    // Drops the entries (windowed and graphic) that are nil or whose adapter is missing or no
    // longer live, keeping the order of the others.
    void CleanItems();
    // Frees every entry, last first; nothing while a removal pass runs.
    void RemoveAllItems();

    std::vector<TvnAdapterItem*> FAdaptedItems;  // owned, in order of adding
    std::vector<TvnGraphItem*> FGraphicItems;    // owned
    TvSkinProvider* FOwnerProvider = nullptr;

private:
    TvSkinManager* manager() const;
    // Raises the provider's OnSkinItem; true when the control may be adapted.
    bool askProvider(TComponent* item, String& section) const;
    void recolourLabel(TControl* label) const;
};

// ---- The factory table ----
// A window adapter is live while it exists and has not unhooked its window.
bool AdapterIsLive(const TvnMainWnd* adapter);
// By kind: the class-name list and the adapter that a control named in it gets. A row makes the
// adapter for the item's control with the item's skin data, the manager and the item's section
// (the kind's default section is set first where the kind has one). tpSpeedButton has no row: a
// windowed control named there gets no adapter.
using TvnWndAdapterFactory = TvnMainWnd* (*)(TvnAdapterItem& item, TvSkinManager* manager);
using TvnWndAdapterTable = std::array<TvnWndAdapterFactory, vnThirdPartyTypeCount>;
extern TvnWndAdapterTable WndAdapterFactories;

// The frame adapter: made owned by the frame; answers the skin data whose section is then set.
using TvnFrameAdapterFactory = TvCommonData* (*)(TCustomFrame* frame);
extern TvnFrameAdapterFactory FrameAdapterFactory;

// The speed-button handler: made for a graphic item (it takes over the button's WindowProc),
// asked whether it still serves its button, and told to forget a button that may be gone.
struct TvnSpeedButtonRow {
    TObject* (*Create)(TvnGraphItem& item, TvSkinManager* manager) = nullptr;
    bool (*Live)(const TObject* handler) = nullptr;
    void (*ForgetControl)(TObject* handler) = nullptr;
};
extern TvnSpeedButtonRow SpeedButtonRow;

// The kind whose list names the class (lists searched in kind order, entries in list order,
// whole and case-sensitive); -1 when no list does.
int ThirdPartyKindOf(TvSkinManager* manager, const String& className);
