/*
 * Two constant tables, indexed by TvnThirdPartyTypes, give every foreign control kind a default
 * class-name list and a caption.
 */
#include "skin/engine/vDefaults.h"

// Only tpButton, index 1, names a class here.
const char* const vnThirdNames[vnThirdPartyTypeCount] = {
    " ", "TButton", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ",
};

const char* const vnThirdCaptions[vnThirdPartyTypeCount] = {
    "Edit",        "Button",      "BitBtn",    "CheckBox",   "ComboBox",  "Grid",          "GroupBox",
    "ListView",    "Panel",       "TreeView",  "wwEdit",     "GridEh",    "VirtualTree",   "PageControl",
    "TabControl",  "ToolBar",     "StatusBar", "SpeedButton", "ScrollControl", "UpDownBtn", "ScrollBar",
};
