/*
 * Answers the skin commands that the edit controls handle alike, running the control's own
 * optional steps around the common handling, and tells by its result whether the message is
 * finished.
 */
#include "skin/controls/vEditSkinning.h"

#include "platform/vcl/Forms.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"

bool EditSkinCommand(TMessage& message, TvCommonData* data, const TvEditSkinSteps& steps) {
    if (SM_SKINCMD == 0 || message.Msg != SM_SKINCMD) return false;
    // LParam names the manager a skin change comes from. A change from another manager returns
    // false before any step runs, so the skin data is left alone here.
    const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(data->GetSkinManager());
    switch (HIWORD(message.WParam)) {
    case SCMD_NEWSKIN:
        if (!ownManager) return false;
        CommonWndProc(message, data);
        return true;
    case SCMD_REMOVESKIN:
        if (!ownManager) return false;
        if (steps.BeforeRemove) steps.BeforeRemove();
        CommonWndProc(message, data);
        if (steps.AfterRemove) steps.AfterRemove();
        return true;
    case SCMD_REFRESH:
        if (!ownManager) return false;
        CommonWndProc(message, data);
        if (steps.AfterRefresh) steps.AfterRefresh();
        return true;
    case SCMD_ISSKINNED: message.Result = 1; return true;
    case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return true;
    default: return false;
    }
}
