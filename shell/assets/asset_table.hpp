#pragma once
// The embedded front end: every file of the build stored as a Brotli stream under its path key
// ("/index.html", "/assets/index-1a2b.js"), found through a perfect-hash table made at build time.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <algorithm>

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

// Finds the seeds for a set of distinct keys (hash and displace: buckets of keys, the largest
// first, each given the first seed that puts all its keys into free slots). `slots` receives, for
// each slot, the index of its key or -1. False when no seeds were found.
inline bool build_perfect_hash(const std::vector<std::string>& keys, std::vector<int>& slots,
                               std::vector<uint32_t>& seeds) {
    uint32_t n = uint32_t(keys.size());
    uint32_t slot_count = std::max<uint32_t>(1, n + n / 4);
    uint32_t bucket_count = std::max<uint32_t>(1, (n + 3) / 4);
    std::vector<std::vector<int>> buckets(bucket_count);
    for (int i = 0; i < int(n); ++i) buckets[asset_hash(0, keys[i]) % bucket_count].push_back(i);
    std::vector<uint32_t> order(bucket_count);
    for (uint32_t b = 0; b < bucket_count; ++b) order[b] = b;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return buckets[a].size() > buckets[b].size(); });
    slots.assign(slot_count, -1);
    seeds.assign(bucket_count, 0);
    std::vector<uint32_t> taken;
    for (uint32_t b : order) {
        if (buckets[b].empty()) continue;
        bool placed = false;
        for (uint32_t seed = 1; seed < 10'000'000 && !placed; ++seed) {
            taken.clear();
            bool fits = true;
            for (int i : buckets[b]) {
                uint32_t s = asset_hash(seed, keys[i]) % slot_count;
                if (slots[s] != -1 || std::find(taken.begin(), taken.end(), s) != taken.end()) {
                    fits = false;
                    break;
                }
                taken.push_back(s);
            }
            if (!fits) continue;
            for (size_t k = 0; k < taken.size(); ++k) slots[taken[k]] = buckets[b][k];
            seeds[b] = seed;
            placed = true;
        }
        if (!placed) return false;
    }
    return true;
}

// The program's own table (generated from the front end's build output).
const AssetTable& embedded_asset_table();

}  // namespace qorvel::assets
