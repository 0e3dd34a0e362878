// Status texts, refusal-body decoding and the cut by Unicode scalar values.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cloud/http_text.hpp"

namespace qorvel::cloud {
namespace {

// Expects the number, one blank and the phrase. The rows for 299 and 599 show that a code without
// a standard phrase still gets a text, with a placeholder in its place.
TEST(StatusText, CodeBlankAndStandardPhrase) {
    const std::pair<long, std::string> cases[] = {
        {200, "200 OK"},
        {401, "401 Unauthorized"},
        {429, "429 Too Many Requests"},
        {500, "500 Internal Server Error"},
        {503, "503 Service Unavailable"},
        {599, "599 <unknown status code>"},
        {299, "299 <unknown status code>"},
        {100, "100 Continue"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(status_text(code), text);
}

// Each row pairs a Content-Type and raw bytes with the UTF-8 text expected. A byte order mark wins
// over the charset label and does not appear in the result.
TEST(BodyText, DecodedByCharsetWithByteOrderMarkOverriding) {
    struct Case {
        const char* name;
        // nullopt stands for a response without the header, which differs from a header that
        // cannot be parsed.
        std::optional<std::string> content_type;
        // Rows with zero bytes pass an explicit length, since a plain literal would end at the
        // first zero.
        std::string bytes;
        std::string text;
    };
    // The number of U+FFFD matters. In the invalid UTF-8 row, E0 80 gives two, because 80 cannot
    // follow E0, while the cut-off but valid start E2 82 gives one. In the surrogate row four of
    // the five bytes form the pair and the odd fifth gives one. Literals such as "\xFF" "b" are
    // split because a hex escape would otherwise swallow the b.
    const Case cases[] = {
        {"no header", std::nullopt, "plain", "plain"},
        {"no charset means UTF-8", "application/json", "\xED\x95\x9C", "한"},
        {"EUC-KR", "text/plain; charset=euc-kr", "\xBF\xC0\xB7\xF9", "오류"},
        {"EUC-KR label in capitals, quoted", "text/plain;charset=\"EUC-KR\"", "\xBF\xC0\xB7\xF9", "오류"},
        {"EUC-KR holds the Windows 949 extension", "text/plain; charset=ks_c_5601-1987", "\x81\x41", "갂"},
        {"Shift_JIS", "text/html; charset=Shift_JIS", "\x83\x47\x83\x89\x81\x5B", "エラー"},
        {"GBK", "text/plain; charset=gb2312", "\xD6\xD0", "中"},
        {"Big5", "text/plain; charset=big5", "\xA4\xA4", "中"},
        {"latin1 is windows-1252", "text/plain; charset=iso-8859-1", "\xE9\x80\x81", "é€\xC2\x81"},
        {"windows-1251", "text/plain; charset=windows-1251", "\xCF\xF0\xE8", "При"},
        {"unknown label means UTF-8", "text/plain; charset=klingon", "\xED\x95\x9C", "한"},
        {"not a media type means UTF-8", "charset=euc-kr", "\xBF\xC0", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"non-ASCII header means UTF-8", "text/plain; charset=euc-kr; x=\xC3\xA9", "\xBF\xC0", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"UTF-8 mark overrides the label", "text/plain; charset=euc-kr", "\xEF\xBB\xBF\xED\x95\x9C", "한"},
        {"UTF-16LE mark overrides the label", "text/plain; charset=euc-kr", std::string("\xFF\xFE\x5C\xD5\x41\x00", 6), "한A"},
        {"UTF-16BE mark", std::nullopt, std::string("\xFE\xFF\xD5\x5C\x00\x41", 6), "한A"},
        {"UTF-16LE label, surrogate pair and odd byte", "text/plain; charset=utf-16",
         std::string("\x3D\xD8\x00\xDE\x41", 5), "😀\xEF\xBF\xBD"},
        {"invalid UTF-8 becomes U+FFFD", std::nullopt, "a\xFF" "b\xE0\x80" "c\xE2\x82",
         "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD" "c\xEF\xBF\xBD"},
        {"replacement encoding", "text/plain; charset=iso-2022-kr", "anything", "\xEF\xBF\xBD"},
        {"invalid EUC-KR bytes", "text/plain; charset=euc-kr", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"empty body", "text/plain; charset=utf-16le", "", ""},
    };
    // The row's name is printed on a mismatch, as all rows share this one assertion.
    for (const auto& c : cases) EXPECT_EQ(decode_body_text(c.content_type, c.bytes), c.text) << c.name;
}

}  // namespace
}  // namespace qorvel::cloud
