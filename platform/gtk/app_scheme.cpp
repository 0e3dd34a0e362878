// Our `app` scheme: serving the embedded assets and keeping every view on our origin.
#include "platform/gtk/app_scheme.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace qorvel::platform::gtk {

namespace {

// Only pages of our own origin (and the blank documents and blobs they make) may be shown.
bool allowed_address(std::string_view uri) {
    auto under = [&](std::string_view prefix) {
        return uri.starts_with(prefix) && (uri.size() == prefix.size() || uri[prefix.size()] == '/');
    };
    return under(kOrigin) || under("blob:app://localhost") || uri == "about:blank" || uri == "about:srcdoc";
}

}  // namespace

// TRUE tells WebKit that the decision was made here, FALSE leaves it to WebKit's default handling.
// Each refusal therefore pairs an ignore with TRUE.
gboolean decide_navigation(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                           gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // Response decisions arrive through the same signal and fall through to FALSE.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = webkit_uri_request_get_uri(request);
        if (!uri || !allowed_address(uri)) {
            g_printerr("[Shell] refused navigation to %s\n", uri ? uri : "(none)");
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

// Finishes the request exactly once, with an error or with a response.
void serve_app_scheme(const Handlers& handlers, WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string_view address = uri ? uri : "";
    std::optional<Asset> asset;
    // The slash is part of the test, so a host that merely begins like ours is never looked up.
    // Without an asset handler every request ends as not found.
    if (address.starts_with(std::string(kOrigin) + "/") && handlers.asset)
        asset = handlers.asset(path && *path ? path : "/");
    if (!asset) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri ? uri : "");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // WebKit reads the stream after this function has returned, so the body moves to a heap string
    // owned by the GBytes, whose free function deletes it with the last reference. Only the body
    // is moved out; content_type is still read below.
    auto* body = new std::string(std::move(asset->body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The scheme is registered as CORS-enabled, and this header lets pages of our origin read what
    // they fetch from it.
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(kOrigin).c_str());
    soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
    // Takes ownership of the headers, which is why they are not released below.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    // Drops only the references taken here; the response holds the stream, and the stream the
    // bytes, for as long as WebKit needs them.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace qorvel::platform::gtk
