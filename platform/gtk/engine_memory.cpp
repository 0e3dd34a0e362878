#include "platform/gtk/engine_memory.hpp"

#include <webkit2/webkit2.h>

#include "platform/gtk/engine_memory_settings.hpp"

namespace qorvel::platform::gtk {

WebKitMemoryPressureSettings* new_memory_pressure_settings(const MemoryPressure& wanted) {
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, wanted.limit_mb);
    // Each share is checked against the others as they stand, so they are set in an order that
    // never passes through a state the engine refuses: raising the strict share before the
    // conservative one, lowering it after.
    if (wanted.strict >= webkit_memory_pressure_settings_get_strict_threshold(settings)) {
        webkit_memory_pressure_settings_set_strict_threshold(settings, wanted.strict);
        webkit_memory_pressure_settings_set_conservative_threshold(settings, wanted.conservative);
    } else {
        webkit_memory_pressure_settings_set_conservative_threshold(settings, wanted.conservative);
        webkit_memory_pressure_settings_set_strict_threshold(settings, wanted.strict);
    }
    webkit_memory_pressure_settings_set_kill_threshold(settings, wanted.kill);
    webkit_memory_pressure_settings_set_poll_interval(settings, wanted.poll_seconds);
    return settings;
}

MemoryPressure memory_pressure_as_taken(const MemoryPressure& wanted) {
    WebKitMemoryPressureSettings* settings = new_memory_pressure_settings(wanted);
    MemoryPressure taken{
        .limit_mb = webkit_memory_pressure_settings_get_memory_limit(settings),
        .conservative = webkit_memory_pressure_settings_get_conservative_threshold(settings),
        .strict = webkit_memory_pressure_settings_get_strict_threshold(settings),
        .kill = webkit_memory_pressure_settings_get_kill_threshold(settings),
        .poll_seconds = webkit_memory_pressure_settings_get_poll_interval(settings),
    };
    webkit_memory_pressure_settings_free(settings);
    return taken;
}

}  // namespace qorvel::platform::gtk
