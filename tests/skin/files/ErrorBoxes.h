#pragma once
// The library's error boxes shown since the last call: their texts, oldest first. A box of
// another kind among them shows as "(not an error box) " before its text.

#include <vector>

#include "platform/controls/MessageBox.h"
#include "platform/rtl/SysUtils.h"

namespace filetest {

inline std::vector<String> takeShownErrors() {
    std::vector<String> texts;
    for (const controls::ShownMessageBox& box : controls::takeShownMessageBoxes())
        texts.push_back(box.style == (MB_ICONERROR | MB_OK) && box.caption == "Error" ? String(box.text)
                                                                                      : "(not an error box) " + box.text);
    return texts;
}

}  // namespace filetest
