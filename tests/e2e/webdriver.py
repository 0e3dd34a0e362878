"""What the end-to-end scripts and the benchmarks ask of WebKitWebDriver, in one place.

The driver listens on 127.0.0.1:$PORT; shell_lib.bash puts this folder on PYTHONPATH.
"""
import json
import os
import urllib.error
import urllib.request

BASE = "http://127.0.0.1:%s" % os.environ.get("PORT", "0")


def call(method, path, body=None, timeout=120):
    """One WebDriver request; answers the reply's "value" (also for an error reply)."""
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(BASE + path, data=data, method=method,
                                 headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as r:
            return json.load(r)["value"]
    except urllib.error.HTTPError as e:
        return json.load(e)["value"]
