#pragma once
// The library's calculator: a small borderless form of skinned panels and speed buttons, the
// drop-down popup of the numeric edits (which link themselves to it and get the result back on
// "=" or Enter), or a calculator of its own. A key-driven state machine (CalcKey) does digit
// entry, the four operations with percent, square root, reciprocal, sign change, a memory, copy
// and paste, and an error state that only "C" leaves. With an active skin the window takes the
// shape of its main panel's border image (the transparent corner pixels are cut away).
//
// Threads: the user-interface thread.

#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "skin/controls/vPanel.h"
#include "skin/controls/vSpeedButton.h"

class TvCustomNumEdit;

enum TvCalcState { csFirst, csValid, csError };

using TvCalcKeyEvent = std::function<void(TObject* Sender, char& Key)>;

// The hints of the close and minimise keys, from the system's texts; empty without them.
extern String CloseHint;
extern String MinimizeHint;
// The rectangles cut out of the calculator's window region.
extern std::vector<TRect> ArOR;

class TvCalcForm : public TForm {
public:
    explicit TvCalcForm(TComponent* owner);

    // The form's components, as its layout names them.
    TvPanel* FMainPanel = nullptr;
    TvDragBar* vDragBar1 = nullptr;
    TvSpeedButton* vToolButton1 = nullptr;  // "X"
    TvSpeedButton* vToolButton3 = nullptr;  // "_"
    TvPanel* FCalculatorPanel = nullptr;
    TvPanel* FDisplayPanel = nullptr;
    TvPanel* FCalcPanel = nullptr;  // the memory indicator
    TPopupMenu* PopupMenu1 = nullptr;
    // The key of a caption ("7", "sqrt", "MC", ...); nil for none.
    TvSpeedButton* Key(const String& caption) const;

    double Operand = 0;
    TNotifyEvent OnCalcError;
    TNotifyEvent OnCalcOk;
    TNotifyEvent OnCalcCancel;
    TNotifyEvent OnCalcResult;
    TNotifyEvent OnCalcTextChange;
    TvCalcKeyEvent OnCalcKey;
    TNotifyEvent OnCalcDisplayChange;
    String DisplayText = "0";
    double Memory = 0;
    std::uint8_t Precision = 0;
    bool BeepOnError = false;
    TvCalcState Status = csFirst;
    char Operator = '=';
    TvCustomNumEdit* LinkedEdit = nullptr;

    // One key of the state machine.
    void CalcKey(char key);
    // 0 in the error state; otherwise the number the display shows (EConvertError when none).
    double GetDisplay();
    void SetDisplay(double value);
    // The calculator's value: the number on the display (0 in the error state); setting it shows
    // the value and makes the next digit start a new number, leaving the error state.
    double GetValue();
    void SetValue(double value);
    // The display's text. These two take over the host control's text operations of the same
    // names: the form's caption property therefore sets the display, and the form's own caption
    // ("Calculator") is given through the base class.
    void SetText(const String& value) override;
    // The display panel shows DisplayText; the base class first keeps the window text in step
    // with the form's caption.
    void TextChanged() override;
    void CheckFirst();
    void Clear();
    void Error();
    // The display text to the clipboard; a number from the clipboard to the display.
    void Copy();
    void Paste();

    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormDeactivate(TObject* sender);
    void FormKeyPress(TObject* sender, char& key);

protected:
    void WndProc(TMessage& message) override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void buildLayout();
    TvSpeedButton* addKey(const String& caption, int x, int y, int width, std::function<void()> click);
    void memoryKey(const String& caption);
    void showMemory();
    void operatorStep(char key);
    void giveValueToEdit(bool closeWithPopup);
    void applyShape();

    std::vector<TvSpeedButton*> keys_;
};

// The unit's start-up loads the close and minimise hints; its shut-down clears them and ArOR.
void vCalcFormInitialization();
void vCalcFormFinalization();
