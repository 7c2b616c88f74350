#pragma once
// A form holding one tab control at 10, 10, 300 x 100 with round-cornered tabs in the fixed test
// font, for the tab control's tests.

#include <functional>

#include "components/WcTabs.h"
#include "platform/vcl/Forms.h"

namespace tabs_tests {

class TTabsForm : public TForm {
public:
    // `style` sets more of the form and the control while the form loads.
    explicit TTabsForm(TComponent* owner, const std::function<void(TTabsForm&)>& style = {}) : TForm(owner) {
        TFormLoadScope loading(this);
        SetBounds(50, 50, 500, 300);
        tabs = new TWcTabControl(this);
        tabs->SetParent(this);
        tabs->SetBounds(10, 10, 300, 100);
        tabs->Font()->SetName("QuaymorTestFixed");
        tabs->Font()->SetHeight(-16);
        tabs->SetTabStyle(tsRoundCorners);
        if (style) style(*this);
    }
    TWcTabControl* tabs;
};

} // namespace tabs_tests
