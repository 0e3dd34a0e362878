// The hand-off frame, this process's own hand-off and the deep-link rule.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system/single_instance.hpp"
#include "common/text.hpp"

namespace qorvel::platform::system {

namespace {

// Least significant byte first whatever the host's byte order: 0x0102 becomes 02 01 00 00. get_u32
// here and read_u32 in single_instance.cpp rely on this order.
void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The caller must make sure that four bytes exist from `at`. The cast through unsigned char keeps
// a byte of 0x80 or more from being sign-extended over the higher bits.
uint32_t get_u32(std::string_view in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Characters that may not appear in a URL's host.
bool forbidden_host_char(unsigned char c) {
    if (c <= 0x20 || c == 0x7F) return true;
    // strchr would also match the string's terminating NUL, but the test above has already caught
    // that byte. Bytes from 0x80 up pass.
    return std::strchr("#/:<>?@[\\]^|", c) != nullptr;
}

// The authority "//userinfo@host:port" of a URL, checked the way URL parsers do.
bool valid_authority(std::string_view authority) {
    // The last "@" ends the userinfo, so "a@b@host" has the host "host".
    size_t at = authority.rfind('@');
    std::string_view host_port = at == std::string_view::npos ? authority : authority.substr(at + 1);
    std::string_view host = host_port;
    std::string_view port;
    // Colons inside the brackets belong to the address, so a port is looked for only after "]".
    if (!host_port.empty() && host_port.front() == '[') {
        size_t close = host_port.find(']');
        if (close == std::string_view::npos) return false;
        std::string_view inner = host_port.substr(1, close - 1);
        if (inner.empty()) return false;
        for (char c : inner)
            if (!(is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'f') || c == ':' || c == '.')) return false;
        std::string_view rest = host_port.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            port = rest.substr(1);
        }
        host = {};
    } else {
        size_t colon = host_port.rfind(':');
        if (colon != std::string_view::npos) {
            host = host_port.substr(0, colon);
            port = host_port.substr(colon + 1);
        }
        for (char c : host)
            if (forbidden_host_char(static_cast<unsigned char>(c))) return false;
    }
    // An empty port, as in "host:", is accepted. The five-digit limit keeps `value` at 99999 or
    // less, so it cannot overflow before the range check.
    if (!port.empty()) {
        if (port.size() > 5) return false;
        uint32_t value = 0;
        for (char c : port) {
            if (!is_digit(c)) return false;
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
        if (value > 65535) return false;
    }
    return true;
}

// A strict parse of an absolute URL: leading and trailing spaces and control characters are
// trimmed and tabs and line breaks dropped (as URL parsers do), the scheme is lower-cased, an
// authority must be well formed, and characters that are never literal in a URL are
// percent-encoded in the text. Nothing when the text is not an absolute URL.
struct ParsedUrl {
    std::string scheme;
    std::string text;
};

std::optional<ParsedUrl> parse_url(std::string_view input) {
    auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
    while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
    // Dropped before the scheme is looked for, so a line break inside the scheme does not hide it.
    std::string cleaned;
    for (char c : input)
        if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);

    size_t colon = cleaned.find(':');
    if (colon == std::string::npos || colon == 0 || !is_alpha(cleaned[0])) return std::nullopt;
    ParsedUrl url;
    for (size_t i = 0; i < colon; ++i) {
        char c = cleaned[i];
        if (!(is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) return std::nullopt;
        url.scheme.push_back(lower(c));
    }
    std::string_view rest = std::string_view(cleaned).substr(colon + 1);
    if (rest.starts_with("//")) {
        std::string_view after = rest.substr(2);
        // Without a path, query or fragment `end` is npos, and substr then takes the whole
        // remainder as the authority.
        size_t end = after.find_first_of("/?#");
        if (!valid_authority(after.substr(0, end))) return std::nullopt;
    }
    url.text = url.scheme + ":";
    static constexpr char kHex[] = "0123456789ABCDEF";
    // "%" is copied as it is, so existing escapes are not encoded twice. Other bytes are encoded
    // singly: a space becomes "%20", and "é" (C3 A9) becomes "%C3%A9".
    for (char ch : rest) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`') {
            url.text.push_back('%');
            url.text.push_back(kHex[c >> 4]);
            url.text.push_back(kHex[c & 0xF]);
        } else {
            url.text.push_back(ch);
        }
    }
    return url;
}

}  // namespace

HandOff current_hand_off(int argc, char** argv) {
    HandOff mine;
    // ERANGE means the path did not fit, so the buffer doubles from 4096 up to a last try at
    // 131072 bytes. On any other failure the working directory stays empty.
    std::string cwd(4096, '\0');
    while (true) {
        if (getcwd(cwd.data(), cwd.size()) != nullptr) {
            cwd.resize(std::strlen(cwd.c_str()));
            if (valid_utf8(cwd)) mine.working_directory = cwd;
            break;
        }
        if (errno != ERANGE || cwd.size() > (1u << 16)) break;
        cwd.resize(cwd.size() * 2);
    }
    // A null entry becomes an empty string so that later arguments keep their positions.
    for (int i = 0; i < argc; ++i) mine.args.emplace_back(argv[i] ? argv[i] : "");
    return mine;
}

// The frame is the tag, the body length, then the fields, each after its own length. "/a" with the
// single argument "x" gives a body of 4+2+4+1 = 11 bytes and a frame of 19. The size limit is not
// applied here; hand_over checks it before sending.
std::string encode_hand_off(const HandOff& hand_off) {
    std::string body;
    // Written even when empty, because decode_hand_off takes the first field as the working
    // directory.
    put_u32(body, static_cast<uint32_t>(hand_off.working_directory.size()));
    body += hand_off.working_directory;
    for (const auto& arg : hand_off.args) {
        put_u32(body, static_cast<uint32_t>(arg.size()));
        body += arg;
    }
    std::string frame;
    put_u32(frame, kHandOffTag);
    put_u32(frame, static_cast<uint32_t>(body.size()));
    return frame + body;
}

Result<HandOff> decode_hand_off(std::string_view frame) {
    // Must come first: the two header reads below need these eight bytes.
    if (frame.size() < 8) return err("hand-off frame too short");
    if (get_u32(frame, 0) != kHandOffTag) return err("hand-off frame has another tag");
    uint32_t body_length = get_u32(frame, 4);
    if (body_length > kMaxHandOffFrame - 8) return err("hand-off frame too large");
    if (frame.size() - 8 != body_length) return err("hand-off frame length does not match");
    std::string_view body = frame.substr(8);
    HandOff hand_off;
    bool first = true;
    size_t at = 0;
    while (at < body.size()) {
        if (body.size() - at < 4) return err("hand-off frame field is cut off");
        uint32_t length = get_u32(body, at);
        at += 4;
        // Compared with what is left rather than by adding to `at`, so a huge length cannot wrap
        // around. `at` never passes body.size(), so the subtraction is sound too.
        if (length > body.size() - at) return err("hand-off frame field is cut off");
        std::string field(body.substr(at, length));
        at += length;
        if (first) {
            hand_off.working_directory = std::move(field);
            first = false;
        } else {
            hand_off.args.push_back(std::move(field));
        }
    }
    // Only an empty body gets here with `first` still set; four zero bytes already count as an
    // empty working directory without arguments.
    if (first) return err("hand-off frame has no working directory");
    return hand_off;
}

std::optional<std::string> deep_link_from_args(const std::vector<std::string>& args,
                                               const std::vector<std::string>& schemes) {
    // Exactly the program name and one URL; with any further argument the start is not treated as
    // a deep link.
    if (args.size() != 2) return std::nullopt;
    auto url = parse_url(args[1]);
    if (!url) return std::nullopt;
    // The parsed scheme is lower-case and the comparison is exact, so entries of `schemes` must be
    // lower-case to match. The caller gets the cleaned and encoded text, not the raw argument.
    for (const auto& scheme : schemes)
        if (url->scheme == scheme) return url->text;
    return std::nullopt;
}

}  // namespace qorvel::platform::system
