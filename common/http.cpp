/*
 * Sets up libcurl handles and collects answer bodies under a cap. For each part that arrives,
 * libcurl calls on_data(), which forwards to take(); returning anything but the part's size ends
 * the transfer.
 */
#include "common/http.hpp"

namespace qorvel::http {

bool library_ready() {
    // The static's initialiser runs once even when threads race here, and a failure is remembered,
    // not retried.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

Easy open_handle(const std::string& url, char* error_buffer) {
    if (!library_ready()) return nullptr;
    Easy handle(curl_easy_init());
    if (!handle) return nullptr;
    CURL* h = handle.get();
    CURLcode rc = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        // After the first failure the remaining options are skipped, so rc keeps that error.
        if (rc == CURLE_OK) rc = curl_easy_setopt(h, option, value);
    };
    set(CURLOPT_ERRORBUFFER, error_buffer);
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_NOSIGNAL, 1L);
    if (rc != CURLE_OK) return nullptr;
    return handle;
}

CURLcode BodySink::attach(CURL* handle) {
    handle_ = handle;
    CURLcode rc = curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &BodySink::on_data);
    if (rc == CURLE_OK) rc = curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    return rc;
}

std::size_t BodySink::on_data(char* data, std::size_t size, std::size_t count, void* self) {
    return static_cast<BodySink*>(self)->take(data, size * count);
}

std::size_t BodySink::take(const char* data, std::size_t n) {
    if (!started_) {
        started_ = true;
        // The status must be known before cap() is used, since it selects the cap.
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status_);
        curl_off_t length = -1;
        curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0) announced_ = static_cast<std::uint64_t>(length);
        if (success() && announced_ && *announced_ > success_cap_) {
            over_cap_ = true;
            return CURL_WRITEFUNC_ERROR;
        }
    }
    // Oversized parts are never appended whole, so this cannot wrap. With a refusal cap of 10 and
    // 8 bytes held, a part of 5 adds 2 and stops.
    const std::uint64_t room = cap() - body_.size();
    if (n > room) {
        over_cap_ = true;
        // Swapping with a temporary releases the buffer, where clear() would keep its capacity.
        if (success()) std::string().swap(body_);  // nothing of an oversized answer is kept
        else body_.append(data, static_cast<std::size_t>(room));
        return CURL_WRITEFUNC_ERROR;
    }
    if (success() && on_success_part && !on_success_part(n)) return CURL_WRITEFUNC_ERROR;
    body_.append(data, n);
    return n;
}

}  // namespace qorvel::http
