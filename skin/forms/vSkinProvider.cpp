#include "skin/forms/vSkinProvider.h"

#include "platform/shell/DynLibs.h"
#include "platform/vcl/Forms.h"
#include "platform/win/SystemLibraries.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vCommonData.h"

TvSkinProvider::TvSkinProvider(TComponent* owner)
    : TComponent(owner), Form(dynamic_cast<TCustomForm*>(owner)), skinData_(new TvCommonData(this, true)) {
    skinData_->CtrlKind = 224;
}

TvSkinProvider::~TvSkinProvider() { delete skinData_; }

void TvSkinProvider::PaintAll() {
    if (!Form) return;
    InitCacheBmp(skinData_);
    TBitmap* cache = skinData_->CacheBitmap;
    cache->SetSize(Form->Width(), Form->Height());
    cache->Canvas()->Brush()->SetColor(Form->Color());
    cache->Canvas()->FillRect(TRect{0, 0, Form->Width(), Form->Height()});
    skinData_->BackgroundDirty = false;
}

namespace {

using DwmIsCompositionEnabledProc = HRESULT (*)(BOOL*);

// Bound on first use and kept for the program's life.
DwmIsCompositionEnabledProc compositionQuery() {
    static const DwmIsCompositionEnabledProc query = [] {
        const HMODULE library = LoadLibraryA("dwmapi.dll");
        return library ? reinterpret_cast<DwmIsCompositionEnabledProc>(GetProcAddress(library, "DwmIsCompositionEnabled"))
                       : nullptr;
    }();
    return query;
}

}  // namespace

bool AeroIsEnabled() {
    OSVERSIONINFO info;
    if (!GetVersionEx(&info) || info.dwMajorVersion < 6) return false;
    const DwmIsCompositionEnabledProc query = compositionQuery();
    BOOL enabled = FALSE;
    return query && query(&enabled) == S_OK && enabled;
}
