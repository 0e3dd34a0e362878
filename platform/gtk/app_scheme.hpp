#pragma once
// Our `app` scheme: the assets it serves, and the one origin our views may show.
#include <webkit2/webkit2.h>

#include "platform/gtk/desktop.hpp"

namespace qorvel::platform::gtk {

// Answers one request of the scheme with the asset handler's bytes (200), or fails it as not
// found. Only addresses below our origin are asked of the handler.
void serve_app_scheme(const Handlers& handlers, WebKitURISchemeRequest* request);

// The "decide-policy" handler of every view: no new windows, and no navigation away from our
// origin (and the blank documents and blobs our pages make).
gboolean decide_navigation(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                           gpointer data);

}  // namespace qorvel::platform::gtk
