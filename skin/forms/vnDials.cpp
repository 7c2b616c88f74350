// The dialog hook and the run-time provider: which new windows of the thread are skinned, and how
// a standard dialog's child windows get their adapters.
#include "skin/forms/vnDials.h"

#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "skin/adapters/vnMnuWnd.h"
#include "skin/controls/vButtonGlyphs.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnGlow.h"
#include "skin/engine/vnUtils.h"

// Decides from the thread's CBT hook which windows are skinned, and skins them through run-time
// providers. SkinHookCBT offers new and activated windows to AddSupportedForm, which gives a VCL
// form a skin provider through InitForm, and a system dialog a dialog adapter and child adapters
// through InitSkin. Providers are kept in vnSupportedList, where a provider that goes leaves a nil
// slot, so readers must allow for nil. Adapters of closed windows may still be running their
// handlers, so they are freed at later hook events, by CleanArray for dialogs and
// ClearDeadMenuAdapters for menus.
HHOOK HookCallback = nullptr;
TList* vnSupportedList = nullptr;
TvnMnuArray MnuArray;
// With both at -1 a dialog stays where it was put; InitSkin moves it otherwise.
int DlgLeft = -1;
int DlgTop = -1;

namespace {

// Class atoms of the system's popup-menu and dialog windows.
constexpr std::uintptr_t kMenuAtom = 0x8000, kDialogAtom = 0x8002;

// A missing Application counts as going, so callers need no nil test of their own before giving
// up.
bool applicationGoing() { return !Application || InState(Application, csDestroying); }

// The tag test of the library's own auxiliary forms: every bit of -98 is set in the tag.
bool libraryTagged(const TComponent* form) { return (form->Tag() & -98) == -98; }

// Does not test the list itself, so callers check vnSupportedList first; the answer may be nil for
// an emptied slot.
TvnProvider* providerAt(int index) { return static_cast<TvnProvider*>(vnSupportedList->Get(index)); }

// Goes through the direct children in Z order until the visitor answers false. The next sibling is
// asked for after the visit, so a visitor must not destroy the child it was given.
void forEachChild(HWND parent, const std::function<bool(HWND)>& visit) {
    for (HWND child = GetTopWindow(parent); child; child = GetWindow(child, GW_HWNDNEXT))
        if (!visit(child)) return;
}

// A menu window adapter frees itself only through these: while the last menu window closes, its
// adapter is still running its own handler.
bool menuAdaptersDead = false;

}  // namespace

// ---- The hook ----

LRESULT SkinHookCBT(int code, WPARAM wParam, LPARAM lParam) {
    // The rest of the hook chain runs first and its answer is returned on each path, so this hook
    // never blocks a window by itself.
    const LRESULT next = CallNextHookEx(HookCallback, code, wParam, lParam);
    if (applicationGoing()) return next;
    const HWND window = reinterpret_cast<HWND>(wParam);
    switch (code) {
    case HCBT_CREATEWND: {
        // Runs before a new menu adapter is added: a live one in the array would keep the dead
        // ones from being freed.
        ClearDeadMenuAdapters();
        const auto* cbt = reinterpret_cast<const CBT_CREATEWND*>(lParam);
        if (!window || !cbt || !cbt->lpcs) break;
        const CREATESTRUCT& create = *cbt->lpcs;
        // The field holds either a string pointer or a class atom. Atoms fit in 16 bits, so 0x8002
        // is compared as a number, while a value from 0x10000 up is a pointer to a name.
        const auto classValue = reinterpret_cast<std::uintptr_t>(create.lpszClass);
        if (classValue == kMenuAtom) {
            if (DefaultManager && DefaultManager->SkinnedPopups() && !GetBoolMsg(window, SCMD_ISSKINNED)) {
                auto* adapter = new TvnMnuWnd(window, nullptr, DefaultManager, "MAINMENU", false);
                adapter->FHandle = window;
                MnuArray.push_back(adapter);
            }
        } else if (classValue == kDialogAtom) {
            AddSupportedForm(window);
        } else if (classValue >= 0x10000) {
            const String name = GetWndClassName(window);
            if (name == "TPUtilWindow" || create.dwExStyle == 0 || create.style == 0) break;
            // Once there is a main form, windows created before it has a handle are passed over,
            // and so is the main form's own window.
            if (Application && Application->MainForm()) {
                TCustomForm* main = Application->MainForm();
                if (!main->HandleAllocated() || main->Handle() == window) break;
            }
            // Ordinary child controls also come through this hook; a window with a parent is not
            // offered.
            if (!GetParent(window)) AddSupportedForm(window);
        }
        break;
    }
    case HCBT_DESTROYWND:
        // The destruction of one window is used as the occasion to free the providers of dialogs
        // that died before it.
        if (!bGlowingDestroying) CleanArray();
        break;
    // A second chance for windows passed over at creation. Those already skinned or listed are
    // turned away at the start of AddSupportedForm.
    case HCBT_ACTIVATE:
        ClearDeadMenuAdapters();
        AddSupportedForm(window);
        break;
    default: break;
    }
    return next;
}

// True means the window has been dealt with, which includes a form still loading and a dialog the
// event refused; false means it does not qualify or is already skinned.
bool AddSupportedForm(HWND handle, const CREATESTRUCT* createStruct) {
    if (!DefaultManager || applicationGoing() || !handle || GetBoolMsg(handle, SCMD_ISSKINNED)) return false;
    String className;
    if (createStruct && reinterpret_cast<std::uintptr_t>(createStruct->lpszClass) >= 0x10000 &&
        createStruct->lpszClass[0] != '\0')
        className = createStruct->lpszClass;
    else
        className = GetWndClassName(handle);
    const LONG style = GetWindowLongW(handle, GWL_STYLE);
    // A borderless popup, such as a hint or drop-down, is refused. WS_POPUP alone fails the test,
    // while WS_POPUP with WS_CAPTION passes because WS_CAPTION contains the WS_BORDER bit.
    if ((style & WS_POPUP) && !(style & WS_BORDER)) return false;
    if (FindFormInList(handle)) return false;
    const TvnSkinningRules rules = DefaultManager->SkinningRules();
    if (TCustomForm* form = FindFormOnScreen(handle)) {
        // A tag of -98 or -1 passes the bit test and keeps the form out; the usual tag of 0 does
        // not.
        if (libraryTagged(form)) return false;
        // Not skinned yet, though reported as dealt with; activation offers the form again after
        // loading. MDI children do not wait.
        if (InState(form, csLoading) && form->FormStyle() != fsMDIChild) return true;
        if (ThirdPartySkipForms)
            for (int i = 0; i < ThirdPartySkipForms->Count(); ++i)
                if (ThirdPartySkipForms->Strings(i) == className) return false;
        if (!rules.Contains(className == "TMessageForm" ? srStdDialogs : srStdForms)) return false;
        // The form owns its provider and the list merely refers to it; the provider's destructor
        // empties the slot when the form goes.
        auto skin = [](TCustomForm* target) {
            auto* provider = NewObject<TvnProvider>(target);
            if (!vnSupportedList) vnSupportedList = new TList;
            vnSupportedList->Add(provider);
            provider->InitForm(target);
        };
        skin(form);
        // Children already open are skinned along with their MDI parent, except those that answer
        // that they are skinned.
        if (form->FormStyle() == fsMDIForm)
            for (int i = 0; i < form->MDIChildCount(); ++i) {
                TCustomForm* child = form->MDIChildren(i);
                if (!GetBoolMsg(child->Handle(), SCMD_ISSKINNED)) skin(child);
            }
        return true;
    }
    // From here on the window belongs to no VCL form, and just the system's dialog class at top
    // level is taken.
    if (className != "#32770" || GetParent(handle) || !rules.Contains(srStdDialogs)) return false;
    // Limits how many dialogs are skinned at once. If the level were 2, a third dialog opened over
    // two visible ones would be taken only if it holds a toolbar.
    if (VisibleDlgCount() >= vn_DialogsLevel && !ControlExists(handle, "toolbarwindow32")) return false;
    bool allowed = true;
    if (DefaultManager->OnSysDlgInit) DefaultManager->OnSysDlgInit(TvnSysDlgData{handle}, allowed);
    // No provider is kept for a refused dialog, so the event is raised again when the dialog is
    // next activated.
    if (!allowed) return true;
    auto* provider = NewObject<TvnProvider>(nullptr);
    if (!vnSupportedList) vnSupportedList = new TList;
    vnSupportedList->Add(provider);
    // InitSkin has already emptied the list slot when it answers false, so no pointer to the freed
    // provider stays behind. This provider has no owner that would free it.
    if (!provider->InitSkin(handle)) provider->Free();
    return true;
}

// FDlgHandle is set by InitSkin and not by InitForm, so this finds system dialogs; a skinned form
// is known by its answer to SCMD_ISSKINNED.
TvnProvider* FindFormInList(HWND handle) {
    if (!vnSupportedList || (Application && Application->Terminated())) return nullptr;
    for (int i = 0; i < vnSupportedList->Count(); ++i)
        if (TvnProvider* provider = providerAt(i); provider && provider->FDlgHandle == handle) return provider;
    return nullptr;
}

TCustomForm* FindFormOnScreen(HWND handle) {
    if (!Screen) return nullptr;
    for (int i = Screen->CustomFormCount() - 1; i >= 0; --i) {
        TCustomForm* form = Screen->CustomForms(i);
        if (!form || InState(form, csDestroying)) continue;
        // HandleAllocated comes first because reading Handle would create the window of a form
        // that has none.
        if (form->HandleAllocated() && form->Handle() == handle) return form;
        if (form->FormStyle() == fsMDIForm)
            for (int j = 0; j < form->MDIChildCount(); ++j) {
                TCustomForm* child = form->MDIChildren(j);
                if (child->HandleAllocated() && child->Handle() == handle) return child;
            }
    }
    return nullptr;
}

// Hidden dialogs are not counted, nor are providers without a dialog adapter, such as those made
// for VCL forms.
int VisibleDlgCount() {
    if (!vnSupportedList) return 0;
    int count = 0;
    for (int i = 0; i < vnSupportedList->Count(); ++i)
        if (TvnProvider* provider = providerAt(i); provider && provider->FDlgAdapter &&
                                                   IsWindowVisible(provider->FDlgAdapter->FHandle))
            ++count;
    return count;
}

bool ControlExists(HWND handle, const String& className) {
    bool found = false;
    forEachChild(handle, [&](HWND child) {
        // Each child overwrites the result, which works because the walk stops at the first hit.
        // The name passed in must be lower case, as the window's class name is lowered before
        // comparing.
        found = AnsiLowerCase(GetWndClassName(child)) == className || ControlExists(child, className);
        return !found;
    });
    return found;
}

void CleanArray() {
    if (!vnSupportedList) return;
    for (int i = 0; i < vnSupportedList->Count(); ++i) {
        TvnProvider* provider = providerAt(i);
        if (!provider || !provider->FDlgAdapter || !provider->FDlgAdapter->FDestroyed) continue;
        // An adapter still running its own handler is freed at a later event.
        if (provider->FDlgAdapter->FHandlerDepth > 0) continue;
        // The slot is emptied here because the destructor does that for form providers alone.
        // Keeping the slot also leaves the positions of the others unchanged during the loop.
        vnSupportedList->Put(i, nullptr);
        provider->Free();
    }
}

void ClearMnuArray() {
    menuAdaptersDead = false;
    TvnMnuArray adapters;
    // The array is emptied before the first delete, so code reached from an adapter's destructor
    // sees no adapters that are about to go.
    adapters.swap(MnuArray);
    for (TvnMnuWnd*& adapter : adapters) {
        TvnMnuWnd* gone = adapter;
        adapter = nullptr;
        delete gone;
    }
}

void ClearDeadMenuAdapters() {
    if (!menuAdaptersDead) return;
    // A new menu window may have come since: only a list without live windows goes.
    const bool anyLive = std::any_of(MnuArray.begin(), MnuArray.end(), [](TvnMnuWnd* a) { return a && !a->FDestroyed; });
    // Dead adapters then stay in the array until MenuAdaptersAllDead raises the flag again.
    if (anyLive) {
        menuAdaptersDead = false;
        return;
    }
    ClearMnuArray();
}

// Just raises the flag; the adapters are deleted when the hook next sees a window created or
// activated.
void MenuAdaptersAllDead() { menuAdaptersDead = true; }

void FreeSupportedList() {
    if (!vnSupportedList) return;
    TList* providers = vnSupportedList;
    // Cleared before the providers are freed: their destructors look for themselves in the global
    // list and must leave the one being walked alone.
    vnSupportedList = nullptr;
    for (int i = 0; i < providers->Count(); ++i)
        if (auto* provider = static_cast<TvnProvider*>(providers->Get(i))) provider->Free();
    delete providers;
}

void vnDialsFinalization() {
    ClearMnuArray();
    // The hook goes before the providers are freed, since a hook event in between could make
    // AddSupportedForm start a new list.
    if (HookCallback) UnhookWindowsHookEx(HookCallback);
    HookCallback = nullptr;
    if (DefaultManager) DefaultManager->HookInstalled = false;
    FreeSupportedList();
}

// ---- The run-time provider ----

TvnProvider::TvnProvider(TComponent* owner) : TComponent(owner) {}

TvnProvider::~TvnProvider() {
    if (FFormProvider) {
        if (vnSupportedList) {
            const int index = vnSupportedList->IndexOf(this);
            if (index >= 0) vnSupportedList->Put(index, nullptr);
        }
        // The skin provider was made with the form as its owner and is left to it; the adapters
        // below belong to system dialogs.
        return;
    }
    // Child adapters go before the dialog's own, and each slot is cleared before its delete so
    // that FindCtrlInList passes over it meanwhile.
    for (TvnMainWnd*& adapter : FChildAdapters) {
        TvnMainWnd* gone = adapter;
        adapter = nullptr;
        delete gone;
    }
    FChildAdapters.clear();
    FreeAndNil(FDlgAdapter);
}

void TvnProvider::InitForm(TCustomForm* form) {
    FFormProvider = NewObject<TvSkinProvider>(form, true);
    FFormProvider->SetUseGlobalColor(false);
    FFormProvider->Form = form;
    const HWND window = form->Handle();
    if (AeroIsEnabled()) {
        // Loaded is normally called when a component is streamed in; this one is created at run
        // time, so it is called by hand while the control adapter is still missing.
        if (!FFormProvider->FCtrlAdapter) FFormProvider->Loaded();
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        SendMessage(window, WM_NCPAINT, 0, 0);
    } else if (!IsIDERunning()) {
        UpdateWindow(window);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    }
    FFormProvider->MakeSkinMenu = false;
}

// False means a child control could not be adapted and the caller must free the provider. With no
// active manager the answer is true, so the provider stays listed and FindFormInList keeps the
// dialog from being offered again.
bool TvnProvider::InitSkin(HWND handle) {
    FDlgHandle = handle;
    FChildAdapters.clear();
    if (FDlgAdapter || !DefaultManager || !DefaultManager->Active()) return true;
    InitDialog(handle, FDlgAdapter);
    if (!FDlgAdapter) return true;
    FDlgAdapter->FProvider = this;
    // One coordinate other than -1 is enough and both are then used: 100 and -1 put the dialog at
    // x 100, y -1.
    if (DlgLeft != -1 || DlgTop != -1)
        SetWindowPos(handle, HWND_TOP, DlgLeft, DlgTop, 0, 0, SWP_NOSIZE | SWP_NOREDRAW | SWP_NOOWNERZORDER);
    if (!InitHwndControls(handle)) {
        if (vnSupportedList)
            for (int i = 0; i < vnSupportedList->Count(); ++i)
                if (vnSupportedList->Get(i) == this) vnSupportedList->Put(i, nullptr);
        return false;
    }
    FDlgAdapter->InitParams();
    SendAMessage(handle, SCMD_NEWSKIN, reinterpret_cast<LPARAM>(DefaultManager));
    return true;
}

// Works both ways: with an active manager it makes the adapter or keeps a live one, and without
// one it frees the adapter and gives the window its flat scroll bars back.
void InitDialog(HWND handle, TvnDialogWnd*& adapter) {
    if (DefaultManager && DefaultManager->Active()) {
        if (Ac_UninitializeFlatSB) Ac_UninitializeFlatSB(handle);
        // Freed and set to nil first, so that the next test makes a new adapter for the window.
        if (adapter && adapter->FDestroyed) FreeAndNil(adapter);
        if (!adapter) {
            adapter = new TvnDialogWnd(handle, nullptr, DefaultManager, "DIALOG", false);
            adapter->FHandle = handle;
        }
        return;
    }
    FreeAndNil(adapter);
    if (Ac_InitializeFlatSB) Ac_InitializeFlatSB(handle);
}

bool TvnProvider::InitHwndControls(HWND handle) {
    bool done = true;
    forEachChild(handle, [&](HWND child) {
        // Grandchildren are adapted before their parent. The assignment inside the return both
        // records the failure and ends the walk, at whatever depth it happened.
        if (!InitHwndControls(child)) return done = false;
        if ((GetWindowLongW(child, GWL_STYLE) & WS_CHILD) && !AddControl(child)) return done = false;
        return true;
    });
    return done;
}

TvnMainWnd* TvnProvider::FindCtrlInList(HWND handle) const {
    for (TvnMainWnd* adapter : FChildAdapters)
        if (adapter && adapter->FHandle == handle) return adapter;
    return nullptr;
}

bool TvnProvider::AddControl(HWND handle) {
    if (!handle) return false;
    // Already skinned counts as success, otherwise one such child would make InitSkin give up the
    // whole dialog.
    if (GetBoolMsg(handle, SCMD_ISSKINNED)) return true;
    // Raised while the adapters are constructed. Both early returns lie above this line, so the
    // flag is lowered again on each path that raises it.
    vnDlgMode = true;
    const String className = AnsiLowerCase(GetWndClassName(handle));
    const DWORD style = static_cast<DWORD>(GetWindowLongW(handle, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(handle, GWL_EXSTYLE));
    // Windows that paint their own content over the dialog's client let the dialog paint again.
    static const char* const ownPainters[] = {"edit", "combobox", "combolbox", "comboboxex32", "listbox"};
    if (FDlgAdapter && std::find(std::begin(ownPainters), std::end(ownPainters), className) != std::end(ownPainters))
        FDlgAdapter->FSkipClientPaint = false;
    TvSkinManager* manager = FDlgAdapter && FDlgAdapter->FSkinData ? FDlgAdapter->FSkinData->GetSkinManager() : DefaultManager;
    // Matters to rows marked RepaintWithImageOnly: they are asked to repaint only if the dialog
    // already has a painted cache bitmap, while other rows get true regardless.
    const bool dialogPainted = FDlgAdapter && FDlgAdapter->FSkinData && FDlgAdapter->FSkinData->CacheBitmap &&
                               !FDlgAdapter->FSkinData->CacheBitmap->Empty();
    // The first matching row ends the search, even if it has no Create. A row narrowed by Matches
    // must therefore stand before a general row for the same class, and a row without Create
    // leaves its class unadapted.
    for (const TvnDialogControlRow& row : DialogControlRows) {
        if (className != row.ClassName || (row.Matches && !row.Matches(handle, style, exStyle))) continue;
        if (row.Create) {
            if (TvnMainWnd* adapter =
                    row.Create(*this, handle, manager, row.Section, !row.RepaintWithImageOnly || dialogPainted)) {
                FChildAdapters.push_back(adapter);
                InitCtrlData(handle, adapter->FParentHandle, adapter->FWindowRect, adapter->FParentRect,
                             adapter->FWindowSize, adapter->FWindowPos);
            }
        }
        break;
    }
    vnDlgMode = false;
    return true;
}

bool TvnProvider::PrintHwndControls(HWND handle, HDC dc) {
    forEachChild(handle, [&](HWND child) {
        const int saved = SaveDC(dc);
        RECT r;
        GetWindowRect(child, &r);
        POINT topLeft{r.Left, r.Top};
        ScreenToClient(GetParent(child), &topLeft);
        POINT origin;
        GetWindowOrgEx(dc, &origin);
        // Moves the origin so that the child draws from its own corner. A child at 10, 20 turns
        // origin 0, 0 into -10, -20, so its point 0, 0 lands at 10, 20; a grandchild at 5, 5 makes
        // it -15, -25.
        SetWindowOrgEx(dc, origin.X - topLeft.X, origin.Y - topLeft.Y, nullptr);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if ((style & WS_CHILD) && (style & WS_VISIBLE)) {
            // The device context is announced before printing and withdrawn with 0 afterwards, so
            // the child is not left in print mode with a context that is no longer its own.
            SendAMessage(child, SCMD_PRINTMODE, reinterpret_cast<LPARAM>(dc));
            SendMessage(child, WM_PRINT, reinterpret_cast<WPARAM>(dc), 0);
            SendAMessage(child, SCMD_PRINTMODE, 0);
        }
        // Called before RestoreDC so that the offsets add up with depth; the restore then gives
        // the next sibling the parent's origin back.
        PrintHwndControls(child, dc);
        RestoreDC(dc, saved);
        return true;
    });
    return false;
}

String GetWndText(HWND handle) {
    const int length = GetWindowTextLength(handle);
    if (length <= 0) return String();
    // One more than the length for the closing zero. The announced length may exceed what is
    // copied, so the string takes the count really read: announced 5 and read 3 give three
    // characters.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    const int read = GetWindowText(handle, buffer.data(), length + 1);
    return String(buffer.data(), static_cast<std::size_t>(std::max(read, 0)));
}
