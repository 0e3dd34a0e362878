// Throughput of an image-translation request around a 20 MB Base64 image: writing the body
// against a plain memcpy of the same bytes, and posting it to the loopback cloud against
// libcurl's own upload of a buffer of the same size.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstring>
#include <random>
#include <string>

#include "cloud/proxy_client.hpp"
#include "cloud/record_io.hpp"
#include "common/settings.hpp"
#include "tests/support/loopback_server.hpp"

namespace {

constexpr std::size_t kImageBytes = 20u << 20;
constexpr const char* kPath = "/functions/v1/quick-action";

const std::string& image_text() {
    static const std::string text = [] {
        static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::mt19937 random(42);
        std::string s(kImageBytes, 'A');
        for (char& c : s) c = alphabet[random() % 64];
        return s;
    }();
    return text;
}

qorvel::test::LoopbackServer& server() {
    static qorvel::test::LoopbackServer* s = [] {
        auto* created = new qorvel::test::LoopbackServer();
        created->route(kPath, qorvel::test::ScriptedAnswer::json(200, R"({"patches":[]})"));
        qorvel::settings().cloud_base = created->base_url();
        qorvel::settings().anon_key = "bench-anon-key";
        return created;
    }();
    return *s;
}

void BM_Memcpy(benchmark::State& state) {
    const std::string& source = image_text();
    std::string target(source.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_WriteTranslateImageRequest(benchmark::State& state) {
    qorvel::cloud::TranslateImageRequest request{image_text(), "ko", true, false};
    for (auto _ : state) {
        std::string body = qorvel::cloud::write_json(request);
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image_text().size()));
}
BENCHMARK(BM_WriteTranslateImageRequest)->Unit(benchmark::kMillisecond);

std::size_t discard(char*, std::size_t size, std::size_t n, void*) { return size * n; }

void BM_CurlUpload(benchmark::State& state) {
    auto& s = server();
    const std::string& body = image_text();
    const std::string url = s.url(kPath);
    for (auto _ : state) {
        CURL* h = curl_easy_init();
        curl_slist* headers = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
        CURLcode code = curl_easy_perform(h);
        curl_slist_free_all(headers);
        curl_easy_cleanup(h);
        if (code != CURLE_OK) state.SkipWithError(curl_easy_strerror(code));
        state.PauseTiming();
        s.clear_requests();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_CurlUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostTranslateImage(benchmark::State& state) {
    auto& s = server();
    for (auto _ : state) {
        // The operation takes its image by value, as the commands hand it over; the copy is
        // part of what a command pays.
        auto result = qorvel::cloud::proxy_translate_image(std::nullopt, image_text(), "ko", false);
        if (!result.ok()) state.SkipWithError(result.error().c_str());
        state.PauseTiming();
        s.clear_requests();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image_text().size()));
}
BENCHMARK(BM_PostTranslateImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
