#pragma once
// File dialogs for pictures: their filter starts as the one of every registered picture format
// (GraphicFilter).
//
// Threads: the user-interface thread.

#include "platform/vcl/Dialogs.h"

// "All (*.bmp;*.ico;...)|*.bmp;*.ico;...|Bitmaps (*.bmp)|*.bmp|..." for the registered formats.
String GraphicFilter();

class TOpenPictureDialog : public TOpenDialog {
public:
    explicit TOpenPictureDialog(TComponent* owner);
};

class TSavePictureDialog : public TOpenPictureDialog {
public:
    explicit TSavePictureDialog(TComponent* owner) : TOpenPictureDialog(owner) {}

protected:
    bool Saving() const override { return true; }
};
