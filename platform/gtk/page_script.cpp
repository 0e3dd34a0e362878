/*
 * Builds the script that gives a page its bridge to the native side, and holds two small text
 * helpers for the transport's answers. page_script fills a window's label and settings into a
 * fixed JavaScript template. In the page, invoke posts {cmd, args} to the qorvel message handler
 * and receives a pair: when the first item is true it resolves with the second parsed as JSON,
 * otherwise it rejects with the second as plain text. The host object and its settings are frozen,
 * while the listeners map stays changeable so that handlers can be added for dispatch to call.
 */
#include "platform/gtk/desktop.hpp"

#include <cstdint>

#include "common/text.hpp"

namespace qorvel::platform::gtk {

namespace {

// Installed at document start in every page of our scheme. `invoke` resolves with the shell's
// answer parsed from its JSON text, or rejects with the plain error text. The click listener runs in the bubbling
// phase, so a page handler that takes the click (preventDefault) keeps it.
constexpr std::string_view kScript = R"js((function () {
  if (window.__QORVEL__) return;
  var post = window.webkit.messageHandlers.qorvel;
  var listeners = new Map();
  // A text with a lone surrogate has no UTF-8 form: the engine would cut it short at the
  // surrogate on the way out. Such texts go as their well-formed copy (U+FFFD in its place);
  // the caller's own objects are left as they are.
  var canMend = typeof String.prototype.isWellFormed === "function";
  function wellFormed(value) {
    if (typeof value === "string") return value.isWellFormed() ? value : value.toWellFormed();
    if (!value || typeof value !== "object") return value;
    var copy = null;
    if (Array.isArray(value)) {
      for (var i = 0; i < value.length; i++) {
        var item = wellFormed(value[i]);
        if (item !== value[i]) { copy = copy || value.slice(); copy[i] = item; }
      }
      return copy || value;
    }
    var proto = Object.getPrototypeOf(value);
    if (proto !== Object.prototype && proto !== null) return value;
    Object.keys(value).forEach(function (key) {
      var field = wellFormed(value[key]);
      if (field !== value[key]) { copy = copy || Object.assign({}, value); copy[key] = field; }
    });
    return copy || value;
  }
  function frozen(value) {
    if (value && typeof value === "object") Object.values(value).forEach(frozen);
    return Object.freeze(value);
  }
  var host = {
    label: __LABEL__,
    settings: frozen(__SETTINGS__),
    invoke: function (cmd, args) {
      var name = String(cmd);
      if (canMend) {
        name = wellFormed(name);
        try { args = wellFormed(args); } catch (e) { /* a cyclic value: sent as it is */ }
      }
      var message = { cmd: name, args: args === undefined ? {} : args };
      return post.postMessage(message).then(
        function (answer) {
          if (answer[0]) return JSON.parse(answer[1]);
          throw answer[1];
        },
        function (e) { throw (e instanceof Error ? e.message : (e && typeof e.message === "string") ? e.message : String(e)); });
    },
    listeners: listeners,
    dispatch: function (event, payload) {
      var set = listeners.get(event);
      if (!set) return;
      Array.from(set).forEach(function (fn) {
        try { fn(payload); } catch (e) { console.error(e); }
      });
    }
  };
  Object.defineProperty(window, "__QORVEL__", { value: Object.freeze(host), writable: false, configurable: false });

  var opened = /^(https?:|mailto:|tel:)/i;
  document.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var node = e.target;
    while (node && !(node.tagName === "A" && node.href)) node = node.parentElement || (node.host instanceof Element ? node.host : null);
    if (!node) return;
    var newWindow = (node.target || "").toLowerCase() === "_blank";
    if (!newWindow && !e.ctrlKey && !e.shiftKey) return;
    var url = node.href;
    if (!opened.test(url)) return;
    e.preventDefault();
    host.invoke("shell:opener.open_url", { url: url }).catch(function (text) { console.warn(text); });
  });
})();
)js";

}  // namespace

std::string page_script(std::string_view label, std::string_view settings_json) {
    std::string script(kScript);
    auto put = [&script](std::string_view placeholder, std::string_view value) {
        // Only the first match is replaced, so a placeholder may stand just once in the template.
        // If it is missing, find gives npos and replace throws std::out_of_range.
        script.replace(script.find(placeholder), placeholder.size(), value);
    };
    // The template has no quotes around the label, so the value must arrive as a complete literal:
    // main has to come as "main", quotes included.
    put("__LABEL__", JsonText::string(label).text);
    // The settings are pasted in unchanged and must already be valid JSON. Empty text would leave
    // frozen() in the script and make host.settings undefined, so {} stands in for it.
    put("__SETTINGS__", settings_json.empty() ? std::string_view("{}") : settings_json);
    return script;
}

std::string well_formed_utf8(std::string_view text) { return mend_utf8(text, Utf8Repair::EachByte); }

// The transport sends this text both when the window's permissions lack the name and when no shell
// handler is set, so a page cannot tell the two cases apart.
std::string acl_refusal_text(std::string_view name) {
    return "Command " + std::string(name) + " not allowed by ACL";
}

}  // namespace qorvel::platform::gtk
