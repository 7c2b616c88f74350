// The frame controller and the settings-storage component of the WcCommon unit.

#include <algorithm>

#include "components/WcCommon.h"
#include "platform/vcl/TypInfo.h"

const TWcFrameControllerNotifications AllFrameControllerNotifications = TWcFrameControllerNotifications::fromBits(0xFFFF);

const std::vector<String>& FrameControllerPropertyNames() {
    static const std::vector<String> names{
        "fcpColor",      "fcpFocusColor",    "fcpDisabledColor", "fcpReadOnlyColor",  "fcpReadOnlyColorOnFocus",
        "fcpParentColor", "fcpFlatButtonColor", "fcpFlatButtons", "fcpFrameColor",     "fcpFrameHotColor",
        "fcpFrameHotTrack", "fcpFrameHotStyle", "fcpFrameSides",  "fcpFrameStyle",     "fcpFrameVisible",
        "fcpFramingPreference"};
    return names;
}

TWcFrameController::TWcFrameController(TComponent* owner) : TComponent(owner) { StartWcCommonUnit(); }

TWcFrameController::~TWcFrameController() = default;

// Registering also pushes the current settings to the control at once, even between BeginUpdate
// and EndUpdate, because it calls UpdateControl directly. A control already in the list is left
// alone: no second entry and no second push.
void TWcFrameController::AddControl(TControl* control) {
    if (!list_) list_ = std::make_unique<std::vector<TControl*>>();
    if (std::find(list_->begin(), list_->end(), control) != list_->end()) return;
    list_->push_back(control);
    UpdateControl(control, fcpAll);
}

void TWcFrameController::RemoveControl(TControl* control) {
    if (!list_) return;
    list_->erase(std::remove(list_->begin(), list_->end(), control), list_->end());
    if (list_->empty()) list_.reset();
}

// Calls nest, and the broadcast waits for the outermost one: a count of 2 goes to 1 and sends
// nothing, 1 goes to 0 and sends the settings. A surplus call is set back to 0 but still
// broadcasts.
void TWcFrameController::EndUpdate() {
    if (--updateCount_ <= 0) {
        updateCount_ = 0;
        UpdateControls(fcpAll);
    }
}

void TWcFrameController::UpdateControls(TWcFrameControllerProperty property) {
    if (updateCount_ > 0 || !list_) return;
    // The loop runs over a copy, since an update may lead a control to call AddControl or
    // RemoveControl, which change or free list_ while it is being walked.
    const std::vector<TControl*> controls = *list_;
    for (TControl* control : controls) UpdateControl(control, property);
}

namespace {

// Looks the property up by name at run time. A control without it, or with one that cannot be
// written, is passed over silently, which lets one controller serve unlike controls.
void writeOrd(TControl* control, const char* name, std::int64_t value) {
    const TPropInfo* info = GetPropInfo(control, name);
    if (info && info->SetOrd) info->SetOrd(control, value);
}

} // namespace

void TWcFrameController::UpdateControl(TControl* control, TWcFrameControllerProperty property) {
    if (!control) return;
    TWcFrameControllerNotifications notifications = AllFrameControllerNotifications;
    if (const TPropInfo* info = GetPropInfo(control, "FrameControllerNotifications"); info && info->GetOrd)
        notifications = TWcFrameControllerNotifications::fromBits(static_cast<std::uint64_t>(info->GetOrd(control)));
    // A control with this interface fetches its values from the controller itself. It is not told
    // which property changed, so it reads again whatever it wants, and neither the filter above
    // nor the writes below apply to it.
    if (auto* listener = dynamic_cast<IWcFrameControllerNotification*>(control)) {
        listener->UpdateFromController(this);
        return;
    }
    auto apply = [&](TWcFrameControllerProperty p) {
        if (!notifications.Contains(p)) return;
        switch (p) {
        case fcpColor: writeOrd(control, "Color", color_); break;
        case fcpFocusColor: writeOrd(control, "FocusColor", focusColor_); break;
        case fcpDisabledColor: writeOrd(control, "DisabledColor", disabledColor_); break;
        case fcpReadOnlyColor: writeOrd(control, "ReadOnlyColor", readOnlyColor_); break;
        case fcpReadOnlyColorOnFocus: writeOrd(control, "ReadOnlyColorOnFocus", readOnlyColorOnFocus_); break;
        case fcpParentColor: writeOrd(control, "ParentColor", parentColor_); break;
        case fcpFlatButtonColor: writeOrd(control, "FlatButtonColor", flatButtonColor_); break;
        case fcpFlatButtons: writeOrd(control, "FlatButtons", flatButtons_); break;
        case fcpFrameColor: writeOrd(control, "FrameColor", frameColor_); break;
        case fcpFrameHotColor: writeOrd(control, "FrameHotColor", frameHotColor_); break;
        case fcpFrameHotTrack: writeOrd(control, "FrameHotTrack", frameHotTrack_); break;
        case fcpFrameHotStyle: writeOrd(control, "FrameHotStyle", frameHotStyle_); break;
        case fcpFrameSides:
            // Sets travel through their text form, so that any set property of that name takes them.
            if (IsPublishedProp(control, "FrameSides")) {
                TObject* self = this;
                SetSetProp(control, "FrameSides", GetSetProp(self, "FrameSides"));
            }
            break;
        case fcpFrameStyle: writeOrd(control, "FrameStyle", frameStyle_); break;
        case fcpFrameVisible: writeOrd(control, "FrameVisible", frameVisible_); break;
        case fcpFramingPreference: writeOrd(control, "FramingPreference", framingPreference_); break;
        default: break;
        }
    };
    if (property != fcpAll) {
        apply(property);
        return;
    }
    // ParentColor goes first and Color follows only when it is off, because in the VCL assigning
    // Color turns ParentColor off again.
    apply(fcpParentColor);
    if (!parentColor_) apply(fcpColor);
    // Hot tracking comes before sides, style and visibility: SetFrameHotTrack in this class
    // changes sides and visibility, and a control whose setter does likewise still ends up with
    // the controller's own values.
    for (TWcFrameControllerProperty p :
         {fcpDisabledColor, fcpReadOnlyColor, fcpReadOnlyColorOnFocus, fcpFocusColor, fcpFlatButtonColor,
          fcpFlatButtons, fcpFrameColor, fcpFrameHotColor, fcpFrameHotTrack, fcpFrameHotStyle, fcpFrameSides,
          fcpFrameStyle, fcpFrameVisible, fcpFramingPreference})
        apply(p);
}

void TWcFrameController::Loaded() {
    TComponent::Loaded();
    // Controls may have been updated from half-read settings while the form was loading; this
    // broadcast gives them the final ones.
    UpdateControls(fcpAll);
}

void TWcFrameController::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Clears the pointer when the storage component is destroyed. SetRegIniFile asked for this
    // call through FreeNotification; the comparison also ignores a store that has been replaced
    // since.
    if (operation == opRemove && component == regIniFile_) regIniFile_ = nullptr;
}

void TWcFrameController::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TWcFrameController*>(source);
    if (!other) {
        TComponent::Assign(source);
        return;
    }
    // The bracket keeps the setters from broadcasting one by one; EndUpdate sends the result once.
    // Their order matters: SetColor can change the focus colour and clears parentColor_, and
    // SetFrameHotTrack can change sides and visibility, so FocusColor, ParentColor, FrameSides and
    // FrameVisible are set after them. The storage link is not copied.
    BeginUpdate();
    SetColor(other->Color());
    SetDisabledColor(other->DisabledColor());
    SetReadOnlyColor(other->ReadOnlyColor());
    SetReadOnlyColorOnFocus(other->ReadOnlyColorOnFocus());
    SetFlatButtonColor(other->FlatButtonColor());
    SetFlatButtons(other->FlatButtons());
    SetFocusColor(other->FocusColor());
    SetFrameColor(other->FrameColor());
    SetFrameHotColor(other->FrameHotColor());
    SetFrameHotStyle(other->FrameHotStyle());
    SetFrameHotTrack(other->FrameHotTrack());
    SetFrameSides(other->FrameSides());
    SetFrameStyle(other->FrameStyle());
    SetFrameVisible(other->FrameVisible());
    SetFramingPreference(other->FramingPreference());
    SetParentColor(other->ParentColor());
    EndUpdate();
}

void TWcFrameController::SetColor(TColor value) {
    if (value == color_) return;
    // A focus colour that followed the colour keeps following it.
    if (focusColor_ == color_) focusColor_ = value;
    color_ = value;
    parentColor_ = false;
    UpdateControls(fcpColor);
}

void TWcFrameController::SetParentColor(bool value) {
    if (value == parentColor_) return;
    parentColor_ = value;
    UpdateControls(fcpParentColor);
    if (!value) UpdateControls(fcpColor);
}

// Each generated setter ignores an equal value, and stores a new one before broadcasting, as
// UpdateControl reads the field. Inside a BeginUpdate bracket the field changes but the broadcast
// is left to EndUpdate.
#define WC_CONTROLLER_SETTER(Name, field, Type, property) \
    void TWcFrameController::Set##Name(Type value) {      \
        if (value == field) return;                       \
        field = value;                                    \
        UpdateControls(property);                         \
    }

WC_CONTROLLER_SETTER(FlatButtonColor, flatButtonColor_, TColor, fcpFlatButtonColor)
WC_CONTROLLER_SETTER(FlatButtons, flatButtons_, bool, fcpFlatButtons)
WC_CONTROLLER_SETTER(DisabledColor, disabledColor_, TColor, fcpDisabledColor)
WC_CONTROLLER_SETTER(ReadOnlyColor, readOnlyColor_, TColor, fcpReadOnlyColor)
WC_CONTROLLER_SETTER(ReadOnlyColorOnFocus, readOnlyColorOnFocus_, bool, fcpReadOnlyColorOnFocus)
WC_CONTROLLER_SETTER(FocusColor, focusColor_, TColor, fcpFocusColor)
WC_CONTROLLER_SETTER(FrameColor, frameColor_, TColor, fcpFrameColor)
WC_CONTROLLER_SETTER(FrameHotColor, frameHotColor_, TColor, fcpFrameHotColor)
WC_CONTROLLER_SETTER(FrameHotStyle, frameHotStyle_, TFrameStyle, fcpFrameHotStyle)
WC_CONTROLLER_SETTER(FrameSides, frameSides_, TSides, fcpFrameSides)
WC_CONTROLLER_SETTER(FrameStyle, frameStyle_, TFrameStyle, fcpFrameStyle)
WC_CONTROLLER_SETTER(FrameVisible, frameVisible_, bool, fcpFrameVisible)
WC_CONTROLLER_SETTER(FramingPreference, framingPreference_, TFramingPreference, fcpFramingPreference)

#undef WC_CONTROLLER_SETTER

void TWcFrameController::SetFrameHotTrack(bool value) {
    if (value == frameHotTrack_) return;
    frameHotTrack_ = value;
    if (value) {
        SetFrameVisible(true);
        // While loading, FrameSides may already have been read from the form, and setting it here
        // would overwrite that value.
        if (!ComponentState().Contains(csLoading)) SetFrameSides(AllSides);
    }
    UpdateControls(fcpFrameHotTrack);
}

void TWcFrameController::SetRegIniFile(TWcRegIniFile* value) {
    if (value == regIniFile_) return;
    regIniFile_ = value;
    if (value) value->FreeNotification(this);
}

void TWcFrameController::ReadFrameFlat(bool value) {
    SetFrameHotTrack(value);
    if (value) {
        SetFrameStyle(fsStatus);
        SetFrameHotStyle(fsLowered);
    }
}

void TWcFrameController::ReadFrameFocusStyle(const String& identifier) {
    const std::vector<String>& names = FrameStyleNames();
    // The index doubles as the style value, so the names must stand in the order of TFrameStyle up
    // to fsFlatBold. Case is ignored, and an unknown identifier leaves the hot style unchanged.
    for (std::size_t i = 0; i <= static_cast<std::size_t>(fsFlatBold); ++i)
        if (SameText(names[i], identifier)) SetFrameHotStyle(static_cast<TFrameStyle>(i));
}

// ---- Settings storage ------------------------------------------------------------------------

TWcRegIniFile::TWcRegIniFile(TComponent* owner) : TComponent(owner) {}

TWcRegIniFile::~TWcRegIniFile() = default;

#define WC_STORAGE_SETTER(Name, field, Type) \
    void TWcRegIniFile::Set##Name(Type value) { \
        if (value == field) return;            \
        field = value;                         \
        changed();                             \
    }

WC_STORAGE_SETTER(Path, path_, const String&)
WC_STORAGE_SETTER(PathType, pathType_, TWcPathType)
WC_STORAGE_SETTER(RegKey, regKey_, TWcRegKey)
WC_STORAGE_SETTER(RegAccess, regAccess_, TWcRegAccess)
WC_STORAGE_SETTER(SpecialFolder, specialFolder_, TWcSpecialFolder)
WC_STORAGE_SETTER(FileEncoding, fileEncoding_, TWcIniFileEncoding)

#undef WC_STORAGE_SETTER

TIniFile* TWcRegIniFile::IniFile() {
    // At most one of iniFile_ and registry_ exists, as making one frees the other. The returned
    // object stays owned here and ends when a refresh makes a new one or when RegistryFile
    // replaces it.
    if (refresh_ || !iniFile_) {
        iniFile_ = std::make_unique<TIniFile>(path_);
        registry_.reset();
        refresh_ = false;
    }
    return iniFile_.get();
}

TRegIniFile* TWcRegIniFile::RegistryFile() {
    if (refresh_ || !registry_) {
        std::uint32_t access = 0;
        // Indexed by TWcRegAccessKey, so the entries must keep that type's order from
        // keyQueryValue to keyAllAccess. The codes are combined by OR: query value (1) with set
        // value (2) gives 3, and an empty set gives 0.
        const std::uint32_t codes[] = {KEY_QUERY_VALUE, KEY_SET_VALUE, KEY_CREATE_SUB_KEY, KEY_ENUMERATE_SUB_KEYS,
                                       0x0010, 0x0020, KEY_READ, KEY_WRITE, KEY_READ, KEY_ALL_ACCESS};
        for (int key = keyQueryValue; key <= keyAllAccess; ++key)
            if (regAccess_.Contains(static_cast<TWcRegAccessKey>(key))) access |= codes[key];
        registry_ = std::make_unique<TRegIniFile>(path_, access);
        iniFile_.reset();
        refresh_ = false;
    }
    return registry_.get();
}

void RelinkFrameController(TControl* control, TWcFrameController*& link, TWcFrameController* value) {
    if (value == link) return;
    if (link) link->RemoveControl(control);
    // The link is stored before AddControl, because that call already pushes settings to the
    // control. FreeNotification then lets the control's Notification clear the link when the
    // controller is destroyed.
    link = value;
    if (value) {
        value->AddControl(control);
        value->FreeNotification(control);
    }
}

// Window resources of earlier versions hold these; they are read and never written.
void TWcFrameController::DefineProperties(TFiler* filer) {
    TComponent::DefineProperties(filer);
    filer->DefineProperty("FrameFlat", [this](TReader* reader) { ReadFrameFlat(reader->ReadBoolean()); }, nullptr, false);
    filer->DefineProperty("FrameFocusStyle", [this](TReader* reader) { ReadFrameFocusStyle(reader->ReadIdent()); },
                          nullptr, false);
    // This reader has no access to the controller, so the old value changes no setting. The entry
    // is still needed, since VCL streaming raises an error on a property it does not know.
    filer->DefineProperty("FrameFlatStyle", TWcOldPropReader::ReadIdent, nullptr, false);
}
