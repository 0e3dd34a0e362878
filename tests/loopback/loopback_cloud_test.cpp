// The loopback cloud through a real HTTP client: the PKCE exchange as the sign-in client drives
// it, the session endpoints, the contact function, the proxy's scripted answers and the files.
#include "tests/support/service/loopback_cloud.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qorvel::test {
namespace {

constexpr const char* kKey = "anon-key-for-tests";

struct Reply {
    long status = 0;
    std::string body;
    std::string location;
    // Exceptions are switched off, so a body that is not JSON gives a discarded value instead of a
    // parse error thrown here.
    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

// libcurl may call this several times for one body, so it appends. Returning anything but size * n
// would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// Runs one request on a handle of its own. Redirects are not followed, which is libcurl's default,
// so a 302 comes back as such with its target in location. A failed transfer is recorded but does
// not stop the test; status is 0 if no response came.
Reply send(const std::string& method, const std::string& url, const std::string& body = "",
           std::vector<std::string> headers = {}) {
    CURL* curl = curl_easy_init();
    Reply reply;
    curl_slist* list = nullptr;
    for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // libcurl keeps only the pointer, so body has to live until the transfer is over, and it
    // measures the text with strlen, so a NUL would end it. For methods other than POST the body
    // argument is not sent.
    if (method == "POST") curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    // A server that never answers fails the test after ten seconds instead of hanging it.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OK) << url;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    // The string belongs to the handle and stays null without a redirect, so it is copied before
    // the cleanup below.
    char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    if (location) reply.location = location;
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return reply;
}

class LoopbackCloudTest : public testing::Test {
protected:
    LoopbackCloudTest() : cloud_({kKey, {{"/fonts", folder_}}}) {}
    // The process id keeps test programs running side by side apart. Tests in one process reuse
    // the name, which the destructor has removed in between. The temporary stream closes at its
    // semicolon, so the font is complete before the cloud starts.
    static std::filesystem::path make_folder() {
        auto dir = std::filesystem::temp_directory_path() / ("qorvel-loopback-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "a.ttf") << "font bytes";
        return dir;
    }
    ~LoopbackCloudTest() override { std::filesystem::remove_all(folder_); }

    std::string url(const std::string& path) { return cloud_.base_url() + path; }
    // A code for this challenge, as the redirect after the provider hands it over.
    std::string code_for(const std::string& challenge, const std::string& method = "s256") {
        // redirect_to is percent-encoded to stay one query value. The challenge needs no escaping
        // as long as it holds only base64url characters: letters, digits, - and _.
        Reply r = send("GET", url("/auth/v1/authorize?provider=google&redirect_to=http%3A%2F%2Fsite%2Fauth%2Fsuccess"
                                  "&code_challenge=" + challenge + "&code_challenge_method=" + method));
        EXPECT_EQ(r.status, 302);
        auto at = r.location.find("?code=");
        EXPECT_EQ(r.location.substr(0, at), "http://site/auth/success");
        return at == std::string::npos ? "" : r.location.substr(at + 6);
    }
    // The key can be replaced so that a case can send a wrong one while the code and verifier are
    // right.
    Reply exchange(const std::string& code, const std::string& verifier, const std::string& key = kKey) {
        return send("POST", url("/auth/v1/token?grant_type=pkce"),
                    nlohmann::json{{"auth_code", code}, {"code_verifier", verifier}}.dump(),
                    {"apikey: " + key, "Content-Type: application/json"});
    }

    // Must stay above cloud_: members are initialised in the order of declaration, and the
    // constructor hands this path to cloud_.
    std::filesystem::path folder_ = make_folder();
    LoopbackCloud cloud_;
};

// A SHA-256 digest of 32 bytes takes 44 base64 characters with one = of padding, hence 43 here.
TEST_F(LoopbackCloudTest, ChallengeIsTheBase64UrlSha256OfTheVerifier) {
    // Cross-checked with Python: base64.urlsafe_b64encode(hashlib.sha256(verifier).digest()), unpadded.
    EXPECT_EQ(LoopbackCloud::s256_challenge("dBjftJeZ4CVP-mJ0YPGA0EJMv6ZhGlkjM7Lh0hsJZ8w"),
              "Wat10T3yxYKN82G5AeAlf5i3wuM8RZL6TWFOoTKtC0k");
}

// The order of the rows matters. A wrong verifier answers 403 and still uses up the code, so the
// right verifier then gets 404; a successful exchange spends its code the same way.
TEST_F(LoopbackCloudTest, PkceExchangeChecksTheVerifierAndSpendsTheCode) {
    const std::string verifier = "verifier-0123456789-0123456789-0123456789-xyz";
    struct Case {
        const char* what;
        // False reuses the code left by the row before, so such a row cannot come first or be
        // moved alone.
        bool fresh_code;
        std::string verifier;
        std::string key;
        long status;
        // nullptr marks the row that must succeed and sends the loop to the session checks.
        const char* error_code;
    } cases[] = {
        {"wrong verifier", true, "another-verifier-0123456789-0123456789-01234", kKey, 403, "bad_code_verifier"},
        {"the same code again, now right", false, verifier, kKey, 404, "flow_state_not_found"},
        {"no verifier", true, "", kKey, 400, "validation_failed"},
        {"without the anonymous key", true, verifier, "wrong", 401, "no_api_key"},
        {"right verifier", true, verifier, kKey, 200, nullptr},
        {"that code a second time", false, verifier, kKey, 404, "flow_state_not_found"},
    };
    std::string code;
    for (const auto& c : cases) {
        if (c.fresh_code) code = code_for(LoopbackCloud::s256_challenge(verifier));
        Reply r = exchange(code, c.verifier, c.key);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        if (c.error_code) {
            EXPECT_EQ(r.json().value("error_code", ""), c.error_code) << c.what;
        } else {
            auto session = r.json();
            const std::string access = session.value("access_token", "");
            // A JWT is three parts joined by two dots; only this shape is checked, not the
            // signature.
            EXPECT_EQ(std::count(access.begin(), access.end(), '.'), 2) << access;
            EXPECT_FALSE(session.value("refresh_token", "").empty());
            EXPECT_EQ(session["user"].value("email", ""), "reader@example.com");
        }
    }
    // The plain method compares the verifier itself.
    EXPECT_EQ(exchange(code_for("plain-verifier-0123456789-0123456789-0123", "plain"),
                       "plain-verifier-0123456789-0123456789-0123").status, 200);
}

TEST_F(LoopbackCloudTest, SessionsRefreshServeTheUserAndEndAtLogout) {
    const std::string verifier = "verifier-abcdefghijklmnopqrstuvwxyz-0123456789";
    auto session = exchange(code_for(LoopbackCloud::s256_challenge(verifier)), verifier).json();
    std::string access = session["access_token"], refresh = session["refresh_token"];
    // The key is right in each of these requests, so a 401 from the user endpoint points to the
    // token.
    auto as = [&](const std::string& token) { return std::vector<std::string>{"apikey: " + std::string(kKey), "Authorization: Bearer " + token}; };

    EXPECT_EQ(send("GET", url("/auth/v1/user"), "", as(access)).json().value("email", ""), "reader@example.com");
    EXPECT_EQ(send("GET", url("/auth/v1/user"), "", as("forged")).status, 401);

    Reply refreshed = send("POST", url("/auth/v1/token?grant_type=refresh_token"),
                           nlohmann::json{{"refresh_token", refresh}}.dump(), {"apikey: " + std::string(kKey)});
    // Stops here on failure, because reading access_token from an error body as a string would
    // throw.
    ASSERT_EQ(refreshed.status, 200) << refreshed.body;
    std::string access2 = refreshed.json()["access_token"];
    EXPECT_NE(access2, access);
    EXPECT_EQ(send("GET", url("/auth/v1/user"), "", as(access)).status, 401);  // the old one is gone
    // A refresh token works once: its second use answers 400, where a stale access token answers
    // 401.
    EXPECT_EQ(send("POST", url("/auth/v1/token?grant_type=refresh_token"),
                   nlohmann::json{{"refresh_token", refresh}}.dump(), {"apikey: " + std::string(kKey)}).status, 400);

    // Logout must end the session at once, so the token that was good enough to log out is refused
    // by the next request.
    EXPECT_EQ(send("POST", url("/auth/v1/logout?scope=global"), "", as(access2)).status, 204);
    EXPECT_EQ(send("GET", url("/auth/v1/user"), "", as(access2)).status, 401);
}

TEST_F(LoopbackCloudTest, ContactAndProxyAnswerAsScripted) {
    std::vector<std::string> anon = {"apikey: " + std::string(kKey), "Authorization: Bearer " + std::string(kKey),
                                     "Content-Type: application/json"};
    const std::string body = R"({"name":"n","email":"e@x","message":"hello","source":"app","honeypot":"","started_at":1})";
    EXPECT_EQ(send("POST", url("/functions/v1/contact"), body, anon).status, 200);
    EXPECT_EQ(send("POST", url("/functions/v1/contact"), body, {"apikey: wrong"}).status, 401);

    // The scripted answer is chosen by path and replaces the normal one for a single request,
    // since once is not given.
    EXPECT_EQ(send("POST", url("/__loopback/answer"), R"({"path":"/functions/v1/contact","status":500,"body":"oops"})").status, 200);
    Reply scripted = send("POST", url("/functions/v1/contact"), body, anon);
    EXPECT_EQ(scripted.status, 500);
    EXPECT_EQ(scripted.body, "oops");
    EXPECT_EQ(send("POST", url("/functions/v1/contact"), body, anon).status, 200);  // once only

    const std::string search = R"({"image_base64":"x","search":true,"detect_and_translate":false})";
    EXPECT_EQ(send("POST", url("/functions/v1/quick-action"), search, anon).status, 501);
    // This one is chosen by operation, and once set to false lets it serve both rounds of the
    // loop. The text_translate request afterwards is another operation, so it still gets the
    // unscripted 501.
    send("POST", url("/__loopback/answer"), R"({"operation":"search","body":{"text":"found"},"once":false})");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(send("POST", url("/functions/v1/quick-action"), search, anon).json().value("text", ""), "found");
    EXPECT_EQ(send("POST", url("/functions/v1/quick-action"), R"({"text_translate":true})", anon).status, 501);

    // Refused and scripted requests are logged too: contact was posted four times (200, 401, 500,
    // 200) and quick-action four times (501, found twice, 501). Calls to /__loopback must not
    // appear.
    auto seen = send("GET", url("/__loopback/requests")).json();
    ASSERT_TRUE(seen.is_array());
    std::vector<std::string> paths;
    for (const auto& r : seen) paths.push_back(r["path"]);
    EXPECT_EQ(paths, (std::vector<std::string>{"/functions/v1/contact", "/functions/v1/contact", "/functions/v1/contact",
                                               "/functions/v1/contact", "/functions/v1/quick-action",
                                               "/functions/v1/quick-action", "/functions/v1/quick-action",
                                               "/functions/v1/quick-action"}));
    // The log keeps the body as the text that was sent, not as parsed JSON.
    EXPECT_EQ(seen[0]["body"], body);
    send("POST", url("/__loopback/clear"));
    EXPECT_EQ(send("GET", url("/__loopback/requests")).json().size(), 0u);
}

TEST_F(LoopbackCloudTest, FilesAndPreflight) {
    Reply font = send("GET", url("/fonts/a.ttf"));
    EXPECT_EQ(font.status, 200);
    EXPECT_EQ(font.body, "font bytes");
    // Percent-decoded, the second path is ../a.ttf and the third is .., both steps out of the
    // served folder. They get the same 404 as a missing file, the bare folder and an unknown
    // prefix.
    for (const char* path : {"/fonts/missing.ttf", "/fonts/..%2Fa.ttf", "/fonts/%2E%2E", "/fonts/", "/other/a.ttf"})
        EXPECT_EQ(send("GET", url(path)).status, 404) << path;

    // As in a browser, the preflight names the apikey header without sending it, so the token
    // route has to answer before it asks for a key.
    Reply preflight = send("OPTIONS", url("/auth/v1/token?grant_type=pkce"), "",
                           {"Origin: app://localhost", "Access-Control-Request-Method: POST",
                            "Access-Control-Request-Headers: apikey, authorization, content-type"});
    EXPECT_EQ(preflight.status, 204);
}

// A GET whose transfer may fail: libcurl's outcome and the bytes that arrived.
std::pair<CURLcode, std::string> fetch(const std::string& url) {
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    // The outcome is returned rather than expected to be CURLE_OK as in send, since a broken
    // transfer is what some callers want; body keeps whatever arrived before the break.
    CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return {code, body};
}

TEST_F(LoopbackCloudTest, ScriptedFileAnswersArriveWholeOrCutHalfWay) {
    std::string bytes(64 * 1024, '\0');
    // The values run 0, 7, 14 and so on, wrap at i = 36 (252 % 251 = 1) and repeat only after 251
    // bytes, so most lost or shifted runs show up in the comparison below.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);  // not text
    std::ofstream(folder_ / "package", std::ios::binary) << bytes;
    const std::string file = (folder_ / "package").string();
    struct Case {
        const char* name;
        nlohmann::json extra;
        CURLcode code;
        size_t received;
    };
    // Half of the 65536 bytes is 32768. A connection closed before the full body gives
    // CURLE_PARTIAL_FILE, a reset one CURLE_RECV_ERROR. The pause of 50 ms stays far below the
    // timeout in fetch and must not change the result.
    const Case cases[] = {
        {"whole", nlohmann::json::object(), CURLE_OK, bytes.size()},
        {"paused half-way", {{"delay_mid_body_ms", 50}}, CURLE_OK, bytes.size()},
        {"closed half-way", {{"cut_mid_body", true}}, CURLE_PARTIAL_FILE, bytes.size() / 2},
        {"reset half-way", {{"reset_mid_body", true}}, CURLE_RECV_ERROR, bytes.size() / 2},
    };
    for (const auto& c : cases) {
        nlohmann::json spec = {{"path", "/updater/package"}, {"file", file}};
        // Adds the row's fault to the common spec; the empty object leaves a plain file answer. It
        // is posted anew in each round because an answer serves one request.
        spec.update(c.extra);
        ASSERT_EQ(send("POST", url("/__loopback/answer"), spec.dump()).status, 200) << c.name;
        auto [code, body] = fetch(url("/updater/package"));
        EXPECT_EQ(code, c.code) << c.name;
        // A reset may drop some of what was sent before it; never more than the first half arrives.
        if (c.code == CURLE_RECV_ERROR)
            EXPECT_LE(body.size(), c.received) << c.name;
        else
            EXPECT_EQ(body.size(), c.received) << c.name;
        // Compares only as many bytes as came, which fits all rows because the length has been
        // checked just above.
        EXPECT_EQ(body, bytes.substr(0, body.size())) << c.name;
    }
    // A missing file is refused when the answer is scripted, not later when the package is
    // fetched.
    Reply missing = send("POST", url("/__loopback/answer"),
                         nlohmann::json{{"path", "/updater/package"}, {"file", file + ".missing"}}.dump());
    EXPECT_EQ(missing.status, 400);
}

}  // namespace
}  // namespace qorvel::test
