#pragma once
// Components held by a smart pointer in a test (std::unique_ptr<TForm, testskin::FreeObject>) are
// freed as their owners free them (Free), so that owned children go while the owner is whole.

#include <memory>

#include "platform/rtl/Classes.h"

namespace testskin {

struct FreeObject {
    void operator()(TObject* object) const {
        if (object) object->Free();
    }
};
template <class T>
using Owned = std::unique_ptr<T, FreeObject>;

} // namespace testskin
