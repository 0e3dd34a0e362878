#pragma once
// The engine's own form of the memory pressure values, for the places that build the web context.
#include <webkit2/webkit2.h>

#include "platform/gtk/engine_memory.hpp"

namespace qorvel::platform::gtk {

// New settings with `wanted`'s values; the caller frees them.
WebKitMemoryPressureSettings* new_memory_pressure_settings(const MemoryPressure& wanted);

}  // namespace qorvel::platform::gtk
