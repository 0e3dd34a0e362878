#include "platform/gtk/desktop.hpp"

namespace qorvel::platform::gtk {

namespace {

// Installed at document start in every page of our scheme. `invoke` resolves with the shell's
// answer parsed from its JSON text, or rejects with the plain error text. The click listener runs in the bubbling
// phase, so a page handler that takes the click (preventDefault) keeps it.
constexpr std::string_view kScript = R"js((function () {
  if (window.__QORVEL__) return;
  var post = window.webkit.messageHandlers.qorvel;
  var listeners = new Map();
  var host = {
    label: __LABEL__,
    invoke: function (cmd, args) {
      var message = { cmd: String(cmd), args: args === undefined ? {} : args };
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

std::string page_script(std::string_view label) {
    std::string script(kScript);
    const std::string placeholder = "__LABEL__";
    script.replace(script.find(placeholder), placeholder.size(), JsonText::string(label).text);
    return script;
}

std::string acl_refusal_text(std::string_view name) {
    return "Command " + std::string(name) + " not allowed by ACL";
}

}  // namespace qorvel::platform::gtk
