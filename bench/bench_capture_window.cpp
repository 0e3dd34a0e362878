// The window capture's answer against its floor: one XShm grab of the monitor plus the PNG
// encoding of the same viewer area, in the same run. Needs an X server (DISPLAY); run it through
// bench/capture_figures.sh, which starts one with a picture on screen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "capture/commands.hpp"
#include "capture/layout_state.hpp"
#include "common/base64.hpp"
#include "common/image.hpp"
#include "platform/app.hpp"
#include "platform/x11/x11_desktop.hpp"

namespace {

using namespace qorvel;

// The calling window at a fixed place: (100, 50), 1280 x 800, scale 1. With a panel of 400 the
// viewer area is (100, 78) 868 x 772.
class StillWindow : public platform::Window {
public:
    const std::string& label() const override { return label_; }
    Status show() override { return {}; }
    Status hide() override { return {}; }
    Status minimize() override { return {}; }
    Status unminimize() override { return {}; }
    Status maximize() override { return {}; }
    Status unmaximize() override { return {}; }
    Status close() override { return {}; }
    Status focus() override { return {}; }
    Status set_always_on_top(bool) override { return {}; }
    Status set_resizable(bool) override { return {}; }
    Status set_ignore_cursor_events(bool) override { return {}; }
    Result<platform::Position> outer_position() override { return platform::Position{100, 50}; }
    Result<platform::Size> outer_size() override { return platform::Size{1280, 800}; }
    Result<double> scale_factor() override { return 1.0; }
    Result<bool> is_visible() override { return true; }
    Result<bool> is_maximized() override { return false; }
    Result<uint64_t> native_handle() override { return uint64_t{0}; }

private:
    std::string label_ = "main";
};

void WindowCaptureCommand(benchmark::State& state) {
    capture::CaptureContext ctx;
    ctx.layout = std::make_shared<Guarded<capture::LayoutState>>();
    ctx.layout->write([](capture::LayoutState& s) { s.sidebar_width = 400; });
    ctx.window = std::make_shared<StillWindow>();
    CommandArgs args("capture_window_to_b64", {{"skipSave", true}});
    size_t bytes = 0;
    for (auto _ : state) {
        auto answer = capture::capture_window_to_b64_command(args, ctx);
        if (!answer.ok()) {
            state.SkipWithError(answer.error().c_str());
            return;
        }
        bytes = answer->text.size();
        benchmark::DoNotOptimize(answer);
    }
    state.counters["answer_bytes"] = double(bytes);
}
BENCHMARK(WindowCaptureCommand)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The floor: grab the monitor through the reused segment, crop the same area, encode PNG.
void GrabAndEncodeFloor(benchmark::State& state) {
    auto conn = platform::x11::Connection::open();
    if (!conn.ok()) {
        state.SkipWithError(conn.error().c_str());
        return;
    }
    auto monitors = (*conn)->monitors();
    if (!monitors.ok() || monitors->empty()) {
        state.SkipWithError("no monitor");
        return;
    }
    Image image;
    for (auto _ : state) {
        if (!(*conn)->grab(monitors->front(), image).ok()) {
            state.SkipWithError("grab failed");
            return;
        }
        const ImageView view{image.rgba.data(), image.width, image.height, size_t{image.width} * 4};
        auto png = encode_png(crop(view, 100, 78, 868, 772), PngSpeed::Fast);
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(GrabAndEncodeFloor)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void GrabOnly(benchmark::State& state) {
    auto conn = platform::x11::Connection::open();
    if (!conn.ok()) {
        state.SkipWithError(conn.error().c_str());
        return;
    }
    const auto monitor = (*conn)->monitors()->front();
    Image image;
    for (auto _ : state) benchmark::DoNotOptimize((*conn)->grab(monitor, image));
}
BENCHMARK(GrabOnly)->Unit(benchmark::kMillisecond);

// The floor of the docking follower's idle cost on this machine: a thread that only sleeps 20 ms
// per tick. The CPU column is the cost of one wake-up.
void TickSleepFloor(benchmark::State& state) {
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
BENCHMARK(TickSleepFloor)->Unit(benchmark::kMicrosecond)->Iterations(250)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_capture_window: needs an X server (DISPLAY); see bench/capture_figures.sh\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
