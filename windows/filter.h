#pragma once
// The filter dialog of one forwarding destination: which AIS message types (1 to 27) may be
// forwarded to it and the area box. It works only on the settings dialog's hidden edits of that
// row; nothing reaches params.db before the settings dialog's OK.
//
// Threads: the user-interface thread only.

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "windows/dialogs.h"

#include <array>
#include <cstdint>

// The dialog edits the rows of the settings dialog frmConfig; without one it writes nothing.
class TfrmFilter : public TForm {
public:
    explicit TfrmFilter(TComponent* owner);
    ~TfrmFilter() override;

    // Copies row `row`'s box texts and mask from the settings dialog (the part of its filterClick
    // that comes before showing this dialog).
    void takeDestination(int row);
    // Caption with the row number; the message boxes from the mask.
    void FormShow(TObject* Sender);
    // lblCheck checks all boxes, lblUnCheck clears them.
    void checkUnckeck(TObject* Sender);
    // Checks the entries and writes them back into the settings dialog's row.
    void bntOKClick(TObject* Sender);
    void btnCancelClick(TObject* Sender);

    std::int32_t destinationNumber = 0;
    std::uint32_t messageMask = 0;

    TGroupBox* grpMsg;
    std::array<TCheckBox*, 27> cboxMsg{}; // cboxMsg[n - 1] is cboxMsg<n>
    TLabel* lblCheck;
    TLabel* lblUnCheck;
    TGroupBox* grpGeo;
    TEdit* edtLatMin;
    TEdit* edtLonMin;
    TEdit* edtLatMax;
    TEdit* edtLonMax;
    TPanel* bottomPanel;
    TButton* bntOK;
    TButton* btnCancel;
};
