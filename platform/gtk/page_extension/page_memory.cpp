// Loaded by the web engine into its page process. It gives our own pages one thing the engine
// keeps to itself: a full collection of the JavaScript heap when the page asks for one.
//
// The engine collects as the page allocates, not when the page lets go of what it held: once a
// document of hundreds of pages is closed, its pages, pictures and archive stay in memory until
// the page happens to allocate as much again, which an idle reader never does. The page calls
// `__qorvelReleaseMemory()` after it dropped such a document; the collection runs a moment later
// from the event loop, with no script on the stack, so nothing the page just let go is still
// seen as held.
#include <JavaScriptCore/JavaScript.h>
#include <dlfcn.h>
#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

namespace {

constexpr const char* kPageOrigin = "app://localhost/";
constexpr const char* kFunctionName = "__qorvelReleaseMemory";

// The engine's synchronous full collection. It is exported but not declared in the installed
// headers, so it is looked up; without it the public call, which only hints, is what remains.
using Collect = void (*)(JSContextRef);

Collect full_collection() {
    static Collect found = reinterpret_cast<Collect>(dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"));
    return found ? found : &JSGarbageCollect;
}

WebKitWebExtension* the_extension = nullptr;
bool collection_pending = false;

// The heap is the process's, shared by all its pages: one collection serves every page that asked.
gboolean collect(gpointer page_id) {
    collection_pending = false;
    WebKitWebPage* page = webkit_web_extension_get_page(the_extension, *static_cast<guint64*>(page_id));
    // The frame calls are the ones this engine series has for reaching a page's heap.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitFrame* frame = page ? webkit_web_page_get_main_frame(page) : nullptr;
    JSGlobalContextRef context = frame ? webkit_frame_get_javascript_global_context(frame) : nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (!context) return G_SOURCE_REMOVE;
    full_collection()(context);
    // What the collection freed goes back to the system, not only to the allocator's free lists.
    malloc_trim(0);
    return G_SOURCE_REMOVE;
}

// Called by the page: one collection however often it asks before it runs.
void request_collection(gpointer page_id) {
    if (collection_pending) return;
    collection_pending = true;
    g_idle_add_full(G_PRIORITY_LOW, collect, new guint64(*static_cast<guint64*>(page_id)),
                    [](gpointer id) { delete static_cast<guint64*>(id); });
}

void offer_to_page(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    if (!webkit_frame_is_main_frame(frame)) return;
    const char* uri = webkit_frame_get_uri(frame);
    if (!uri || !g_str_has_prefix(uri, kPageOrigin)) return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* function = jsc_value_new_function(
        context, kFunctionName, G_CALLBACK(request_collection), new guint64(webkit_web_page_get_id(page)),
        [](gpointer id) { delete static_cast<guint64*>(id); }, G_TYPE_NONE, 0);
    JSCValue* global = jsc_context_get_global_object(context);
    jsc_value_object_define_property_data(global, kFunctionName, JSCValuePropertyFlags(0), function);
    g_object_unref(global);
    g_object_unref(function);
    g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    the_extension = extension;
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(offer_to_page), nullptr);
}
