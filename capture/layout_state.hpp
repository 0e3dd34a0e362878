#pragma once
// The shell's one layout record: what the front end reports of its layout, read by the docking
// follower and the window capture. One instance per process, behind one mutex (Guarded).
#include <cstdint>

namespace qorvel::capture {

struct LayoutState {
    double sidebar_width = 0.0;     // logical pixels, as reported
    uint32_t open_modal_count = 0;  // saturating at both ends
    bool lens_active = false;       // docking on
    bool scan_on = false;           // live mode on
    bool boxes_active = false;      // the front end needs the pointer over the viewer
};

}  // namespace qorvel::capture
