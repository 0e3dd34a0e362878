// The document-translation commands: a whole page image, its text boxes only, the text lines of
// a PDF page, and several regions of a page image at once.
#include "translate/commands.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cloud/proxy_client.hpp"
#include "cloud/record_io.hpp"
#include "common/base64.hpp"
#include "common/image.hpp"
#include "common/text.hpp"
#include "translate/payload.hpp"
#include "translate/regions.hpp"

namespace qorvel::translate {
namespace {

using Clock = std::chrono::steady_clock;

// Builds the element reader that args.records needs. T appears in no parameter, so the caller has
// to name it, as in reader<cloud::RegionInput>(). The lambda captures nothing and can therefore
// outlive this call.
template <class T>
std::function<Result<T>(const nlohmann::json&)> reader() {
    return [](const nlohmann::json& value) { return cloud::read_value<T>(value); };
}

// Shared by the four commands, whose success value is the text cloud::write_json gives for their
// result record.
template <class T>
JsonText written(const T& record) {
    return JsonText{cloud::write_json(record)};
}

}  // namespace

// The image is decoded here only to reject a bad one before any request and to learn its size.
// What goes to the cloud is the Base64 text exactly as it was received.
Result<JsonText> translate_image_b64_command(CommandArgs& args, cloud::Session& session) {
    QV_TRY(std::string image_b64, args.take_string("imageB64"));
    QV_TRY(std::string target_lang, args.string("targetLang"));

    QV_TRY(auto bytes, decode_payload(image_b64));
    QV_TRY(ImageSize size, check_image(bytes));
    bytes = {};
    print_line("[Translate] " + std::to_string(size.width) + "x" + std::to_string(size.height) +
               " 이미지, target_lang=" + target_lang);
    const auto start = Clock::now();

    const cloud::Token token = session.token();
    QV_TRY(cloud::CloudResponse answer,
           cloud::proxy_translate_image(session, token, std::move(image_b64), target_lang, false));
    // The patches are counted here because the next statement moves them out of the answer.
    print_line("[Translate] " + std::to_string(answer.patches.size()) + " patches in " +
               std::to_string(elapsed_ms(start)) + "ms");
    // Width and height come from the local measurement above, not from the cloud's answer.
    cloud::ImageTranslateResult result{std::move(answer.patches), size.width, size.height,
                                       std::move(answer.stats), std::move(answer.warning)};
    return written(result);
}

// Takes the same path as translate_image_b64_command, with the local check first, but needs no
// target language and returns boxes in place of patches.
Result<JsonText> detect_boxes_only_command(CommandArgs& args, cloud::Session& session) {
    QV_TRY(std::string image_b64, args.take_string("imageB64"));

    QV_TRY(auto bytes, decode_payload(image_b64));
    QV_TRY(ImageSize size, check_image(bytes));
    bytes = {};

    const cloud::Token token = session.token();
    QV_TRY(cloud::DetectResponse answer, cloud::proxy_detect_boxes(session, token, std::move(image_b64)));
    cloud::DetectBoxesResult result{std::move(answer.boxes), size.width, size.height, std::move(answer.stats)};
    return written(result);
}

Result<JsonText> pdf_text_translate_command(CommandArgs& args, cloud::Session& session) {
    QV_TRY(auto items, args.records<cloud::PdfTextTranslateInput>("items", reader<cloud::PdfTextTranslateInput>()));
    QV_TRY(std::string target_lang, args.string("targetLang"));

    // The item count is logged now because the items are moved into the request below.
    print_line("[PdfTextTranslate] items=" + std::to_string(items.size()) + ", target=" + target_lang);
    const auto start = Clock::now();

    const cloud::Token token = session.token();
    QV_TRY(cloud::CloudResponse answer,
           cloud::proxy_translate_pdf_text(session, token, target_lang, std::move(items)));
    print_line("[PdfTextTranslate] " + std::to_string(answer.patches.size()) + " patches in " +
               std::to_string(elapsed_ms(start)) + "ms");
    // The two zeros fill the places where translate_image_b64_command puts the image's width and
    // height. No image is measured here, so they say nothing about the page size.
    cloud::ImageTranslateResult result{std::move(answer.patches), 0, 0, std::move(answer.stats),
                                       std::move(answer.warning)};
    return written(result);
}

// Cuts the regions out of one decoded image, sends the crops together and merges the outcomes.
// Problems with the arguments, the image, the total size or the PNG encoding fail the whole
// command; a region that fails in the cloud is only reported inside the result.
Result<JsonText> translate_image_regions_command(CommandArgs& args, cloud::Session& session) {
    QV_TRY(std::string image_b64, args.take_string("imageB64"));
    QV_TRY(auto regions, args.records<cloud::RegionInput>("regions", reader<cloud::RegionInput>()));
    QV_TRY(std::string target_lang, args.string("targetLang"));

    // One copy of the token for every region of this call.
    const cloud::Token token = session.token();
    // An empty list is refused before the costly decoding, but after the arguments are read, so a
    // bad argument is reported first.
    if (regions.empty()) return err("선택된 영역이 없습니다");

    QV_TRY(auto bytes, decode_payload(image_b64));
    image_b64 = {};
    // The pixels themselves are needed for cropping, so this calls load_image where the whole-page
    // commands call check_image.
    QV_TRY(Image image, load_image(bytes));
    bytes = {};
    print_line("[PartialRetrans] 전체 이미지 " + std::to_string(image.width) + "x" + std::to_string(image.height) +
               ", regions=" + std::to_string(regions.size()));

    // Every crop is made before the first request goes out, so together they are held to the
    // decoding memory limit, counted as RGBA pixels before any is made.
    std::vector<CropRect> rects;
    rects.reserve(regions.size());
    std::uint64_t crop_bytes = 0;
    for (const auto& region : regions) {
        // One rectangle is kept per region, even an empty one, so that rects[i] belongs to
        // regions[i] in the loop below.
        rects.push_back(clamp_region(region, image.width, image.height));
        // The width is widened to 64 bits before multiplying: a 40000x40000 crop needs
        // 6,400,000,000 bytes, which would wrap in 32 bits. Overlapping regions count in full each
        // time, since each gets its own crop.
        crop_bytes += std::uint64_t{rects.back().w} * rects.back().h * 4;
    }
    if (crop_bytes > kImageDecodeLimit)
        return err("선택된 영역이 너무 큽니다: 잘라낸 영역의 합계 " + std::to_string(crop_bytes) + " bytes가 한도 " +
                   std::to_string(kImageDecodeLimit) + " bytes를 넘습니다");

    std::vector<cloud::RegionJob> calls;
    calls.reserve(regions.size());
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const CropRect& rect = rects[i];
        // A skipped region gets no job, so it adds nothing to the calls sent below.
        if (rect.w == 0 || rect.h == 0) {
            print_line("[PartialRetrans] region " + std::to_string(i) + " 건너뜀 (영역 크기 0)");
            continue;
        }
        auto png = encode_png(crop(image.view(), rect.x0, rect.y0, rect.w, rect.h));
        if (!png.ok()) return err("region " + std::to_string(i) + " 인코딩 실패: " + png.error());
        // The job carries the region's place in the request, not its place in `calls`. If region 1
        // is skipped, the jobs carry 0 and 2, and later messages still name the region the caller
        // meant.
        calls.push_back({regions[i], i, base64_encode(*png)});
    }
    // The crops now exist as Base64 PNG text in `calls`, so nothing below needs the full image.
    image = {};

    const auto start = Clock::now();
    auto outcomes = cloud::translate_regions_together(session, token, std::move(calls), target_lang);
    const std::uint64_t elapsed = elapsed_ms(start);

    // The merge prints nothing itself and hands back the failure lines for printing here. Even
    // when every region fails, the command returns a result record with the failures counted, not
    // an error.
    MergedRegions merged = merge_region_outcomes(std::move(outcomes));
    for (const auto& line : merged.failure_lines) print_line(line);
    const auto& result = merged.result;
    print_line("[PartialRetrans] " + std::to_string(elapsed) + "ms, 성공 " + std::to_string(result.succeeded) +
               ", 실패 " + std::to_string(result.failed) + ", patches " + std::to_string(result.patches.size()));
    return written(result);
}

}  // namespace qorvel::translate
