/*
 * Turns the path a page asks for into bytes and a content type. serve_asset drives the work:
 * resolve_asset decodes the path and picks a table entry, decompress_asset expands that entry, and
 * content_type_for labels it. Nothing is kept between calls, so a repeated request is decompressed
 * again.
 */
#include "shell/app/asset_server.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cctype>

namespace qorvel::shell {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percent_decode(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '%') {
            // Both digits must be there: for "%4" the size is 2 and i + 2 is 2, so it is refused
            // before path[i + 2] reads past the end.
            if (i + 2 >= path.size()) return std::nullopt;
            int hi = hex_value(path[i + 1]), lo = hex_value(path[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = char(hi * 16 + lo);
            i += 2;
        }
        // Tested after decoding, so a literal NUL and "%00" are both refused.
        if (c == '\0') return std::nullopt;
        out += c;
    }
    return out;
}

}  // namespace

std::string content_type_for(std::string_view path) {
    // Only the last segment is searched for a dot, so "/v1.2/readme" has no extension, while
    // "/app.min.JS" gives "js".
    auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    std::string ext = lower(name.substr(dot + 1));
    struct Type {
        std::string_view ext, type;
    };
    static constexpr Type kTypes[] = {
        {"html", "text/html"},        {"htm", "text/html"},          {"js", "text/javascript"},
        {"mjs", "text/javascript"},   {"cjs", "text/javascript"},    {"css", "text/css"},
        {"json", "application/json"}, {"map", "application/json"},   {"wasm", "application/wasm"},
        {"svg", "image/svg+xml"},     {"png", "image/png"},          {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},       {"gif", "image/gif"},          {"webp", "image/webp"},
        {"avif", "image/avif"},       {"ico", "image/vnd.microsoft.icon"}, {"bmp", "image/bmp"},
        {"woff", "font/woff"},        {"woff2", "font/woff2"},       {"ttf", "font/ttf"},
        {"otf", "font/otf"},          {"txt", "text/plain"},         {"xml", "application/xml"},
        {"pdf", "application/pdf"},   {"webmanifest", "application/manifest+json"},
    };
    for (const auto& t : kTypes)
        if (t.ext == ext) return std::string(t.type);
    return "application/octet-stream";
}

const assets::EmbeddedAsset* resolve_asset(const assets::AssetTable& table, std::string_view request_path) {
    auto shell = [&] { return assets::find_asset(table, "/index.html"); };
    auto decoded = percent_decode(request_path);
    if (!decoded) return shell();
    std::string path = *decoded;
    if (path.empty() || path == "/") return shell();
    if (path.front() != '/') path.insert(path.begin(), '/');
    if (auto* hit = assets::find_asset(table, path)) return hit;
    if (auto* hit = assets::find_asset(table, path + ".html")) return hit;
    // Without its trailing slash, "/docs/" becomes "/docs/index.html" and not "/docs//index.html".
    // The path cannot be empty here, so back() is valid.
    std::string dir = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    if (auto* hit = assets::find_asset(table, dir + "/index.html")) return hit;
    return shell();
}

std::optional<std::string> decompress_asset(const assets::AssetTable& table, const assets::EmbeddedAsset& asset) {
    std::string out(asset.plain_size, '\0');
    // Goes in as the room in the buffer and comes back as the bytes written. A stream longer than
    // plain_size fails in the decoder; a shorter one is caught by the size comparison.
    size_t size = out.size();
    if (asset.plain_size == 0) return out;
    auto result = BrotliDecoderDecompress(asset.stored_size, table.blob + asset.offset, &size,
                                          reinterpret_cast<uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.plain_size) return std::nullopt;
    return out;
}

std::optional<platform::gtk::Asset> serve_asset(const assets::AssetTable& table, std::string_view request_path) {
    const assets::EmbeddedAsset* asset = resolve_asset(table, request_path);
    if (!asset) return std::nullopt;
    auto body = decompress_asset(table, *asset);
    if (!body) return std::nullopt;
    // The type comes from the path of the asset found, not from the request: "/about" answered by
    // "/about.html" is text/html, and so is a missing "/x.png" answered by the page shell.
    return platform::gtk::Asset{std::move(*body), content_type_for(asset->path)};
}

}  // namespace qorvel::shell
