// Throughput of an image-translation request around a 20 MB Base64 image: writing the body
// against a plain memcpy of the same bytes, and posting it to the loopback cloud against the
// floor of any post of that size: the same bytes written to a loopback socket whose reader
// discards them at memory speed, up to its one-byte answer. libcurl's own upload of a ready
// buffer to the loopback cloud is shown too; it is not a floor (the loopback cloud parses and
// keeps every body it receives).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cloud/proxy_client.hpp"
#include "cloud/record_io.hpp"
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
        return created;
    }();
    return *s;
}

const qorvel::cloud::Session& session() {
    static const qorvel::cloud::Session s(qorvel::cloud::ServiceSettings{server().base_url(), "bench-anon-key"});
    return s;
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

// A loopback listener that reads each connection to its end, keeping nothing, and answers one
// byte: the least that any receiver of a post has to do.
class DiscardSink {
public:
    DiscardSink() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t size = sizeof address_;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address_), &size);
        thread_ = std::thread([this] {
            std::vector<char> buffer(1 << 20);
            for (;;) {
                int c = ::accept(listener_, nullptr, nullptr);
                if (c < 0) return;
                while (::recv(c, buffer.data(), buffer.size(), 0) > 0) {
                }
                (void)::send(c, "k", 1, MSG_NOSIGNAL);
                ::close(c);
            }
        });
    }
    ~DiscardSink() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    const sockaddr_in& address() const { return address_; }

private:
    int listener_ = -1;
    sockaddr_in address_{};
    std::thread thread_;
};

void BM_SocketFloor(benchmark::State& state) {
    static DiscardSink sink;
    // The request's body is the image text plus a few bytes of JSON around it.
    const std::string& body = image_text();
    for (auto _ : state) {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(s, reinterpret_cast<const sockaddr*>(&sink.address()), sizeof(sockaddr_in)) != 0) {
            state.SkipWithError("connect failed");
            ::close(s);
            break;
        }
        std::size_t sent = 0;
        while (sent < body.size()) {
            ssize_t n = ::send(s, body.data() + sent, body.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(s, SHUT_WR);
        char answer = 0;
        if (sent != body.size() || ::recv(s, &answer, 1, 0) != 1) state.SkipWithError("the sink did not answer");
        ::close(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_SocketFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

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
        auto result = qorvel::cloud::proxy_translate_image(session(), std::nullopt, image_text(), "ko", false);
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
