// qorvel-invoke: runs one named command through the real dispatcher, without windows.
//
//   qorvel-invoke [--cloud-base URL] [--anon-key KEY] [--gemini-base URL] [--jwt TEXT] [--lang TEXT]
//                 NAME [ARGS_JSON | -]
//   qorvel-invoke --list
//
// With "-" the arguments are read from standard input, for arguments larger than the system lets
// one command-line argument be (page images of real size).
//
// Standard output carries the command's own diagnostic lines, then one last line: `ok <json>` or
// `err <json string>`. Exit status 0 when the command answered either way, 2 on a usage error.
// --list prints one line per command that the dispatcher finds by its name: `NAME sync|async`.
#include <cstdio>
#include <future>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "capture/layout_state.hpp"
#include "cloud/session.hpp"
#include "common/settings.hpp"
#include "shell/command_table.hpp"
#include "shell/dispatch/dispatch.hpp"

namespace {

constexpr const char* kUsage =
    "usage: qorvel-invoke [--cloud-base URL] [--anon-key KEY] [--gemini-base URL] [--jwt TEXT] "
    "[--lang TEXT] NAME [ARGS_JSON | -]\n       qorvel-invoke --list\n";

int usage(std::string_view problem) {
    std::cerr << "qorvel-invoke: " << problem << "\n" << kUsage;
    return 2;
}

// Runs one call and waits for its answer, whichever thread gives it. Empty when the name is not a
// command.
std::optional<qorvel::Result<qorvel::JsonText>> call(std::string_view name, nlohmann::json args,
                                                      const qorvel::shell::CommandContext& ctx) {
    auto answer = std::make_shared<std::promise<qorvel::Result<qorvel::JsonText>>>();
    auto future = answer->get_future();
    bool handled = qorvel::shell::dispatch_command(
        name, std::move(args), ctx,
        [answer](qorvel::Result<qorvel::JsonText> result) { answer->set_value(std::move(result)); });
    if (!handled) return std::nullopt;
    return future.get();
}

// --jwt and --lang go through the real commands, as the page would send them.
void apply_setting(std::string_view command, std::string_view key, const std::string& value,
                   const qorvel::shell::CommandContext& ctx) {
    auto result = call(command, nlohmann::json{{std::string(key), value}}, ctx);
    if (result && !result->ok())
        std::cerr << "qorvel-invoke: " << command << " failed: " << result->error() << "\n";
}

// The commands the page can reach, in table order: each name as the lookup finds it, with its kind.
int list_commands() {
    for (const auto& spec : qorvel::shell::command_table()) {
        const auto* found = qorvel::shell::find_command(spec.name);
        if (found == nullptr) continue;
        std::cout << found->name << (found->kind == qorvel::shell::CommandKind::Sync ? " sync" : " async") << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--list") return list_commands();

    std::optional<std::string> jwt, lang;
    std::optional<std::string> name, args_text;

    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--cloud-base" || arg == "--anon-key" || arg == "--gemini-base" || arg == "--jwt" ||
            arg == "--lang") {
            if (!value(text)) return usage(std::string(arg) + " needs a value");
            if (arg == "--cloud-base") qorvel::settings().cloud_base = text;
            else if (arg == "--anon-key") qorvel::settings().anon_key = text;
            else if (arg == "--gemini-base") qorvel::settings().gemini_base = text;
            else if (arg == "--jwt") jwt = text;
            else lang = text;
        } else if (arg.starts_with("--") && !name) {
            return usage("unknown option " + std::string(arg));
        } else if (!name) {
            name = std::string(arg);
        } else if (!args_text) {
            args_text = std::string(arg);
        } else {
            return usage("too many arguments");
        }
    }
    if (!name) return usage("missing command name");

    nlohmann::json args = nlohmann::json::object();
    if (args_text && *args_text == "-") {
        args_text = std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (std::cin.bad()) return usage("cannot read ARGS_JSON from standard input");
    }
    if (args_text) {
        args = nlohmann::json::parse(*args_text, nullptr, false);
        if (args.is_discarded()) return usage("ARGS_JSON is not valid JSON");
    }

    qorvel::shell::CommandContext ctx;
    ctx.layout = std::make_shared<qorvel::Guarded<qorvel::capture::LayoutState>>();
    // After the options: the session holds the cloud addresses they may have changed.
    ctx.session =
        std::make_shared<qorvel::cloud::Session>(qorvel::cloud::ServiceSettings::of(qorvel::settings()));

    if (jwt) apply_setting("set_user_jwt", "jwt", *jwt, ctx);
    if (lang) apply_setting("set_user_lang", "lang", *lang, ctx);

    auto result = call(*name, std::move(args), ctx);
    std::string last;
    if (!result)
        last = "err " + qorvel::JsonText::string(qorvel::shell::not_found_text(*name)).text;
    else if (result->ok())
        last = "ok " + result->value().text;
    else
        last = "err " + qorvel::JsonText::string(result->error()).text;

    // The command's thread may still be releasing what it held once its answer is here; the
    // process must not tear down its static objects under it.
    qorvel::shell::wait_for_running_commands();
    std::fflush(stdout);
    std::cout << last << std::endl;
    return 0;
}
