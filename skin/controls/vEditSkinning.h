#pragma once
// What the skinned edit, mask edit and memo do alike with their skin data: the kind codes they
// give it, and their answers to the skin commands that concern them all.
//
// Threads: the user-interface thread.

#include <functional>

#include "platform/vcl/Controls.h"
#include "skin/engine/vCommonData.h"

// Control kinds of the edits; both take the section "EDIT".
constexpr int kEditKind = 3;
constexpr int kMemoKind = 7;

// What a control adds to the common handling of a skin change from its own manager.
struct TvEditSkinSteps {
    std::function<void()> BeforeRemove;  // before the common handling of a removed skin
    std::function<void()> AfterRemove;
    std::function<void()> AfterRefresh;
};

// A new, removed or refreshed skin from the control's own manager goes through the common
// handling with the control's steps around it; "is skinned" answers 1 and "application" the
// application object. True when the command is answered: the control stops there.
bool EditSkinCommand(TMessage& message, TvCommonData* data, const TvEditSkinSteps& steps);
