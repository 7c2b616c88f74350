/*
 * Draws a value within a range as text, bar, pie or needle, in plain GDI without a skin and
 * through the skin's cache with one. Setters store a value and ask for a repaint, and Paint
 * renders the skinned picture afresh each time. SkinPaintAsBar keeps its finished bar in
 * progressCache_, reused while the size matches, so a change of look at the same size has to drop
 * it. For an animated gauge TimerAction renders the cache outside of painting and moves a light
 * band along the bar; lightPos_ and lightElapsed_ carry the sweep from tick to tick.
 */
#include "skin/controls/vGauge.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "platform/vcl/Forms.h"
#include "platform/win/Resources.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"
#include "skin/graphics/vnPNG.h"

// Milliseconds between the starts of two sweeps, shared by all gauges. TimerAction counts in steps
// of 22 and restarts once the count is above this value: at 2222 that takes 102 ticks.
int AnimLongDelay = 2222;

namespace {

constexpr int kGaugeKind = 161;
constexpr UINT kTickInterval = 22;

// A bitmap of `like`'s size made black by copying it onto itself with BLACKNESS.
std::unique_ptr<TBitmap> blackLike(int w, int h) {
    std::unique_ptr<TBitmap> b(CreateBmp32(w, h));
    b->Canvas()->SetCopyMode(cmBlackness);
    b->Canvas()->CopyRect(TRect(0, 0, w, h), b->Canvas(), TRect(0, 0, w, h));
    // Set back because the callers go on drawing and copying with this canvas.
    b->Canvas()->SetCopyMode(cmSrcCopy);
    return b;
}

}  // namespace

// Cuts off instead of rounding: 2 of 3 gives 66, and 999 of 1000 gives 99, so 100 appears only
// when the range is full. An empty range gives 0 instead of a division by zero.
int ValueToPercent(double part, double whole) {
    if (whole == 0) return 0;
    return static_cast<int>(std::trunc(part * 100 / whole));
}

// The product is formed in 64 bits so that a large extent cannot overflow. The result is cut off:
// 33 percent of 120 is 39.
int PercentToLength(int percent, int extent) {
    // extent x (percent x 0.01), exactly.
    return static_cast<int>(static_cast<long long>(extent) * percent / 100);
}

TvGauge::TvGauge(TComponent* owner) : TGraphicControl(owner) {
    lightTimer_ = new TTimer(this);
    lightTimer_->SetEnabled(false);
    lightTimer_->SetInterval(kTickInterval);
    lightTimer_->SetOnTimer([this](TObject* sender) { TimerAction(sender); });
    // Starting above the delay makes the first tick begin a sweep; until then the position far to
    // the right keeps the band off the bar.
    lightElapsed_ = AnimLongDelay + 1;
    lightPos_ = 9999;
    skinData_ = std::make_unique<TvCommonData>(this, false);
    skinData_->CtrlKind = kGaugeKind;
    SetControlStyle(ControlStyle() + csOpaque);
    SetBounds(Left(), Top(), 120, 30);
}

TvGauge::~TvGauge() {
    skinData_.reset();
    // The pointer may already be null through Notification. A timer still there is only stopped,
    // since the gauge owns it as a component; a later tick would need the skin data that is gone.
    if (TTimer* timer = lightTimer_) {
        lightTimer_ = nullptr;
        timer->SetEnabled(false);
    }
    lightBmp_.reset();
    progressCache_.reset();
}

void TvGauge::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    // The owner frees its components before the gauge's destructor runs.
    if (operation == opRemove && component == lightTimer_) lightTimer_ = nullptr;
}

void TvGauge::AfterConstruction() {
    TGraphicControl::AfterConstruction();
    skinData_->Loaded();
}

void TvGauge::Loaded() {
    TGraphicControl::Loaded();
    skinData_->Loaded();
    // SetAnimated does nothing when the value is already the stored one, so the timer needs this
    // second place to start.
    if (!designing() && animated_ && lightTimer_ && !lightTimer_->Enabled()) enableTimer(true);
}

bool TvGauge::loading() const { return InState(this, csLoading); }
bool TvGauge::designing() const { return InState(this, csDesigning); }

// ---- Properties ----

void TvGauge::SetKind(TvGaugeKind value) {
    if (value == kind_) return;
    kind_ = value;
    Refresh();
}

void TvGauge::SetShowText(bool value) {
    if (value == showText_) return;
    showText_ = value;
    Refresh();
}

void TvGauge::SetBorderStyle(TBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    Refresh();
}

void TvGauge::SetBackColor(TColor value) {
    if (value == backColor_) return;
    backColor_ = value;
    Refresh();
}

void TvGauge::SetForeColor(TColor value) {
    if (value == foreColor_) return;
    foreColor_ = value;
    Repaint();
}

void TvGauge::SetCalcPercents(bool value) {
    if (value == calcPercents_) return;
    calcPercents_ = value;
    skinData_->Invalidate();
}

void TvGauge::SetSuffix(const String& value) {
    if (value == suffix_) return;
    suffix_ = value;
    skinData_->Invalidate();
}

void TvGauge::SetProgressSkin(const String& value) {
    if (value == progressSkin_) return;
    progressSkin_ = value;
    // The cached bar shows the old section and its size may not change, so it has to be dropped by
    // hand.
    freeProgressCache();
    skinData_->BackgroundDirty = true;
    Repaint();
}

void TvGauge::SetAnimated(bool value) {
    if (value == animated_) return;
    animated_ = value;
    // At design time the value is only stored; no timer runs in the designer.
    if (designing()) return;
    // The flag takes part in choosing the bar's section and the way an upright bar is drawn, so
    // the cached picture no longer fits.
    freeProgressCache();
    enableTimer(value);
    if (!value) skinData_->Invalidate();
}

void TvGauge::SetMinValue(int value) {
    if (value == minValue_) return;
    // The check is skipped while loading, because minimum and maximum arrive one after the other
    // and the first may clash with the other's default.
    if (value > maxValue_ && !loading())
        throw EInvalidOperation(Format("Value must be between %d and %d", {-2147483647, maxValue_ - 1}));
    minValue_ = value;
    // Progress is pulled up into the new range without calling OnChange.
    if (progress_ < value) progress_ = value;
    Refresh();
}

void TvGauge::SetMaxValue(int value) {
    if (value == maxValue_) return;
    if (value < minValue_ && !loading())
        throw EInvalidOperation(Format("Value must be between %d and %d", {minValue_ + 1, 2147483647}));
    maxValue_ = value;
    if (progress_ > value) progress_ = value;
    Refresh();
}

void TvGauge::SetProgress(int value) {
    // Taken before the change, to repaint only when the whole percentage moves. In a range of 0 to
    // 1000, going from 500 to 505 stays at 50 percent: no repaint is asked for, but OnChange is
    // still called.
    const int oldPercent = GetPercentDone();
    value = LimitIt(value, minValue_, maxValue_);
    if (value == progress_) return;
    progress_ = value;
    if (GetPercentDone() != oldPercent) {
        if (!RestrictDrawing) skinData_->BackgroundDirty = true;
        Refresh();
    }
    if (OnChange) OnChange(this);
}

int TvGauge::GetPercentDone() const {
    // Both differences are taken in double, as a range from -2147483647 to 2147483647 would
    // overflow an int.
    return ValueToPercent(static_cast<double>(progress_) - minValue_, static_cast<double>(maxValue_) - minValue_);
}

void TvGauge::AddProgress(int value) {
    // The sum is formed in 64 bits and clamped to int, so adding 1 to 2147483647 does not wrap
    // round; SetProgress then limits it to the range.
    SetProgress(static_cast<int>(std::clamp(static_cast<long long>(progress_) + value, static_cast<long long>(INT_MIN),
                                            static_cast<long long>(INT_MAX))));
    Refresh();
}

int TvGauge::AnimStep() const {
    // A program may set the delay; below one tick's worth the band takes the smallest step.
    if (AnimLongDelay < 44) return 15;
    // Pixels per tick that carry the band over the gauge in about half the delay. At 2222 the
    // divisor is 50.5, so an extent of 1010 gives 20, while 400 gives 8 and is raised to 15.
    const int step = RoundHalfEven(extent() / (AnimLongDelay / 44.0));
    return step <= 15 ? 15 : step;
}

String TvGauge::text() {
    String result = IntToStr(calcPercents_ ? GetPercentDone() : progress_) + suffix_;
    // The handler receives the text with its suffix. It runs each time text is drawn, for a partly
    // filled skinned bar twice in one paint, so it should give the same answer both times.
    if (OnPaintText) OnPaintText(this, result);
    return result;
}

// ---- Unskinned painting ----

void TvGauge::PaintAsBar(TCanvas* canvas, const TRect& r) {
    const int w = r.Right - r.Left + 1, h = r.Bottom - r.Top + 1;
    const int p = GetPercentDone();
    canvas->Brush()->SetColor(backColor_);
    canvas->FillRect(r);
    canvas->Pen()->SetColor(foreColor_);
    canvas->Pen()->SetWidth(1);
    canvas->Brush()->SetColor(foreColor_);
    if (kind_ == gkHorizontalBar) {
        const int length = std::min(PercentToLength(p, w), w);
        // The right edge is the length itself, not r.Left + length.
        if (length >= 1) canvas->Rectangle(r.Left, r.Top, length, h);
    } else {
        // The bar grows upwards from the bottom. For an r of height 30, h is 31; at 50 percent the
        // length is 15 and the top edge lies at 16.
        int length = PercentToLength(p, h);
        if (length >= h) length = h - 1;
        canvas->Rectangle(r.Left, h - length, w, h);
    }
}

void TvGauge::PaintAsPie(TCanvas* canvas, const TRect& r) {
    const int extra = borderStyle_ == bsSingle ? 1 : 0;
    const int w = r.Right - r.Left + extra, h = r.Bottom - r.Top + extra;
    const int p = GetPercentDone();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
    canvas->Brush()->SetColor(backColor_);
    canvas->Pen()->SetColor(foreColor_);
    canvas->Pen()->SetWidth(1);
    canvas->Ellipse(r.Left, r.Top, w, h);
    // At 0 percent both radial points coincide, which GDI takes as a full ellipse. At 100 percent
    // they coincide again, and there the full ellipse is wanted.
    if (p <= 0) return;
    canvas->Brush()->SetColor(foreColor_);
    const int mx = w / 2, my = h / 2;
    // The angle starts at a quarter turn for 0 percent. At 25 it is pi and the point lies at the
    // right edge at half height; at 50 it lies at the bottom centre.
    const double angle = (p / 50.0 + 0.5) * std::numbers::pi;
    // Counter-clockwise from the radial point to 12 o'clock: the wedge grows clockwise.
    canvas->Pie(r.Left, r.Top, w, h, RoundHalfEven(mx * (1 - std::cos(angle))), RoundHalfEven(my * (1 - std::sin(angle))),
                mx, 0);
}

void TvGauge::PaintAsNeedle(TCanvas* canvas, const TRect& r) {
    const int extra = borderStyle_ == bsSingle ? 1 : 0;
    const int w = r.Right - r.Left + extra, h = r.Bottom - r.Top + extra;
    const int p = GetPercentDone();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
    canvas->Brush()->SetColor(backColor_);
    canvas->Pen()->SetColor(foreColor_);
    canvas->Pen()->SetWidth(1);
    // The upper half of an ellipse twice as tall, standing on the bottom edge.
    canvas->Pie(r.Left, r.Top, w, 2 * h - 1, r.Left + w, r.Bottom - 1, r.Left, r.Bottom - 1);
    canvas->MoveTo(r.Left, r.Bottom);
    canvas->LineTo(r.Left + w, r.Bottom);
    if (p <= 0) return;
    canvas->Pen()->SetColor(foreColor_);
    const int mx = Width() / 2;
    // The needle swings from left through upright to right. With a width of 120 and r.Bottom 30,
    // 25 percent gives the tip (18, 8) from the base point (60, 29).
    const double angle = p / 100.0 * std::numbers::pi;
    canvas->MoveTo(mx, r.Bottom - 1);
    canvas->LineTo(RoundHalfEven(mx * (1 - std::cos(angle))), RoundHalfEven((r.Bottom - 1) * (1 - std::sin(angle))));
}

void TvGauge::PaintAsText(TBitmap* target, const TRect& r) {
    std::unique_ptr<TBitmap> textBitmap = blackLike(target->Width(), target->Height());
    TCanvas* canvas = textBitmap->Canvas();
    canvas->Brush()->SetStyle(bsClear);
    canvas->SetFont(Font());
    canvas->Font()->SetColor(clWhite);
    const String s = text();
    const int x = (r.Right - r.Left + 1 - canvas->TextWidth(s)) / 2;
    const int y = (r.Bottom - r.Top + 1 - canvas->TextHeight(s)) / 2;
    canvas->TextRect(r, x, y, s);
    // White on the black parts, the inverse colour over the bar.
    BitBlt(target->Canvas()->Handle(), 0, 0, target->Width(), target->Height(), canvas->Handle(), 0, 0, SRCINVERT);
}

void TvGauge::paintUnskinned() {
    std::unique_ptr<TBitmap> picture = blackLike(Width(), Height());
    TRect r = ClientRect();
    // Shrinking r leaves a one-pixel rim of the black bitmap showing, and that serves as the
    // single border.
    if (borderStyle_ == bsSingle) r = r.Inflate(-1, -1);
    std::unique_ptr<TBitmap> kind = blackLike(Width(), Height());
    switch (kind_) {
        case gkText:
            kind->Canvas()->Brush()->SetColor(backColor_);
            kind->Canvas()->FillRect(r);
            break;
        case gkHorizontalBar:
        case gkVerticalBar: PaintAsBar(kind->Canvas(), r); break;
        case gkPie: PaintAsPie(kind->Canvas(), r); break;
        case gkNeedle: PaintAsNeedle(kind->Canvas(), r); break;
    }
    // The picture is still black, so combining by exclusive or copies the shape unchanged. The
    // text is combined the same way afterwards, which is why it must come second.
    BitBlt(picture->Canvas()->Handle(), 0, 0, Width(), Height(), kind->Canvas()->Handle(), 0, 0, SRCINVERT);
    if (showText_) PaintAsText(picture.get(), r);
    BitBlt(Canvas()->Handle(), 0, 0, Width(), Height(), picture->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// ---- Skinned painting ----

void TvGauge::Paint() {
    if (Width() < 1 || Height() < 1) return;
    TvCommonData* data = skinData_.get();
    if (!data->Skinned(true)) {
        paintUnskinned();
        return;
    }
    if (data->GetUpdating()) {
        Canvas()->SetPixel(0, 0, 0xFF00FF);
        return;
    }
    PrepareCache();
    // Works on the finished cache, so it has to stand between rendering and the copy to the
    // screen.
    UpdateCorners(data, 0, kAllCorners);
    BitBlt(Canvas()->Handle(), 0, 0, Width(), Height(), data->CacheBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
    // Every paint renders afresh.
    delete data->CacheBitmap;
    data->CacheBitmap = nullptr;
}

// Callers must have checked Skinned(true) first: the manager is used here and in SkinPaintAsBar
// without a test for null.
void TvGauge::PrepareCache() {
    TvCommonData* data = skinData_.get();
    InitCacheBmp(data);
    TCacheInfo ci;
    GetParentCache(data, ci);
    const TRect r(0, 0, Width(), Height());
    const TvGeneralData* section = data->SectionData();
    const bool bar = kind_ == gkHorizontalBar || kind_ == gkVerticalBar;
    // For these sections the border has to end up on top of the bar: background first, then the
    // bar, then the border mask. Otherwise the item is painted complete with its border and the
    // body goes over it.
    if (section && section->ReservedBoolean && bar) {
        PaintItemBG(data, ci, 0, r, TPoint(Left(), Top()), data->CacheBitmap);
        SkinPaintBody(r);
        TvSkinManager* manager = data->GetSkinManager();
        const int border = manager->GetMaskIndex(data->SectionIndex, data->SkinSection, "BORDERSMASK");
        if (manager->IsValidImgIndex(border))
            DrawSkinRect(data->CacheBitmap, r, true, ci, manager->SkinImages()[static_cast<std::size_t>(border)], 0, true,
                         manager);
    } else {
        PaintItem(data, ci, true, 0, r, TPoint(Left(), Top()), data->CacheBitmap, false);
        SkinPaintBody(r);
    }
    data->BackgroundDirty = false;
}

void TvGauge::SkinPaintBody(TRect r) {
    // The text goes under the bar. SkinPaintAsBar repeats it on the filled part in the bar
    // section's style, so a text crossing the bar's end shows both looks.
    if (showText_) SkinPaintAsText(r);
    switch (kind_) {
        case gkHorizontalBar:
        case gkVerticalBar: SkinPaintAsBar(r); break;
        case gkPie: SkinPaintAsPie(r); break;
        case gkNeedle: SkinPaintAsNeedle(r); break;
        case gkText: break;
    }
}

namespace {
UINT textFlags(TControl* control) {
    // DT_NOPREFIX lets an ampersand in the suffix appear as itself instead of underlining the next
    // letter.
    return GetStringFlags(control, taCenter) | DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE;
}
}  // namespace

void TvGauge::SkinPaintAsText(TRect r) {
    TCanvas* canvas = skinData_->CacheBitmap->Canvas();
    canvas->SetFont(Font());
    canvas->Pen()->SetStyle(psInsideFrame);
    WriteTextEx(canvas, text(), Enabled(), r, textFlags(this), skinData_.get(), false);
}

void TvGauge::SkinPaintAsPie(const TRect& r) {
    TCanvas* canvas = skinData_->CacheBitmap->Canvas();
    const int w = WidthOf(r, true), h = HeightOf(r, true);
    const int p = GetPercentDone();
    canvas->Pen()->SetWidth(1);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetColor(foreColor_);
    // The empty pie shows the background colour, as the classic one does.
    canvas->Brush()->SetColor(backColor_);
    canvas->Ellipse(r.Left, r.Top, w, h);
    if (p <= 0) return;
    canvas->Brush()->SetColor(foreColor_);
    const int mx = w / 2, my = h / 2;
    const double angle = (p / 50.0 + 0.5) * std::numbers::pi;
    canvas->Pie(r.Left, r.Top, w, h, RoundHalfEven(mx * (1 - std::cos(angle))), RoundHalfEven(my * (1 - std::sin(angle))),
                mx, 0);
}

void TvGauge::SkinPaintAsNeedle(const TRect& r) {
    TCanvas* canvas = skinData_->CacheBitmap->Canvas();
    const int w = WidthOf(r, true), h = HeightOf(r, true);
    const int p = GetPercentDone();
    // A clear brush keeps the skin's background visible inside the dial.
    canvas->Brush()->SetStyle(bsClear);
    canvas->Pen()->SetWidth(1);
    // The base line takes the needle's colour too.
    canvas->Pen()->SetColor(foreColor_);
    canvas->Pie(r.Left, r.Top, w, 2 * h - 1, r.Left + w, r.Bottom - 1, r.Left, r.Bottom - 1);
    canvas->MoveTo(r.Left, r.Bottom);
    canvas->LineTo(r.Left + w, r.Bottom);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pie(r.Left, r.Top, w, 2 * h - 1, r.Left + w, r.Bottom - 1, r.Left, r.Bottom - 1);
    if (p <= 0) return;
    const int mx = Width() / 2;
    const double angle = p / 100.0 * std::numbers::pi;
    canvas->MoveTo(mx, r.Bottom - 1);
    canvas->LineTo(RoundHalfEven(mx * (1 - std::cos(angle))), RoundHalfEven((r.Bottom - 1) * (1 - std::sin(angle))));
}

void TvGauge::SkinPaintAsBar(TRect r) {
    TvCommonData* data = skinData_.get();
    TBitmap* cache = data->CacheBitmap;
    TvSkinManager* manager = data->GetSkinManager();
    // The source is the cache itself, so see-through parts of the bar show the background already
    // drawn there.
    TCacheInfo ci = MakeCacheInfo(cache, 0, 0);
    const int p = GetPercentDone();
    // A section set by the program wins. Otherwise an upright bar at rest has its own section,
    // while an animated one uses the lying section and is turned later.
    String sectionName = !progressSkin_.empty() ? progressSkin_
                         : kind_ == gkVerticalBar && !animated_ ? String("PROGRESSV")
                                                                 : String("PROGRESSH");
    int index = manager->GetSkinIndex(sectionName);
    const bool vertical = kind_ == gkVerticalBar;

    if (vertical && !animated_ && manager->IsValidSkinIndex(index)) {
        const int w = WidthOf(r), h = HeightOf(r);
        const int length = std::min(PercentToLength(p, h), h);
        if (length <= 0) return;
        // The filled part stands on the bottom edge: with a height of 200 and 30 percent the
        // length is 60 and the top is 140.
        const int top = Height() - length;
        std::unique_ptr<TBitmap> b(CreateBmp32(w, r.Bottom - top));
        PaintItem(index, sectionName, ci, true, 0, TRect(0, 0, w, b->Height()), TPoint(r.Left, top), b.get(), manager);
        if (showText_) {
            b->Canvas()->SetFont(Font());
            b->Canvas()->Pen()->SetStyle(psInsideFrame);
            // Moves the text area into the small bitmap's coordinates. With top at 140, an area of
            // 0 to 200 becomes -140 to 60, and the text falls exactly over the one drawn beneath.
            r = r.Offset(0, -top);
            WriteTextEx(b->Canvas(), text(), Enabled(), r, textFlags(this), index, false, manager);
        }
        BitBlt(cache->Canvas()->Handle(), 0, top, b->Width(), b->Height(), b->Canvas()->Handle(), 0, 0, SRCCOPY);
        return;
    }

    // The bar is built lying down; a vertical one over a turned copy of the background.
    int length = 0, thickness = 0;
    std::unique_ptr<TBitmap> rotatedBackground;
    if (vertical) {
        // A skin without the chosen section for upright bars still gets a bar, from the lying
        // section turned upright.
        if (!manager->IsValidSkinIndex(index)) {
            sectionName = "PROGRESSH";
            index = manager->GetSkinIndex(sectionName);
        }
        length = HeightOf(r);
        thickness = WidthOf(r);
        // The pointer gives up ownership here, so MakeRotated90 has to take the bitmap over.
        TBitmap* upright = CopyBmp32Part(cache, 0, 0, WidthOf(r), HeightOf(r)).release();
        rotatedBackground.reset(MakeRotated90(upright, true, true));
        // The cache info only points at the turned background, which is why its owner is declared
        // outside this branch and lives until the bar is painted.
        ci.SourceBitmap = rotatedBackground.get();
    } else {
        length = WidthOf(r);
        thickness = HeightOf(r);
    }
    const int filled = std::min(PercentToLength(p, length), length);
    if (filled <= 0 || !manager->IsValidSkinIndex(index)) return;
    std::unique_ptr<TBitmap> b(CreateBmp32(length, thickness));
    b->SetWidth(filled);

    const TvGeneralData* gaugeSection = data->SectionData();
    const bool plainBody = gaugeSection && gaugeSection->ReservedBoolean;
    const bool band = animated_ && lightPos_ < AnimSize + filled;
    TRect d;
    TRect bandRect;
    std::unique_ptr<TBitmap> mask;
    if (band) {
        const int bandThickness = vertical ? Width() : Height();
        // The light picture is made for one thickness, so a resized gauge needs a new one.
        if (!lightBmp_ || lightBmp_->Width() != AnimSize || lightBmp_->Height() != bandThickness) UpdateLighting();
        bandRect = TRect(lightPos_, 0, lightPos_ + lightBmp_->Width(), lightBmp_->Height());
        // The part of the band that lies on the filled bar. A band 100 wide at -30 over a filled
        // length of 200 leaves 0 to 70.
        d = RectsAnd(TRect(0, 0, b->Width(), b->Height()), bandRect);
        if (!plainBody) {
            const int maskImage = manager->GetMaskIndex(index, sectionName, "LRGN");
            if (WidthOf(d) > 0 && manager->IsValidImgIndex(maskImage)) {
                // The band region: the LRGN image drawn over white.
                ci.IsValid = false;
                ci.PlainColor = clWhite;
                DrawSkinRect(b.get(), TRect(0, 0, b->Width(), b->Height()), true, ci,
                             manager->SkinImages()[static_cast<std::size_t>(maskImage)], 0, false, manager);
                // The bar's bitmap serves as scratch space here; the mask is copied out before the
                // bar is painted over it.
                mask = CopyBmp32Part(b.get(), d.Left, d.Top, WidthOf(d), HeightOf(d));
                // Made valid again, because the painting of the bar below needs the real
                // background instead of white.
                ci.IsValid = true;
            }
        }
    }

    // Only the size is compared, so a change of look at an equal size is not noticed here and
    // needs freeProgressCache. The stored picture has neither band nor text, since both are added
    // after it is saved.
    if (progressCache_ && progressCache_->Width() == b->Width() && progressCache_->Height() == b->Height()) {
        BitBlt(b->Canvas()->Handle(), 0, 0, b->Width(), b->Height(), progressCache_->Canvas()->Handle(), 0, 0, SRCCOPY);
    } else {
        const TRect body(0, 0, filled, thickness);
        if (plainBody)
            PaintItemBG(index, sectionName, ci, 0, body, TPoint(0, 0), b.get(), manager, -1, -1, 0xFF00FF);
        else
            PaintItem(index, sectionName, ci, true, 0, body, TPoint(0, 0), b.get(), manager);
        if (!progressCache_) progressCache_.reset(CreateBmp32(b->Width(), b->Height()));
        progressCache_->SetSize(b->Width(), b->Height());
        BitBlt(progressCache_->Canvas()->Handle(), 0, 0, b->Width(), b->Height(), b->Canvas()->Handle(), 0, 0, SRCCOPY);
    }

    if (band) {
        // Skips the part of the light picture that hangs out on the left: at a position of -30 the
        // copy starts at column 30.
        const int sourceLeft = std::max(0, -bandRect.Left);
        if (mask) {
            std::unique_ptr<TBitmap> part = CopyBmp32Part(b.get(), d.Left, d.Top, WidthOf(d), HeightOf(d));
            std::unique_ptr<TBitmap> light = CopyBmp32Part(lightBmp_.get(), sourceLeft, d.Top, WidthOf(d), HeightOf(d));
            // The light is added through the mask, which confines it to the region taken from the
            // skin's image; without a mask the whole strip is blended.
            SumByMaskWith32(part.get(), light.get(), mask.get(), TRect(0, 0, WidthOf(d), HeightOf(d)));
            BitBlt(b->Canvas()->Handle(), d.Left, d.Top, WidthOf(d), HeightOf(d), part->Canvas()->Handle(), 0, 0,
                   SRCCOPY);
        } else {
            const TRect source(sourceLeft, bandRect.Top, sourceLeft + WidthOf(d), bandRect.Bottom);
            CopyBmp32(d, source, b.get(), lightBmp_.get(), EmptyCI, false, clNone, 0, false);
        }
    }

    if (vertical) {
        TBitmap* lying = b.release();
        b.reset(MakeRotated90(lying, false, true));
        if (showText_) {
            b->Canvas()->SetFont(Font());
            b->Canvas()->Pen()->SetStyle(psInsideFrame);
            // The same shift as for the bar at rest: a height of 200 with 60 filled moves the text
            // area up by 140.
            r = r.Offset(0, filled - Height());
            WriteTextEx(b->Canvas(), text(), Enabled(), r, textFlags(this), index, false, manager);
        }
        BitBlt(cache->Canvas()->Handle(), 0, Height() - filled, b->Width(), filled, b->Canvas()->Handle(), 0, 0, SRCCOPY);
    } else {
        if (showText_) {
            b->Canvas()->SetFont(Font());
            b->Canvas()->Pen()->SetStyle(psInsideFrame);
            WriteTextEx(b->Canvas(), text(), Enabled(), r, textFlags(this), index, false, manager);
        }
        BitBlt(cache->Canvas()->Handle(), r.Left, r.Top, b->Width(), thickness, b->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
}

// ---- The light band ----

void TvGauge::UpdateLighting() {
    TPNGGraphic picture;
    TResourceStream stream(HInstance, "ACGL", RT_RCDATA);
    picture.LoadFromStream(&stream);
    const int thickness = kind_ == gkVerticalBar ? Width() : Height();
    if (!lightBmp_) lightBmp_.reset(CreateBmp32(AnimSize, thickness));
    lightBmp_->SetSize(AnimSize, thickness);
    int top = 0;
    if (picture.Height() > Height()) {
        // Cuts rows off the top of a picture taller than the gauge. From 40 rows to 30 the start
        // is row 6; from 64 to 30 it would be 18, too much for that height, and falls back to 0.
        top = (picture.Height() - thickness) / 2 + 1;
        if (lightBmp_->Height() - 2 * top < 0) top = 0;
    }
    StretchBlt(lightBmp_->Canvas()->Handle(), 0, 0, AnimSize, thickness, picture.Canvas()->Handle(), 0, top,
               picture.Width(), picture.Height() - top, SRCCOPY);
}

void TvGauge::TimerAction(TObject*) {
    TvCommonData* data = skinData_.get();
    // Without a skin there is no band to draw, so the timer stops itself; SCMD_REFRESH starts it
    // again for an animated gauge.
    if (!data->Skinned(true)) {
        enableTimer(false);
        return;
    }
    if (lightElapsed_ > AnimLongDelay) {
        // The sweep begins with the band wholly outside the left end, so that it slides in.
        lightPos_ = -AnimSize;
        lightElapsed_ = 0;
    }
    lightElapsed_ += static_cast<int>(kTickInterval);
    // Off the end, the band waits until the next sweep is due.
    if (lightPos_ >= extent()) return;
    TWinControl* parent = Parent();
    // A hidden or empty gauge is not drawn, but the band moves on below, so the sweep keeps its
    // rhythm.
    if (Visible() && progress_ > 0 && parent && parent->HandleAllocated() && IsWindowVisible(parent->Handle())) {
        PrepareCache();
        UpdateCorners(data, 0, kAllCorners);
        // Outside a paint the gauge draws through a canvas of its own place in the parent.
        TControlCanvas canvas;
        canvas.SetControl(this);
        BitBlt(canvas.Handle(), 0, 0, Width(), Height(), data->CacheBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
    lightPos_ += AnimStep();
}

// ---- Messages ----

void TvGauge::WMEraseBkGND(TMessage& message) {
    // A skinned gauge covers its whole area itself, so erasing first would only make it flicker.
    if (skinData_->Skinned(true))
        message.Result = 1;
    else
        TGraphicControl::WndProc(message);
}

void TvGauge::WndProc(TMessage& message) {
    TvCommonData* data = skinData_.get();
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0) {
        const bool fromManager = reinterpret_cast<TvSkinManager*>(message.LParam) == data->GetSkinManager();
        switch (HIWORD(message.WParam)) {
            case SCMD_NEWSKIN:
                // A command from another manager leaves the switch and takes the general way
                // below, like an unknown command.
                if (!fromManager) break;
                CommonWndProc(message, data);
                return;
            case SCMD_REMOVESKIN:
                if (!fromManager) break;
                // Only the timer stops; animated_ keeps its value, so the refresh branch can start
                // the sweep again.
                if (animated_) enableTimer(false);
                freeProgressCache();
                CommonWndProc(message, data);
                Repaint();
                return;
            case SCMD_REFRESH:
                if (!fromManager) break;
                // Dropped before the common handling and the repaint, so that the bar is rendered
                // from the refreshed skin.
                freeProgressCache();
                CommonWndProc(message, data);
                Repaint();
                if (!designing() && animated_) enableTimer(true);
                return;
            case SCMD_PARENTUPDATED:
                // Only a gauge that had put off its painting reacts here; for others the command
                // goes on to the common handling.
                if (!data->PaintSuspended) break;
                data->SetUpdating(false);
                Repaint();
                return;
            case SCMD_ISSKINNED:
                message.Result = 1;
                return;
            case SCMD_GETAPPLICATION:
                message.Result = reinterpret_cast<LRESULT>(Application);
                return;
            case SCMD_ENDPARENTUPDATE:
                freeProgressCache();
                break;
            default:
                break;
        }
    }
    if (message.Msg == WM_ERASEBKGND) {
        WMEraseBkGND(message);
        return;
    }
    // A true result from the common handling ends the message here, so the base class sees only
    // what was left unanswered.
    if (ControlIsReady(this) && data->Skinned(true) && CommonWndProc(message, data)) return;
    TGraphicControl::WndProc(message);
}
