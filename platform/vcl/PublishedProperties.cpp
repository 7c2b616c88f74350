// The published properties of the class library's components, registered once on first use.

#include <mutex>

#include "platform/vcl/Menus.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"

namespace vcl_internal {

// ComCtrlsProperties.cpp.
void registerCommonControlProperties();

namespace {

// Fills the property registry class by class: the first template argument of each call names the
// class a property is registered for, and the accessors are handed over as member pointers. Left,
// for one, is registered for TControl and not repeated for the control classes further down. This
// runs through registerPublishedProperties, whose once flag keeps repeated calls from registering
// the same entries again.
void registerAll() {
    TPropInfo name;
    name.Name = "Name";
    name.Kind = TTypeKind::tkString;
    // The accessors receive a plain TObject* and use static_cast, which checks nothing at run
    // time, so they may be called only on an object that really is a TComponent. The same holds
    // for the two Tag accessors.
    name.GetStr = [](TObject* o) { return static_cast<TComponent*>(o)->Name(); };
    name.SetStr = [](TObject* o, const String& v) { static_cast<TComponent*>(o)->SetName(v); };
    // The record is moved into the call, so its contents cannot be relied on afterwards; the next
    // property needs a fresh TPropInfo, as Tag gets.
    RegisterProperty<TComponent>(std::move(name));
    TPropInfo tag;
    tag.Name = "Tag";
    // Ordinals travel as 64-bit integers while a tag is as wide as a pointer: reading widens the
    // value and writing narrows it again, so with 32-bit pointers just the lower half of a written
    // value is kept. Kind is not assigned for Tag and keeps the default of TPropInfo.
    tag.GetOrd = [](TObject* o) { return static_cast<std::int64_t>(static_cast<TComponent*>(o)->Tag()); };
    tag.SetOrd = [](TObject* o, std::int64_t v) { static_cast<TComponent*>(o)->SetTag(static_cast<std::intptr_t>(v)); };
    RegisterProperty<TComponent>(std::move(tag));
    RegisterOrdProperty<TControl, int>("Left", &TControl::Left, &TControl::SetLeft);
    RegisterOrdProperty<TControl, int>("Top", &TControl::Top, &TControl::SetTop);
    RegisterOrdProperty<TControl, int>("Width", &TControl::Width, &TControl::SetWidth);
    RegisterOrdProperty<TControl, int>("Height", &TControl::Height, &TControl::SetHeight);
    // The strings carry no numbers, so their position alone can tie them to the values of TAlign.
    // A value added to the enumeration needs its name at the same place in this list; the same
    // goes for the other name lists in this function.
    RegisterOrdProperty<TControl, TAlign>("Align", &TControl::Align, &TControl::SetAlign,
                                          {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"});
    // Anchors holds several values at once, so it goes through the set helper: the second template
    // argument is the element type, and the list names the single elements, not their
    // combinations.
    RegisterSetProperty<TControl, TAnchorKind>("Anchors", &TControl::Anchors, &TControl::SetAnchors,
                                               {"akLeft", "akTop", "akRight", "akBottom"});
    RegisterOrdProperty<TControl, bool>("Visible", &TControl::Visible, &TControl::SetVisible, BooleanNames());
    RegisterOrdProperty<TControl, bool>("Enabled", &TControl::Enabled, &TControl::SetEnabled, BooleanNames());
    // No name list is passed for a colour, in contrast to the enumerations and booleans around it;
    // Cursor further down is registered the same way.
    RegisterOrdProperty<TControl, TColor>("Color", &TControl::Color, &TControl::SetColor);
    RegisterOrdProperty<TControl, bool>("ParentColor", &TControl::ParentColor, &TControl::SetParentColor, BooleanNames());
    RegisterOrdProperty<TControl, bool>("ParentFont", &TControl::ParentFont, &TControl::SetParentFont, BooleanNames());
    RegisterStrProperty<TControl>("Caption", &TControl::Caption, &TControl::SetCaption);
    RegisterStrProperty<TControl>("Hint", &TControl::Hint, &TControl::SetHint);
    RegisterOrdProperty<TControl, bool>("ShowHint", &TControl::ShowHint, &TControl::SetShowHint, BooleanNames());
    RegisterOrdProperty<TControl, bool>("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint, BooleanNames());
    // For an object property the second template argument is the class of the object referred to,
    // here the menu, not the class that owns the property.
    RegisterObjectProperty<TControl, TPopupMenu>("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
    RegisterOrdProperty<TControl, TCursor>("Cursor", &TControl::Cursor, &TControl::SetCursor);
    // An event is given as one pointer to the handler member instead of a getter and a setter. The
    // second template argument has to be that member's own handler type, which is why the mouse
    // and key events below name other types than TNotifyEvent.
    RegisterMethodProperty<TControl, TNotifyEvent>("OnClick", &TControl::OnClick);
    RegisterMethodProperty<TControl, TNotifyEvent>("OnDblClick", &TControl::OnDblClick);
    RegisterMethodProperty<TControl, TNotifyEvent>("OnResize", &TControl::OnResize);
    RegisterMethodProperty<TControl, TNotifyEvent>("OnMouseEnter", &TControl::OnMouseEnter);
    RegisterMethodProperty<TControl, TNotifyEvent>("OnMouseLeave", &TControl::OnMouseLeave);
    RegisterMethodProperty<TControl, TMouseEvent>("OnMouseDown", &TControl::OnMouseDown);
    RegisterMethodProperty<TControl, TMouseEvent>("OnMouseUp", &TControl::OnMouseUp);
    RegisterMethodProperty<TControl, TMouseMoveEvent>("OnMouseMove", &TControl::OnMouseMove);

    RegisterOrdProperty<TWinControl, bool>("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, BooleanNames());
    RegisterOrdProperty<TWinControl, int>("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder);
    RegisterOrdProperty<TWinControl, bool>("DoubleBuffered", &TWinControl::DoubleBuffered, &TWinControl::SetDoubleBuffered,
                                           BooleanNames());
    RegisterOrdProperty<TWinControl, bool>("ParentBackground", &TWinControl::ParentBackground,
                                           &TWinControl::SetParentBackground, BooleanNames());
    RegisterOrdProperty<TWinControl, bool>("Ctl3D", &TWinControl::Ctl3D, &TWinControl::SetCtl3D, BooleanNames());
    RegisterOrdProperty<TWinControl, int>("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth);
    RegisterMethodProperty<TWinControl, TNotifyEvent>("OnEnter", &TWinControl::OnEnter);
    RegisterMethodProperty<TWinControl, TNotifyEvent>("OnExit", &TWinControl::OnExit);
    RegisterMethodProperty<TWinControl, TKeyEvent>("OnKeyDown", &TWinControl::OnKeyDown);
    RegisterMethodProperty<TWinControl, TKeyEvent>("OnKeyUp", &TWinControl::OnKeyUp);
    RegisterMethodProperty<TWinControl, TKeyPressEvent>("OnKeyPress", &TWinControl::OnKeyPress);

    RegisterOrdProperty<TCustomForm, TFormBorderStyle>(
        "BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle,
        {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"});
    // Like Anchors this is a set, so a form can have, say, biSystemMenu and biMinimize together;
    // BorderStyle above is a single choice and uses the ordinal helper.
    RegisterSetProperty<TCustomForm, TBorderIcon>("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons,
                                                  {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
    RegisterOrdProperty<TCustomForm, TPosition>("Position", &TCustomForm::Position, &TCustomForm::SetPosition,
                                                {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                                                 "poScreenCenter", "poDesktopCenter", "poMainFormCenter",
                                                 "poOwnerFormCenter"});
    RegisterOrdProperty<TCustomForm, TWindowState>("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState,
                                                   {"wsNormal", "wsMinimized", "wsMaximized"});
    RegisterOrdProperty<TCustomForm, TFormStyle>("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle,
                                                 {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"});
    RegisterOrdProperty<TCustomForm, bool>("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview, BooleanNames());
    RegisterObjectProperty<TCustomForm, TWinControl>("ActiveControl", &TCustomForm::ActiveControl,
                                                     &TCustomForm::SetActiveControl);
    // The braced list compiles only while its pairs share one type, a C string with a pointer to a
    // TNotifyEvent member of TCustomForm. OnClose and OnCloseQuery have other handler types and
    // are therefore registered on their own. The loop's name hides the outer TPropInfo called
    // name, which was moved from earlier.
    for (auto [name, field] : {std::pair{"OnCreate", &TCustomForm::OnCreate}, std::pair{"OnDestroy", &TCustomForm::OnDestroy},
                               std::pair{"OnShow", &TCustomForm::OnShow}, std::pair{"OnHide", &TCustomForm::OnHide},
                               std::pair{"OnActivate", &TCustomForm::OnActivate},
                               std::pair{"OnDeactivate", &TCustomForm::OnDeactivate},
                               std::pair{"OnPaint", &TCustomForm::OnPaint}})
        RegisterMethodProperty<TCustomForm, TNotifyEvent>(name, field);
    RegisterMethodProperty<TCustomForm, TCloseEvent>("OnClose", &TCustomForm::OnClose);
    RegisterOrdProperty<TCustomForm, bool>("AlphaBlend", &TCustomForm::AlphaBlend, &TCustomForm::SetAlphaBlend, BooleanNames());
    // The value type is BYTE, so the property can hold 0 to 255 and nothing beyond.
    RegisterOrdProperty<TCustomForm, BYTE>("AlphaBlendValue", &TCustomForm::AlphaBlendValue, &TCustomForm::SetAlphaBlendValue);
    RegisterOrdProperty<TCustomForm, bool>("TransparentColor", &TCustomForm::TransparentColor,
                                           &TCustomForm::SetTransparentColor, BooleanNames());
    RegisterOrdProperty<TCustomForm, TColor>("TransparentColorValue", &TCustomForm::TransparentColorValue,
                                             &TCustomForm::SetTransparentColorValue);
    RegisterMethodProperty<TCustomForm, TCloseQueryEvent>("OnCloseQuery", &TCustomForm::OnCloseQuery);

    // The timer brings its own Enabled accessors, so the property is registered again here under
    // the same name as TControl's; the class argument keeps the two apart.
    RegisterOrdProperty<TTimer, bool>("Enabled", &TTimer::Enabled, &TTimer::SetEnabled, BooleanNames());
    RegisterOrdProperty<TTimer, UINT>("Interval", &TTimer::Interval, &TTimer::SetInterval);
    RegisterMethodProperty<TTimer, TNotifyEvent>("OnTimer", &TTimer::OnTimer);

    // One list serves BevelInner and BevelOuter, since both are of type TBevelCut; a change to it
    // reaches both properties.
    const std::vector<String> bevels{"bvNone", "bvLowered", "bvRaised", "bvSpace"};
    RegisterOrdProperty<TCustomPanel, TBevelCut>("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner, bevels);
    RegisterOrdProperty<TCustomPanel, TBevelCut>("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter, bevels);
    RegisterOrdProperty<TCustomPanel, int>("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth);
    // Right comes before centre in this order: left is 0, right 1 and centre 2. The label and edit
    // code index their tables of alignment flags by the same values.
    RegisterOrdProperty<TCustomPanel, TAlignment>("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment,
                                                  {"taLeftJustify", "taRightJustify", "taCenter"});
    RegisterOrdProperty<TCustomPanel, bool>("ShowCaption", &TCustomPanel::ShowCaption, &TCustomPanel::SetShowCaption, BooleanNames());

    RegisterOrdProperty<TCustomLabel, bool>("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize, BooleanNames());
    RegisterOrdProperty<TCustomLabel, bool>("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent, BooleanNames());
    RegisterOrdProperty<TCustomLabel, bool>("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap, BooleanNames());
    RegisterOrdProperty<TCustomLabel, TAlignment>("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment,
                                                  {"taLeftJustify", "taRightJustify", "taCenter"});
    RegisterObjectProperty<TCustomLabel, TWinControl>("FocusControl", &TCustomLabel::FocusControl,
                                                      &TCustomLabel::SetFocusControl);

    // SetDefault is defined in TCustomButton, but the registration names TButton, so another class
    // derived from TCustomButton does not get these three properties from here.
    RegisterOrdProperty<TButton, bool>("Default", &TButton::Default, &TButton::SetDefault, BooleanNames());
    RegisterOrdProperty<TButton, bool>("Cancel", &TButton::Cancel, &TButton::SetCancel, BooleanNames());
    RegisterOrdProperty<TButton, TModalResult>("ModalResult", &TButton::ModalResult, &TButton::SetModalResult);

    RegisterOrdProperty<TCustomCheckBox, bool>("Checked", &TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked, BooleanNames());
    // State can express cbGrayed, which the boolean Checked above cannot. The names follow the
    // values 0, 1 and 2 that the check box sends to its window unchanged as the check state.
    RegisterOrdProperty<TCustomCheckBox, TCheckBoxState>("State", &TCustomCheckBox::State, &TCustomCheckBox::SetState,
                                                         {"cbUnchecked", "cbChecked", "cbGrayed"});
    RegisterOrdProperty<TCustomCheckBox, bool>("AllowGrayed", &TCustomCheckBox::AllowGrayed,
                                               &TCustomCheckBox::SetAllowGrayed, BooleanNames());

    // Both accessors belong to TControl, yet the property is registered for TCustomEdit, so this
    // call does not publish Text for controls in general.
    RegisterStrProperty<TCustomEdit, const String&>("Text", &TControl::Text, &TControl::SetTextProperty);
    RegisterOrdProperty<TCustomEdit, int>("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength);
    RegisterOrdProperty<TCustomEdit, bool>("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly, BooleanNames());
    RegisterMethodProperty<TCustomEdit, TNotifyEvent>("OnChange", &TCustomEdit::OnChange);
    // Writing this property does not hand over the list: SetLines copies the strings into the
    // memo's own list and ignores a null pointer.
    RegisterObjectProperty<TCustomMemo, TStrings>("Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines);
    RegisterOrdProperty<TCustomMemo, TScrollStyle>("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars,
                                                   {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});

    // Menu items have a Caption, Enabled, Visible and OnClick of their own, with accessors of
    // TMenuItem, so the TControl entries of the same names cannot serve them.
    RegisterStrProperty<TMenuItem>("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption);
    RegisterOrdProperty<TMenuItem, bool>("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled, BooleanNames());
    RegisterOrdProperty<TMenuItem, bool>("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible, BooleanNames());
    RegisterOrdProperty<TMenuItem, bool>("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked, BooleanNames());
    RegisterMethodProperty<TMenuItem, TNotifyEvent>("OnClick", &TMenuItem::OnClick);
    RegisterMethodProperty<TPopupMenu, TNotifyEvent>("OnPopup", &TPopupMenu::OnPopup);

    // This call sits inside the same one-time run, so the common controls' properties are in place
    // too before a caller of registerPublishedProperties goes on.
    registerCommonControlProperties();
}

} // namespace

// May be called from several places and threads: the first call does the work, and calls arriving
// meanwhile wait until it has finished. If registerAll throws, the flag stays unset and the next
// call starts again from the first property. registerAll must not call back into this function,
// since it would wait for itself.
void registerPublishedProperties() {
    static std::once_flag once;
    std::call_once(once, registerAll);
}

} // namespace vcl_internal
