// The network side of the update service (libcurl) and the service the shell keeps.
#include <curl/curl.h>

#include <atomic>
#include <memory>

#include "common/settings.hpp"
#include "shell/updater/updater.hpp"

namespace qorvel::updater {

namespace {

constexpr size_t kMaxFeedBytes = 1 << 20;

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;

// One GET into memory. Progress events go out only for a successful (2xx) answer.
struct Transfer {
    std::string body;
    uint64_t limit = 0;
    bool over_limit = false;
    bool started = false;
    const ProgressFn* progress = nullptr;
    CURL* curl = nullptr;
    std::optional<uint64_t> announced;

    bool success_status() const {
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        return code >= 200 && code < 300;
    }

    void start() {
        if (started) return;
        started = true;
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0) announced = static_cast<uint64_t>(length);
        if (progress && *progress) (*progress)(DownloadEvent{DownloadEvent::Kind::Started, announced, 0});
    }

    static size_t on_data(char* data, size_t size, size_t count, void* self_ptr) {
        auto* self = static_cast<Transfer*>(self_ptr);
        size_t n = size * count;
        // The body of an error answer is never read: drop it, so that a large error page is
        // reported by its status and not as an oversized feed or package.
        if (!self->success_status()) return n;
        self->start();
        if ((self->announced && *self->announced > self->limit) || self->body.size() + n > self->limit) {
            self->over_limit = true;
            return CURL_WRITEFUNC_ERROR;
        }
        self->body.append(data, n);
        if (self->progress && *self->progress)
            (*self->progress)(DownloadEvent{DownloadEvent::Kind::Progress, std::nullopt, n});
        return n;
    }
};

Curl make_request(const std::string& url, const UpdaterConfig& config, char* error_buffer) {
    Curl curl(curl_easy_init());
    if (!curl) return curl;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // An https address may only redirect to https: no downgrade on the way.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, url.starts_with("https://") ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, config.connect_timeout_seconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, config.stall_timeout_seconds);
    std::string agent = "Qorvel/" + config.current_version;
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());  // copied by libcurl
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::on_data);
    return curl;
}

std::string curl_failure(CURLcode code, const char* error_buffer) {
    return error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(code));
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
    char error_buffer[CURL_ERROR_SIZE] = {};
    Curl curl = make_request(config.feed_url, config, error_buffer);
    if (!curl) return err("update check failed: cannot start the HTTP client");
    Transfer transfer;
    transfer.limit = kMaxFeedBytes;
    transfer.curl = curl.get();
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, config.feed_timeout_seconds);
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    CURLcode code = curl_easy_perform(curl.get());
    curl_slist_free_all(headers);
    if (transfer.over_limit) return err("update feed is too large");
    if (code != CURLE_OK) return err("update check failed: " + curl_failure(code, error_buffer));
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300) return err("update feed answered HTTP " + std::to_string(status));
    return parse_feed(transfer.body, config.current_version);
}

Result<std::string> download_package(const UpdateInfo& update, const UpdaterConfig& config,
                                     const ProgressFn& progress) {
    if (!allowed_address(update.url)) return err("update download address is not https: " + update.url);
    char error_buffer[CURL_ERROR_SIZE] = {};
    Curl curl = make_request(update.url, config, error_buffer);
    if (!curl) return err("update download failed: cannot start the HTTP client");
    Transfer transfer;
    transfer.limit = config.max_package_bytes;
    transfer.curl = curl.get();
    transfer.progress = &progress;
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
    CURLcode code = curl_easy_perform(curl.get());
    if (transfer.over_limit) return err("update package is larger than " + std::to_string(config.max_package_bytes) + " bytes");
    if (code == CURLE_PARTIAL_FILE) return err("update download was cut off: " + curl_failure(code, error_buffer));
    if (code != CURLE_OK) return err("update download failed: " + curl_failure(code, error_buffer));
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300) return err("update download answered HTTP " + std::to_string(status));
    if (transfer.announced && *transfer.announced != transfer.body.size())
        return err("update download was cut off");
    transfer.start();  // an empty body still starts before it finishes
    if (progress) progress(DownloadEvent{DownloadEvent::Kind::Finished, std::nullopt, 0});
    return std::move(transfer.body);
}

Status download_and_install(const UpdateInfo& update, const UpdaterConfig& config, const ProgressFn& progress) {
    // Refuse a package without a usable signature before fetching it at all.
    if (update.signature.find_first_not_of(" \t\r\n") == std::string::npos) return err("update signature is missing");
    QV_TRY(std::string package, download_package(update, config, progress));
    QV_TRY_STATUS(verify_signature(package, update.signature, config.pubkey));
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
