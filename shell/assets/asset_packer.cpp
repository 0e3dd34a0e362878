// Build tool: packs every file below a folder into the program's asset table.
//
//   qorvel-asset-packer DIST_DIR OUT_CPP OUT_BLOB
//
// Each file is compressed with Brotli (quality 11, no dictionary) and appended to OUT_BLOB; OUT_CPP
// holds the perfect-hash table over the path keys and pulls the blob in with .incbin.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>

#include "shell/assets/asset_table.hpp"

namespace fs = std::filesystem;
using qorvel::assets::asset_hash;

namespace {

struct Packed {
    std::string key;
    uint32_t offset = 0;
    uint32_t stored = 0;
    uint32_t plain = 0;
};

bool read_file(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

std::string compress(const std::string& plain) {
    size_t size = BrotliEncoderMaxCompressedSize(plain.size());
    if (size == 0) size = plain.size() + 1024;
    std::string out(size, '\0');
    if (!BrotliEncoderCompress(11, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                               reinterpret_cast<const uint8_t*>(plain.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data())))
        return {};
    out.resize(size);
    return out;
}

// A C++ string literal for a key (keys are file paths; escape everything unusual).
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7f || c == '?') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Hash and displace: buckets of keys, the largest first, each given the first seed that puts all
// its keys into free slots.
bool build_table(const std::vector<Packed>& assets, std::vector<int>& slots, std::vector<uint32_t>& seeds) {
    uint32_t n = uint32_t(assets.size());
    uint32_t slot_count = std::max<uint32_t>(1, n + n / 4);
    uint32_t bucket_count = std::max<uint32_t>(1, (n + 3) / 4);
    std::vector<std::vector<int>> buckets(bucket_count);
    for (int i = 0; i < int(n); ++i) buckets[asset_hash(0, assets[i].key) % bucket_count].push_back(i);
    std::vector<uint32_t> order(bucket_count);
    for (uint32_t b = 0; b < bucket_count; ++b) order[b] = b;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return buckets[a].size() > buckets[b].size(); });
    slots.assign(slot_count, -1);
    seeds.assign(bucket_count, 0);
    for (uint32_t b : order) {
        if (buckets[b].empty()) continue;
        bool placed = false;
        for (uint32_t seed = 1; seed < 10'000'000 && !placed; ++seed) {
            std::vector<uint32_t> taken;
            bool fits = true;
            for (int i : buckets[b]) {
                uint32_t s = asset_hash(seed, assets[i].key) % slot_count;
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: qorvel-asset-packer DIST_DIR OUT_CPP OUT_BLOB\n";
        return 2;
    }
    fs::path dist = argv[1];
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dist, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    if (ec || files.empty()) {
        std::cerr << "qorvel-asset-packer: no files in " << dist << "\n";
        return 1;
    }
    std::sort(files.begin(), files.end());

    std::string blob;
    std::vector<Packed> assets;
    for (const auto& file : files) {
        std::string plain;
        if (!read_file(file, plain)) {
            std::cerr << "qorvel-asset-packer: cannot read " << file << "\n";
            return 1;
        }
        std::string stored = compress(plain);
        if (stored.empty() && !plain.empty()) {
            std::cerr << "qorvel-asset-packer: cannot compress " << file << "\n";
            return 1;
        }
        Packed p;
        p.key = "/" + fs::relative(file, dist).generic_string();
        p.offset = uint32_t(blob.size());
        p.stored = uint32_t(stored.size());
        p.plain = uint32_t(plain.size());
        blob += stored;
        assets.push_back(p);
    }

    std::vector<int> slots;
    std::vector<uint32_t> seeds;
    if (!build_table(assets, slots, seeds)) {
        std::cerr << "qorvel-asset-packer: no perfect hash found\n";
        return 1;
    }

    {
        std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
        out.write(blob.data(), std::streamsize(blob.size()));
        if (!out) return 1;
    }
    std::ostringstream cpp;
    cpp << "// Generated by qorvel-asset-packer from " << dist.generic_string() << "; do not edit.\n";
    cpp << "// " << assets.size() << " assets, " << blob.size() << " bytes stored, checksum "
        << asset_hash(7, blob) << ".\n";
    cpp << "#include \"shell/assets/asset_table.hpp\"\n\n";
    cpp << "asm(\".section .rodata\\n.balign 16\\nqorvel_asset_blob:\\n.incbin \\\""
        << fs::absolute(argv[3]).generic_string() << "\\\"\\n.byte 0\\n.previous\\n\");\n";
    cpp << "extern \"C\" const unsigned char qorvel_asset_blob[];\n\n";
    cpp << "namespace qorvel::assets {\nnamespace {\n";
    cpp << "using namespace std::string_view_literals;\n";
    cpp << "constexpr EmbeddedAsset kSlots[] = {\n";
    for (int index : slots) {
        if (index < 0) {
            cpp << "    {},\n";
            continue;
        }
        const Packed& p = assets[index];
        cpp << "    {" << literal(p.key) << "sv, " << p.offset << "u, " << p.stored << "u, " << p.plain << "u},\n";
    }
    cpp << "};\nconstexpr uint32_t kSeeds[] = {";
    for (uint32_t s : seeds) cpp << s << "u, ";
    cpp << "};\n}  // namespace\n\n";
    cpp << "const AssetTable& embedded_asset_table() {\n";
    cpp << "    static const AssetTable table{kSlots, " << slots.size() << "u, kSeeds, " << seeds.size()
        << "u, qorvel_asset_blob};\n    return table;\n}\n\n}  // namespace qorvel::assets\n";
    std::string text = cpp.str();

    std::string old;
    if (read_file(argv[2], old) && old == text) return 0;  // keep the timestamp
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    return out ? 0 : 1;
}
