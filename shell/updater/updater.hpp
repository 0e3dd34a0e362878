#pragma once
// The update service: checks the update feed, downloads a newer program, verifies its minisign
// signature against the compiled-in public key and installs it by replacing the program file
// atomically. The page then asks for a restart.
//
// The feed, {update host}/updater/latest.json, is one JSON object:
//   {
//     "version":   "2.1.11",                  required, MAJOR.MINOR.PATCH[-pre][+build]
//     "notes":     "What changed ...",        optional text, the release notes the dialog shows
//     "pub_date":  "2026-12-01T09:00:00Z",    optional text, the release date
//     "url":       "https://.../qorvel",      required, https address of the program file
//                                             (plain http only to this machine, for tests)
//     "signature": "untrusted comment: ...\nRU...\ntrusted comment: ...\n...\n"
//                                             required, the whole text of the package's
//                                             minisign .minisig file
//   }
// Other keys are ignored. An update is offered only when "version" is newer than ours. The
// signature's trusted comment names the signed release as one word "version:X" (for example
// `minisign -S -t "qorvel version:2.1.11" -m qorvel`); a package is installed only when X is the
// offered version and newer than ours. Redirects of the feed and the package are followed, at most
// five, each address checked like the first (https, or plain http to this machine; never from
// https back to http).
//
// The public key setting (update_pubkey) is the Base64 of the whole text of the minisign .pub
// file (its "untrusted comment:" line and its key line); the bare key line ("RW...") is accepted
// too. Signatures may be legacy ("Ed") or pre-hashed ("ED", BLAKE2b-512); the key id must match
// and the trusted comment's global signature must be valid.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace qorvel::updater {

struct UpdaterConfig {
    std::string feed_url;               // {update host}/updater/latest.json
    std::string pubkey;                 // the update_pubkey setting
    std::string current_version;        // "2.1.10"
    std::filesystem::path target;       // the program file that an install replaces
    long connect_timeout_seconds = 15;
    long feed_timeout_seconds = 30;     // whole feed request
    long stall_timeout_seconds = 60;    // download: fail when no byte arrives for this long
    uint64_t max_package_bytes = 512ull << 20;
};

// The config from the build's settings, for the running program (target = /proc/self/exe).
Result<UpdaterConfig> default_config(std::string current_version);

struct UpdateInfo {
    std::string current_version;
    std::string version;
    std::string notes;
    std::string pub_date;
    std::string url;
    std::string signature;  // the .minisig text
};

// Download progress, in the order Started, Progress..., Finished.
struct DownloadEvent {
    enum class Kind { Started, Progress, Finished };
    Kind kind = Kind::Started;
    std::optional<uint64_t> content_length;  // Started only, when the server announced it
    uint64_t chunk_length = 0;               // Progress only
};
using ProgressFn = std::function<void(const DownloadEvent&)>;

// -1, 0 or 1 as a is older than, the same as or newer than b; an error for a text that is not a
// version. "2.1.10" < "2.1.11" < "2.2.0"; a pre-release is older than its release.
Result<int> compare_versions(std::string_view a, std::string_view b);

// Whether the update service may fetch from this address: https, or plain http to this machine
// (127.0.0.1, localhost, [::1]).
bool allowed_address(std::string_view url);

// Reads the feed's text; nothing when it offers no newer version.
Result<std::optional<UpdateInfo>> parse_feed(std::string_view body, std::string_view current_version);

// Checks that `package` carries a valid signature by the key of `pubkey_setting`.
Status verify_signature(std::string_view package, std::string_view signature_text,
                        std::string_view pubkey_setting);

// Checks the version that the trusted comment of a .minisig text carries as one word
// "version:X" (call after verify_signature, which proves the comment is ours): X must be the
// offered version, exactly, and newer than the running one. So a package signed for another
// release, an older one above all, is never installed from a feed that offers it as new.
Status check_signed_version(std::string_view signature_text, std::string_view offered, std::string_view running);

// Replaces `target` with `package`: written beside it, flushed, renamed over it; the old file's
// permission bits are kept. On failure the old file is untouched.
Status install_package(std::string_view package, const std::filesystem::path& target);

// Network steps (libcurl).
Result<std::optional<UpdateInfo>> check_for_update(const UpdaterConfig& config);
Result<std::string> download_package(const UpdateInfo& update, const UpdaterConfig& config,
                                     const ProgressFn& progress);
// Download, verify, install. Nothing is installed unless the signature holds.
Status download_and_install(const UpdateInfo& update, const UpdaterConfig& config,
                            const ProgressFn& progress);

// What the page receives. The check answers null (no update) or
// {"currentVersion", "version", "date", "body"}; progress events go out as
// "updater://download-progress" with {event:"Started", data:{contentLength?}},
// {event:"Progress", data:{chunkLength}} and {event:"Finished"}.
inline constexpr std::string_view kProgressEvent = "updater://download-progress";
nlohmann::json check_answer_json(const std::optional<UpdateInfo>& update);
nlohmann::json progress_event_json(const DownloadEvent& event);

// The service the shell keeps: remembers the update the last check found, which
// download_and_install then installs. Safe to call from any thread.
class UpdateService {
public:
    explicit UpdateService(UpdaterConfig config) : config_(std::move(config)) {}

    Result<std::optional<UpdateInfo>> check();
    // Fails with "no update to install" when no check has found one.
    Status download_and_install(const ProgressFn& progress);

private:
    UpdaterConfig config_;
    std::mutex mutex_;
    std::optional<UpdateInfo> pending_;
    bool installing_ = false;
};

}  // namespace qorvel::updater
