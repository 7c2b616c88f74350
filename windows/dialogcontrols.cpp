/*
 * Creates the labels and labelled edits that dialogs place in code, giving each control its owner
 * and parent.
 */
#include "windows/dialogcontrols.h"

TLabel* makeLabel(TComponent* owner, TWinControl* parent, const String& caption, int left, int top, int width) {
    auto* label = NewObject<TLabel>(owner);
    label->SetParent(parent);
    label->SetCaption(caption);
    label->SetBounds(left, top, width, 13);
    return label;
}

TEdit* makeEdit(TComponent* owner, TWinControl* parent, const String& name, const String& label, const String& text,
                int left, int top, int width, int labelWidth) {
    makeLabel(owner, parent, label, left, top, labelWidth);
    // For top 20 the label ends at 33 and the edit starts at 36, ending at 57.
    auto* edit = makeControl<TEdit>(owner, parent, name, left, top + 16, width, 21);
    edit->SetTextProperty(text);
    return edit;
}
