/*
 * Turns records into JSON and JSON into records through templates that follow the types of the
 * members. write_record reserves size_hint bytes, then write_value recurses, with write_field
 * adding commas and leaving out omitted fields. Reading is push-driven: a frame gets scalar for a
 * plain value or begin for a nested container, after key if it is a record, and a nested frame
 * gets end when it closes. RecordFrame remembers the field of the last key and passes the value to
 * accept_scalar or accept_begin, which check it against the member's type.
 */
#pragma once
// The generic JSON writer and strict reader behind cloud/record_io.hpp. A record is described by
// a table of its fields (Schema<T>); the writer and the reader walk that table, so no record has
// parse code of its own. Internal to cloud/: only record_tables.cpp includes this.
#include <array>
#include <bitset>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace qorvel::cloud::codec {

// ---- Field tables ---------------------------------------------------------------------------

enum class Presence { Required, Defaulted, Optional };
// WhenFalse has an effect on bool members only and WhenNone on optional members only; with another
// member type write_field ignores them and writes the field.
enum class Omit { Never, WhenFalse, WhenNone };

template <class Record, class Member>
struct Field {
    std::string_view key;
    Member Record::*member;
    // Used by the reader alone, which tests only for Required; a missing Defaulted or Optional
    // field just leaves the member with its initial value.
    Presence presence;
    Omit omit;
};

template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::*member, Presence presence,
                                      Omit omit = Omit::Never) {
    return {key, member, presence, omit};
}

// Specialised once per record: `static constexpr std::string_view expected` (how the record is
// named in messages, "struct CloudPatch") and `static constexpr auto fields()` returning a tuple
// of Field in declaration order.
template <class T>
struct Schema;

template <class T>
concept IsRecord = requires { Schema<T>::expected; };

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// ---- Writing --------------------------------------------------------------------------------

void write_string(std::string& out, std::string_view text);
void write_float(std::string& out, float value);
void write_double(std::string& out, double value);

template <class T>
void write_value(std::string& out, const T& value);

// first is shared by the fields of one object. It is cleared only when a field is really written,
// so an omitted leading field leaves no stray comma.
template <class R, class M>
void write_field(std::string& out, const R& record, const Field<R, M>& f, bool& first) {
    const M& value = record.*(f.member);
    if constexpr (std::is_same_v<M, bool>) {
        if (f.omit == Omit::WhenFalse && !value) return;
    }
    if constexpr (IsOptional<M>::value) {
        // An empty optional with another Omit setting is written as null.
        if (f.omit == Omit::WhenNone && !value) return;
    }
    if (!first) out += ',';
    first = false;
    out += '"';
    out += f.key;  // keys are plain snake_case: nothing to escape
    out += "\":";
    write_value(out, value);
}

template <class T>
void write_value(std::string& out, const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        write_string(out, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, float>) {
        write_float(out, value);
    } else if constexpr (std::is_same_v<T, double>) {
        write_double(out, value);
    } else if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>) {
        // The largest 64-bit value has 20 digits, so to_chars cannot run out of room and ec is not
        // looked at.
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
        out.append(buf, end);
    } else if constexpr (IsOptional<T>::value) {
        if (value) write_value(out, *value);
        else out += "null";
    } else if constexpr (IsVector<T>::value) {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            write_value(out, element);
        }
        out += ']';
    } else {
        static_assert(IsRecord<T>, "no JSON form for this type");
        out += '{';
        bool first = true;
        // The comma fold visits the fields in table order, which is therefore the order of the
        // keys in the output.
        std::apply([&](const auto&... f) { (write_field(out, value, f, first), ...); }, Schema<T>::fields());
        out += '}';
    }
}

// A generous guess of the written size, so that a body holding a large image is written into
// one allocation.
template <class T>
std::size_t size_hint(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        // Two quotes plus a sixteenth for escapes: 1600 bytes give 1600 + 100 + 2 = 1702. More
        // escapes than that only cost a reallocation.
        return value.size() + value.size() / 16 + 2;
    } else if constexpr (IsOptional<T>::value) {
        return value ? size_hint(*value) : 4;
    } else if constexpr (IsVector<T>::value) {
        std::size_t n = 2;
        for (const auto& element : value) n += size_hint(element) + 1;
        return n;
    } else if constexpr (IsRecord<T>) {
        std::size_t n = 2;
        // The 4 covers two quotes, the colon and a comma, so a four-letter key with a number
        // counts 4 + 4 + 24 = 32. Fields that will be omitted are counted as well.
        std::apply([&](const auto&... f) { ((n += f.key.size() + 4 + size_hint(value.*(f.member))), ...); },
                   Schema<T>::fields());
        return n;
    } else {
        // Enough for the 20 digits of a 64-bit integer and for the 24 characters a double's
        // shortest form can take.
        return 24;
    }
}

template <class T>
std::string write_record(const T& record) {
    std::string out;
    out.reserve(size_hint(record));
    write_value(out, record);
    return out;
}

// ---- Reading --------------------------------------------------------------------------------

// A scalar JSON value as the parser reports it.
struct Scalar {
    enum class Kind { Null, Boolean, Integer, Unsigned, Float, String };
    static Scalar of(Kind kind) {
        Scalar s;
        s.kind = kind;
        return s;
    }
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsigned_value = 0;
    double floating = 0.0;
    // Borrowed, like string below: a frame must take what it needs before its scalar returns.
    std::string_view raw;          // the literal of a Float, when the parser gives it
    std::string* string = nullptr;  // the decoded text of a String (may be moved from)
};

// Descriptions used in the messages.
std::string describe(const Scalar& value);
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
float to_float32(const Scalar& number);  // rounds to 32 bits; beyond the range gives infinity

// An open container being read: a record (object) or a list (array), or the root.
class Frame {
public:
    virtual ~Frame() = default;
    // Called before each member's value when the container is an object. The default suits frames
    // that get no keys: lists and the root.
    virtual Status key(std::string& key) { return {}; }
    virtual Status scalar(Scalar& value) = 0;
    // The start of a nested container: the frame that reads it, or null to skip it whole.
    virtual Result<std::unique_ptr<Frame>> begin(bool object) = 0;
    // The last chance to refuse a container, once all its content has been delivered. Neither
    // reader calls it on the root frame.
    virtual Status end() { return {}; }
};

// An optional goes by the name of what it holds, so a bad value for an optional 32-bit number is
// refused with "expected u32".
template <class T>
constexpr std::string_view expected_name() {
    if constexpr (std::is_same_v<T, std::string>) return "a string";
    else if constexpr (std::is_same_v<T, bool>) return "a boolean";
    else if constexpr (std::is_same_v<T, float>) return "f32";
    else if constexpr (std::is_same_v<T, double>) return "f64";
    else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
    else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
    else if constexpr (IsOptional<T>::value) return expected_name<typename T::value_type>();
    else if constexpr (IsVector<T>::value) return "a sequence";
    else return Schema<T>::expected;
}

template <class T>
Status accept_scalar(T& target, Scalar& value);
template <class T>
Result<std::unique_ptr<Frame>> accept_begin(T& target, bool object);

template <class U>
Status accept_unsigned(U& target, const Scalar& value) {
    constexpr std::string_view expected = expected_name<U>();
    switch (value.kind) {
        case Scalar::Kind::Unsigned:
            if (value.unsigned_value > std::numeric_limits<U>::max())
                return err(invalid_value(describe(value), expected));
            target = static_cast<U>(value.unsigned_value);
            return {};
        // The parser reports a number without a minus sign as Unsigned, but a json value built in
        // code from a signed integer stays Integer even when it is positive.
        case Scalar::Kind::Integer:
            // Has to come before the cast, which would turn -1 into 18446744073709551615 and let
            // it pass for a 64-bit target.
            if (value.integer < 0) return err(invalid_value(describe(value), expected));
            if (static_cast<std::uint64_t>(value.integer) > std::numeric_limits<U>::max())
                return err(invalid_value(describe(value), expected));
            target = static_cast<U>(value.integer);
            return {};
        default:
            // A Float ends here even if it is whole: 3.0 is not taken for 3.
            return err(invalid_type(describe(value), expected));
    }
}

template <class T>
Status accept_scalar(T& target, Scalar& value) {
    using K = Scalar::Kind;
    if constexpr (IsOptional<T>::value) {
        // Null is accepted in this branch alone; the others refuse it as an invalid type.
        if (value.kind == K::Null) {
            target.reset();
            return {};
        }
        // The inner value has to exist before it can be filled. If the scalar is then refused, the
        // optional stays engaged with a default value.
        target.emplace();
        return accept_scalar(*target, value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (value.kind != K::String) return err(invalid_type(describe(value), expected_name<T>()));
        target = std::move(*value.string);
        return {};
    } else if constexpr (std::is_same_v<T, bool>) {
        if (value.kind != K::Boolean) return err(invalid_type(describe(value), expected_name<T>()));
        target = value.boolean;
        return {};
    } else if constexpr (std::is_same_v<T, float>) {
        if (value.kind != K::Integer && value.kind != K::Unsigned && value.kind != K::Float)
            return err(invalid_type(describe(value), expected_name<T>()));
        target = to_float32(value);
        return {};
    } else if constexpr (std::is_same_v<T, double>) {
        switch (value.kind) {
            case K::Integer: target = static_cast<double>(value.integer); return {};
            case K::Unsigned: target = static_cast<double>(value.unsigned_value); return {};
            case K::Float: target = value.floating; return {};
            default: return err(invalid_type(describe(value), expected_name<T>()));
        }
    } else if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>) {
        return accept_unsigned(target, value);
    } else {
        return err(invalid_type(describe(value), expected_name<T>()));
    }
}

// Declared ahead because accept_begin creates these frames while they call accept_begin.
template <class R>
class RecordFrame;
template <class E>
class ListFrame;

template <class T>
Result<std::unique_ptr<Frame>> accept_begin(T& target, bool object) {
    std::string_view found = object ? "map" : "sequence";
    if constexpr (IsOptional<T>::value) {
        target.emplace();
        return accept_begin(*target, object);
    } else if constexpr (IsVector<T>::value) {
        if (object) return err(invalid_type(found, expected_name<T>()));
        // The frame keeps a reference to target, so target must stay in place until the frame is
        // closed.
        return std::unique_ptr<Frame>(std::make_unique<ListFrame<typename T::value_type>>(target));
    } else if constexpr (IsRecord<T>) {
        if (!object) return err(invalid_type(found, expected_name<T>()));
        return std::unique_ptr<Frame>(std::make_unique<RecordFrame<T>>(target));
    } else {
        return err(invalid_type(found, expected_name<T>()));
    }
}

template <class E>
class ListFrame final : public Frame {
public:
    explicit ListFrame(std::vector<E>& target) : target_(target) {}
    // Adds the element first and then fills it in place. Elements are appended to what the vector
    // already holds; nothing here clears it.
    Status scalar(Scalar& value) override { return accept_scalar(target_.emplace_back(), value); }
    Result<std::unique_ptr<Frame>> begin(bool object) override {
        // The child frame refers to this new element. The next emplace_back may move the elements,
        // but by then the child has been closed.
        return accept_begin(target_.emplace_back(), object);
    }

private:
    std::vector<E>& target_;
};

// Reads one object. Members differ in type while the key is known only at run time, so arrays with
// one function per field are built at compile time and the field's index picks from them.
template <class R>
class RecordFrame final : public Frame {
    static constexpr auto kFields = Schema<R>::fields();
    static constexpr std::size_t kCount = std::tuple_size_v<decltype(kFields)>;
    static constexpr std::size_t kSkip = kCount;

    template <std::size_t... I>
    static constexpr std::array<std::string_view, kCount> keys_of(std::index_sequence<I...>) {
        return {std::get<I>(kFields).key...};
    }
    template <std::size_t... I>
    static constexpr std::array<Presence, kCount> presence_of(std::index_sequence<I...>) {
        return {std::get<I>(kFields).presence...};
    }
    template <std::size_t I>
    static Status scalar_at(R& record, Scalar& value) {
        return accept_scalar(record.*(std::get<I>(kFields).member), value);
    }
    template <std::size_t I>
    static Result<std::unique_ptr<Frame>> begin_at(R& record, bool object) {
        return accept_begin(record.*(std::get<I>(kFields).member), object);
    }
    template <std::size_t... I>
    static constexpr auto scalar_table(std::index_sequence<I...>) {
        return std::array<Status (*)(R&, Scalar&), kCount>{&scalar_at<I>...};
    }
    template <std::size_t... I>
    static constexpr auto begin_table(std::index_sequence<I...>) {
        return std::array<Result<std::unique_ptr<Frame>> (*)(R&, bool), kCount>{&begin_at<I>...};
    }

    // The four arrays follow the order of fields(), so one index serves for all of them and for
    // seen_.
    static constexpr auto kKeys = keys_of(std::make_index_sequence<kCount>{});
    static constexpr auto kPresence = presence_of(std::make_index_sequence<kCount>{});
    static constexpr auto kScalar = scalar_table(std::make_index_sequence<kCount>{});
    static constexpr auto kBegin = begin_table(std::make_index_sequence<kCount>{});

public:
    explicit RecordFrame(R& target) : target_(target) {}

    Status key(std::string& key) override {
        // Reset first, so a key that matches no field leaves its value to be skipped. Such keys
        // are not recorded, so a repeated unknown key passes.
        pending_ = kSkip;
        for (std::size_t i = 0; i < kCount; ++i) {
            if (kKeys[i] != key) continue;
            // Also refused when the first value was null: what counts is the key, not the value.
            if (seen_[i]) return err(duplicate_field(key));
            seen_[i] = true;
            pending_ = i;
            break;
        }
        return {};
    }
    Status scalar(Scalar& value) override {
        if (pending_ == kSkip) return {};
        return kScalar[pending_](target_, value);
    }
    Result<std::unique_ptr<Frame>> begin(bool object) override {
        if (pending_ == kSkip) return std::unique_ptr<Frame>();
        return kBegin[pending_](target_, object);
    }
    Status end() override {
        // A Required field of optional type may be null but not absent. With several missing, the
        // first in table order is named.
        for (std::size_t i = 0; i < kCount; ++i)
            if (kPresence[i] == Presence::Required && !seen_[i]) return err(missing_field(kKeys[i]));
        return {};
    }

private:
    R& target_;
    std::bitset<kCount> seen_;
    // Stays set after the value has been read, until the next key replaces it.
    std::size_t pending_ = kSkip;
};

// The whole value being read.
template <class T>
class RootFrame final : public Frame {
public:
    // The root overrides neither key nor end: it takes one value, a scalar or a container, and the
    // checks at a closing brace belong to the child frame.
    explicit RootFrame(T& target) : target_(target) {}
    Status scalar(Scalar& value) override { return accept_scalar(target_, value); }
    Result<std::unique_ptr<Frame>> begin(bool object) override { return accept_begin(target_, object); }

private:
    T& target_;
};

// Feeds JSON text (strictly one value) or an already parsed value to a root frame. The message of
// a fault read from text carries its position.
Status read_text_into(Frame& root, std::string_view text);
Status read_value_into(Frame& root, const nlohmann::json& value);

template <class T>
Result<T> read_from_text(std::string_view text) {
    // A field absent from the input keeps what T{} gives it, its default initializer or zero. The
    // frame refers to value, so value is declared first and outlives it.
    T value{};
    RootFrame<T> root(value);
    QV_TRY_STATUS(read_text_into(root, text));
    return value;
}

// Differs from reading text in two ways: messages have no position, and a 32-bit float is rounded
// from the parsed double instead of the literal.
template <class T>
Result<T> read_from_value(const nlohmann::json& json) {
    T value{};
    RootFrame<T> root(value);
    QV_TRY_STATUS(read_value_into(root, json));
    return value;
}

}  // namespace qorvel::cloud::codec
