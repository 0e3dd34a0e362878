"""A bare WebKitGTK window, the floor of the start-up figure: one 1280 x 800 window showing the
front end's built page from web/dist over an `app` scheme of its own, as the program shows it,
with nothing of the program around it. Run with the system's Python (it needs PyGObject):
    /usr/bin/python3 bench/bare_webview.py web/dist
"""
import mimetypes
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gio, GLib, Gtk, WebKit2  # noqa: E402

root = os.path.abspath(sys.argv[1])


def serve(request):
    path = request.get_path() or "/"
    if path == "/":
        path = "/index.html"
    full = os.path.normpath(os.path.join(root, path.lstrip("/")))
    if not full.startswith(root + os.sep) or not os.path.isfile(full):
        full = os.path.join(root, "index.html")
    with open(full, "rb") as f:
        data = GLib.Bytes.new(f.read())
    stream = Gio.MemoryInputStream.new_from_bytes(data)
    kind = mimetypes.guess_type(full)[0] or "application/octet-stream"
    if full.endswith(".js") or full.endswith(".mjs"):
        kind = "text/javascript"
    response = WebKit2.URISchemeResponse.new(stream, data.get_size())
    response.set_content_type(kind)
    response.set_status(200, None)
    request.finish_with_response(response)


context = WebKit2.WebContext.get_default()
context.register_uri_scheme("app", serve)
security = context.get_security_manager()
security.register_uri_scheme_as_secure("app")
security.register_uri_scheme_as_cors_enabled("app")

window = Gtk.Window(title="bare webview")
window.set_default_size(1280, 800)
window.set_decorated(False)
view = WebKit2.WebView.new_with_context(context)
window.add(view)
window.connect("destroy", Gtk.main_quit)
view.load_uri("app://localhost/index.html")
window.show_all()
Gtk.main()
