#pragma once
// The loopback cloud for tests of the whole program: one HTTP server on 127.0.0.1 that speaks the
// cloud service's sign-in interface (PKCE authorize and token exchange, refresh, user, logout),
// its contact function and its proxy (answers scripted per operation), and serves static files
// (export fonts, the update feed). Tests steer it and read what it received over a small control
// interface under /__loopback/ (see README.md beside this file).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/loopback_server.hpp"

namespace qorvel::test {

struct LoopbackCloudOptions {
    std::string anon_key;  // the anonymous key the proxy and the contact function expect
    // URL prefix ("/fonts") → folder whose files are served below it.
    std::vector<std::pair<std::string, std::filesystem::path>> static_folders;
};

class LoopbackCloud {
public:
    explicit LoopbackCloud(LoopbackCloudOptions options);
    ~LoopbackCloud();

    std::string base_url() const { return server_.base_url(); }
    std::uint16_t port() const { return server_.port(); }
    LoopbackServer& server() { return server_; }

    // The base64url SHA-256 of a PKCE verifier, as the S256 challenge carries it.
    static std::string s256_challenge(const std::string& verifier);

private:
    struct User {
        std::string id;
        nlohmann::json record;  // email, user_metadata...
    };
    struct Flow {
        std::string challenge;
        std::string method;  // "s256" or "plain"
    };
    struct SessionTokens {
        std::string access_token;
        std::string refresh_token;
    };

    ScriptedAnswer handle(const RecordedRequest& request);
    ScriptedAnswer control(const RecordedRequest& request);
    ScriptedAnswer authorize(const RecordedRequest& request);
    ScriptedAnswer token(const RecordedRequest& request);
    ScriptedAnswer user(const RecordedRequest& request);
    ScriptedAnswer logout(const RecordedRequest& request);
    ScriptedAnswer contact(const RecordedRequest& request);
    ScriptedAnswer proxy(const RecordedRequest& request);
    ScriptedAnswer static_file(const RecordedRequest& request);

    // A scripted answer for this key ("/functions/v1/contact", "quick-action:search"), if any.
    std::optional<ScriptedAnswer> scripted(const std::string& key);
    nlohmann::json new_session();  // mints tokens for the current user (lock held)
    nlohmann::json user_json() const;

    LoopbackCloudOptions options_;
    std::mutex mutex_;
    nlohmann::json user_;
    std::string user_id_ = "00000000-0000-4000-8000-000000000001";
    std::map<std::string, Flow> flows_;             // by auth code, spent on first use
    std::map<std::string, std::string> access_;     // access token → refresh token
    std::map<std::string, std::string> refresh_;    // refresh token → access token
    std::map<std::string, std::vector<ScriptedAnswer>> once_;
    std::map<std::string, ScriptedAnswer> standing_;
    std::uint64_t counter_ = 0;
    LoopbackServer server_;  // last: its threads stop before the state above goes away
};

}  // namespace qorvel::test
