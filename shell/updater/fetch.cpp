// The network side of the update service (libcurl) and the service the shell keeps.
#include <curl/curl.h>

#include <atomic>
#include <memory>

#include "common/http.hpp"
#include "common/settings.hpp"
#include "shell/updater/updater.hpp"

namespace qorvel::updater {

namespace {

constexpr size_t kMaxFeedBytes = 1 << 20;
constexpr int kMaxRedirects = 5;
constexpr uint64_t kMaxOtherBody = 64 << 10;

// What a GET left behind: its last answer's status, the body of a success, libcurl's outcome.
struct Answer {
    CURLcode code = CURLE_OK;
    std::string failure;  // libcurl's description when code is not CURLE_OK
    long status = 0;
    bool over_limit = false;
    std::string body;
    std::optional<uint64_t> announced;
};

bool is_redirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// One GET into memory, at most `limit` bytes of a successful (2xx) body; the body of any other
// answer is dropped. Redirects are followed here, one hop at a time and at most five, so that
// every address on the way is checked as the first one was: https, or plain http to this
// machine, and never from https back to plain http. Progress events go out only for a
// successful answer's body. Failures start with `failed` ("update check failed: ").
Result<Answer> get(std::string url, const UpdaterConfig& config, uint64_t limit, long total_timeout,
                   const char* accept, const ProgressFn* progress, const std::string& failed) {
    const std::string agent = "Qorvel/" + config.current_version;
    for (int hop = 0;; ++hop) {
        char error_buffer[CURL_ERROR_SIZE] = {};
        http::Easy curl = http::open_handle(url, error_buffer);
        if (!curl) return err(failed + "cannot start the HTTP client");
        CURL* c = curl.get();
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, config.connect_timeout_seconds);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, config.stall_timeout_seconds);
        if (total_timeout > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT, total_timeout);
        curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
        curl_slist* headers = accept ? curl_slist_append(nullptr, accept) : nullptr;
        if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

        // Another answer's body is read no further than this (libcurl gives a redirect's address
        // only once its answer has ended), and dropped.
        http::BodySink sink(limit, kMaxOtherBody);
        bool started = false;
        if (progress && *progress) {
            sink.on_success_part = [&](size_t n) {
                if (!started) {
                    started = true;
                    (*progress)(DownloadEvent{DownloadEvent::Kind::Started, sink.announced(), 0});
                }
                (*progress)(DownloadEvent{DownloadEvent::Kind::Progress, std::nullopt, n});
                return true;
            };
        }
        sink.attach(c);
        Answer answer;
        answer.code = curl_easy_perform(c);
        curl_slist_free_all(headers);
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);

        char* location = nullptr;
        if (is_redirect(answer.status) && curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
            location) {
            std::string next = location;
            if (hop == kMaxRedirects) return err(failed + "more than " + std::to_string(kMaxRedirects) + " redirects");
            if (!allowed_address(next)) return err(failed + "redirected to an address that is not https: " + next);
            if (url.starts_with("https://") && !next.starts_with("https://"))
                return err(failed + "redirected from https to plain http: " + next);
            url = std::move(next);
            continue;
        }
        if (answer.code != CURLE_OK)
            answer.failure = error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(answer.code));
        const bool success = answer.status >= 200 && answer.status < 300;
        answer.over_limit = sink.over_cap() && success;
        curl_off_t length = -1;
        curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0) answer.announced = static_cast<uint64_t>(length);
        if (success) answer.body = std::move(sink.body());
        if (!success && answer.status != 0) answer.code = CURLE_OK;  // a refusal's body is never read
        if (answer.code == CURLE_OK && success && progress && *progress && !started)
            (*progress)(DownloadEvent{DownloadEvent::Kind::Started, answer.announced, 0});  // an empty body
        return answer;
    }
}

}  // namespace

Result<UpdaterConfig> default_config(std::string current_version) {
    UpdaterConfig config;
    std::string host = settings().update_host;
    while (!host.empty() && host.back() == '/') host.pop_back();
    config.feed_url = host + "/updater/latest.json";
    config.pubkey = settings().update_pubkey;
    config.current_version = std::move(current_version);
    std::error_code ec;
    config.target = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return err("cannot find the program file: " + ec.message());
    return config;
}

Result<std::optional<UpdateInfo>> check_for_update(const UpdaterConfig& config) {
    if (!allowed_address(config.feed_url)) return err("update feed address is not https: " + config.feed_url);
    QV_TRY(Answer answer, get(config.feed_url, config, kMaxFeedBytes, config.feed_timeout_seconds,
                              "Accept: application/json", nullptr, "update check failed: "));
    if (answer.over_limit) return err("update feed is too large");
    if (answer.code != CURLE_OK) return err("update check failed: " + answer.failure);
    if (answer.status < 200 || answer.status >= 300) return err("update feed answered HTTP " + std::to_string(answer.status));
    return parse_feed(answer.body, config.current_version);
}

Result<std::string> download_package(const UpdateInfo& update, const UpdaterConfig& config,
                                     const ProgressFn& progress) {
    if (!allowed_address(update.url)) return err("update download address is not https: " + update.url);
    QV_TRY(Answer answer,
           get(update.url, config, config.max_package_bytes, 0, nullptr, &progress, "update download failed: "));
    if (answer.over_limit) return err("update package is larger than " + std::to_string(config.max_package_bytes) + " bytes");
    if (answer.code == CURLE_PARTIAL_FILE) return err("update download was cut off: " + answer.failure);
    if (answer.code != CURLE_OK) return err("update download failed: " + answer.failure);
    if (answer.status < 200 || answer.status >= 300)
        return err("update download answered HTTP " + std::to_string(answer.status));
    if (answer.announced && *answer.announced != answer.body.size()) return err("update download was cut off");
    if (progress) progress(DownloadEvent{DownloadEvent::Kind::Finished, std::nullopt, 0});
    return std::move(answer.body);
}

Status download_and_install(const UpdateInfo& update, const UpdaterConfig& config, const ProgressFn& progress) {
    // Refuse a package without a usable signature before fetching it at all.
    if (update.signature.find_first_not_of(" \t\r\n") == std::string::npos) return err("update signature is missing");
    QV_TRY(std::string package, download_package(update, config, progress));
    QV_TRY_STATUS(verify_signature(package, update.signature, config.pubkey));
    QV_TRY_STATUS(check_signed_version(update.signature, update.version, config.current_version));
    return install_package(package, config.target);
}

Result<std::optional<UpdateInfo>> UpdateService::check() {
    auto found = check_for_update(config_);  // no lock held over the network
    if (!found) return found;
    std::lock_guard lock(mutex_);
    pending_ = *found;
    return found;
}

Status UpdateService::download_and_install(const ProgressFn& progress) {
    std::optional<UpdateInfo> update;
    {
        std::lock_guard lock(mutex_);
        if (installing_) return err("an update is already being installed");
        update = pending_;
        if (!update) return err("no update to install");
        installing_ = true;
    }
    Status status = updater::download_and_install(*update, config_, progress);
    std::lock_guard lock(mutex_);
    installing_ = false;
    if (status.ok()) pending_.reset();
    return status;
}

}  // namespace qorvel::updater
