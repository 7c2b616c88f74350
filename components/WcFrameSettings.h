#pragma once
// What a bordered control of the set (label, panel) takes from its frame controller: the settings
// it asked for, then border highlight and shadow derived from the new colour.
//
// Threads: the user-interface thread.

#include "components/WcCommon.h"

template <class TBorderedControl>
void ApplyBorderedFrameSettings(TBorderedControl& control, const TWcFrameControllerNotifications& wanted,
                                TWcFrameController* controller) {
    if (!controller->FrameVisible()) return;
    if (wanted.Contains(fcpFrameStyle)) control.SetBorderOuter(controller->FrameStyle());
    if (wanted.Contains(fcpFrameSides)) control.SetBorderSides(controller->FrameSides());
    if (wanted.Contains(fcpFrameColor)) {
        control.SetFlatColor(controller->FrameColor());
        control.SetFlatColorAdjustment(0);
    }
    if (wanted.Contains(fcpColor)) control.SetColor(controller->Color());
    if (wanted.Contains(fcpParentColor)) control.SetParentColor(controller->ParentColor());
    if (wanted.Contains(fcpColor)) {
        control.SetBorderHighlight(LighterColor(control.Color(), 100));
        control.SetBorderShadow(DarkerColor(control.Color(), 50));
    }
    control.Invalidate();
}
