#pragma once
// Downloads the page starts (an object address with a file name): saved into the user's download
// folder under the page's name, never over a file that is there, and reported when they fail.
#include <functional>
#include <string>

typedef struct _WebKitWebContext WebKitWebContext;

namespace qorvel::platform::gtk {

// What the page hears of a download that did not land: the name it asked for and why.
inline constexpr const char* kDownloadFailedEvent = "download://failed";

// Takes over every download of the context's views. `report_failure` gets the page's file name
// and the error text of a download that could not be saved; it runs on the event loop.
void watch_downloads(WebKitWebContext* context,
                     std::function<void(const std::string& file_name, const std::string& error)> report_failure);

}  // namespace qorvel::platform::gtk
