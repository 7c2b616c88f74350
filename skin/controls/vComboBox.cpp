#include "skin/controls/vComboBox.h"

#include <memory>

#include "platform/vcl/Forms.h"
#include "skin/adapters/vnComboWnd.h"
#include "skin/controls/vEdit.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnGlow.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

constexpr int kComboKind = 3;
constexpr int kComboBorder = 3;
constexpr UINT kItemFlags = DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP | DT_NOPREFIX;

bool ownerDrawStyle(TComboBoxStyle style) { return style == csOwnerDrawFixed || style == csOwnerDrawVariable; }

// Keys a read-only combo box does not take: space, page and arrow keys, end and home (32..40),
// the digit 9, letters and F4.
bool readOnlyKey(WPARAM key) { return (key >= 32 && key <= 40) || key == 57 || (key >= 65 && key <= 90) || key == 115; }

}  // namespace

TvCustomComboBox::TvCustomComboBox(TComponent* owner)
    : TCustomComboBox(owner), skinData_(new TvCtrlSkinData(this, false)), boundLabel_(nullptr) {
    TCustomComboBox::SetDropDownCount(16);
    skinData_->CtrlKind = kComboKind;
    skinData_->HostControl = this;
    if (skinData_->SkinSection.empty()) skinData_->SkinSection = "COMBOBOX";
    disabledKind_ = dkBlended;
    itemScaleNum_ = itemScaleDen_ = 1;
    boundLabel_ = new TvBoundLabel(skinData_);
    droppedFlag_ = false;
    readOnly_ = false;
    showButton_ = true;
}

TvCustomComboBox::~TvCustomComboBox() {
    releaseListAdapter();
    delete boundLabel_;
    boundLabel_ = nullptr;
    TvCommonData* data = skinData_;
    skinData_ = nullptr;
    delete data;
}

void TvCustomComboBox::releaseListAdapter() { ReleaseComboList(listWindow_, listAdapter_); }

bool ReadOnlyComboDrops(UINT message) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYUP:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case CN_KEYDOWN:
    case CN_CHAR:
    case CN_SYSKEYDOWN:
    case CN_SYSCHAR: return true;
    default: return false;
    }
}

void ReleaseComboList(HWND& listWindow, TvnComboListWnd*& adapter) {
    if (!listWindow) return;
    if (IsWindow(listWindow)) {
        const LONG_PTR style = GetWindowLongW(listWindow, GWL_STYLE);
        SetWindowLongW(listWindow, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_THICKFRAME)) | WS_BORDER);
    }
    TvnScrollWnd* scrollAdapter = adapter;
    adapter = nullptr;
    UninitializeACScroll(listWindow, true, false, scrollAdapter);
    listWindow = nullptr;
}

void TvCustomComboBox::CreateParams(TCreateParams& params) {
    TCustomComboBox::CreateParams(params);
    if (Style() == csDropDown || Style() == csDropDownList) params.Style |= CBS_OWNERDRAWFIXED;
}

void TvCustomComboBox::CreateWnd() {
    TCustomComboBox::CreateWnd();
    skinData_->Loaded();
}

void TvCustomComboBox::DestroyWnd() {
    // The list goes with the window: a new window's list is adapted afresh.
    releaseListAdapter();
    TCustomComboBox::DestroyWnd();
}

void TvCustomComboBox::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    skinData_->Invalidate();
}

void TvCustomComboBox::SetDisabledKind(TvDisabledKind value) {
    if (value == disabledKind_) return;
    disabledKind_ = value;
    skinData_->Invalidate();
}

void TvCustomComboBox::SetShowButton(bool value) {
    if (value == showButton_) return;
    showButton_ = value;
    skinData_->Invalidate();
}

void TvCustomComboBox::SetDropDownCount(int value) {
    if (value != DropDownCount()) TCustomComboBox::SetDropDownCount(value);
}

bool TvCustomComboBox::userDrawing() const { return ownerDrawStyle(Style()) && static_cast<bool>(OnDrawItem); }

TRect TvCustomComboBox::ButtonRect() {
    const int w = Style() != csSimple && showButton_ ? GetSystemMetrics(SM_CXVSCROLL) + 1 : 0;
    const int left = UseRightToLeftAlignment() ? 2 : Width() - w - 2;
    return TRect{left, 2, left + w, Height() - 2};
}

int TvCustomComboBox::ButtonHeight() { return ComboButtonHeight(skinData_); }

bool TvCustomComboBox::Focused() {
    if (!HandleAllocated()) return false;
    const HWND focus = GetFocus();
    return (focus && (focus == EditHandle() || focus == TCustomComboBox::ListHandle())) || skinData_->HasFocus;
}

void TvCustomComboBox::Invalidate() {
    if (skinData_ && Focused()) skinData_->HasFocus = true;
    TCustomComboBox::Invalidate();
}

int TvCustomComboBox::IndexOf(const String& text) const {
    for (int i = 0; i < Items()->Count(); ++i)
        if (Items()->Strings(i) == text) return i;
    return -1;
}

void TvCustomComboBox::ChangeScale(int multiplier, int divisor) {
    itemScaleNum_ *= multiplier;
    itemScaleDen_ *= divisor;
    if (multiplier != divisor && divisor != 0) RecreateWnd();
}

// ---- Painting -----------------------------------------------------------------------------------

void TvCustomComboBox::PrepareCache() {
    InitCacheBmp(skinData_);
    TBitmap* cache = skinData_->CacheBitmap;
    int cacheHeight = Height();
    if (Style() == csSimple) {
        cacheHeight = ItemHeight() + 8;
        cache->SetSize(Width(), cacheHeight);
    }
    TCacheInfo ci;
    GetParentCache(skinData_, ci);
    PaintItem(skinData_, ci, true, ControlIsActive(skinData_) ? 1 : 0, TRect{0, 0, Width(), cacheHeight},
              TPoint{Left(), Top()}, cache, true);
    if (Style() != csSimple) {
        const TRect b = ButtonRect();
        const TRect text = UseRightToLeftAlignment() ? TRect{b.Right + 1, 3, Width() - 3, cacheHeight - 3}
                                                     : TRect{3, 3, b.Left - 1, cacheHeight - 3};
        TOwnerDrawState state{odComboBoxEdit};
        if ((Focused() || skinData_->HasFocus) && (Style() == csDropDownList || ownerDrawStyle(Style()))) {
            state += odSelected;
            state += odFocused;
        }
        cache->Canvas()->Lock();
        Canvas()->SetHandle(cache->Canvas()->Handle());
        DrawItem(ItemIndex(), text, state);
        Canvas()->SetHandle(nullptr);
        cache->Canvas()->Unlock();
        if (showButton_) PaintButton();
    }
    if (!Enabled() && !userDrawing()) BmpDisabledKind(cache, disabledKind_, Parent(), ci, TPoint{Left(), Top()});
    skinData_->BackgroundDirty = false;
}

void TvCustomComboBox::PaintButton() {
    PaintComboButton(skinData_, ButtonRect(), droppedFlag_ ? 2 : (ControlIsActive(skinData_) ? 1 : 0), Height());
}

// ---- The drop button, shared with the extended combo boxes --------------------------------------

int ComboButtonHeight(TvCommonData* skinData) {
    TvSkinManager* manager = skinData->GetSkinManager();
    if (skinData->Skinned() && manager && manager->IsValidImgIndex(manager->ConstData.ComboGlyph))
        return HeightOfImage(manager->SkinImages()[static_cast<std::size_t>(manager->ConstData.ComboGlyph)]);
    return 16;
}

void PaintComboButton(TvCommonData* skinData, const TRect& button, int state, int height) {
    TvSkinManager* manager = skinData->GetSkinManager();
    TBitmap* cache = skinData->CacheBitmap;
    if (!manager || !cache) return;
    const TvnSkinIndexCache& indexes = manager->ConstData;
    if (manager->IsValidSkinIndex(indexes.ComboBtn))
        PaintItem(indexes.ComboBtn, "COMBOBTN", MakeCacheInfo(cache, 0, 0), true, state, button, TPoint{0, 0}, cache,
                  manager, indexes.PatternComboBtn, indexes.HotPatternComboBtn);
    if (manager->IsValidImgIndex(indexes.ComboGlyph)) {
        const TvMaskData& glyph = manager->SkinImages()[static_cast<std::size_t>(indexes.ComboGlyph)];
        const int x = button.Left + (button.Width() - WidthOfImage(glyph)) / 2;
        const int y = (height - ComboButtonHeight(skinData)) / 2;
        DrawSkinGlyph(cache, TPoint{x, y}, state, 1, glyph, MakeCacheInfo(cache, 0, 0));
    }
}

void TvCustomComboBox::OurPaintHandler(HDC dc) {
    if (!Showing() || !HandleAllocated()) return;
    HDC target = dc ? dc : GetDC(Handle());
    skinData_->PaintSuspended = skinData_->GetUpdating();
    const bool printing = !skinData_->PrintTarget || skinData_->PrintTarget == target;
    if ((!InAnimationProcess || printing) && !skinData_->PaintSuspended) {
        skinData_->BackgroundDirty = skinData_->BackgroundDirty || skinData_->PartlyVisible ||
                                     (Parent() && GetBoolMsg(Parent(), SCMD_ISPARTLYVISIBLE)) || userDrawing();
        skinData_->PartlyVisible = !Parent() || !RectInRect(Parent()->ClientRect(), BoundsRect());
        if (skinData_->BackgroundDirty) PrepareCache();
        UpdateCorners(skinData_, ControlIsActive(skinData_) ? 1 : 0, kAllCorners);
        TBitmap* cache = skinData_->CacheBitmap;
        HDC source = cache->Canvas()->Handle();
        switch (Style()) {
        case csSimple: BitBltBorder(target, 0, 0, Width(), cache->Height(), source, 0, 0, kComboBorder); break;
        case csDropDown:
            if (Focused()) {
                // The focused edit child shows the text itself.
                BitBltBorder(target, 0, 0, Width(), cache->Height(), source, 0, 0, kComboBorder);
                const TRect b = ButtonRect();
                BitBlt(target, b.Left, b.Top, b.Width(), b.Height(), source, b.Left, b.Top, SRCCOPY);
            } else {
                BitBlt(target, 0, 0, Width(), cache->Height(), source, 0, 0, SRCCOPY);
            }
            break;
        default:
            BitBlt(target, 0, 0, Width(), Height(), source, 0, 0, SRCCOPY);
            Canvas()->SetHandle(nullptr);
            break;
        }
    }
    if (!dc) ReleaseDC(Handle(), target);
}

void TvCustomComboBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
    if (skinData_ && skinData_->Skinned())
        drawSkinnedItem(index, rect, state);
    else
        drawPlainItem(index, rect, state);
}

void TvCustomComboBox::drawSkinnedItem(int index, const TRect& rect, TOwnerDrawState state) {
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    TvSkinManager* manager = skinData_->GetSkinManager();
    const bool valid = index >= 0 && index < Items()->Count();
    const String text = valid ? Items()->Strings(index) : String();
    const bool editPart = state.Contains(odComboBoxEdit);
    std::unique_ptr<TBitmap> picture(CreateBmp32(rect.Width(), rect.Height()));
    TCanvas* canvas = picture->Canvas();
    canvas->Font()->Assign(Font());
    TBitmap* cache = skinData_->CacheBitmap;
    const TCacheInfo ci = editPart && cache ? MakeCacheInfo(cache, rect.Left, rect.Top) : [this] {
        TCacheInfo plain = EmptyCI;
        plain.PlainColor = ColorToRGB(Color());
        return plain;
    }();
    const TRect whole{0, 0, rect.Width(), rect.Height()};
    int selection = -1;
    TColor colour;
    if (state.Contains(odSelected)) {
        selection = manager->GetSkinIndex("SELECTION");
        colour = manager->GetHighLightColor(true);
        Canvas()->Brush()->SetColor(colour);
        if (selection < 0)
            FillDC(canvas->Handle(), whole, colour);
        else
            PaintItem(selection, "SELECTION", ci, true, 1, whole, TPoint{0, 0}, picture.get(), manager);
        canvas->Font()->SetColor(manager->GetHighLightFontColor(true));
    } else {
        colour = editPart ? Color() : manager->GetActiveEditColor();
        if (editPart && cache)
            BitBlt(canvas->Handle(), 0, 0, rect.Width(), rect.Height(), cache->Canvas()->Handle(), rect.Left, rect.Top,
                   SRCCOPY);
        else
            FillDC(canvas->Handle(), whole, colour);
        Canvas()->Brush()->SetColor(colour);
    }
    if (!userDrawing()) {
        UINT flags = kItemFlags;
        if (UseRightToLeftAlignment()) flags |= DT_RIGHT;
        if (UseRightToLeftReading()) flags |= DT_RTLREADING;
        canvas->Brush()->SetStyle(bsClear);
        if (editPart && Style() == csDropDown) {
            TRect r = whole;
            vnDrawText(canvas->Handle(), Text(), r, flags);
        } else {
            TRect r{2, 0, rect.Width() - 2, rect.Height()};
            if (selection < 0) {
                canvas->Font()->SetColor(state.Contains(odSelected) ? manager->GetHighLightFontColor(true)
                                         : editPart                 ? Font()->Color()
                                                                    : manager->GetActiveEditFontColor());
                vnDrawText(canvas->Handle(), text, r, flags);
            } else {
                vnWriteTextEx(canvas, text, true, r, flags, selection, true, manager);
            }
            if (state.Contains(odFocused) && selection < 0) canvas->DrawFocusRect(whole);
        }
    } else if (valid) {
        TCanvas* control = Canvas();
        const HDC saved = control->Handle();
        control->Lock();
        control->SetHandle(canvas->Handle());
        const int savedState = SaveDC(canvas->Handle());
        SetViewportOrgEx(canvas->Handle(), -rect.Left, -rect.Top, nullptr);
        OnDrawItem(this, index, rect, state);
        RestoreDC(canvas->Handle(), savedState);
        control->SetHandle(saved);
        control->Unlock();
    }
    BitBlt(Canvas()->Handle(), rect.Left, rect.Top, rect.Width(), rect.Height(), canvas->Handle(), 0, 0, SRCCOPY);
}

void TvCustomComboBox::drawPlainItem(int index, const TRect& rect, TOwnerDrawState state) {
    TCanvas* canvas = Canvas();
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetStyle(bsSolid);
    if (state.Contains(odSelected)) {
        canvas->Brush()->SetColor(clHighlight);
        canvas->FillRect(rect);
        canvas->Font()->SetColor(clHighlightText);
    } else {
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(rect);
        canvas->Font()->SetColor(Font()->Color());
    }
    if (index < 0 || index >= Items()->Count()) return;
    TRect r{rect.Left + 2, rect.Top, rect.Right - 2, rect.Bottom};
    if (userDrawing()) {
        OnDrawItem(this, index, r, state);
    } else {
        canvas->Brush()->SetStyle(bsClear);
        vnDrawText(canvas->Handle(), Items()->Strings(index), r, kItemFlags);
    }
    if (state.Contains(odFocused)) canvas->DrawFocusRect(rect);
}

// ---- Messages -----------------------------------------------------------------------------------

void TvCustomComboBox::ComboWndProc(TMessage& message, HWND window, WNDPROC procedure) {
    const bool edit = window && window == EditHandle();
    if (edit && readOnly_ && ReadOnlyComboDrops(message.Msg)) return;
    if (edit && skinData_ && !InState(this, csDestroying) && skinData_->Skinned() && Style() != csSimple) {
        // The cache shows the text while the edit child is not being edited.
        const bool editing = (Focused() || skinData_->HasFocus) && Enabled() && !readOnly_;
        if (!editing) {
            switch (message.Msg) {
            case WM_PAINT: {
                PAINTSTRUCT ps;
                BeginPaint(window, &ps);
                EndPaint(window, &ps);
                return;
            }
            case WM_ERASEBKGND:
            case WM_NCPAINT: message.Result = 1; return;
            default: break;
            }
        }
    }
    TCustomComboBox::ComboWndProc(message, window, procedure);
}

void TvCustomComboBox::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CN_MEASUREITEM:
        if (!ownerDrawStyle(Style())) {
            auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
            // Measured off screen: the list asks while the control's window is still being made.
            std::unique_ptr<TBitmap> probe(CreateBmp32(1, 1));
            probe->Canvas()->Font()->Assign(Font());
            const int textHeight = probe->Canvas()->TextHeight("A");
            measure->itemHeight = static_cast<UINT>(MulDiv(textHeight, itemScaleNum_, itemScaleDen_) + 2);
            message.Result = TRUE;
            return;
        }
        break;
    case CN_DRAWITEM: {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
        Canvas()->SetHandle(draw->hDC);
        DrawItem(static_cast<int>(draw->itemID), draw->rcItem, OwnerDrawStateOf(draw->itemState));
        Canvas()->SetHandle(nullptr);
        message.Result = TRUE;
        return;
    }
    case WM_LBUTTONDOWN:
        if (readOnly_) {
            SetFocus();
            return;
        }
        break;
    case WM_LBUTTONDBLCLK:
        if (readOnly_) {
            SetFocus();
            if (OnDblClick) OnDblClick(this);
            return;
        }
        break;
    default: break;
    }
    TCustomComboBox::Dispatch(message);
}

bool TvCustomComboBox::readOnlySwallows(const TMessage& message) const {
    if (!readOnly_) return false;
    switch (message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
    case CN_SYSCHAR: return readOnlyKey(message.WParam);
    case WM_CHAR: return true;
    default: return false;
    }
}

void TvCustomComboBox::mouseMoved(TMessage& message) {
    ComboMouseMoved(this, skinData_, DroppedDown(), message, [this](TMessage& m) { TCustomComboBox::WndProc(m); },
                    [this] { Repaint(); });
}

void ComboMouseMoved(TWinControl* control, TvCommonData* data, bool dropped, TMessage& message,
                     const std::function<void(TMessage&)>& host, const std::function<void()>& repaint) {
    if (dropped) {
        host(message);
        return;
    }
    const bool entering = message.Msg == CM_MOUSEENTER;
    if (!entering) {
        TPoint cursor;
        vnMousePos(cursor);
        RECT window;
        GetWindowRect(control->Handle(), &window);
        if (TRect(window).Contains(cursor)) return;
    } else {
        if (data->MouseInside) return;
        if (TvSkinManager* manager = data->GetSkinManager()) manager->SetActiveControl(control->Handle());
    }
    data->MouseInside = entering;
    data->BackgroundDirty = true;
    repaint();
    host(message);
    data->HideOwnGlow();
    if (entering)
        ShowGlowingIfNeeded(data);
    else
        ClearGlows();
}

bool TvCustomComboBox::skinnedStage(TMessage& message) {
    switch (message.Msg) {
    case WM_SETFOCUS:
    case CM_ENTER:
        if (!CanFocus()) break;
        skinData_->HasFocus = true;
        skinData_->MouseInside = false;
        skinData_->BackgroundDirty = true;
        TCustomComboBox::WndProc(message);
        Repaint();
        return true;
    case WM_KILLFOCUS:
    case CM_EXIT:
        SetDroppedDown(false);
        skinData_->HasFocus = false;
        skinData_->MouseInside = false;
        skinData_->BackgroundDirty = true;
        TCustomComboBox::WndProc(message);
        Repaint();
        return true;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(Handle(), &ps);
        if (!InAnimationProcess) OurPaintHandler(reinterpret_cast<HDC>(message.WParam));
        EndPaint(Handle(), &ps);
        return true;
    }
    case WM_NCPAINT:
        if (InAnimationProcess) OurPaintHandler(nullptr);
        return true;
    case WM_PRINT: {
        skinData_->SetUpdating(false);
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        OurPaintHandler(dc);
        if (Style() == csDropDown && skinData_->HasFocus && skinData_->CacheBitmap)
            BitBlt(dc, 0, 0, skinData_->CacheBitmap->Width(), skinData_->CacheBitmap->Height(),
                   skinData_->CacheBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
        return true;
    }
    case WM_SETFONT:
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    case CM_MOUSEWHEEL: skinData_->BackgroundDirty = true; break;
    case WM_COMMAND:
        if (readOnly_) return true;
        droppedFlag_ = false;
        skinData_->BackgroundDirty = true;
        OurPaintHandler(nullptr);
        break;
    case WM_CTLCOLORLISTBOX:
        if (!InState(this, csLoading) && !listWindow_) {
            listWindow_ = reinterpret_cast<HWND>(message.LParam);
            listAdapter_ = new TvnComboListWnd(listWindow_, nullptr, skinData_->GetSkinManager(), "EDIT", true,
                                               Style() == csSimple);
        }
        break;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        if (InState(this, csDesigning)) break;
        mouseMoved(message);
        return true;
    case CN_COMMAND:
        if (HIWORD(message.WParam) == CBN_DROPDOWN) {
            droppedFlag_ = true;
            // The pressed button shows while the list is open.
            skinData_->BackgroundDirty = true;
        } else if (HIWORD(message.WParam) == CBN_CLOSEUP) {
            droppedFlag_ = false;
            skinData_->BackgroundDirty = true;
            OurPaintHandler(nullptr);
        }
        break;
    default: break;
    }
    CommonWndProc(message, skinData_);
    TCustomComboBox::WndProc(message);
    if (!skinData_) return true;
    switch (message.Msg) {
    case WM_SETFONT:
    case CM_ENABLEDCHANGED: Repaint(); break;
    case CB_SETCURSEL:
    case CM_TEXTCHANGED:
    case CM_CHANGED:
        skinData_->BackgroundDirty = true;
        Repaint();
        break;
    case CM_FONTCHANGED:
        if (Visible()) SetItemHeight(ItemHeight());
        Invalidate();
        break;
    default:
        if (message.Msg == SM_SKINCMD && HIWORD(message.WParam) == SCMD_MENUBORDER) message.Result = DroppedDown() ? 1 : 0;
        break;
    }
    return false;
}

void TvCustomComboBox::WndProc(TMessage& message) {
    if (!skinData_) {
        TCustomComboBox::WndProc(message);
        return;
    }
    if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD) {
        const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(skinData_->GetSkinManager());
        switch (HIWORD(message.WParam)) {
        case SCMD_NEWSKIN:
            if (!ownManager) break;
            CommonWndProc(message, skinData_);
            if (listAdapter_) listAdapter_->vnWndProc(message);
            return;
        case SCMD_REMOVESKIN:
            if (!ownManager) break;
            CommonWndProc(message, skinData_);
            if (!skinData_->CustomColor) SetColor(clWindow);
            if (!skinData_->CustomFont) Font()->SetColor(clWindowText);
            releaseListAdapter();
            return;
        case SCMD_REFRESH:
            if (!ownManager) break;
            CommonWndProc(message, skinData_);
            Repaint();
            return;
        case SCMD_PARENTUPDATED:
            if (!skinData_->GetUpdating()) break;
            skinData_->SetUpdating(false);
            Repaint();
            return;
        case SCMD_ISSKINNED: message.Result = 1; return;
        case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return;
        case SCMD_MOUSELEAVE:
            if (HandleAllocated()) SendMessage(Handle(), CM_MOUSELEAVE, 0, 0);
            break;
        default: break;
        }
    }
    if (readOnlySwallows(message)) return;
    if (ControlIsReady(this) && skinData_->Skinned()) {
        if (skinnedStage(message)) return;
    } else {
        TCustomComboBox::WndProc(message);
        if (message.Msg == CM_FONTCHANGED) {
            if (Visible()) SetItemHeight(ItemHeight());
            Invalidate();
        }
    }
    FollowBoundLabel(this, boundLabel_, disabledKind_, message);
}
