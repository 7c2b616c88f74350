/*
 * Keeps each image twice: as encoded bytes in a collection item and as an icon in the native
 * Windows image list. GenerateStdList rebuilds the native side from the items in order, and
 * lookups use one index for both. PNG items are drawn from their own bytes: CreateBitmap32 decodes
 * or scales them, keeps one cached bitmap per item, and CopyBmp32 blends the result over the
 * background. Other entries come from the native icon. The flags updating_ and generated_ gate
 * Change, which compares the two counts to decide between a rebuild and a plain notification.
 */
#include "skin/graphics/vnAlphaImageList.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Gdi.h"
#include "platform/win/ImageList.h"
#include "platform/win/Resources.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"
#include "skin/graphics/vPixelRows.h"
#include "skin/graphics/vnPNG.h"

namespace {

constexpr std::uint8_t kIcoMagic[2] = {0x00, 0x00};

}  // namespace

// Compares at most the first 8 bytes, since size is clamped to the head buffer. The file must be
// longer than the signature, so one holding nothing else is rejected.
bool HaveMagic(const String& fileName, const std::uint8_t* signature, int size) {
    if (!signature || !FileExists(fileName)) return false;
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    const int n = std::clamp(size, 0, 8);
    if (file.Size() <= n) return false;
    std::uint8_t head[8] = {};
    if (file.Read(head, n) != n) return false;
    return std::memcmp(head, signature, static_cast<std::size_t>(n)) == 0;
}

// A PNG is recognised by content alone, whatever its extension. On failure format keeps the
// caller's value.
bool GetImageFormat(const String& fileName, TvImageFormat& format) {
    if (HaveMagic(fileName, PNGMagic, 8)) {
        format = ifPNG;
        return true;
    }
    String extension = LowerCase(ExtractFileExt(fileName));
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    // Two bytes are too weak a signature on their own, so the extension must agree as well.
    if (HaveMagic(fileName, kIcoMagic, 2) && extension == "ico") {
        format = ifICO;
        return true;
    }
    return false;
}

// Gives alpha to a 32-bit bitmap that has none. One pixel with a nonzero alpha byte is enough to
// leave the whole bitmap as it is, because its alpha then counts as real.
void FillEmptyAlpha(TBitmap* bitmap) {
    if (!bitmap || bitmap->Empty()) return;
    const int w = bitmap->Width(), h = bitmap->Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (scanLine32(bitmap, y)[x] > 0x00FFFFFFu) return;
    // The first pixel of the last row serves as the transparent colour. Pixels equal to it keep
    // alpha 0 and the others become opaque, e.g. 0x00102030 turns into 0xFF102030; a bitmap of one
    // colour stays fully transparent.
    const std::uint32_t key = scanLine32(bitmap, h - 1)[0];
    for (int y = 0; y < h; ++y) {
        std::uint32_t* line = scanLine32(bitmap, y);
        for (int x = 0; x < w; ++x)
            if (line[x] != key) line[x] |= 0xFF000000u;
    }
}


TvImgListItem::TvImgListItem(TCollection* collection)
    : TCollectionItem(collection), ImgData(std::make_unique<TMemoryStream>()) {}

TvImgListItem::~TvImgListItem() = default;

void TvImgListItem::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TvImgListItem*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    ImageFormat = other->ImageFormat;
    PixelFormat = other->PixelFormat;
    PictureWidth = other->PictureWidth;
    PictureHeight = other->PictureHeight;
    ImgData->Clear();
    // A count of 0 makes CopyFrom take the whole source stream, so the item gets its own copy of
    // the bytes.
    other->ImgData->SetPosition(0);
    ImgData->CopyFrom(other->ImgData.get(), 0);
}

// Streams the encoded bytes as a binary property. The final true means the property is written
// even when the item holds no data.
void TvImgListItem::DefineProperties(TFiler* filer) {
    TCollectionItem::DefineProperties(filer);
    filer->DefineProperty(
        "ImgData",
        [this](TReader* reader) {
            const String bytes = reader->ReadBinary();
            // Clearing first keeps old bytes from surviving behind a shorter new image.
            ImgData->Clear();
            ImgData->Write(bytes.data(), static_cast<int>(bytes.size()));
        },
        [this](TWriter* writer) {
            String bytes(static_cast<std::size_t>(ImgData->Size()), '\0');
            ImgData->SetPosition(0);
            if (!bytes.empty()) ImgData->Read(bytes.data(), static_cast<int>(bytes.size()));
            writer->WriteBinary(bytes);
        },
        true);
}

void TvImgListItem::AssignTo(TPersistent* dest) {
    // Hands the work to the destination's Assign, which recognises this type and so does not call
    // back into AssignTo.
    if (auto* other = dynamic_cast<TvImgListItem*>(dest)) other->Assign(this);
    else TCollectionItem::AssignTo(dest);
}

TvAlphaImageList::TvAlphaImageList(TComponent* owner)
    : TImageList(owner), items_(TCollection::ItemClass<TvImgListItem>()) {}

TvAlphaImageList::~TvAlphaImageList() = default;

void TvAlphaImageList::AfterConstruction() {
    TImageList::AfterConstruction();
    // While the component is being loaded its items may not have been read yet, so building the
    // native list is left to Loaded.
    if (ComponentState().Contains(TComponentStateItem::csLoading)) return;
    createImgList();
    if (!generated_) GenerateStdList();
}

void TvAlphaImageList::Loaded() {
    TImageList::Loaded();
    createImgList();
    if (!generated_) {
        GenerateStdList();
        // GenerateStdList sets this flag only when there are items. Setting it here too lets
        // Change work for a list that was loaded empty.
        generated_ = true;
    }
}

void TvAlphaImageList::createImgList() {
    // Handle() is called for its side effect of creating the native list; GenerateStdList returns
    // at once without one.
    if (!HandleAllocated()) Handle();
}

// Stores the bytes only; the native list gets no icon here. The item count then exceeds Count(),
// which is what makes a later Change rebuild. The collection owns the returned item.
TvImgListItem* TvAlphaImageList::AddItem(TvImageFormat format, const void* bytes, int size) {
    auto* item = static_cast<TvImgListItem*>(items_.Add());
    item->ImageFormat = format;
    item->ImgData->Write(bytes, size);
    return item;
}

namespace {

std::unique_ptr<TPNGGraphic> decode(TvImgListItem* item) {
    auto picture = std::make_unique<TPNGGraphic>();
    // Earlier reads and writes leave the stream position anywhere, so each decode rewinds first.
    item->ImgData->SetPosition(0);
    picture->LoadFromStream(item->ImgData.get());
    return picture;
}

// Copies row by row at 4 bytes per pixel, so the source must already be 32-bit. ScanLine is asked
// for each row, which makes the copy independent of the row order in memory.
std::unique_ptr<TBitmap> scanLineCopy(TBitmap* source) {
    std::unique_ptr<TBitmap> copy(CreateBmp32(source->Width(), source->Height()));
    for (int y = 0; y < source->Height(); ++y)
        std::memcpy(copy->ScanLine(y), source->ScanLine(y), static_cast<std::size_t>(source->Width()) * 4);
    return copy;
}

}  // namespace

void TvAlphaImageList::GenerateStdList() {
    if (!HandleAllocated()) return;
    // Keeps Change from reacting to the half-built list and starting another rebuild.
    updating_ = true;
    ImageList_RemoveAll(Handle());
    for (int i = 0; i < items_.Count(); ++i) {
        TvImgListItem* item = Item(i);
        if (item->ImageFormat == ifICO) {
            TIcon icon;
            item->ImgData->SetPosition(0);
            icon.LoadFromStream(item->ImgData.get());
            item->PictureWidth = icon.Width();
            item->PictureHeight = icon.Height();
            // Index -1 appends, which keeps native images in item order. The TIcon still owns this
            // handle, so it is not destroyed here, unlike the icon made for a PNG below.
            if (icon.Handle()) ImageList_ReplaceIcon(Handle(), -1, icon.Handle());
            continue;
        }
        const auto picture = decode(item);
        item->PictureWidth = picture->Width();
        item->PictureHeight = picture->Height();
        HICON icon = IsNTFamily() ? MakeCompIcon(picture.get(), ColorToRGB(BkColor())) : MakeIcon32(picture.get());
        if (icon) {
            ImageList_ReplaceIcon(Handle(), -1, icon);
            // The image list stores its own copy of the picture, so the temporary icon must be
            // freed or each rebuild would leak handles.
            DestroyIcon(icon);
        }
    }
    if (items_.Count() > 0) generated_ = true;
    updating_ = false;
}

// The caller owns the returned bitmap; nullptr means no native list, an index outside it or no
// icon to extract. The index is checked against the native count first, because entries without an
// item are served too.
TBitmap* TvAlphaImageList::CreateBitmap32(int index, int width, int height) {
    if (!HandleAllocated() || index < 0 || index >= Count()) return nullptr;
    if (index < items_.Count() && Item(index)->ImageFormat == ifPNG && Item(index)->ImgData->Size() > 0) {
        TvImgListItem* item = Item(index);
        if (item->CacheBitmap) {
            // The cache holds one size per item. A request for another size discards it and
            // renders again from the encoded bytes.
            if (item->CacheBitmap->Width() == width && item->CacheBitmap->Height() == height)
                return scanLineCopy(item->CacheBitmap.get()).release();
            item->CacheBitmap.reset();
        }
        std::unique_ptr<TBitmap> answer;
        if (item->PictureWidth == Width() && item->PictureHeight == Height()) {
            auto picture = decode(item);
            if (picture->PixelFormat() != pf32bit) {
                picture->SetPixelFormat(pf32bit);
                // Converting from a format without alpha can leave every alpha byte zero, which
                // would make the picture invisible when blended.
                FillEmptyAlpha(picture.get());
            }
            answer = scanLineCopy(picture.get());
        } else {
            auto picture = decode(item);
            picture->SetPixelFormat(pf32bit);
            answer.reset(CreateBmp32(width, height));
            Stretch(picture.get(), answer.get(), width, height, ftMitchell);
        }
        // The cache gets a separate copy because the caller owns answer and may change or delete
        // it.
        item->CacheBitmap = scanLineCopy(answer.get());
        return answer.release();
    }
    HICON icon = ImageList_GetIcon(Handle(), index, ILD_NORMAL);
    if (!icon) return nullptr;
    std::unique_ptr<TBitmap> answer(CreateBmp32(width, height));
    ICONINFO info{};
    if (GetIconInfo(icon, &info)) {
        // GetIconInfo creates two bitmaps that its caller must release. The colour one passes to
        // answer here, replacing the bitmap made above along with its size; the mask is deleted
        // below.
        answer->SetHandle(info.hbmColor);
        answer->SetPixelFormat(pf32bit);
        if (vn_CheckEmptyAlpha) FillEmptyAlpha(answer.get());
        if (info.hbmMask) DeleteObject(info.hbmMask);
    }
    DestroyIcon(icon);
    return answer.release();
}

bool TvAlphaImageList::GetBitmap32(int index, TBitmap* bitmap) {
    if (!bitmap) return false;
    std::unique_ptr<TBitmap> picture(CreateBitmap32(index, bitmap->Width(), bitmap->Height()));
    if (!picture) return false;
    bitmap->SetPixelFormat(pf32bit);
    // The size passed in was only a request. An icon from the native list keeps its own size, so
    // the target is resized before the rows are copied.
    bitmap->SetSize(picture->Width(), picture->Height());
    for (int y = 0; y < picture->Height(); ++y)
        std::memcpy(bitmap->ScanLine(y), picture->ScanLine(y), static_cast<std::size_t>(picture->Width()) * 4);
    return true;
}

void TvAlphaImageList::Change() {
    if (updating_ || !HandleAllocated() || ComponentState().Contains(TComponentStateItem::csLoading) || !generated_)
        return;
    // More native images than items means images were added without an item, so a notification is
    // enough. With more items than images, say 3 against 2, the native list is rebuilt first.
    // Equal counts end without a notification.
    if (items_.Count() < Count()) TImageList::Change();
    if (items_.Count() > Count()) {
        updating_ = true;
        GenerateStdList();
        updating_ = false;
        TImageList::Change();
    }
}

void TvAlphaImageList::DoDraw(int index, TCanvas* canvas, int x, int y, UINT style, bool enabled) {
    if (!HandleAllocated() || index < 0 || !canvas) return;
    // Entries without an item and ICO items have no PNG bytes to blend, so the inherited drawing
    // handles them.
    if (index >= items_.Count() || Item(index)->ImageFormat == ifICO) {
        TImageList::DoDraw(index, canvas, x, y, style, enabled);
        return;
    }
    std::unique_ptr<TBitmap> picture(CreateBitmap32(index, Width(), Height()));
    if (!picture) return;
    std::unique_ptr<TBitmap> work(CreateBmp32(Width(), Height()));
    // The blend needs the background as 32-bit pixels in memory, so the canvas area is fetched,
    // blended and put back.
    BitBlt(work->Canvas()->Handle(), 0, 0, Width(), Height(), canvas->Handle(), x, y, SRCCOPY);
    const TRect whole{0, 0, Width(), Height()};
    CopyBmp32(whole, whole, work.get(), picture.get(), MakeCacheInfo(work.get(), 0, 0), false, clNone, 0, false);
    BitBlt(canvas->Handle(), x, y, Width(), Height(), work->Canvas()->Handle(), 0, 0, SRCCOPY);
}

bool TvAlphaImageList::TryLoadFromFile(const String& fileName) {
    TvImageFormat format = ifPNG;
    // Only PNG content is accepted. This test comes before the item is added, so a rejected file
    // leaves the collection unchanged.
    if (!HandleAllocated() || !GetImageFormat(fileName, format) || format != ifPNG) return false;
    auto* item = static_cast<TvImgListItem*>(items_.Add());
    item->ImageFormat = format;
    item->ImgData->LoadFromFile(fileName);
    item->PixelFormat = pf32bit;
    const auto picture = decode(item);
    HICON icon = MakeIcon32(picture.get());
    bool added = false;
    if (icon) {
        added = ImageList_ReplaceIcon(Handle(), -1, icon) >= 0;
        DestroyIcon(icon);
    }
    Change();
    return added;
}

void TvAlphaImageList::AcEndUpdate(bool notify) {
    // The flag is not a counter: one call ends the update however many times it was begun.
    updating_ = false;
    if (notify) Change();
}

void TvAlphaImageList::KillImgList() {
    // Only the native list goes; the items keep their bytes, so GenerateStdList can fill a new
    // handle from them.
    FreeHandle();
    Change();
}

void TvAlphaImageList::SetNewDimensions(HIMAGELIST list) {
    // Starting from the current size leaves the dimensions as they are if the call writes nothing.
    int w = Width(), h = Height();
    ImageList_GetIconSize(list, &w, &h);
    SetWidth(w);
    SetHeight(h);
}

void TvAlphaImageList::CopyImages(TvAlphaImageList* source) {
    if (!HandleAllocated() || !source) return;
    ImageList_SetBkColor(source->Handle(), CLR_NONE);
    // The old items go before the source is read, so source must not be this list; Assign and
    // AssignTo check that.
    items_.Clear();
    for (int i = 0; i < source->items_.Count(); ++i) {
        TvImgListItem* from = source->Item(i);
        auto* item = static_cast<TvImgListItem*>(items_.Add());
        item->ImageFormat = from->ImageFormat;
        item->PixelFormat = from->PixelFormat;
        from->ImgData->SetPosition(0);
        item->ImgData->CopyFrom(from->ImgData.get(), 0);
    }
    // Picture sizes are not copied above because this rebuild sets them from the decoded images.
    GenerateStdList();
}

namespace {

// An alpha image list takes over another's settings, size, background colour and items.
void copyAlphaList(TvAlphaImageList* from, TvAlphaImageList* to) {
    to->AcBeginUpdate();
    if (to->HandleAllocated()) ImageList_RemoveAll(to->Handle());
    to->SetMasked(from->Masked());
    to->SetImageType(from->ImageType());
    to->SetDrawingStyle(from->DrawingStyle());
    to->SetShareImages(from->ShareImages());
    to->SetNewDimensions(from->Handle());
    // The old handle is dropped after the settings and size are taken over, and Handle() then
    // creates one that fits them. CopyImages does nothing without a handle.
    to->KillImgList();
    to->Handle();
    // Must be read before CopyImages, which sets the source's native background to CLR_NONE.
    const COLORREF background = ImageList_GetBkColor(from->Handle());
    to->SetBkColor(background == CLR_DEFAULT ? clDefault
                   : background == CLR_NONE  ? clNone
                                             : static_cast<TColor>(background));
    to->SetBlendColor(from->BlendColor());
    to->CopyImages(from);
    to->AcEndUpdate(false);
}

}  // namespace

void TvAlphaImageList::Assign(TPersistent* source) {
    if (!source) {
        KillImgList();
        return;
    }
    if (auto* other = dynamic_cast<TvAlphaImageList*>(source)) {
        if (other != this) copyAlphaList(other, this);
        return;
    }
    TImageList::Assign(source);
}

void TvAlphaImageList::AssignTo(TPersistent* dest) {
    if (auto* other = dynamic_cast<TvAlphaImageList*>(dest)) {
        if (other != this) copyAlphaList(this, other);
        return;
    }
    TImageList::AssignTo(dest);
}

bool AddImageFromRes(HINSTANCE instance, TCustomImageList* list, const String& resourceName, TvImageFormat format) {
    if (!list) return false;
    if (format == ifICO) {
        // Loaded at the list's image size. The icon goes into the native list only; no item is
        // added for it.
        HICON icon = static_cast<HICON>(
            LoadImage(instance, resourceName.c_str(), IMAGE_ICON, list->Width(), list->Height(), LR_DEFAULTCOLOR));
        if (!icon) return false;
        const bool added = ImageList_ReplaceIcon(list->Handle(), -1, icon) != -1;
        DestroyIcon(icon);
        return added;
    }
    TResourceStream stream(instance, resourceName, RT_RCDATA);
    if (auto* alpha = dynamic_cast<TvAlphaImageList*>(list)) {
        auto* item = static_cast<TvImgListItem*>(alpha->Items().Add());
        item->ImageFormat = ifPNG;
        item->ImgData->CopyFrom(&stream, 0);
        // The copy leaves the stream at its end, and the decoder below reads from the current
        // position.
        stream.SetPosition(0);
    }
    TPNGGraphic picture;
    picture.LoadFromStream(&stream);
    HICON icon = MakeIcon32(&picture);
    if (!icon) return false;
    const bool added = ImageList_ReplaceIcon(list->Handle(), -1, icon) != -1;
    DestroyIcon(icon);
    return added;
}

void TvAlphaImageList::ItemsClear() {
    // Frees the encoded bytes but keeps the items, so counts and indexes stay valid.
    // CreateBitmap32 checks the data size and then falls back to the native icon.
    for (int i = 0; i < items_.Count(); ++i) Item(i)->ImgData->Clear();
}

// Treats one image as glyphCount frames side by side and draws the frame for state. With a width
// of 64, 4 frames and state 2, a frame is 16 wide and the source spans 32 to 48. A state past the
// end uses the last frame. Returns the frame's size, or zero size for unusable arguments.
TSize DrawAlphaImgList(TCustomImageList* list, TBitmap* target, int x, int y, int index, int blend, TColor grayed,
                       int state, int glyphCount, bool reflected) {
    if (!list || !target || target->Width() == 0 || !list->HandleAllocated() || glyphCount < 1) return TSize{};
    const int glyphWidth = list->Width() / glyphCount;
    if (state >= glyphCount) state = glyphCount - 1;
    const TRect dst{x, y, x + glyphWidth, y + list->Height()};
    const TRect src = TRect{0, 0, glyphWidth, list->Height()}.Offset(glyphWidth * state, 0);
    if (auto* alpha = dynamic_cast<TvAlphaImageList*>(list)) {
        std::unique_ptr<TBitmap> picture(alpha->CreateBitmap32(index, list->Width(), list->Height()));
        if (picture) CopyBmp32(dst, src, target, picture.get(), EmptyCI, false, grayed, blend, reflected);
    } else {
        // A plain list can only draw its whole image. The target's background is placed under the
        // wanted frame, the image is drawn over it, and only that frame's area goes back. The
        // blend, grayed and reflected arguments apply to the alpha branch only.
        std::unique_ptr<TBitmap> work(CreateBmp32(list->Width(), list->Height()));
        BitBlt(work->Canvas()->Handle(), src.Left, src.Top, src.Width(), src.Height(), target->Canvas()->Handle(),
               dst.Left, dst.Top, SRCCOPY);
        list->Draw(work->Canvas(), 0, 0, index, true);
        BitBlt(target->Canvas()->Handle(), dst.Left, dst.Top, dst.Width(), dst.Height(), work->Canvas()->Handle(),
               src.Left, src.Top, SRCCOPY);
    }
    return TSize{glyphWidth, list->Height()};
}

TSize DrawAlphaImgListDC(TCustomImageList* list, HDC dc, int x, int y, int index, int blend, TColor grayed, int state,
                         int glyphCount, bool reflected) {
    if (!list || !dc) return TSize{};
    // A reflection needs room below the image: half its height more, so 32 becomes 48.
    const int height = reflected ? list->Height() + list->Height() / 2 : list->Height();
    std::unique_ptr<TBitmap> work(CreateBmp32(list->Width(), height));
    // Starting from the current contents of the device context means pixels the drawing does not
    // touch are written back unchanged.
    BitBlt(work->Canvas()->Handle(), 0, 0, work->Width(), work->Height(), dc, x, y, SRCCOPY);
    const TSize size = DrawAlphaImgList(list, work.get(), 0, 0, index, blend, grayed, state, glyphCount, reflected);
    BitBlt(dc, x, y, work->Width(), work->Height(), work->Canvas()->Handle(), 0, 0, SRCCOPY);
    return size;
}
