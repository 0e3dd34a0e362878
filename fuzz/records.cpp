// The strict record reader: the first byte picks a record, the rest is the text read as it. A
// record that reads is written back (those that the program writes).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cloud/record_io.hpp"

namespace {

using namespace qorvel::cloud;

template <class T, bool Written = true>
void read_text(std::string_view text) {
    auto record = read_json<T>(text);
    if (!record.ok()) {
        if (record.error().empty()) std::abort();  // a failure always says why
        return;
    }
    if constexpr (Written) (void)write_json(*record);
}

template <class T>
void read_argument(std::string_view text) {
    nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return;
    auto record = read_value<T>(value);
    if (!record.ok() && record.error().empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 16) {
        case 0: read_text<CloudResponse, false>(text); break;
        case 1: read_text<ProxyError, false>(text); break;
        case 2: read_text<DetectResponse, false>(text); break;
        case 3: read_text<TextResponse>(text); break;
        case 4: read_text<SearchResponse>(text); break;
        case 5: read_text<ToolSuggestion>(text); break;
        case 6: read_text<SimilarImageResponse>(text); break;
        case 7: read_text<TextTranslateResponse>(text); break;
        case 8: read_text<CloudPatch>(text); break;
        case 9: read_text<CloudStats>(text); break;
        case 10: read_text<DetectBox>(text); break;
        case 11: read_text<Citation>(text); break;
        case 12: read_text<LensMatch>(text); break;
        case 13: read_argument<PdfTextTranslateInput>(text); break;
        case 14: read_argument<RegionInput>(text); break;
        default: read_argument<SearchRegion>(text); break;
    }
    return 0;
}
