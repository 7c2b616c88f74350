// The adapter base: hooking and unhooking a window, the shared skin commands, the unit-level
// routines that create, find and remove adapters, and small shared routines.

#include "skin/adapters/vnSBUtils.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/win/Metrics.h"
#include "platform/win/ObjectInstance.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnDials.h"
#include "skin/graphics/vAlphaGraph.h"

TvnFormSkinnerSeams FormSkinnerSeams;
// While this is true, new adapters leave the window's visual style alone and remember the mode in
// FDialogMode.
bool vnDlgMode = false;
// Both pointers are null until someone sets them, so RefreshScrolls tests each before the call.
TFlatSBProc Ac_InitializeFlatSB = nullptr;
TFlatSBProc Ac_UninitializeFlatSB = nullptr;
TGetScrollBarInfoProc Ac_GetScrollBarInfo = &GetScrollBarInfo;

namespace {

bool providerDrawsNonClientArea(TvSkinProvider* provider) { return !provider || provider->DrawNonClientArea(); }

// With no callback set, no removal pass is assumed to be running.
bool removingAdapters() { return FormSkinnerSeams.RemovingAdapters && FormSkinnerSeams.RemovingAdapters(); }

// Visual styles are switched off for a window the skin paints, not for a form whose provider
// leaves its non-client area to the system, nor inside skinned dialogs.
bool themeCanChange(TvCommonData* skinData) {
    if (!uxthemeLib || !Ac_SetWindowTheme) return false;
    TvSkinProvider* provider = skinData ? skinData->SkinProvider() : nullptr;
    return !provider || providerDrawsNonClientArea(provider);
}

// The control whose WindowProc an adapter replaces: a provider's form, else the host control.
TControl* procedureTarget(TvCommonData* skinData) {
    // Null stands for a raw window, which is then subclassed through Win32. Hooking and unhooking
    // both ask this routine, so the provider and host control must stay the same in between, or
    // the procedure would go back to the wrong target.
    if (!skinData) return nullptr;
    if (TvSkinProvider* provider = skinData->SkinProvider()) return provider->Form;
    return skinData->HostControl;
}

// Gives the replaced procedure back; true when the adapter counts as unhooked. A raw window that
// someone subclassed again after hooking keeps the chain as it is.
bool giveBackProcedure(TvnMainWnd* adapter) {
    // FPrevWindowProc is kept after it is given back, so CallPrevWndProc can still pass on a
    // message that is under way.
    if (adapter->FPrevWindowProc) {
        if (TControl* target = procedureTarget(adapter->FSkinData)) target->WindowProc = adapter->FPrevWindowProc;
        return true;
    }
    if (adapter->FPrevWin32Proc && adapter->FWndProcStub) {
        // A different procedure on the window means that someone hooked in above the stub. Writing
        // the old procedure back would cut that hook out of the chain, so the stub stays alive and
        // the caller learns that the adapter is still in use.
        if (reinterpret_cast<WNDPROC>(GetWindowLongW(adapter->FHandle, GWL_WNDPROC)) != adapter->FWndProcStub)
            return false;
        // The window must let go of the stub before it is freed, or its next message would run
        // through released memory.
        SetWindowLongW(adapter->FHandle, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(adapter->FPrevWin32Proc));
        adapter->FPrevWin32Proc = nullptr;
        win::FreeObjectInstance(adapter->FWndProcStub);
        adapter->FWndProcStub = nullptr;
        return true;
    }
    return false;
}

}  // namespace

// ---- TvnMainWnd ---------------------------------------------------------------------------------

TvnMainWnd::TvnMainWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, bool)
    : TvnMainWnd(handle, skinData, manager, section, HookWay::Plain) {
    // Hooking waits until construct has filled the fields, because messages can reach vnWndProc
    // from this call on.
    InitializeACWnd(this, handle);
    keepHostStyle();
}

// Fills the fields but hooks nothing: whoever uses this constructor has to install the procedure
// itself.
TvnMainWnd::TvnMainWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, HookWay,
                       ThemeRule rule) {
    construct(handle, skinData, manager, section, rule);
}

void TvnMainWnd::construct(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                           ThemeRule rule) {
    FHandle = handle;
    FPrevWindowProc = nullptr;
    FPrevWin32Proc = nullptr;
    // Blank names match no theme class, which strips the window of its visual style. The
    // destructor brings the style back by passing nulls.
    if (rule == ThemeRule::Shared && themeCanChange(skinData) && section != "DIALOG" && !vnDlgMode)
        Ac_SetWindowTheme(handle, L" ", L" ");
    FWndProcStub = nullptr;
    FSkinManager = manager;
    FDestroyed = false;
    if (skinData) {
        // Skin data passed in is only borrowed, and may supply the manager when none was given.
        // Data made here is marked by FOwnSkinData and deleted in the destructor; in that case a
        // null manager stays null and managerActive answers false.
        FSkinData = skinData;
        if (!FSkinManager) FSkinManager = skinData->GetSkinManager();
    } else {
        FOwnSkinData = true;
        FSkinData = new TvCommonData(nullptr, true);
    }
    FSkinData->CustomFont = vn_KeepOwnFont || FSkinData->CustomFont;
    // The section passed in only fills a gap; a section already held by the skin data wins.
    if (FSkinData->SkinSection.empty()) FSkinData->SetSkinSection(section);
    FDialogMode = vnDlgMode;
    SaveStdParams();
    FSkinParamsApplied = false;
    FWindowText = GetWndText(handle);
}

void TvnMainWnd::keepHostStyle() {
    if (TControl* host = FSkinData ? FSkinData->HostControl : nullptr) {
        // The original style is saved before csOpaque is added, so the destructor can put it back.
        // The flag tells the class library that the control covers its whole client area itself.
        FSavedControlStyle = host->ControlStyle();
        TControlStyle style = FSavedControlStyle;
        style += csOpaque;
        host->SetControlStyle(style);
    }
}

bool TvnMainWnd::managerActive() const { return FSkinManager && FSkinManager->Active(); }

void TvnMainWnd::passOn(TMessage& message) {
    // CallPrevWndProc takes LParam by reference, so a value changed by the replaced procedure gets
    // back to the sender along with the result.
    message.Result = CallPrevWndProc(FHandle, message.Msg, message.WParam, message.LParam);
}

TvnMainWnd::~TvnMainWnd() {
    // FDestroyed is set once UninitializeACWnd has unhooked the adapter; the hook, the property
    // and the saved parameters must not be given back a second time.
    if (FSkinData && !FDestroyed) {
        TControl* host = FSkinData->HostControl;
        if (host && !FSavedControlStyle.Empty()) host->SetControlStyle(FSavedControlStyle);
        // A removal pass of the control adapter gives the procedures back itself, except while
        // the manager removes its skin.
        const bool leftToThePass = FSkinManager && removingAdapters() && !FSkinManager->SkinRemoving;
        if (!leftToThePass) {
            giveBackProcedure(this);
            // The property is removed only while it still names this object, since another adapter
            // may have registered itself for the same window since.
            if (GetPropW(FHandle, kAdapterProperty) == static_cast<HANDLE>(this)) RemovePropW(FHandle, kAdapterProperty);
            RestoreStdParams();
            TvSkinProvider* provider = FSkinData->SkinProvider();
            if (uxthemeLib && Ac_SetWindowTheme && (!provider || providerDrawsNonClientArea(provider)) &&
                (FSkinData->CtrlKind != 10 || !AeroIsEnabled()))
                Ac_SetWindowTheme(FHandle, nullptr, nullptr);
        }
        FDestroyed = true;
    }
    if (FWndProcStub) {
        // The stub may still sit below another procedure: from now on it passes messages straight
        // to the procedure the window had before, without touching this object. A stub that is
        // the window's own procedure is taken out; one of a destroyed window is released.
        const WNDPROC previous = FPrevWin32Proc;
        if (IsWindow(FHandle) && reinterpret_cast<WNDPROC>(GetWindowLongW(FHandle, GWL_WNDPROC)) == FWndProcStub &&
            previous) {
            SetWindowLongW(FHandle, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            win::FreeObjectInstance(FWndProcStub);
        } else if (!IsWindow(FHandle)) {
            win::FreeObjectInstance(FWndProcStub);
        } else {
            // The lambda copies the pointer because it outlives this object and its fields.
            // Without an earlier procedure the system's default one answers.
            win::ReplaceObjectInstanceTarget(FWndProcStub, [previous](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                return previous ? CallWindowProc(previous, h, m, w, l) : DefWindowProc(h, m, w, l);
            });
        }
        FWndProcStub = nullptr;
    }
    // Catches a property that the block above left in place, as it does when a removal pass is
    // running. Without this, Ac_GetAdapterFromHwnd would return a dead object.
    if (IsWindow(FHandle) && GetPropW(FHandle, kAdapterProperty) == static_cast<HANDLE>(this))
        RemovePropW(FHandle, kAdapterProperty);
    // Owned skin data goes last, since unhooking and restoring the parameters above still read it.
    if (FOwnSkinData) delete FSkinData;
    FSkinData = nullptr;
    FSkinManager = nullptr;
}

// A replaced WindowProc goes before a replaced Win32 procedure, and only that path writes lParam
// back. With neither the result is 0, which looks like a handled message; the destroy case of
// vnWndProc therefore asks HasPrevProc first.
LRESULT TvnMainWnd::CallPrevWndProc(HWND handle, UINT msg, WPARAM wParam, LPARAM& lParam) {
    if (FPrevWindowProc) {
        TMessage message{msg, wParam, lParam, 0};
        FPrevWindowProc(message);
        lParam = message.LParam;
        return message.Result;
    }
    if (FPrevWin32Proc) return CallWindowProcW(FPrevWin32Proc, handle, msg, wParam, lParam);
    return 0;
}

// Works in two stages: the first switch handles window messages whether or not a skin is active,
// the second handles skin commands and needs both skin data and an active manager. What neither
// settles goes to the replaced procedure.
void TvnMainWnd::vnWndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_DESTROY:
    case WM_NCDESTROY: {
        if (FSkinData && FSkinData->GlowIndex >= 0) FSkinData->HideOwnGlow();
        if (HasPrevProc()) {
            passOn(message);
            if (message.Result == 0) {
                try {
                    TvnMainWnd* self = this;
                    // The adapter is unhooked but not freed, because its own method is still
                    // running. If a raw window cannot be unhooked on WM_DESTROY, FDestroyed stays
                    // false and WM_NCDESTROY tries again.
                    UninitializeACWnd(FHandle, false, false, self);
                } catch (const std::exception&) {
                    // The window goes away whatever unhooking meets; its own answer stands.
                }
            }
        } else {
            // Sending the message to the window again would come back here without end.
            message.Result = DefWindowProc(FHandle, message.Msg, message.WParam, message.LParam);
        }
        return;
    }
    case WM_UPDATEUISTATE: return;
    case WM_SIZE:
        if (FSkinData) FSkinData->BackgroundDirty = true;
        break;
    case WM_SETTEXT:
        // The replaced procedure has to store the new text before it can be read back.
        passOn(message);
        FWindowText = GetWndText(FHandle);
        return;
    // Done before the message is passed on, because the replaced procedure may open the menu.
    case WM_CONTEXTMENU: HookHostPopupMenu(FSkinData, FSkinManager); break;
    case WM_MOUSEMOVE:
        // Mouse moves arrive in a stream, so the manager is told only when the control under the
        // mouse changes.
        if (DefaultManager && !InState(DefaultManager, csDesigning) && IsWindowEnabled(FHandle) &&
            DefaultManager->ActiveControl != FHandle)
            DefaultManager->SetActiveControl(FHandle);
        break;
    case WM_PRINT: message.Result = SendMessageW(FHandle, WM_PAINT, message.WParam, message.LParam); return;
    default: break;
    }
    if (!FSkinData || !managerActive() || message.Msg != SM_SKINCMD || SM_SKINCMD == 0) {
        passOn(message);
        return;
    }
    // The LParam of the broadcast commands names the sending manager. News from another manager
    // must not touch this adapter's skin data; it is only handed on.
    const bool fromOwnManager = message.LParam == reinterpret_cast<LPARAM>(FSkinManager);
    switch (HIWORD(message.WParam)) {
    case SCMD_NEWSKIN:
        if (fromOwnManager) {
            // The indexes point into the loaded skin, so they are looked up again before the
            // children hear the news and start to paint from it.
            FSkinData->UpdateIndexes();
            FSkinData->BackgroundDirty = true;
            SkinBroadCastCheck(FSkinData->HostControl, FHandle, message);
        }
        passOn(message);
        return;
    case SCMD_REMOVESKIN:
        if (fromOwnManager) RestoreStdParams();
        passOn(message);
        return;
    case SCMD_REFRESH:
        if (!fromOwnManager) {
            passOn(message);
            return;
        }
        FSkinData->UpdateIndexes();
        FSkinData->BackgroundDirty = true;
        // Has to come before the WM_PAINT below: painting code that asks GetUpdating, as
        // TvnPanelWnd does, would skip that paint.
        FSkinData->SetUpdating(false);
        if (IsWindowVisible(FHandle)) SendMessageW(FHandle, WM_PAINT, 0, 0);
        SkinBroadCastCheck(FSkinData->HostControl, FHandle, message);
        return;
    case SCMD_PARENTUPDATED:
        if (!FSkinData->PaintSuspended) {
            passOn(message);
            return;
        }
        // If the skin data is still updating, the window stays suspended and nothing is drawn; a
        // later SCMD_PARENTUPDATED has to release it.
        FSkinData->PaintSuspended = FSkinData->GetUpdating();
        if (!FSkinData->PaintSuspended)
            RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        return;
    case SCMD_ISSKINNED: message.Result = 1; return;
    case SCMD_ISWAITING: message.Result = FSkinData->PaintSuspended ? 1 : 0; return;
    case SCMD_SETSECTION:
        if (message.LParam) FSkinData->SetSkinSection(reinterpret_cast<TvnSectionInfo*>(message.LParam)->SectionName);
        passOn(message);
        return;
    case SCMD_NEEDSMOVEREPAINT:
        if (FSkinData->HostControl) CommonMessage(message, FSkinData);
        else passOn(message);
        return;
    case SCMD_GETBGCOLOR:
        // The replaced procedure is asked first, and a result of 0 counts as no answer. Black is
        // also 0, so it too is replaced by the colour worked out here.
        passOn(message);
        if (message.Result == 0) message.Result = static_cast<LRESULT>(GetBGColor(FSkinData, 0, FHandle));
        return;
    case SCMD_PREPARECACHE:
        PrepareCache(FSkinData, FHandle, false);
        passOn(message);
        return;
    case SCMD_GETBGINFO: InitBGInfo(FSkinData, reinterpret_cast<TvnBGInfo*>(message.LParam), 0, FHandle); return;
    case SCMD_GETCOMMONDATA: message.Result = reinterpret_cast<LRESULT>(FSkinData); return;
    case SCMD_PRINTMODE:
        // The LParam is the DC to print to: a DC switches the mode on, null ends it and clears
        // PrintTarget as well. The cast is needed because ~ widens the flag to int.
        if (message.LParam) FSkinData->CacheState |= csfPrintMode;
        else FSkinData->CacheState &= static_cast<std::uint16_t>(~csfPrintMode);
        FSkinData->PrintTarget = reinterpret_cast<HDC>(message.LParam);
        passOn(message);
        return;
    case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return;
    default: passOn(message); return;
    }
}

void HookHostPopupMenu(TvCommonData* skinData, TvSkinManager* manager) {
    TControl* host = skinData ? skinData->HostControl : nullptr;
    if (!host || !host->PopupMenu() || !manager || !manager->SkinableMenus()) return;
    // The popup about to open is drawn by the skinned menus while the skin is active.
    manager->SkinableMenus()->HookPopupMenu(host->PopupMenu(), manager->Active());
}

// ---- Hooking and unhooking ----------------------------------------------------------------------

void InitializeACWnd(TvnMainWnd* adapter, HWND handle) {
    if (!adapter) return;
    adapter->FSendingScroll = false;
    adapter->FHandle = handle;
    // The property is how Ac_GetAdapterFromHwnd finds the adapter from a bare window handle.
    SetPropW(handle, kAdapterProperty, static_cast<HANDLE>(adapter));
    TvCommonData* data = adapter->FSkinData;
    TControl* target = procedureTarget(data);
    if (!target) {
        // The old procedure is stored before the new one goes in, as vnWndProc needs it from the
        // first message on. The stub keeps a bare pointer to the adapter, so the adapter must not
        // die before the stub is released or redirected; the destructor sees to that.
        adapter->FPrevWin32Proc = reinterpret_cast<WNDPROC>(GetWindowLongW(handle, GWL_WNDPROC));
        adapter->FWndProcStub = win::MakeObjectInstance([adapter](HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
            TMessage message{msg, wParam, lParam, 0};
            adapter->vnWndProc(message);
            return message.Result;
        });
        SetWindowLongW(handle, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(adapter->FWndProcStub));
        return;
    }
    // For a provider's form the replaced method is the provider's own procedure: messages run
    // adapter, provider, form.
    adapter->FPrevWindowProc = target->WindowProc;
    target->WindowProc = [adapter](TMessage& message) { adapter->vnWndProc(message); };
}

void UninitializeACWnd(HWND handle, bool freeAdapter, bool repaint, TvnMainWnd*& adapter) {
    if (!adapter) return;
    if (!adapter->FDestroyed) {
        // A raw window subclassed again since keeps its chain; the adapter then stays hooked.
        const bool unhooked = giveBackProcedure(adapter);
        // The property goes even when the procedure could not be given back: the adapter may still
        // receive messages, but lookups by handle no longer find it.
        RemovePropW(handle, kAdapterProperty);
        adapter->RestoreStdParams();
        if (IsWindowVisible(handle)) Ac_RedrawNonClient(handle, repaint);
        adapter->FDestroyed = unhooked;
    }
    if (freeAdapter) {
        adapter->FPrevWin32Proc = nullptr;
        adapter->FPrevWindowProc = nullptr;
        TvnMainWnd* object = adapter;
        // The caller's pointer is cleared before the delete, so code reached from the destructor
        // cannot pick up the dying adapter through it.
        adapter = nullptr;
        delete object;
    }
}

// The order matters: both bars are created and filled before InitializeACWnd hooks the window,
// because from then on messages reach an adapter that expects its bars.
void InitializeACScrolls(TvnScrollWnd* adapter, HWND handle, bool repaint) {
    if (!adapter) return;
    adapter->FSendingScroll = false;
    adapter->FHandle = handle;
    adapter->FHorzBar = new TvnScrollBar;
    adapter->FVertBar = new TvnScrollBar;
    for (TvnScrollBar* bar : {adapter->FHorzBar, adapter->FVertBar}) {
        bar->FOwner = adapter;
        bar->FScrollInfo = SCROLLINFO();
        // SCROLLINFO has seven members of 4 bytes, 7 * 4 = 28, and GetScrollInfo needs the size
        // set before the call.
        bar->FScrollInfo.cbSize = 28;
        bar->FScrollInfo.fMask = SIF_ALL;
    }
    GetScrollInfo(handle, SB_HORZ, &adapter->FHorzBar->FScrollInfo);
    GetScrollInfo(handle, SB_VERT, &adapter->FVertBar->FScrollInfo);
    adapter->FVertBarOnLeft = (GetWindowLongW(handle, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0;
    // The cast to the base comes first because the property is read back as a TvnMainWnd pointer,
    // and a void pointer has to return to the type it came from.
    SetPropW(handle, kAdapterProperty, static_cast<HANDLE>(static_cast<TvnMainWnd*>(adapter)));
    const LONG_PTR style = GetWindowLongW(handle, GWL_STYLE);
    adapter->FHorzBar->FStyleFlags = (style & WS_HSCROLL) ? 8 : 0;
    adapter->FVertBar->FStyleFlags = (style & WS_VSCROLL) ? 8 : 0;
    adapter->FHorzBar->FBarType = SB_HORZ;
    adapter->FVertBar->FBarType = SB_VERT;
    for (TvnScrollBar* bar : {adapter->FHorzBar, adapter->FVertBar}) {
        bar->FBarStyle = 0;
        bar->FArrowLength = -1;
        bar->FThickness = -1;
    }
    adapter->FChangingOwnStyle = false;
    InitializeACWnd(adapter, handle);
    Ac_SetMinThumbSize(handle, SB_BOTH, static_cast<WORD>(Ac_GetDefaultMinThumbSize()));
    if (repaint) Ac_RedrawNonClient(handle, true);
}

// An adapter without a host control is left untouched when freeAdapter is false. With a host
// control it is unhooked and loses its bars at once, while the object itself may live on, marked
// by FDestroyed.
void UninitializeACScroll(HWND handle, bool freeAdapter, bool repaint, TvnScrollWnd*& adapter) {
    if (!adapter) return;
    if (!adapter->FDestroyed && adapter->FSkinData && adapter->FSkinData->HostControl) {
        giveBackProcedure(adapter);
        RemovePropW(handle, kAdapterProperty);
        adapter->RestoreStdParams();
        // The bars go before the redraw; UpdateScrolls tests for them and does nothing once they
        // are gone.
        adapter->freeBars();
        if (IsWindowVisible(handle)) Ac_RedrawNonClient(handle, repaint);
        adapter->FDestroyed = true;
    }
    if (freeAdapter) {
        // A raw window's adapter is unhooked only here, as it is freed.
        if (adapter->FPrevWin32Proc) giveBackProcedure(adapter);
        adapter->FPrevWindowProc = nullptr;
        TvnScrollWnd* object = adapter;
        adapter = nullptr;
        delete object;
    }
}

TvnScrollWnd* HookScrollWnd(HWND handle, TvSkinManager* manager, TvCommonData* skinData) {
    // Null means that the window already has a scroll adapter, not that something failed. An
    // adapter of another kind does not count, since the lookup casts to TvnScrollWnd.
    if (Ac_GetScrollWndFromHwnd(handle)) return nullptr;
    return new TvnScrollWnd(handle, skinData, manager, String(), true);
}

TvnScrollWnd* InitControl(HWND handle, TvCommonData* skinData, TvSkinManager* manager) {
    if (manager && manager->Active()) return HookScrollWnd(handle, manager, skinData);
    return nullptr;
}

void RefreshScrolls(TvCommonData* skinData, TvnScrollWnd*& scrollWnd) {
    if (!skinData) return;
    auto* control = dynamic_cast<TWinControl*>(skinData->HostControl);
    if (!control || InState(control, csLoading) || InState(control, csDestroying) || InState(control, csDesigning))
        return;
    if (skinData->Skinned()) {
        // Flat scroll bars and the skinned ones exclude each other: the flat ones are switched off
        // before the adapter is made, and in the other branch come back only after it is deleted.
        if (Ac_UninitializeFlatSB) Ac_UninitializeFlatSB(control->Handle());
        // A destroyed adapter has already given its procedure back and cannot be used again, so a
        // new one takes its place below.
        if (scrollWnd && scrollWnd->FDestroyed) {
            delete scrollWnd;
            scrollWnd = nullptr;
        }
        if (!scrollWnd)
            scrollWnd = new TvnScrollWnd(control->Handle(), skinData, skinData->GetSkinManager(), skinData->SkinSection, true);
    } else {
        delete scrollWnd;
        scrollWnd = nullptr;
        if (Ac_InitializeFlatSB) Ac_InitializeFlatSB(control->Handle());
    }
}

void UpdateScrolls(TvnScrollWnd* scrollWnd, bool repaint) {
    if (!scrollWnd || !IsWindowVisible(scrollWnd->FHandle)) return;
    if (scrollWnd->FSkinData && scrollWnd->FSkinData->PaintSuspended) return;
    // The scroll data is read even when repaint is false, so the stored ranges and positions stay
    // current for the next drawing.
    if (!scrollWnd->FHorzBar || !scrollWnd->FVertBar) return;
    for (TvnScrollBar* bar : {scrollWnd->FHorzBar, scrollWnd->FVertBar}) {
        bar->FScrollInfo.cbSize = 28;
        bar->FScrollInfo.fMask = SIF_ALL;
        GetScrollInfo(scrollWnd->FHandle, bar->FBarType, &bar->FScrollInfo);
    }
    if (repaint && !InAnimationProcess) Ac_NCDraw(scrollWnd, scrollWnd->FHandle, 1, 0, -1, nullptr);
}

bool Scrolls_SetStyle(HWND handle, int bar, int style) {
    TvnScrollWnd* scrollWnd = Ac_GetScrollWndFromHwnd(handle);
    if (!scrollWnd) return false;
    // SB_BOTH reaches both bars through the two tests. Only the low 16 bits of the style are kept.
    if ((bar == SB_HORZ || bar == SB_BOTH) && scrollWnd->FHorzBar) scrollWnd->FHorzBar->FBarStyle = static_cast<std::uint16_t>(style);
    if ((bar == SB_VERT || bar == SB_BOTH) && scrollWnd->FVertBar) scrollWnd->FVertBar->FBarStyle = static_cast<std::uint16_t>(style);
    if (IsWindowVisible(handle)) Ac_RedrawNonClient(handle, true);
    return true;
}

TvnMainWnd* Ac_GetAdapterFromHwnd(HWND handle) {
    return handle ? static_cast<TvnMainWnd*>(GetPropW(handle, kAdapterProperty)) : nullptr;
}

TvnScrollWnd* Ac_GetScrollWndFromHwnd(HWND handle) { return dynamic_cast<TvnScrollWnd*>(Ac_GetAdapterFromHwnd(handle)); }

// A window without a scroll adapter gives null, and so does SB_BOTH, as one result cannot stand
// for two bars.
TvnScrollBar* Ac_GetScrollBarFromHwnd(HWND handle, WORD bar) {
    TvnScrollWnd* scrollWnd = Ac_GetScrollWndFromHwnd(handle);
    if (!scrollWnd) return nullptr;
    if (bar == SB_HORZ) return scrollWnd->FHorzBar;
    if (bar == SB_VERT) return scrollWnd->FVertBar;
    return nullptr;
}

void InitCtrlData(HWND handle, HWND& parentHandle, TRect& windowRect, TRect& parentRect, TSize& windowSize,
                  TPoint& windowPos) {
    GetWindowRect(handle, &windowRect);
    parentHandle = GetParent(handle);
    parentRect = TRect();
    if (parentHandle) GetWindowRect(parentHandle, &parentRect);
    windowSize = TSize{windowRect.Width(), windowRect.Height()};
    windowPos = windowRect.TopLeft();
    // Turns the screen position into one relative to the parent's client area: a window at 110,220
    // in a parent whose client area starts at 100,200 gets 10,20. Without a parent the screen
    // position stays.
    if (parentHandle) ScreenToClient(parentHandle, &windowPos);
}

void SkinBroadCastCheck(TControl* control, HWND handle, TMessage& message) {
    // There are three cases: a windowed control broadcasts through the class library, a missing
    // control through the bare handle, and a control without a window has no children to tell, so
    // nothing is sent.
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) SkinBroadCast(windowed, message);
    else if (!control) SkinBroadCast(handle, message);
}

bool MayBeHot(TvCommonData* skinData) {
    if (!skinData) return false;
    TvSkinManager* manager = skinData->GetSkinManager();
    // A section without a border image is never hot, whatever its StateCount. With an image,
    // either several frames or several states are enough: 1 frame and a StateCount of 2 still give
    // true.
    if (!manager || skinData->SectionIndex < 0 || skinData->BorderImageIndex < 0) return false;
    if (manager->IsValidImgIndex(skinData->BorderImageIndex) &&
        manager->SkinImages()[static_cast<std::size_t>(skinData->BorderImageIndex)].FrameCount > 1)
        return true;
    const TvGeneralData* section = skinData->SectionData();
    return section && section->StateCount > 1;
}

// ---- Small shared routines ----------------------------------------------------------------------

HFONT CreateSystemFont(int kind) {
    // The kind is a position counted from 1 in the list below, so 3 picks fonts[2], the menu font.
    // The caller owns the font returned and has to release it.
    if (kind < 1 || kind > 5) return nullptr;
    NONCLIENTMETRICS metrics;
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0)) return nullptr;
    const LOGFONT* fonts[] = {&metrics.lfCaptionFont, &metrics.lfSmCaptionFont, &metrics.lfMenuFont,
                              &metrics.lfStatusFont, &metrics.lfMessageFont};
    return CreateFontIndirect(fonts[kind - 1]);
}

void AssignSystemFont(TCanvas* canvas, int kind) {
    if (!canvas) return;
    // If no system font can be made, the canvas keeps the font it has.
    if (HFONT font = CreateSystemFont(kind)) {
        TFont temporary;
        temporary.SetHandle(font);
        canvas->Font()->Assign(&temporary);
    }
}

void SetIntPropIfPresent(TObject* object, const String& name, int value) {
    if (object && HasProperty(object, name)) SetIntProp(object, name, value);
}

TColor GetColorPropIfPresent(TObject* object, const String& name) {
    // A missing object or property gives 0, which a caller cannot tell from black. A system colour
    // is resolved to its RGB value.
    if (!object || !HasProperty(object, name)) return 0;
    return ColorToRGB(static_cast<TColor>(GetIntProp(object, name)));
}

TWinControl* FindControlByHandle(HWND handle, TComponent* component) {
    if (!component) return nullptr;
    for (int i = 0; i < component->ComponentCount(); ++i) {
        TComponent* child = component->Components(i);
        if (auto* windowed = dynamic_cast<TWinControl*>(child);
            windowed && windowed->HandleAllocated() && windowed->Handle() == handle)
            return windowed;
        if (TWinControl* found = FindControlByHandle(handle, child)) return found;
    }
    return nullptr;
}

void AdaptTopLevelControls(HWND handle) {
    HWND top = handle;
    while (HWND parent = GetParent(top)) top = parent;
    // A null handle never enters the climb, so nothing is sent. Otherwise the command goes to the
    // last window that GetParent reaches, which for a popup can be its owner.
    if (top) SendAMessage(top, SCMD_ADDTOADAPTER, 0);
}
