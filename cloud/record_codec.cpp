/*
 * Writes JSON strings and floating-point numbers, words the reader's error messages, and pushes
 * JSON input into a stack of Frame objects. For text, read_text_into runs nlohmann's SAX parser
 * over a counting iterator, and SaxDriver turns the parser's events into calls on the innermost
 * open frame. The iterator and the driver share one mark, the address just past the last byte
 * read, from which a refused value gets its line and column. An already parsed value goes through
 * the recursive feed instead, with the same frames but without positions.
 */
#include "cloud/record_codec.hpp"

#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cloud/http_text.hpp"
#include "common/text.hpp"
#include "common/json_describe.hpp"

namespace qorvel::cloud::codec {

// ---- Writing --------------------------------------------------------------------------------

namespace {

// True for the bytes a JSON string must escape: quotation mark, reverse solidus, controls.
constexpr bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Whether any of the eight bytes in w needs escaping (bit tricks over a 64-bit word).
inline bool word_needs_escape(std::uint64_t w) {
    // Subtracting 0x20 sets the top bit of a byte that was below 0x20, and ~w drops bytes whose
    // top bit was already set, so UTF-8 bytes of 0x80 and up do not count. A borrow can mark a
    // byte falsely only above one that truly matches, so the yes or no for the whole word is
    // right, but not the position.
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    auto has_zero = [&](std::uint64_t x) { return (x - ones) & ~x & highs; };
    std::uint64_t below_space = (w - ones * 0x20) & ~w & highs;
    return below_space || has_zero(w ^ (ones * '"')) || has_zero(w ^ (ones * '\\'));
}

// Expects a byte for which needs_escape is true. The default branch then sees only controls below
// 0x20, so the first two hex digits are fixed zeros: 0x1B gives the digits 001b.
void append_escaped(std::string& out, unsigned char c) {
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            char buf[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(buf, 6);
        }
    }
}

// A template so that a float is formatted as a float: to_chars gives the shortest digits that read
// back to the same value of that type, 0.1 for 0.1f, where widening to double first would give
// 0.10000000149011612.
template <class F>
void write_shortest(std::string& out, F value) {
    // JSON has no form for NaN or infinity. The null written instead can be read back only into an
    // optional; accept_scalar refuses it for a plain float or double.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    out += text;
    // A whole number still reads as a float: 12.0 rather than 12.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

}  // namespace

// Length of the leading run of bytes that need no escaping, 16 bytes at a time.
static std::size_t plain_run(const char* p, const char* end) {
    // Blocks of 16 bytes where SSE2 exists, then words of 8, then single bytes. The result is the
    // whole length if nothing needs escaping and 0 if the first byte does.
    const char* start = p;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control_max = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // The unsigned maximum of a byte and 0x1F equals 0x1F just when the byte is 0x1F or less.
        // A signed compare would take UTF-8 bytes of 0x80 and up for negative numbers and so for
        // controls.
        __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                       _mm_cmpeq_epi8(_mm_max_epu8(bytes, control_max), control_max));
        int mask = _mm_movemask_epi8(special);
        // Bit i of the mask stands for byte i, so the lowest set bit is the first special byte:
        // mask 0x0008 in the second block gives 16 + 3 = 19.
        if (mask != 0) return static_cast<std::size_t>(p - start) + static_cast<std::size_t>(__builtin_ctz(mask));
        p += 16;
    }
#endif
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        // The word test tells that a special byte is there, not where; the byte loop below finds
        // it within these eight.
        if (word_needs_escape(w)) break;
        p += 8;
    }
    while (p < end && !needs_escape(static_cast<unsigned char>(*p))) ++p;
    return static_cast<std::size_t>(p - start);
}

// Copies each plain run in one append and escapes the single byte that ended it. Bytes of 0x80 and
// up go out as they are: UTF-8 is neither checked nor escaped here.
void write_string(std::string& out, std::string_view text) {
    out += '"';
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        std::size_t run = plain_run(p, end);
        out.append(p, run);
        p += run;
        if (p < end) append_escaped(out, static_cast<unsigned char>(*p++));
    }
    out += '"';
}

void write_float(std::string& out, float value) { write_shortest(out, value); }
void write_double(std::string& out, double value) { write_shortest(out, value); }

// ---- Messages -------------------------------------------------------------------------------

std::string describe(const Scalar& value) {
    switch (value.kind) {
        case Scalar::Kind::Null: return describe_json_value(nlohmann::json());
        case Scalar::Kind::Boolean: return describe_json_value(nlohmann::json(value.boolean));
        case Scalar::Kind::Integer: return describe_json_value(nlohmann::json(value.integer));
        case Scalar::Kind::Unsigned: return describe_json_value(nlohmann::json(value.unsigned_value));
        case Scalar::Kind::Float: return describe_json_value(nlohmann::json(value.floating));
        case Scalar::Kind::String: {
            // A long text is shown by its start only: a message never repeats megabytes.
            constexpr std::size_t kShown = 100;
            std::string shown = first_scalars(*value.string, kShown);
            if (shown.size() < value.string->size()) shown += "...";
            return describe_json_value(nlohmann::json(shown));
        }
    }
    return "value";
}

std::string invalid_type(std::string_view found, std::string_view expected) {
    return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }
std::string duplicate_field(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

float to_float32(const Scalar& number) {
    switch (number.kind) {
        case Scalar::Kind::Integer: return static_cast<float>(number.integer);
        case Scalar::Kind::Unsigned: return static_cast<float>(number.unsigned_value);
        default: break;
    }
    // Round the decimal literal straight to 32 bits (rounding through 64 bits first can be off by
    // one unit in rare cases).
    if (!number.raw.empty()) {
        float f = 0.0f;
        // The whole literal must be taken. One outside the float range, such as 1e39, leaves ec
        // set, so the double path below decides it and gives infinity.
        auto [ptr, ec] = std::from_chars(number.raw.data(), number.raw.data() + number.raw.size(), f);
        if (ec == std::errc() && ptr == number.raw.data() + number.raw.size()) return f;
    }
    // Also the path of an already parsed value, for which scalar_of leaves raw empty.
    double d = number.floating;
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        // Beyond the 32-bit range: whatever rounds up to the largest float's next step is infinite.
        float f = static_cast<float>(d);
        return std::isinf(f) ? f : (d > 0 ? std::numeric_limits<float>::infinity()
                                          : -std::numeric_limits<float>::infinity());
    }
    return static_cast<float>(d);
}

// ---- Reading --------------------------------------------------------------------------------

namespace {

// A character iterator over the text that tells how far the parser has read.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    // Copies share the mark, so it follows the reading wherever the parser copies the iterator.
    // The end iterator gets a null mark, as it serves only for comparison.
    CountingIterator(const char* p, const char** mark) : p_(p), mark_(mark) {}
    reference operator*() const { return *p_; }
    CountingIterator& operator++() {
        ++p_;
        if (mark_) *mark_ = p_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CountingIterator& other) const { return p_ == other.p_; }
    bool operator!=(const CountingIterator& other) const { return p_ != other.p_; }

private:
    const char* p_ = nullptr;
    const char** mark_ = nullptr;
};

// "at line {} column {}" for the byte just read (counted from 1; column 0 before the first byte).
std::string position_text(std::string_view text, std::size_t consumed) {
    consumed = std::min(consumed, text.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < consumed; ++i)
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    return " at line " + std::to_string(line) + " column " + std::to_string(consumed - line_start);
}

bool number_char(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The library's message without its own prefix and position, and with a long "last read" token
// shortened (a broken string of many megabytes would otherwise be repeated whole).
std::string syntax_text(const std::string& what) {
    std::string text = what;
    if (text.starts_with("[json.exception.")) {
        auto close = text.find("] ");
        if (close != std::string::npos) text.erase(0, close + 2);
    }
    if (text.starts_with("parse error")) {
        auto colon = text.find(": ");
        if (colon != std::string::npos) text.erase(0, colon + 2);
    }
    constexpr std::string_view marker = "; last read: '";
    auto at = text.find(marker);
    constexpr std::size_t keep = 40;
    if (at != std::string::npos) {
        std::size_t token_start = at + marker.size();
        std::size_t token_end = text.rfind('\'');
        if (token_end != std::string::npos && token_end > token_start && token_end - token_start > keep) {
            std::size_t cut = token_end - keep;
            // Start at a character boundary.
            while (cut < token_end && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
            text = text.substr(0, token_start) + "..." + text.substr(cut);
        }
    }
    return text;
}

// Keeps the open frames on an explicit stack, so the depth of the input does not become call
// depth. A handler that returns false stops the parse, and error_ is set before each such return.
class SaxDriver {
public:
    using json = nlohmann::json;

    SaxDriver(Frame& root, std::string_view text, const char** mark) : text_(text), mark_(mark) {
        // The root frame belongs to the caller and stays at the bottom, so stack_ holds one more
        // entry than owned_.
        stack_.push_back(&root);
    }

    bool null() {
        Scalar s = Scalar::of(Scalar::Kind::Null);
        return deliver(s, false);
    }
    bool boolean(bool v) {
        Scalar s = Scalar::of(Scalar::Kind::Boolean);
        s.boolean = v;
        return deliver(s, false);
    }
    bool number_integer(json::number_integer_t v) {
        Scalar s = Scalar::of(Scalar::Kind::Integer);
        s.integer = v;
        return deliver(s, true);
    }
    bool number_unsigned(json::number_unsigned_t v) {
        Scalar s = Scalar::of(Scalar::Kind::Unsigned);
        s.unsigned_value = v;
        return deliver(s, true);
    }
    bool number_float(json::number_float_t v, const json::string_t& raw) {
        Scalar s = Scalar::of(Scalar::Kind::Float);
        s.floating = v;
        s.raw = raw;
        return deliver(s, true);
    }
    bool string(json::string_t& v) {
        Scalar s = Scalar::of(Scalar::Kind::String);
        // The parser hands over its string by mutable reference, so the frame may move the text
        // out instead of copying it.
        s.string = &v;
        return deliver(s, false);
    }
    bool binary(json::binary_t&) { return fail("binary values are not JSON", false); }

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool key(json::string_t& k) {
        // Inside a skipped container the frame on top must not see the keys, or it would take them
        // for its own fields.
        if (skip_depth_ > 0) return true;
        Status st = stack_.back()->key(k);
        return st.ok() ? true : fail(st.error(), false);
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
        error_ = syntax_text(ex.what()) + position_text(text_, position);
        return false;
    }

    std::optional<std::string>& error() { return error_; }

private:
    bool deliver(Scalar& s, bool number) {
        if (skip_depth_ > 0) return true;
        Status st = stack_.back()->scalar(s);
        return st.ok() ? true : fail(st.error(), number);
    }
    bool open(bool object) {
        if (skip_depth_ > 0) {
            // Counts nested containers so that the matching end is recognised: a skipped {"a":[1]}
            // takes the depth through 1, 2, 1, 0.
            ++skip_depth_;
            return true;
        }
        auto child = stack_.back()->begin(object);
        if (!child.ok()) return fail(child.error(), false);
        if (!child.value()) {
            skip_depth_ = 1;
            return true;
        }
        // The new frame may refer to a place inside its parent's target, so it has to be popped
        // before the parent takes its next value.
        owned_.push_back(std::move(child).value());
        stack_.push_back(owned_.back().get());
        return true;
    }
    bool close() {
        if (skip_depth_ > 0) {
            --skip_depth_;
            return true;
        }
        // A record reports a missing field here, so that message carries the position of the
        // closing brace.
        Status st = stack_.back()->end();
        if (!st.ok()) return fail(st.error(), false);
        stack_.pop_back();
        owned_.pop_back();
        return true;
    }
    bool fail(const std::string& message, bool after_number) {
        // For {"a":-1} with an unsigned a, 8 bytes have been read when -1 is delivered, the last
        // being the brace; stepping back gives column 7. A newline in that place would otherwise
        // move the position to the next line. A number that ends the text has nothing after it and
        // keeps its count.
        std::size_t consumed = static_cast<std::size_t>(*mark_ - text_.data());
        // A number is only known to end when the next character has been read.
        if (after_number && consumed > 0 && consumed <= text_.size() && !number_char(text_[consumed - 1]))
            --consumed;
        error_ = message + position_text(text_, consumed);
        return false;
    }

    std::string_view text_;
    const char** mark_;
    std::vector<Frame*> stack_;
    std::vector<std::unique_ptr<Frame>> owned_;
    std::size_t skip_depth_ = 0;
    std::optional<std::string> error_;
};

// Gives the scalar the parser would have reported for v. storage must outlive the result: a string
// is copied into it because the frame may move the text out, and v is const.
Scalar scalar_of(const nlohmann::json& v, std::string& storage) {
    using T = nlohmann::json::value_t;
    Scalar s = Scalar::of(Scalar::Kind::Null);
    switch (v.type()) {
        case T::boolean: s.kind = Scalar::Kind::Boolean; s.boolean = v.get<bool>(); break;
        case T::number_integer: s.kind = Scalar::Kind::Integer; s.integer = v.get<std::int64_t>(); break;
        case T::number_unsigned: s.kind = Scalar::Kind::Unsigned; s.unsigned_value = v.get<std::uint64_t>(); break;
        case T::number_float: s.kind = Scalar::Kind::Float; s.floating = v.get<double>(); break;
        case T::string:
            storage = v.get<std::string>();
            s.kind = Scalar::Kind::String;
            s.string = &storage;
            break;
        default: break;
    }
    return s;
}

// Delivers one value to the frame that holds it. Recursion follows the record's own nesting only:
// a value that is skipped is not walked.
Status feed(Frame& holder, const nlohmann::json& v) {
    if (v.is_object() || v.is_array()) {
        QV_TRY(std::unique_ptr<Frame> child, holder.begin(v.is_object()));
        if (!child) return {};
        if (v.is_object()) {
            for (const auto& [k, element] : v.items()) {
                std::string key = k;
                QV_TRY_STATUS(child->key(key));
                QV_TRY_STATUS(feed(*child, element));
            }
        } else {
            for (const auto& element : v) QV_TRY_STATUS(feed(*child, element));
        }
        // Checks the required fields after the last member, as close does on the text path.
        return child->end();
    }
    // scalar_of would turn either of these into null, which an optional field would accept.
    if (v.is_binary() || v.is_discarded()) return err(invalid_type(describe_json_value(v), "a JSON value"));
    std::string storage;
    Scalar s = scalar_of(v, storage);
    return holder.scalar(s);
}

}  // namespace

Status read_text_into(Frame& root, std::string_view text) {
    // The library skips a leading UTF-8 byte-order mark and takes a NUL byte for the end of its
    // input; JSON text holds neither, so a body with one does not read.
    if (text.starts_with("\xEF\xBB\xBF") || text.starts_with(std::string_view("\0", 1)))
        return err("expected value" + position_text(text, 1));
    const char* mark = text.data();
    SaxDriver driver(root, text, &mark);
    CountingIterator first(text.data(), &mark);
    CountingIterator last(text.data() + text.size(), nullptr);
    // The last argument makes the parser demand the end of input after the value, so a second
    // value or stray text is an error.
    bool ok = nlohmann::json::sax_parse(first, last, &driver, nlohmann::json::input_format_t::json, true);
    if (!ok) {
        if (driver.error()) return err(std::move(*driver.error()));
        return err("unreadable JSON" + position_text(text, static_cast<std::size_t>(mark - text.data())));
    }
    // A whole value read up to a NUL byte: what follows it was never looked at.
    if (std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        return err("trailing characters" + position_text(text, nul + 1));
    return {};
}

// Messages from here carry no position, as there is no text to point into.
Status read_value_into(Frame& root, const nlohmann::json& value) { return feed(root, value); }

}  // namespace qorvel::cloud::codec
