#pragma once
// The web view's own context menu, fitted to an application rather than a browser.
typedef struct _WebKitWebView WebKitWebView;

namespace qorvel::platform::gtk {

// Takes the navigation items (Back, Forward, Stop, Reload) out of every context menu the view
// shows, with the separators they leave dangling; the editing items of text fields and the
// copy of a selection stay. A menu left empty is not shown at all. A reload would throw away
// every loaded page and every translated box, and the pages have no history to go back in.
void keep_menus_to_editing(WebKitWebView* view);

}  // namespace qorvel::platform::gtk
