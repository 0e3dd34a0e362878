// Throughput of the Base64 codec and the image codec on payloads of the sizes the commands see.
#include <benchmark/benchmark.h>

#include <random>

#include "common/base64.hpp"
#include "common/image.hpp"

namespace {

// The seed is fixed, so each run encodes and decodes the same bytes and its figures can be
// compared with another run's. The cast keeps the low 8 bits of each 32-bit draw.
std::vector<std::uint8_t> random_bytes(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    std::mt19937 random(7);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

void Base64Encode(benchmark::State& state) {
    // The benchmark argument counts MiB: 24 << 20 is 25,165,824 bytes, built before the timed
    // loop.
    const auto bytes = random_bytes(static_cast<std::size_t>(state.range(0)) << 20);
    for (auto _ : state) benchmark::DoNotOptimize(qorvel::base64_encode(bytes));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(Base64Encode)->Arg(24)->Unit(benchmark::kMillisecond);

void Base64Decode(benchmark::State& state) {
    const std::string text = qorvel::base64_encode(random_bytes(static_cast<std::size_t>(state.range(0)) << 20));
    for (auto _ : state) benchmark::DoNotOptimize(qorvel::base64_decode(text));
    // Throughput is counted on the Base64 text, not on the decoded bytes. The text is a third
    // longer, so this figure and the encoder's have different bases.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(Base64Decode)->Arg(24)->Unit(benchmark::kMillisecond);

// A desktop-like 1920 x 1080 frame: flat panels, a gradient and some noisy photo area.
qorvel::Image screenshot() {
    const std::uint32_t w = 1920, h = 1080;
    qorvel::Image image{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
    std::mt19937 random(3);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // Widening y to size_t first makes the whole index computation run in size_t before
            // the factor 4 for RGBA is applied.
            std::uint8_t* p = &image.rgba[(std::size_t{y} * w + x) * 4];
            if (x < 300) {
                p[0] = 30, p[1] = 30, p[2] = 36;
            } else if (y < 600) {
                // The casts wrap at 256, so the red ramp starts again several times across the
                // panel: x = 300 gives 44, x = 512 gives 0.
                p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = 128;
            } else {
                // One 32-bit draw supplies all three colour channels, a separate byte for each.
                const std::uint32_t r = random();
                p[0] = static_cast<std::uint8_t>(r), p[1] = static_cast<std::uint8_t>(r >> 8), p[2] = static_cast<std::uint8_t>(r >> 16);
            }
            p[3] = 255;
        }
    return image;
}

void PngEncode(benchmark::State& state) {
    static const qorvel::Image image = screenshot();
    const auto speed = state.range(0) ? qorvel::PngSpeed::Fast : qorvel::PngSpeed::Small;
    std::size_t size = 0;
    // Keeping the size gives the loop a result to report, so png_MB shows what each speed setting
    // costs in output.
    for (auto _ : state) size = qorvel::encode_png(image.view(), speed)->size();
    state.counters["png_MB"] = static_cast<double>(size) / 1e6;
    state.SetLabel(state.range(0) ? "fast" : "small");
}
BENCHMARK(PngEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void PngDecodeAndMeasure(benchmark::State& state) {
    // Built once and shared by both arguments, so the decode and measure runs read the same file
    // and the encoding stays outside the timed loop.
    static const std::vector<std::uint8_t> png = *qorvel::encode_png(screenshot().view());
    for (auto _ : state) {
        if (state.range(0)) benchmark::DoNotOptimize(qorvel::measure_image(png));
        else benchmark::DoNotOptimize(qorvel::decode_image(png));
    }
    state.SetLabel(state.range(0) ? "measure" : "decode");
}
BENCHMARK(PngDecodeAndMeasure)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
