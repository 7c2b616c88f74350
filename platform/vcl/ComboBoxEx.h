#pragma once
// The extended combo box of the class library ("ComboBoxEx32"): items with an image, a selected
// image, an overlay and an indent, drawn from Images. ItemsEx holds the items; Items follows their
// captions (and a caption added to Items becomes an item without image); a line's object in
// Items is its item's Data.
//
// Threads: the user-interface thread.

#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"

class TCustomComboBoxEx;

class TComboExItem : public TCollectionItem {
public:
    explicit TComboExItem(TCollection* collection) : TCollectionItem(collection) {}
    String Caption() const { return caption_; }
    void SetCaption(const String& value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    int SelectedImageIndex() const { return selectedImageIndex_; }
    void SetSelectedImageIndex(int value);
    int OverlayImageIndex() const { return overlayImageIndex_; }
    void SetOverlayImageIndex(int value);
    int Indent() const { return indent_; }
    void SetIndent(int value);
    void* Data() const { return data_; }
    void SetData(void* value) { data_ = value; }
    String DisplayName() const override { return caption_; }
    void Assign(TPersistent* source) override;

private:
    String caption_;
    int imageIndex_ = -1;
    int selectedImageIndex_ = -1;
    int overlayImageIndex_ = -1;
    int indent_ = 0;
    void* data_ = nullptr;
};

class TComboExItems : public TOwnedCollection {
public:
    explicit TComboExItems(TCustomComboBoxEx* owner);
    TComboExItem* Add() { return static_cast<TComboExItem*>(TCollection::Add()); }
    TComboExItem* AddItem(const String& caption, int imageIndex = -1, int selectedImageIndex = -1,
                          int overlayImageIndex = -1, int indent = 0, void* data = nullptr);
    TComboExItem* ComboItems(int index) const { return static_cast<TComboExItem*>(Items(index)); }
};

enum TComboBoxExStyle { csExDropDown, csExSimple, csExDropDownList };
enum class TComboBoxExStyleEx { csExCaseSensitive, csExNoEditImage, csExNoEditImageIndent, csExNoSizeLimit,
                                csExPathWordBreakProc };
using TComboBoxExStyles = TSet<TComboBoxExStyleEx>;
enum class TAutoCompleteOption { acoAutoSuggest, acoAutoAppend, acoSearch, acoFilterPrefixes, acoUseTab,
                                 acoUpDownKeyDropsList, acoRtlReading };
using TAutoCompleteOptions = TSet<TAutoCompleteOption>;

// The native control's inner combo box (CBEM_GETCOMBOCONTROL) is subclassed as its edit and list
// are: its messages pass through ComboWndProc with the combo box as the window concerned.
class TCustomComboBoxEx : public TCustomComboBox {
public:
    explicit TCustomComboBoxEx(TComponent* owner);
    ~TCustomComboBoxEx() override;
    TComboExItems* ItemsEx() const { return itemsEx_; }
    void SetItemsEx(TComboExItems* value) { itemsEx_->Assign(value); }
    TComboBoxExStyle Style() const { return styleEx_; }
    void SetStyle(TComboBoxExStyle value);
    TComboBoxExStyles StyleEx() const { return extendedStyle_; }
    void SetStyleEx(TComboBoxExStyles value);
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    TAutoCompleteOptions AutoCompleteOptions() const { return autoCompleteOptions_; }
    void SetAutoCompleteOptions(TAutoCompleteOptions value) { autoCompleteOptions_ = value; }

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void PushItems() override;
    HWND InnerComboHandle() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void itemsExChanged();
    DWORD extendedStyleBits() const;

    TComboExItems* itemsEx_;
    TComboBoxExStyle styleEx_ = csExDropDown;
    TComboBoxExStyles extendedStyle_;
    TCustomImageList* images_ = nullptr;
    TChangeLink imageChangeLink_;
    TAutoCompleteOptions autoCompleteOptions_{TAutoCompleteOption::acoAutoAppend};
    bool syncing_ = false;
    HWND comboHandle_ = nullptr;
    WNDPROC comboProcedure_ = nullptr;
    WNDPROC comboInstance_ = nullptr;
};

class TComboBoxEx : public TCustomComboBoxEx {
public:
    explicit TComboBoxEx(TComponent* owner) : TCustomComboBoxEx(owner) {}
};
