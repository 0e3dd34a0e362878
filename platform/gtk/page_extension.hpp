#pragma once
// The page process's extension (page_extension/page_memory.cpp) travels inside the program file,
// which is all an update replaces, and is written out at start where the engine loads extensions
// from: a folder of the user's own named after the extension's bytes. Programs of different
// versions running side by side each load their own, and an unchanged extension is written once.
#include <span>
#include <string>

#include "common/result.hpp"

namespace qorvel::platform::gtk {

// The extension as built into this program.
std::span<const unsigned char> built_in_page_extension();

// Makes `parent`/page-extension-HASH hold `module` as its only extension, unless it already does,
// and returns that folder. `parent` and the folder are made private to the user when missing, and
// are refused when they are not the user's own or others may write to them: the engine runs what
// it finds there. Folders of extensions no longer built are removed.
Result<std::string> install_page_extension(const std::string& parent, std::span<const unsigned char> module);

}  // namespace qorvel::platform::gtk
