#pragma once
// Shell information about files: for now the system's icon lists, which a program may bind its own
// image lists to.
//
// Threads: the user-interface thread.

#include "platform/win/WinTypes.h"

constexpr UINT SHGFI_LARGEICON = 0x000000;
constexpr UINT SHGFI_SMALLICON = 0x000001;
constexpr UINT SHGFI_SHELLICONSIZE = 0x000004;
constexpr UINT SHGFI_SYSICONINDEX = 0x004000;

struct SHFILEINFO {
    HICON hIcon = nullptr;
    int iIcon = 0;
    DWORD dwAttributes = 0;
    char szDisplayName[260] = {};
    char szTypeName[80] = {};
};

// With SHGFI_SYSICONINDEX: the system image list of large (32 x 32) or, with SHGFI_SMALLICON, small
// (16 x 16) icons, as a HIMAGELIST in the result; the list is shared for the program's life and
// not destroyed by its users (this platform has no file icons: the lists stay empty and iIcon is
// 0). Other requests answer 0.
DWORD_PTR SHGetFileInfo(const char* path, DWORD fileAttributes, SHFILEINFO* info, UINT infoSize, UINT flags);
