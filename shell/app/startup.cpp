#include "shell/app/startup.hpp"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "capture/commands.hpp"
#include "capture/layout_state.hpp"
#include "cloud/session.hpp"
#include "common/settings.hpp"
#include "platform/gtk/desktop.hpp"
#include "platform/system/single_instance.hpp"
#include "platform/system/url_scheme.hpp"
#include "shell/app/asset_server.hpp"
#include "shell/app/configuration.hpp"
#include "shell/app/shell_operations.hpp"
#include "shell/dispatch/dispatch.hpp"

namespace qorvel::shell {

namespace {

using platform::system::HandOff;

// Everything the event loop's handlers share. Lives until the process ends.
struct Program {
    std::shared_ptr<Guarded<capture::LayoutState>> layout;
    std::shared_ptr<cloud::Session> session;
    std::unique_ptr<platform::system::SingleInstance> instance;
    ShellServices services;
    const assets::AssetTable* assets = nullptr;
    platform::App* app = nullptr;  // set by the setup step; the event loop's thread only
    std::vector<HandOff> early_hand_offs;  // arrived before the setup step
};

[[noreturn]] void end_process(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::cout.flush();
    _exit(status);
}

// A later start's hand-off, on the event loop: its deep link to every page, then "main" to the
// front; without "main" this instance ends.
void on_second_instance(platform::App& app, const HandOff& hand_off) {
    if (auto link = platform::system::deep_link_from_args(hand_off.args, url_schemes()))
        app.emit("deep-link://new-url", nlohmann::json::array({*link}));
    auto main = app.window("main");
    if (!main) {
        app.exit(0);
        return;
    }
    (void)main->unminimize();
    (void)main->show();
    (void)main->focus();
}

void setup_app(Program& program, platform::App& app) {
    program.app = &app;
    program.services.app = &app;

    // 1. URL schemes, rewritten at every start.
    auto exe = platform::system::current_executable_path();
    Status registered = exe.ok() ? platform::system::register_url_schemes(
                                       {std::string(kIdentifier), std::string(kProductName), url_schemes(), *exe})
                                 : Status(exe.take_error());
    if (!registered.ok()) std::cerr << "[DeepLink] register_all failed: " << registered.error() << std::endl;

    // 2. The close of "main" ends the program: see close_requested below.
    // 3. "overlay" lets the pointer through.
    if (auto overlay = app.window("overlay")) (void)overlay->set_ignore_cursor_events(true);

    // 4. The docking follower, for the rest of the process's life.
    try {
        std::thread(capture::dock_follower_loop, std::ref(app), program.layout).detach();
    } catch (const std::system_error& e) {
        std::cerr << "failed to start the docking follower thread: " << e.what() << std::endl;
        end_process(101);
    }

    for (const auto& hand_off : program.early_hand_offs) on_second_instance(app, hand_off);
    program.early_hand_offs.clear();
}

// Hand-offs arrive on the single-instance listener thread; they are handled on the event loop and
// the sender is acknowledged once that is done (or after a few seconds at most).
void listen_for_hand_offs(Program& program) {
    if (!program.instance || program.instance->role() != platform::system::InstanceRole::Primary) return;
    program.instance->start_listening([&program](HandOff hand_off) {
        auto done = std::make_shared<std::promise<void>>();
        auto handled = done->get_future();
        platform::gtk::run_on_loop([&program, hand_off = std::move(hand_off), done] {
            if (program.app)
                on_second_instance(*program.app, hand_off);
            else
                program.early_hand_offs.push_back(hand_off);
            done->set_value();
        });
        handled.wait_for(std::chrono::seconds(5));
    });
}

// The context thread's body.
struct ContextJob {
    PreparedAssets assets;
    std::optional<AppContext> context;
    bool failed = false;
};

void* context_thread_main(void* data) {
    auto* job = static_cast<ContextJob*>(data);
    try {
        job->context = build_app_context(job->assets);
    } catch (...) {
        job->failed = true;
    }
    return nullptr;
}

std::optional<AppContext> make_app_context(PreparedAssets assets) {
    ContextJob job{assets, std::nullopt, false};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
    pthread_t thread;
    if (rc == 0) rc = pthread_create(&thread, &attr, context_thread_main, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(rc) << std::endl;
        end_process(101);
    }
    pthread_join(thread, nullptr);
    if (job.failed || !job.context) {
        std::cerr << "the generated application context failed during creation" << std::endl;
        end_process(101);
    }
    return std::move(job.context);
}

}  // namespace

int run_program(int argc, char** argv) {
    static Program program;  // outlives the event loop and every thread that uses it

    // 1. The shared state records.
    program.layout = std::make_shared<Guarded<capture::LayoutState>>();
    program.session = std::make_shared<cloud::Session>(cloud::ServiceSettings::of(settings()));
    for (int i = 0; i < argc; ++i) program.services.argv.emplace_back(argv[i]);

    // 2. Services, in order. Single instance first: a later start hands off and ends here, before
    // the toolkit is even initialised.
    bool automation = false;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--automation") automation = true;
    {
        auto instance = platform::system::acquire_single_instance(kIdentifier,
                                                                   platform::system::current_hand_off(argc, argv));
        if (!instance.ok()) {
            std::cerr << "[Shell] single instance unavailable: " << instance.error() << std::endl;
        } else {
            if (instance.value()->role() == platform::system::InstanceRole::HandedOff) return 0;
            program.instance = std::move(instance).value();
            // Listening from now on: a hand-off that comes while we start waits for the event loop.
            listen_for_hand_offs(program);
        }
    }
    program.services.before_restart = [] { program.instance.reset(); };
    if (auto config = updater::default_config(std::string(program_version())); config.ok())
        program.services.updater = std::make_shared<updater::UpdateService>(std::move(config).value());
    else
        program.services.updater_problem = config.error();

    // 6-7. The application context, built on a thread with a deep stack.
    PreparedAssets prepared{&assets::embedded_asset_table()};
    std::optional<AppContext> context = make_app_context(prepared);
    program.assets = context->assets;
    context->desktop.automation = automation;

    // 8. Build the application and run the event loop.
    if (!platform::gtk::init_toolkit(&argc, &argv)) {
        std::cerr << "running the application failed: cannot open the display" << std::endl;
        end_process(101);
    }

    // 3-5. The state for the commands, the dispatcher, the setup step.
    platform::gtk::Handlers handlers;
    handlers.asset = [](std::string_view path) -> std::optional<platform::gtk::Asset> {
        if (!program.assets) return std::nullopt;
        return serve_asset(*program.assets, path);
    };
    handlers.command = [](const std::shared_ptr<platform::gtk::PageWindow>& caller, std::string_view name,
                          nlohmann::json args, platform::gtk::PageReply reply) {
        CommandContext ctx{program.layout, program.session, program.app, caller};
        return dispatch_command(name, std::move(args), std::move(ctx), std::move(reply));
    };
    handlers.shell_operation = [](const std::shared_ptr<platform::gtk::PageWindow>& caller, std::string_view name,
                                  nlohmann::json args, platform::gtk::PageReply reply) {
        run_shell_operation(program.services, caller, name, args, std::move(reply));
    };
    handlers.setup = [](platform::App& app) { setup_app(program, app); };
    handlers.close_requested = [](platform::App& app, const std::string& label) {
        if (label == "main") app.exit(0);
    };

    int status = platform::gtk::run(std::move(context->desktop), std::move(handlers));
    program.instance.reset();
    end_process(status);
}

}  // namespace qorvel::shell
