#pragma once
// The caption label that edit-like skinned controls carry in their BoundLabel property. While
// active it keeps a TvEditLabel on the control's parent, with the control as its focus control,
// placed beside, above or below the control by Layout; the owning control calls AlignLabel again
// when it moves or changes size, visibility, enabled state or reading direction.
//
// Threads: the user-interface thread.

#include "platform/vcl/Controls.h"
#include "skin/engine/vConst.h"

class TvCommonData;
class TvEditLabel;

class TvBoundLabel : public TPersistent {
public:
    explicit TvBoundLabel(TvCommonData* commonData);
    ~TvBoundLabel() override;

    bool Active() const { return active_; }
    void SetActive(bool value);
    const String& Caption() const { return caption_; }
    void SetText(const String& value);
    int Indent() const { return indent_; }
    void SetIndent(int value);
    TFont* GetFont() const;
    void SetFont(TFont* value);
    TvCaptionLayout Layout() const { return layout_; }
    void SetLayout(TvCaptionLayout value);
    int MaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int value);
    bool GetUseSkin() const;
    void SetUseSkin(bool value);

    // The label, nil while inactive.
    TvEditLabel* FActiveLabel() const { return label_; }
    void AlignLabel();
    void UpdateAlignment();
    // The label is being freed by someone else: the bound label no longer refers to it.
    void labelGone(TvEditLabel* label);

private:
    int maxWidth_ = 0;
    String caption_;
    TvCaptionLayout layout_ = sclLeft;
    int indent_ = 0;
    bool active_ = false;
    TvEditLabel* label_ = nullptr;
    TvCommonData* commonData_;
    TFont* ownFont_;
};
