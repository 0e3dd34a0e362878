// The search, similar-image, reasoning, tool-suggestion and text-translation commands: each hands
// its texts to one proxy operation and answers the cloud's record as received.
#include "tools/commands.hpp"

#include <chrono>
#include <functional>
#include <string>

#include "cloud/proxy_client.hpp"
#include "cloud/record_io.hpp"
#include "common/text.hpp"

namespace qorvel::tools {
namespace {

using Clock = std::chrono::steady_clock;

// The commands' shared last step: cloud::write_json turns the record into text and that text is
// wrapped as it stands, so the shape of the output is decided by the record type T alone.
template <class T>
JsonText written(const T& record) {
    return JsonText{cloud::write_json(record)};
}

}  // namespace

// The arguments are all read before the token is copied, so a missing or malformed one ends the
// command without a request. The image text is taken and then moved into the proxy call, because
// it can be large.
Result<JsonText> search_image_b64_command(CommandArgs& args, cloud::Session& session) {
    QV_TRY(std::string image_b64, args.take_string("imageB64"));
    QV_TRY(std::string prompt, args.string("userPrompt"));
    QV_TRY(auto regions, args.records<cloud::SearchRegion>("regions", [](const nlohmann::json& value) {
               return cloud::read_value<cloud::SearchRegion>(value);
           }));
    QV_TRY(auto tier_arg, args.optional_string("modelTier"));
    // Only an absent modelTier becomes "flash"; a string that is present, even an empty one, goes
    // on unchanged.
    std::string tier = tier_arg.value_or("flash");

    // This has to come before the proxy call, which moves the prompt, regions and tier away. The
    // prompt is cut to 40 so that a long one does not flood the log.
    print_line("[Search] tier=" + tier + ", prompt='" + first_scalars(prompt, 40) +
               "', regions=" + std::to_string(regions.size()));
    // The clock starts after the arguments are read, so the logged time covers the token copy and
    // the proxy call, not the parsing. A steady clock keeps it right when the system time is
    // changed.
    const auto start = Clock::now();
    const cloud::Token token = session.token();
    QV_TRY(cloud::SearchResponse answer,
           cloud::proxy_search(session, token, std::move(image_b64), std::move(prompt), std::move(regions),
                               std::move(tier)));
    print_line("[Search] done in " + std::to_string(elapsed_ms(start)) + "ms, citations=" +
               std::to_string(answer.citations.size()) + ", queries=" + std::to_string(answer.search_queries.size()));
    return written(answer);
}

Result<JsonText> similar_image_via_lens_command(CommandArgs& args, cloud::Session& session) {
    QV_TRY(std::string image_b64, args.take_string("imageB64"));
    QV_TRY(std::string keyword, args.string("userKeyword"));

    // The size is that of the Base64 text, not of the image file, and the division rounds down:
    // 3000 characters are logged as 2KB, and anything under 1024 as 0KB.
    print_line("[SimilarImage] keyword='" + first_scalars(keyword, 40) + "', image_size=" +
               std::to_string(image_b64.size() / 1024) + "KB");
    const auto start = Clock::now();
    const cloud::Token token = session.token();
    QV_TRY(cloud::SimilarImageResponse answer,
           cloud::proxy_similar_image(session, token, std::move(image_b64), std::move(keyword)));
    print_line("[SimilarImage] done in " + std::to_string(elapsed_ms(start)) + "ms, matches=" +
               std::to_string(answer.matches.size()));
    return written(answer);
}

Result<JsonText> reason_image_b64_command(CommandArgs& args, cloud::Session& session) {
    QV_TRY(std::string image_b64, args.take_string("imageB64"));
    QV_TRY(std::string prompt, args.string("userPrompt"));
    QV_TRY(auto tier_arg, args.optional_string("modelTier"));
    // The default differs from the search command's: without a modelTier, reasoning asks for
    // "sonnet".
    std::string tier = tier_arg.value_or("sonnet");

    print_line("[Reason] tier=" + tier + ", prompt='" + first_scalars(prompt, 60) +
               "', len(b64)=" + std::to_string(image_b64.size()));
    const auto start = Clock::now();
    const cloud::Token token = session.token();
    QV_TRY(cloud::TextResponse answer,
           cloud::proxy_reason(session, token, std::move(image_b64), std::move(prompt), std::move(tier)));
    print_line("[Reason] done in " + std::to_string(elapsed_ms(start)) + "ms");
    return written(answer);
}

Result<JsonText> suggest_tool_command(CommandArgs& args, cloud::Session& session) {
    QV_TRY(std::string prompt, args.string("userPrompt"));

    // Logged before the prompt is moved into the call below.
    print_line("[Suggest] '" + first_scalars(prompt, 80) + "'");
    const cloud::Token token = session.token();
    QV_TRY(cloud::ToolSuggestion answer, cloud::proxy_suggest_tool(session, token, std::move(prompt)));
    return written(answer);
}

Result<JsonText> translate_text_command(CommandArgs& args, cloud::Session& session) {
    QV_TRY(std::string source_text, args.take_string("sourceText"));
    QV_TRY(std::string target_lang, args.string("targetLang"));
    QV_TRY(auto source_lang, args.optional_string("sourceLang"));

    // The source language stays optional all the way: no default is filled in here, so its absence
    // is passed to the proxy operation.
    const cloud::Token token = session.token();
    QV_TRY(cloud::TextTranslateResponse answer,
           cloud::proxy_translate_text(session, token, std::move(source_text), std::move(target_lang),
                                       std::move(source_lang)));
    return written(answer);
}

}  // namespace qorvel::tools
