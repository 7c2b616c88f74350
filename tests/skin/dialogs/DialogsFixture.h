#pragma once
// A skinned form whose control adapter works with probe rows in its factory table: a probe
// adapter records the skin commands its control receives and says which row made it.

#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/Forms.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnCtrlAdapter.h"
#include "tests/skin/dialogs/DialogSkin.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/support/MessagePump.h"

namespace dialogtest {

using namespace formtest;

// A window adapter made by a probe row: it keeps the skin commands that reach its window.
class TProbeWnd : public TvnMainWnd {
public:
    TProbeWnd(TvnAdapterItem& item, TvSkinManager* manager, int kind)
        : TvnMainWnd(item.FControl->Handle(), item.FSkinData, manager, item.FSkinData->SkinSection, true), Kind(kind) {
        ++Alive;
    }
    ~TProbeWnd() override { --Alive; }
    void vnWndProc(TMessage& message) override {
        if (message.Msg == SM_SKINCMD) {
            Commands.push_back(HIWORD(message.WParam));
            if (Journal) Journal->push_back(HIWORD(message.WParam));
        }
        TvnMainWnd::vnWndProc(message);
    }

    const int Kind;
    std::vector<WORD> Commands;
    static inline int Alive = 0;
    // Every probe's skin commands, while set.
    static inline std::vector<WORD>* Journal = nullptr;
};

template <int Kind>
TvnMainWnd* probeRow(TvnAdapterItem& item, TvSkinManager* manager) {
    return new TProbeWnd(item, manager, Kind);
}

// The factory table, the frame row and the speed-button row as they were, given back when the
// scope ends.
class RowScope {
public:
    RowScope() : rows_(WndAdapterFactories), frame_(FrameAdapterFactory), speed_(SpeedButtonRow) {}
    ~RowScope() {
        WndAdapterFactories = rows_;
        FrameAdapterFactory = frame_;
        SpeedButtonRow = speed_;
    }

private:
    TvnWndAdapterTable rows_;
    TvnFrameAdapterFactory frame_;
    TvnSpeedButtonRow speed_;
};

// Windowed classes of the tests' own, so that their names are known letter for letter.
class TQuayEdit : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
};

class ControlAdapting : public FormSkinning {
protected:
    RowScope rows;

    virtual std::unique_ptr<FrameSkin> makeSkin() { return std::make_unique<DialogSkin>(); }

    // The skin (made once: the first manager is the default one) and an unshown form; controls
    // are added before showSkinned.
    void prepare() {
        if (!skin) skin = makeSkin();
        form.reset(new TForm(nullptr));
        form->SetBounds(kLeft, kTop, kWidth, kHeight);
    }
    void showSkinned() {
        provider = new TvSkinProvider(form.get());
        provider->SetShowAppIcon(false);
        form->Show();
        testing_support::pumpMessages();
    }
    TvSkinManager* manager() const { return skin->manager.get(); }
    // The edit kind names TQuayEdit and makes probe adapters.
    void prepareEdits() {
        WndAdapterFactories[tpEdit] = probeRow<tpEdit>;
        prepare();
        names(tpEdit, "TQuayEdit");
    }
    // The class names of a kind, one a line.
    void names(int kind, const String& text) { manager()->ThirdLists[kind]->SetText(text); }
    TvnCtrlAdapter* adapter() const { return provider->FCtrlAdapter; }
    // The probe adapter of a control, nil when it has none.
    TProbeWnd* probeOf(TWinControl* control) const {
        if (!adapter()) return nullptr;
        const int index = adapter()->IndexOf(control);
        return index < 0 ? nullptr : dynamic_cast<TProbeWnd*>(adapter()->GetItem(index)->FWndAdapter);
    }
    template <class Control>
    Control* add(int x, int y, int width = 60, int height = 20, TWinControl* parent = nullptr) {
        auto* control = new Control(form.get());
        control->SetBounds(x, y, width, height);
        control->SetParent(parent ? parent : form.get());
        return control;
    }
};

}  // namespace dialogtest
