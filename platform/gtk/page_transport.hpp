#pragma once
// The page ↔ native transport: a page's `invoke` arrives as a script message with a reply; its
// name and arguments are read out of the engine and handed to the handlers, and the answer goes
// back as the pair [succeeded, text] that the page script turns into a resolution or a rejection.
#include <webkit2/webkit2.h>

#include <memory>

#include "platform/gtk/desktop.hpp"
#include "platform/gtk/page_window.hpp"

namespace qorvel::platform::gtk {

// Takes one call from `window`'s page. `caller` is the window as the application still knows it
// (null once it has been closed: the call is then answered "window not found"). The reply is
// answered exactly once, on the event loop, whichever thread the handler answers on.
void take_page_call(const Handlers& handlers, GtkPageWindow& window, std::shared_ptr<GtkPageWindow> caller,
                    JSCValue* message, WebKitScriptMessageReply* reply);

}  // namespace qorvel::platform::gtk
