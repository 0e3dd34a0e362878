"""The loopback cloud's control interface, for the end-to-end scripts (QORVEL_TEST_LOOPBACK)."""
import json
import os
import urllib.error
import urllib.request

ORIGIN = os.environ.get("QORVEL_TEST_LOOPBACK", "")


def control(path, body=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(ORIGIN + "/__loopback/" + path, data=data, method="POST" if data is not None else "GET",
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=30) as r:
        return json.load(r)


def requests(path=None):
    """What the loopback received (its own control requests left out), optionally for one path."""
    seen = control("requests")
    return [r for r in seen if path is None or r["path"] == path]


def header(request, name):
    for n, v in request["headers"]:
        if n.lower() == name.lower():
            return v
    return None


class _NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def visit(url):
    """What a browser would do with the address: answers (status, Location) without following it."""
    opener = urllib.request.build_opener(_NoRedirect)
    try:
        with opener.open(url, timeout=30) as r:
            return r.status, r.headers.get("Location")
    except urllib.error.HTTPError as e:
        return e.code, e.headers.get("Location")
