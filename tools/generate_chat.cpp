// The direct chat: one prompt to the Gemini API's generateContent method with the caller's own
// API key. It uses no cloud proxy, token or user language.
#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/http_text.hpp"
#include "common/http.hpp"
#include "common/settings.hpp"
#include "tools/commands.hpp"

namespace qorvel::tools {
namespace {

// The largest answer read; no real one comes near it.
constexpr std::uint64_t kAnswerCap = 256ull << 20;

// libcurl's description of a failure, never holding the address or the key: its detailed text
// often names the host or the whole address, so that one is used only when it names neither.
std::string describe_failure(CURLcode code, const char* detail, const std::vector<std::string>& secrets) {
    std::string_view text = detail;
    if (!text.empty()) {
        bool clean = true;
        for (const auto& secret : secrets)
            if (!secret.empty() && text.find(secret) != std::string_view::npos) clean = false;
        if (clean) return std::string(text);
    }
    return curl_easy_strerror(code);
}

std::string host_of(const std::string& url) {
    std::string host;
    CURLU* parsed = curl_url();
    char* part = nullptr;
    if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = part;
        curl_free(part);
    }
    curl_url_cleanup(parsed);
    return host;
}

// candidates[0].content.parts[0].text, when that is a string.
std::optional<std::string> first_text(const nlohmann::json& answer) {
    auto step = [](const nlohmann::json* value, const char* key) -> const nlohmann::json* {
        if (!value || !value->is_object()) return nullptr;
        auto it = value->find(key);
        return it == value->end() ? nullptr : &*it;
    };
    auto first = [](const nlohmann::json* value) -> const nlohmann::json* {
        if (!value || !value->is_array() || value->empty()) return nullptr;
        return &value->front();
    };
    const nlohmann::json* text = step(first(step(step(first(step(&answer, "candidates")), "content"), "parts")), "text");
    if (text && text->is_string()) return text->get<std::string>();
    return std::nullopt;
}

}  // namespace

Result<JsonText> generate_chat_command(CommandArgs& args) {
    QV_TRY(std::string prompt, args.string("prompt"));
    QV_TRY(std::string api_key, args.string("apiKey"));
    QV_TRY(std::string tier, args.string("modelTier"));
    if (api_key.empty()) return err("API Key is missing");

    const std::string model = tier == "PRO" ? "gemini-3-pro-preview" : "gemini-3-flash-preview";
    // The key is escaped as a query value, so that no key can change which address is asked.
    char* escaped = curl_easy_escape(nullptr, api_key.data(), static_cast<int>(api_key.size()));
    const std::string key_in_query = escaped ? escaped : "";
    curl_free(escaped);
    const std::string base = settings().gemini_base;
    const std::string url = base + "/v1beta/models/" + model + ":generateContent?key=" + key_in_query;
    nlohmann::json part = nlohmann::json::object();
    part["text"] = prompt;
    nlohmann::json content = nlohmann::json::object();
    content["parts"] = nlohmann::json::array({part});
    nlohmann::json request = nlohmann::json::object();
    request["contents"] = nlohmann::json::array({content});
    const std::string body = request.dump();

    char detail[CURL_ERROR_SIZE] = {0};
    http::Easy handle = http::open_handle(url, detail);
    if (!handle) return err("Network Error: could not create the HTTP client");
    CURL* curl = handle.get();
    // A refusal's body is not read: the transfer stops at its first byte.
    http::BodySink sink(kAnswerCap, 0);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    sink.attach(curl);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    handle.reset();

    const std::vector<std::string> secrets = {url, base, host_of(base), api_key, key_in_query};
    if (status == 0) return err("Network Error: " + describe_failure(code, detail, secrets));
    if (status < 200 || status > 299) return err("API Error: " + cloud::status_text(status) + " (Check API Key)");
    if (sink.over_cap())
        return err("error decoding response body: the answer is larger than " + std::to_string(kAnswerCap) + " bytes");
    if (code != CURLE_OK) return err(describe_failure(code, detail, secrets));
    const std::string& answer_body = sink.body();

    // The JSON library skips a leading byte-order mark and stops at a NUL byte; JSON text holds
    // neither.
    if (answer_body.starts_with("\xEF\xBB\xBF"))
        return err("error decoding response body: expected value at line 1 column 1");
    if (const auto nul = answer_body.find('\0'); nul != std::string::npos)
        return err("error decoding response body: unexpected NUL byte at offset " + std::to_string(nul));
    nlohmann::json answer;
    try {
        answer = nlohmann::json::parse(answer_body);
    } catch (const nlohmann::json::parse_error& e) {
        std::string what = e.what();
        // Drop the library's "[json.exception.parse_error.101] " tag.
        if (auto tag_end = what.find("] "); what.starts_with("[json.exception") && tag_end != std::string::npos)
            what.erase(0, tag_end + 2);
        return err("error decoding response body: " + what);
    }
    return JsonText::string(first_text(answer).value_or("No response"));
}

}  // namespace qorvel::tools
