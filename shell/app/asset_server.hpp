#pragma once
// Serving the embedded assets to the pages: lookup with the page shell's fallbacks, Brotli
// decompression on each request and the content type by extension.
#include <optional>
#include <string>
#include <string_view>

#include "platform/gtk/desktop.hpp"
#include "shell/assets/asset_table.hpp"

namespace qorvel::shell {

// The content type for a path, by its extension ("application/octet-stream" when unknown).
std::string content_type_for(std::string_view path);

// The key an asset request resolves to: "/" is "/index.html"; a path without an asset tries
// path + ".html", path + "/index.html", then "/index.html". Percent escapes are decoded first;
// a path that does not decode cleanly (bad escape, NUL byte) goes straight to the page shell.
const assets::EmbeddedAsset* resolve_asset(const assets::AssetTable& table, std::string_view request_path);

// The decompressed bytes of an asset; nullopt when the stream is damaged.
std::optional<std::string> decompress_asset(const assets::AssetTable& table, const assets::EmbeddedAsset& asset);

// Lookup, decompression and content type together; nullopt when nothing can be served.
std::optional<platform::gtk::Asset> serve_asset(const assets::AssetTable& table, std::string_view request_path);

}  // namespace qorvel::shell
