#pragma once
// The library's colour chooser, shown by TvColorDialog in place of the system colour dialog
// whenever a skin manager exists: a main palette of 48 fixed colours, an additional palette of 16
// custom colours, a hue/saturation field (ColorPanel) beside a brightness gradient (GradPanel)
// with a marker, edits for hue, saturation, brightness, red, green, blue, the colour as six
// hexadecimal digits (RRGGBB) and as a decimal number, a swatch of the current colour
// (SelectedPanel) and a screen colour picker.
//
// Every way of changing the colour runs through SetCurrentColor, which updates all the other
// views; the edit group being typed into raises its change flag so that it is not rewritten.
// Colours are TColor values (red in the lowest byte).
//
// Threads: the user-interface thread; the unit state below serves one dialog at a time.

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "skin/controls/vBitBtn.h"
#include "skin/controls/vLabel.h"
#include "skin/controls/vMaskEdit.h"
#include "skin/controls/vNumEdit.h"
#include "skin/controls/vPanel.h"
#include "skin/controls/vSpeedButton.h"
#include "skin/graphics/vGraphUtils.h"

class TvColorDialog;
class TvColorDialogForm;
class TvSkinProvider;

using THsvRecord = TvHSV;

// ---- Unit state ---------------------------------------------------------------------------------

// The running form (set by TvColorDialog while it runs one).
extern TvColorDialogForm* vColorDialogForm;
// The pure colour of the current hue and saturation at full brightness: the gradient's middle.
extern TColor InternalColor;
extern THsvRecord SelectedHsv;
// The hue/saturation cursor as computed with the colour.
extern TPoint ColorCoord;
// The gradient row of the marker.
extern int GradY;
// The additional-palette cell that the next "Add" fills.
extern int CurrCustomIndex;
// The colour under the screen picker.
extern TColor PickColor;
// Dragging on ColorPanel; dragging on the gradient; the colour comes from a gradient row (the
// HSV values are kept); an update is running; the edit group that is the source of a change.
extern bool ExPressed, GradPressed, UseCoords, ColorChanging, HexChanging, DecChanging, HsvChanging, RgbChanging;

// A host panel with nothing of its own.
class TAccessPanel : public TPanel {
public:
    using TPanel::TPanel;
};

class TvColorDialogForm : public TForm {
public:
    explicit TvColorDialogForm(TComponent* owner);
    ~TvColorDialogForm() override;

    // The form's components, as its layout names them.
    TvSkinProvider* vSkinProvider1 = nullptr;
    TvLabel* vLabel1 = nullptr;
    TvColorsPanel* MainPal = nullptr;
    TvLabel* vLabel2 = nullptr;
    TvColorsPanel* AddPal = nullptr;
    TvBitBtn* vBitBtn4 = nullptr;  // "Define colors"
    TvSpeedButton* vSpeedButton1 = nullptr;  // the screen picker
    TvMaskEdit* vEditHex = nullptr;
    TvCurrencyEdit* vEditDecimal = nullptr;
    TvBitBtn* vBitBtn1 = nullptr;  // OK
    TvBitBtn* vBitBtn2 = nullptr;  // Cancel
    TvBitBtn* vBitBtn5 = nullptr;  // Help
    TvPanel* ColorPanel = nullptr;
    TvPanel* GradPanel = nullptr;
    TShape* SelectedPanel = nullptr;
    TvCurrencyEdit* vHEdit = nullptr;
    TvCurrencyEdit* vSEdit = nullptr;
    TvCurrencyEdit* vVEdit = nullptr;
    TvLabel* vLabel4 = nullptr;
    TvLabel* vLabel5 = nullptr;
    TvLabel* vLabel6 = nullptr;
    TvCurrencyEdit* vREdit = nullptr;
    TvCurrencyEdit* vGEdit = nullptr;
    TvCurrencyEdit* vBEdit = nullptr;
    TvBitBtn* vBitBtn3 = nullptr;  // "Add to custom colors"

    // The saved background of the marker strip (made on demand), the hue/saturation picture, the
    // dialog that runs the form (not owned), the picker's preview panel while it runs.
    TBitmap* MarkerBitmap = nullptr;
    TBitmap* PaletteBitmap = nullptr;
    TvColorDialog* OwnerDialog = nullptr;
    TPanel* PickPanel = nullptr;

    // The buttons', labels' and form's texts from the library's strings.
    void InitLngCaptions();
    void SetCurrentColor(TColor value);
    void SetInternalColor(int hue, double saturation);
    // The colour of gradient row `y`; white outside the gradient.
    TColor GradToColor(int y);
    // The first gradient row close to `color` (every channel within 2); 0 for none.
    int GetColorCoord(TColor color);
    void SetMarker();
    // Right of the gradient to the form's edge, from the top to 4 below the gradient.
    TRect MarkerRect();
    void PaintCursor(int x, int y, TCanvas* canvas);
    void CreateExtBmp();
    void SetColorFromEdit(TColor color, bool& flag);
    // Drops a palette selection whose colour is no longer the current one.
    void ExitPanels();
    // The marker: a small triangle pointing left, its tip one pixel right of `p`.
    void DrawMarker(HDC dc, TPoint p);
    void PaintMarkerArea();
    void InvalidateMarker();

    // ---- Event handlers ----
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormPaint(TObject* sender);
    void FormDestroy(TObject* sender);
    void FormMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void FormMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void FormMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void ColorPanelPaint(TObject* sender, TCanvas* canvas);
    void ColorPanelMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void ColorPanelMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void ColorPanelMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void GradPanelPaint(TObject* sender, TCanvas* canvas);
    void GradPanelMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void GradPanelMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void GradPanelMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void vREditChange(TObject* sender);
    void vHEditChange(TObject* sender);
    void vEditDecimalChange(TObject* sender);
    void vEditHexChange(TObject* sender);
    void vEditHexKeyPress(TObject* sender, char& key);
    void MainPalChange(TObject* sender);
    void MainPalDblClick(TObject* sender);
    void AddPalDblClick(TObject* sender);
    void vBitBtn1Click(TObject* sender);
    void vBitBtn2Click(TObject* sender);
    void vBitBtn3Click(TObject* sender);
    void vBitBtn4Click(TObject* sender);
    void vBitBtn5Click(TObject* sender);
    // The screen picker: a snapshot of the monitor shown full screen until a click takes the
    // pixel under the cursor or Esc gives up.
    void vSpeedButton1Click(TObject* sender);
    void PickFormPaint(TObject* sender);
    void PickFormMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void PickFormMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void PickFormKeyDown(TObject* sender, WORD& key, TShiftState shift);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    using MouseButtonHandler = void (TvColorDialogForm::*)(TObject*, TMouseButton, TShiftState, int, int);
    using MouseMoveHandler = void (TvColorDialogForm::*)(TObject*, TShiftState, int, int);
    void wireMouse(TControl* control, MouseButtonHandler down, MouseMoveHandler move, MouseButtonHandler up);
    void buildLayout();
    TvCurrencyEdit* addNumEdit(int left, int top, int width, int height, const String& label,
                               std::function<void(TObject*)> change);
    TvBitBtn* addButton(int left, int top, int width, int height, std::function<void(TObject*)> click);
    // The edits and the swatch that show a colour made from the current hue, saturation and row.
    void showColorInEdits(TColor color, bool rgb, bool dec, bool hex);
    // Where the current hue and saturation stand in ColorPanel.
    TPoint hsvCursor() const;
    void updateCoord();
    bool markerStripHit(int x, int y) const;
    void repaintColorPanel();
    void repaintGradPanel();

    TForm* pickForm_ = nullptr;
};
