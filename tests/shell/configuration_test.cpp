// The compiled-in configuration and the URL opener's rule.
#include <gtest/gtest.h>

#include "common/settings.hpp"
#include "shell/app/configuration.hpp"
#include "shell/app/shell_operations.hpp"

namespace qorvel::shell {
namespace {

// Builds the application context from the program's own asset table and checks the values the
// shell would start with: the windows, the settings handed to the page and the permission names. A
// separate table of addresses goes through check_openable_url, which only returns a status. Most
// expectations are exact, so a deliberate change to a window, a permission or a message has to be
// made here as well.
TEST(Configuration, TheTwoWindowsAreDeclaredInOrder) {
    AppContext context = build_app_context(PreparedAssets{&assets::embedded_asset_table()});
    const auto& windows = context.desktop.windows;
    // Fatal on purpose, because the next lines index both windows.
    ASSERT_EQ(windows.size(), 2u);
    const auto& main = windows[0];
    const auto& overlay = windows[1];
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.title, "Qorvel — 만화 번역 뷰어");
    EXPECT_EQ(std::pair(main.width, main.height), std::pair(1280u, 800u));
    EXPECT_TRUE(main.visible);
    EXPECT_FALSE(main.always_on_top);
    EXPECT_FALSE(main.skip_taskbar);
    EXPECT_EQ(overlay.label, "overlay");
    EXPECT_EQ(overlay.title, "Qorvel Docking Overlay");
    EXPECT_EQ(std::pair(overlay.width, overlay.height), std::pair(800u, 600u));
    EXPECT_FALSE(overlay.visible);
    EXPECT_TRUE(overlay.always_on_top);
    EXPECT_TRUE(overlay.skip_taskbar);
    // What the two windows have in common: no system frame, a transparent background, and the same
    // page and permission set. The label in each message tells which one failed.
    for (const auto& w : windows) {
        EXPECT_FALSE(w.decorations) << w.label;
        EXPECT_TRUE(w.transparent) << w.label;
        EXPECT_TRUE(w.resizable) << w.label;
        EXPECT_EQ(w.page, "index.html") << w.label;
        // The permissions are held through a pointer, so it is checked before the comparison
        // follows it.
        ASSERT_TRUE(w.permissions) << w.label;
        EXPECT_EQ(*w.permissions, permission_set()) << w.label;
    }
    EXPECT_EQ(context.desktop.identifier, "com.qorvel.app");
    EXPECT_EQ(context.desktop.icon_rgba.size(), 4096u);
    // Only the end of the address is fixed here; the host in front of it may change without
    // breaking this test.
    EXPECT_TRUE(context.update_feed_url.ends_with("/updater/latest.json")) << context.update_feed_url;
    EXPECT_EQ(url_schemes(), std::vector<std::string>{"qorvel"});
}

TEST(Configuration, ThePageIsGivenItsShareOfTheSettingsOnly) {
    AppContext context = build_app_context(PreparedAssets{&assets::embedded_asset_table()});
    // The page receives its settings as JSON text. Reading with at() throws when a key is missing,
    // so a dropped setting fails the test and does not pass as null.
    auto page = nlohmann::json::parse(context.desktop.page_settings);
    const Settings& all = settings();
    EXPECT_EQ(page.at("cloud_base"), all.cloud_base);
    EXPECT_EQ(page.at("anon_key"), all.anon_key);
    EXPECT_EQ(page.at("website"), all.website);
    EXPECT_EQ(page.at("company_site"), all.company_site);
    EXPECT_EQ(page.at("support_email"), all.support_email);
    EXPECT_EQ(page.at("manual_download_url"), all.manual_download_url);
    // With no font entries the loop below would pass without comparing anything.
    ASSERT_FALSE(all.font_urls.empty());
    for (const auto& [lang, urls] : all.font_urls) EXPECT_EQ(page.at("font_urls").at(lang), urls) << lang;
    // What only the native side uses stays there.
    for (const char* native : {"update_pubkey", "update_host", "gemini_base"}) EXPECT_FALSE(page.contains(native)) << native;
}

TEST(Configuration, ThePermissionSetGrantsWhatThePagesUseAndNoMore) {
    // The exact size backs up the two lists below: a permission added by mistake changes the count
    // even if neither list names it.
    EXPECT_EQ(permission_set().size(), 104u);
    const char* granted[] = {
        "shell:app.version",        "shell:opener.open_url",  "shell:updater.check",
        "shell:updater.download_and_install", "shell:process.restart", "shell:process.exit",
        "shell:event.listen",       "shell:event.unlisten",   "shell:window.is_maximized",
        "shell:window.start_dragging", "shell:window.toggle_maximize", "shell:window.close",
        "shell:window.minimize",    "shell:window.maximize",
    };
    for (auto name : granted) EXPECT_TRUE(permission_set().contains(name)) << name;
    // Besides real operations that are held back, the list has near misses: a name without the
    // prefix, one with a capital letter, one with a trailing space, and a command name, which is
    // not a permission.
    const char* refused[] = {
        "shell:window.unmaximize", "shell:window.show", "shell:window.hide", "shell:window.set_position",
        "shell:window.set_size", "shell:window.set_focus", "shell:window.set_always_on_top",
        "shell:window.set_ignore_cursor_events", "shell:window.create", "shell:webview.create_webview_window",
        "shell:window.unminimize", "app.version", "shell:App.version", "shell:app.version ", "window_action",
    };
    for (auto name : refused) EXPECT_FALSE(permission_set().contains(name)) << name;
    for (const auto& name : permission_set()) EXPECT_TRUE(name.starts_with("shell:")) << name;
}

TEST(UrlOpener, OnlyMailTelephoneAndWebAddressesOpen) {
    // The scheme is matched without regard to case, and web addresses need the two slashes, so
    // https:no-slashes is refused. A line break inside an address or a space in front of it also
    // refuses the whole address; neither is trimmed away.
    const std::pair<const char*, bool> cases[] = {
        {"https://qorvel.app/", true},
        {"http://127.0.0.1:8080/x?y=1", true},
        {"HTTPS://QORVEL.APP", true},
        {"mailto:support@qorvel.app", true},
        {"tel:+82-2-000-0000", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"qorvel://auth/callback?code=x", false},
        {"https:no-slashes", false},
        {"ftp://example.com/", false},
        {"", false},
        {"https", false},
        {"https://example.com/\nX-Injected: 1", false},
        {" https://example.com/", false},
    };
    for (const auto& [url, allowed] : cases) {
        Status status = check_openable_url(url);
        EXPECT_EQ(status.ok(), allowed) << "[" << url << "]";
        if (!allowed) {
            // The refused address is repeated unchanged in the error, so for the empty one the
            // text ends right after the space.
            EXPECT_EQ(status.error(), std::string("Not allowed to open url ") + url);
        }
    }
}

}  // namespace
}  // namespace qorvel::shell
