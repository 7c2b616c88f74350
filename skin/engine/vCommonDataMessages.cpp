// The common handling of the skin commands and of the window messages that change a control's
// skinned state.
#include <cmath>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/WinCtrls.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vStyleSimply.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnGlow.h"

// One flag for the whole process, not one per control. CommonMessage clears it when a new skin
// arrives from the data's own manager, and when data using the global section is told that a
// section changed.
bool RestrictDrawing = false;

namespace {

// Window messages not named by the platform yet.
constexpr UINT kFontChange = 0x001D;      // WM_FONTCHANGE

// Skin change commands carry the address of the sending manager in LParam. Data that follows
// another manager must ignore them, or it would drop or reload a skin that has not changed.
bool sameManager(const TvCommonData* data, LPARAM lParam) {
    return reinterpret_cast<LPARAM>(data->GetSkinManager()) == lParam;
}

// Shrinks the bitmap to nothing but keeps the object, so pointers to it stay valid while hasCache
// reports that there is nothing to copy.
void emptyCache(TvCommonData* data) {
    if (data->CacheBitmap) data->CacheBitmap->SetSize(0, 0);
}

// Every windowed child with a window gets the command by SendMessage, the others (when asked) by
// Perform.
void tellChildren(TControl* host, WORD command, bool performOthers) {
    auto* windowed = dynamic_cast<TWinControl*>(host);
    if (!windowed) return;
    for (int i = 0; i < windowed->ControlCount(); ++i) {
        TControl* child = windowed->Controls(i);
        if (auto* childWindowed = dynamic_cast<TWinControl*>(child)) {
            // A child without a window is passed over, since asking for its handle would create
            // the window just to deliver the command.
            if (childWindowed->HandleAllocated()) SendAMessage(childWindowed->Handle(), command, 0);
        } else if (performOthers) {
            child->Perform(SM_SKINCMD, SkinCommand(command), 0);
        }
    }
}

// Takes the data back to the unskinned state: the indexes go to -1, painting is suspended, the
// cache is emptied and the host gets system colours again. The suspension lasts until another
// command such as SCMD_REFRESH lifts it.
void removeSkin(TvCommonData* data) {
    // A manager that is being destroyed must not stay referenced as the data's own, or later calls
    // would reach a dead object.
    if (TvSkinManager* manager = data->GetSkinManager(); InState(manager, csDestroying)) data->OwnManager = nullptr;
    data->BorderImageIndex = data->SectionIndex = data->PatternIndex = data->HotPatternIndex = -1;
    data->PaintSuspended = true;
    emptyCache(data);
    TControl* host = data->HostControl;
    if (!host) return;
    if (auto* edit = dynamic_cast<TCustomEdit*>(host)) {
        // Colours and fonts marked as custom belong to the application and survive the removal of
        // the skin.
        if (!data->CustomColor) edit->SetColor(clWindow);
        if (!data->CustomFont) edit->Font()->SetColor(clWindowText);
        // RDW_FRAME includes the border outside the client area, which a plain invalidation would
        // leave with its skinned look.
        if (edit->HandleAllocated()) RedrawWindow(edit->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    } else if (auto* windowed = dynamic_cast<TWinControl*>(host)) {
        // Reaches only labels placed directly in this container. Labels deeper down are left to
        // the container that holds them.
        for (int i = 0; i < windowed->ControlCount(); ++i)
            if (auto* label = dynamic_cast<TLabel*>(windowed->Controls(i))) label->Font()->SetColor(clWindowText);
    }
}

// The background colour that children see: the section colour moved toward the colour behind by
// the section's transparency.
TColor childBackgroundColour(TvCommonData* data) {
    TControl* host = data->HostControl;
    if (!data->Skinned()) return ColorToRGB(host->Color());
    const TvGeneralData& section = *data->SectionData();
    const int transparency = section.Transparency;
    if (transparency == 0) return section.Color;
    TWinControl* parent = host->Parent();
    TColor behind = parent ? static_cast<TColor>(SendAMessage(parent->Handle(), SCMD_GETBGCOLOR, 0))
                           : ColorToRGB(host->Color());
    // 0x FF00FF from the parent means it had no real colour to give, so at full transparency the
    // parent's Color property replaces it.
    if (transparency >= 100) return parent && behind == 0xFF00FF ? parent->Color() : behind;
    const auto channel = [&](int shift) {
        const int own = (section.Color >> shift) & 0xFF;
        const int back = (behind >> shift) & 0xFF;
        // The own value moves toward the one behind: own 200, behind 100 and transparency 30 give
        // 200 - 30 = 170. Floor rounds downward for negative steps too, so own 10, behind 5 and
        // transparency 50 give 10 - 3 = 7, where truncation would give 8.
        return static_cast<TColor>(own + static_cast<int>(std::floor((back - own) * transparency / 100.0))) << shift;
    };
    // The three channels cover the low 24 bits. The top byte is taken from the colour behind, not
    // from the section.
    return channel(0) | channel(8) | channel(16) | static_cast<TColor>(behind & static_cast<TColor>(0xFF000000));
}

// Puts 1 in Result when a move changes what the control must show. A fully transparent control
// shows its parent, so the parent decides; otherwise a gradient, an image or RepaintIfMoved does.
// Data without a section leaves the message unanswered.
bool needsMoveRepaint(TvCommonData* data, TMessage& message) {
    const TvGeneralData* section = data->SectionData();
    if (!section) return false;
    if (section->Transparency == 100 && data->HostControl && data->HostControl->Parent())
        message.Result = ParentTextured(data) ? 1 : 0;
    else
        message.Result = section->GradientPercent + section->ImagePercent > 0 || data->RepaintIfMoved() ? 1 : 0;
    return true;
}

// Handles a change of position of the control or of something above it. The dirty flag is only
// ever raised here, so an earlier request to render again is not lost.
void moved(TvCommonData* data, WORD argument) {
    const bool repaint = data->RepaintIfMoved();
    data->BackgroundDirty = data->BackgroundDirty || repaint;
    auto* windowed = dynamic_cast<TWinControl*>(data->HostControl);
    if (!windowed) return;
    // Argument 1 marks the control where the move began. Its redraw already covers all child
    // windows, so the command is passed on below without that argument.
    if (argument == 1 && windowed->HandleAllocated())
        RedrawWindow(windowed->Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_NOINTERNALPAINT | RDW_NOERASE | RDW_ALLCHILDREN);
    // When the look does not depend on position, the children see the same background as before
    // and need not be told.
    if (!repaint) return;
    for (int i = 0; i < windowed->ControlCount(); ++i) {
        TControl* child = windowed->Controls(i);
        if (!InState(child, csDestroying)) SendAMessage(child, SCMD_MOVED, 0);
    }
}

}  // namespace

// Unpacks a skin command, with the command in the high word of WParam and its argument in the low
// word. True means the command is answered here. False does not mean it was ignored: SCMD_NEWSKIN
// and SCMD_MOVED, for example, do their work and still return false.
bool CommonMessage(TMessage& message, TvCommonData* data) {
    if (!data || message.Msg != SM_SKINCMD) return false;
    const WORD command = HIWORD(message.WParam);
    const WORD argument = LOWORD(message.WParam);
    switch (command) {
        case SCMD_NEWSKIN:
            if (sameManager(data, message.LParam)) {
                data->UpdateIndexes();
                UpdateSkinState(data, false);
                RestrictDrawing = false;
            }
            return false;
        case SCMD_REMOVESKIN:
            if (sameManager(data, message.LParam)) removeSkin(data);
            return false;
        case SCMD_REFRESH:
            if (sameManager(data, message.LParam)) {
                data->BackgroundDirty = true;
                // Lifts the suspension that removeSkin or SCMD_ENDPARENTUPDATE left behind; the
                // dirty flag set just before marks the cache for rendering again.
                data->PaintSuspended = false;
                UpdateColors(data, true);
                UpdateSkinState(data, false);
            }
            return false;
        case SCMD_ISSKINNED:
            // Says that skin data is attached here. It is 1 even when Skinned() would be false.
            message.Result = 1;
            return true;
        case SCMD_SETSUSPENDED:
            data->PaintSuspended = argument == 1;
            return false;
        case SCMD_SETURGENT:
            data->PaintUrgently = argument == 1;
            return false;
        case SCMD_ISWAITING:
            // Waiting means the cached picture cannot be used yet, either because it is out of
            // date or because painting is held back.
            message.Result = data->BackgroundDirty || data->PaintSuspended ? 1 : 0;
            return true;
        case SCMD_ISPARTLYVISIBLE:
            message.Result = data->PartlyVisible ? 1 : 0;
            return true;
        case SCMD_SECTIONCHANGED:
            if (AnsiUpperCase(data->SkinSection) == GlobalSectionName) {
                RestrictDrawing = false;
                data->Invalidate(false);
            }
            return false;
        case SCMD_SETSECTION:
            if (message.LParam) data->SetSkinSection(reinterpret_cast<TvnSectionInfo*>(message.LParam)->SectionName);
            return false;
        case SCMD_BGCHANGED:
            data->BackgroundDirty = true;
            return false;
        case SCMD_NEEDSMOVEREPAINT:
            return needsMoveRepaint(data, message);
        case SCMD_MOVED:
            moved(data, argument);
            return false;
        case SCMD_GETBGCOLOR:
            if (!data->HostControl) return false;
            message.Result = childBackgroundColour(data);
            return true;
        case SCMD_SETPARTLYVISIBLE:
            data->PartlyVisible = true;
            return false;
        case SCMD_GETSKININDEX:
            // The index is returned in the caller's structure, not in Result, so without a
            // structure the command does nothing and still counts as handled.
            if (message.LParam) reinterpret_cast<TvnSectionInfo*>(message.LParam)->SectionIndex = data->SectionIndex;
            return true;
        case SCMD_ENDPARENTUPDATE:
            if (data->CacheBitmap) {
                // The children are told before the own bitmap is emptied, and each one that has a
                // bitmap passes the command further down. Data without a bitmap stops the chain
                // here. Graphic children are not told on this path.
                tellChildren(data->HostControl, SCMD_ENDPARENTUPDATE, false);
                emptyCache(data);
                data->BackgroundDirty = true;
                data->PaintSuspended = true;
            }
            return false;
        case SCMD_GETBGINFO:
            // LParam points to a structure owned by the sender and filled in place. State 0 asks
            // for the normal look, and InitBGInfo tolerates a null pointer.
            InitBGInfo(data, reinterpret_cast<TvnBGInfo*>(message.LParam), 0, nullptr);
            return true;
        case SCMD_CACHESTATE:
            // LParam 1 forces the state to be computed again and sets no Result. Another value
            // reads the state, computing it first only if that has not happened yet.
            if (message.LParam == 1) {
                UpdateSkinState(data, true);
            } else {
                if (data->CacheState == csfNotComputed) UpdateSkinState(data, false);
                message.Result = data->CacheState;
            }
            return true;
        case SCMD_GETCOMMONDATA:
            message.Result = reinterpret_cast<LRESULT>(data);
            // Hands out the live object, not a copy, so the sender must not free it.
            // hotSpeedButton uses this to look into its children.
            return true;
        case SCMD_PRINTMODE:
            // LParam is the device context to print to. Zero ends print mode, clearing the flag
            // and the stored target together.
            if (message.LParam)
                data->CacheState |= csfPrintMode;
            else
                data->CacheState &= static_cast<std::uint16_t>(~csfPrintMode);
            data->PrintTarget = reinterpret_cast<HDC>(message.LParam);
            return true;
        case SCMD_GETAPPLICATION:
            message.Result = reinterpret_cast<LRESULT>(Application);
            return true;
        default:
            return false;
    }
}

namespace {

bool canTakeFocus(TWinControl* host) { return host && host->CanFocus() && host->TabStop(); }

int stateCount(const TvCommonData* data) {
    const TvGeneralData* section = data->SectionData();
    return section ? section->StateCount : 0;
}

// A speed button (kind 92) whose skin data still counts the mouse as inside.
bool hotSpeedButton(TControl* control) {
    // Children of any class are asked, so the answer may be null and is tested before it is used.
    const auto* data =
        reinterpret_cast<const TvCommonData*>(control->Perform(SM_SKINCMD, SkinCommand(SCMD_GETCOMMONDATA), 0));
    return data && data->CtrlKind == 92 && data->MouseInside;
}

// Updates the hot state when the mouse arrives. The child whose address is in entered is spared
// from the clean-up, because the mouse may really be over it.
void mouseEnter(TvCommonData* data, LPARAM entered) {
    TControl* host = data->HostControl;
    if (!host || InState(host, csDesigning) || !data->Skinned()) return;
    auto* windowed = dynamic_cast<TWinControl*>(host);
    // A graphic control has no children to check and no handle to activate, so setting the flag is
    // all that is left to do. The same shortcut applies when there is no default manager.
    if (!windowed || !DefaultManager) {
        if (!vForbidMouse.Contains(data->CtrlKind)) data->MouseInside = true;
        return;
    }
    // The mouse is in the container now: a child speed button it left unnoticed is hot no more.
    for (int i = 0; i < windowed->ControlCount(); ++i) {
        TControl* child = windowed->Controls(i);
        if (child != host && reinterpret_cast<LPARAM>(child) != entered && hotSpeedButton(child))
            child->Perform(CM_MOUSELEAVE, 0, 0);
    }
    if (!vForbidMouse.Contains(data->CtrlKind)) data->MouseInside = true;
    DefaultManager->SetActiveControl(windowed->Handle());
    // Kinds 92 to 94 still record MouseInside but start no glow here, and mouseLeave leaves them
    // out in the same way.
    const bool buttonKind = data->CtrlKind >= 92 && data->CtrlKind <= 94;
    if (!vCanNotBeHot.Contains(data->CtrlKind) && !buttonKind) ShowGlowingIfNeeded(data, false, nullptr);
    if (vEditCtrls.Contains(data->CtrlKind) && stateCount(data) > 1) {
        // Must come before the WM_NCPAINT, which SendMessage delivers at once, so that the border
        // is painted with the cache already marked as out of date.
        data->BackgroundDirty = true;
        SendMessage(windowed->Handle(), WM_NCPAINT, 0, 0);
    }
}

// Mirrors mouseEnter: the same sets of kinds decide whether the flag is cleared and the glow
// hidden. An edit kind repaints its border here whatever its number of states, provided it is
// visible.
void mouseLeave(TvCommonData* data) {
    TControl* host = data->HostControl;
    if (InState(host, csDesigning) || !data->Skinned()) return;
    if (!vForbidMouse.Contains(data->CtrlKind)) data->MouseInside = false;
    const bool buttonKind = data->CtrlKind >= 92 && data->CtrlKind <= 94;
    if (!vCanNotBeHot.Contains(data->CtrlKind) && !buttonKind) data->HideOwnGlow();
    if (host && host->Visible() && vEditCtrls.Contains(data->CtrlKind)) {
        data->BackgroundDirty = true;
        if (auto* windowed = dynamic_cast<TWinControl*>(host); windowed && windowed->HandleAllocated())
            SendMessage(windowed->Handle(), WM_NCPAINT, 0, 0);
    }
}

}  // namespace

// Keeps the skin flags in step with the window messages of the host and passes skin commands to
// CommonMessage. Other messages return false, so they can still be processed normally, with one
// exception: WM_UPDATEUISTATE on a skinned control returns true.
bool CommonWndProc(TMessage& message, TvCommonData* data) {
    if (!data) return false;
    if (message.Msg == SM_SKINCMD) return CommonMessage(message, data);
    TControl* host = data->HostControl;
    auto* windowed = dynamic_cast<TWinControl*>(host);
    switch (message.Msg) {
        case WM_MOVE:
            if (data->RepaintIfMoved()) {
                data->BackgroundDirty = true;
                // Goes through the host instead of calling moved directly, so the command passes
                // the host's own message handling. Argument 1 makes moved redraw the window as
                // well.
                if (host) host->Perform(SM_SKINCMD, SkinCommand(SCMD_MOVED, 1), 0);
            }
            data->HideOwnGlow();
            break;
        case WM_SIZE:
            if (!data->Skinned()) break;
            data->BackgroundDirty = true;
            // A gradient is spread over the whole surface, so after a resize even a child that
            // stayed in place has a different part of it behind it and must be told.
            if (const TvGeneralData* section = data->SectionData(); windowed && section && section->GradientPercent >= 1)
                // Children anchored right or bottom move and get their own WM_MOVE.
                for (int i = 0; i < windowed->ControlCount(); ++i) {
                    TControl* child = windowed->Controls(i);
                    if (InState(child, csDestroying)) continue;
                    if (child->Anchors().Contains(akRight) || child->Anchors().Contains(akBottom)) continue;
                    child->Perform(SM_SKINCMD, SkinCommand(SCMD_MOVED, 1), 0);
                }
            data->HideOwnGlow();
            break;
        case WM_SETFOCUS:
            if (!canTakeFocus(windowed)) break;
            data->BackgroundDirty = true;
            // The focus flag is kept for unskinned controls too, so it is right if a skin arrives
            // later. Only the frame redraw needs a skin with more than one state, since with a
            // single state focus changes nothing to see.
            data->HasFocus = true;
            if (data->Skinned() && vEditCtrls.Contains(data->CtrlKind) && stateCount(data) > 1)
                RedrawWindow(windowed->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
            break;
        case WM_KILLFOCUS:
            if (!canTakeFocus(windowed)) break;
            data->BackgroundDirty = true;
            data->HasFocus = false;
            if (vEditCtrls.Contains(data->CtrlKind) && windowed->Visible())
                RedrawWindow(windowed->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
            break;
        case CM_ENABLEDCHANGED:
        case kFontChange:
            // A disabled window receives no mouse input, so a later leave message cannot be relied
            // on to clear these flags.
            data->MouseInside = false;
            data->HasFocus = false;
            if (host && !host->Enabled()) data->HideOwnGlow();
            break;
        case WM_UPDATEUISTATE:
            // Returning true marks the message as handled for a skinned control. An unskinned one
            // gets its default system theme back, which is what null names mean to this call; the
            // function pointer is tested because it may not be set.
            if (data->Skinned()) return true;
            if (Ac_SetWindowTheme && windowed && windowed->HandleAllocated())
                Ac_SetWindowTheme(windowed->Handle(), nullptr, nullptr);
            break;
        case WM_PARENTNOTIFY:
            // The low word names the event, here the creation of a child window. The container
            // itself is passed on, not the new child.
            if (LOWORD(message.WParam) == WM_CREATE && windowed) AddToAdapter(windowed);
            break;
        case CM_VISIBLECHANGED:
            // Everything below serves only to save memory, so it is skipped when that option is
            // off or when there is no bitmap to release.
            if (!vn_OptimizeMemory || !host || InState(host, csDestroying) || !data->CacheBitmap) break;
            if (message.WParam != 0) {
                data->PaintSuspended = false;
            } else {
                // A hidden control gives its memory back; its children render afresh when shown.
                emptyCache(data);
                // Unlike SCMD_ENDPARENTUPDATE, hiding also tells graphic children through Perform.
                // Children that hold a bitmap come out suspended, and their own visibility message
                // or a refresh lets them paint again.
                tellChildren(host, SCMD_ENDPARENTUPDATE, true);
            }
            data->BackgroundDirty = true;
            break;
        case CM_MOUSEENTER:
            mouseEnter(data, message.LParam);
            break;
        case CM_MOUSELEAVE:
            mouseLeave(data);
            break;
        case CM_SHOWINGCHANGED:
            if (host && host->Visible()) data->Loaded();
            break;
        default:
            break;
    }
    return false;
}
