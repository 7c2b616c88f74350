/*
 * Puts up message boxes, input boxes, picture dialogs and a colour dialog on top of the system's
 * and the class library's own. The message box functions end in vMessageDlgPosHelp, which turns
 * type and buttons into a box style and changes shared state around the call (DlgLeft and DlgTop,
 * the application's modal state, the disabled windows) that has to be undone on the normal and the
 * exception path. TvColorDialog::Execute either runs the inherited dialog or creates a form, fills
 * it from the dialog's properties, shows it modally and copies the outcome back.
 */
#include "skin/controls/vDialogs.h"

#include <memory>

#include "platform/controls/MessageBox.h"
#include "platform/vcl/Forms.h"
#include "skin/controls/vColorDialog.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vnDials.h"

namespace {

struct TypeLook {
    const char* caption;
    UINT icon;
};
// By TMsgDlgType: warning, error, information, confirmation, custom.
constexpr TypeLook kTypeLooks[] = {
    {"Warning", MB_ICONWARNING}, {"Error", MB_ICONERROR}, {"Information", MB_ICONINFORMATION},
    {"Confirm", MB_ICONQUESTION}, {"", 0},
};

// The box's standard button set: the first rule that the buttons match.
UINT buttonStyle(TMsgDlgButtons buttons) {
    const bool ok = buttons.Contains(mbOK), cancel = buttons.Contains(mbCancel);
    const bool yesOrNo = buttons.Contains(mbYes) || buttons.Contains(mbNo);
    UINT style = MB_OK;
    // The order of the tests decides when sets overlap, and buttons outside the chosen set are
    // dropped: {mbYes, mbNo, mbCancel} gives MB_YESNOCANCEL, but {mbOK, mbYes} stops at MB_OK. A
    // set that no rule matches, such as {mbCancel} alone, keeps the initial MB_OK.
    if (ok && cancel)
        style = MB_OKCANCEL;
    else if (ok)
        style = MB_OK;
    else if (buttons.Contains(mbAbort) || buttons.Contains(mbIgnore))
        style = MB_ABORTRETRYIGNORE;
    else if (yesOrNo && cancel)
        style = MB_YESNOCANCEL;
    else if (yesOrNo)
        style = MB_YESNO;
    else if (buttons.Contains(mbRetry))
        style = MB_RETRYCANCEL;
    // Help is a flag added to whichever set was chosen, so it never influences the choice.
    if (buttons.Contains(mbHelp)) style |= MB_HELP;
    return style;
}

// The box's Help button asks the application for the context's topic.
void helpCallback(HELPINFO* info) {
    // The context is the one passed in dwContextHelpId; with 0, which the vShowMessage functions
    // pass, nothing is opened.
    if (info && info->dwContextId != 0 && Application) Application->HelpContext(static_cast<int>(info->dwContextId));
}

}  // namespace

int vMessageDlgPosHelp(const String& caption, const String& message, TMsgDlgType type, TMsgDlgButtons buttons,
                       int helpContext, int x, int y, const String&) {
    // The type indexes the table directly, so the rows must stay in the order of TMsgDlgType and a
    // new type needs its own row.
    const TypeLook& look = kTypeLooks[type];
    const UINT style = look.icon | buttonStyle(buttons);
    // Kept in a local because params holds only a pointer to its characters, which must stay valid
    // until the box has closed.
    const String shownCaption = caption.empty() ? String(look.caption) : caption;
    // The position reaches the dialog hook when it skins the box; it holds for this box only.
    DlgLeft = x;
    DlgTop = y;
    if (Application) Application->ModalStarted();
    MSGBOXPARAMSW params{};
    params.cbSize = sizeof params;
    params.hwndOwner = GetActiveFormHandle();
    params.hInstance = nullptr;
    params.lpszText = message.c_str();
    params.lpszCaption = shownCaption.c_str();
    params.dwStyle = style;
    params.lpszIcon = nullptr;
    params.dwContextHelpId = static_cast<DWORD_PTR>(helpContext);
    params.lpfnMsgBoxCallback = &helpCallback;
    params.dwLanguageId = 0;
    // The system box disables only its owner window; this keeps the thread's other windows from
    // taking input meanwhile. The owner handle was read before, while the active form was still
    // enabled.
    const TTaskWindowList disabled = DisableTaskWindows(nullptr);
    int result = 0;
    try {
        result = MessageBoxIndirectW(&params);
    } catch (...) {
        // Same clean-up as after a normal return. Without it an exception would leave the windows
        // disabled, ModalStarted unmatched and the position set for the next box.
        EnableTaskWindows(disabled);
        if (Application) Application->ModalFinished();
        DlgLeft = DlgTop = -1;
        throw;
    }
    EnableTaskWindows(disabled);
    if (Application) Application->ModalFinished();
    DlgLeft = DlgTop = -1;
    return result;
}

int vMessageDlg(const String& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
    return vMessageDlgPosHelp(String(), message, type, buttons, helpContext, -1, -1, String());
}

int vMessageDlg(const String& caption, const String& message, TMsgDlgType type, TMsgDlgButtons buttons,
                int helpContext) {
    return vMessageDlgPosHelp(caption, message, type, buttons, helpContext, -1, -1, String());
}

int vMessageDlgPos(const String& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, int x, int y) {
    return vMessageDlgPosHelp(String(), message, type, buttons, helpContext, x, y, String());
}

int vMessageDlgPos(const String& caption, const String& message, TMsgDlgType type, TMsgDlgButtons buttons,
                   int helpContext, int x, int y) {
    return vMessageDlgPosHelp(caption, message, type, buttons, helpContext, x, y, String());
}

void vShowMessagePos(const String& message, int x, int y) {
    vMessageDlgPos(message, mtCustom, TMsgDlgButtons{mbOK}, 0, x, y);
}

void vShowMessagePos(const String& caption, const String& message, int x, int y) {
    vMessageDlgPos(caption, message, mtCustom, TMsgDlgButtons{mbOK}, 0, x, y);
}

void vShowMessage(const String& message) { vShowMessagePos(message, -1, -1); }

void vShowMessage(const String& caption, const String& message) { vShowMessagePos(caption, message, -1, -1); }

void vShowMessageFmt(const String& format, std::initializer_list<TVarRec> arguments) {
    // The text is formatted here once and then passed on as a plain message, so a percent sign
    // coming from an argument is shown as it is.
    vShowMessage(Format(format, arguments));
}

void vShowMessageFmt(const String& caption, const String& format, std::initializer_list<TVarRec> arguments) {
    vShowMessage(caption, Format(format, arguments));
}

bool vInputQuery(const String& caption, const String& prompt, String& value) {
    return InputQuery(caption, prompt, value);
}

String vInputBox(const String& caption, const String& prompt, const String& defaultValue) {
    String result = defaultValue;
    // The returned flag can be ignored: the text is replaced only on OK, so after Cancel the
    // result is still the default.
    vInputQuery(caption, prompt, result);
    return result;
}

TForm* vCreateMessageDialog(const String&, const String& message, TMsgDlgType type, TMsgDlgButtons buttons) {
    return CreateMessageDialog(message, type, buttons);
}

// ---- Picture dialogs ----------------------------------------------------------------------------

TvOpenPictureDialog::TvOpenPictureDialog(TComponent* owner) : TOpenPictureDialog(owner) { SetFilter(GraphicFilter()); }

// Compares with the filter built at the time of the call, not with a copy kept from the
// constructor.
bool TvOpenPictureDialog::IsFilterStored() const { return Filter() != GraphicFilter(); }

void TvOpenPictureDialog::DoSelectionChange() {
    if (InState(this, csDestroying)) return;
    TOpenPictureDialog::DoSelectionChange();
}

TvSavePictureDialog::TvSavePictureDialog(TComponent* owner) : TSavePictureDialog(owner) { SetFilter(GraphicFilter()); }

bool TvSavePictureDialog::IsFilterStored() const { return Filter() != GraphicFilter(); }

// ---- Colour dialog ------------------------------------------------------------------------------

TvColorDialog::TvColorDialog(TComponent* owner) : TColorDialog(owner), mainColors_(new TStringList) {
    // With this default Execute opens the form 545 wide and with vBitBtn4 disabled.
    SetOptions(TColorDialogOptions{cdFullOpen});
}

TvColorDialog::~TvColorDialog() { delete mainColors_; }

// Copies the lines into the dialog's own list; the caller keeps its list.
void TvColorDialog::SetMainColors(TStrings* value) { mainColors_->Assign(value); }

bool TvColorDialog::Execute() {
    // Whether the manager is active does not matter: any manager brings the library's form.
    if (StandardDlg || !DefaultManager) return TColorDialog::Execute();
    // Runs on every way out of Execute, exceptions included, and clears the global pointer first
    // so that it never refers to a form being freed.
    struct FreeForm {
        void operator()(TvColorDialogForm* form) const {
            vColorDialogForm = nullptr;
            form->Free();
        }
    };
    std::unique_ptr<TvColorDialogForm, FreeForm> form(NewObject<TvColorDialogForm>(Application));
    vColorDialogForm = form.get();
    form->InitLngCaptions();
    form->OwnerDialog = this;
    // An empty list leaves the form's palette as it is. Otherwise the colours are rebuilt from the
    // lines just assigned, so GenerateColors has to come second.
    if (CustomColors()->Count() > 0) {
        form->AddPal->Colors()->Assign(CustomColors());
        form->AddPal->GenerateColors();
    }
    if (mainColors_->Count() > 0) {
        form->MainPal->Colors()->Assign(mainColors_);
        form->MainPal->GenerateColors();
    }
    form->SetModalResult(mrCancel);
    form->SetBorderStyle(bsSingle);
    // Palettes only, or palettes and the colour editor (the width constraint keeps it at 541).
    const bool defineEnabled = !Options().Contains(cdFullOpen);
    form->vBitBtn4->SetEnabled(defineEnabled);
    form->SetWidth(defineEnabled ? 235 : 545);
    // Must follow the first SetEnabled, which it overrides. Without options the form is 235 wide
    // with the button enabled; {cdPreventFullOpen} keeps 235 but disables it.
    if (Options().Contains(cdPreventFullOpen)) form->vBitBtn4->SetEnabled(false);
    form->vBitBtn5->SetVisible(Options().Contains(cdShowHelp));
    form->vSkinProvider1->PrepareForm();
    // The panel's brush carries the colour both ways: the current colour goes in here and the
    // chosen one is read back after OK.
    form->SelectedPanel->Brush()->SetColor(Color());
    const TModalResult result = form->ShowModal();
    CustomColors()->Assign(form->AddPal->Colors());
    DoClose();
    // Set after DoClose, so an OnClose handler still sees the old colour in Color().
    if (result == mrOk) SetColor(form->SelectedPanel->Brush()->Color());
    return result == mrOk;
}
