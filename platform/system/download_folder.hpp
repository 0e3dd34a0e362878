#pragma once
// Where downloads started by the page end up: the user's download folder, under the name the page
// asked for made safe, never over a file that is there already.
//
//   safe_download_name("../../.bashrc")          == "bashrc"          // stays inside the folder
//   unused_name_candidate("report.pdf", 2)       == "report (2).pdf"
//   place_download(partial, folder, "a.pdf")     // a.pdf, else "a (2).pdf", "a (3).pdf" ...
//
// A download is written to a hidden partial file in the folder (make_partial_file) and moved to
// its name once it is complete (place_download), so a half-written file never carries the name.
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qorvel::platform::system {

// The longest name kept, in bytes: room is left for " (NNNN)" and for the partial file's
// decoration within the file system's 255-byte limit.
inline constexpr std::size_t kMaxDownloadNameBytes = 200;

// The page's name for a download as a plain file name of the download folder: ill-formed UTF-8
// mended, path separators and control characters replaced by "_", leading dots and blanks and
// trailing blanks dropped, cut to kMaxDownloadNameBytes on a character boundary (the extension is
// kept). A name with nothing left becomes "download".
std::string safe_download_name(std::string_view suggested);

// The n-th choice of name for `name` (n from 1): the name itself, then " (n)" before the
// extension ("a.pdf" → "a (2).pdf"; a name without extension gets it at the end).
std::string unused_name_candidate(const std::string& name, int n);

// The download folder: `xdg_download` (the desktop's setting, may be empty or null) when it is an
// absolute path, else $HOME/Downloads. Made when missing.
Result<std::string> download_folder(const char* xdg_download);

// Creates a new, empty, hidden file in `folder` for the bytes of a download of `name` and returns
// its path. The file is created exclusively, so nothing already in the folder is touched.
Result<std::string> make_partial_file(const std::string& folder, const std::string& name);

// Moves the finished `partial` file to `folder`/`name`, or to the first of "name (2)", "name (3)" ...
// that does not exist; an existing file is never replaced, even one appearing meanwhile. Returns
// the final path.
Result<std::string> place_download(const std::string& partial, const std::string& folder, const std::string& name);

}  // namespace qorvel::platform::system
