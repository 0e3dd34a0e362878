/*
 * Edits each context menu in place just before WebKit shows it, going down into submenus by
 * recursion, and suppresses a menu that ends up empty.
 */
#include "platform/gtk/context_menu.hpp"

#include <webkit2/webkit2.h>

namespace qorvel::platform::gtk {

namespace {

// Goes by the stock action and not the label, so the language of the menu does not matter.
bool navigates(WebKitContextMenuAction action) {
    switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
        return true;
    default:
        return false;
    }
}

bool is_separator(WebKitContextMenuItem* item) { return webkit_context_menu_item_is_separator(item); }

// Drops the navigation items, then any separator that no longer stands between two items.
void prune(WebKitContextMenu* menu) {
    // Runs backwards so that a removal does not shift the items still to be visited.
    for (guint i = webkit_context_menu_get_n_items(menu); i-- > 0;) {
        WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
        if (navigates(webkit_context_menu_item_get_stock_action(item)))
            webkit_context_menu_remove(menu, item);
        else if (WebKitContextMenu* sub = webkit_context_menu_item_get_submenu(item))
            prune(sub);
    }
    // A separate pass, because only after the removals is it known which separators are left
    // without neighbours.
    bool after_item = false;
    for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
        WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
        bool last = i + 1 == webkit_context_menu_get_n_items(menu);
        // A separator goes when it is first, last or followed by another. From item, separator,
        // separator the middle one goes for its follower, then the other for being last.
        if (is_separator(item) && (!after_item || last ||
                                   is_separator(webkit_context_menu_get_item_at_position(menu, i + 1)))) {
            webkit_context_menu_remove(menu, item);
            // The next item has moved into position i, so i stays.
            continue;
        }
        after_item = !is_separator(item);
        ++i;
    }
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    prune(menu);
    return webkit_context_menu_get_n_items(menu) == 0;  // TRUE: nothing is shown
}

}  // namespace

void keep_menus_to_editing(WebKitWebView* view) {
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace qorvel::platform::gtk
