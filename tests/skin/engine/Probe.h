#pragma once
// A skinned test control: it owns common data, hands every message to the common handling first
// (as the skinned controls do), passes skin broadcasts on to its children when it is a container,
// and paints with the common paint cycle: its section for its state over its parent's background
// into the cache, then the cache to the window. It keeps the skin commands it received, in order.

#include <memory>
#include <utility>
#include <vector>

#include "platform/vcl/Controls.h"
#include "skin/engine/vCommonData.h"

namespace testskin {

// Frees components as their owners do (Free), so that owned children go while the owner is whole.
struct FreeObject {
    void operator()(TObject* object) const {
        if (object) object->Free();
    }
};
template <class T>
using Owned = std::unique_ptr<T, FreeObject>;

class TProbe : public TCustomControl {
public:
    // `kind` is the control-kind code (51, a panel, keeps its own cache decision; 32 a check box).
    TProbe(TComponent* owner, TWinControl* parent, const TRect& bounds, const String& section, int kind = 32);
    ~TProbe() override;

    TvCommonData* SkinData() const { return skinData_.get(); }
    std::vector<WORD> Commands;  // the skin commands that reached the control
    // Shared by several controls: each skin command as (control name, command), in arrival order.
    std::vector<std::pair<String, WORD>>* Journal = nullptr;
    int Paints = 0;              // caches rendered

    void WndProc(TMessage& message) override;

protected:
    void PaintWindow(HDC dc) override;

private:
    std::unique_ptr<TvCommonData> skinData_;
};

}  // namespace testskin
