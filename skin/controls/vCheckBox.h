#pragma once
// The skinned check box. With no skin manager in the program it draws and behaves as the standard
// check box: a click toggles it and its caption stands beside the box.
//
// Threads: the user-interface thread.

#include "platform/vcl/StdCtrls.h"

class TvCheckBox : public TCheckBox {
public:
    explicit TvCheckBox(TComponent* owner) : TCheckBox(owner) {}

    // Ignored while the control is being loaded; otherwise sets the state and, when it changed,
    // repaints and fires OnValueChanged.
    void SetChecked(bool value);

    // The name of the skin section the box is drawn from.
    String SkinSection = "CHECKBOX";
    TNotifyEvent OnValueChanged;
};
