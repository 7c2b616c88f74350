/*
 * Keeps the combo box's rich items, its plain caption list and the native window in step. A
 * reported change to the items ends in itemsExChanged, which rewrites the caption list and then
 * calls PushItems to refill the window; captions changed directly take the other way, and
 * PushItems rebuilds the items from them. The shared syncing_ flag marks that one side is being
 * written, so that the echo from the other is not taken for a new change. Styles and images are
 * stored first and sent once a window exists, and CreateWnd sends them again to each new window.
 */
#include "platform/vcl/ComboBoxEx.h"

#include "platform/controls/ComboBoxEx.h"
#include "platform/win/ObjectInstance.h"

// ---- Items ------------------------------------------------------------------------------------

void TComboExItem::SetCaption(const String& value) {
    // An equal value ends here because each reported change rewrites the whole list, in the
    // captions and in the window.
    if (value == caption_) return;
    caption_ = value;
    Changed(false);
}

void TComboExItem::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    Changed(false);
}

void TComboExItem::SetSelectedImageIndex(int value) {
    if (value == selectedImageIndex_) return;
    selectedImageIndex_ = value;
    Changed(false);
}

void TComboExItem::SetOverlayImageIndex(int value) {
    if (value == overlayImageIndex_) return;
    overlayImageIndex_ = value;
    Changed(false);
}

void TComboExItem::SetIndent(int value) {
    if (value == indent_) return;
    indent_ = value;
    Changed(false);
}

void TComboExItem::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TComboExItem*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    // The fields are copied directly rather than through the setters, so the copy reports one
    // change instead of up to five.
    caption_ = other->caption_;
    imageIndex_ = other->imageIndex_;
    selectedImageIndex_ = other->selectedImageIndex_;
    overlayImageIndex_ = other->overlayImageIndex_;
    indent_ = other->indent_;
    data_ = other->data_;
    Changed(false);
}

TComboExItems::TComboExItems(TCustomComboBoxEx* owner) : TOwnedCollection(owner, ItemClass<TComboExItem>()) {}

TComboExItem* TComboExItems::AddItem(const String& caption, int imageIndex, int selectedImageIndex,
                                     int overlayImageIndex, int indent, void* data) {
    // The update bracket folds the setters' notifications into one at EndUpdate. SetData reports
    // nothing by itself, so it has to run before EndUpdate for the data to reach the captions'
    // objects and the window.
    BeginUpdate();
    TComboExItem* item = Add();
    item->SetCaption(caption);
    item->SetImageIndex(imageIndex);
    item->SetSelectedImageIndex(selectedImageIndex);
    item->SetOverlayImageIndex(overlayImageIndex);
    item->SetIndent(indent);
    item->SetData(data);
    EndUpdate();
    return item;
}

// ---- The control ----------------------------------------------------------------------------

TCustomComboBoxEx::TCustomComboBoxEx(TComponent* owner) : TCustomComboBox(owner), itemsEx_(new TComboExItems(this)) {
    itemsEx_->OnUpdate = [this](TCollectionItem*) { itemsExChanged(); };
    // The inner combo box is a window of the native control, so its messages reach this object
    // only through this instance. comboProcedure_ is read at each call, since CreateWnd fills it
    // in later and again for each new window.
    comboInstance_ = win::MakeObjectInstance([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        TMessage m{message, wParam, lParam, 0};
        ComboWndProc(m, hwnd, comboProcedure_);
        return m.Result;
    });
    imageChangeLink_.OnChange = [this](TObject*) {
        if (HandleAllocated()) Invalidate();
    };
}

TCustomComboBoxEx::~TCustomComboBoxEx() {
    // The image list may outlive this control and would go on calling the link, and deleting the
    // collection could still report changes, so both connections are cut before anything is freed.
    if (images_) images_->UnRegisterChanges(&imageChangeLink_);
    itemsEx_->OnUpdate = nullptr;
    delete itemsEx_;
    win::FreeObjectInstance(comboInstance_);
}

void TCustomComboBoxEx::itemsExChanged() {
    // PushItems sets the flag while it rebuilds the items from the captions. Without this return
    // the items' notification would clear and rewrite the very captions they came from.
    if (syncing_) return;
    // Items follows the captions; its change gives the window the items.
    syncing_ = true;
    TStrings* captions = Items();
    captions->BeginUpdate();
    captions->Clear();
    for (int i = 0; i < itemsEx_->Count(); ++i) {
        TComboExItem* item = itemsEx_->ComboItems(i);
        captions->AddObject(item->Caption(), static_cast<TObject*>(item->Data()));
    }
    captions->EndUpdate();
    syncing_ = false;
    if (HandleAllocated()) PushItems();
}

void TCustomComboBoxEx::PushItems() {
    TStrings* captions = Items();
    if (!syncing_) {
        // Captions added to Items by hand become items without image; a line's object is its
        // item's data.
        bool same = captions->Count() == itemsEx_->Count();
        for (int i = 0; same && i < captions->Count(); ++i) same = captions->Strings(i) == itemsEx_->ComboItems(i)->Caption();
        // When the captions agree only the data is taken over, so the items keep their images and
        // indents. With items A, B and captions A, C the comparison fails at index 1 and both
        // items are made anew without images.
        if (same) {
            for (int i = 0; i < captions->Count(); ++i) itemsEx_->ComboItems(i)->SetData(captions->Objects(i));
        } else {
            syncing_ = true;
            itemsEx_->BeginUpdate();
            itemsEx_->Clear();
            for (int i = 0; i < captions->Count(); ++i) {
                TComboExItem* item = itemsEx_->Add();
                item->SetCaption(captions->Strings(i));
                item->SetData(captions->Objects(i));
            }
            itemsEx_->EndUpdate();
            syncing_ = false;
        }
    }
    if (!HandleAllocated()) return;
    // Read before CB_RESETCONTENT, which drops the selection. It is put back below only if the
    // index still exists: index 4 is not restored in a list that now has three items.
    const int selected = ItemIndex();
    SetPushing(true);
    SendMessage(handle_, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < itemsEx_->Count(); ++i) {
        TComboExItem* item = itemsEx_->ComboItems(i);
        // The local string keeps the characters alive while the native control reads pszText.
        const String caption = item->Caption();
        COMBOBOXEXITEM native;
        native.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_OVERLAY | CBEIF_INDENT | CBEIF_LPARAM;
        native.iItem = i;
        native.pszText = const_cast<char*>(caption.c_str());
        native.iImage = item->ImageIndex();
        native.iSelectedImage = item->SelectedImageIndex();
        native.iOverlay = item->OverlayImageIndex();
        native.iIndent = item->Indent();
        native.lParam = reinterpret_cast<LPARAM>(item->Data());
        SendMessage(handle_, CBEM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&native));
    }
    if (selected >= 0 && selected < itemsEx_->Count()) SendMessage(handle_, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    SetPushing(false);
}

HWND TCustomComboBoxEx::InnerComboHandle() {
    // Falls back to the outer window when the native control reports no inner combo box; CreateWnd
    // recognises that case by the equal handles.
    auto inner = reinterpret_cast<HWND>(SendMessage(handle_, CBEM_GETCOMBOCONTROL, 0, 0));
    return inner ? inner : handle_;
}

void TCustomComboBoxEx::SetStyle(TComboBoxExStyle value) {
    if (value == styleEx_) return;
    styleEx_ = value;
    // Indexed by the style's value, so the order has to match TComboBoxExStyle. The styles table
    // in CreateParams depends on the same order.
    static const TComboBoxStyle plain[] = {csDropDown, csSimple, csDropDownList};
    TCustomComboBox::SetStyle(plain[value]);
}

void TCustomComboBoxEx::SetStyleEx(TComboBoxExStyles value) {
    if (value == extendedStyle_) return;
    extendedStyle_ = value;
    if (HandleAllocated()) SendMessage(handle_, CBEM_SETEXTENDEDSTYLE, 0, static_cast<LPARAM>(extendedStyleBits()));
}

DWORD TCustomComboBoxEx::extendedStyleBits() const {
    DWORD bits = 0;
    if (extendedStyle_.Contains(TComboBoxExStyleEx::csExCaseSensitive)) bits |= CBES_EX_CASESENSITIVE;
    if (extendedStyle_.Contains(TComboBoxExStyleEx::csExNoEditImage)) bits |= CBES_EX_NOEDITIMAGE;
    if (extendedStyle_.Contains(TComboBoxExStyleEx::csExNoEditImageIndent)) bits |= CBES_EX_NOEDITIMAGEINDENT;
    if (extendedStyle_.Contains(TComboBoxExStyleEx::csExNoSizeLimit)) bits |= CBES_EX_NOSIZELIMIT;
    if (extendedStyle_.Contains(TComboBoxExStyleEx::csExPathWordBreakProc)) bits |= CBES_EX_PATHWORDBREAKPROC;
    return bits;
}

void TCustomComboBoxEx::SetImages(TCustomImageList* value) {
    if (value == images_) return;
    if (images_) {
        images_->UnRegisterChanges(&imageChangeLink_);
        RemoveFreeNotification(images_);
    }
    images_ = value;
    if (images_) {
        images_->RegisterChanges(&imageChangeLink_);
        FreeNotification(images_);
    }
    if (HandleAllocated())
        SendMessage(handle_, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_ ? images_->Handle() : nullptr));
}

void TCustomComboBoxEx::Notification(TComponent* component, TOperation operation) {
    TCustomComboBox::Notification(component, operation);
    // Going through SetImages also takes the image list away from the native window, not just from
    // images_.
    if (operation == opRemove && component == images_) SetImages(nullptr);
}

void TCustomComboBoxEx::CreateParams(TCreateParams& params) {
    // Calls TWinControl's version directly, since the window class and the combo styles are set
    // here for the extended control.
    TWinControl::CreateParams(params);
    CreateSubClass(params, controls::WC_COMBOBOXEX);
    static const DWORD styles[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST};
    params.Style |= WS_VSCROLL | CBS_AUTOHSCROLL | styles[styleEx_];
}

void TCustomComboBoxEx::CreateWnd() {
    TCustomComboBox::CreateWnd();
    comboHandle_ = InnerComboHandle();
    // A null comboHandle_ tells DestroyWnd that nothing was subclassed and nothing has to be put
    // back.
    if (comboHandle_ == handle_) comboHandle_ = nullptr;
    if (comboHandle_)
        comboProcedure_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(comboHandle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(comboInstance_)));
    SendMessage(handle_, CBEM_SETEXTENDEDSTYLE, 0, static_cast<LPARAM>(extendedStyleBits()));
    if (images_) SendMessage(handle_, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_->Handle()));
}

void TCustomComboBoxEx::DestroyWnd() {
    // The original procedure goes back before the windows are destroyed, so the inner combo box's
    // last messages do not pass through this object. Clearing both fields lets the next CreateWnd
    // start afresh.
    if (comboHandle_ && IsWindow(comboHandle_) && comboProcedure_)
        SetWindowLongPtr(comboHandle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(comboProcedure_));
    comboHandle_ = nullptr;
    comboProcedure_ = nullptr;
    TCustomComboBox::DestroyWnd();
}
