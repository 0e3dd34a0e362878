// The capture commands: the area behind the calling window's viewer, the first monitor, and the
// viewer snapshot that the page sends.
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "capture/capture_files.hpp"
#include "capture/commands.hpp"
#include "capture/diagnostics.hpp"
#include "capture/geometry.hpp"
#include "capture/layout_state.hpp"
#include "common/base64.hpp"
#include "common/image.hpp"
#include "platform/app.hpp"
#include "platform/x11/x11_desktop.hpp"

namespace qorvel::capture {
namespace {

constexpr const char* kNoMonitor = "모니터를 찾을 수 없습니다";

// The monitor's rectangle travels with its pixels because the window capture needs both to turn a
// desktop area into a crop of the image.
struct Grabbed {
    Rect monitor;
    Image image;
};

// Lists the monitors, lets `choose` pick one from the non-empty list, and grabs it.
Result<Grabbed> grab_monitor(const std::function<const Rect*(std::span<const Rect>)>& choose) {
    // QV_TRY returns the error to the caller at once, so the steps below run only with a working
    // connection and a monitor list.
    QV_TRY(auto conn, platform::x11::PooledConnection::acquire());
    QV_TRY(const std::vector<Rect> monitors, conn->monitors());
    if (monitors.empty()) return err(kNoMonitor);
    // The chosen pointer refers into the local list, so the rectangle is copied out here. `choose`
    // must not return null; the check above guarantees it a non-empty list.
    Grabbed out{*choose(monitors), {}};
    QV_TRY_STATUS(conn->grab(out.monitor, out.image));
    return out;
}

Result<Grabbed> grab_first_monitor() {
    return grab_monitor([](std::span<const Rect> m) { return &m.front(); });
}

// The timestamp has a resolution of one second, so two captures in the same second get the same
// path; write_new_file then numbers the second one.
std::string capture_path(std::string_view dir, std::string_view prefix) {
    return capture_file_path(dir, prefix, capture_timestamp(std::time(nullptr)));
}

// Only a view: the vector must outlive it and must not be resized meanwhile.
std::string_view as_chars(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// Works out the viewer area from the window's geometry, grabs the monitor, crops, encodes, and
// answers with Base64. Saving a copy on disk is a side effect that cannot fail the command.
Result<JsonText> capture_window_to_b64_command(CommandArgs& args, CaptureContext& ctx) {
    QV_TRY(const auto save_dir, args.optional_string("saveDir"));
    QV_TRY(const auto left_inset, args.optional_number("leftInset"));
    QV_TRY(const auto skip_save, args.optional_boolean("skipSave"));
    if (!ctx.window) return err("the calling window is not available");

    QV_TRY(const platform::Position pos, ctx.window->outer_position());
    QV_TRY(const platform::Size size, ctx.window->outer_size());
    // Position and size are indispensable and end the command on failure, but an unreadable scale
    // falls back to 1.0.
    const Result<double> scale_read = ctx.window->scale_factor();
    const double scale = scale_read.ok() ? *scale_read : 1.0;
    const Rect window{pos.x, pos.y, size.width, size.height};

    // Stays 0 when there is no layout state or when inspecting it yields no value, so the capture
    // goes on as if there were no sidebar.
    double sidebar = 0.0;
    if (ctx.layout) {
        if (auto width = ctx.layout->inspect([](const LayoutState& s) { return s.sidebar_width; }))
            sidebar = *width;
    }

    const CaptureArea area = capture_area(window, scale, sidebar, left_inset.value_or(0.0));
    // Checked before the grab, so an impossible area costs no screen copy. A sidebar too wide for
    // the window ends here.
    if (area.width <= 0 || area.height <= 0)
        return err("메인 영역 크기가 0입니다 (사이드바 폭이 너무 큼?)");

    QV_TRY(const Grabbed grabbed, grab_monitor([&](std::span<const Rect> m) {
               return monitor_for_window(m, window);
           }));
    // The area is in desktop coordinates and the crop in image pixels, hence both the monitor's
    // rectangle and the size of the grabbed image are passed. An empty crop means that the area
    // misses the monitor.
    const Crop crop_rect = capture_crop(area, grabbed.monitor, grabbed.image.width, grabbed.image.height);
    if (crop_rect.width == 0 || crop_rect.height == 0) return err("메인 영역이 모니터 밖에 있습니다");

    // The view borrows the pixels of `grabbed`, which therefore has to stay alive until the PNG is
    // encoded.
    const ImageView part = crop(grabbed.image.view(), crop_rect.x, crop_rect.y, crop_rect.width,
                                crop_rect.height);
    QV_TRY(const std::vector<uint8_t> png, encode_png(part, PngSpeed::Fast));
    std::string b64 = base64_encode(png);

    // A missing skipSave counts as false, so the file is written unless the page explicitly passes
    // true.
    if (!(skip_save && *skip_save)) {
        auto written = write_new_file(capture_path(chosen_dir(save_dir), kCapturePrefix), as_chars(png));
        if (written.ok())
            print_line("[CaptureWindow] saved: " + *written + " (" + std::to_string(png.size() / 1024) +
                       "KB, " + std::to_string(crop_rect.width) + "x" + std::to_string(crop_rect.height) + ")");
        else
            print_line("[CaptureWindow] 저장 실패 (계속 진행): " + written.error());
    }
    return JsonText::string(b64);
}

// Takes the whole first monitor, wherever the calling window is. There is no skipSave here: a save
// is tried on every successful capture, and its failure is only printed, since the answer is the
// Base64 text.
Result<JsonText> capture_screen_to_b64_command(CommandArgs& args, CaptureContext&) {
    QV_TRY(const auto save_dir, args.optional_string("saveDir"));
    QV_TRY(const Grabbed grabbed, grab_first_monitor());
    QV_TRY(const std::vector<uint8_t> png, encode_png(grabbed.image.view(), PngSpeed::Fast));
    std::string b64 = base64_encode(png);

    auto written = write_new_file(capture_path(chosen_dir(save_dir), kCapturePrefix), as_chars(png));
    if (written.ok())
        print_line("[Capture] saved: " + *written);
    else
        print_line("[Capture] 저장 실패 (계속 진행): " + written.error());
    print_line("[Capture] PNG " + std::to_string(png.size() / 1024) + "KB → base64");
    return JsonText::string(b64);
}

// The answer is the path of the file, so unlike in the Base64 commands a failed write is an error
// for the caller.
Result<JsonText> capture_screen_to_file_command(CommandArgs& args, CaptureContext&) {
    QV_TRY(const auto save_dir, args.optional_string("saveDir"));
    QV_TRY(const Grabbed grabbed, grab_first_monitor());
    // Any saveDir given counts here, the empty text included.
    const std::string dir = save_dir ? *save_dir : default_save_dir();
    auto png = encode_png(grabbed.image.view(), PngSpeed::Fast);
    if (!png.ok()) return err("저장 실패: " + png.error());
    // An empty saveDir goes through as it is and yields a path directly under the root, where
    // chosen_dir would have fallen back to the default folder.
    auto written = write_new_file(capture_path(dir, kCapturePrefix), as_chars(*png));
    if (!written.ok()) return err("저장 실패: " + written.error());
    print_line("[Capture] saved: " + *written);
    // Returns the name actually written, which can carry a number such as _2 that the requested
    // path did not have.
    return JsonText::string(*written);
}

// Both arguments are read before any decoding. The decoded bytes are stored unchanged, without a
// pass through the image codec, under the viewer prefix.
Result<JsonText> save_image_b64_command(CommandArgs& args, CaptureContext&) {
    QV_TRY(const std::string image_b64, args.take_string("imageB64"));
    QV_TRY(const auto save_dir, args.optional_string("saveDir"));
    auto bytes = base64_decode(image_b64);
    if (!bytes.ok()) return err("base64 디코딩 실패: " + bytes.error());
    auto written = write_new_file(capture_path(chosen_dir(save_dir), kViewerPrefix), as_chars(*bytes));
    if (!written.ok()) return err("저장 실패: " + written.error());
    print_line("[ViewerCapture] saved: " + *written);
    return JsonText::string(*written);
}

}  // namespace qorvel::capture
