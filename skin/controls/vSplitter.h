#pragma once
// The skinned splitter. Only its class is known here: item painters leave splitters in their
// parent's clip region. UI thread only.

#include "platform/vcl/Controls.h"

class TvSplitter : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
};
