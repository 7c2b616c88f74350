/*
 * Edits one destination's message mask and area box on a private copy of the settings dialog's
 * row. takeDestination copies the row in and must run before the form is shown, because FormShow
 * builds the caption and the check boxes from the number and mask it left. OK rebuilds the mask
 * from the boxes, checks it and the area, and only then writes the texts and the mask back to the
 * same row; Cancel writes nothing.
 */
#include "windows/filter.h"

#include "core/messagetypes.h"
#include "platform/vcl/Dialogs.h"
#include "windows/configuration.h"
#include "windows/dialogcontrols.h"

TfrmFilter* frmFilter = nullptr;

TCustomForm* AsForm(TfrmFilter* dialog) { return dialog; }

// Clears the form variable only when it points at this form, so that destroying another instance
// leaves a live frmFilter usable.
TfrmFilter::~TfrmFilter() {
    if (frmFilter == this) frmFilter = nullptr;
}

TfrmFilter::TfrmFilter(TComponent* owner) : TForm(owner) {
    TFormLoadScope loading(this);
    SetName("frmFilter");
    SetCaption("Output filter");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    // The client area holds the two groups and the button panel below them.
    SetClientWidth(552);
    SetClientHeight(410);
    OnShow = [this](TObject* sender) { FormShow(sender); };

    grpMsg = makeControl<TGroupBox>(this, this, "grpMsg", 8, 8, 536, 250);
    grpMsg->SetCaption("AIS Message filter");
    for (int n = 1; n <= 27; ++n) {
        const int column = (n - 1) / 9;
        const int line = (n - 1) % 9;
        auto* box = makeControl<TCheckBox>(this, grpMsg, "cboxMsg" + IntToStr(n), 10 + 175 * column, 20 + 22 * line,
                                           170, 17);
        box->SetCaption("AIS Message " + IntToStr(n) + " ");
        box->SetHint(messageTypeHints[n - 1]);
        box->SetShowHint(true);
        cboxMsg[static_cast<std::size_t>(n - 1)] = box;
    }
    auto link = [this](const String& name, const String& caption, int left) {
        auto* label = makeControl<TLabel>(this, grpMsg, name, left, 224, 80, 13);
        label->SetCaption(caption);
        label->Font()->SetStyle({fsBold});
        label->Font()->SetColor(clBlue);
        label->SetCursor(crHandPoint);
        label->OnClick = [this](TObject* sender) { checkUnckeck(sender); };
        return label;
    };
    lblCheck = link("lblCheck", "Check All", 10);
    auto* separator = NewObject<TLabel>(this);
    separator->SetParent(grpMsg);
    separator->SetCaption("/");
    separator->SetBounds(92, 224, 8, 13);
    lblUnCheck = link("lblUnCheck", "Uncheck all", 104);

    grpGeo = makeControl<TGroupBox>(this, this, "grpGeo", 8, 264, 536, 100);
    grpGeo->SetCaption("Polygon filter");
    edtLatMin = makeEdit(this, grpGeo, "edtLatMin", "Latitude min (deg.)", "", 10, 20, 121, 130);
    edtLonMin = makeEdit(this, grpGeo, "edtLonMin", "Longitude min (deg.)", "", 140, 20, 121, 130);
    edtLatMax = makeEdit(this, grpGeo, "edtLatMax", "Latitude max (deg.)", "", 270, 20, 121, 130);
    edtLonMax = makeEdit(this, grpGeo, "edtLonMax", "Longitude max (deg.)", "", 400, 20, 121, 130);

    bottomPanel = makeControl<TPanel>(this, this, "bottomPanel", 0, 370, 552, 40);
    bottomPanel->SetCaption("");
    bntOK = makeControl<TButton>(this, bottomPanel, "bntOK", 380, 8, 75, 25);
    bntOK->SetCaption("OK");
    bntOK->OnClick = [this](TObject* sender) { bntOKClick(sender); };
    btnCancel = makeControl<TButton>(this, bottomPanel, "btnCancel", 465, 8, 75, 25);
    btnCancel->SetCaption("Cancel");
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetCancel(true);  // Esc presses it, as in the settings dialog
    btnCancel->OnClick = [this](TObject* sender) { btnCancelClick(sender); };
}

namespace {

// Edit `prefix` of row `row` of the settings dialog; null when there is none.
TEdit* settingsRowEdit(const String& prefix, int row) { return frmConfig ? frmConfig->rowEdit(prefix, row) : nullptr; }

} // namespace

void TfrmFilter::takeDestination(int row) {
    for (const auto& [prefix, edit] : {std::pair{"edtLatMin", edtLatMin}, std::pair{"edtLatMax", edtLatMax},
                                       std::pair{"edtLonMin", edtLonMin}, std::pair{"edtLonMax", edtLonMax}}) {
        // A row edit that is not there empties this dialog's edit, so no text of a previously
        // edited row stays behind.
        TEdit* source = settingsRowEdit(prefix, row);
        edit->SetTextProperty(source ? source->Text() : "");
    }
    TEdit* mask = settingsRowEdit("edtMsgFlags", row);
    // A missing edit or unreadable text gives mask 0, which shows the boxes clear and which OK
    // refuses until one is checked.
    messageMask = mask ? static_cast<std::uint32_t>(StrToInt64Def(mask->Text(), 0)) : 0;
    destinationNumber = row;
}

void TfrmFilter::FormShow(TObject*) {
    SetCaption("Output filter for destination " + IntToStr(destinationNumber));
    // Type n is bit n - 1: mask 17 (binary 10001) checks types 1 and 5.
    for (int n = 1; n <= 27; ++n) cboxMsg[static_cast<std::size_t>(n - 1)]->SetChecked(((messageMask >> (n - 1)) & 1) != 0);
}

void TfrmFilter::checkUnckeck(TObject* Sender) {
    // A sender other than lblCheck clears the boxes, so a further link to this handler would act
    // as an uncheck.
    const bool check = Sender == lblCheck;
    for (TCheckBox* box : cboxMsg) box->SetChecked(check);
}

void TfrmFilter::bntOKClick(TObject*) {
    FilterBox box;
    // The fallbacks lie one degree outside the limits, so text that is not a number becomes an
    // out-of-range value that filterBoxProblem refuses: -91 gives -54600000 against a limit of
    // 54000000.
    box.latMin = degreesTextToPosition(edtLatMin->Text(), -91);
    box.lonMin = degreesTextToPosition(edtLonMin->Text(), -181);
    box.latMax = degreesTextToPosition(edtLatMax->Text(), 91);
    box.lonMax = degreesTextToPosition(edtLonMax->Text(), 181);
    messageMask = 0;
    for (int n = 1; n <= 27; ++n)
        if (cboxMsg[static_cast<std::size_t>(n - 1)]->Checked()) messageMask |= 1u << (n - 1);
    // Both refusals return before the first write and without a modal result, so the dialog stays
    // open and the row is unchanged.
    if (messageMask == 0) {
        ShowMessage("Invalid filter you must select at least one message!");
        return;
    }
    if (const FilterBoxProblem problem = filterBoxProblem(box)) {
        ShowMessage(problem.message);
        return;
    }
    const int row = destinationNumber;
    const std::pair<const char*, TEdit*> backs[] = {
        {"edtLatMin", edtLatMin}, {"edtLatMax", edtLatMax}, {"edtLonMin", edtLonMin}, {"edtLonMax", edtLonMax}};
    // The texts go back as typed; the converted box serves the check only.
    for (const auto& [prefix, edit] : backs)
        if (TEdit* target = settingsRowEdit(prefix, row)) target->SetTextProperty(edit->Text());
    if (TEdit* mask = settingsRowEdit("edtMsgFlags", row)) mask->SetTextProperty(UIntToStr(messageMask));
    SetModalResult(mrOk);
}

void TfrmFilter::btnCancelClick(TObject*) { Close(); }
