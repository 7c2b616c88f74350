#pragma once
// The machine's store (HKEY_LOCAL_MACHINE), read from the system at every use: SOFTWARE, and
// HARDWARE\DEVICEMAP\SERIALCOMM listing the serial devices found in /dev and /sys (see Registry.h
// for what it lists; SetRegistryDeviceRoot points it elsewhere). Not for other callers.
//
// Threads: any thread.

#include "platform/rtl/RegistryStore.h"

namespace rtl::registry {

Store machineStore();

} // namespace rtl::registry
