// The update feed's manifest and the JSON the page receives.
#include "shell/updater/updater.hpp"

namespace qorvel::updater {

namespace {

using nlohmann::json;

// An optional text field: missing or null gives empty; any other kind is an error.
Result<std::string> optional_text(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::string();
    if (!it->is_string()) return err(std::string("update feed: \"") + key + "\" is not a text");
    return it->get<std::string>();
}

// Unlike optional_text, null counts as missing here. An empty text still passes, so callers must
// judge the content: parse_feed leaves that to compare_versions and allowed_address.
Result<std::string> required_text(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return err(std::string("update feed: \"") + key + "\" is missing");
    if (!it->is_string()) return err(std::string("update feed: \"") + key + "\" is not a text");
    return it->get<std::string>();
}

}  // namespace

bool allowed_address(std::string_view url) {
    if (url.starts_with("https://")) return url.size() > 8;
    if (!url.starts_with("http://")) return false;
    std::string_view rest = url.substr(7);
    std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.find('@') != std::string_view::npos) return false;
    // The IPv6 literal contains colons itself, so cutting at the first one would leave only "[".
    if (host.starts_with("[::1]")) host = host.substr(0, 5);
    else host = host.substr(0, host.find(':'));
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

Result<std::optional<UpdateInfo>> parse_feed(std::string_view body, std::string_view current_version) {
    json feed = json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (feed.is_discarded()) return err("update feed is not valid JSON");
    if (!feed.is_object()) return err("update feed is not a JSON object");

    UpdateInfo info;
    info.current_version = std::string(current_version);
    QV_TRY(info.version, required_text(feed, "version"));
    auto order = compare_versions(info.version, current_version);
    if (!order) return err("update feed: " + order.error());
    // Decided before the other fields are read, so a feed that offers 2.1.10 to a running 2.1.10
    // gives an empty result even if its url is missing or malformed.
    if (*order <= 0) return std::optional<UpdateInfo>();

    QV_TRY(info.url, required_text(feed, "url"));
    if (!allowed_address(info.url)) return err("update feed: \"url\" is not an https address");
    QV_TRY(info.notes, optional_text(feed, "notes"));
    QV_TRY(info.pub_date, optional_text(feed, "pub_date"));
    // A missing signature is not an error here: the install refuses the package with its own text.
    QV_TRY(info.signature, optional_text(feed, "signature"));
    return std::optional<UpdateInfo>(std::move(info));
}

nlohmann::json check_answer_json(const std::optional<UpdateInfo>& update) {
    if (!update) return nullptr;
    json answer = {{"currentVersion", update->current_version}, {"version", update->version}};
    // An empty text becomes null, so the page sees the same answer whether the feed left the field
    // out, set it to null or left it empty.
    answer["date"] = update->pub_date.empty() ? json(nullptr) : json(update->pub_date);
    answer["body"] = update->notes.empty() ? json(nullptr) : json(update->notes);
    return answer;
}

nlohmann::json progress_event_json(const DownloadEvent& event) {
    switch (event.kind) {
        case DownloadEvent::Kind::Started: {
            json data = json::object();
            // The key is left out when the size is unknown, but "data" is still sent as an object.
            if (event.content_length) data["contentLength"] = *event.content_length;
            return {{"event", "Started"}, {"data", data}};
        }
        case DownloadEvent::Kind::Progress:
            return {{"event", "Progress"}, {"data", {{"chunkLength", event.chunk_length}}}};
        case DownloadEvent::Kind::Finished:
            return {{"event", "Finished"}};
    }
    return nullptr;
}

}  // namespace qorvel::updater
