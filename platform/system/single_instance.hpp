#pragma once
// One running Qorvel per user. The first start holds an flock lock and listens on a Unix socket,
// both in $XDG_RUNTIME_DIR (else a 0700 folder of our own under /tmp), named from the application
// identifier. A later start connects, hands over its working directory and whole argument list,
// waits for the acknowledgement and then ends with status 0 before it opens any window.
//
// No toolkit here: the check runs before GTK is initialised, and the hand-off callback runs on a
// listener thread of this module; the shell marshals it onto its event loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace qorvel::platform::system {

// The tag every hand-off frame starts with.
inline constexpr uint32_t kHandOffTag = 1542;

// What a start hands to the running instance.
struct HandOff {
    std::string working_directory;  // empty when it cannot be read or is not valid UTF-8
    std::vector<std::string> args;  // the whole argument list, the program path first
    bool operator==(const HandOff&) const = default;
};

// This process's own hand-off: its working directory and argv.
HandOff current_hand_off(int argc, char** argv);

// The frame on the socket, length-prefixed so that any byte (a "|" included) survives:
//   u32 tag (1542) | u32 body length | body
//   body = u32 length + bytes of the working directory, then the same for each argument.
// All integers little-endian. A frame whose tag, lengths or size do not add up is refused.
std::string encode_hand_off(const HandOff& hand_off);
Result<HandOff> decode_hand_off(std::string_view frame);

// The largest frame either side accepts.
inline constexpr uint32_t kMaxHandOffFrame = 1u << 20;

// A link of one of our schemes, when the argument list is exactly the program path and one
// argument that parses as a URL whose scheme (lower-cased, as URL parsers do) equals one of
// `schemes`; the URL's text with the scheme lower-cased. Otherwise nothing.
std::optional<std::string> deep_link_from_args(const std::vector<std::string>& args,
                                               const std::vector<std::string>& schemes);

enum class InstanceRole {
    Primary,     // this process holds the lock; call start_listening
    HandedOff,   // a running instance took our hand-off: end with status 0 before any window
    Standalone,  // the lock is held but nobody answered: go on as an ordinary instance
};

class SingleInstance {
public:
    ~SingleInstance();  // stops the listener, removes our socket, releases the lock
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    InstanceRole role() const { return role_; }

    // Primary only (does nothing otherwise): accept hand-offs from processes of the same user and
    // call `on_hand_off` for each one, on a thread of ours, one at a time, in arrival order. The
    // sender gets a receipt as soon as its frame is read (also while an earlier hand-off is still
    // being handled) and a last word when the callback has returned; it waits for that (up to ten
    // seconds) before it ends. Frames from other users and malformed frames are dropped.
    // Connections are read together, each within two seconds of its arrival and at most 16 at
    // once (a newer one pushes out the one that has waited longest), so an idle or slow client
    // never delays another's receipt.
    void start_listening(std::function<void(HandOff)> on_hand_off);

    // The paths in use (for diagnostics and tests).
    const std::string& lock_path() const { return lock_path_; }
    const std::string& socket_path() const { return socket_path_; }

    struct Impl;

private:
    friend Result<std::unique_ptr<SingleInstance>> acquire_single_instance(std::string_view,
                                                                          const HandOff&);
    SingleInstance();
    InstanceRole role_ = InstanceRole::Standalone;
    std::string lock_path_;
    std::string socket_path_;
    std::unique_ptr<Impl> impl_;
};

// The check at start. `identifier` is the application identifier (com.qorvel.app); `mine` is what
// this start hands over when another instance runs. Fails only when the runtime folder cannot be
// used at all; the caller then goes on as an ordinary instance.
Result<std::unique_ptr<SingleInstance>> acquire_single_instance(std::string_view identifier,
                                                                const HandOff& mine);

}  // namespace qorvel::platform::system
