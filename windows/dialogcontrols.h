#pragma once
// Building blocks of the dialogs that lay out their controls in code: a named control owned by
// the dialog, a caption label, and an edit with its label above it.
//
// Threads: the user-interface thread only.

#include "platform/vcl/StdCtrls.h"

// A control of class T owned by `owner`, named, placed on `parent` at the given bounds.
template <class T>
T* makeControl(TComponent* owner, TWinControl* parent, const String& name, int left, int top, int width, int height) {
    T* control = NewObject<T>(owner);
    control->SetName(name);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

// An unnamed label showing `caption`, 13 pixels high.
TLabel* makeLabel(TComponent* owner, TWinControl* parent, const String& caption, int left, int top,
                  int width = 120);

// A labelled edit: the label at (left, top), the edit 16 pixels below it, holding `text`.
TEdit* makeEdit(TComponent* owner, TWinControl* parent, const String& name, const String& label, const String& text,
                int left, int top, int width = 121, int labelWidth = 120);
