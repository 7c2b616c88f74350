/*
 * Keeps equally sized images in one window-system image list, draws them, copies them in and out
 * as bitmaps and icons, and saves and loads them through a stream. The system list is made lazily:
 * settings gather in fields until Handle() is first called, and a change of mask or colour depth
 * drops the list so that the next call builds a new one. Changes to the images and drawing
 * settings end in Change(), which tells the registered TChangeLinks and then OnChange, or only
 * sets a flag while an update is open. BeginUpdate and EndUpdate must therefore be paired. A link
 * and its list point at each other, and whichever dies first clears the other's pointer.
 */
#include "platform/vcl/ImgList.h"

#include <algorithm>
#include <cstring>

namespace {

[[noreturn]] void invalidIndex() { throw EInvalidOperation("Invalid ImageList Index"); }

// Opens every block that WriteData writes; ReadData compares all four bytes before it touches the
// list.
constexpr char kDataMagic[4] = {'Q', 'I', 'L', '1'};

// Rows of a bitmap handle as 32-bit top-down pixels.
std::vector<std::uint32_t> pixelsOf(HBITMAP bitmap, int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    BITMAPINFO request;
    request.bmiHeader.biWidth = width;
    // The negative height asks for the top row first, so pixel (x, y) lands at y * width + x, the
    // order in which ReadData fills its scan lines.
    request.bmiHeader.biHeight = -height;
    request.bmiHeader.biBitCount = 32;
    HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &request, DIB_RGB_COLORS);
    DeleteDC(dc);
    return pixels;
}

}  // namespace

// ---- TChangeLink ----

TChangeLink::~TChangeLink() {
    // Without this the list would keep a dangling pointer and call it on its next Change().
    // sender_ is null once the list has gone or the link was unregistered.
    if (sender_) sender_->UnRegisterChanges(this);
}

void TChangeLink::Change() {
    if (OnChange) OnChange(sender_);
}

// ---- TCustomImageList ----

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

TCustomImageList::TCustomImageList(TComponent* owner, int width, int height) : TComponent(owner) {
    width_ = width;
    height_ = height;
}

TCustomImageList::~TCustomImageList() {
    // Links can outlive the list. Clearing their sender first keeps their destructors from calling
    // UnRegisterChanges on a dead object.
    for (TChangeLink* link : links_) link->SetSender(nullptr);
    links_.clear();
    FreeHandle();
}

// Turns the colour depth and mask setting into creation flags: cd8Bit with a mask gives ILC_COLOR8
// | ILC_MASK. WriteData stores the same value in its header.
UINT TCustomImageList::ImageListFlags() const {
    UINT depth = ILC_COLOR32;
    switch (colorDepth_) {
    case cd4Bit: depth = ILC_COLOR4; break;
    case cd8Bit: depth = ILC_COLOR8; break;
    case cd16Bit: depth = ILC_COLOR16; break;
    case cd24Bit: depth = ILC_COLOR24; break;
    case cdDeviceDependent:  // the device is 32 bits deep
    case cd32Bit: depth = ILC_COLOR32; break;
    }
    return depth | (masked_ ? ILC_MASK : 0);
}

void TCustomImageList::CreateImageList() {
    // allocBy_ serves both as the room reserved at the start and as the step by which the list
    // grows.
    handle_ = ImageList_Create(width_, height_, ImageListFlags(), allocBy_, allocBy_);
    if (!handle_) throw EInvalidOperation("Invalid image size");
    ImageList_SetBkColor(handle_, GetRGBColor(bkColor_));
}

// A shared list is only forgotten, not destroyed, since others still use it. The fields for size,
// depth and mask stay, so Handle() can build an empty replacement from them.
void TCustomImageList::FreeHandle() {
    if (handle_ && !shareImages_) ImageList_Destroy(handle_);
    handle_ = nullptr;
}

HIMAGELIST TCustomImageList::Handle() {
    if (!handle_) CreateImageList();
    return handle_;
}

void TCustomImageList::SetHandle(HIMAGELIST handle) {
    if (handle == handle_) return;
    FreeHandle();
    handle_ = handle;
    if (handle_) {
        // The fields follow the adopted list, so size and background agree with its images. With a
        // null handle they keep their values for the next list to be created.
        ImageList_GetIconSize(handle_, &width_, &height_);
        bkColor_ = GetColor(ImageList_GetBkColor(handle_));
    }
    Change();
}

// clNone and clDefault are markers rather than colours, so they are mapped to the system's own
// markers before ColorToRGB could treat them as colours. GetColor reverses this.
COLORREF TCustomImageList::GetRGBColor(TColor color) {
    if (color == clNone) return CLR_NONE;
    if (color == clDefault) return CLR_DEFAULT;
    return static_cast<COLORREF>(ColorToRGB(color));
}

TColor TCustomImageList::GetColor(COLORREF color) {
    if (color == CLR_NONE) return clNone;
    if (color == CLR_DEFAULT) return clDefault;
    return static_cast<TColor>(color);
}

void TCustomImageList::setSize(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    if (handle_) {
        // Changing the icon size also removes the images, so users of the list must be told.
        // Without a handle there is nothing to empty, and the new size waits for CreateImageList.
        ImageList_SetIconSize(handle_, width_, height_);
        Change();
    }
}

// Settings the window system's list is made with take effect on a new, empty list.
void TCustomImageList::SetMasked(bool masked) {
    if (masked == masked_) return;
    masked_ = masked;
    if (handle_) {
        FreeHandle();
        Change();
    }
}

void TCustomImageList::SetColorDepth(TColorDepth depth) {
    if (depth == colorDepth_) return;
    colorDepth_ = depth;
    if (handle_) {
        FreeHandle();
        Change();
    }
}

// The live list's colour wins over the field; the field answers only while there is no handle.
TColor TCustomImageList::BkColor() const { return handle_ ? GetColor(ImageList_GetBkColor(handle_)) : bkColor_; }

void TCustomImageList::SetBkColor(TColor color) {
    bkColor_ = color;
    if (handle_) ImageList_SetBkColor(handle_, GetRGBColor(color));
    Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle style) {
    if (style == drawingStyle_) return;
    drawingStyle_ = style;
    Change();
}

void TCustomImageList::SetImageType(TImageType type) {
    if (type == imageType_) return;
    imageType_ = type;
    Change();
}

int TCustomImageList::Count() const { return handle_ ? ImageList_GetImageCount(handle_) : 0; }

// Without a handle Count() is 0, so every index throws. Code that runs after this check can rely
// on handle_ being set.
void TCustomImageList::checkIndex(int index) const {
    if (index < 0 || index >= Count()) invalidIndex();
}

// Returns the index of the first image added, or -1 on failure, in which case nobody is notified.
// A bitmap wider than one image is cut into several: 48 pixels in a list 16 wide add three.
int TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
    if (!image) return -1;
    const int index = ImageList_Add(Handle(), image->Handle(), mask ? mask->Handle() : nullptr);
    if (index >= 0) Change();
    return index;
}

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
    if (!image) return -1;
    const int index = ImageList_AddMasked(Handle(), image->Handle(), static_cast<COLORREF>(ColorToRGB(maskColor)));
    if (index >= 0) Change();
    return index;
}

int TCustomImageList::AddIcon(TIcon* image) {
    if (!image || image->Empty()) return -1;
    const int index = ImageList_AddIcon(Handle(), image->Handle());
    if (index >= 0) Change();
    return index;
}

void TCustomImageList::AddImages(TCustomImageList* source) {
    if (!source || !source->HandleAllocated()) return;
    // However many images are copied, listeners hear of it once, at EndUpdate.
    BeginUpdate();
    for (int i = 0; i < source->Count(); ++i) {
        HICON icon = ImageList_GetIcon(source->Handle(), i, ILD_NORMAL);
        if (ImageList_AddIcon(Handle(), icon) >= 0) Change();
        // ImageList_GetIcon makes a new icon for the caller, so each one is released here or it
        // would leak.
        DestroyIcon(icon);
    }
    EndUpdate();
}

void TCustomImageList::Replace(int index, TBitmap* image, TBitmap* mask) {
    checkIndex(index);
    // Failure throws here, unlike in Add, which reports it as -1.
    if (!image || !ImageList_Replace(Handle(), index, image->Handle(), mask ? mask->Handle() : nullptr))
        throw EInvalidOperation("Failed to replace image");
    Change();
}

void TCustomImageList::ReplaceIcon(int index, TIcon* image) {
    checkIndex(index);
    if (!image || ImageList_ReplaceIcon(Handle(), index, image->Handle()) < 0)
        throw EInvalidOperation("Failed to replace image");
    Change();
}

void TCustomImageList::Delete(int index) {
    // -1 means all images, so it has to be handled before checkIndex, which would reject it.
    if (index == -1) {
        Clear();
        return;
    }
    checkIndex(index);
    ImageList_Remove(handle_, index);
    Change();
}

void TCustomImageList::Clear() {
    if (handle_) ImageList_RemoveAll(handle_);
    Change();
}

UINT TCustomImageList::drawStyleFlags(TDrawingStyle style, TImageType type) {
    UINT flags = ILD_NORMAL;
    switch (style) {
    case dsFocus: flags = ILD_FOCUS; break;
    case dsSelected: flags = ILD_SELECTED; break;
    case dsNormal: flags = ILD_NORMAL; break;
    case dsTransparent: flags = ILD_TRANSPARENT; break;
    }
    // The mask flag is added to the style instead of replacing it: dsSelected with itMask gives
    // ILD_SELECTED | ILD_MASK.
    return type == itMask ? flags | ILD_MASK : flags;
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) {
    Draw(canvas, x, y, index, drawingStyle_, imageType_, enabled);
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, TDrawingStyle style, TImageType type,
                            bool enabled) {
    // A list without a handle has no images. Returning here also keeps DoDraw, which calls
    // Handle(), from creating one just to draw nothing.
    if (!canvas || !handle_) return;
    DoDraw(index, canvas, x, y, drawStyleFlags(style, type), enabled);
}

// Disabled images are drawn in greys over whatever is beneath, never on the background colour.
void TCustomImageList::DoDraw(int index, TCanvas* canvas, int x, int y, UINT style, bool enabled) {
    IMAGELISTDRAWPARAMS params;
    params.himl = Handle();
    params.i = index;
    params.hdcDst = canvas->Handle();
    params.x = x;
    params.y = y;
    params.rgbBk = enabled ? GetRGBColor(BkColor()) : CLR_NONE;
    params.rgbFg = GetRGBColor(blendColor_);
    // The blend bits come from the focus and selected styles. They are removed so that a disabled
    // image is not tinted as well as greyed; other bits, such as ILD_MASK, stay.
    params.fStyle = enabled ? style : (style & ~(ILD_BLEND25 | ILD_BLEND50));
    params.fState = enabled ? ILS_NORMAL : ILS_SATURATE;
    ImageList_DrawIndirect(&params);
}

bool TCustomImageList::GetBitmap(int index, TBitmap* image) {
    if (!image || !handle_ || index < 0 || index >= Count()) return false;
    image->SetSize(width_, height_);
    Draw(image->Canvas(), 0, 0, index);
    return true;
}

bool TCustomImageList::GetIcon(int index, TIcon* image) { return GetIcon(index, image, drawingStyle_, imageType_); }

bool TCustomImageList::GetIcon(int index, TIcon* image, TDrawingStyle style, TImageType type) {
    if (!image || !handle_ || index < 0 || index >= Count()) return false;
    HICON icon = ImageList_GetIcon(handle_, index, drawStyleFlags(style, type));
    if (!icon) return false;
    // The icon is not destroyed here, as it is in AddImages, because image receives the handle
    // itself.
    image->SetHandle(icon);
    return true;
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
    // A link is held at most once, so one change calls it once and a single erase in
    // UnRegisterChanges removes it fully.
    if (!link || std::find(links_.begin(), links_.end(), link) != links_.end()) return;
    link->SetSender(this);
    links_.push_back(link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
    auto it = std::find(links_.begin(), links_.end(), link);
    if (it == links_.end()) return;
    (*it)->SetSender(nullptr);
    links_.erase(it);
}

void TCustomImageList::BeginUpdate() { ++updateCount_; }

void TCustomImageList::EndUpdate() {
    // Only the outermost call notifies: after two BeginUpdate calls the first EndUpdate lowers the
    // count to 1 and stays silent. A surplus EndUpdate is ignored, so the count cannot go
    // negative.
    if (updateCount_ > 0 && --updateCount_ == 0 && changedDuringUpdate_) {
        // Cleared before Change(), so that a listener opening its own update starts with a clean
        // flag.
        changedDuringUpdate_ = false;
        Change();
    }
}

void TCustomImageList::Change() {
    if (updateCount_ > 0) {
        changedDuringUpdate_ = true;
        return;
    }
    // A link may unregister itself while being told.
    const std::vector<TChangeLink*> links = links_;
    // The loop walks the copy, but each link is looked up in the live list first. That compares
    // pointers only, so a link that an earlier callback unregistered and destroyed is skipped
    // without being touched.
    for (TChangeLink* link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->Change();
    if (OnChange) OnChange(this);
}

void TCustomImageList::Assign(TPersistent* source) {
    if (!source) {
        FreeHandle();
        Change();
        return;
    }
    auto* list = dynamic_cast<TCustomImageList*>(source);
    if (!list) {
        TComponent::Assign(source);
        return;
    }
    BeginUpdate();
    FreeHandle();
    masked_ = list->masked_;
    colorDepth_ = list->colorDepth_;
    imageType_ = list->imageType_;
    drawingStyle_ = list->drawingStyle_;
    // Reset only after FreeHandle, which needs the old value to decide whether to destroy the old
    // list. The duplicate made below belongs to this object.
    shareImages_ = false;
    width_ = list->width_;
    height_ = list->height_;
    blendColor_ = list->blendColor_;
    bkColor_ = list->BkColor();
    if (list->handle_) handle_ = ImageList_Duplicate(list->handle_);
    // Inside the update this only sets the flag, so EndUpdate sends the one notification even if
    // the source had no handle.
    Change();
    EndUpdate();
}

void TCustomImageList::WriteData(TStream* stream) {
    // After the magic and this header, each image takes width * height * 4 bytes of colour and
    // then one byte per pixel of mask. At 16 by 16 that is 1024 + 256 = 1280 bytes.
    const std::int32_t header[4] = {width_, height_, Count(), static_cast<std::int32_t>(ImageListFlags())};
    stream->WriteBuffer(kDataMagic, sizeof kDataMagic);
    stream->WriteBuffer(header, sizeof header);
    for (int i = 0; i < header[2]; ++i) {
        HICON icon = ImageList_GetIcon(handle_, i, ILD_NORMAL);
        ICONINFO info;
        GetIconInfo(icon, &info);
        const auto colour = pixelsOf(info.hbmColor, width_, height_);
        const auto mask = pixelsOf(info.hbmMask, width_, height_);
        std::vector<std::uint8_t> maskBytes(mask.size());
        std::transform(mask.begin(), mask.end(), maskBytes.begin(),
                       [](std::uint32_t px) { return static_cast<std::uint8_t>((px & 0xFFFFFF) ? 1 : 0); });
        stream->WriteBuffer(colour.data(), static_cast<std::int32_t>(colour.size() * 4));
        stream->WriteBuffer(maskBytes.data(), static_cast<std::int32_t>(maskBytes.size()));
        // GetIconInfo hands out copies of both bitmaps, which the caller must delete in addition
        // to the icon.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

void TCustomImageList::ReadData(TStream* stream) {
    char magic[4];
    std::int32_t header[4];
    stream->ReadBuffer(magic, sizeof magic);
    if (std::memcmp(magic, kDataMagic, sizeof magic) != 0) throw EReadError("Image list data are not valid");
    stream->ReadBuffer(header, sizeof header);
    // The size limit keeps the mask buffer at 4096 * 4096 = 16,777,216 bytes at most, which fits
    // the 32-bit length passed to ReadBuffer.
    if (header[0] < 0 || header[1] < 0 || header[2] < 0 || header[0] > 4096 || header[1] > 4096)
        throw EReadError("Image list data are not valid");
    BeginUpdate();
    FreeHandle();
    width_ = header[0];
    height_ = header[1];
    // Only the mask bit is taken from the stored flags; the colour depth stays as set on this
    // list. Size and mask must be in place before the first Add below, which creates the handle
    // from them.
    masked_ = (static_cast<UINT>(header[3]) & ILC_MASK) != 0;
    for (int i = 0; i < header[2]; ++i) {
        TBitmap colour;
        colour.SetPixelFormat(pf32bit);
        colour.SetSize(width_, height_);
        TBitmap mask;
        mask.SetPixelFormat(pf1bit);
        mask.SetSize(width_, height_);
        for (int y = 0; y < height_; ++y)
            stream->ReadBuffer(colour.ScanLine(y), width_ * 4);
        std::vector<std::uint8_t> maskBytes(static_cast<std::size_t>(width_) * height_);
        stream->ReadBuffer(maskBytes.data(), static_cast<std::int32_t>(maskBytes.size()));
        for (int y = 0; y < height_; ++y) {
            auto* row = static_cast<std::uint8_t*>(mask.ScanLine(y));
            // The loop below only sets bits, so the row must start at zero. Widths are rounded up
            // to whole bytes: 17 pixels need 3.
            std::memset(row, 0, static_cast<std::size_t>((width_ + 7) / 8));
            // The leftmost pixel is the highest bit of its byte. For x = 10 that is byte 1, bit
            // 0x80 >> 2 = 0x20.
            for (int x = 0; x < width_; ++x)
                if (maskBytes[static_cast<std::size_t>(y) * width_ + x]) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        }
        Add(&colour, &mask);
    }
    Change();
    EndUpdate();
}
