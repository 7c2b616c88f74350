#include "platform/shell/ShellApi.h"

#include "platform/win/ImageList.h"

namespace {

HIMAGELIST systemImageList(bool small) {
    static HIMAGELIST large = nullptr;
    static HIMAGELIST smallList = nullptr;
    HIMAGELIST& list = small ? smallList : large;
    if (!list) {
        const int size = small ? 16 : 32;
        list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 0, 4);
    }
    return list;
}

}  // namespace

DWORD_PTR SHGetFileInfo(const char*, DWORD, SHFILEINFO* info, UINT infoSize, UINT flags) {
    if (!(flags & SHGFI_SYSICONINDEX)) return 0;
    if (info && infoSize >= sizeof(SHFILEINFO)) info->iIcon = 0;
    return reinterpret_cast<DWORD_PTR>(systemImageList((flags & SHGFI_SMALLICON) != 0));
}
