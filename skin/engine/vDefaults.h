#pragma once
// The kinds of foreign controls that the skin manager can adapt, with their default class-name
// lists and their captions.
//
// Threads: constant tables; any thread.

enum TvnThirdPartyTypes {
    tpEdit, tpButton, tpBitBtn, tpCheckBox, tpComboBox, tpGrid, tpGroupBox, tpListView, tpPanel, tpTreeView,
    tpwwEdit, tpGridEh, tpVirtualTree, tpPageControl, tpTabControl, tpToolBar, tpStatusBar, tpSpeedButton,
    tpScrollControl, tpUpDownBtn, tpScrollBar
};
constexpr int vnThirdPartyTypeCount = tpScrollBar + 1;

// By kind: the default class-name list (one blank matches no class).
extern const char* const vnThirdNames[vnThirdPartyTypeCount];
// By kind: the caption shown for the kind.
extern const char* const vnThirdCaptions[vnThirdPartyTypeCount];
