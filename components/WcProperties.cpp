// The published properties of the component set, registered once: the frame controller writes
// its settings into linked controls by these names.

#include <mutex>

#include "components/WcCommon.h"
#include "components/WcEdit.h"
#include "components/WcLabel.h"
#include "components/WcPanel.h"
#include "components/WcPrgres.h"
#include "platform/vcl/TypInfo.h"

namespace {

// Ties a control class to a frame controller through two properties, the notification set and the
// controller itself. registerAll instantiates it for the progress bar, label, memo and panel. The
// class must have both getter and setter pairs under exactly these names, or the instantiation
// does not compile.
template <class C>
void registerControllerLink() {
    // The set's element names come from one shared function, so the linked classes cannot drift
    // apart in how they spell an element.
    RegisterSetProperty<C, TWcFrameControllerProperty>("FrameControllerNotifications",
                                                       &C::FrameControllerNotifications,
                                                       &C::SetFrameControllerNotifications,
                                                       FrameControllerPropertyNames());
    RegisterObjectProperty<C, TWcFrameController>("FrameController", &C::FrameController, &C::SetFrameController);
}

// Works class by class, each under a short alias. The compiler checks the member pointers but not
// the strings: a misspelt or renamed string still builds, and then a lookup by the old name finds
// nothing. Change a name in each class that shares it.
void registerAll() {
    using FC = TWcFrameController;
    RegisterOrdProperty<FC, TColor>("Color", &FC::Color, &FC::SetColor);
    RegisterOrdProperty<FC, bool>("ParentColor", &FC::ParentColor, &FC::SetParentColor, BooleanNames());
    RegisterOrdProperty<FC, TColor>("FlatButtonColor", &FC::FlatButtonColor, &FC::SetFlatButtonColor);
    RegisterOrdProperty<FC, bool>("FlatButtons", &FC::FlatButtons, &FC::SetFlatButtons, BooleanNames());
    RegisterOrdProperty<FC, TColor>("DisabledColor", &FC::DisabledColor, &FC::SetDisabledColor);
    RegisterOrdProperty<FC, TColor>("ReadOnlyColor", &FC::ReadOnlyColor, &FC::SetReadOnlyColor);
    RegisterOrdProperty<FC, bool>("ReadOnlyColorOnFocus", &FC::ReadOnlyColorOnFocus, &FC::SetReadOnlyColorOnFocus,
                                  BooleanNames());
    RegisterOrdProperty<FC, TColor>("FocusColor", &FC::FocusColor, &FC::SetFocusColor);
    RegisterOrdProperty<FC, TColor>("FrameColor", &FC::FrameColor, &FC::SetFrameColor);
    RegisterOrdProperty<FC, TColor>("FrameHotColor", &FC::FrameHotColor, &FC::SetFrameHotColor);
    RegisterOrdProperty<FC, bool>("FrameHotTrack", &FC::FrameHotTrack, &FC::SetFrameHotTrack, BooleanNames());
    RegisterOrdProperty<FC, TFrameStyle>("FrameHotStyle", &FC::FrameHotStyle, &FC::SetFrameHotStyle,
                                         FrameStyleNames());
    RegisterSetProperty<FC, TSide>("FrameSides", &FC::FrameSides, &FC::SetFrameSides, SideNames());
    RegisterOrdProperty<FC, TFrameStyle>("FrameStyle", &FC::FrameStyle, &FC::SetFrameStyle, FrameStyleNames());
    RegisterOrdProperty<FC, bool>("FrameVisible", &FC::FrameVisible, &FC::SetFrameVisible, BooleanNames());
    // These value names are written out here and again for the memo below, so a change to one list
    // has to be made in the other as well.
    RegisterOrdProperty<FC, TFramingPreference>("FramingPreference", &FC::FramingPreference,
                                                &FC::SetFramingPreference, {"fpCustomFraming", "fpXPThemes"});
    RegisterObjectProperty<FC, TWcRegIniFile>("RegIniFile", &FC::RegIniFile, &FC::SetRegIniFile);

    using PB = TWcCustomProgressBar;
    registerControllerLink<PB>();
    // The type argument is the property's own type. Sixteen unsigned bits hold 0 to 65535, so any
    // tighter limit on the percentage is up to the setter, not the registration.
    RegisterOrdProperty<PB, std::uint16_t>("Percent", &PB::Percent, &PB::SetPercent);
    RegisterOrdProperty<PB, TColor>("BarColor", &PB::BarColor, &PB::SetBarColor);
    RegisterOrdProperty<PB, TColor>("BackColor", &PB::BackColor, &PB::SetBackColor);
    // TFrameStyleEx properties take the same name table as the TFrameStyle ones of the controller,
    // so a change to that table affects both types.
    RegisterOrdProperty<PB, TFrameStyleEx>("BorderOuter", &PB::BorderOuter, &PB::SetBorderOuter, FrameStyleNames());
    RegisterOrdProperty<PB, TFrameStyleEx>("BorderInner", &PB::BorderInner, &PB::SetBorderInner, FrameStyleNames());
    RegisterOrdProperty<PB, int>("BorderWidth", &PB::BorderWidth, &PB::SetBorderWidth);
    RegisterOrdProperty<PB, std::uint8_t>("InteriorOffset", &PB::InteriorOffset, &PB::SetInteriorOffset);

    using LB = TWcLabel;
    registerControllerLink<LB>();
    // The published name differs from the accessor names here: the string says Transparent, while
    // the member functions carry the suffix Property. The panel below publishes the same name
    // through plainly named accessors.
    RegisterOrdProperty<LB, bool>("Transparent", &LB::TransparentProperty, &LB::SetTransparentProperty, BooleanNames());
    RegisterOrdProperty<LB, TFrameStyleEx>("BorderOuter", &LB::BorderOuter, &LB::SetBorderOuter, FrameStyleNames());
    RegisterOrdProperty<LB, int>("Angle", &LB::Angle, &LB::SetAngle);
    RegisterOrdProperty<LB, bool>("Blinking", &LB::Blinking, &LB::SetBlinking, BooleanNames());

    using MM = TWcMemo;
    registerControllerLink<MM>();
    // From here to FramingPreference the memo publishes twelve names that the controller also has,
    // with the same value types. Equal strings are what pair a controller setting with its
    // counterpart in the control.
    RegisterOrdProperty<MM, TColor>("FocusColor", &MM::FocusColor, &MM::SetFocusColor);
    RegisterOrdProperty<MM, TColor>("DisabledColor", &MM::DisabledColor, &MM::SetDisabledColor);
    RegisterOrdProperty<MM, TColor>("ReadOnlyColor", &MM::ReadOnlyColor, &MM::SetReadOnlyColor);
    RegisterOrdProperty<MM, bool>("ReadOnlyColorOnFocus", &MM::ReadOnlyColorOnFocus, &MM::SetReadOnlyColorOnFocus,
                                  BooleanNames());
    RegisterOrdProperty<MM, TColor>("FrameColor", &MM::FrameColor, &MM::SetFrameColor);
    RegisterOrdProperty<MM, TColor>("FrameHotColor", &MM::FrameHotColor, &MM::SetFrameHotColor);
    RegisterOrdProperty<MM, bool>("FrameHotTrack", &MM::FrameHotTrack, &MM::SetFrameHotTrack, BooleanNames());
    RegisterOrdProperty<MM, TFrameStyle>("FrameHotStyle", &MM::FrameHotStyle, &MM::SetFrameHotStyle,
                                         FrameStyleNames());
    RegisterSetProperty<MM, TSide>("FrameSides", &MM::FrameSides, &MM::SetFrameSides, SideNames());
    RegisterOrdProperty<MM, TFrameStyle>("FrameStyle", &MM::FrameStyle, &MM::SetFrameStyle, FrameStyleNames());
    RegisterOrdProperty<MM, bool>("FrameVisible", &MM::FrameVisible, &MM::SetFrameVisible, BooleanNames());
    RegisterOrdProperty<MM, TFramingPreference>("FramingPreference", &MM::FramingPreference,
                                                &MM::SetFramingPreference, {"fpCustomFraming", "fpXPThemes"});

    using PN = TWcCustomPanel;
    registerControllerLink<PN>();
    RegisterOrdProperty<PN, TFrameStyleEx>("BorderOuter", &PN::BorderOuter, &PN::SetBorderOuter, FrameStyleNames());
    RegisterOrdProperty<PN, TFrameStyleEx>("BorderInner", &PN::BorderInner, &PN::SetBorderInner, FrameStyleNames());
    // Uses the same element type and side names as FrameSides, but under another property name, so
    // a write addressed to FrameSides does not match it.
    RegisterSetProperty<PN, TSide>("BorderSides", &PN::BorderSides, &PN::SetBorderSides, SideNames());
    RegisterOrdProperty<PN, bool>("Transparent", &PN::Transparent, &PN::SetTransparent, BooleanNames());
    RegisterOrdProperty<PN, TWcVisualStyle>("VisualStyle", &PN::VisualStyle, &PN::SetVisualStyle,
                                            {"vsClassic", "vsWinXP", "vsGradient"});
}

} // namespace

// May be called repeatedly and from several threads. The flag is local and static, so it is shared
// by the whole program.
void RegisterWcProperties() {
    static std::once_flag once;
    // A caller that arrives while another thread is registering waits until that run ends. If
    // registerAll throws, the flag stays unset and the next call starts again from the first
    // property.
    std::call_once(once, registerAll);
}
