/*
 * Runs the colour dialog: a hue/saturation field, a white-to-black gradient, edits for the
 * colour's numbers, two palettes and a screen picker, all kept on one colour. Palettes, edits,
 * gradient and picker go through SetCurrentColor, while the field goes through SetInternalColor;
 * both store the result in SelectedPanel's brush, which ExitPanels and SetMarker read back. The
 * working state is in file-wide variables, so it is shared by every form of this class.
 * ColorChanging is set while the code writes the edits, so that their change handlers don't start
 * another update.
 */
#include "skin/controls/vColorDialog.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinUser.h"
#include "skin/controls/vDialogs.h"
#include "skin/engine/vManagerOf.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"

TvColorDialogForm* vColorDialogForm = nullptr;
// The full-brightness colour of the current hue and saturation, which is the middle of the
// gradient. GradPanelPaint, GradToColor and GetColorCoord all derive their rows from it, so it has
// to be set before any of them runs.
TColor InternalColor = 0;
THsvRecord SelectedHsv;
TPoint ColorCoord{0, 0};
// The marker's row in the gradient, counted from the top of GradPanel. A press or drag sets it to
// the mouse row, then SetMarker replaces it with the row found for the resulting colour.
int GradY = 0;
int CurrCustomIndex = 0;
TColor PickColor = 0;
// ExPressed and GradPressed mark a drag in the field and in the gradient. UseCoords means that the
// colour comes from a gradient row, so hue, saturation and the field's cursor stay as they are.
// HexChanging, DecChanging, HsvChanging and RgbChanging name the edit group the user is typing in,
// which SetCurrentColor then leaves alone.
bool ExPressed = false, GradPressed = false, UseCoords = false, ColorChanging = false, HexChanging = false,
     DecChanging = false, HsvChanging = false, RgbChanging = false;

namespace {

// The width limits are those of the narrow and the full dialog: the field starts at x = 234, so at
// 235 only the palettes and the buttons below them show. The height is used as both minimum and
// maximum, which fixes it.
constexpr int kMinWidth = 235, kMaxWidth = 541, kFixedHeight = 416;

// The screen snapshot while the picker runs.
TBitmap* b = nullptr;

// The 48 colours of the main palette, row by row, as RRGGBB.
const char* const kMainColors[48] = {
    "8080FF", "80FFFF", "80FF80", "80FF00", "FFFF80", "FF8000", "C080FF", "FF80FF",
    "0000FF", "00FFFF", "00FF80", "40FF00", "FFFF00", "C08000", "C08080", "FF00FF",
    "404080", "4080FF", "00FF00", "808000", "804000", "FF8080", "400080", "8000FF",
    "000080", "0080FF", "008000", "408000", "FF0000", "A00000", "800080", "FF0080",
    "000040", "004080", "004000", "004040", "800000", "400000", "400040", "800040",
    "000000", "008080", "408080", "808080", "808040", "C0C0C0", "400040", "FFFFFF",
};

// Index 0 is red, 1 green, 2 blue and 3 the high byte: 0x0080FF gives 255, 128, 0 and 0. The cast
// to unsigned keeps the shift free of sign bits when the colour is negative.
int channelOf(TColor color, int index) { return static_cast<int>((static_cast<std::uint32_t>(color) >> (8 * index)) & 0xFF); }
int highByte(TColor color) { return channelOf(color, 3); }
// The clamp is needed because the gradient's accumulators can end slightly below 0 on the last
// row.
int toChannel(double value) { return static_cast<int>(std::clamp<std::int64_t>(Round(value), 0, 255)); }
TColor makeColor(int r, int g, int b, int high) {
    return static_cast<TColor>(static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
                               static_cast<std::uint32_t>(b) << 16 | static_cast<std::uint32_t>(high) << 24);
}

// Walks the rows of a gradient `height` rows high from white through `middle` to black: rows 0
// to m - 1 (m = (height - 1) div 2) step from 255 towards the middle colour by (255 - channel) /
// `half`; the rows below keep falling, by the channels of the last upper row rounded (or of the
// middle colour itself with `lowerFromMiddle`, or when there is no upper row) divided by `half`.
// `visit(row, upper, accumulators)` is called after each row's step and stops the walk by
// answering true.
template <class Visit>
void walkGradient(int height, TColor middle, double half, bool lowerFromMiddle, Visit visit) {
    // With height 260, half 130 and pure red in the middle, m is 129. Green and blue fall by 255 /
    // 130, about 1.96 a row, and stand near 1.96 after row 128, recorded as 2. From row 129 red
    // falls by 1.96 a row as well, reaches 0 at row 258 and goes below it at row 259. The
    // accumulators are passed on unrounded and unclamped, so a visitor that needs channels calls
    // toChannel. `half` must not be 0.
    const int m = (height - 1) / 2;
    double acc[3] = {255.0, 255.0, 255.0};
    double step[3];
    for (int c = 0; c < 3; ++c) step[c] = (255 - channelOf(middle, c)) / half;
    int last[3] = {channelOf(middle, 0), channelOf(middle, 1), channelOf(middle, 2)};
    for (int row = 0; row < m; ++row) {
        for (int c = 0; c < 3; ++c) {
            acc[c] -= step[c];
            last[c] = toChannel(acc[c]);
        }
        if (visit(row, true, acc)) return;
    }
    for (int c = 0; c < 3; ++c) step[c] = (lowerFromMiddle ? channelOf(middle, c) : last[c]) / half;
    for (int row = m; row < height; ++row) {
        for (int c = 0; c < 3; ++c) acc[c] -= step[c];
        if (visit(row, false, acc)) return;
    }
}

// The pure colour of a hue and saturation (full brightness): the gradient's middle.
TColor pureColor(int hue, double saturation) {
    const TColor pure = Hsv2Rgb(hue, saturation, 1);
    // A negative result becomes black, so the gradient never starts from a colour with its top bit
    // set.
    return pure > 0 ? pure : 0;
}

// The brightness in percent of a gradient row at or below the middle, `half` rows from either end.
double lowerRowBrightness(int row, int half) { return (1 - std::abs(half - row) / static_cast<double>(half)) * 100; }

// A canvas on a control's window for drawing outside its paint.
class WindowCanvas {
public:
    explicit WindowCanvas(TControl* control) { canvas_.SetControl(control); }
    TCanvas* get() { return &canvas_; }

private:
    TControlCanvas canvas_;
};

// The picker's button glyph: cross hairs in a ring.
std::unique_ptr<TBitmap> pickerGlyph() {
    auto glyph = std::make_unique<TBitmap>();
    glyph->SetSize(16, 16);
    TCanvas* canvas = glyph->Canvas();
    canvas->Brush()->SetColor(clFuchsia);
    canvas->FillRect(TRect{0, 0, 16, 16});
    canvas->Pen()->SetColor(clBlack);
    // The clear brush keeps the ring's inside from being filled over. LineTo leaves out its end
    // point, so drawing to 16 ends on the last pixel, 15.
    canvas->Brush()->SetStyle(bsClear);
    canvas->Ellipse(3, 3, 13, 13);
    canvas->MoveTo(8, 0);
    canvas->LineTo(8, 16);
    canvas->MoveTo(0, 8);
    canvas->LineTo(16, 8);
    return glyph;
}

}  // namespace

// ---- Layout -------------------------------------------------------------------------------------

TvColorDialogForm::TvColorDialogForm(TComponent* owner) : TForm(owner) {
    {
        TFormLoadScope loading(this);
        buildLayout();
    }
    // The handlers are attached only once the layout stands: FormCreate reads ColorPanel's size,
    // and FormPaint uses GradPanel and vSkinProvider1.
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnPaint = [this](TObject* sender) { FormPaint(sender); };
    OnDestroy = [this](TObject* sender) { FormDestroy(sender); };
    wireMouse(this, &TvColorDialogForm::FormMouseDown, &TvColorDialogForm::FormMouseMove,
              &TvColorDialogForm::FormMouseUp);
}

// Routes a control's mouse events to methods of this form; a null method leaves that event as it
// was. The lambdas hold `this`, so a control wired here, the pick form included, must not send
// mouse events after the dialog has gone.
void TvColorDialogForm::wireMouse(TControl* control, MouseButtonHandler down, MouseMoveHandler move,
                                  MouseButtonHandler up) {
    if (down)
        control->OnMouseDown = [this, down](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
            (this->*down)(s, b, sh, x, y);
        };
    if (move)
        control->OnMouseMove = [this, move](TObject* s, TShiftState sh, int x, int y) { (this->*move)(s, sh, x, y); };
    if (up)
        control->OnMouseUp = [this, up](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
            (this->*up)(s, b, sh, x, y);
        };
}

TvColorDialogForm::~TvColorDialogForm() {
    delete MarkerBitmap;
    MarkerBitmap = nullptr;
    // Normally freed by FormDestroy; a form destroyed before its OnDestroy ran frees it here.
    delete PaletteBitmap;
    PaletteBitmap = nullptr;
}

TvCurrencyEdit* TvColorDialogForm::addNumEdit(int left, int top, int width, int height, const String& label,
                                               std::function<void(TObject*)> change) {
    auto* edit = NewObject<TvCurrencyEdit>(this);
    edit->SetParent(this);
    edit->SetBounds(left, top, width, height);
    edit->SetAlignment(taLeftJustify);
    edit->SetDecimalPlaces(0);
    edit->SetDisplayFormat("0");
    edit->SkinData()->SetSkinSection("EDIT");
    TvBoundLabel* bound = edit->BoundLabel();
    bound->SetText(label);
    bound->SetLayout(sclLeft);
    bound->SetIndent(0);
    bound->SetMaxWidth(0);
    bound->SetActive(true);
    bound->SetUseSkin(true);
    // Attached last, so that the setup above can't call it. The handlers read the neighbouring
    // edits of their group too (vREditChange reads all three channels), and those may not have
    // been created yet.
    edit->OnChange = std::move(change);
    return edit;
}

TvBitBtn* TvColorDialogForm::addButton(int left, int top, int width, int height, std::function<void(TObject*)> click) {
    auto* button = NewObject<TvBitBtn>(this);
    button->SetParent(this);
    button->SetBounds(left, top, width, height);
    button->SkinData()->SetSkinSection("BUTTON");
    button->SetShowFocus(false);
    button->OnClick = std::move(click);
    return button;
}

void TvColorDialogForm::buildLayout() {
    SetBorderIcons(TBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize});
    SetBorderStyle(bsSingle);
    SetCaption("Color");
    SetClientWidth(532);
    SetClientHeight(385);
    SetColor(clBtnFace);
    Constraints()->SetMinWidth(kMinWidth);
    Constraints()->SetMaxWidth(kMaxWidth);
    // Equal minimum and maximum make the height fixed, while the width may vary between the two
    // dialog sizes.
    Constraints()->SetMinHeight(kFixedHeight);
    Constraints()->SetMaxHeight(kFixedHeight);
    SetPosition(poScreenCenter);
    SetParentFont(true);

    vSkinProvider1 = new TvSkinProvider(this);
    vSkinProvider1->SetCaptionAlignment(taCenter);
    vSkinProvider1->SkinData()->SetSkinSection("DIALOG");
    vSkinProvider1->ScreenSnap = true;
    vSkinProvider1->SetShowAppIcon(false);

    auto label = [this](int left, int top, int width, int height, const String& caption) {
        auto* l = NewObject<TvLabel>(this);
        l->SetParent(this);
        l->SetBounds(left, top, width, height);
        l->SetCaption(caption);
        return l;
    };
    auto palette = [this](int top, int height, int rows) {
        auto* p = NewObject<TvColorsPanel>(this);
        p->SetParent(this);
        p->SetBounds(1, top, 223, height);
        p->SetColCount(8);
        p->SetRowCount(rows);
        p->SetBevelOuter(bvNone);
        p->SetCaption(" ");
        p->SkinData()->SetSkinSection("CHECKBOX");
        p->SetTabStop(true);
        // Both palettes share this handler, which tells them apart by its sender.
        p->OnChange = [this](TObject* sender) { MainPalChange(sender); };
        return p;
    };

    // The windowed controls are made in their tab order.
    vEditHex = NewObject<TvMaskEdit>(this);
    vEditHex->SetParent(this);
    vEditHex->SetBounds(142, 302, 70, 21);
    // The mask's blank is a space, so a partly typed value comes back padded with spaces;
    // vEditHexChange cuts them off.
    vEditHex->SetEditMask("AAAAAA;1; ");
    vEditHex->SetCharCase(ecUpperCase);
    vEditHex->SetMaxLength(6);
    vEditHex->BoundLabel()->SetText(vns_ColorDlgHex);
    vEditHex->BoundLabel()->SetLayout(sclLeft);
    vEditHex->BoundLabel()->SetActive(true);
    vEditHex->OnChange = [this](TObject* sender) { vEditHexChange(sender); };
    vEditHex->OnKeyPress = [this](TObject* sender, char& key) { vEditHexKeyPress(sender, key); };

    vEditDecimal = addNumEdit(142, 323, 70, 19, vns_ColorDlgDecimal, [this](TObject* s) { vEditDecimalChange(s); });

    auto hsvChange = [this](TObject* s) { vHEditChange(s); };
    vHEdit = addNumEdit(394, 276, 33, 19, "H :", hsvChange);
    vSEdit = addNumEdit(394, 300, 33, 19, "S :", hsvChange);
    vVEdit = addNumEdit(394, 324, 33, 19, "B :", hsvChange);
    auto rgbChange = [this](TObject* s) { vREditChange(s); };
    vREdit = addNumEdit(494, 276, 33, 19, vns_ColorDlgRed, rgbChange);
    vGEdit = addNumEdit(494, 300, 33, 19, vns_ColorDlgGreen, rgbChange);
    vBEdit = addNumEdit(494, 324, 33, 19, vns_ColorDlgBlue, rgbChange);

    vBitBtn1 = addButton(7, 352, 69, 25, [this](TObject* sender) { vBitBtn1Click(sender); });
    vBitBtn1->SetCaption(vns_MsgDlgOK);
    vBitBtn1->SetDefault(true);
    vBitBtn2 = addButton(77, 352, 69, 25, [this](TObject* sender) { vBitBtn2Click(sender); });
    vBitBtn2->SetCaption(vns_MsgDlgCancel);
    vBitBtn2->SetCancel(true);
    vBitBtn2->SetModalResult(mrCancel);
    vBitBtn5 = addButton(147, 352, 69, 25, [this](TObject* sender) { vBitBtn5Click(sender); });
    vBitBtn5->SetCaption(vns_MsgDlgHelp);

    vBitBtn3 = addButton(236, 352, 291, 25, [this](TObject* sender) { vBitBtn3Click(sender); });
    vBitBtn3->SetCaption(vns_ColorDlgAdd);

    vBitBtn4 = addButton(8, 268, 209, 25, [this](TObject* sender) { vBitBtn4Click(sender); });
    vBitBtn4->SetCaption(vns_ColorDlgDefine);
    // The layout is made at full width, where there is nothing left to unfold. Code that narrows
    // the form has to enable this button, as vBitBtn4Click only disables it.
    vBitBtn4->SetEnabled(false);

    vLabel1 = label(8, 8, 64, 13, vns_ColorDlgMainPal);
    MainPal = palette(21, 167, 6);
    TStringList lines;
    for (const char* colour : kMainColors) lines.Add(colour);
    MainPal->SetColors(&lines);
    MainPal->OnDblClick = [this](TObject* sender) { MainPalDblClick(sender); };
    vLabel2 = label(8, 192, 83, 13, vns_ColorDlgAddPal);
    AddPal = palette(205, 59, 2);
    lines.Clear();
    // "FFFFFF" marks a custom cell as unused; MainPalChange tests for this very text, so the two
    // have to agree.
    for (int i = 0; i < 16; ++i) lines.Add("FFFFFF");
    AddPal->SetColors(&lines);
    AddPal->OnDblClick = [this](TObject* sender) { AddPalDblClick(sender); };

    auto field = [this](int left, int width) {
        auto* p = NewObject<TvPanel>(this);
        p->SetParent(this);
        p->SetBounds(left, 8, width, 260);
        p->SetBevelOuter(bvNone);
        p->SetCaption(" ");
        p->SetCtl3D(false);
        p->SkinData()->SetSkinSection("CHECKBOX");
        p->SetTabStop(true);
        return p;
    };
    ColorPanel = field(234, 260);
    wireMouse(ColorPanel, &TvColorDialogForm::ColorPanelMouseDown, &TvColorDialogForm::ColorPanelMouseMove,
              &TvColorDialogForm::ColorPanelMouseUp);
    ColorPanel->OnPaint = [this](TObject* s, TCanvas* canvas) { ColorPanelPaint(s, canvas); };
    GradPanel = field(502, 20);
    wireMouse(GradPanel, &TvColorDialogForm::GradPanelMouseDown, &TvColorDialogForm::GradPanelMouseMove,
              &TvColorDialogForm::GradPanelMouseUp);
    GradPanel->OnPaint = [this](TObject* s, TCanvas* canvas) { GradPanelPaint(s, canvas); };

    vSpeedButton1 = NewObject<TvSpeedButton>(this);
    vSpeedButton1->SetParent(this);
    vSpeedButton1->SetBounds(20, 308, 37, 33);
    vSpeedButton1->SetFlat(true);
    vSpeedButton1->SkinData()->SetSkinSection("SPEEDBUTTON");
    // The glyph is a temporary that is destroyed at the end of this statement, so its pointer is
    // good only during the call.
    vSpeedButton1->SetGlyph(pickerGlyph().get());
    vSpeedButton1->OnClick = [this](TObject* sender) { vSpeedButton1Click(sender); };

    SelectedPanel = NewObject<TShape>(this);
    SelectedPanel->SetParent(this);
    SelectedPanel->SetBounds(234, 276, 131, 69);
    SelectedPanel->Brush()->SetColor(clGreen);
    SelectedPanel->Pen()->SetStyle(psInsideFrame);

    vLabel4 = label(430, 276, 6, 13, "o");
    vLabel5 = label(429, 304, 8, 13, "%");
    vLabel6 = label(429, 328, 8, 13, "%");

    TWinControl* const tabOrder[] = {vEditHex, vEditDecimal, vHEdit,   vSEdit,   vVEdit,   vREdit,
                                     vGEdit,   vBEdit,       vBitBtn1, vBitBtn2, vBitBtn5, vBitBtn3,
                                     vBitBtn4, MainPal,      AddPal,   ColorPanel, GradPanel};
    for (int i = 0; i < static_cast<int>(std::size(tabOrder)); ++i) tabOrder[i]->SetTabOrder(i);
}

// Puts the current language texts on a form that already exists. The "H :", "S :" and "B :" labels
// are fixed literals and stay out of it, and a new text added to buildLayout needs a line here as
// well.
void TvColorDialogForm::InitLngCaptions() {
    vBitBtn1->SetCaption(vns_MsgDlgOK);
    vBitBtn2->SetCaption(vns_MsgDlgCancel);
    vBitBtn3->SetCaption(vns_ColorDlgAdd);
    vBitBtn4->SetCaption(vns_ColorDlgDefine);
    vBitBtn5->SetCaption(vns_MsgDlgHelp);
    vLabel1->SetCaption(vns_ColorDlgMainPal);
    vLabel2->SetCaption(vns_ColorDlgAddPal);
    SetCaption(vns_ColorDlgTitle);
    vREdit->BoundLabel()->SetText(vns_ColorDlgRed);
    vGEdit->BoundLabel()->SetText(vns_ColorDlgGreen);
    vBEdit->BoundLabel()->SetText(vns_ColorDlgBlue);
    vEditHex->BoundLabel()->SetText(vns_ColorDlgHex);
    vEditDecimal->BoundLabel()->SetText(vns_ColorDlgDecimal);
}

void TvColorDialogForm::Notification(TComponent* component, TOperation operation) {
    TForm::Notification(component, operation);
    // Forgets components that are being destroyed. FormShow and vBitBtn5Click test OwnerDialog
    // before using it, and the picker's clean-up frees PickPanel only while the pointer is set, so
    // a stale pointer would be used or freed again.
    if (operation != opRemove) return;
    if (component == OwnerDialog) OwnerDialog = nullptr;
    if (component == PickPanel) PickPanel = nullptr;
}

// ---- The hue/saturation picture and the gradient ------------------------------------------------

void TvColorDialogForm::CreateExtBmp() {
    const int w = ColorPanel->Width(), h = ColorPanel->Height();
    // A panel without area has no picture; the old bitmap is kept then, because the return comes
    // before the delete.
    if (w == 0 || h == 0) return;
    delete PaletteBitmap;
    PaletteBitmap = CreateBmp32(w, h);
    for (int y = 0; y < h; ++y) {
        auto* line = static_cast<std::uint32_t*>(PaletteBitmap->ScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Hue runs from left to right, saturation falls from 1 at the top towards 0, and
            // brightness drops to about two thirds at the bottom. In a 260 by 260 panel the pixel
            // (130, 130) has hue 180, saturation 0.5 and brightness 1 - 130 / 780, about 0.83. The
            // darkening is in the picture only: a click in the field takes the pure colour at full
            // brightness and the gradient row decides the rest.
            const TColor c = Hsv2Rgb(x * 360.0 / w, 1 - static_cast<double>(y) / h, 1 - y / (3.0 * h));
            // A TColor has red in its lowest byte but a 32-bit bitmap pixel has blue there, hence
            // the swap. The top byte makes the pixel opaque.
            line[x] = static_cast<std::uint32_t>(SwapInteger(c)) | 0xFF000000u;
        }
    }
}

void TvColorDialogForm::GradPanelPaint(TObject*, TCanvas* canvas) {
    const int w = GradPanel->Width(), h = GradPanel->Height();
    const int half = h / 2;
    // The test for half == 0 keeps walkGradient from dividing by zero in a panel one pixel high.
    if (w <= 0 || h <= 0 || half == 0 || !canvas) return;
    std::unique_ptr<TBitmap> picture(CreateBmp32(w, h));
    const std::uint32_t high = static_cast<std::uint32_t>(highByte(InternalColor)) << 24;
    walkGradient(h, InternalColor, half, false, [&](int row, bool, const double* acc) {
        // Built in the bitmap's byte order, so accumulator 0, red, goes to bits 16 to 23 and not
        // to the lowest byte as in makeColor.
        const std::uint32_t pixel = high | static_cast<std::uint32_t>(toChannel(acc[0])) << 16 |
                                    static_cast<std::uint32_t>(toChannel(acc[1])) << 8 |
                                    static_cast<std::uint32_t>(toChannel(acc[2]));
        auto* line = static_cast<std::uint32_t*>(picture->ScanLine(row));
        std::fill(line, line + w, pixel);
        return false;
    });
    BitBlt(canvas->Handle(), 0, 0, w, h, picture->Canvas()->Handle(), 0, 0, SRCCOPY);
}

TColor TvColorDialogForm::GradToColor(int y) {
    const int h = GradPanel->Height();
    // A row outside the panel gives white. A drag can bring such rows, since the gradient, unlike
    // the field, doesn't confine the mouse.
    if (y < 0 || y >= h) return 0xFFFFFF;
    TColor result = 0xFFFFFF;
    walkGradient(h, InternalColor, h / 2.0, false, [&](int row, bool upper, const double* acc) {
        if (row != y) return false;
        int c[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = toChannel(acc[k]);
            // Near white and near black in the upper half snap to the pure values.
            if (upper && c[k] < 3) c[k] = 0;
            if (upper && c[k] > 253) c[k] = 255;
        }
        result = makeColor(c[0], c[1], c[2], highByte(InternalColor));
        return true;
    });
    return result;
}

int TvColorDialogForm::GetColorCoord(TColor color) {
    // The inverse of GradToColor: walks the gradient of InternalColor and returns the first row
    // whose channels all lie less than 2 from the colour's, or 0 when no row is that close. For
    // pure red over 260 rows the step is about 1.96, and the colour 128, 0, 0 is found at row 192,
    // where red stands at about 129.5.
    if (InternalColor < 0) InternalColor = 0;
    const int h = GradPanel->Height();
    const int half = h / 2;
    if (half == 0) return 0;
    int found = 0;
    // The lower half steps from the middle colour itself here. For pure red, green and blue thus
    // stay at about 1.96 all the way down, just inside the tolerance of 2.
    walkGradient(h, InternalColor, half, true, [&](int row, bool, const double* acc) {
        for (int k = 0; k < 3; ++k)
            if (std::fabs(channelOf(color, k) - acc[k]) >= 2) return false;
        found = row;
        return true;
    });
    return found;
}

// ---- The current colour -------------------------------------------------------------------------

void TvColorDialogForm::showColorInEdits(TColor color, bool rgb, bool dec, bool hex) {
    // Writes the colour into the edit groups asked for; a caller passes false for the group being
    // typed in, whose text would otherwise change under the user's hands. The decimal edit shows
    // the TColor value, red lowest, while the hex edit shows red first: pure red is 255 and
    // FF0000.
    if (rgb) {
        vREdit->SetValue(channelOf(color, 0));
        vGEdit->SetValue(channelOf(color, 1));
        vBEdit->SetValue(channelOf(color, 2));
    }
    if (dec) vEditDecimal->SetTextProperty(IntToStr(color));
    if (hex) vEditHex->SetTextProperty(IntToHex(SwapInteger(color), 6));
}

TPoint TvColorDialogForm::hsvCursor() const {
    // Hue 180 and saturation 0.25 in a 260 by 260 field give the point (130, 195). The mapping
    // mirrors the one in ColorPanelMouseDown, so a change to one needs the same change in the
    // other.
    return TPoint{ColorPanel->Width() * SelectedHsv.h / 360,
                  static_cast<int>(Round((1 - SelectedHsv.s) * ColorPanel->Height()))};
}

void TvColorDialogForm::updateCoord() { ColorCoord = hsvCursor(); }

void TvColorDialogForm::SetCurrentColor(TColor value) {
    // Makes `value` the dialog's colour and brings the edits, swatch, marker and palettes in line
    // with it. The flag has to be up before the first edit is written, because SetColorFromEdit
    // returns early on it; without it each write could come back as a new colour. The field isn't
    // redrawn here, so callers that move its cursor call repaintColorPanel afterwards.
    ColorChanging = true;
    const TColor c = value;
    // A colour from a gradient row keeps the hue and saturation it was made from. Computing them
    // again from a row near black or white would lose them and move the cursor in the field.
    if (!UseCoords) {
        SelectedHsv = Rgb2Hsv(c);
        InternalColor = pureColor(SelectedHsv.h, SelectedHsv.s);
    }
    if (!HsvChanging) {
        vHEdit->SetValue(SelectedHsv.h);
        if (!UseCoords) {
            vSEdit->SetValue(SelectedHsv.s * 100);
            vVEdit->SetValue(SelectedHsv.v * 100);
        } else {
            const int half = GradPanel->Height() / 2;
            // The upper half fades saturation in, the lower half fades brightness out. With full
            // saturation and a height of 260, row 64 shows a saturation of 100 * 2 / 260 * 65 =
            // 50, and row 195 shows a brightness of 50.
            if (GradY < half)
                vSEdit->SetValue(SelectedHsv.s * 100 * 2 / GradPanel->Height() * (GradY + 1));
            else
                vVEdit->SetValue(lowerRowBrightness(GradY, half));
        }
    }
    showColorInEdits(c, !RgbChanging, !DecChanging, !HexChanging);
    // Has to come before SetMarker and ExitPanels, since both take the current colour from this
    // brush.
    SelectedPanel->Brush()->SetColor(c);
    if (!UseCoords) updateCoord();
    // Finds the new GradY, so it must run before InvalidateMarker, which makes the form paint the
    // marker at once.
    SetMarker();
    vSkinProvider1->SkinData()->BackgroundDirty = true;
    InvalidateMarker();
    ExitPanels();
    ColorChanging = false;
}

void TvColorDialogForm::SetInternalColor(int hue, double saturation) {
    // The field's way to a new colour: hue and saturation come from the mouse, the marker stays on
    // its row, and the colour is that row of the new gradient. With the marker in the lower half
    // at row 195 of 260, for example, each choice in the field comes out at about half brightness.
    // InternalColor must be set before the repaint and GradToColor, as both read it.
    ColorChanging = true;
    SelectedHsv.h = hue;
    SelectedHsv.s = saturation;
    InternalColor = pureColor(hue, saturation);
    vHEdit->SetValue(hue);
    vSEdit->SetValue(saturation * 100);
    const int half = GradPanel->Height() / 2;
    vVEdit->SetValue(GradY < half ? 100 : lowerRowBrightness(GradY, half));
    repaintGradPanel();
    // The marker's row stays: the colour is that row of the new gradient.
    const TColor c = GradToColor(GradY);
    showColorInEdits(c, true, true, true);
    SelectedPanel->Brush()->SetColor(c);
    updateCoord();
    ExitPanels();
    ColorChanging = false;
}

void TvColorDialogForm::ExitPanels() {
    // Drops a palette selection that no longer shows the current colour; the change handler
    // ignores the index -1. The custom cell given up is remembered, so the next add goes there:
    // with cell 5 selected, choosing another colour in the field and pressing the add button
    // overwrites cell 5.
    const TColor current = SelectedPanel->Brush()->Color();
    if (MainPal->ItemIndex() != -1 && MainPal->ColorValue() != current) MainPal->SetItemIndex(-1);
    if (AddPal->ItemIndex() != -1 && AddPal->ColorValue() != current) {
        CurrCustomIndex = AddPal->ItemIndex();
        AddPal->SetItemIndex(-1);
    }
}

// ---- The marker ---------------------------------------------------------------------------------

TRect TvColorDialogForm::MarkerRect() {
    // Reaches 4 pixels below the gradient because the marker extends 4 pixels below its row, and
    // so covers a marker on the last row completely.
    return TRect{GradPanel->Left() + GradPanel->Width(), 0, Width(), GradPanel->Top() + GradPanel->Height() + 4};
}

void TvColorDialogForm::repaintGradPanel() {
    // Set even when there is no window yet, so that a later paint renders the panel again. With a
    // window the gradient is also drawn at once, without waiting for a paint message; a drag needs
    // this to follow the mouse.
    GradPanel->SkinData()->BackgroundDirty = true;
    if (!GradPanel->HandleAllocated()) return;
    WindowCanvas canvas(GradPanel);
    GradPanelPaint(GradPanel, canvas.get());
}

void TvColorDialogForm::repaintColorPanel() {
    ColorPanel->SkinData()->BackgroundDirty = true;
    if (!ColorPanel->HandleAllocated()) return;
    WindowCanvas canvas(ColorPanel);
    ColorPanelPaint(ColorPanel, canvas.get());
}

void TvColorDialogForm::SetMarker() {
    repaintGradPanel();
    // The strip beside the gradient goes back to the background behind it.
    const int right = GradPanel->Left() + GradPanel->Width();
    // Five pixels higher and lower than the gradient, since a marker on the first or last row
    // sticks out by 4.
    const TRect strip{right, GradPanel->Top() - 5, right + 20, GradPanel->Top() + GradPanel->Height() + 5};
    if (HandleAllocated()) {
        TCacheInfo ci;
        GetParentCache(GradPanel->SkinData(), ci);
        HDC dc = GetDC(Handle());
        if (ci.IsValid && ci.SourceBitmap)
            BitBlt(dc, strip.Left, strip.Top, strip.Width(), strip.Height(), ci.SourceBitmap->Canvas()->Handle(),
                   strip.Left + ci.SourceX, strip.Top + ci.SourceY, SRCCOPY);
        else
            FillDC(dc, strip, ci.PlainColor);
        ReleaseDC(Handle(), dc);
    }
    // Searches with the swatch's colour, so the brush and InternalColor must both be up to date. A
    // colour found nowhere puts the marker on row 0.
    GradY = GetColorCoord(SelectedPanel->Brush()->Color());
}

void TvColorDialogForm::DrawMarker(HDC dc, TPoint p) {
    // Draws a solid triangle pointing left at the gradient: row p.Y is 5 pixels long, from p.X + 1
    // to p.X + 5, and each row above and below is one shorter, down to a single pixel at p.Y - 4
    // and p.Y + 4. The skin's font colour is taken from the form in vColorDialogForm; while that
    // is null or unskinned the marker is black.
    TColor colour = clBlack;
    if (vColorDialogForm && vColorDialogForm->vSkinProvider1->SkinData()->Skinned())
        if (TvSkinManager* manager = managerOf(vColorDialogForm->vSkinProvider1)) colour = manager->GetGlobalFontColor();
    const COLORREF pixel = static_cast<COLORREF>(ColorToRGB(colour)) & 0xFFFFFF;
    for (int i = 0; i <= 5; ++i)
        for (int j = 0; j <= 5; ++j) {
            if (j > i) SetPixel(dc, p.X + j, p.Y + i, pixel);
            if (j > 5 - i) SetPixel(dc, p.X + j, p.Y + i - 5, pixel);
        }
}

void TvColorDialogForm::FormPaint(TObject*) {
    TvCommonData* data = vSkinProvider1->SkinData();
    if (data->Skinned() && data->CacheBitmap && !data->CacheBitmap->Empty()) {
        PaintMarkerArea();
        return;
    }
    const TPoint tip{GradPanel->Left() + GradPanel->Width(), GradPanel->Top() + GradY};
    // During a paint event the form's canvas already has a DC. GradPanelMouseDown calls this
    // method directly, and then a canvas on the window stands in.
    if (Canvas()->HandleAllocated()) {
        DrawMarker(Canvas()->Handle(), tip);
    } else if (HandleAllocated()) {
        WindowCanvas canvas(this);
        DrawMarker(canvas.get()->Handle(), tip);
    }
}

void TvColorDialogForm::PaintMarkerArea() {
    TvCommonData* data = vSkinProvider1->SkinData();
    // A dirty cache holds an outdated picture; copying it would keep a wrong background in
    // MarkerBitmap for all later paints.
    if (data->BackgroundDirty || !data->CacheBitmap || !HandleAllocated()) return;
    const int right = GradPanel->Left() + GradPanel->Width(), top = GradPanel->Top() - 5;
    const int height = GradPanel->Height() + 10;
    // MarkerBitmap keeps the strip's background without a marker. It is taken once from the form's
    // picture, and each paint draws on a copy, so that earlier markers don't pile up.
    if (!MarkerBitmap) {
        MarkerBitmap = CreateBmp32(10, height);
        BitBlt(MarkerBitmap->Canvas()->Handle(), 0, 0, 10, height, data->CacheBitmap->Canvas()->Handle(),
               right + vSkinProvider1->OffsetX(), top + vSkinProvider1->OffsetY(), SRCCOPY);
    }
    std::unique_ptr<TBitmap> copy(CreateBmp32(10, height));
    BitBlt(copy->Canvas()->Handle(), 0, 0, 10, height, MarkerBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
    // Drawn during a show animation too: the image painted for the animation is the one the form
    // keeps afterwards, and nothing paints the strip again until the colour changes.
    DrawMarker(copy->Canvas()->Handle(), TPoint{0, GradY + 5});
    if (Canvas()->HandleAllocated()) {
        BitBlt(Canvas()->Handle(), right, top, 10, height, copy->Canvas()->Handle(), 0, 0, SRCCOPY);
    } else {
        WindowCanvas canvas(this);
        BitBlt(canvas.get()->Handle(), right, top, 10, height, copy->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
}

void TvColorDialogForm::InvalidateMarker() {
    // Skinned too: the strip on the screen was erased by SetMarker and the marker lives in the
    // provider's picture, which only a repaint of the strip brings back.
    if (!HandleAllocated()) return;
    const TRect r = MarkerRect();
    // RDW_UPDATENOW paints before the call returns, so GradY and the dirty flag have to be final
    // by then.
    RedrawWindow(Handle(), &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

bool TvColorDialogForm::markerStripHit(int x, int y) const {
    // The strip to the right of the gradient counts as part of it: a press here is passed to the
    // gradient's handlers with the coordinates moved to GradPanel's. Only y matters to them.
    const int right = GradPanel->Left() + GradPanel->Width();
    return x >= right && x < Width() && y >= GradPanel->Top() && y < GradPanel->Top() + GradPanel->Height();
}

void TvColorDialogForm::FormMouseDown(TObject*, TMouseButton button, TShiftState shift, int x, int y) {
    if (markerStripHit(x, y))
        GradPanelMouseDown(GradPanel, button, shift, x - GradPanel->Left() - GradPanel->Width(), y - GradPanel->Top());
}

void TvColorDialogForm::FormMouseMove(TObject*, TShiftState shift, int x, int y) {
    if (markerStripHit(x, y))
        GradPanelMouseMove(GradPanel, shift, x - GradPanel->Left() - GradPanel->Width(), y - GradPanel->Top());
}

void TvColorDialogForm::FormMouseUp(TObject*, TMouseButton button, TShiftState shift, int x, int y) {
    // A drag begun in the strip ends wherever the button is let go; else it would go on with no
    // button held.
    if (markerStripHit(x, y) || GradPressed)
        GradPanelMouseUp(GradPanel, button, shift, x - GradPanel->Left() - GradPanel->Width(), y - GradPanel->Top());
}

// ---- The hue/saturation field ---------------------------------------------------------------------

void TvColorDialogForm::PaintCursor(int x, int y, TCanvas* canvas) { canvas->Ellipse(x - 5, y - 5, x + 5, y + 5); }

void TvColorDialogForm::ColorPanelPaint(TObject*, TCanvas* canvas) {
    if (!canvas) return;
    if (PaletteBitmap)
        BitBlt(canvas->Handle(), 0, 0, PaletteBitmap->Width(), PaletteBitmap->Height(),
               PaletteBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
    // No circle is drawn while the button is down, as the mouse pointer marks the place itself.
    // ColorPanelMouseUp clears the flag before it repaints, which brings the circle back.
    if (ExPressed) return;
    const TPoint cursor = UseCoords ? ColorCoord : hsvCursor();
    PaintCursor(cursor.X, cursor.Y, canvas);
}

void TvColorDialogForm::ColorPanelMouseDown(TObject*, TMouseButton, TShiftState, int x, int y) {
    if (ColorPanel->CanFocus()) ColorPanel->SetFocus();
    // Set before the repaint below, which then wipes the old circle.
    ExPressed = true;
    // In a panel 260 wide and high, the point (65, 65) gives hue 90 and saturation 0.75.
    SetInternalColor(static_cast<int>(Round(x * 360.0 / ColorPanel->Width())),
                     1 - static_cast<double>(y) / ColorPanel->Height());
    repaintColorPanel();
    const TPoint topLeft = ColorPanel->ClientToScreen(TPoint{0, 0});
    const RECT confine{topLeft.X, topLeft.Y, topLeft.X + ColorPanel->Width(), topLeft.Y + ColorPanel->Height()};
    // Keeps the pointer inside the field during the drag, so that hue and saturation stay in range
    // in ColorPanelMouseMove. The rectangle is in screen coordinates, and ColorPanelMouseUp has to
    // lift it, or the pointer stays locked in.
    ClipCursor(&confine);
}

void TvColorDialogForm::ColorPanelMouseMove(TObject*, TShiftState, int x, int y) {
    if (!ExPressed) return;
    SetInternalColor(static_cast<int>(Round(x * 360.0 / ColorPanel->Width())),
                     1 - static_cast<double>(y) / ColorPanel->Height());
}

void TvColorDialogForm::ColorPanelMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    ClipCursor(nullptr);
    ExPressed = false;
    repaintColorPanel();
}

// ---- The gradient ---------------------------------------------------------------------------------

void TvColorDialogForm::GradPanelMouseDown(TObject*, TMouseButton, TShiftState, int, int y) {
    if (GradPanel->CanFocus()) GradPanel->SetFocus();
    GradPressed = true;
    // SetCurrentColor works out the saturation or brightness edit from GradY, so the row is stored
    // first. UseCoords is raised for this one call only; left on, later colours from palettes or
    // edits would keep the old hue.
    GradY = y;
    UseCoords = true;
    SetCurrentColor(GradToColor(y));
    UseCoords = false;
    // Draws the marker straight away at the row SetMarker has just found.
    FormPaint(this);
}

void TvColorDialogForm::GradPanelMouseMove(TObject*, TShiftState, int, int y) {
    if (!GradPressed) return;
    InvalidateMarker();
    GradY = y;
    UseCoords = true;
    SetCurrentColor(GradToColor(y));
    UseCoords = false;
}

void TvColorDialogForm::GradPanelMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    ClipCursor(nullptr);
    GradPressed = false;
    InvalidateMarker();
}

// ---- The edits ------------------------------------------------------------------------------------

void TvColorDialogForm::SetColorFromEdit(TColor color, bool& flag) {
    // Ends the echo when the dialog itself fills the edits. `flag` refers to one of the file-wide
    // flags and stays up during SetCurrentColor, so the group being typed in isn't rewritten.
    if (ColorChanging) return;
    flag = true;
    SetCurrentColor(color);
    MainPal->SetItemIndex(-1);
    repaintColorPanel();
    flag = false;
}

void TvColorDialogForm::vREditChange(TObject*) {
    // Only the low 8 bits count: 300 becomes 44.
    const int r = vREdit->AsInteger() & 0xFF, g = vGEdit->AsInteger() & 0xFF, bl = vBEdit->AsInteger() & 0xFF;
    SetColorFromEdit(makeColor(r, g, bl, 0), RgbChanging);
}

void TvColorDialogForm::vHEditChange(TObject*) {
    // Saturation and brightness are typed in percent, while the conversion takes them from 0 to 1.
    SetColorFromEdit(Hsv2Rgb(vHEdit->AsInteger(), vSEdit->Value() / 100, vVEdit->Value() / 100), HsvChanging);
}

// The number is taken as a TColor, red in the lowest byte: 255 is red and 65280 is green.
void TvColorDialogForm::vEditDecimalChange(TObject*) { SetColorFromEdit(vEditDecimal->AsInteger(), DecChanging); }

void TvColorDialogForm::vEditHexChange(TObject*) {
    // Only the text before the first blank counts, so each digit typed has an effect. The digits
    // are read red first and swapped into TColor order: FF8000 becomes 0x0080FF.
    const String word = ExtractWord(1, vEditHex->Text(), TSysCharSet{' '});
    SetColorFromEdit(SwapInteger(static_cast<std::int32_t>(HexToInt(word))), HexChanging);
}

void TvColorDialogForm::vEditHexKeyPress(TObject*, char& key) {
    // The edit mask also lets the letters G to Z through, so hex digits are singled out here.
    // Setting the key to 0 swallows it.
    const bool hexDigit = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'F') || (key >= 'a' && key <= 'f');
    // Copy, Enter, paste and Esc pass; everything else (Backspace too) is dropped.
    const bool control = key == 3 || key == 13 || key == 22 || key == 27;
    if (!hexDigit && !control) key = 0;
}

// ---- Palettes and buttons -------------------------------------------------------------------------

void TvColorDialogForm::MainPalChange(TObject* sender) {
    auto* palette = dynamic_cast<TvColorsPanel*>(sender);
    // Index -1 is a selection being cleared, as ExitPanels and SetColorFromEdit do; it must not
    // change the colour.
    if (!palette || palette->ItemIndex() == -1) return;
    // An unused custom cell holds no colour to take.
    if (palette == AddPal && palette->Colors()->Strings(palette->ItemIndex()) == "FFFFFF") return;
    SetCurrentColor(palette->ColorValue());
    repaintColorPanel();
}

void TvColorDialogForm::MainPalDblClick(TObject*) { vBitBtn1->Click(); }

void TvColorDialogForm::AddPalDblClick(TObject*) { vBitBtn1->Click(); }

void TvColorDialogForm::vBitBtn1Click(TObject*) { SetModalResult(mrOk); }

void TvColorDialogForm::vBitBtn2Click(TObject*) { SetModalResult(mrCancel); }

void TvColorDialogForm::vBitBtn3Click(TObject*) {
    TStrings* colors = AddPal->Colors();
    const String hex = vEditHex->Text();
    // A selected cell is overwritten in place and CurrCustomIndex stays. With none selected the
    // colour goes to CurrCustomIndex, which moves on: from a fresh form the first colours fill
    // cells 0, 1, 2 and so on up to 15.
    if (AddPal->ItemIndex() != -1) {
        colors->SetStrings(AddPal->ItemIndex(), hex);
    } else {
        colors->SetStrings(CurrCustomIndex, hex);
        // The last cell keeps being overwritten once it is reached.
        if (CurrCustomIndex < colors->Count() - 1) ++CurrCustomIndex;
    }
    AddPal->GenerateColors();
    AddPal->SkinData()->Invalidate();
}

void TvColorDialogForm::vBitBtn4Click(TObject*) {
    // Unfolds the dialog to its full width; the button is then disabled, as there is nothing more
    // to show.
    SetWidth(Constraints()->MaxWidth());
    vBitBtn4->SetEnabled(false);
}

void TvColorDialogForm::vBitBtn5Click(TObject*) {
    // Without an owner dialog the help context is 0.
    if (Application) Application->HelpContext(OwnerDialog ? OwnerDialog->HelpContext() : 0);
}

// ---- The screen picker ----------------------------------------------------------------------------

void TvColorDialogForm::vSpeedButton1Click(TObject*) {
    // The picker works on a still picture: the monitor holding the dialog is copied into `b`, a
    // borderless maximised form shows the copy, and colours are read from it. The copy has to be
    // taken before that form appears. cbSize must be filled in first, or GetMonitorInfo fails.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfo(MonitorFromWindow(HandleAllocated() ? Handle() : nullptr, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT area = monitor.rcMonitor;
    b = CreateBmp32(area.Right - area.Left, area.Bottom - area.Top);
    HDC screen = GetDC(nullptr);
    const int saved = SaveDC(screen);
    BitBlt(b->Canvas()->Handle(), 0, 0, b->Width(), b->Height(), screen, area.Left, area.Top, SRCCOPY);

    // Runs on both ways out, normal and by exception. The panel goes before the form that owns it,
    // and the bitmap goes last because PickFormPaint draws it as long as the form exists.
    auto finish = [&] {
        if (PickPanel) PickPanel->Free();
        PickPanel = nullptr;
        if (pickForm_) pickForm_->Free();
        pickForm_ = nullptr;
        RestoreDC(screen, saved);
        ReleaseDC(nullptr, screen);
        delete b;
        b = nullptr;
    };
    try {
        // Tag -98: the dialog hook leaves the pick form unskinned.
        pickForm_ = NewObject<TForm>(Application);
        pickForm_->SetTag(kLibraryTag);
        pickForm_->SetVisible(false);
        pickForm_->SetDoubleBuffered(true);
        PickPanel = NewObject<TPanel>(pickForm_);
        PickPanel->SetParent(pickForm_);
        PickPanel->SetBorderStyle(bsSingle);
        PickPanel->SetBevelOuter(bvNone);
        PickPanel->SetCtl3D(false);
        const TPoint at = SelectedPanel->ClientToScreen(TPoint{0, 0});
        PickPanel->SetBounds(at.X, at.Y, SelectedPanel->Width(), SelectedPanel->Height());
        PickPanel->SetColor(SelectedPanel->Brush()->Color());
        PickPanel->SetVisible(true);
        pickForm_->SetCursor(crCross);
        pickForm_->SetBorderStyle(bsNone);
        pickForm_->SetWindowState(wsMaximized);
        pickForm_->OnPaint = [this](TObject* sender) { PickFormPaint(sender); };
        // There is no handler for the button's release: the press alone takes the colour and
        // closes the form.
        wireMouse(pickForm_, &TvColorDialogForm::PickFormMouseDown, &TvColorDialogForm::PickFormMouseMove, nullptr);
        pickForm_->OnKeyDown = [this](TObject* s, WORD& key, TShiftState sh) { PickFormKeyDown(s, key, sh); };
        pickForm_->ShowModal();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TvColorDialogForm::PickFormPaint(TObject*) {
    if (pickForm_ && b) pickForm_->Canvas()->Draw(0, 0, b);
}

void TvColorDialogForm::PickFormMouseMove(TObject*, TShiftState, int x, int y) {
    if (!PickPanel || !b) return;
    // Reads the snapshot and not the live screen, so the swatch panel and the pick form can't
    // influence the result. GetPixel returns red in the lowest byte, the same order as a TColor.
    PickColor = static_cast<TColor>(GetPixel(b->Canvas()->Handle(), x, y));
    PickPanel->SetColor(PickColor);
}

void TvColorDialogForm::PickFormMouseDown(TObject*, TMouseButton, TShiftState, int x, int y) {
    if (!b) return;
    PickColor = static_cast<TColor>(GetPixel(b->Canvas()->Handle(), x, y));
    SetCurrentColor(PickColor);
    // Ends the modal loop in vSpeedButton1Click, which then frees the form; it must not be freed
    // here, inside its own event.
    if (pickForm_) pickForm_->Close();
}

void TvColorDialogForm::PickFormKeyDown(TObject*, WORD& key, TShiftState) {
    // Esc closes the picker without calling SetCurrentColor, so the dialog keeps its colour.
    if (key == VK_ESCAPE && pickForm_) pickForm_->Close();
}

// ---- The form's life ------------------------------------------------------------------------------

void TvColorDialogForm::FormCreate(TObject*) {
    // The index is file-wide and would otherwise keep its value from an earlier form, while the
    // custom cells of this one start out unused.
    CurrCustomIndex = 0;
    CreateExtBmp();
}

void TvColorDialogForm::FormShow(TObject*) {
    // ColorToRGB turns a system colour into real channels, which the code above splits by bytes.
    // This comes before the owner's DoShow, so code run from there finds the dialog already
    // showing its colour.
    SetCurrentColor(ColorToRGB(OwnerDialog ? OwnerDialog->Color() : SelectedPanel->Brush()->Color()));
    if (OwnerDialog) OwnerDialog->DoShow();
    // The strip's background is taken again from the form's picture at the next paint.
    delete MarkerBitmap;
    // Done after SetCurrentColor, whose immediate repaint may already have filled the bitmap.
    MarkerBitmap = nullptr;
}

void TvColorDialogForm::FormDestroy(TObject*) {
    delete PaletteBitmap;
    PaletteBitmap = nullptr;
}
