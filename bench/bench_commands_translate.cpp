// Native cost of the page translation commands against a loopback cloud.
//
// PageToRequestSent: translate_image_b64 on an ~8 MB PNG page, from the command's start until
// the loopback server has the whole request, next to a plain libpng decode of the same file
// (the floor, measured in the same iterations). Counter `ratio` = command / floor.
//
// Regions/N: translate_image_regions with N regions against a server that answers every region
// after the same delay; compare the times of N = 16 and N = 1.
#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "cloud/session.hpp"
#include "common/base64.hpp"
#include "common/command.hpp"
#include "common/image.hpp"
#include "common/settings.hpp"
#include "tests/support/loopback_server.hpp"
#include "translate/commands.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using qorvel::test::LoopbackServer;
using qorvel::test::ScriptedAnswer;

constexpr const char* kProxy = "/functions/v1/quick-action";

// A scanned-page-like image: paper noise plus darker "text" bands, about 8 MB as PNG.
const std::vector<std::uint8_t>& page_png() {
    // Rendered and encoded on the first call only; later calls return a reference to the same
    // bytes, which stay valid until the program ends.
    static const std::vector<std::uint8_t> png = [] {
        const std::uint32_t w = 2200, h = 3120;
        qorvel::Image image{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
        std::mt19937 random(42);
        for (std::uint32_t y = 0; y < h; ++y) {
            // Bands are 40 rows high and one in three holds text: rows 0-39, then 120-159, and so
            // on.
            const bool text_row = (y / 40) % 3 == 0;
            for (std::uint32_t x = 0; x < w; ++x) {
                std::uint8_t* p = &image.rgba[(std::size_t{y} * w + x) * 4];
                const std::uint32_t r = random();
                // Within a band, each 36-pixel period has 9 paper pixels followed by 27 dark ones,
                // so x = 0-8 is light and x = 9-35 is dark.
                const std::uint8_t base = text_row && (x / 9) % 4 != 0 ? 40 : 235;
                // The noise uses separate bits of r: bits 0-2 for red, bit 3 for green, bit 4 for
                // blue. The largest sum is 235 + 7 = 242, so no channel wraps. Without noise the
                // flat areas would compress to a far smaller file.
                p[0] = static_cast<std::uint8_t>(base + (r & 7));
                p[1] = static_cast<std::uint8_t>(base + ((r >> 3) & 1));
                p[2] = static_cast<std::uint8_t>(base + ((r >> 4) & 1));
                p[3] = 255;
            }
        }
        return *qorvel::encode_png(image.view());
    }();
    return png;
}

double libpng_decode_ms(const std::vector<std::uint8_t>& file) {
    const auto start = Clock::now();
    png_image png;
    // libpng's simplified API needs the struct zeroed and its version set before the first call;
    // its opaque pointer has to start out null.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&png, file.data(), file.size());
    // The read of the header fills in width, height and the file's own format. The format is
    // replaced here, before PNG_IMAGE_SIZE uses it to size the buffer: 2200 x 3120 x 4 =
    // 27,456,000 bytes.
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means tightly packed rows, which matches the size just allocated.
    png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::unique_ptr<qorvel::cloud::Session> session_for(const LoopbackServer& server) {
    return std::make_unique<qorvel::cloud::Session>(
        qorvel::cloud::ServiceSettings{server.base_url(), qorvel::settings().anon_key});
}

void PageToRequestSent(benchmark::State& state) {
    LoopbackServer server;
    server.route(kProxy, ScriptedAnswer::json(200, R"({"patches":[]})"));
    const auto& png = page_png();
    const std::string b64 = qorvel::base64_encode(png);
    auto session = session_for(server);
    double command_total = 0, floor_total = 0;
    for (auto _ : state) {
        // The floor runs before the command's clock starts, so it adds nothing to the reported
        // time, yet it meets the same machine load as the command of this iteration.
        floor_total += libpng_decode_ms(png);
        // Drops the request of the previous iteration, so that at(0) below is the one this command
        // sends.
        server.clear_requests();
        // The arguments are built before the clock starts: copying the large Base64 text into JSON
        // is not part of the command's cost.
        qorvel::CommandArgs args("translate_image_b64", nlohmann::json{{"imageB64", b64}, {"targetLang", "KO"}});
        const auto start = Clock::now();
        auto result = qorvel::translate::translate_image_b64_command(args, *session);
        if (!result.ok()) {
            state.SkipWithError(result.error().c_str());
            return;
        }
        // The end point is the server's own receive time, not the command's return, so the answer
        // and its handling are left out. The command has already come back with a result, so its
        // request is on record.
        const auto sent = server.requests().at(0).received;
        const double ms = std::chrono::duration<double, std::milli>(sent - start).count();
        command_total += ms;
        // Manual time is given in seconds, while the totals here are kept in milliseconds.
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["png_MB"] = static_cast<double>(png.size()) / 1e6;
    state.counters["floor_ms"] = floor_total / static_cast<double>(state.iterations());
    state.counters["command_ms"] = command_total / static_cast<double>(state.iterations());
    // A ratio of the two sums, so slow iterations weigh more than they would in an average of
    // per-iteration ratios.
    state.counters["ratio"] = command_total / floor_total;
}
BENCHMARK(PageToRequestSent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void Regions(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    LoopbackServer server;
    ScriptedAnswer answer = ScriptedAnswer::json(200, R"({"patches":[{"text":"t","x":1,"y":1,"w":1,"h":1}]})");
    // The delay dominates the run: 16 requests one after another would need at least 16 x 300 ms =
    // 4.8 s, while requests sent together stay near 300 ms.
    answer.delay_before_headers = std::chrono::milliseconds(300);
    server.route(kProxy, answer);

    qorvel::Image page{1240, 1754, std::vector<std::uint8_t>(std::size_t{1240} * 1754 * 4, 200)};
    const std::string b64 = qorvel::base64_encode(*qorvel::encode_png(page.view()));
    nlohmann::json regions = nlohmann::json::array();
    // Four regions to a row: i = 15 gives x = 180, y = 300. Neighbours in a row overlap, being 300
    // wide at steps of 60, and the last one ends at (480, 390), well inside the page.
    for (int i = 0; i < count; ++i)
        regions.push_back({{"x", 60 * (i % 4)}, {"y", 100 * (i / 4)}, {"w", 300}, {"h", 90}});
    // Declared after the server, so the session is destroyed first, while the server still exists.
    auto session = session_for(server);
    for (auto _ : state) {
        qorvel::CommandArgs args("translate_image_regions",
                                 nlohmann::json{{"imageB64", b64}, {"regions", regions}, {"targetLang", "KO"}});
        auto result = qorvel::translate::translate_image_regions_command(args, *session);
        // An ok result is not enough here: the answer must also report the expected number of
        // succeeded regions, or a run with failed regions would be timed as a good one.
        if (!result.ok() || result->text.find("\"succeeded\":" + std::to_string(count)) == std::string::npos) {
            state.SkipWithError("regions did not all succeed");
            return;
        }
    }
}
// Real time is needed because the work is mostly waiting for the server, which CPU time would not
// show.
BENCHMARK(Regions)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
