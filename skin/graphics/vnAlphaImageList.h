#pragma once
// The alpha image list: an image list that keeps the PNG files of its images and rebuilds the
// window system's list from them, the helpers that tell PNG and ICO files by their first bytes, and
// the filling of empty alpha. UI thread only.

#include <cstdint>
#include <memory>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"

enum TvImageFormat : std::uint8_t { ifPNG, ifICO };

// True when the file is longer than `size` bytes (at most 8 are compared) and begins with them.
bool HaveMagic(const String& fileName, const std::uint8_t* signature, int size);
// PNG by its signature whatever the extension; ICO by 0x00 0x00 and the extension "ico".
bool GetImageFormat(const String& fileName, TvImageFormat& format);
// A 32-bit picture without any alpha becomes opaque except where it holds its bottom-left pixel's
// value, which stays fully transparent.
void FillEmptyAlpha(TBitmap* bitmap);


// One image of the list: the whole PNG or ICO file, byte for byte.
class TvImgListItem : public TCollectionItem {
public:
    explicit TvImgListItem(TCollection* collection);
    ~TvImgListItem() override;
    // Copies the format, the picture size and the file bytes (not the cache); none raises.
    void Assign(TPersistent* source) override;
    void AssignTo(TPersistent* dest) override;
    // "ImgData": the file's bytes, read and always written.
    void DefineProperties(TFiler* filer) override;

    TvImageFormat ImageFormat = ifPNG;
    TPixelFormat PixelFormat = pf32bit;  // pf24bit for icons without alpha
    int PictureWidth = 0;                // of the decoded picture, set when the list is built
    int PictureHeight = 0;
    std::unique_ptr<TMemoryStream> ImgData;
    std::unique_ptr<TBitmap> CacheBitmap;  // the last full-quality picture, at its size
};

// An image list that keeps its images' files and draws them at full quality with alpha.
// UI thread only.
class TvAlphaImageList : public TImageList {
public:
    explicit TvAlphaImageList(TComponent* owner);
    ~TvAlphaImageList() override;
    void AfterConstruction() override;
    void Loaded() override;

    TCollection& Items() { return items_; }
    TvImgListItem* Item(int index) const { return static_cast<TvImgListItem*>(items_.Items(index)); }
    // Appends an item holding `bytes` (no rebuild of the list).
    TvImgListItem* AddItem(TvImageFormat format, const void* bytes, int size);

    // Rebuilds the window system's list from the items.
    void GenerateStdList();
    // A new 32-bit picture of image `index` (the caller frees it), or nil.
    TBitmap* CreateBitmap32(int index, int width, int height);
    // Fills `bitmap` (at its current size) with image `index`.
    bool GetBitmap32(int index, TBitmap* bitmap);
    bool TryLoadFromFile(const String& fileName);
    // Empties the file bytes of every item; the items stay.
    void ItemsClear();
    bool Generated() const { return generated_; }

    // Another alpha image list: its size, settings, background colour and a copy of its items,
    // rebuilt here without a change notification; none destroys the list's images.
    void Assign(TPersistent* source) override;
    void AssignTo(TPersistent* dest) override;
    // Takes the source's items (format, pixel format, bytes) and rebuilds the list from them.
    void CopyImages(TvAlphaImageList* source);
    // While an update is open Change does nothing; closing it notifies when asked.
    void AcBeginUpdate() { updating_ = true; }
    void AcEndUpdate(bool notify);
    // Destroys the window system's list (unless shared); the handle becomes none.
    void KillImgList();
    // Width and height become the icon size of `list`.
    void SetNewDimensions(HIMAGELIST list);

protected:
    void Change() override;
    void DoDraw(int index, TCanvas* canvas, int x, int y, UINT style, bool enabled) override;

private:
    void createImgList();
    TCollection items_;
    bool generated_ = false;
    bool updating_ = false;
};

// Appends a resource to the list: an icon resource at the list's size (ifICO, no item), or an RCDATA
// PNG (ifPNG) that also becomes an item with its bytes. False when nothing could be added.
bool AddImageFromRes(HINSTANCE instance, TCustomImageList* list, const String& resourceName, TvImageFormat format);

// Draws glyph `state` of `glyphCount` side by side of image `index` into a 32-bit bitmap at
// (x, y); returns the glyph's size.
TSize DrawAlphaImgList(TCustomImageList* list, TBitmap* target, int x, int y, int index, int blend, TColor grayed,
                       int state, int glyphCount, bool reflected);
TSize DrawAlphaImgListDC(TCustomImageList* list, HDC dc, int x, int y, int index, int blend, TColor grayed,
                         int state, int glyphCount, bool reflected);
