#pragma once
// The embedded front end: every file of the build stored as a Brotli stream under its path key
// ("/index.html", "/assets/index-1a2b.js"), found through a perfect-hash table made at build time.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorvel::assets {

struct EmbeddedAsset {
    std::string_view path;    // empty for a free slot
    uint32_t offset = 0;      // into the blob
    uint32_t stored_size = 0; // Brotli bytes
    uint32_t plain_size = 0;
};

// Two-level perfect hash: the key's bucket picks a seed, the seed picks the slot.
struct AssetTable {
    const EmbeddedAsset* slots = nullptr;
    uint32_t slot_count = 0;
    const uint32_t* seeds = nullptr;
    uint32_t bucket_count = 0;
    const unsigned char* blob = nullptr;
};

// The hash both the table maker and the lookup use (FNV-1a with a seed, then a final mix).
constexpr uint32_t asset_hash(uint32_t seed, std::string_view key) {
    uint32_t h = 2166136261u ^ (seed * 0x9e3779b9u);
    for (char c : key) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// The stored asset under exactly this key, or null.
inline const EmbeddedAsset* find_asset(const AssetTable& table, std::string_view key) {
    if (table.slot_count == 0 || table.bucket_count == 0) return nullptr;
    uint32_t bucket = asset_hash(0, key) % table.bucket_count;
    uint32_t slot = asset_hash(table.seeds[bucket], key) % table.slot_count;
    const EmbeddedAsset& asset = table.slots[slot];
    return !asset.path.empty() && asset.path == key ? &asset : nullptr;
}

// The program's own table (generated from the front end's build output).
const AssetTable& embedded_asset_table();

}  // namespace qorvel::assets
