/*
 * Implements a skinned extended combo box and, on top of it, a colour box whose items carry their
 * colours as item objects. The control is an outer window around an inner combo box, so messages
 * come in two ways: the control's own through WndProc, those of the inner windows through
 * ComboWndProc. Changes mark the cache dirty and call redrawCombo; the inner combo's WM_PAINT then
 * runs WMPaint, which rebuilds the picture with PrepareCache when needed and copies it out.
 * DrawSkinItem serves both the closed face, drawn into the cache, and the list rows, drawn into
 * the DC of WM_DRAWITEM; kFaceState tells them apart. The colour box fills its list in
 * PopulateList once the window exists and keeps the custom entry at item 0.
 */
#include "skin/controls/vComboBoxes.h"

#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinUser.h"
#include "skin/adapters/vnComboWnd.h"
#include "skin/controls/vComboBox.h"
#include "skin/controls/vDialogs.h"
#include "skin/controls/vEdit.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

constexpr int kComboBoxExKind = 1;
constexpr UINT kFaceState = 0x1000;         // ODS_COMBOBOXEDIT: the closed face
constexpr UINT kComboBoxExItemFlags = 0x964;          // DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP | DT_NOPREFIX
constexpr std::uint16_t kFocusGuard = 0x1000;  // cache-state bit: a focus change is being handled

// Keys a read-only combo box does not take: space, page, end, home and arrow keys (32..40), the
// digit 9 and letters.
bool comboBoxExReadOnlyKey(WPARAM key) { return (key >= 32 && key <= 40) || key == 57 || (key >= 65 && key <= 90); }

// The ODS_ state of a WM_DRAWITEM as the skinned drawing takes it: the face, focus and
// disabled flags kept, selected and hot both meaning selected.
UINT skinState(UINT itemState) {
    UINT state = itemState & (kFaceState | ODS_FOCUS | ODS_DISABLED);
    // A closed face under the mouse, 0x1000 | ODS_HOTLIGHT, comes out as 0x1000 | ODS_SELECTED, so
    // the drawing code has a single highlight flag to test.
    if (itemState & (ODS_SELECTED | ODS_HOTLIGHT)) state |= ODS_SELECTED;
    return state;
}

}  // namespace

TvCustomComboBoxEx::TvCustomComboBoxEx(TComponent* owner)
    : TCustomComboBoxEx(owner), skinData_(new TvCtrlSkinData(this, true)) {
    skinData_->CtrlKind = kComboBoxExKind;
    skinData_->HostControl = this;
    // A section name already present after the skin data's construction is kept; COMBOBOX is only
    // the fallback.
    if (skinData_->SkinSection.empty()) skinData_->SetSkinSection("COMBOBOX");
    boundLabel_ = new TvBoundLabel(skinData_);
}

// The order matters: the list adapter goes first, then the label, which was built on skinData_,
// and the skin data last.
TvCustomComboBoxEx::~TvCustomComboBoxEx() {
    releaseList();
    delete boundLabel_;
    boundLabel_ = nullptr;
    // The member is cleared before the object is deleted, so a message arriving during the
    // deletion finds a null skinData_ and takes the plain route in WndProc and ComboWndProc.
    TvCommonData* data = skinData_;
    skinData_ = nullptr;
    delete data;
}

void TvCustomComboBoxEx::releaseList() { ReleaseComboList(listWindow_, listAdapter_); }

// The list keeps the control's own colour, or the skin's edit colour.
void TvCustomComboBoxEx::listColours() {
    TvSkinManager* manager = skinData_->GetSkinManager();
    // The refresh command calls this whether or not the list was ever opened, so a missing adapter
    // is a normal case and leaves nothing to colour.
    if (!listAdapter_ || !listAdapter_->FSkinData || !manager) return;
    listAdapter_->FSkinData->CustomColor = true;
    listAdapter_->FBgColor = skinData_->CustomColor ? ColorToRGB(Color()) : manager->GetActiveEditColor();
}

// Owner draw makes the combo box ask for its items through WM_DRAWITEM, which is what brings
// DrawSkinItem into play for the list rows.
void TvCustomComboBoxEx::CreateParams(TCreateParams& params) {
    TCustomComboBoxEx::CreateParams(params);
    params.Style |= CBS_OWNERDRAWFIXED;
}

void TvCustomComboBoxEx::CreateWnd() {
    TCustomComboBoxEx::CreateWnd();
    skinData_->Loaded();
    // The first child of the extended combo box is the real combo box. It can be fetched only
    // after the inherited call has created the windows, and has to be fetched again each time the
    // window is remade, because painting and focus tests go by this handle.
    comboHandle_ = GetWindow(Handle(), GW_CHILD);
    if (!skinData_->Skinned()) return;
    // Skin colours are applied only where the owner has not chosen a colour or font of their own;
    // the refresh and remove commands follow the same rule.
    if (!skinData_->CustomColor) SetColor(GetControlColor(this));
    if (!skinData_->CustomFont) Font()->SetColor(skinData_->SectionData()->Props[0].FontColor);
}

// Index 0 asks for the height of a list row; the height of the selection field would need -1.
int TvCustomComboBoxEx::GetItemHt() { return static_cast<int>(Perform(CB_GETITEMHEIGHT, 0, 0)); }

void TvCustomComboBoxEx::SetDisabledKind(TvDisabledKind value) {
    if (value == disabledKind_) return;
    disabledKind_ = value;
    skinData_->Invalidate();
}

void TvCustomComboBoxEx::SetShowButton(bool value) {
    if (value == showButton_) return;
    showButton_ = value;
    skinData_->Invalidate();
}

int TvCustomComboBoxEx::ButtonHeight() { return ComboButtonHeight(skinData_); }

// With a width of 100, a border of 2 and a scroll bar width of 17, the button spans 81 to 98, or 2
// to 19 when reading right to left. A simple or buttonless box gets an empty rectangle at the same
// edge (98 to 98), so PrepareCache can still measure the item area from it.
TRect TvCustomComboBoxEx::ButtonRect() {
    const int w = Style() != csExSimple && showButton_ ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int left = UseRightToLeftAlignment() ? BrdWidth() : Width() - w - BrdWidth();
    return TRect{left, BrdWidth(), left + w, Height() - BrdWidth()};
}

// Returns null when nothing is selected (index -1) or the index lies past the end of the items.
TComboExItem* TvCustomComboBoxEx::GetSelectedItem() {
    const int index = ItemIndex();
    return index < 0 || index >= ItemsEx()->Count() ? nullptr : ItemsEx()->ComboItems(index);
}

bool TvCustomComboBoxEx::hasFocus() {
    if (!HandleAllocated()) return skinData_->HasFocus;
    const HWND focus = GetFocus();
    // The focus normally sits in the inner combo box or its edit, so all three handles are
    // compared. GetFocus can return null, and without the first test that null would match a
    // comboHandle_ that is not set yet.
    return (focus && (focus == Handle() || focus == comboHandle_ || focus == EditHandle())) || skinData_->HasFocus;
}

void TvCustomComboBoxEx::redrawCombo(UINT flags) {
    // Before the inner combo box is known the outer window is redrawn. HandleAllocated is asked
    // first because Handle() would otherwise create the window just to repaint it.
    const HWND target = comboHandle_ ? comboHandle_ : (HandleAllocated() ? Handle() : nullptr);
    if (target) RedrawWindow(target, nullptr, nullptr, flags);
}

// ---- Drawing ----------------------------------------------------------------------------------

bool TvCustomComboBoxEx::DrawSkinItem(int index, TRect r, HDC dc, UINT state) {
    // The item is composed in a bitmap of its own, in coordinates starting at 0,0, and copied to
    // the target in one step, which avoids flicker. A null `dc` means the cache is the target.
    // Each path returns true, even when there is no room or no target, so WMDrawItem reports the
    // message as answered.
    TvSkinManager* manager = skinData_->GetSkinManager();
    TBitmap* cache = skinData_->CacheBitmap;
    if (!manager || r.Width() <= 0 || r.Height() <= 0) return true;
    if (!dc && !cache) return true;
    HDC target = dc ? dc : cache->Canvas()->Handle();
    const bool face = (state & kFaceState) != 0;
    const bool selected = (state & ODS_SELECTED) != 0;
    TCacheInfo ci;
    if (face) {
        // The face takes its background from the cache, so the section's background must already
        // be painted there; list rows lie on the plain edit colour instead.
        ci = MakeCacheInfo(cache, r.Left, r.Top);
    } else {
        ci.PlainColor = manager->GetActiveEditColor();
    }
    const TColor background = face ? Color() : manager->GetActiveEditColor();
    String section;
    bool highlighted = false;
    // A selected list row is highlighted in every style, the closed face only as a drop-down list.
    // In the other styles the face stands for an edit and keeps the control's own section.
    if (selected && (!face || Style() == csExDropDownList)) {
        section = "SELECTION";
        highlighted = true;
    } else {
        section = face ? skinData_->SkinSection : String("EDIT");
    }
    const int sectionIndex = manager->GetSkinIndex(section);
    const bool validSection = manager->IsValidSkinIndex(sectionIndex);
    std::unique_ptr<TBitmap> item(CreateBmp32(r.Width(), r.Height()));
    TCanvas* canvas = item->Canvas();
    canvas->Font()->Assign(Font());
    HDC itemDC = canvas->Handle();
    TRect b{0, 0, item->Width(), item->Height()};
    // The focus rectangle is a fallback for a skin that lacks the section. It is drawn straight
    // onto the target after the copy, hence with `r` and not with the item's own coordinates.
    auto copyOut = [&] {
        BitBlt(target, r.Left, r.Top, r.Width(), r.Height(), itemDC, 0, 0, SRCCOPY);
        if ((state & ODS_FOCUS) && !validSection) DrawFocusRect(target, &r);
    };
    TComboExItem* exItem = index >= 0 && index < ItemsEx()->Count() ? ItemsEx()->ComboItems(index) : nullptr;
    if (!face && exItem && exItem->Indent() >= 0) {
        // Each indent level takes 10 pixels: an indent of 2 fills 0 to 20 with the edit colour and
        // moves the rest of the row to 20, so the highlight leaves the band free. When the band
        // uses up the whole width, the row ends there with no text or image.
        const int band = exItem->Indent() * 10;
        FillDC(itemDC, TRect{0, 0, band, b.Bottom}, background);
        b.Left += band;
        if (b.Left >= b.Right) {
            copyOut();
            return true;
        }
    }
    // `area` is in item coordinates; adding r.Left and r.Top finds the same spot in the cache, so
    // the face's background continues the picture around it without a seam.
    auto paintBackground = [&](const TRect& area) {
        if (face && ci.SourceBitmap)
            BitBlt(itemDC, area.Left, area.Top, area.Width(), area.Height(), ci.SourceBitmap->Canvas()->Handle(),
                   r.Left + area.Left, r.Top + area.Top, SRCCOPY);
        else
            FillDC(itemDC, area, background);
    };
    if (highlighted) {
        const int selection = manager->GetSkinIndex("SELECTION");
        if (Style() != csExDropDown) {
            if (manager->IsValidSkinIndex(selection))
                PaintItem(selection, "SELECTION", ci, true, 1, b, TPoint{r.Left, r.Top}, item.get(), manager);
            else
                FillDC(itemDC, b, manager->GetHighLightColor(true));
        } else if (!manager->IsValidSkinIndex(selection)) {
            FillDC(itemDC, b, manager->GetHighLightColor(true));
        } else {
            // Only list rows of the csExDropDown style get here, and only their text is
            // highlighted. With images 16 wide, no indent and a text 40 wide, the highlight runs
            // from 18 to 66: 2 pixels of gap after the image and 8 added to the text width.
            paintBackground(b);
            int left = b.Left + (Images() ? Images()->Width() + 2 : 0);
            TSize extent{0, 0};
            const String text = exItem ? exItem->Caption() : String();
            GetTextExtentPoint32(itemDC, text.c_str(), static_cast<int>(text.size()), &extent);
            PaintItem(selection, "SELECTION", ci, true, 1, TRect{left, b.Top, left + extent.cx + 8, b.Bottom},
                      TPoint{r.Left + left, r.Top}, item.get(), manager);
        }
    } else {
        paintBackground(b);
    }
    UINT flags = kComboBoxExItemFlags;
    b.Left += 2;
    b.Right -= 2;
    if (TCustomImageList* images = Images()) {
        const TRect box{b.Left, b.Top, b.Left + images->Width(), b.Bottom};
        // The image column is reserved for the row even when it has no image, so captions line up.
        // With images 16 wide and no indent, the column is 2 to 18 and the text starts at 22.
        b.Left = box.Right + 4;
        if (exItem) {
            int image = exItem->ImageIndex();
            // The closed face prefers the item's selected image; a negative index there means none
            // is set and the ordinary image is used.
            if (face && exItem->SelectedImageIndex() >= 0) image = exItem->SelectedImageIndex();
            if (image >= 0 && image < images->Count())
                images->Draw(canvas, box.Left, box.Top + (box.Height() - images->Height()) / 2, image, true);
        }
    }
    // This style draws the control's text instead of an item's caption, because typed text need
    // not match any item and the index may be -1. The rectangle gets back the 2 pixels taken off
    // each side, and bottom alignment replaces vertical centring.
    if (face && Style() == csExDropDown) {
        b = TRect{b.Left - 2, b.Top + 1, b.Right + 2, b.Bottom - 1};
        flags = (flags & ~static_cast<UINT>(DT_VCENTER)) | DT_BOTTOM;
        WriteTextEx(canvas, Text(), true, b, flags, sectionIndex, true, manager);
    } else if (exItem) {
        // Without the section there are no skin font colours to write with, so the caption is
        // drawn with the manager's highlight or edit font colour.
        if (!validSection) {
            canvas->Font()->SetColor(selected ? manager->GetHighLightFontColor(true) : manager->GetActiveEditFontColor());
            canvas->Brush()->SetStyle(bsClear);
            vnDrawText(canvas->Handle(), exItem->Caption(), b, flags);
        } else {
            WriteTextEx(canvas, exItem->Caption(), true, b, flags, sectionIndex, true, manager);
        }
    }
    copyOut();
    return true;
}

// Without a skin the message is left untouched, which is why callers test for a Result of 1 before
// they treat it as drawn. For an empty combo box itemID is all ones and becomes -1 here, which
// DrawSkinItem takes as no item.
void TvCustomComboBoxEx::WMDrawItem(TMessage& message) {
    if (!skinData_->Skinned()) return;
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
    if (!draw) return;
    message.Result =
        DrawSkinItem(static_cast<int>(draw->itemID), draw->rcItem, draw->hDC, skinState(draw->itemState)) ? 1 : 0;
}

void TvCustomComboBoxEx::PrepareCache() {
    // The layers build on one another: section background first, then the button, then the item,
    // which copies its background from the cache, and last the disabled effect, which has to cover
    // them all. Clearing BackgroundDirty at the end lets later paints reuse the picture.
    InitCacheBmp(skinData_);
    TBitmap* cache = skinData_->CacheBitmap;
    TCacheInfo ci;
    GetParentCache(skinData_, ci);
    const int state = ControlIsActive(skinData_) ? 1 : 0;
    if (Style() == csExSimple) {
        // In the simple style the picture covers only the edit part, not the list below it: an
        // item height of 16 gives a cache 24 high.
        const int height = ItemHeight() + 8;
        cache->SetSize(Width(), height);
        PaintItem(skinData_, ci, true, state, TRect{0, 0, Width(), height}, TPoint{Left(), Top()}, cache, true);
    } else {
        PaintItem(skinData_, ci, true, state, TRect{0, 0, Width(), Height()}, TPoint{Left(), Top()}, cache, true);
        if (showButton_) PaintButton();
        const TRect button = ButtonRect();
        const int inset = BrdWidth() + 1;
        // Reading left to right, a box of 100 by 24 with a border of 2 and a 17-pixel button gets
        // the item area 3,3 to 80,21, one pixel inside the border and one short of the button.
        const TRect itemRect = UseRightToLeftAlignment()
                                   ? TRect{button.Width() + 3, 3, Width() - BrdWidth() + 1, Height() - 3}
                                   : TRect{inset, inset, button.Left - 1, Height() - inset};
        UINT itemState = kFaceState;
        // Only the focused drop-down list shows its focus as a highlighted face.
        if (hasFocus() && Style() == csExDropDownList && Enabled()) itemState |= ODS_SELECTED | ODS_FOCUS;
        DrawSkinItem(ItemIndex(), itemRect, nullptr, itemState);
    }
    if (!Enabled()) BmpDisabledKind(cache, disabledKind_, Parent(), ci, TPoint{Left(), Top()});
    skinData_->BackgroundDirty = false;
}

void TvCustomComboBoxEx::PaintButton() {
    PaintComboButton(skinData_, ButtonRect(), listDropped_ ? 2 : (ControlIsActive(skinData_) ? 1 : 0), Height());
}

void TvCustomComboBoxEx::WMPaint(HDC dc) {
    if (skinData_->BackgroundDirty) PrepareCache();
    UpdateCorners(skinData_, 0, kAllCorners);
    TBitmap* cache = skinData_->CacheBitmap;
    if (!cache || !HandleAllocated()) return;
    // A DC passed in belongs to the caller; only one fetched here is released at the end.
    const bool own = dc == nullptr;
    // The inner combo box covers the control: its DC shows the control's picture.
    const HWND window = comboHandle_ ? comboHandle_ : Handle();
    if (own) dc = GetDC(window);
    // While the list is open only the button is copied, so its pressed look shows and the rest of
    // the face keeps the pixels it has.
    if (listDropped_) {
        const TRect button = ButtonRect();
        BitBlt(dc, button.Left, button.Top, button.Width(), button.Height(), cache->Canvas()->Handle(), button.Left,
               button.Top, SRCCOPY);
    } else {
        BitBlt(dc, 0, 0, Width(), Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
    if (own) ReleaseDC(window, dc);
}

// ---- Messages of the inner windows --------------------------------------------------------------

void TvCustomComboBoxEx::ComboWndProc(TMessage& message, HWND window, WNDPROC procedure) {
    if (!skinData_) {
        TCustomComboBoxEx::ComboWndProc(message, window, procedure);
        return;
    }
    // The read-only rules come before the skin test and so apply without a skin as well. A click
    // is reduced to taking the focus and never reaches the combo box, which would open its list.
    if (readOnly_) {
        switch (message.Msg) {
        case WM_DRAWITEM:
            WMDrawItem(message);
            if (message.Result == 1) return;
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (CanFocus()) SetFocus();
            return;
        default:
            if (ReadOnlyComboDrops(message.Msg)) return;
            break;
        }
    }
    const bool designing = InState(this, csDesigning);
    // The leave command reaches the inner window, but the hot state belongs to the control, so it
    // is sent on as CM_MOUSELEAVE; the message then continues on its way. The test against 0 keeps
    // WM_NULL, which is message 0, from passing for a skin command while SM_SKINCMD is 0.
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0 && HIWORD(message.WParam) == SCMD_MOUSELEAVE && !designing &&
        HandleAllocated())
        SendMessage(Handle(), CM_MOUSELEAVE, 0, 0);
    if (skinData_->Skinned() && !InState(this, csDestroying)) {
        switch (message.Msg) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The focus change is shown by the skinned face, not by the combo box's own painting.
            if (comboHandle_) SendMessage(comboHandle_, WM_SETREDRAW, 0, 0);
            TCustomComboBoxEx::ComboWndProc(message, window, procedure);
            if (comboHandle_) SendMessage(comboHandle_, WM_SETREDRAW, 1, 0);
            return;
        case WM_PAINT:
            if (window == comboHandle_) {
                // A DC in WParam means the caller wants the picture drawn into it, so no
                // BeginPaint is made; that pair belongs to a real paint request.
                if (message.WParam) {
                    WMPaint(reinterpret_cast<HDC>(message.WParam));
                } else {
                    PAINTSTRUCT ps;
                    HDC dc = BeginPaint(window, &ps);
                    // During an update BeginPaint and EndPaint still run, so Windows regards the
                    // area as painted although nothing was drawn. PaintSuspended records the debt,
                    // and SCMD_PARENTUPDATED settles it later with a full redraw.
                    skinData_->PaintSuspended = skinData_->GetUpdating();
                    if (!skinData_->PaintSuspended) WMPaint(dc);
                    EndPaint(window, &ps);
                }
            } else if (Enabled()) {
                TCustomComboBoxEx::ComboWndProc(message, window, procedure);
            } else if (!skinData_->BackgroundDirty && skinData_->CacheBitmap) {
                // A disabled edit shows the matching part of the control's picture.
                RECT own{}, control{};
                // The difference of the two screen positions is the edit's place in the cache: an
                // edit at 105,203 in a control at 100,200 copies from 5,3.
                GetWindowRect(window, &own);
                GetWindowRect(Handle(), &control);
                PAINTSTRUCT ps;
                HDC dc = message.WParam ? reinterpret_cast<HDC>(message.WParam) : BeginPaint(window, &ps);
                BitBlt(dc, 0, 0, own.Right - own.Left, own.Bottom - own.Top, skinData_->CacheBitmap->Canvas()->Handle(),
                       own.Left - control.Left, own.Top - control.Top, SRCCOPY);
                if (!message.WParam) EndPaint(window, &ps);
            }
            message.Result = 0;
            return;
        case WM_ERASEBKGND: message.Result = 0; return;
        case WM_NCPAINT: message.Result = 1; return;
        case WM_MOUSEMOVE:
            // Mouse moves arrive in streams, so the manager is told only when the inner combo box
            // is not yet its active control. The move itself still goes on to the inherited
            // handling.
            if (!designing && comboHandle_)
                if (TvSkinManager* manager = skinData_->GetSkinManager(); manager && manager->ActiveControl != comboHandle_)
                    manager->SetActiveControl(comboHandle_);
            break;
        default: break;
        }
    }
    TCustomComboBoxEx::ComboWndProc(message, window, procedure);
}

// ---- The control's own messages -----------------------------------------------------------------

bool TvCustomComboBoxEx::skinCommand(TMessage& message) {
    // True means the command is finished; false lets it continue through the rest of WndProc.
    // LParam carries the sending skin manager, and new, remove and refresh commands from a manager
    // other than the control's own are not acted on here.
    const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(skinData_->GetSkinManager());
    switch (HIWORD(message.WParam)) {
    case SCMD_NEWSKIN:
        if (!ownManager) return false;
        CommonWndProc(message, skinData_);
        // The open or once opened list has an adapter with skin data of its own, so it must hear
        // of the new skin too.
        if (listAdapter_) listAdapter_->vnWndProc(message);
        return true;
    case SCMD_REMOVESKIN:
        if (!ownManager) return false;
        CommonWndProc(message, skinData_);
        // With the skin gone, colours that came from it go back to the system's window colours,
        // and the list loses its adapter; the next skinned opening makes a new one.
        if (!skinData_->CustomColor) SetColor(clWindow);
        if (!skinData_->CustomFont) Font()->SetColor(clWindowText);
        releaseList();
        return true;
    case SCMD_REFRESH:
        if (!ownManager) return false;
        CommonWndProc(message, skinData_);
        if (skinData_->Skinned()) {
            const TvGeneralData* section = skinData_->SectionData();
            if (!skinData_->CustomColor) SetColor(section->Color);
            if (!skinData_->CustomFont) Font()->SetColor(section->Props[0].FontColor);
            listColours();
        }
        if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return true;
    case SCMD_PARENTUPDATED:
        // The counterpart of the paints skipped during an update: only a control that owes a paint
        // redraws, otherwise the command passes on.
        if (!skinData_->PaintSuspended) return false;
        skinData_->PaintSuspended = false;
        if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return true;
    case SCMD_ISSKINNED: message.Result = 1; return true;
    case SCMD_REPAINT:
        // The dirty mark has to precede the redraw, since RDW_UPDATENOW paints at once and WMPaint
        // would otherwise copy the old picture.
        skinData_->BackgroundDirty = true;
        redrawCombo(RDW_INVALIDATE | RDW_UPDATENOW);
        return false;
    case SCMD_MOUSELEAVE:
        Perform(CM_MOUSELEAVE, 0, 0);
        return false;
    default: return false;
    }
}

bool TvCustomComboBoxEx::readOnlySwallows(TMessage& message) {
    if (!readOnly_) return false;
    switch (message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
    // Tab (9), Enter (13) and Escape (27) lie outside the refused ranges and pass on.
    case CN_SYSCHAR: return comboBoxExReadOnlyKey(message.WParam);
    case WM_CHAR: return true;
    case WM_COMMAND:
    case CN_COMMAND: {
        const WORD code = HIWORD(message.WParam);
        // Only selection, edit and opening notifications are dropped. Others, such as CBN_CLOSEUP,
        // still get through to the code that resets the open state.
        if (code != CBN_SELCHANGE && code != CBN_EDITCHANGE && code != CBN_DROPDOWN) return false;
        message.Result = 1;
        return true;
    }
    default: return false;
    }
}

void TvCustomComboBoxEx::mouseEnterOrLeave(TMessage& message) {
    // The inherited WndProc is called by its class name; going through this class's own WndProc
    // would lead the same message back into this method without end.
    ComboMouseMoved(this, skinData_, listDropped_, message, [this](TMessage& m) { TCustomComboBoxEx::WndProc(m); },
                    [this] { redrawCombo(RDW_INVALIDATE | RDW_UPDATENOW); });
}

bool TvCustomComboBoxEx::skinnedMessage(TMessage& message) {
    // The first switch acts before the inherited handling: `return true` ends the message there,
    // `break` sends it on to CommonWndProc and the inherited WndProc. The second switch holds the
    // work that needs the message's effect to be in place already.
    switch (message.Msg) {
    case WM_SETFOCUS:
    case CM_ENTER:
    case WM_KILLFOCUS:
    case CM_EXIT: {
        const bool gaining = message.Msg == WM_SETFOCUS || message.Msg == CM_ENTER;
        if (gaining && !CanFocus()) break;
        // One focus change can raise several of these messages, some of them from within the
        // inherited call below. While the guard bit is set, nested ones take the ordinary route,
        // so the state is set and the face redrawn once, by the outermost message.
        if (skinData_->CacheState & kFocusGuard) break;
        skinData_->CacheState |= kFocusGuard;
        // Leaving the control closes a list that is still open, before the focus state changes.
        if (!gaining && message.Msg == CM_EXIT && DroppedDown()) SetDroppedDown(false);
        skinData_->HasFocus = gaining;
        skinData_->MouseInside = false;
        skinData_->BackgroundDirty = true;
        TCustomComboBoxEx::WndProc(message);
        if (skinData_) {
            skinData_->CacheState &= static_cast<std::uint16_t>(~kFocusGuard);
            redrawCombo(RDW_INVALIDATE | RDW_UPDATENOW);
        }
        return true;
    }
    case WM_PAINT: TCustomComboBoxEx::WndProc(message); return true;
    case WM_ERASEBKGND: message.Result = 1; return true;
    case WM_DRAWITEM:
        if (!skinData_->PaintSuspended) {
            WMDrawItem(message);
            if (message.Result == 1) return true;
        }
        break;
    case WM_SETFONT:
    case CB_SETITEMHEIGHT:
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    // These change the look of the face, so the cache is marked before the inherited handling, and
    // a paint that it sets off already rebuilds the picture.
    case CM_MOUSEWHEEL: skinData_->BackgroundDirty = true; break;
    case WM_STYLECHANGED:
        // Forgetting the list window lets the next WM_CTLCOLORLISTBOX attach a fresh adapter. The
        // member is cleared before the delete, so nothing that runs meanwhile can reach the dying
        // adapter.
        listWindow_ = nullptr;
        {
            TvnScrollWnd* adapter = listAdapter_;
            listAdapter_ = nullptr;
            delete adapter;
        }
        break;
    case WM_NCPAINT:
        skinData_->PaintSuspended = skinData_->GetUpdating();
        message.Result = 0;
        return true;
    case WM_COMMAND:
        if (HIWORD(message.WParam) == CBN_CLOSEUP) {
            listDropped_ = false;
            Repaint();
        }
        break;
    case WM_CTLCOLORLISTBOX:
        // LParam of this message is the list window's handle, which is how the control gets to
        // know it. A set listWindow_ means the list already has its adapter, so the repeated
        // colour requests do not make another.
        if (!InState(this, csLoading) && !listWindow_) {
            listWindow_ = reinterpret_cast<HWND>(message.LParam);
            listAdapter_ = new TvnComboListWnd(listWindow_, nullptr, skinData_->GetSkinManager(), "EDIT", true,
                                               Style() == csExSimple);
            listColours();
        }
        break;
    case WM_PRINT:
        // A print must deliver the picture even in the middle of an update, so the updating state
        // is lifted before drawing into the DC from WParam.
        skinData_->SetUpdating(false);
        WMPaint(reinterpret_cast<HDC>(message.WParam));
        return true;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        if (InState(this, csDesigning)) break;
        mouseEnterOrLeave(message);
        return true;
    case CN_COMMAND:
        if (HIWORD(message.WParam) == CBN_DROPDOWN) {
            listDropped_ = true;
            skinData_->BackgroundDirty = true;
        } else if (HIWORD(message.WParam) == CBN_CLOSEUP) {
            // listDropped_ has to be down before CM_MOUSELEAVE is sent, because ComboMouseMoved is
            // given that flag and leaves the hot state alone while the list is open. The redraw
            // comes last and shows the button released.
            skinData_->BackgroundDirty = true;
            listDropped_ = false;
            Perform(CM_MOUSELEAVE, 0, 0);
            redrawCombo(RDW_INVALIDATE | RDW_UPDATENOW);
        }
        break;
    default: break;
    }
    if (CommonWndProc(message, skinData_)) return true;
    TCustomComboBoxEx::WndProc(message);
    if (!skinData_) return true;
    switch (message.Msg) {
    case WM_SIZE:
    case CB_SETCURSEL:
    case CM_TEXTCHANGED:
    case CM_CHANGED:
        // The picture is rebuilt only after the inherited handling: PrepareCache reads the size,
        // text and item index, which CB_SETCURSEL, for one, has changed only by then.
        skinData_->BackgroundDirty = true;
        redrawCombo(RDW_INVALIDATE | RDW_UPDATENOW);
        break;
    case CM_ENABLEDCHANGED:
        skinData_->BackgroundDirty = true;
        // The child windows are included because a disabled edit shows a piece of the cache and
        // not its own painting.
        redrawCombo(RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        break;
    default:
        if (message.Msg == SM_SKINCMD && HIWORD(message.WParam) == SCMD_MENUBORDER)
            message.Result = DroppedDown() ? 1 : 0;
        break;
    }
    return true;
}

void TvCustomComboBoxEx::WndProc(TMessage& message) {
    if (!skinData_) {
        TCustomComboBoxEx::WndProc(message);
        return;
    }
    // Skin commands come before the read-only filter, which in turn comes before the skin test, so
    // a read-only box still changes skins and stays read-only without one.
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0 && skinCommand(message)) return;
    if (readOnlySwallows(message)) return;
    bool answered = false;
    // Without a skin the base version of WMDrawItem leaves the message alone, whereas the colour
    // box's version draws in that case too. Only a Result of 1 keeps the message from the
    // inherited handling.
    if (message.Msg == WM_DRAWITEM && !(ControlIsReady(this) && skinData_->Skinned())) {
        WMDrawItem(message);
        answered = message.Result == 1;
    }
    if (!answered) {
        if (ControlIsReady(this) && skinData_->Skinned())
            skinnedMessage(message);
        else
            TCustomComboBoxEx::WndProc(message);
    }
    if (skinData_) FollowBoundLabel(this, boundLabel_, disabledKind_, message);
}

// ---- Colour box -----------------------------------------------------------------------------------

TvColorDialog* ColorBoxDialog = nullptr;

// The dialog is shared by the colour boxes and created without an owner, so nothing else frees it.
// The global is cleared first, so code running during the Free does not find a dialog half gone.
void vComboBoxesFinalization() {
    TvColorDialog* dialog = ColorBoxDialog;
    ColorBoxDialog = nullptr;
    if (dialog) dialog->Free();
}

namespace {

constexpr int kColorBoxKind = 9;
// GetSelected without a selection.
constexpr TColor kNoSelection = static_cast<TColor>(0xFF000000u);

// The cast through 32 unsigned bits keeps the sign from spreading into a 64-bit pointer:
// 0xFF000005 becomes 0x00000000FF000005. IndexOfObject compares these values, so each colour must
// be stored and looked up through this one function.
TObject* colorObject(TColor color) {
    return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(static_cast<std::uint32_t>(color)));
}
TColor objectColor(TObject* object) {
    return static_cast<TColor>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object)));
}

// "clBtnFace" as "Btn Face", "cl3DDkShadow" as "3D Dk Shadow".
String prettyName(const String& name) {
    const String bare = name.rfind("cl", 0) == 0 ? name.substr(2) : name;
    String result;
    for (char c : bare) {
        // A space goes before each capital except at the start and right after a lone "3". For
        // "3DDkShadow" the first D joins the 3, while the second D and the S each get a space.
        if (c >= 'A' && c <= 'Z' && !result.empty() && result != "3") result += ' ';
        result += c;
    }
    return result;
}

}  // namespace

TvCustomColorBox::TvCustomColorBox(TComponent* owner) : TvCustomComboBoxEx(owner) {
    // The class name is needed because the colour box has a SetStyle of its own, which takes the
    // set of colour options.
    TCustomComboBoxEx::SetStyle(csExDropDownList);
    skinData_->CtrlKind = kColorBoxKind;
}

// The list can be filled only once the window exists; earlier calls of PopulateList just set
// NeedToPopulate.
void TvCustomColorBox::CreateWnd() {
    TvCustomComboBoxEx::CreateWnd();
    PopulateList();
}

void TvCustomColorBox::SetStyle(TvColorBoxStyle value) {
    if (value == style_) return;
    style_ = value;
    PopulateList();
    Invalidate();
}

void TvCustomColorBox::SetDefaultColorColor(TColor value) {
    if (value == defaultColorColor_) return;
    defaultColorColor_ = value;
    Invalidate();
}

void TvCustomColorBox::SetNoneColorColor(TColor value) {
    if (value == noneColorColor_) return;
    noneColorColor_ = value;
    Invalidate();
}

void TvCustomColorBox::SetShowColorName(bool value) {
    if (value == showColorName_) return;
    showColorName_ = value;
    Invalidate();
}

void TvCustomColorBox::SetMargin(int value) {
    if (value == margin_) return;
    // The margin is limited to half the control's height at the time of the call: at a height of
    // 22, a value of 30 becomes 11.
    margin_ = std::min(value, Height() / 2);
    Invalidate();
}

TColor TvCustomColorBox::GetColor(int index) const {
    if (index < 0 || index >= Items()->Count()) return clNone;
    return objectColor(Items()->Objects(index));
}

String TvCustomColorBox::GetColorName(int index) const {
    return index >= 0 && index < Items()->Count() ? Items()->Strings(index) : String();
}

TColor TvCustomColorBox::GetSelected() {
    // Without a window there are no items to ask, so the colour kept by SetSelected is returned.
    // With one, an empty selection gives kNoSelection and not clNone, since clNone can be a real
    // entry of the list.
    if (!HandleAllocated()) return SelectedColor;
    const int index = ItemIndex();
    return index == -1 ? kNoSelection : GetColor(index);
}

void TvCustomColorBox::setItemColor(int index, TColor color) { Items()->SetObjects(index, colorObject(color)); }

void TvCustomColorBox::SetSelected(TColor value) {
    if (HandleAllocated()) {
        // Entries are found by colour, not by name. A colour missing from the list is put into the
        // custom entry, if there is one, and that entry is selected; without one the index stays
        // -1 and the selection is cleared, as it is for kNoSelection.
        int index = Items()->IndexOfObject(colorObject(value));
        const bool custom = style_.Contains(cbCustomColor) && Items()->Count() > 0;
        if (index == -1 && custom && value != kNoSelection) {
            setItemColor(0, value);
            index = 0;
        }
        SetItemIndex(index);
        // Black stands in the list as a colour of its own: that item rather than the custom entry.
        if (value == 0 && custom && index == 0 && GetColor(0) == value)
            for (int i = 1; i < Items()->Count(); ++i)
                if (GetColor(i) == value) {
                    SetItemIndex(i);
                    break;
                }
        // The command sits in the high word, where skinCommand reads it; it marks the cache dirty
        // and redraws the face.
        SendMessage(Handle(), SM_SKINCMD, MAKEWPARAM(0, SCMD_REPAINT), 0);
    }
    // The colour is remembered with or without a window, and PopulateList uses it to restore the
    // selection after a rebuild.
    SelectedColor = value;
}

void TvCustomColorBox::ColorCallBack(const String& name) {
    const TColor color = StringToColor(name);
    String shown = name;
    // A handler takes precedence: when one is set, cbPrettyNames has no effect on the shown name.
    if (OnColorName)
        OnColorName(this, color, shown);
    else if (style_.Contains(cbPrettyNames))
        shown = prettyName(name);
    Items()->AddObject(shown, colorObject(color));
}

void TvCustomColorBox::PopulateList() {
    if (!HandleAllocated() || InState(this, csDestroying)) {
        NeedToPopulate = true;
        return;
    }
    NeedToPopulate = false;
    TStrings* items = Items();
    items->BeginUpdate();
    try {
        TColor custom = 0;
        // The user's custom colour lives only in item 0, so it is read before Clear and put back
        // with the new entry further down.
        if (style_.Contains(cbCustomColor) && items->Count() > 0) custom = GetColor(0);
        items->Clear();
        GetColorValues([this](const String& name) { ColorCallBack(name); });
        auto removeColor = [items](TColor color) {
            const int index = items->IndexOfObject(colorObject(color));
            if (index >= 0) items->Delete(index);
        };
        auto removeRange = [items](int first, int last) {
            for (int i = std::min(last, items->Count() - 1); i >= first; --i) items->Delete(i);
        };
        // These two are removed by value and before the ranges, which go by position: 0 to 15
        // standard, 16 to 19 extended, from 20 on system colours. The ranges are removed from the
        // back, so deleting one does not shift the positions of those still to come.
        if (!style_.Contains(cbIncludeNone)) removeColor(clNone);
        if (!style_.Contains(cbIncludeDefault)) removeColor(clDefault);
        if (!style_.Contains(cbSystemColors)) removeRange(20, items->Count() - 1);
        if (!style_.Contains(cbExtendedColors)) removeRange(16, 19);
        if (!style_.Contains(cbStandardColors)) removeRange(0, 15);
        if (style_.Contains(cbSavedColors) && ColorBoxDialog) {
            const TSysCharSet blank{' '};
            TStrings* saved = ColorBoxDialog->CustomColors();
            for (int i = 0; i < saved->Count(); ++i) {
                const String line = saved->Strings(i);
                if (line == "FFFFFF") continue;
                // The first word of the line is read as RRGGBB, while a TColor holds blue in the
                // high byte: "FF8000" becomes 0x0080FF. Each colour is inserted at the top, so the
                // saved ones end up in reverse order.
                const auto rrggbb = static_cast<std::uint32_t>(HexToInt(ExtractWord(1, line, blank)));
                items->InsertObject(0, line, colorObject(static_cast<TColor>(SwapRedBlue(rrggbb))));
            }
        }
        // This insertion comes after the saved colours so that the custom entry lands at item 0,
        // where SetSelected, Select, KeyPress and PickCustomColor expect it.
        if (style_.Contains(cbCustomColor)) items->InsertObject(0, "Custom...", colorObject(custom));
        if (style_.Contains(cbCustomColors) && OnGetColors) OnGetColors(this, items);
    } catch (...) {
        // BeginUpdate must be balanced on failure as well, or the list would stay locked against
        // updates.
        items->EndUpdate();
        throw;
    }
    // The window takes the lines, each item's data its line's object.
    items->EndUpdate();
    // Positions may have moved in the rebuild, so the selection is restored by colour and not by
    // its old index.
    SetSelected(SelectedColor);
}

// Returns false when the dialog is cancelled, with the list unchanged. Otherwise the chosen colour
// goes into item 0 and is selected.
bool TvCustomColorBox::PickCustomColor() {
    if (!ColorBoxDialog) ColorBoxDialog = NewObject<TvColorDialog>(nullptr);
    ColorBoxDialog->SetColor(ColorToRGB(GetColor(0)));
    if (!ColorBoxDialog->Execute()) return false;
    const HWND combo = ComboHandle();
    // Redrawing is off while the list is rebuilt, so the emptied and refilled list does not
    // flicker on the screen.
    if (combo) SendMessage(combo, WM_SETREDRAW, 0, 0);
    if (style_.Contains(cbSavedColors)) PopulateList();
    if (combo) SendMessage(combo, WM_SETREDRAW, 1, 0);
    const TColor chosen = ColorBoxDialog->Color();
    // The colour is stored only after the rebuild, which would have put the former custom colour
    // back into item 0.
    setItemColor(0, chosen);
    SetSelected(chosen);
    // For black, SetSelected moves on to the list's own black entry; this call brings the
    // selection back to the custom entry the user picked.
    SetItemIndex(0);
    Invalidate();
    return true;
}

void TvCustomColorBox::DropDown() {
    // Remembered so that Select can go back to it when the colour dialog is cancelled.
    dropIndex_ = ItemIndex();
    TvCustomComboBoxEx::DropDown();
}

void TvCustomColorBox::CloseUp() {
    TvCustomComboBoxEx::CloseUp();
    // Marks the next Select as a pick from the list. Select uses the flag up and KeyDown clears
    // it, so moving onto the custom entry with the arrow keys does not open the dialog; Enter does
    // that, in KeyPress.
    ListSelected = true;
}

void TvCustomColorBox::Select() {
    if (ListSelected) {
        ListSelected = false;
        if (style_.Contains(cbCustomColor) && ItemIndex() == 0 && !PickCustomColor()) {
            // Cancelled: the list's pick is taken back and not reported.
            if (dropIndex_ != 0) SetItemIndex(dropIndex_);
            return;
        }
    }
    TvCustomComboBoxEx::Select();
}

void TvCustomColorBox::KeyDown(WORD& key, TShiftState shift) {
    ListSelected = false;
    TvCustomComboBoxEx::KeyDown(key, shift);
}

void TvCustomColorBox::KeyPress(char& key) {
    TvCustomComboBoxEx::KeyPress(key);
    if (style_.Contains(cbCustomColor) && key == 13 && ItemIndex() == 0) {
        PickCustomColor();
        // A zero key means it has been dealt with; ComboWndProc then does not pass it to the combo
        // box, which would act on Enter itself.
        key = 0;
    }
}

void TvCustomColorBox::ComboWndProc(TMessage& message, HWND window, WNDPROC procedure) {
    // The focus is in the inner combo box, so its keys are routed through KeyDown and KeyPress
    // here. A key changed there is written back to the message, and one set to 0 ends it.
    if (window == ComboHandle() && (message.Msg == WM_KEYDOWN || message.Msg == WM_CHAR)) {
        if (message.Msg == WM_KEYDOWN) {
            WORD key = static_cast<WORD>(message.WParam);
            KeyDown(key, KeyDataToShiftState(message.LParam));
            if (key == 0) return;
            message.WParam = key;
        } else {
            char key = static_cast<char>(message.WParam);
            KeyPress(key);
            if (key == 0) return;
            // The step through unsigned char keeps characters above 127 positive: 0xE9 stays 0xE9
            // instead of being sign-extended.
            message.WParam = static_cast<WPARAM>(static_cast<unsigned char>(key));
        }
    }
    TvCustomComboBoxEx::ComboWndProc(message, window, procedure);
}

void TvCustomColorBox::WndProc(TMessage& message) {
    // The saved colours may have changed since the list was built.
    if (message.Msg == CN_COMMAND && HIWORD(message.WParam) == CBN_DROPDOWN && style_.Contains(cbSavedColors))
        PopulateList();
    TvCustomComboBoxEx::WndProc(message);
}

void TvCustomColorBox::WMDrawItem(TMessage& message) {
    // There is no test for a skin here: the colour box draws its swatches without one as well.
    // DrawSkinItem returns false for a missing item, and the message then goes on to the inherited
    // handling.
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
    if (!draw) return;
    message.Result =
        DrawSkinItem(static_cast<int>(draw->itemID), draw->rcItem, draw->hDC, skinState(draw->itemState)) ? 1 : 0;
}

TRect TvCustomColorBox::ColorRect(TRect r, UINT state) const {
    // Next to a name the swatch is twice as wide as the row is high: a list row of 150 by 20 gives
    // 1,1 to 39,19 after the inset. Without names it takes the whole width, less the button and 3
    // pixels. On the closed face the margin is added to the inset.
    if (showColorName_) {
        r.Right = r.Left + 2 * r.Height();
    } else if (ShowButton()) {
        auto* self = const_cast<TvCustomColorBox*>(this);
        r.Right -= self->ButtonRect().Width() + 3;
    }
    const int inset = (state & kFaceState) ? margin_ + 1 : 1;
    return r.Inflate(-inset, -inset);
}

bool TvCustomColorBox::DrawSkinItem(int index, TRect r, HDC dc, UINT state) {
    const bool skinned = skinData_->Skinned();
    TBitmap* cache = skinData_->CacheBitmap;
    // Drawing needs an item and a target; a null `dc` stands for the cache, which serves only
    // while skinned.
    if (index < 0 || (!dc && (!skinned || !cache))) return false;
    if (r.Width() <= 0 || r.Height() <= 0) return true;
    TvSkinManager* manager = skinned ? skinData_->GetSkinManager() : nullptr;
    HDC target = dc ? dc : cache->Canvas()->Handle();
    const bool face = (state & kFaceState) != 0;
    const bool selected = (state & ODS_SELECTED) != 0;
    const bool focused = (state & ODS_FOCUS) != 0;

    TCacheInfo ci;
    if (skinned && face) ci = MakeCacheInfo(cache, r.Left, r.Top);
    else ci.PlainColor = ColorToRGB(Color());
    int sectionIndex = -1;
    String section;
    if (manager) {
        section = selected ? String("SELECTION") : (face ? skinData_->SkinSection : String("EDIT"));
        sectionIndex = manager->GetSkinIndex(section);
    }
    const bool validSection = manager && manager->IsValidSkinIndex(sectionIndex);

    std::unique_ptr<TBitmap> item(CreateBmp32(r.Width(), r.Height()));
    TCanvas* canvas = item->Canvas();
    canvas->Font()->Assign(Font());
    HDC itemDC = canvas->Handle();
    const TRect whole{0, 0, item->Width(), item->Height()};

    // A face without names is all swatch, so even when selected it gets the normal background, and
    // the selection shows in the swatch itself.
    const bool swatchOnly = face && !showColorName_;
    if (!selected || swatchOnly) {
        if (face && ci.IsValid && ci.SourceBitmap)
            BitBlt(itemDC, 0, 0, whole.Width(), whole.Height(), ci.SourceBitmap->Canvas()->Handle(), r.Left, r.Top,
                   SRCCOPY);
        else
            FillDC(itemDC, whole, Color());
    } else if (!skinned) {
        FillDC(itemDC, whole, clHighlight);
    } else if (!validSection) {
        FillDC(itemDC, whole, manager->GetHighLightColor(true));
    } else {
        PaintItem(sectionIndex, "SELECTION", ci, true, 1, whole, TPoint{r.Left, r.Top}, item.get(), manager);
    }

    TColor colour = GetColor(index);
    if (colour == clDefault) colour = defaultColorColor_;
    else if (colour == clNone) colour = noneColorColor_;
    const int inset = face ? margin_ + 1 : 1;
    TRect swatch = whole.Inflate(-inset, -inset);
    const TColor rgb = ColorToRGB(colour);
    // One channel above 128 makes a colour light. Yellow (0x00FFFF) gets a grey frame so it stands
    // out from a pale background; navy (0x800000) has exactly 128, counts as dark, and is framed
    // in white when selected, otherwise in its own colour.
    const bool light = ((rgb & 0xFF) > 128) || (((rgb >> 8) & 0xFF) > 128) || (((rgb >> 16) & 0xFF) > 128);
    const TColor frame = light ? clGray : (selected ? clWhite : colour);
    auto frameSwatch = [&](const TRect& area) {
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(frame)) & 0xFFFFFF);
        RECT box = area;
        FrameRect(itemDC, &box, brush);
        DeleteObject(brush);
    };
    if (swatchOnly) {
        if (selected) {
            // The selected state drops the margin and frame and fills the whole area, with a focus
            // rectangle on top when focused.
            swatch = whole;
            FillDC(itemDC, swatch, colour);
            if (focused) {
                RECT box = swatch;
                DrawFocusRect(itemDC, &box);
            }
        } else {
            FillDC(itemDC, swatch, colour);
            frameSwatch(swatch);
        }
    } else {
        // In a list row 20 high the swatch is 18 high and runs from 3 to 39, and the name starts
        // at 44.
        swatch.Left += 2;
        swatch.Right = swatch.Left + 2 * swatch.Height();
        FillDC(itemDC, swatch, colour);
        frameSwatch(swatch);
        TRect text{swatch.Right + 5, whole.Top, whole.Right, whole.Bottom};
        if (index < Items()->Count()) {
            const String name = GetColorName(index);
            if (skinned && validSection) {
                WriteTextEx(canvas, name, true, text, kComboBoxExItemFlags, sectionIndex, selected, manager);
            } else {
                canvas->Brush()->SetStyle(bsClear);
                // This path serves both the unskinned control, with the system's highlight text
                // colour, and a skin lacking the section, with the manager's; an unselected name
                // keeps the control's font colour.
                canvas->Font()->SetColor(!selected ? Font()->Color()
                                                   : (skinned ? manager->GetHighLightFontColor(true) : clHighlightText));
                vnDrawText(canvas->Handle(), name, text, kComboBoxExItemFlags);
                if (!skinned && focused) {
                    RECT box{whole.Left, text.Top, text.Right, text.Bottom};
                    DrawFocusRect(itemDC, &box);
                }
            }
        }
    }
    BitBlt(target, r.Left, r.Top, r.Width(), r.Height(), itemDC, 0, 0, SRCCOPY);
    return true;
}
