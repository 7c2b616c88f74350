// The desktop window manager of the system: its library is loaded on first need and each entry
// point looked up by name once and kept; every routine answers "not available" (false, E_NOTIMPL
// or nothing) before version 6, without the library or without the entry point. A failed lookup
// is tried again at the next call.
#include <cmath>
#include <memory>

#include "platform/shell/DynLibs.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/Gdi.h"
#include "platform/win/SystemLibraries.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vCommonData.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnFormAnimations.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

using IsCompositionEnabledProc = HRESULT (*)(BOOL*);
using SetWindowAttributeProc = HRESULT (*)(HWND, DWORD, const void*, DWORD);
using EnableBlurBehindWindowProc = HRESULT (*)(HWND, const void*);
using InvalidateIconicBitmapsProc = HRESULT (*)(HWND);
using SetIconicThumbnailProc = HRESULT (*)(HWND, HBITMAP, DWORD);
using SetIconicLivePreviewBitmapProc = HRESULT (*)(HWND, HBITMAP, const POINT*, DWORD);

// The blur request of the manager (DWM_BLURBEHIND).
struct BlurBehind {
    DWORD flags = 0;
    BOOL enable = FALSE;
    HRGN region = nullptr;
    BOOL transitionOnMaximized = FALSE;
};
constexpr DWORD kBlurEnable = 1, kBlurRegion = 2;
constexpr DWORD kTransitionsForceDisabled = 3;
constexpr DWORD kDisplayFrame = 1;

HMODULE dwmLibrary = nullptr;
IsCompositionEnabledProc isCompositionEnabled = nullptr;
SetWindowAttributeProc setWindowAttribute = nullptr;
EnableBlurBehindWindowProc enableBlurBehindWindow = nullptr;
InvalidateIconicBitmapsProc invalidateIconicBitmaps = nullptr;
SetIconicThumbnailProc setIconicThumbnail = nullptr;
SetIconicLivePreviewBitmapProc setIconicLivePreviewBitmap = nullptr;

bool version6() {
    OSVERSIONINFO info;
    return GetVersionEx(&info) && info.dwMajorVersion >= 6;
}

void InitDwmApi() {
    if (!dwmLibrary) dwmLibrary = LoadLibraryA("dwmapi.dll");
}

template <class Proc>
Proc bind(Proc& slot, const char* name, bool load = true) {
    if (!slot) {
        if (load) InitDwmApi();
        if (dwmLibrary) slot = reinterpret_cast<Proc>(GetProcAddress(dwmLibrary, name));
    }
    return slot;
}

// The picture the taskbar shows: the one taken when a form flew to its button, else the form
// image of the provider's skin data (its frame, which the caller completes with the controls).
TBitmap* taskbarSource(TvSkinProvider* provider) {
    TBitmap* image = nullptr;
    if (const auto* timer = provider ? dynamic_cast<TvnMinTimer*>(provider->AnimTimer) : nullptr; timer && timer->AtTaskbar)
        image = timer->FrameImage;
    else if (provider && provider->SkinData())
        image = provider->SkinData()->CacheBitmap;
    return image && image->Width() > 0 && image->Height() > 0 ? image : nullptr;
}

// The form's whole picture, frame and controls; the border window is brought up to date after
// the form was painted for it.
std::unique_ptr<TBitmap> wholeFormImage(TvSkinProvider* provider) {
    std::unique_ptr<TBitmap> image(GetFormImage(provider, false));
    if (TvnBorderForm* border = provider->BorderForm()) border->UpdateExBordersPos(false, 255);
    return image;
}

// Clears the provider's "taskbar preview being made" bit on every way out.
class PreviewFlag {
public:
    explicit PreviewFlag(TvSkinProvider* provider) : provider_(provider) { provider_->Flags |= 0x800; }
    ~PreviewFlag() { provider_->Flags &= ~0x800u; }
    PreviewFlag(const PreviewFlag&) = delete;
    PreviewFlag& operator=(const PreviewFlag&) = delete;

private:
    TvSkinProvider* provider_;
};

}  // namespace

bool AeroIsEnabled() {
    if (!version6()) return false;
    const IsCompositionEnabledProc query = bind(isCompositionEnabled, "DwmIsCompositionEnabled");
    BOOL enabled = FALSE;
    return query && query(&enabled) == S_OK && enabled;
}

bool ForbidSysAnimating() { return !AeroIsEnabled(); }

HRESULT DwmSetWindowAttribute(HWND window, DWORD attribute, const void* data, DWORD size) {
    const SetWindowAttributeProc call = bind(setWindowAttribute, "DwmSetWindowAttribute");
    if (call) bind(enableBlurBehindWindow, "DwmEnableBlurBehindWindow");
    return call ? call(window, attribute, data, size) : E_NOTIMPL;
}

void InitDwm(HWND window, bool disable, bool) {
    if (!AeroIsEnabled()) return;
    const BOOL value = disable ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kTransitionsForceDisabled, &value, sizeof(value));
}

void EnableBlurBehind(HWND window, bool enable, HRGN region) {
    if (!dwmLibrary || !enableBlurBehindWindow) return;
    BlurBehind blur;
    blur.flags = region ? kBlurEnable | kBlurRegion : kBlurEnable;
    blur.enable = enable ? TRUE : FALSE;
    blur.region = region;
    enableBlurBehindWindow(window, &blur);
}

void DwmInvalidateIconicBitmaps(HWND window) {
    if (!version6() || !dwmLibrary) return;
    if (const InvalidateIconicBitmapsProc call = bind(invalidateIconicBitmaps, "DwmInvalidateIconicBitmaps", false))
        call(window);
}

bool SetThumbIcon(HWND window, TvSkinProvider* provider, int maxWidth, int maxHeight) {
    if (!version6() || maxWidth == 0 || maxHeight == 0) return false;
    const SetIconicThumbnailProc call = bind(setIconicThumbnail, "DwmSetIconicThumbnail");
    TBitmap* source = taskbarSource(provider);
    if (!call || !source) return false;
    // The picture keeps its proportions inside the requested box.
    int width, height;
    if (static_cast<double>(maxWidth) / maxHeight > static_cast<double>(source->Width()) / source->Height()) {
        width = static_cast<int>(std::nearbyint(static_cast<double>(maxHeight) * source->Width() / source->Height()));
        height = maxHeight;
    } else {
        width = maxWidth;
        height = static_cast<int>(std::nearbyint(static_cast<double>(maxWidth) * source->Height() / source->Width()));
    }
    if (width == 0 || height == 0) return false;
    const PreviewFlag making(provider);
    std::unique_ptr<TBitmap> thumbnail(CreateBmp32(width, height));
    Stretch(source, thumbnail.get(), width, height, ftTriangle);
    if (call(window, thumbnail->Handle(), 0) != S_OK) return false;
    if (source == provider->SkinData()->CacheBitmap) {
        // The form image holds the frame only: the whole form, controls included, follows.
        if (std::unique_ptr<TBitmap> whole = wholeFormImage(provider)) {
            Stretch(whole.get(), thumbnail.get(), width, height, ftTriangle);
            call(window, thumbnail->Handle(), 0);
        }
    }
    return true;
}

bool SetPreviewBmp(HWND window, TvSkinProvider* provider) {
    if (!version6()) return false;
    const SetIconicLivePreviewBitmapProc call = bind(setIconicLivePreviewBitmap, "DwmSetIconicLivePreviewBitmap");
    TBitmap* source = taskbarSource(provider);
    if (!call || !source) return false;
    const PreviewFlag making(provider);
    const POINT origin{0, 0};
    if (source == provider->SkinData()->CacheBitmap) {
        // The live preview shows the whole form, controls included.
        std::unique_ptr<TBitmap> whole = wholeFormImage(provider);
        if (!whole) return false;
        return call(window, whole->Handle(), &origin, kDisplayFrame) == S_OK;
    }
    return call(window, source->Handle(), &origin, kDisplayFrame) == S_OK;
}
