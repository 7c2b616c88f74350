/*
 * Runs a small pop-up calculator that can pass its result to a linked numeric edit. Key buttons
 * other than the memory keys, and typed characters, all end in CalcKey, which edits the display
 * text or hands an operator to operatorStep. Status ties the steps together: csFirst means the
 * next digit starts a new number, csValid that a number is being entered, and csError that the
 * display holds no number until it is cleared. A pending Operator and its Operand wait until the
 * next operator arrives, so sums are worked strictly from left to right. The form closes when it
 * loses activation.
 */
#include "skin/controls/vCalcForm.h"

#include <cmath>

#include "platform/controls/MessageBox.h"
#include "platform/rtl/SysUtils.h"
#include "platform/shell/DynLibs.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/win/Resources.h"
#include "skin/controls/vNumEdit.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/graphics/vGraphUtils.h"

String CloseHint;
String MinimizeHint;
// Scratch list shared by all calculator windows; applyShape empties and refills it on each use.
std::vector<TRect> ArOR;

namespace {

constexpr char kEnter = 13, kEscape = 27, kBackspace = 8, kCopy = 3, kPaste = 22;
// The digit keys (0..9) carry their digit in Tag.
const char* const kDigitCaptions[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
int vCalcFormInitCount = 0;

// LoadString returns the number of characters copied, or 0 when the string is missing, which
// becomes an empty text. The String copies the buffer, so the result outlives the library handle.
String loadSystemText(HMODULE library, UINT id) {
    char buffer[256] = {};
    const int length = LoadString(reinterpret_cast<HINSTANCE>(library), id, buffer, static_cast<int>(sizeof buffer));
    return length > 0 ? String(buffer, static_cast<std::size_t>(length)) : String();
}

}  // namespace

void vCalcFormInitialization() {
    // Only the first of several start-up calls loads the hints. FormCreate reads them once, so
    // this must run before a form is created for its buttons to have hints.
    if (vCalcFormInitCount++ != 0) return;
    CloseHint.clear();
    MinimizeHint.clear();
    if (HMODULE user = LoadLibrary("User32")) {
        CloseHint = loadSystemText(user, 905);
        MinimizeHint = loadSystemText(user, 900);
        FreeLibrary(user);
    }
}

void vCalcFormFinalization() {
    if (vCalcFormInitCount == 0 || --vCalcFormInitCount != 0) return;
    CloseHint.clear();
    MinimizeHint.clear();
    ArOR.clear();
}

// ---- Layout -------------------------------------------------------------------------------------

TvCalcForm::TvCalcForm(TComponent* owner) : TForm(owner) {
    {
        // The layout is built inside the load scope and before the events are attached, so the
        // handlers find their panels and buttons in place.
        TFormLoadScope loading(this);
        buildLayout();
    }
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnDeactivate = [this](TObject* sender) { FormDeactivate(sender); };
    OnKeyPress = [this](TObject* sender, char& key) { FormKeyPress(sender, key); };
}

// The form owns each key; keys_ only refers to it, and Notification drops the reference when the
// key goes away.
TvSpeedButton* TvCalcForm::addKey(const String& caption, int x, int y, int width, std::function<void()> click) {
    auto* key = NewObject<TvSpeedButton>(this);
    key->SetParent(FCalculatorPanel);
    key->SetBounds(x, y, width, 20);
    key->SetCaption(caption);
    key->SkinData()->SetSkinSection("SPEEDBUTTON_SMALL");
    key->SetCursor(crHandPoint);
    // No flag is set, so a disabled key is neither blended nor greyed.
    key->SetDisabledGlyphKind(0);
    key->OnClick = [click](TObject*) { click(); };
    keys_.push_back(key);
    return key;
}

void TvCalcForm::buildLayout() {
    SetTag(kLibraryTag);
    SetBorderStyle(bsNone);
    // The call is qualified because this class's own SetText writes to the calculator display, not
    // to the window caption.
    TForm::SetText("Calculator");
    SetClientWidth(214);
    SetClientHeight(172);
    SetColor(clBtnFace);
    // The form sees key presses before the focused control, so typing works wherever the focus is.
    SetKeyPreview(true);
    SetPosition(poMainFormCenter);

    PopupMenu1 = new TPopupMenu(this);
    auto item = [this](const char* caption, TShortCut shortCut, bool visible, std::function<void()> click) {
        auto* menuItem = new TMenuItem(this);
        menuItem->SetCaption(caption);
        menuItem->SetShortCut(shortCut);
        menuItem->SetVisible(visible);
        menuItem->OnClick = [click](TObject*) { click(); };
        PopupMenu1->Items()->Add(menuItem);
        return menuItem;
    };
    item("&Copy", ShortCutOf(VK_INSERT, false, true, false), true, [this] { Copy(); });
    TMenuItem* pasteItem = item("&Paste", ShortCutOf(VK_INSERT, true, false, false), true, [this] { Paste(); });
    item("OK", ShortCutOf(VK_RETURN, false, false, false), false, [this] {
        if (Status == csError) {
            if (BeepOnError) MessageBeep(0);
            return;
        }
        // Rewrites the typed text in its normal form before OnCalcOk is told, so "1.50" becomes
        // "1.5".
        SetDisplay(GetDisplay());
        if (OnCalcOk) OnCalcOk(this);
    });
    item("Cancel", ShortCutOf(VK_ESCAPE, false, false, false), false, [this] {
        if (OnCalcCancel) OnCalcCancel(this);
    });
    // Paste is offered only while the clipboard holds text.
    PopupMenu1->OnPopup = [pasteItem](TObject*) { pasteItem->SetEnabled(Clipboard()->HasFormat(CF_TEXT)); };

    FMainPanel = NewObject<TvPanel>(this);
    FMainPanel->SkinData()->SetSkinSection("PANEL");
    FMainPanel->SetParent(this);
    FMainPanel->SetAlign(alClient);
    FMainPanel->SetBorderWidth(2);
    FMainPanel->SetBorderStyle(bsSingle);
    FMainPanel->SetCtl3D(false);
    FMainPanel->SetPopupMenu(PopupMenu1);

    vDragBar1 = NewObject<TvDragBar>(this);
    vDragBar1->SkinData()->SetSkinSection("DRAGBAR");
    vDragBar1->SetParent(FMainPanel);
    vDragBar1->SetBounds(3, 3, 206, 20);
    vDragBar1->SetCaption("Calculator");
    vDragBar1->SetCursor(crHandPoint);
    vToolButton1 = NewObject<TvSpeedButton>(this);
    vToolButton1->SkinData()->SetSkinSection("TOOLBUTTON");
    vToolButton1->SetParent(vDragBar1);
    vToolButton1->SetBounds(0, 0, 17, 18);
    vToolButton1->SetAlign(alRight);
    vToolButton1->SetCaption("X");
    vToolButton1->OnClick = [this](TObject*) { Close(); };
    vToolButton3 = NewObject<TvSpeedButton>(this);
    vToolButton3->SkinData()->SetSkinSection("TOOLBUTTON");
    vToolButton3->SetParent(vDragBar1);
    vToolButton3->SetBounds(0, 0, 16, 18);
    vToolButton3->SetAlign(alRight);
    vToolButton3->SetCaption("_");
    vToolButton3->OnClick = [](TObject*) {
        if (Application) Application->Minimize();
    };

    FCalculatorPanel = NewObject<TvPanel>(this);
    FCalculatorPanel->SkinData()->SetSkinSection("PANEL");
    FCalculatorPanel->SetParent(FMainPanel);
    FCalculatorPanel->SetBounds(3, 25, 206, 142);
    FCalculatorPanel->SetAlign(alBottom);
    FCalculatorPanel->SetBevelOuter(bvNone);
    FCalculatorPanel->SetBorderWidth(4);
    FCalculatorPanel->SetCaption(" ");

    FDisplayPanel = NewObject<TvPanel>(this);
    FDisplayPanel->SkinData()->SetSkinSection("EDIT");
    FDisplayPanel->SetParent(FCalculatorPanel);
    FDisplayPanel->SetBounds(4, 4, 198, 20);
    FDisplayPanel->SetAlign(alTop);
    FDisplayPanel->SetAlignment(taRightJustify);
    FDisplayPanel->SetCaption("0 ");
    FDisplayPanel->SetColor(clWhite);
    FDisplayPanel->SetCtl3D(true);
    FDisplayPanel->SetBorderStyle(bsSingle);
    FDisplayPanel->SetBevelOuter(bvNone);
    FDisplayPanel->SetBorderWidth(3);
    FDisplayPanel->SetPopupMenu(PopupMenu1);

    FCalcPanel = NewObject<TvPanel>(this);
    FCalcPanel->SkinData()->SetSkinSection("PANEL");
    FCalcPanel->SetParent(FCalculatorPanel);
    FCalcPanel->SetBounds(5, 29, 81, 19);
    FCalcPanel->SetBevelOuter(bvLowered);
    FCalcPanel->SetCaption(" ");

    addKey("<-", 89, 29, 55, [this] { CalcKey(kBackspace); });
    addKey("C", 146, 29, 55, [this] { CalcKey('C'); });
    // Columns are 33 pixels apart and keys 31 wide, which leaves a gap of 2: the first ends at 36,
    // the next starts at 38. Rows, 22 apart with keys 20 high, leave the same gap.
    const int columns[] = {5, 38, 71, 104, 137, 170};
    struct Row {
        int y;
        const char* captions[6];
    };
    const Row rows[] = {{51, {"MC", "7", "8", "9", "/", "sqrt"}},
                        {73, {"MR", "4", "5", "6", "*", "%"}},
                        {95, {"MS", "1", "2", "3", "-", "1/%"}},
                        {117, {"MP", "0", "\xC2\xB1", ".", "+", "="}}};
    for (const Row& row : rows)
        for (int column = 0; column < 6; ++column) {
            const String caption = row.captions[column];
            std::function<void()> click;
            int digit = -1;
            for (int d = 0; d < 10; ++d)
                if (caption == kDigitCaptions[d]) digit = d;
            TvSpeedButton* key = nullptr;
            if (digit >= 0) {
                // The digit key is made with an empty function, which must not be called, because
                // the real handler needs the key pointer and can only be attached afterwards. It
                // rebuilds the character from Tag: 7 gives '0' + 7 = '7'.
                key = addKey(caption, columns[column], row.y, 31, nullptr);
                key->SetTag(digit);
                key->OnClick = [this, key](TObject*) { CalcKey(static_cast<char>('0' + key->Tag())); };
                continue;
            }
            if (caption == "MC" || caption == "MR" || caption == "MS" || caption == "MP")
                click = [this, caption] { memoryKey(caption); };
            else if (caption == "sqrt")
                click = [this] { CalcKey('Q'); };
            else if (caption == "1/%")
                click = [this] { CalcKey('R'); };
            else if (caption == "\xC2\xB1")
                click = [this] { CalcKey('_'); };
            else
                click = [this, c = caption[0]] { CalcKey(c); };
            key = addKey(caption, columns[column], row.y, 31, click);
            // The key is hidden but stays in keys_, so Key still finds it; typing R reaches the
            // same reciprocal step.
            if (caption == "1/%") key->SetVisible(false);
        }
}

// Finds a key by its exact caption and gives null when there is none; hidden keys count too.
TvSpeedButton* TvCalcForm::Key(const String& caption) const {
    for (TvSpeedButton* key : keys_)
        if (key->Caption() == caption) return key;
    return nullptr;
}

void TvCalcForm::Notification(TComponent* component, TOperation operation) {
    TForm::Notification(component, operation);
    if (operation != opRemove) return;
    // The edit belongs to someone else and can be destroyed while the calculator lives, so the
    // pointer is dropped here.
    if (component == LinkedEdit) LinkedEdit = nullptr;
    std::erase(keys_, component);
}

// ---- The form's events --------------------------------------------------------------------------

void TvCalcForm::FormCreate(TObject*) {
    vToolButton1->SetHint(CloseHint);
    vToolButton3->SetHint(MinimizeHint);
    DisplayText = "0";
}

void TvCalcForm::CreateParams(TCreateParams& params) {
    TForm::CreateParams(params);
    params.Style |= WS_POPUP;
    params.WindowClass.style |= CS_DROPSHADOW;
}

void TvCalcForm::CreateWnd() {
    TForm::CreateWnd();
    // The shadow is a style of the window class, not of one window. It is combined with the styles
    // the class already has, so those are kept.
    SetClassLong(Handle(), GCL_STYLE, static_cast<LONG>(GetClassLong(Handle(), GCL_STYLE) | CS_DROPSHADOW));
}

void TvCalcForm::FormShow(TObject*) {
    if (LinkedEdit) SetDisplay(LinkedEdit->Value());
    // The colour is chosen at each showing, so a skin switched while the form was hidden is picked
    // up.
    SetColor(DefaultManager && DefaultManager->SkinData()->SkinActive ? DefaultManager->GetGlobalColor() : clBtnFace);
}

void TvCalcForm::FormDeactivate(TObject*) { Close(); }

void TvCalcForm::FormKeyPress(TObject*, char& key) { CalcKey(key); }

// ---- The display --------------------------------------------------------------------------------

double TvCalcForm::GetDisplay() {
    // The word "Error" cannot be parsed as a number, so the error state reads as 0 instead of
    // failing in StrToFloat.
    if (Status == csError) return 0;
    return StrToFloat(Trim(DisplayText));
}

void TvCalcForm::SetDisplay(double value) {
    // Precision counts significant digits and is raised to at least 2: with 4, one third shows as
    // 0.3333. When the formatted text equals the current one, no change event is raised.
    const String text = FloatToStrF(value, ffGeneral, std::max<int>(2, Precision), 0);
    if (text == DisplayText) return;
    SetText(text);
    if (OnCalcDisplayChange) OnCalcDisplayChange(this);
}

double TvCalcForm::GetValue() { return GetDisplay(); }

void TvCalcForm::SetValue(double value) {
    // Setting the status first also leaves the error state, and the next digit typed replaces the
    // value instead of extending it.
    Status = csFirst;
    SetDisplay(value);
}

void TvCalcForm::SetText(const String& value) {
    if (value == DisplayText) return;
    DisplayText = value;
    TextChanged();
}

void TvCalcForm::TextChanged() {
    TForm::TextChanged();
    if (!FDisplayPanel) return;  // the form's caption, given while the layout is built
    // The added space keeps the right-aligned number off the edge; DisplayText itself does not
    // contain it.
    FDisplayPanel->SetCaption(DisplayText + " ");
    FDisplayPanel->SkinData()->BackgroundDirty = true;
    if (OnCalcTextChange) OnCalcTextChange(this);
}

// Called before a character is added or removed: a finished result gives way to "0" and entry
// begins. During entry it does nothing.
void TvCalcForm::CheckFirst() {
    if (Status != csFirst) return;
    Status = csValid;
    SetText("0");
}

// The status changes before the display, so event handlers no longer meet the error state. An
// Operator of '=' means nothing is pending; Memory is kept.
void TvCalcForm::Clear() {
    Status = csFirst;
    SetDisplay(0);
    Operator = '=';
}

void TvCalcForm::Error() {
    // The status is set before the text, so a handler that asks for the value during the change
    // gets 0.
    Status = csError;
    SetText("Error");
    if (BeepOnError) MessageBeep(0);
    if (OnCalcError) OnCalcError(this);
}

void TvCalcForm::Copy() { Clipboard()->SetAsText(DisplayText); }

void TvCalcForm::Paste() {
    if (!Clipboard()->HasFormat(CF_TEXT)) return;
    String text = Clipboard()->AsText();
    const String currency = FormatSettings.CurrencyString;
    // An empty currency string must be skipped: find would match it at position 0 for ever.
    // Otherwise every occurrence is removed, so "$12.5" with the currency "$" is read as 12.5.
    if (!currency.empty())
        for (std::size_t at = text.find(currency); at != String::npos; at = text.find(currency)) text.erase(at, currency.size());
    double value = 0;
    // A text that is not a number leaves "0", not the error state.
    if (TryStrToFloat(Trim(text), value))
        SetDisplay(value);
    else
        SetText("0");
}

// MC works even in the error state, since it does not read the display. The other keys need a
// number and then make the next digit start a new one.
void TvCalcForm::memoryKey(const String& caption) {
    if (caption == "MC") {
        Memory = 0;
        showMemory();
        return;
    }
    if (Status == csError) return;
    Status = csFirst;
    if (caption == "MS") {
        Memory = GetDisplay();
        showMemory();
    } else if (caption == "MP") {
        Memory += GetDisplay();
        showMemory();
    } else if (caption == "MR") {
        // This turns the status to csValid, so a recalled number counts as entered and a pending
        // operator will use it: 5 + MR with 3 in memory gives 8 on '='.
        CheckFirst();
        SetDisplay(Memory);
    }
}

void TvCalcForm::showMemory() { FCalcPanel->SetCaption(Memory != 0 ? "M" : " "); }

// ---- The state machine --------------------------------------------------------------------------

void TvCalcForm::giveValueToEdit(bool closeWithPopup) {
    // An error on the display has no number for the edit: the edit keeps its value and the
    // calculator stays open.
    if (!LinkedEdit || Status == csError) return;
    TvCustomNumEdit* edit = LinkedEdit;
    // The value is stored before focus, selection and OnChange, so the handler sees the new number
    // and the selection covers the new text.
    edit->SetValue(StrToFloat(Trim(DisplayText)));
    if (edit->CanFocus()) edit->SetFocus();
    if (edit->AutoSelect()) edit->SelectAll();
    if (edit->OnChange) edit->OnChange(edit);
    // With closeWithPopup the form closes only if the edit has a pop-up window; without it, it
    // always closes.
    if (!closeWithPopup || edit->PopupWindow()) Close();
}

void TvCalcForm::operatorStep(char key) {
    // Without a newly entered number only the operator is replaced, so 5 + * 2 = multiplies. With
    // one, the pending operation runs first: 2 + 3 * 4 = shows 5 at '*' and 20 at '='.
    if (Status == csValid) {
        Status = csFirst;
        double r = GetDisplay();
        // The percentage depends on the pending operator. 200 + 10 % takes 10 percent of 200 and
        // gives 220; 50 * 20 % multiplies by 0.2 and gives 10.
        if (key == '%') {
            if (Operator == '*' || Operator == '/')
                r /= 100;
            else if (Operator == '+' || Operator == '-')
                r = Operand * r / 100;
        }
        switch (Operator) {
        case '*': SetDisplay(Operand * r); break;
        case '+': SetDisplay(Operand + r); break;
        case '-': SetDisplay(Operand - r); break;
        case '/':
            if (r == 0)
                Error();
            else
                SetDisplay(Operand / r);
            break;
        default: break;
        }
    }
    Operator = key;
    // The result becomes the left side of the next operation. After a division by zero GetDisplay
    // gives 0 here, and giveValueToEdit then refuses to pass a value on.
    Operand = GetDisplay();
    if ((key == kEnter || key == '%' || key == '=') && OnCalcResult) OnCalcResult(this);
    if (key == '=') giveValueToEdit(true);
}

void TvCalcForm::CalcKey(char key) {
    // Letters are folded to capitals, so c and C both clear. Ctrl+C arrives as character 3 and is
    // not affected.
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    // In the error state every key but C becomes 0, which matches no case below; even Escape is
    // ignored until the display is cleared.
    if (Status == csError && key != 'C') key = 0;
    if (OnCalcKey) OnCalcKey(this, key);
    switch (key) {
    case kCopy: Copy(); break;
    case kBackspace: {
        // A finished result is not shortened digit by digit: it first becomes "0", which then
        // stays "0".
        CheckFirst();
        const std::u16string text = Utf8ToUtf16(DisplayText);
        // Removing the last digit must not leave an empty text or a lone minus, so "7" and "-7"
        // both become "0" while "12" becomes "1".
        if (text.size() == 1 || (text.size() == 2 && text[0] == u'-'))
            SetText("0");
        else
            SetText(Utf16ToUtf8(text.substr(0, text.size() - 1)));
        break;
    }
    case kEnter:
        // Enter works in two steps: the first press computes the result and leaves csFirst, the
        // second passes it to the edit and closes the form.
        if (Status == csFirst)
            giveValueToEdit(false);
        else
            operatorStep(key);
        break;
    case '%':
    case '*':
    case '+':
    case '-':
    case '/':
    case '=': operatorStep(key); break;
    case kPaste: Paste(); break;
    case kEscape:
        // Escape first clears a display other than "0"; pressed again on "0", it returns the focus
        // to the edit and closes.
        if (DisplayText != "0") {
            Clear();
        } else {
            if (LinkedEdit && LinkedEdit->CanFocus()) LinkedEdit->SetFocus();
            Close();
        }
        break;
    case ',':
    case '.':
        CheckFirst();
        // Comma and full stop both enter the locale's separator, and a second one is ignored. On a
        // fresh entry the "0" stays in front of it.
        if (DisplayText.find(FormatSettings.DecimalSeparator) == String::npos)
            SetText(DisplayText + FormatSettings.DecimalSeparator);
        break;
    case 'C': Clear(); break;
    case 'Q': {
        if (Status == csError) break;
        // The root counts as a result, so the next digit starts a new number: 9 becomes 3. A
        // negative value leads to the error state.
        Status = csFirst;
        const double value = GetDisplay();
        if (value < 0)
            Error();
        else
            SetDisplay(std::sqrt(value));
        break;
    }
    case 'R': {
        if (Status == csError) break;
        Status = csFirst;
        const double value = GetDisplay();
        if (value == 0)
            Error();
        else
            SetDisplay(1 / value);
        break;
    }
    // The status is left alone: a number being typed can be continued after its sign changes,
    // while a negated result is still replaced by the next digit.
    case '_': SetDisplay(-GetDisplay()); break;
    default:
        if (key >= '0' && key <= '9') {
            CheckFirst();
            // A lone "0" is dropped, so typing 5 gives "5" and not "05". A text in exponent form
            // takes no more digits, as they would lengthen the exponent.
            const String text = DisplayText == "0" ? String() : DisplayText;
            if (text.find('E') != String::npos) break;
            // A minus sign does not use up a place, but the decimal separator does. With Precision
            // 4, "1.23" is full at 4 characters and "-1.23" at 5.
            const std::size_t limit = static_cast<std::size_t>(std::max<int>(2, Precision)) + (!text.empty() && text[0] == '-' ? 1 : 0);
            if (Utf8ToUtf16(text).size() < limit)
                SetText(text + key);
            else if (BeepOnError)
                MessageBeep(0);
        }
        break;
    }
}

// ---- The window ---------------------------------------------------------------------------------

void TvCalcForm::applyShape() {
    // The skin comes from the linked edit; without an edit or an active skin the window region is
    // left as it is.
    TvSkinManager* manager = LinkedEdit ? LinkedEdit->SkinData()->GetSkinManager() : nullptr;
    if (!manager || !manager->SkinData()->SkinActive) return;
    ArOR.clear();
    const int image = FMainPanel->SkinData()->BorderImageIndex;
    if (manager->IsValidImgIndex(image)) {
        const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(image)];
        AddRgn(ArOR, Width(), md, 0, false);
        AddRgn(ArOR, Width(), md, Height() - md.BottomBorder, true);
    }
    // Starts from the full window and subtracts each collected rectangle; with no valid border
    // image the list is empty and the window stays rectangular.
    HRGN region = CreateRectRgn(0, 0, Width(), Height());
    for (const TRect& r : ArOR) {
        HRGN cut = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
        CombineRgn(region, region, cut, RGN_DIFF);
        DeleteObject(cut);
    }
    // Windows owns the region after this call, so unlike the `cut` regions it is not deleted here.
    // No redraw is asked for because the call comes from WM_NCPAINT, while painting is already
    // under way.
    SetWindowRgn(Handle(), region, FALSE);
}

void TvCalcForm::WndProc(TMessage& message) {
    const bool managerActive = DefaultManager && DefaultManager->SkinData()->SkinActive;
    // With a skin active the background is not erased, since the main panel fills the client area
    // and an erase would show as flicker.
    if (message.Msg == WM_ERASEBKGND && managerActive) return;
    if (message.Msg == WM_NCPAINT) applyShape();
    TForm::WndProc(message);
}
