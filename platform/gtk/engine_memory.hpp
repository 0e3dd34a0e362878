#pragma once
// When the web engine's page process gives memory back of its own accord. Without this the engine
// only starts releasing at a third of the machine's memory (at most 3 GB): a long comic turned
// through page by page leaves hundreds of megabytes of pictures nobody shows any more in its caches
// long before that.
#include <cstdint>

namespace qorvel::platform::gtk {

struct MemoryPressure {
    uint32_t limit_mb;     // the page process's memory budget
    double conservative;   // share of the budget where cheap caches are dropped at each check
    double strict;         // share where decoded pictures and compiled code go too
    double kill;           // share where the process is ended; 0 for never
    double poll_seconds;   // how often the process measures itself
};

// The page process (the windows share one). Dropping the cheap caches costs the pages nothing one
// notices, so it starts well below a long document's size: a 300-page comic's pictures alone take
// about 400 MB. The strict policy throws away compiled code as well, which slows the page down
// for a while, so it is kept for a process that is near a gigabyte. The process is never ended for
// its size: that would lose the user's open document. Measuring reads the process's whole memory
// map on its main thread (30-60 ms for a page process holding a long comic), hence a check every
// ten seconds: often enough to keep a page-by-page pass through a comic bounded.
inline constexpr MemoryPressure kPageMemoryPressure{
    .limit_mb = 1024, .conservative = 0.3, .strict = 0.9, .kill = 0, .poll_seconds = 10};

// The values as the engine holds them once given `wanted`. It drops a value that does not fit the
// others (a strict share at or below the conservative one, say) with no more than a warning on
// standard error, so this is what the page process really gets.
MemoryPressure memory_pressure_as_taken(const MemoryPressure& wanted);

}  // namespace qorvel::platform::gtk
