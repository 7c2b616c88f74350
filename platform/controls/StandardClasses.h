#pragma once
// The standard controls' window procedures and their class records, for the registration in
// NativeClasses.cpp. Internal to platform/controls.

#include <vector>

#include "platform/controls/NativeClasses.h"

namespace controls {

// The class records of the standard controls, in registration order.
const std::vector<NativeClass>& standardClasses();

} // namespace controls
