/*
 * Draws a splitter bar with the current skin, or with the standard look plus a glyph or grip dots
 * when no skin applies. Window messages come in through WndProc, which answers skin commands
 * first, hands everything to the plain splitter while unskinned, and otherwise keeps the hover,
 * focus and dirty flags in the shared skin data. Those flags and the pressed flag set by the mouse
 * methods choose the state that the next Paint shows. A skinned paint builds the whole picture in
 * a temporary bitmap and copies it to the screen in one go.
 */
#include "skin/controls/vSplitter.h"

#include "platform/vcl/Forms.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

constexpr int kSplitterKind = 75;
constexpr int kGripLength = 21, kGripThickness = 4;
constexpr TColor kDesignFrameColor = 16767182;  // 0xFFD8CE

}  // namespace

// Each 2 by 2 cell gets c1 at its upper left and c2 diagonally below, which looks like a raised
// dot. The upright grip, 4 wide and 21 high, gives 2 columns and 11 rows.
void DrawGripDots(TCanvas* canvas, const TRect& r, TColor c1, TColor c2) {
    for (int y = r.Top; y < r.Bottom; y += 2)
        for (int x = r.Left; x < r.Right; x += 2) {
            canvas->SetPixel(x, y, c1);
            canvas->SetPixel(x + 1, y + 1, c2);
        }
}

TvSplitter::TvSplitter(TComponent* owner)
    : TSplitter(owner), skinData_(std::make_unique<TvCommonData>(this, false)), glyph_(std::make_unique<TBitmap>()) {
    skinData_->CtrlKind = kSplitterKind;
    SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks});
    SetWidth(6);
}

TvSplitter::~TvSplitter() = default;

void TvSplitter::AfterConstruction() {
    TSplitter::AfterConstruction();
    // A splitter created in code gets no Loaded() call from form streaming, so its skin data is
    // prepared here as well.
    skinData_->Loaded();
}

void TvSplitter::Loaded() {
    TSplitter::Loaded();
    skinData_->Loaded();
}

// Null empties the glyph, and painting then falls back to the grip. Otherwise the picture is
// copied with Assign, so the caller keeps its own bitmap.
void TvSplitter::SetGlyph(TBitmap* value) {
    if (value)
        glyph_->Assign(value);
    else
        glyph_->SetSize(0, 0);
    Repaint();
}

void TvSplitter::SetShowGrip(bool value) {
    showGrip_ = value;
    Repaint();
}

// Centres the grip along and across the bar: an upright splitter 6 wide and 101 high gets left 1
// and top 40.
TRect TvSplitter::gripRect() const {
    if (vertical()) {
        const int left = (Width() - kGripThickness) / 2, top = (Height() - kGripLength) / 2;
        return TRect(left, top, left + kGripThickness, top + kGripLength);
    }
    const int left = (Width() - kGripLength) / 2, top = (Height() - kGripThickness) / 2;
    return TRect(left, top, left + kGripLength, top + kGripThickness);
}

void TvSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Hints are switched off for the whole application during the drag. The flag keeps a second
    // press before the release from saving the already disabled setting over the real one.
    if (!ShowHintStored) {
        AppShowHint = Application->ShowHint();
        Application->SetShowHint(false);
        ShowHintStored = true;
    }
    // A neighbour collapsed by AutoSnap is brought back to the splitter's edge so that it is found.
    if (AutoSnap() && Parent()) {
        TWinControl* parent = Parent();
        for (int i = 0; i < parent->ControlCount(); ++i) {
            TControl* control = parent->Controls(i);
            if (Align() == alTop && control->Height() == 0) control->SetTop(Top());
            else if (Align() == alLeft && control->Width() == 0) control->SetLeft(Left());
        }
    }
    // Follows the loop above because the inherited method looks for the control to resize at the
    // splitter's edge.
    TSplitter::MouseDown(button, shift, x, y);
    MousePressed = true;
    if (ResizeStyle() == rsUpdate) Repaint();
}

void TvSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TSplitter::MouseUp(button, shift, x, y);
    MousePressed = false;
    if (ResizeStyle() == rsUpdate) Repaint();
    Application->SetShowHint(AppShowHint);
    ShowHintStored = false;
}

void TvSplitter::paintGlyph(TBitmap* target) {
    const int left = (Width() - glyph_->Width()) / 2, top = (Height() - glyph_->Height()) / 2;
    // A 32-bit glyph is blended by its alpha channel. Other formats have none, so one colour of
    // the bitmap is treated as transparent instead.
    if (glyph_->PixelFormat() == pf32bit) {
        CopyByMask(TRect(left, top, left + glyph_->Width(), top + glyph_->Height()),
                   TRect(0, 0, glyph_->Width(), glyph_->Height()), target, glyph_.get(), EmptyCI, false);
    } else {
        glyph_->SetTransparent(true);
        target->Canvas()->Draw(left, top, glyph_.get());
    }
}

void TvSplitter::paintSkinned() {
    TvCommonData* data = skinData_.get();
    const TRect r = ClientRect();
    InitCacheBmp(data);
    TBitmap* cache = data->CacheBitmap;
    // 0 is the normal look, 1 the active one and 2 the pressed one. Pressed is shown only with
    // rsUpdate, the style for which the mouse methods also ask for a repaint.
    int state = ControlIsActive(data) ? 1 : 0;
    if (MousePressed && ResizeStyle() == rsUpdate) state = 2;

    TvnBGInfo info;
    // The parent's background is requested from the splitter's own position, so that a pattern or
    // gradient continues across the bar without a seam.
    info.SourceX = Left();
    info.SourceY = Top();
    info.BgRect = r;
    GetBGInfo(&info, Parent(), false);
    PaintItem(data, BGInfoToCI(&info), true, state, r, TPoint(Left(), Top()), cache, true);

    if (!glyph_->Empty()) {
        paintGlyph(cache);
    } else if (showGrip_) {
        TvSkinManager* manager = data->GetSkinManager();
        const int image = vertical() ? manager->ConstData.GripVertical : manager->ConstData.GripHorizontal;
        // A skin without a grip image for this direction still gets a grip, drawn as dots.
        if (!manager->IsValidImgIndex(image)) {
            DrawGripDots(cache->Canvas(), gripRect(), clWhite, clBlack);
        } else {
            const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(image)];
            const TPoint at((Width() - WidthOfImage(md)) / 2, (Height() - HeightOfImage(md)) / 2);
            DrawSkinGlyph(cache, at, state, 1, md, MakeCacheInfo(cache));
        }
    }
    BitBlt(Canvas()->Handle(), 0, 0, Width(), Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
    // The splitter keeps no cache between paints.
    delete data->CacheBitmap;
    // The pointer must be cleared after the delete, or the next paint would find a bitmap that no
    // longer exists.
    data->CacheBitmap = nullptr;

    // Drawn on the canvas after the copy, since the copy would cover it.
    if (InState(this, csDesigning)) {
        TCanvas* canvas = Canvas();
        canvas->Pen()->SetStyle(psDot);
        canvas->Pen()->SetMode(pmXor);
        canvas->Pen()->SetColor(kDesignFrameColor);
        canvas->Brush()->SetStyle(bsClear);
        canvas->Rectangle(r);
    }
    // This path does not go through TSplitter::Paint, so the event is raised here, last, and a
    // handler can draw over the finished bar.
    if (OnPaint) OnPaint(this);
}

void TvSplitter::Paint() {
    if (skinData_->Skinned(true)) {
        paintSkinned();
        return;
    }
    TSplitter::Paint();
    if (glyph_->Empty()) {
        if (showGrip_) DrawGripDots(Canvas(), gripRect(), clWhite, clBlack);
        return;
    }
    if (glyph_->PixelFormat() == pf32bit) {
        // The alpha glyph is blended over what the canvas shows under it.
        const int left = (Width() - glyph_->Width()) / 2, top = (Height() - glyph_->Height()) / 2;
        std::unique_ptr<TBitmap> area(CreateBmp32(glyph_->Width(), glyph_->Height()));
        // Blending needs the pixels under the glyph, so they are fetched from the canvas, mixed in
        // a 32-bit bitmap and copied back to the same place.
        BitBlt(area->Canvas()->Handle(), 0, 0, area->Width(), area->Height(), Canvas()->Handle(), left, top, SRCCOPY);
        const TRect whole(0, 0, area->Width(), area->Height());
        CopyByMask(whole, whole, area.get(), glyph_.get(), EmptyCI, false);
        BitBlt(Canvas()->Handle(), left, top, area->Width(), area->Height(), area->Canvas()->Handle(), 0, 0, SRCCOPY);
    } else {
        const int left = (Width() - glyph_->Width()) / 2, top = (Height() - glyph_->Height()) / 2;
        glyph_->SetTransparent(true);
        Canvas()->Draw(left, top, glyph_.get());
    }
}

void TvSplitter::WndProc(TMessage& message) {
    TvCommonData* data = skinData_.get();
    // Handled before the readiness test below, so a splitter that is not skinned yet still
    // answers. The comparison with 0 keeps WM_NULL from being taken for a skin command if the
    // message number is not set.
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0) {
        const auto fromManager = reinterpret_cast<TvSkinManager*>(message.LParam) == data->GetSkinManager();
        switch (HIWORD(message.WParam)) {
            case SCMD_NEWSKIN:
                // A command from another skin manager is not acted on here and goes on as an
                // ordinary message.
                if (!fromManager) break;
                CommonWndProc(message, data);
                return;
            case SCMD_REMOVESKIN:
            case SCMD_REFRESH:
                if (!fromManager) break;
                CommonWndProc(message, data);
                Repaint();
                return;
            case SCMD_ISSKINNED:
                message.Result = 1;
                return;
            case SCMD_GETAPPLICATION:
                message.Result = reinterpret_cast<LRESULT>(Application);
                return;
            default:
                break;
        }
    }

    if (!ControlIsReady(this) || !data->Skinned(true)) {
        // The enter event is raised before the inherited handling and the leave event after it.
        if (message.Msg == CM_MOUSEENTER && OnMouseEnter) OnMouseEnter(this);
        TSplitter::WndProc(message);
        if (message.Msg == CM_MOUSELEAVE && OnMouseLeave) OnMouseLeave(this);
        return;
    }

    switch (message.Msg) {
        case WM_MOVE:
        case WM_SIZE:
        case WM_MOUSEWHEEL:
        case CM_VISIBLECHANGED:
        case CM_ENABLEDCHANGED:
            // Only marks the cached background as outdated; the message still goes on to the
            // common and inherited handling.
            data->BackgroundDirty = true;
            break;
        case WM_ERASEBKGND:
        case WM_NCPAINT:
            // Reports the erase as done. The skinned paint covers the whole client area, and
            // erasing first would make it flicker.
            message.Result = 1;
            return;
        case CM_MOUSEENTER:
            if (OnMouseEnter) OnMouseEnter(this);
            break;
        default:
            // Ends a suspended paint once the parent has been updated. If painting was not
            // suspended, the command takes the normal route.
            if (message.Msg == SM_SKINCMD && HIWORD(message.WParam) == SCMD_PARENTUPDATED && data->PaintSuspended) {
                data->SetUpdating(false);
                Repaint();
                return;
            }
            break;
    }

    // The inherited handler sees the message only if the common skin code has not dealt with it.
    if (!CommonWndProc(message, data)) TSplitter::WndProc(message);

    switch (message.Msg) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case CM_ENTER:
        case CM_EXIT:
            data->HasFocus = message.Msg == CM_ENTER || message.Msg == WM_SETFOCUS;
            // A focus change drops the hover state, so the bar does not stay lit by an earlier
            // mouse move.
            data->MouseInside = false;
            data->BackgroundDirty = true;
            Repaint();
            break;
        case CM_MOUSEENTER:
        case CM_MOUSELEAVE:
            // While the splitter has the focus, or in the designer, the mouse does not change its
            // look.
            if (data->HasFocus || InState(this, csDesigning)) break;
            data->MouseInside = message.Msg == CM_MOUSEENTER;
            data->BackgroundDirty = true;
            Repaint();
            if (message.Msg == CM_MOUSELEAVE && OnMouseLeave) OnMouseLeave(this);
            break;
        default:
            break;
    }
}
