#include "skin/controls/vCheckBox.h"

void TvCheckBox::SetChecked(bool value) {
    if (ComponentState().Contains(csLoading)) return;
    if (value == Checked()) return;
    TCheckBox::SetChecked(value);
    Invalidate();
    if (OnValueChanged) OnValueChanged(this);
}
