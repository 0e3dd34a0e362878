// Minisign signature check (Ed25519, legacy and pre-hashed) with libsodium.
#include <sodium.h>

#include <array>
#include <vector>

#include "shell/updater/updater.hpp"

namespace qorvel::updater {

namespace {

constexpr size_t kKeyIdBytes = 8;

struct PublicKey {
    std::array<unsigned char, kKeyIdBytes> key_id{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

// Holds two signatures by the same key. The first covers the package, or its hash when prehashed
// is set; the global one covers the first signature's bytes followed by the trusted comment. The
// untrusted comment is not kept, as nothing signs it.
struct Signature {
    bool prehashed = false;
    std::array<unsigned char, kKeyIdBytes> key_id{};
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    std::string trusted_comment;
    std::array<unsigned char, crypto_sign_BYTES> global_signature{};
};

// Gives nothing unless the whole text is valid padded Base64 in the standard alphabet. The buffer
// is rounded up: 56 characters get 45 bytes of room, and resize then cuts it to the 42 decoded.
std::optional<std::vector<unsigned char>> base64_decode(std::string_view text) {
    std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
    size_t length = 0;
    const char* end = nullptr;
    // When given an end pointer, libsodium can stop at a foreign character and still report
    // success, so the end must be compared with the end of the text.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

// The returned views point into the text, which must outlive them. A final newline adds no empty
// line, and a carriage return before a newline is dropped, so files with Windows line ends read
// the same.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The setting holds the Base64 of the whole .pub file, or just its key line.
Result<PublicKey> read_public_key(std::string_view setting) {
    setting = trim(setting);
    std::string_view key_line = setting;
    // Declared outside the block because key_line may point into it until the key is decoded
    // below.
    std::string pub_text;
    // Exactly 42 decoded bytes mean the setting is the bare key line. Any other decoded length is
    // taken as the text of a .pub file, whose second line is the key. A setting that does not
    // decode falls through and is refused below.
    if (auto decoded = base64_decode(setting); decoded && decoded->size() != 42) {
        pub_text.assign(decoded->begin(), decoded->end());
        auto lines = lines_of(pub_text);
        if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:"))
            return err("update public key setting is not a minisign public key");
        key_line = trim(lines[1]);
    }
    auto raw = base64_decode(key_line);
    if (!raw || raw->size() != 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES || (*raw)[0] != 'E' || (*raw)[1] != 'd')
        return err("update public key setting is not a minisign public key");
    PublicKey key;
    std::copy_n(raw->begin() + 2, kKeyIdBytes, key.key_id.begin());
    std::copy_n(raw->begin() + 2 + kKeyIdBytes, crypto_sign_PUBLICKEYBYTES, key.key.begin());
    return key;
}

// Checks only the form and splits the text into its parts; nothing is proved until
// verify_signature has run. check_signed_version parses the same text again through here, so both
// read the trusted comment in the same way.
Result<Signature> read_signature(std::string_view text) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return err("update signature is missing");
    auto malformed = [](const char* why) { return err(std::string("update signature is malformed: ") + why); };
    auto lines = lines_of(text);
    while (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();
    // Blank lines at the end were dropped above, but a blank line between the four still counts
    // and makes the text malformed.
    if (lines.size() != 4) return malformed("expected four lines");
    if (!lines[0].starts_with("untrusted comment:")) return malformed("no untrusted comment");
    constexpr std::string_view kTrusted = "trusted comment: ";
    if (!lines[2].starts_with(kTrusted)) return malformed("no trusted comment");

    auto raw = base64_decode(trim(lines[1]));
    if (!raw || raw->size() != 2 + kKeyIdBytes + crypto_sign_BYTES) return malformed("bad signature line");
    Signature sig;
    // Only the case of the second letter tells the two kinds apart. verify_signature needs to know
    // which, as it decides what bytes were signed.
    if ((*raw)[0] == 'E' && (*raw)[1] == 'd') sig.prehashed = false;
    else if ((*raw)[0] == 'E' && (*raw)[1] == 'D') sig.prehashed = true;
    else return malformed("unknown signature algorithm");
    std::copy_n(raw->begin() + 2, kKeyIdBytes, sig.key_id.begin());
    std::copy_n(raw->begin() + 2 + kKeyIdBytes, crypto_sign_BYTES, sig.signature.begin());

    // Not trimmed, unlike the Base64 lines: the global signature covers these bytes exactly, so
    // dropping even a trailing space would make it fail.
    sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    auto global = base64_decode(trim(lines[3]));
    if (!global || global->size() != crypto_sign_BYTES) return malformed("bad trusted-comment signature");
    std::copy(global->begin(), global->end(), sig.global_signature.begin());
    return sig;
}

}  // namespace

Status verify_signature(std::string_view package, std::string_view signature_text,
                        std::string_view pubkey_setting) {
    // A repeated call returns 1, which is no failure, so only negative values are refused.
    if (sodium_init() < 0) return err("cannot start the signature library");
    QV_TRY(PublicKey key, read_public_key(pubkey_setting));
    QV_TRY(Signature sig, read_signature(signature_text));
    // The id is only a label that allows a clearer message; the proof comes from the two checks
    // below.
    if (sig.key_id != key.key_id) return err("update was signed with another key");

    int bad;
    if (sig.prehashed) {
        // Pre-hashed signatures are made over the 64-byte BLAKE2b digest, so the digest length
        // must be the maximum, with no hash key.
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(package.data()),
                           package.size(), nullptr, 0);
        bad = crypto_sign_verify_detached(sig.signature.data(), digest.data(), digest.size(), key.key.data());
    } else {
        bad = crypto_sign_verify_detached(sig.signature.data(), reinterpret_cast<const unsigned char*>(package.data()),
                                          package.size(), key.key.data());
    }
    if (bad) return err("update signature does not match the package");

    // Rebuilds the signed message: the 64 raw signature bytes, then the comment without its
    // "trusted comment: " prefix. This ties the comment to this one package signature, so a
    // comment copied from another release's file does not match.
    std::vector<unsigned char> signed_comment(sig.signature.begin(), sig.signature.end());
    signed_comment.insert(signed_comment.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
    if (crypto_sign_verify_detached(sig.global_signature.data(), signed_comment.data(), signed_comment.size(),
                                    key.key.data()))
        return err("update signature's trusted comment does not match");
    return {};
}

Status check_signed_version(std::string_view signature_text, std::string_view offered,
                            std::string_view running) {
    QV_TRY(Signature sig, read_signature(signature_text));
    std::optional<std::string_view> version;
    // Splits the comment at spaces and tabs. In "qorvel version:2.1.11" the first word is passed
    // over and the second yields "2.1.11".
    std::string_view words = sig.trusted_comment;
    while (!words.empty()) {
        const size_t start = words.find_first_not_of(" \t");
        if (start == std::string_view::npos) break;
        words.remove_prefix(start);
        const std::string_view word = words.substr(0, words.find_first_of(" \t"));
        words.remove_prefix(word.size());
        if (!word.starts_with("version:")) continue;
        // A second version word is refused even if it repeats the first, so the result never
        // depends on which one is read.
        if (version) return err("update signature's trusted comment names more than one version");
        version = word.substr(8);
    }
    if (!version || version->empty()) return err("update signature's trusted comment names no version");
    // Compared as text, not by version order, so any difference in spelling is refused.
    if (*version != offered)
        return err("update was signed as version " + std::string(*version) + ", not the offered " + std::string(offered));
    // The order is judged on the signed version against the running one, so it does not rest on
    // the unsigned feed.
    auto order = compare_versions(*version, running);
    if (!order) return err("update signature's trusted comment: " + order.error());
    if (*order <= 0)
        return err("update was signed as version " + std::string(*version) + ", which is not newer than " +
                   std::string(running));
    return {};
}

}  // namespace qorvel::updater
