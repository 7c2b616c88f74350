#pragma once
// The class library's image lists over the window system's (platform/win/ImageList.h), and the
// change links through which controls learn that a list they draw from has changed.
//
// Properties are read with Name() and written with SetName(value). Image lists and change links
// belong to the UI thread.

#include <vector>

#include "platform/vcl/Graphics.h"
#include "platform/win/ImageList.h"

enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType { itImage, itMask };
enum TColorDepth { cdDeviceDependent, cd4Bit, cd8Bit, cd16Bit, cd24Bit, cd32Bit };

class TCustomImageList;

// Tells its owner (a control) that the image list it is registered with has changed. Freeing a
// link unregisters it; freeing the list clears the link's Sender.
class TChangeLink : public TObject {
public:
    ~TChangeLink() override;
    TCustomImageList* Sender() const { return sender_; }
    void SetSender(TCustomImageList* sender) { sender_ = sender; }
    // Runs OnChange with the list as the sender.
    virtual void Change();

    TNotifyEvent OnChange;

private:
    TCustomImageList* sender_ = nullptr;
};

// Images of one size, drawn by index. The window system's list (Handle) is made when first needed
// with the list's size, Masked and ColorDepth (the device's depth is 32 bits); changing Width or
// Height removes every image. Every change of the images runs Change, which tells the registered
// change links and then OnChange, unless an update (BeginUpdate/EndUpdate) is open.
class TCustomImageList : public TComponent {
public:
    explicit TCustomImageList(TComponent* owner);
    // The host's CreateSize.
    TCustomImageList(TComponent* owner, int width, int height);
    ~TCustomImageList() override;
    // Takes the source list's size, settings and a copy of its images; null empties this list.
    void Assign(TPersistent* source) override;

    HIMAGELIST Handle();
    // Takes over a list (owned unless ShareImages): its size and background colour become this one's.
    void SetHandle(HIMAGELIST handle);
    bool HandleAllocated() const { return handle_ != nullptr; }

    int Width() const { return width_; }
    void SetWidth(int width) { setSize(width, height_); }
    int Height() const { return height_; }
    void SetHeight(int height) { setSize(width_, height); }
    int Count() const;
    bool Masked() const { return masked_; }
    void SetMasked(bool masked);
    // clNone: drawn transparently; clDefault: the window system list's own background colour.
    TColor BkColor() const;
    void SetBkColor(TColor color);
    // Blended into the images drawn with dsFocus (25 %) and dsSelected (50 %); clDefault is the
    // highlight colour, clNone no blending.
    TColor BlendColor() const { return blendColor_; }
    void SetBlendColor(TColor color) { blendColor_ = color; }
    TDrawingStyle DrawingStyle() const { return drawingStyle_; }
    void SetDrawingStyle(TDrawingStyle style);
    TImageType ImageType() const { return imageType_; }
    void SetImageType(TImageType type);
    TColorDepth ColorDepth() const { return colorDepth_; }
    void SetColorDepth(TColorDepth depth);
    int AllocBy() const { return allocBy_; }
    void SetAllocBy(int count) { allocBy_ = count; }
    // A shared list's handle is not destroyed with it.
    bool ShareImages() const { return shareImages_; }
    void SetShareImages(bool share) { shareImages_ = share; }

    // Appends the images of a bitmap cut into pieces of the list's width (mask: 1 = transparent,
    // may be null); answers the first new index, -1 when nothing was added.
    int Add(TBitmap* image, TBitmap* mask);
    int AddMasked(TBitmap* image, TColor maskColor);
    int AddIcon(TIcon* image);
    // Appends copies of every image of another list.
    void AddImages(TCustomImageList* source);
    // Raise EInvalidOperation "Invalid ImageList Index" outside the images.
    void Replace(int index, TBitmap* image, TBitmap* mask);
    void ReplaceIcon(int index, TIcon* image);
    void Delete(int index);
    void Clear();

    // Draws image `index` in the list's DrawingStyle and ImageType; disabled images in greys.
    void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);
    void Draw(TCanvas* canvas, int x, int y, int index, TDrawingStyle style, TImageType type, bool enabled = true);
    // Sizes the bitmap to the list's images and draws image `index` into it; false for no image.
    bool GetBitmap(int index, TBitmap* image);
    // Gives the icon a new handle made from image `index`; false for no image.
    bool GetIcon(int index, TIcon* image);
    bool GetIcon(int index, TIcon* image, TDrawingStyle style, TImageType type);

    void RegisterChanges(TChangeLink* link);
    void UnRegisterChanges(TChangeLink* link);
    void BeginUpdate();
    // Closing the last update runs Change when something changed meanwhile.
    void EndUpdate();

    // The images in the list's own binary form (size, flags, 32-bit pixels and masks).
    virtual void ReadData(TStream* stream);
    virtual void WriteData(TStream* stream);

    TNotifyEvent OnChange;

protected:
    virtual void Change();
    virtual void DoDraw(int index, TCanvas* canvas, int x, int y, UINT style, bool enabled);
    // Makes the window system's list with the current settings.
    virtual void CreateImageList();
    // Destroys the list unless it is shared; the handle becomes null.
    void FreeHandle();
    // The ILC_ flags for the current settings.
    UINT ImageListFlags() const;
    // A TColor as the window system's image lists take it (clNone, clDefault kept as such).
    static COLORREF GetRGBColor(TColor color);
    static TColor GetColor(COLORREF color);

private:
    void setSize(int width, int height);
    void checkIndex(int index) const;
    static UINT drawStyleFlags(TDrawingStyle style, TImageType type);

    HIMAGELIST handle_ = nullptr;
    int width_ = 16;
    int height_ = 16;
    bool masked_ = true;
    TColor bkColor_ = clNone;
    TColor blendColor_ = clNone;
    TDrawingStyle drawingStyle_ = dsNormal;
    TImageType imageType_ = itImage;
    TColorDepth colorDepth_ = cdDeviceDependent;
    int allocBy_ = 4;
    bool shareImages_ = false;
    int updateCount_ = 0;
    bool changedDuringUpdate_ = false;
    std::vector<TChangeLink*> links_;
};

class TImageList : public TCustomImageList {
public:
    using TCustomImageList::TCustomImageList;
};
