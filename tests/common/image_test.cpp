#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <cstdio>

#include <jpeglib.h>

#include "common/image.hpp"

namespace qorvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes fixture(const std::string& name) {
    std::ifstream in(std::string(QORVEL_SOURCE_DIR) + "/tests/common/fixtures/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The fixtures are 5 x 3 images (PNG as palette, interlaced, with a gamma of 1.0 that must not
// change the samples, and 16-bit RGBA) with pixel (x, y) = (40x + 10, 60y + 20, 200 - 30x), opaque.
std::array<int, 4> expected_pixel(int x, int y) { return {40 * x + 10, 60 * y + 20, 200 - 30 * x, 255}; }

std::array<int, 4> pixel_of(const ImageView& v, int x, int y) {
    const std::uint8_t* p = v.pixels + y * v.stride + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

struct Fixture {
    const char* file;
    int tolerance;  // 0 for lossless formats
};
const Fixture kFixtures[] = {
    {"pattern.png", 0}, {"pattern_interlaced.png", 0}, {"pattern_gamma.png", 0}, {"pattern16.png", 0},
    {"pattern.bmp", 0}, {"pattern.gif", 0},
    {"pattern.webp", 0}, {"pattern_animated.webp", 0}, {"pattern.ppm", 0}, {"pattern.jpg", 24},
    {"pattern_progressive.jpg", 24},
};

TEST(Image, DecodesEveryFormatFromItsSignature) {
    for (const auto& f : kFixtures) {
        Bytes bytes = fixture(f.file);
        ASSERT_FALSE(bytes.empty()) << f.file;
        auto image = decode_image(bytes);
        ASSERT_TRUE(image.ok()) << f.file << ": " << image.error();
        ASSERT_EQ(image->width, 5u) << f.file;
        ASSERT_EQ(image->height, 3u) << f.file;
        ASSERT_EQ(image->rgba.size(), 5u * 3 * 4);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                auto got = pixel_of(image->view(), x, y);
                auto want = expected_pixel(x, y);
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(got[c], want[c], f.tolerance) << f.file << " at " << x << "," << y << " channel " << c;
            }
        auto size = measure_image(bytes);
        ASSERT_TRUE(size.ok()) << f.file << ": " << size.error();
        EXPECT_EQ(size->width, 5u);
        EXPECT_EQ(size->height, 3u);
    }
}

TEST(Image, AnimatedWebPGivesItsFirstFrameOnTheCanvas) {
    // With alpha: the frame's ALPH and VP8 chunks (lossy colour, which on a 5 x 3 picture strays
    // further than a JPEG's; the alpha plane is lossless).
    auto translucent = decode_image(fixture("pattern_animated_alpha.webp"));
    ASSERT_TRUE(translucent.ok()) << translucent.error();
    ASSERT_EQ(translucent->width, 5u);
    ASSERT_EQ(translucent->height, 3u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            auto got = pixel_of(translucent->view(), x, y);
            auto want = expected_pixel(x, y);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 40) << x << "," << y << " channel " << c;
            EXPECT_EQ(got[3], 0x80) << x << "," << y;
        }

    // The lossless one on a canvas widened to 9 columns, its first frame moved 2 columns right:
    // the canvas around the frame stays transparent.
    Bytes moved = fixture("pattern_animated.webp");
    const auto anmf = std::search(moved.begin(), moved.end(), std::begin("ANMF"), std::end("ANMF") - 1) - moved.begin();
    ASSERT_LT(static_cast<std::size_t>(anmf) + 24, moved.size());
    moved[24] = 8;         // canvas width - 1 (VP8X)
    moved[anmf + 8] = 1;   // frame x / 2
    auto image = decode_image(moved);
    ASSERT_TRUE(image.ok()) << image.error();
    ASSERT_EQ(image->width, 9u);
    ASSERT_EQ(image->height, 3u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool inside = x >= 2 && x < 7;
            const auto want = inside ? expected_pixel(x - 2, y) : std::array<int, 4>{0, 0, 0, 0};
            EXPECT_EQ(pixel_of(image->view(), x, y), want) << x << "," << y;
        }

    Bytes outside = moved;
    outside[anmf + 8] = 3;  // x 6 + 5 columns > 9
    EXPECT_FALSE(decode_image(outside).ok());
    EXPECT_FALSE(measure_image(outside).ok());
}

TEST(Image, RefusesTruncatedFiles) {
    for (const auto& f : kFixtures) {
        Bytes whole = fixture(f.file);
        // Cut in the pixel data, and just before the last few bytes (a PNG's IEND, a JPEG's end
        // marker, a GIF's trailer).
        for (std::size_t cut : {whole.size() / 2 + 8, whole.size() - 4}) {
            Bytes part(whole.begin(), whole.begin() + cut);
            auto image = decode_image(part);
            EXPECT_FALSE(image.ok()) << f.file << " cut at " << cut;
            auto size = measure_image(part);
            EXPECT_FALSE(size.ok()) << f.file << " cut at " << cut << " (measure)";
            if (!size.ok()) {
                EXPECT_FALSE(size.error().empty());
            }
        }
    }
}

TEST(Image, RefusesATruncatedJpegWhoseThumbnailIsComplete) {
    Bytes jpeg = fixture("pattern.jpg");
    // An APP1 segment holding a whole JPEG (end marker included), as camera files carry.
    Bytes with_thumbnail = {0xFF, 0xD8, 0xFF, 0xE1};
    const std::size_t length = jpeg.size() + 2;
    with_thumbnail.push_back(static_cast<std::uint8_t>(length >> 8));
    with_thumbnail.push_back(static_cast<std::uint8_t>(length));
    with_thumbnail.insert(with_thumbnail.end(), jpeg.begin(), jpeg.end());
    with_thumbnail.insert(with_thumbnail.end(), jpeg.begin() + 2, jpeg.end());
    auto whole = decode_image(with_thumbnail);
    ASSERT_TRUE(whole.ok()) << whole.error();
    EXPECT_EQ(whole->width, 5u);
    Bytes cut(with_thumbnail.begin(), with_thumbnail.end() - 20);
    EXPECT_FALSE(decode_image(cut).ok());
    EXPECT_FALSE(measure_image(cut).ok());
}

TEST(Image, RefusesJpegHuffmanTablesWithTooManySymbols) {
    Bytes jpeg = fixture("pattern.jpg");
    std::size_t dht = 2;
    while (dht + 1 < jpeg.size() && !(jpeg[dht] == 0xFF && jpeg[dht + 1] == 0xC4)) ++dht;
    ASSERT_LT(dht + 21, jpeg.size());
    for (int i = 0; i < 16; ++i) jpeg[dht + 5 + i] = 0xFF;  // 16 x 255 symbols claimed
    auto image = decode_image(jpeg);
    ASSERT_FALSE(image.ok());
    EXPECT_NE(image.error().find("Huffman"), std::string::npos) << image.error();
}

TEST(Image, RefusesCorruptPngData) {
    Bytes bytes = fixture("pattern.png");
    // Flip a byte inside the first IDAT chunk's data: its CRC no longer matches.
    std::string text(bytes.begin(), bytes.end());
    std::size_t idat = text.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    bytes[idat + 6] ^= 0x5A;
    EXPECT_FALSE(decode_image(bytes).ok());
    EXPECT_FALSE(measure_image(bytes).ok());
}

TEST(Image, RefusesUnknownFormats) {
    const std::string inputs[] = {"", "hello, world", std::string("\x00\x00\x01\x00", 4), "<svg></svg>"};
    for (const auto& input : inputs) {
        Bytes bytes(input.begin(), input.end());
        auto image = decode_image(bytes);
        ASSERT_FALSE(image.ok()) << input;
        EXPECT_NE(image.error().find("format"), std::string::npos) << image.error();
        EXPECT_FALSE(measure_image(bytes).ok());
    }
}

void put_be32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
void put_le(Bytes& b, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(i < 4 ? static_cast<std::uint8_t>(v >> (8 * i)) : 0);
}

// A PNG signature and an IHDR chunk (with its correct CRC) claiming width x height, nothing else.
Bytes png_header(std::uint32_t width, std::uint32_t height) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put_be32(b, 13);
    Bytes chunk = {'I', 'H', 'D', 'R'};
    put_be32(chunk, width);
    put_be32(chunk, height);
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : chunk) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    b.insert(b.end(), chunk.begin(), chunk.end());
    put_be32(b, ~crc);
    return b;
}

TEST(Image, RefusesHugeClaimsBeforeDecoding) {
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    put_le(gif, 65535, 2);
    put_le(gif, 65535, 2);
    gif.insert(gif.end(), {0, 0, 0});
    Bytes bmp = {'B', 'M'};
    put_le(bmp, 1000, 4);
    put_le(bmp, 0, 4);
    put_le(bmp, 54, 4);
    put_le(bmp, 40, 4);
    put_le(bmp, 100000, 4);
    put_le(bmp, 100000, 4);
    put_le(bmp, 1, 2);
    put_le(bmp, 32, 2);
    put_le(bmp, 0, 24);
    // Lossless WebP of 16384 x 16384 (the format's largest).
    Bytes webp = {'R', 'I', 'F', 'F'};
    put_le(webp, 4 + 8 + 5, 4);
    webp.insert(webp.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
    put_le(webp, 5, 4);
    webp.push_back(0x2F);
    put_le(webp, (16383u) | (16383u << 14), 4);
    webp.push_back(0);
    Bytes png_over = png_header(100000, 100000);
    Bytes png_just_over = png_header(11586, 11586);  // 4 * 11586^2 is just above 512 MiB
    for (const Bytes* bytes : {&png_over, &png_just_over, &gif, &bmp, &webp}) {
        auto image = decode_image(*bytes);
        ASSERT_FALSE(image.ok());
        EXPECT_NE(image.error().find("limit"), std::string::npos) << image.error();
        auto size = measure_image(*bytes);
        ASSERT_FALSE(size.ok());
        EXPECT_NE(size.error().find("limit"), std::string::npos) << size.error();
    }
    // Under the limit the same header gets as far as the missing pixel data.
    auto small = decode_image(png_header(11585, 11585));
    ASSERT_FALSE(small.ok());
    EXPECT_EQ(small.error().find("limit"), std::string::npos) << small.error();
}

// Address-space limits say nothing under AddressSanitizer: its shadow memory, red zones and
// quarantine of freed blocks count against them. The memory checks run in the ordinary build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif
#define SKIP_MEMORY_CHECK_UNDER_ASAN() \
    if (kAddressSanitizer) GTEST_SKIP() << "address-space limits do not hold under AddressSanitizer"

// Runs `body` in a child process whose address space may grow by at most `headroom` bytes; true
// when the body returned true there (an allocation beyond the headroom ends the child).
bool within_memory(std::size_t headroom, const std::function<bool()>& body) {
    long pages = 0;
    {
        std::ifstream statm("/proc/self/statm");
        statm >> pages;
    }
    const pid_t child = fork();
    if (child == 0) {
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
        rlimit cap{limit, limit};
        if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(2);
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
        }
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Image, TallNarrowPngNeedsLittleMoreThanItsPixels) {
    SKIP_MEMORY_CHECK_UNDER_ASAN();
    // One pixel wide and 8 Mi rows: 32 MiB of RGBA pixels, while a table of row pointers alone
    // would take 64 MiB.
    constexpr std::uint32_t kRows = 8u << 20;
    Image tall{1, kRows, std::vector<std::uint8_t>(std::size_t{kRows} * 4, 0x7F)};
    const auto png = encode_png(tall.view(), PngSpeed::Fast);
    ASSERT_TRUE(png.ok()) << png.error();
    tall = {};
    EXPECT_TRUE(within_memory(48u << 20, [&] {
        auto size = measure_image(*png);
        auto image = decode_image(*png);
        return size.ok() && size->height == kRows && image.ok() && image->height == kRows &&
               image->rgba[std::size_t{kRows} * 4 - 2] == 0x7F;
    }));
}

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A PNM file: its header text, then the samples, each in `sample_bytes` bytes (most significant
// first).
Bytes pnm(const std::string& header, const std::vector<std::uint32_t>& samples, int sample_bytes) {
    Bytes b = bytes_of(header);
    for (std::uint32_t v : samples) {
        if (sample_bytes == 2) b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v));
    }
    return b;
}

TEST(Image, ReadsPnmOfEveryDepthScalingItsSamples) {
    struct Case {
        const char* what;
        Bytes file;
        std::uint32_t width, height;
        std::vector<std::array<int, 4>> pixels;  // in row order
    };
    // 16 pixels of 16-bit RGB: the case that once went through an 8-bit conversion.
    std::vector<std::uint32_t> rgb16;
    std::vector<std::array<int, 4>> rgb16_pixels;
    for (std::uint32_t i = 0; i < 16; ++i) {
        const std::uint32_t r = i * 4369, g = 65535 - i * 4369, b = (i % 2) ? 65535 : 0x0080;
        rgb16.insert(rgb16.end(), {r, g, b});
        rgb16_pixels.push_back({static_cast<int>(i * 17), static_cast<int>(255 - i * 17), (i % 2) ? 255 : 0, 255});
    }
    const Case cases[] = {
        {"P6 16-bit", pnm("P6 4 4 65535\n", rgb16, 2), 4, 4, rgb16_pixels},
        {"P5 16-bit, maximum 1000", pnm("P5\n3 1\n1000\n", {0, 500, 1000}, 2), 3, 1,
         {{0, 0, 0, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}}},
        {"P5 8-bit, maximum 100, a comment", pnm("P5 # grey\n2 1 100\n", {50, 100}, 1), 2, 1,
         {{128, 128, 128, 255}, {255, 255, 255, 255}}},
        {"P6 8-bit, maximum 255", pnm("P6\n1\n2\n255\n", {1, 2, 3, 250, 251, 252}, 1), 1, 2,
         {{1, 2, 3, 255}, {250, 251, 252, 255}}},
        {"P6 maximum 256, two bytes", pnm("P6 1 1 256\n", {256, 128, 0}, 2), 1, 1, {{255, 128, 0, 255}}},
    };
    for (const auto& c : cases) {
        auto image = decode_image(c.file);
        ASSERT_TRUE(image.ok()) << c.what << ": " << image.error();
        ASSERT_EQ(image->width, c.width) << c.what;
        ASSERT_EQ(image->height, c.height) << c.what;
        ASSERT_EQ(image->rgba.size(), std::size_t{c.width} * c.height * 4) << c.what;
        for (std::uint32_t i = 0; i < c.width * c.height; ++i)
            EXPECT_EQ(pixel_of(image->view(), i % c.width, i / c.width), c.pixels[i]) << c.what << " pixel " << i;
        auto size = measure_image(c.file);
        ASSERT_TRUE(size.ok()) << c.what << ": " << size.error();
        EXPECT_EQ(size->width, c.width);
        EXPECT_EQ(size->height, c.height);
        // One sample short: refused, also when only the size is wanted.
        Bytes cut(c.file.begin(), c.file.end() - 1);
        EXPECT_FALSE(decode_image(cut).ok()) << c.what;
        EXPECT_FALSE(measure_image(cut).ok()) << c.what;
    }
}

TEST(Image, RefusesBadPnmHeadersAndSamples) {
    struct Case {
        const char* what;
        Bytes file;
        const char* error_part;
    };
    const Case cases[] = {
        {"width of 32 bits", pnm("P6 4294967295 1 255\n", {0, 0, 0}, 1), "limit"},
        {"height of 32 bits", pnm("P5 1 4294967295 255\n", {0}, 1), "limit"},
        {"width past 32 bits", pnm("P6 99999999999999999999 1 255\n", {0, 0, 0}, 1), "out of range"},
        {"maximum past 32 bits", pnm("P5 1 1 4294967296\n", {0}, 1), "out of range"},
        {"maximum 0", pnm("P5 1 1 0\n", {0}, 1), "maximum"},
        {"maximum 65536", pnm("P5 1 1 65536\n", {0, 0}, 2), "maximum"},
        {"no width", pnm("P5\n", {}, 1), "truncated"},
        {"no separator after the magic", pnm("P51 1 255\n", {0}, 1), "header"},
        {"a letter for the height", pnm("P5 1 x 255\n", {0}, 1), "header"},
        {"no white space before the samples", bytes_of("P5 1 1 255"), "truncated"},
        {"no pixels", pnm("P6 0 3 255\n", {}, 1), "no pixels"},
        {"an 8-bit sample above the maximum", pnm("P5 2 1 100\n", {100, 101}, 1), "maximum value 100"},
        {"a 16-bit sample above the maximum", pnm("P6 1 1 1000\n", {1000, 1001, 0}, 2), "maximum value 1000"},
    };
    for (const auto& c : cases) {
        auto image = decode_image(c.file);
        ASSERT_FALSE(image.ok()) << c.what;
        EXPECT_NE(image.error().find(c.error_part), std::string::npos) << c.what << ": " << image.error();
        auto size = measure_image(c.file);
        ASSERT_FALSE(size.ok()) << c.what;
        EXPECT_EQ(size.error(), image.error()) << c.what;
    }
}

// A JPEG of width x height with a smooth pattern, through libjpeg's encoder.
Bytes encode_jpeg(std::uint32_t width, std::uint32_t height, bool progressive) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;  // 4:4:4
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(std::size_t{width} * 3);
    while (info.next_scanline < height) {
        for (std::uint32_t x = 0; x < width; ++x) {
            row[x * 3] = static_cast<std::uint8_t>(x / 16);
            row[x * 3 + 1] = static_cast<std::uint8_t>(info.next_scanline / 16);
            row[x * 3 + 2] = 128;
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

TEST(Image, JpegDecodingHoldsLittleMoreThanItsResult) {
    SKIP_MEMORY_CHECK_UNDER_ASAN();
    // 2048 x 2048 is 16 MiB of RGBA. A progressive file also keeps all its coefficients until the
    // last scan (2 bytes per sample: 24 MiB here); nothing else may be of that order, not even a
    // second copy of the result.
    for (bool progressive : {false, true}) {
        const Bytes jpeg = encode_jpeg(2048, 2048, progressive);
        const std::size_t headroom = (progressive ? 16u + 24u + 12u : 16u + 12u) << 20;
        EXPECT_TRUE(within_memory(headroom, [&] {
            auto image = decode_image(jpeg);
            if (!image.ok() || image->width != 2048 || image->height != 2048) return false;
            const auto corner = pixel_of(image->view(), 2047, 2047);
            return std::abs(corner[0] - 127) < 8 && std::abs(corner[1] - 127) < 8 && corner[3] == 255;
        })) << (progressive ? "progressive" : "baseline");
        // Measuring keeps one row of the result.
        EXPECT_TRUE(within_memory(headroom - (16u << 20), [&] {
            auto size = measure_image(jpeg);
            return size.ok() && size->width == 2048 && size->height == 2048;
        })) << (progressive ? "progressive" : "baseline") << " (measure)";
    }
}

TEST(Image, RefusesAProgressiveJpegWhoseCoefficientsBreakTheLimit) {
    // A small progressive file whose frame header claims 7500 x 7500: 225 MB of result fits the
    // limit, but with 337 MB of coefficients beside it the decoding would not.
    Bytes jpeg = encode_jpeg(16, 16, true);
    std::size_t sof = 2;
    while (sof + 8 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC2)) ++sof;
    ASSERT_LT(sof + 8, jpeg.size());
    for (std::size_t at : {sof + 5, sof + 7}) {
        jpeg[at] = 7500 >> 8;
        jpeg[at + 1] = 7500 & 0xFF;
    }
    const auto refused = [&] {
        auto image = decode_image(jpeg);
        auto size = measure_image(jpeg);
        return !image.ok() && image.error().find("limit") != std::string::npos && !size.ok() &&
               size.error() == image.error();
    };
    // Refused before the coefficients are taken: well within 64 MiB (checked where limits hold).
    EXPECT_TRUE(kAddressSanitizer ? refused() : within_memory(64u << 20, refused));
}

TEST(Image, CropsAndEncodesPngLosslessly) {
    auto image = decode_image(fixture("pattern.png"));
    ASSERT_TRUE(image.ok()) << image.error();
    ImageView part = crop(image->view(), 1, 1, 3, 2);
    for (PngSpeed speed : {PngSpeed::Small, PngSpeed::Fast}) {
        auto png = encode_png(part, speed);
        ASSERT_TRUE(png.ok()) << png.error();
        auto back = decode_image(*png);
        ASSERT_TRUE(back.ok()) << back.error();
        ASSERT_EQ(back->width, 3u);
        ASSERT_EQ(back->height, 2u);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel_of(back->view(), x, y), expected_pixel(x + 1, y + 1));
    }
}

TEST(Image, KeepsTransparencyThroughPng) {
    Image image{2, 1, {255, 0, 0, 0, 1, 2, 3, 128}};
    auto png = encode_png(image.view());
    ASSERT_TRUE(png.ok());
    auto back = decode_image(*png);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->rgba, image.rgba);
}

TEST(Image, RefusesToEncodeAnEmptyImage) {
    Image empty;
    EXPECT_FALSE(encode_png(empty.view()).ok());
}

}  // namespace
}  // namespace qorvel
