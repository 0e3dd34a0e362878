/*
 * Renders HTTP status codes as text and turns response bodies into UTF-8. decode_body_text takes
 * the charset from the content type through charset_of, maps it to an encoding by way of the label
 * table, and lets a leading byte order mark override the result. UTF-8, UTF-16, x-user-defined and
 * the replacement encoding are handled without iconv; the remaining encodings go through it. What
 * cannot be decoded is replaced rather than reported, so callers get a text and no error.
 */
#include "cloud/http_text.hpp"

#include "common/text.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace qorvel::cloud {

// ---- Status ---------------------------------------------------------------------------------

namespace {

// The standard reason phrases (the table web HTTP clients carry).
const char* reason_phrase(long code) {
    switch (code) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 102: return "Processing";
        case 103: return "Early Hints";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 208: return "Already Reported";
        case 226: return "IM Used";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        // Codes outside the table, such as 299, get this text instead of null, so status_text can
        // append the result without a test.
        default: return "<unknown status code>";
    }
}

}  // namespace

// 404 gives "404 Not Found"; 0 gives "000 <unknown status code>", as the number is padded to three
// digits.
std::string status_text(long code) {
    // Wide enough for a 64-bit long: 19 digits, a sign and the terminating NUL take 21 characters.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%03ld", code);
    return std::string(digits) + " " + reason_phrase(code);
}

// ---- Encodings ------------------------------------------------------------------------------

namespace {

// Windows1252 stands in the first row but is decoded through iconv too, with a rule of its own for
// unassigned bytes. The other five of that row have their own case in decode_body_text. A value
// added to the iconv group also needs a name in iconv_name, or iconv_open would be given a null
// pointer.
enum class Encoding {
    Utf8, Utf16LE, Utf16BE, Replacement, UserDefined, Windows1252,
    // Decoded through iconv under the name below.
    Ibm866, Iso8859_2, Iso8859_3, Iso8859_4, Iso8859_5, Iso8859_6, Iso8859_7, Iso8859_8, Iso8859_8I,
    Iso8859_10, Iso8859_13, Iso8859_14, Iso8859_15, Iso8859_16, Koi8R, Koi8U, Macintosh, Windows874,
    Windows1250, Windows1251, Windows1253, Windows1254, Windows1255, Windows1256, Windows1257,
    Windows1258, MacCyrillic, Gbk, Gb18030, Big5, EucJp, Iso2022Jp, ShiftJis, EucKr,
};

const char* iconv_name(Encoding e) {
    switch (e) {
        case Encoding::Ibm866: return "IBM866";
        case Encoding::Iso8859_2: return "ISO-8859-2";
        case Encoding::Iso8859_3: return "ISO-8859-3";
        case Encoding::Iso8859_4: return "ISO-8859-4";
        case Encoding::Iso8859_5: return "ISO-8859-5";
        case Encoding::Iso8859_6: return "ISO-8859-6";
        case Encoding::Iso8859_7: return "ISO-8859-7";
        case Encoding::Iso8859_8:
        // The two Hebrew variants share one byte mapping; they differ in whether the text is
        // stored in visual or logical order, which does not matter to the conversion.
        case Encoding::Iso8859_8I: return "ISO-8859-8";
        case Encoding::Iso8859_10: return "ISO-8859-10";
        case Encoding::Iso8859_13: return "ISO-8859-13";
        case Encoding::Iso8859_14: return "ISO-8859-14";
        case Encoding::Iso8859_15: return "ISO-8859-15";
        case Encoding::Iso8859_16: return "ISO-8859-16";
        case Encoding::Koi8R: return "KOI8-R";
        case Encoding::Koi8U: return "KOI8-U";
        case Encoding::Macintosh: return "MACINTOSH";
        case Encoding::Windows874: return "CP874";
        case Encoding::Windows1250: return "CP1250";
        case Encoding::Windows1251: return "CP1251";
        case Encoding::Windows1252: return "CP1252";
        case Encoding::Windows1253: return "CP1253";
        case Encoding::Windows1254: return "CP1254";
        case Encoding::Windows1255: return "CP1255";
        case Encoding::Windows1256: return "CP1256";
        case Encoding::Windows1257: return "CP1257";
        case Encoding::Windows1258: return "CP1258";
        case Encoding::MacCyrillic: return "MAC-CYRILLIC";
        // The standard's GBK decoder is its gb18030 decoder.
        case Encoding::Gbk:
        case Encoding::Gb18030: return "GB18030";
        // The standard's Big5 includes the Hong Kong extension characters, which plain BIG5 lacks.
        case Encoding::Big5: return "BIG5-HKSCS";
        case Encoding::EucJp: return "EUC-JP";
        case Encoding::Iso2022Jp: return "ISO-2022-JP";
        // The standard's Shift_JIS and EUC-KR are Windows code pages 932 and 949.
        case Encoding::ShiftJis: return "CP932";
        case Encoding::EucKr: return "CP949";
        // Left for the encodings that decode_body_text handles itself; they never reach
        // iconv_open.
        default: return nullptr;
    }
}

// One row of the label table. Several labels may lead to one encoding: "latin1" and "us-ascii"
// both mean Windows1252. Labels must be written in lower case, because only the searched text is
// lowered before the comparison.
struct Label {
    std::string_view label;
    Encoding encoding;
};

// Every label of the Encoding Standard, lower case.
constexpr Label kLabels[] = {
    {"unicode-1-1-utf-8", Encoding::Utf8}, {"unicode11utf8", Encoding::Utf8}, {"unicode20utf8", Encoding::Utf8},
    {"utf-8", Encoding::Utf8}, {"utf8", Encoding::Utf8}, {"x-unicode20utf8", Encoding::Utf8},
    {"866", Encoding::Ibm866}, {"cp866", Encoding::Ibm866}, {"csibm866", Encoding::Ibm866},
    {"ibm866", Encoding::Ibm866},
    {"csisolatin2", Encoding::Iso8859_2}, {"iso-8859-2", Encoding::Iso8859_2}, {"iso-ir-101", Encoding::Iso8859_2},
    {"iso8859-2", Encoding::Iso8859_2}, {"iso88592", Encoding::Iso8859_2}, {"iso_8859-2", Encoding::Iso8859_2},
    {"iso_8859-2:1987", Encoding::Iso8859_2}, {"l2", Encoding::Iso8859_2}, {"latin2", Encoding::Iso8859_2},
    {"csisolatin3", Encoding::Iso8859_3}, {"iso-8859-3", Encoding::Iso8859_3}, {"iso-ir-109", Encoding::Iso8859_3},
    {"iso8859-3", Encoding::Iso8859_3}, {"iso88593", Encoding::Iso8859_3}, {"iso_8859-3", Encoding::Iso8859_3},
    {"iso_8859-3:1988", Encoding::Iso8859_3}, {"l3", Encoding::Iso8859_3}, {"latin3", Encoding::Iso8859_3},
    {"csisolatin4", Encoding::Iso8859_4}, {"iso-8859-4", Encoding::Iso8859_4}, {"iso-ir-110", Encoding::Iso8859_4},
    {"iso8859-4", Encoding::Iso8859_4}, {"iso88594", Encoding::Iso8859_4}, {"iso_8859-4", Encoding::Iso8859_4},
    {"iso_8859-4:1988", Encoding::Iso8859_4}, {"l4", Encoding::Iso8859_4}, {"latin4", Encoding::Iso8859_4},
    {"csisolatincyrillic", Encoding::Iso8859_5}, {"cyrillic", Encoding::Iso8859_5},
    {"iso-8859-5", Encoding::Iso8859_5}, {"iso-ir-144", Encoding::Iso8859_5}, {"iso8859-5", Encoding::Iso8859_5},
    {"iso88595", Encoding::Iso8859_5}, {"iso_8859-5", Encoding::Iso8859_5}, {"iso_8859-5:1988", Encoding::Iso8859_5},
    {"arabic", Encoding::Iso8859_6}, {"asmo-708", Encoding::Iso8859_6}, {"csiso88596e", Encoding::Iso8859_6},
    {"csiso88596i", Encoding::Iso8859_6}, {"csisolatinarabic", Encoding::Iso8859_6}, {"ecma-114", Encoding::Iso8859_6},
    {"iso-8859-6", Encoding::Iso8859_6}, {"iso-8859-6-e", Encoding::Iso8859_6}, {"iso-8859-6-i", Encoding::Iso8859_6},
    {"iso-ir-127", Encoding::Iso8859_6}, {"iso8859-6", Encoding::Iso8859_6}, {"iso88596", Encoding::Iso8859_6},
    {"iso_8859-6", Encoding::Iso8859_6}, {"iso_8859-6:1987", Encoding::Iso8859_6},
    {"csisolatingreek", Encoding::Iso8859_7}, {"ecma-118", Encoding::Iso8859_7}, {"elot_928", Encoding::Iso8859_7},
    {"greek", Encoding::Iso8859_7}, {"greek8", Encoding::Iso8859_7}, {"iso-8859-7", Encoding::Iso8859_7},
    {"iso-ir-126", Encoding::Iso8859_7}, {"iso8859-7", Encoding::Iso8859_7}, {"iso88597", Encoding::Iso8859_7},
    {"iso_8859-7", Encoding::Iso8859_7}, {"iso_8859-7:1987", Encoding::Iso8859_7}, {"sun_eu_greek", Encoding::Iso8859_7},
    {"csiso88598e", Encoding::Iso8859_8}, {"csisolatinhebrew", Encoding::Iso8859_8}, {"hebrew", Encoding::Iso8859_8},
    {"iso-8859-8", Encoding::Iso8859_8}, {"iso-8859-8-e", Encoding::Iso8859_8}, {"iso-ir-138", Encoding::Iso8859_8},
    {"iso8859-8", Encoding::Iso8859_8}, {"iso88598", Encoding::Iso8859_8}, {"iso_8859-8", Encoding::Iso8859_8},
    {"iso_8859-8:1988", Encoding::Iso8859_8}, {"visual", Encoding::Iso8859_8},
    {"csiso88598i", Encoding::Iso8859_8I}, {"iso-8859-8-i", Encoding::Iso8859_8I}, {"logical", Encoding::Iso8859_8I},
    {"csisolatin6", Encoding::Iso8859_10}, {"iso-8859-10", Encoding::Iso8859_10}, {"iso-ir-157", Encoding::Iso8859_10},
    {"iso8859-10", Encoding::Iso8859_10}, {"iso885910", Encoding::Iso8859_10}, {"l6", Encoding::Iso8859_10},
    {"latin6", Encoding::Iso8859_10},
    {"iso-8859-13", Encoding::Iso8859_13}, {"iso8859-13", Encoding::Iso8859_13}, {"iso885913", Encoding::Iso8859_13},
    {"iso-8859-14", Encoding::Iso8859_14}, {"iso8859-14", Encoding::Iso8859_14}, {"iso885914", Encoding::Iso8859_14},
    {"csisolatin9", Encoding::Iso8859_15}, {"iso-8859-15", Encoding::Iso8859_15}, {"iso8859-15", Encoding::Iso8859_15},
    {"iso885915", Encoding::Iso8859_15}, {"iso_8859-15", Encoding::Iso8859_15}, {"l9", Encoding::Iso8859_15},
    {"iso-8859-16", Encoding::Iso8859_16},
    {"cskoi8r", Encoding::Koi8R}, {"koi", Encoding::Koi8R}, {"koi8", Encoding::Koi8R}, {"koi8-r", Encoding::Koi8R},
    {"koi8_r", Encoding::Koi8R},
    {"koi8-ru", Encoding::Koi8U}, {"koi8-u", Encoding::Koi8U},
    {"csmacintosh", Encoding::Macintosh}, {"mac", Encoding::Macintosh}, {"macintosh", Encoding::Macintosh},
    {"x-mac-roman", Encoding::Macintosh},
    {"dos-874", Encoding::Windows874}, {"iso-8859-11", Encoding::Windows874}, {"iso8859-11", Encoding::Windows874},
    {"iso885911", Encoding::Windows874}, {"tis-620", Encoding::Windows874}, {"windows-874", Encoding::Windows874},
    {"cp1250", Encoding::Windows1250}, {"windows-1250", Encoding::Windows1250}, {"x-cp1250", Encoding::Windows1250},
    {"cp1251", Encoding::Windows1251}, {"windows-1251", Encoding::Windows1251}, {"x-cp1251", Encoding::Windows1251},
    {"ansi_x3.4-1968", Encoding::Windows1252}, {"ascii", Encoding::Windows1252}, {"cp1252", Encoding::Windows1252},
    {"cp819", Encoding::Windows1252}, {"csisolatin1", Encoding::Windows1252}, {"ibm819", Encoding::Windows1252},
    {"iso-8859-1", Encoding::Windows1252}, {"iso-ir-100", Encoding::Windows1252}, {"iso8859-1", Encoding::Windows1252},
    {"iso88591", Encoding::Windows1252}, {"iso_8859-1", Encoding::Windows1252},
    {"iso_8859-1:1987", Encoding::Windows1252}, {"l1", Encoding::Windows1252}, {"latin1", Encoding::Windows1252},
    {"us-ascii", Encoding::Windows1252}, {"windows-1252", Encoding::Windows1252}, {"x-cp1252", Encoding::Windows1252},
    {"cp1253", Encoding::Windows1253}, {"windows-1253", Encoding::Windows1253}, {"x-cp1253", Encoding::Windows1253},
    {"cp1254", Encoding::Windows1254}, {"csisolatin5", Encoding::Windows1254}, {"iso-8859-9", Encoding::Windows1254},
    {"iso-ir-148", Encoding::Windows1254}, {"iso8859-9", Encoding::Windows1254}, {"iso88599", Encoding::Windows1254},
    {"iso_8859-9", Encoding::Windows1254}, {"iso_8859-9:1989", Encoding::Windows1254}, {"l5", Encoding::Windows1254},
    {"latin5", Encoding::Windows1254}, {"windows-1254", Encoding::Windows1254}, {"x-cp1254", Encoding::Windows1254},
    {"cp1255", Encoding::Windows1255}, {"windows-1255", Encoding::Windows1255}, {"x-cp1255", Encoding::Windows1255},
    {"cp1256", Encoding::Windows1256}, {"windows-1256", Encoding::Windows1256}, {"x-cp1256", Encoding::Windows1256},
    {"cp1257", Encoding::Windows1257}, {"windows-1257", Encoding::Windows1257}, {"x-cp1257", Encoding::Windows1257},
    {"cp1258", Encoding::Windows1258}, {"windows-1258", Encoding::Windows1258}, {"x-cp1258", Encoding::Windows1258},
    {"x-mac-cyrillic", Encoding::MacCyrillic}, {"x-mac-ukrainian", Encoding::MacCyrillic},
    {"chinese", Encoding::Gbk}, {"csgb2312", Encoding::Gbk}, {"csiso58gb231280", Encoding::Gbk},
    {"gb2312", Encoding::Gbk}, {"gb_2312", Encoding::Gbk}, {"gb_2312-80", Encoding::Gbk}, {"gbk", Encoding::Gbk},
    {"iso-ir-58", Encoding::Gbk}, {"x-gbk", Encoding::Gbk},
    {"gb18030", Encoding::Gb18030},
    {"big5", Encoding::Big5}, {"big5-hkscs", Encoding::Big5}, {"cn-big5", Encoding::Big5}, {"csbig5", Encoding::Big5},
    {"x-x-big5", Encoding::Big5},
    {"cseucpkdfmtjapanese", Encoding::EucJp}, {"euc-jp", Encoding::EucJp}, {"x-euc-jp", Encoding::EucJp},
    {"csiso2022jp", Encoding::Iso2022Jp}, {"iso-2022-jp", Encoding::Iso2022Jp},
    {"csshiftjis", Encoding::ShiftJis}, {"ms932", Encoding::ShiftJis}, {"ms_kanji", Encoding::ShiftJis},
    {"shift-jis", Encoding::ShiftJis}, {"shift_jis", Encoding::ShiftJis}, {"sjis", Encoding::ShiftJis},
    {"windows-31j", Encoding::ShiftJis}, {"x-sjis", Encoding::ShiftJis},
    {"cseuckr", Encoding::EucKr}, {"csksc56011987", Encoding::EucKr}, {"euc-kr", Encoding::EucKr},
    {"iso-ir-149", Encoding::EucKr}, {"korean", Encoding::EucKr}, {"ks_c_5601-1987", Encoding::EucKr},
    {"ks_c_5601-1989", Encoding::EucKr}, {"ksc5601", Encoding::EucKr}, {"ksc_5601", Encoding::EucKr},
    {"windows-949", Encoding::EucKr},
    {"csiso2022kr", Encoding::Replacement}, {"hz-gb-2312", Encoding::Replacement},
    {"iso-2022-cn", Encoding::Replacement}, {"iso-2022-cn-ext", Encoding::Replacement},
    {"iso-2022-kr", Encoding::Replacement}, {"replacement", Encoding::Replacement},
    {"unicodefffe", Encoding::Utf16BE}, {"utf-16be", Encoding::Utf16BE},
    {"csunicode", Encoding::Utf16LE}, {"iso-10646-ucs-2", Encoding::Utf16LE}, {"ucs-2", Encoding::Utf16LE},
    {"unicode", Encoding::Utf16LE}, {"unicodefeff", Encoding::Utf16LE}, {"utf-16", Encoding::Utf16LE},
    {"utf-16le", Encoding::Utf16LE},
    {"x-user-defined", Encoding::UserDefined},
};

// U+FFFD as its three UTF-8 bytes, ready to be appended to output.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The white space the Encoding Standard trims from labels. Unlike isspace it leaves out the
// vertical tab and does not depend on the locale.
bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Trims, lowers and then looks for an exact match: " EUC-KR " finds EucKr, while "utf_8" finds
// nothing and gives nullopt.
std::optional<Encoding> encoding_for_label(std::string_view label) {
    while (!label.empty() && ascii_space(label.front())) label.remove_prefix(1);
    while (!label.empty() && ascii_space(label.back())) label.remove_suffix(1);
    // A copy, since the view's characters belong to the caller. Only A to Z are lowered, which
    // keeps the lookup independent of the locale.
    std::string lower(label);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const auto& entry : kLabels)
        if (entry.label == lower) return entry.encoding;
    return std::nullopt;
}

// The characters HTTP allows in a token. Space, ';', '=', '/' and '"' are not among them, so a
// token ends at each separator charset_of looks for.
bool token_char(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// The charset parameter of a media type ("text/html; charset=euc-kr"); nullopt when the text does
// not parse as a media type or has no such parameter.
std::optional<std::string> charset_of(std::string_view type) {
    // Refuses control characters other than tab, and also bytes from 0x80 up: where char is signed
    // they are negative and fail the first comparison, where it is unsigned they fail the second.
    for (char c : type)
        if (!(c == '\t' || (c >= 0x20 && c < 0x7f))) return std::nullopt;
    // The one read position, moved by both lambdas and by the checks below; each read of type[i]
    // needs a bounds test before it.
    std::size_t i = 0;
    auto skip_space = [&] {
        while (i < type.size() && (type[i] == ' ' || type[i] == '\t')) ++i;
    };
    // Takes the longest run of token characters. An empty result means there was none, and the
    // position has not moved.
    auto token = [&] {
        std::size_t start = i;
        while (i < type.size() && token_char(type[i])) ++i;
        return type.substr(start, i - start);
    };
    skip_space();
    // Relies on left-to-right evaluation: type, end of text, slash, subtype. The i++ in the slash
    // test runs only after the bounds test, and "text/" fails on its empty subtype.
    if (token().empty() || i >= type.size() || type[i++] != '/' || token().empty()) return std::nullopt;
    std::optional<std::string> charset;
    // Each turn reads one "; name=value". A malformed parameter discards even a charset already
    // found: "text/html; charset=euc-kr; x" gives nullopt, and the body is then read as UTF-8
    // unless it has a byte order mark.
    for (;;) {
        skip_space();
        if (i >= type.size()) return charset;
        if (type[i++] != ';') return std::nullopt;
        skip_space();
        // A semicolon with nothing after it is accepted, so "text/html; charset=euc-kr;" still
        // yields euc-kr.
        if (i >= type.size()) return charset;
        std::string_view name = token();
        // The '=' must follow the name directly; "charset =utf-8" is refused.
        if (name.empty() || i >= type.size() || type[i++] != '=') return std::nullopt;
        std::string value;
        // A quoted value may hold characters a token cannot, such as ';' or a space, and unlike a
        // bare one it may be empty.
        if (i < type.size() && type[i] == '"') {
            ++i;
            bool closed = false;
            while (i < type.size()) {
                char c = type[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // A backslash makes the next character literal. As the quote test above has
                // already run for this turn, an escaped quote is added to the value instead of
                // closing it.
                if (c == '\\' && i < type.size()) c = type[i++];
                value += c;
            }
            // The text ended inside the quotes, so the whole media type counts as malformed.
            if (!closed) return std::nullopt;
        } else {
            value = std::string(token());
            if (value.empty()) return std::nullopt;
        }
        // The length test comes first and keeps name[k] within the name. The comparison ignores
        // case, so "Charset" matches as well.
        bool is_charset = name.size() == 7;
        for (std::size_t k = 0; is_charset && k < 7; ++k)
            is_charset = std::tolower(static_cast<unsigned char>(name[k])) == "charset"[k];
        // The first charset wins; later ones are still parsed, since a syntax error in them voids
        // the result.
        if (is_charset && !charset) charset = value;
    }
}

// UTF-8 with each maximal invalid subpart replaced by one U+FFFD.
std::string decode_utf8(std::string_view in) { return mend_utf8(in, Utf8Repair::MaximalSubpart); }

// Reads two bytes at a time and joins surrogate pairs. A surrogate without its partner becomes
// U+FFFD, so the output holds no encoded surrogates.
std::string decode_utf16(std::string_view in, bool little_endian) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    auto unit = [&](std::size_t at) -> std::uint32_t {
        auto a = static_cast<unsigned char>(in[at]), b = static_cast<unsigned char>(in[at + 1]);
        // The bytes 3D D8 give 0xD83D in little-endian order and 0x3DD8 in big-endian order.
        return little_endian ? (a | (b << 8)) : ((a << 8) | b);
    };
    // Written as i + 1 so that unit can read both bytes, and so that an empty body does not make
    // the size wrap below zero.
    while (i + 1 < in.size()) {
        std::uint32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < in.size()) {
                std::uint32_t low = unit(i);
                // The second unit is consumed only when it completes the pair. Otherwise it is
                // decoded in its own right next turn: D800 0041 gives U+FFFD and then "A".
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    i += 2;
                    // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                    continue;
                }
            }
            out += kReplacement;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            out += kReplacement;
        } else {
            append_utf8(out, u);
        }
    }
    if (i < in.size()) out += kReplacement;  // an odd byte at the end
    return out;
}

// Converts through a fixed buffer, round by round, and carries on after bad bytes. The encoding
// must be one that iconv_name has a name for.
std::string decode_with_iconv(std::string_view in, Encoding encoding) {
    iconv_t cd = iconv_open("UTF-8", iconv_name(encoding));
    if (cd == reinterpret_cast<iconv_t>(-1)) return decode_utf8(in);  // not expected with glibc
    std::string out;
    out.reserve(in.size() * 2);
    // iconv takes a non-const pointer for its input but only reads the bytes; it advances src and
    // lowers src_left itself.
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char buffer[4096];
    while (src_left > 0) {
        char* dst = buffer;
        std::size_t dst_left = sizeof buffer;
        std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
        // Appended before the result is examined, because iconv may have converted part of the
        // input before it stopped with an error.
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (r != static_cast<std::size_t>(-1)) continue;
        // The buffer is full, not the input bad: the next round starts with an empty buffer where
        // src now stands.
        if (errno == E2BIG) continue;
        if (errno == EILSEQ) {
            // On EILSEQ src points at the start of the invalid sequence, so this is the byte to
            // replace. For windows-1252, 0x81 becomes U+0081 rather than U+FFFD.
            unsigned char bad = static_cast<unsigned char>(*src);
            // The standard's windows-1252 maps its five unassigned bytes to the C1 controls.
            if (encoding == Encoding::Windows1252) append_utf8(out, bad);
            else out += kReplacement;
            // Steps over one byte only, so that a valid character right after it is not lost;
            // without the step the same error would come back forever.
            ++src;
            --src_left;
            continue;
        }
        // EINVAL: a sequence cut off at the end.
        out += kReplacement;
        // Nothing after a cut-off sequence can complete it, so the loop ends with that one
        // replacement character.
        break;
    }
    // Flush a stateful decoder (ISO-2022-JP).
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    // With null input iconv returns to its initial state and may write out something it had held
    // back, which is why the buffer is appended once more.
    iconv(cd, nullptr, nullptr, &dst, &dst_left);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    iconv_close(cd);
    return out;
}

}  // namespace

std::string decode_body_text(const std::optional<std::string>& content_type, std::string_view body) {
    // UTF-8 stays in force without a content type, without a usable charset parameter, and for a
    // label the table does not know.
    Encoding encoding = Encoding::Utf8;
    if (content_type)
        if (auto charset = charset_of(*content_type))
            encoding = encoding_for_label(*charset).value_or(Encoding::Utf8);

    auto starts = [&](std::initializer_list<unsigned char> bom) {
        // Keeps std::equal, which is given no end for the body, from reading past a body shorter
        // than the mark.
        if (body.size() < bom.size()) return false;
        // The cast matters where char is signed: the body's 0xEF would otherwise compare as -17
        // and never match.
        return std::equal(bom.begin(), bom.end(), body.begin(),
                          [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
    };
    // A byte order mark outranks the declared charset and is cut off: a body starting EF BB BF is
    // read as UTF-8 even under "charset=euc-kr".
    if (starts({0xEF, 0xBB, 0xBF})) return decode_utf8(body.substr(3));
    if (starts({0xFF, 0xFE})) return decode_utf16(body.substr(2), true);
    if (starts({0xFE, 0xFF})) return decode_utf16(body.substr(2), false);

    switch (encoding) {
        case Encoding::Utf8: return decode_utf8(body);
        case Encoding::Utf16LE: return decode_utf16(body, true);
        case Encoding::Utf16BE: return decode_utf16(body, false);
        // The standard maps some legacy encodings here instead of decoding them. A non-empty body
        // of any length becomes a single U+FFFD, so none of its bytes show up as text.
        case Encoding::Replacement: return body.empty() ? std::string() : std::string(kReplacement);
        case Encoding::UserDefined: {
            std::string out;
            for (char c : body) {
                auto b = static_cast<unsigned char>(c);
                // ASCII stays as it is; the upper half moves into the private use area, 0x80 to
                // U+F780 and 0xFF to U+F7FF, so each original byte can be told from the text.
                append_utf8(out, b < 0x80 ? b : 0xF780 + (b - 0x80));
            }
            return out;
        }
        // The encodings left at this point, Windows1252 among them, all have a name in iconv_name.
        default: return decode_with_iconv(body, encoding);
    }
}

}  // namespace qorvel::cloud
