#pragma once
// Where captures and viewer snapshots are written and under which names.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qorvel::capture {

inline constexpr std::string_view kCapturePrefix = "qorvel_capture_";
inline constexpr std::string_view kViewerPrefix = "qorvel_viewer_";

// The local time as "%Y%m%d_%H%M%S" (15 characters).
std::string capture_timestamp(std::time_t when);

// Downloads inside USERPROFILE, else inside HOME, else inside /tmp (a base that is unset, empty
// or not valid UTF-8 is passed over).
std::string default_save_dir();

// Whether a folder text still holds something once white space is trimmed from both ends.
bool non_empty_dir(std::string_view dir);

// The folder for the three commands that take only a non-blank saveDir.
std::string chosen_dir(const std::optional<std::string>& save_dir);

// folder + "/" + prefix + timestamp + ".png", trailing "\" then trailing "/" removed from the
// folder first.
std::string capture_file_path(std::string_view dir, std::string_view prefix, std::string_view timestamp);

// Writes bytes to a new file at path (its parent folder created first; a failure there is left to
// the write to report). An existing file is never replaced: the name then gets "_2", "_3", ...
// before ".png". Answers the path actually written, or the file system's error text (a path
// holding a NUL character is refused before anything is made).
Result<std::string> write_new_file(const std::string& path, std::string_view bytes);

}  // namespace qorvel::capture
