#include "tests/support/service/loopback_cloud.hpp"

#include <sodium.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qorvel::test {

namespace {

// Paths under this prefix steer the server. handle() tests for it before anything else, and
// control() leaves such requests out of the list it reports.
constexpr std::string_view kControl = "/__loopback/";

// The operations of the proxy, by the flag that is true in their request body.
constexpr std::string_view kOperations[] = {"detect_and_translate", "detect_only",  "reason",
                                            "search",               "suggest_tool", "similar_image",
                                            "text_translate",       "pdf_text_translate"};

// Decodes form-style text: a plus becomes a space, so a literal plus has to arrive as %2B. An
// incomplete or non-hex escape is copied unchanged, for example "%4" at the end of the text or
// "%zz".
std::string percent_decode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            // Both digits were checked above, so stoi cannot throw here: "%2F" gives "2F", then
            // 47, a slash.
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits the query of a request target into a map. A name that occurs twice keeps its last value,
// and a name without "=" maps to an empty text: "/x?a=1&b&a=2" gives a = "2" and b = "".
std::map<std::string, std::string> query_of(const std::string& target) {
    std::map<std::string, std::string> out;
    auto q = target.find('?');
    if (q == std::string::npos) return out;
    std::string_view rest = std::string_view(target).substr(q + 1);
    while (!rest.empty()) {
        auto amp = rest.find('&');
        std::string_view part = rest.substr(0, amp);
        auto eq = part.find('=');
        // Decoding comes after the split, so an escaped "&" or "=" inside a value does not cut it.
        // Without "=", eq is npos and the first substr takes the whole part as the name.
        out[percent_decode(part.substr(0, eq))] = eq == std::string_view::npos ? "" : percent_decode(part.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return out;
}

// The length macro counts the closing NUL that sodium_bin2base64 writes, so the text is cut back
// at that NUL afterwards. A 32-byte digest needs a buffer of 44 and ends as 43 characters.
std::string base64url(const unsigned char* data, size_t size) {
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string base64url(std::string_view text) {
    return base64url(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// Writes compact JSON and puts the replacement character in place of invalid UTF-8. With the
// library's default handler, dump would throw on a recorded request body that holds arbitrary
// bytes.
std::string dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ScriptedAnswer with_cors(ScriptedAnswer answer) {
    answer.headers.emplace_back("Access-Control-Allow-Origin", "*");
    answer.headers.emplace_back("Access-Control-Expose-Headers", "*");
    return answer;
}

ScriptedAnswer json_answer(int status, const nlohmann::json& body) {
    return ScriptedAnswer::json(status, dump(body));
}

// The sign-in interface's error shape.
ScriptedAnswer auth_error(int status, std::string code, std::string message) {
    return json_answer(status, {{"code", status}, {"error_code", code}, {"msg", message}});
}

// The token after "Bearer ", matched with exactly this case and one space. A missing or different
// header gives an empty text, which matches no session because every access token minted here is
// non-empty.
std::string bearer(const RecordedRequest& request) {
    auto value = request.header("Authorization").value_or("");
    constexpr std::string_view prefix = "Bearer ";
    return value.starts_with(prefix) ? value.substr(prefix.size()) : "";
}

// Wall-clock time, because the iat, exp and expires_at values made from it are Unix seconds; a
// steady clock has no such epoch.
long long now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The extension is compared exactly, so ".TTF" gets the general binary type.
std::string content_type_for(const std::filesystem::path& file) {
    auto ext = file.extension().string();
    if (ext == ".ttf") return "font/ttf";
    if (ext == ".otf") return "font/otf";
    if (ext == ".json") return "application/json";
    if (ext == ".txt" || ext == ".sig" || ext == ".minisig") return "text/plain";
    return "application/octet-stream";
}

// A scripted answer as the control interface describes it.
ScriptedAnswer answer_from(const nlohmann::json& spec) {
    // A value of the wrong JSON type makes value() or get() throw; control() catches that and
    // answers 400. A text body is sent as it stands, while other JSON is serialised: "hi" goes out
    // as hi in text/plain, {"a":1} as application/json.
    ScriptedAnswer answer;
    answer.status = spec.value("status", 200);
    const auto body = spec.find("body");
    bool text = body != spec.end() && body->is_string();
    if (body != spec.end()) answer.body = text ? body->get<std::string>() : dump(*body);
    // "file": the bytes of a file of this machine as the body (a program file, which no JSON
    // text can carry), read once, now.
    const bool from_file = spec.contains("file");
    // The file comes after "body" and replaces it if both are given. Only the bytes are taken from
    // the helper's answer; the content type is chosen below.
    if (from_file) answer.body = ScriptedAnswer::file(spec.at("file").get<std::string>(), "").body;
    std::string type = spec.value("content_type", text ? "text/plain"
                                                       : (from_file ? "application/octet-stream" : "application/json"));
    answer.headers.emplace_back("Content-Type", type);
    if (auto headers = spec.find("headers"); headers != spec.end() && headers->is_object())
        for (const auto& [name, value] : headers->items()) answer.headers.emplace_back(name, value.get<std::string>());
    answer.delay_before_headers = std::chrono::milliseconds(spec.value("delay_ms", 0));
    answer.reset_before_headers = spec.value("reset", false);
    // The first half of the body, then a pause or a cut (a TCP reset) before the rest.
    answer.delay_mid_body = std::chrono::milliseconds(spec.value("delay_mid_body_ms", 0));
    answer.reset_mid_body = spec.value("reset_mid_body", false);
    // The whole length announced, the first half sent, the connection closed.
    if (spec.value("cut_mid_body", false)) {
        // The length has to be taken before the body is shortened: 10 bytes are announced as 10
        // and sent as 5.
        answer.declared_length = answer.body.size();
        answer.body.resize(answer.body.size() / 2);
    }
    return answer;
}

}  // namespace

LoopbackCloud::LoopbackCloud(LoopbackCloudOptions options) : options_(std::move(options)) {
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure. This lets one process create several of these objects.
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
    user_ = {{"email", "reader@example.com"},
             {"user_metadata", {{"full_name", "Test Reader"}, {"name", "reader"}}}};
    // The server already listens once its member is constructed, so the route is added last, when
    // the user record is ready for handler threads. The handler keeps this object's address.
    server_.route("/*", [this](const RecordedRequest& request) { return handle(request); });
}

// Stopping joins the connection threads while all members still exist, so no handler can run into
// state that is being destroyed.
LoopbackCloud::~LoopbackCloud() { server_.stop(); }

// token() uses this to check a verifier, and tests can use it to build a challenge. The 32-byte
// digest becomes 43 characters without padding, the form that an S256 challenge has to match
// exactly.
std::string LoopbackCloud::s256_challenge(const std::string& verifier) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
    return base64url(digest, sizeof digest);
}

// Runs on the connection's thread, possibly several at once, and takes no lock itself. The order
// matters: control paths come first so that no scripted answer can hide them, and preflights come
// before scripted() so that they do not use up a one-shot answer meant for the real request.
ScriptedAnswer LoopbackCloud::handle(const RecordedRequest& request) {
    if (request.path.starts_with(kControl)) return control(request);
    if (request.method == "OPTIONS") {
        // The page's preflight: every method and every header it asks for.
        ScriptedAnswer answer;
        answer.status = 204;
        // The requested header names are echoed, because browsers do not let "*" stand for
        // Authorization in this list.
        answer.headers = {{"Access-Control-Allow-Origin", "*"},
                          {"Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS"},
                          {"Access-Control-Allow-Headers", request.header("Access-Control-Request-Headers").value_or("*")},
                          {"Access-Control-Max-Age", "600"}};
        return answer;
    }
    // The key is the path without its query. An answer scripted for a path replaces the built-in
    // endpoint, and for the proxy path it also comes before any answer scripted per operation.
    if (auto answer = scripted(request.path)) return with_cors(*answer);
    const std::string& p = request.path;
    // Sent without the CORS headers: this answer is a redirect that the browser follows as a page
    // navigation, not something a script reads.
    if (p == "/auth/v1/authorize") return authorize(request);
    if (p == "/auth/v1/token") return with_cors(token(request));
    if (p == "/auth/v1/user") return with_cors(user(request));
    if (p == "/auth/v1/logout") return with_cors(logout(request));
    if (p == "/functions/v1/contact") return with_cors(contact(request));
    if (p == "/functions/v1/quick-action") return with_cors(proxy(request));
    return with_cors(static_file(request));
}

// Takes mutex_ itself, and the mutex is not recursive, so callers must not hold it. One-shot
// answers are used up in order before the standing one; the standing one is copied and stays.
std::optional<ScriptedAnswer> LoopbackCloud::scripted(const std::string& key) {
    std::lock_guard lock(mutex_);
    // A used-up queue remains in the map as an empty vector, so finding the key is not enough:
    // front() on it would be undefined.
    if (auto q = once_.find(key); q != once_.end() && !q->second.empty()) {
        ScriptedAnswer answer = q->second.front();
        q->second.erase(q->second.begin());
        return answer;
    }
    if (auto s = standing_.find(key); s != standing_.end()) return s->second;
    return std::nullopt;
}

// Expects the caller to hold mutex_. Works on a copy of the record, and the fields set here
// overwrite any of the same name that a test supplied, so the id agrees with the "sub" claim of
// the tokens.
nlohmann::json LoopbackCloud::user_json() const {
    nlohmann::json user = user_;
    user["id"] = user_id_;
    user["aud"] = "authenticated";
    user["role"] = "authenticated";
    user["app_metadata"] = {{"provider", "google"}, {"providers", {"google"}}};
    user["created_at"] = "2026-01-01T00:00:00Z";
    return user;
}

// Expects the caller to hold mutex_. The counter is shared with the codes of authorize(), so
// numbers are unique but not consecutive per kind: on a new server the first sign-in gets
// "code-1-..." and then "session-2" and "refresh-2-...".
nlohmann::json LoopbackCloud::new_session() {
    ++counter_;
    long long now = now_seconds();
    nlohmann::json claims = {{"sub", user_id_},       {"email", user_.value("email", "")},
                             {"role", "authenticated"}, {"aud", "authenticated"},
                             {"iat", now},            {"exp", now + 3600},
                             {"session_id", "session-" + std::to_string(counter_)}};
    // Has the three-part shape of a JWT so that a client can read the claims, but the last part is
    // just encoded text, not a computed signature. This server recognises a token by looking it up
    // in access_, not by decoding it.
    std::string access = base64url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64url(dump(claims)) + "." +
                         base64url("loopback-signature-" + std::to_string(counter_));
    unsigned char random[12];
    randombytes_buf(random, sizeof random);
    std::string refresh = "refresh-" + std::to_string(counter_) + "-" + base64url(random, sizeof random);
    // The two maps mirror each other: every access token leads to its refresh token and back. Code
    // that removes a session has to erase both entries.
    access_[access] = refresh;
    refresh_[refresh] = access;
    return {{"access_token", access}, {"token_type", "bearer"},  {"expires_in", 3600},
            {"expires_at", now + 3600}, {"refresh_token", refresh}, {"user", user_json()}};
}

// First half of the sign-in: remembers the challenge under a new code and redirects with that
// code. Nothing is stored when the redirect target or the challenge is missing, since operator[]
// yields an empty text for an absent parameter.
ScriptedAnswer LoopbackCloud::authorize(const RecordedRequest& request) {
    auto query = query_of(request.target);
    std::string redirect = query["redirect_to"];
    std::string challenge = query["code_challenge"];
    if (redirect.empty() || challenge.empty())
        return auth_error(400, "validation_failed", "redirect_to and code_challenge are required");
    unsigned char random[18];
    randombytes_buf(random, sizeof random);
    std::string code;
    {
        std::lock_guard lock(mutex_);
        code = "code-" + std::to_string(++counter_) + "-" + base64url(random, sizeof random);
        std::string method = query["code_challenge_method"];
        // Clients send "S256", while token() compares with "s256". A missing method is stored as
        // "plain", meaning the verifier must equal the challenge itself.
        for (auto& c : method) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        flows_[code] = Flow{challenge, method.empty() ? "plain" : method};
    }
    // The provider's part is skipped: straight back to the redirect target with the code.
    ScriptedAnswer answer;
    answer.status = 302;
    answer.reason = "Found";
    // The code is made of letters, digits, "-" and "_", so it needs no escaping. A target "/cb"
    // gets "?code=..." and "/cb?x=1" gets "&code=...".
    answer.headers = {{"Location", redirect + (redirect.find('?') == std::string::npos ? "?" : "&") + "code=" + code}};
    return answer;
}

// Second half of the sign-in, and the refresh. The method, key and body checks need no shared
// state and come before the lock, which is then held to the end because new_session() relies on
// it.
ScriptedAnswer LoopbackCloud::token(const RecordedRequest& request) {
    if (request.method != "POST") return auth_error(405, "method_not_allowed", "POST only");
    if (request.header("apikey").value_or("") != options_.anon_key)
        return auth_error(401, "no_api_key", "No API key found in request");
    auto grant = query_of(request.target)["grant_type"];
    // With exceptions turned off, a parse error gives a discarded value, which is not an object,
    // so broken JSON and a JSON array end in the same 400.
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object()) return auth_error(400, "bad_json", "Could not parse request body as JSON");
    std::lock_guard lock(mutex_);
    if (grant == "pkce") {
        std::string code = body.value("auth_code", "");
        std::string verifier = body.value("code_verifier", "");
        if (code.empty() || verifier.empty())
            return auth_error(400, "validation_failed", "invalid request: both auth code and code verifier should be non-empty");
        auto flow = flows_.find(code);
        if (flow == flows_.end())
            return auth_error(404, "flow_state_not_found", "invalid flow state, no valid flow state found");
        // Copied because erase invalidates the iterator, while the challenge is still needed
        // below. After a wrong verifier gets 403, repeating the request with the right one gets
        // 404.
        Flow spent = flow->second;
        flows_.erase(flow);  // one attempt per code, whatever its outcome
        std::string expected = spent.method == "s256" ? s256_challenge(verifier) : verifier;
        if (expected != spent.challenge)
            return auth_error(403, "bad_code_verifier", "code challenge does not match previously saved code verifier");
        return json_answer(200, new_session());
    }
    if (grant == "refresh_token") {
        auto old = refresh_.find(body.value("refresh_token", ""));
        if (old == refresh_.end())
            return auth_error(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
        // A refresh replaces the whole session: the old access token stops working at once and the
        // old refresh token cannot be used again. The access entry goes first because its key is
        // read through the iterator that the next line invalidates.
        access_.erase(old->second);
        refresh_.erase(old);
        return json_answer(200, new_session());
    }
    return auth_error(400, "unsupported_grant_type", "unsupported_grant_type");
}

ScriptedAnswer LoopbackCloud::user(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    if (!access_.contains(bearer(request))) return auth_error(401, "bad_jwt", "invalid JWT");
    return json_answer(200, user_json());
}

ScriptedAnswer LoopbackCloud::logout(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    auto session = access_.find(bearer(request));
    if (session == access_.end()) return auth_error(401, "bad_jwt", "invalid JWT");
    // The refresh token goes too, so a logged-out client cannot refresh its way back in. It is
    // read through the iterator, hence before the session entry is erased.
    refresh_.erase(session->second);
    access_.erase(session);
    ScriptedAnswer answer;
    answer.status = 204;
    return answer;
}

// Needs the anonymous key twice, as apikey and as the bearer token, so a signed-in user's access
// token gets 401 here. The message is not stored; a test reads it from the recorded requests.
ScriptedAnswer LoopbackCloud::contact(const RecordedRequest& request) {
    if (request.header("apikey").value_or("") != options_.anon_key ||
        request.header("Authorization").value_or("") != "Bearer " + options_.anon_key)
        return json_answer(401, {{"error", "invalid api key"}});
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object()) return json_answer(400, {{"error", "invalid body"}});
    return json_answer(200, {{"ok", true}});
}

// Finds the operation by the first flag, in the order of kOperations, that is the JSON value true;
// 1 or "true" do not count. A body with both "search" and "reason" set is therefore treated as
// "reason".
ScriptedAnswer LoopbackCloud::proxy(const RecordedRequest& request) {
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    std::string operation;
    if (body.is_object())
        for (auto name : kOperations)
            if (auto flag = body.find(std::string(name)); flag != body.end() && flag->is_boolean() && flag->get<bool>()) {
                operation = std::string(name);
                break;
            }
    if (operation.empty()) return json_answer(400, {{"error", "unknown operation"}});
    // Called without mutex_ held, as scripted() locks it. If nothing is scripted, the 501 names
    // the operation, so a test shows which answer it forgot.
    if (auto answer = scripted("quick-action:" + operation)) return *answer;
    return json_answer(501, {{"error", "no scripted answer for " + operation}});
}

// Looks through the folders in the order given. The same prefix may appear more than once: a file
// absent from one folder is looked for in the next, whereas an unacceptable name ends the search
// with 404.
ScriptedAnswer LoopbackCloud::static_file(const RecordedRequest& request) {
    for (const auto& [prefix, folder] : options_.static_folders) {
        // The added slash keeps the prefix "/fonts" from matching "/fonts2/a.ttf".
        if (!request.path.starts_with(prefix + "/")) continue;
        // Decoded before the checks, so an escaped slash or NUL is judged as the character it
        // stands for.
        std::string name = percent_decode(request.path.substr(prefix.size() + 1));
        // One plain file name: no folders, nothing that climbs out.
        if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
            name == "." || name == "..")
            break;
        auto file = folder / name;
        if (!std::filesystem::is_regular_file(file)) continue;  // perhaps in the prefix's next folder
        return ScriptedAnswer::file(file, content_type_for(file));
    }
    return ScriptedAnswer::text(404, "no route");
}

// The operation is the rest of the path; the HTTP method is not looked at. An empty body counts as
// an empty object, so operations without parameters need none, but any other body must be a JSON
// object.
ScriptedAnswer LoopbackCloud::control(const RecordedRequest& request) {
    std::string what = request.path.substr(kControl.size());
    nlohmann::json body = request.body.empty() ? nlohmann::json::object()
                                               : nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object()) return json_answer(400, {{"error", "control bodies are JSON objects"}});
    if (what == "requests") {
        nlohmann::json list = nlohmann::json::array();
        // requests() returns a copy, so the loop is not disturbed by requests that arrive
        // meanwhile.
        for (const auto& r : server_.requests()) {
            if (r.path.starts_with(kControl)) continue;
            nlohmann::json headers = nlohmann::json::array();
            // Each header becomes a two-element array, which keeps the order and repeated names; a
            // JSON object would lose both.
            for (const auto& [name, value] : r.headers) headers.push_back({name, value});
            list.push_back({{"method", r.method}, {"target", r.target}, {"path", r.path}, {"headers", headers},
                            {"body", r.body}});
        }
        return ScriptedAnswer::json(200, dump(list));
    }
    if (what == "clear") {
        server_.clear_requests();
        return json_answer(200, {{"ok", true}});
    }
    if (what == "answer") {
        // {"path": "/functions/v1/contact"} or {"operation": "search"}, then the answer; "once"
        // (default true) queues it, false makes it the standing answer. The answer: "status",
        // "body" (a text, or JSON), "file" (a file's bytes as the body), "content_type",
        // "headers", "delay_ms" (before the headers), "reset" (a TCP reset instead of an
        // answer), "delay_mid_body_ms" and "reset_mid_body" (after the first half of the body), "cut_mid_body"
        // (the connection closed after the first half).
        std::string key = body.contains("operation") ? "quick-action:" + body.value("operation", "")
                                                     : body.value("path", "");
        // "quick-action:" alone means that "operation" was given but empty. If both are given,
        // "operation" wins over "path".
        if (key.empty() || key == "quick-action:") return json_answer(400, {{"error", "path or operation needed"}});
        ScriptedAnswer answer;
        try {
            // Built before the lock is taken, so reading a file does not hold up other requests
            // and a faulty description leaves the scripted answers unchanged.
            answer = answer_from(body);
        } catch (const std::exception& e) {  // an unreadable "file", a value of the wrong kind
            return json_answer(400, {{"error", e.what()}});
        }
        std::lock_guard lock(mutex_);
        if (body.value("once", true))
            once_[key].push_back(std::move(answer));
        else
            standing_[key] = std::move(answer);
        return json_answer(200, {{"ok", true}});
    }
    if (what == "forget-answers") {
        std::lock_guard lock(mutex_);
        // Recorded requests, sessions, pending codes and the user record stay as they are.
        once_.clear();
        standing_.clear();
        return json_answer(200, {{"ok", true}});
    }
    if (what == "user") {
        std::lock_guard lock(mutex_);
        // Replaces the whole record rather than merging into it. Existing sessions stay valid and
        // report the new user from now on, but the email inside their tokens remains the old one.
        user_ = body;
        return json_answer(200, {{"ok", true}});
    }
    if (what == "session") {
        // Tokens of a fresh session, as if a sign-in had ended with them in an address's fragment.
        std::lock_guard lock(mutex_);
        return json_answer(200, new_session());
    }
    if (what == "sessions") {
        std::lock_guard lock(mutex_);
        nlohmann::json tokens = nlohmann::json::array();
        // Lists the sessions still valid; pending_codes counts the codes handed out by authorize()
        // and not yet presented to token().
        for (const auto& [access, refresh] : access_) tokens.push_back(access);
        return json_answer(200, {{"access_tokens", tokens}, {"pending_codes", flows_.size()}});
    }
    return json_answer(404, {{"error", "unknown control " + what}});
}

}  // namespace qorvel::test
