// The embedded assets: the perfect-hash table, the page shell's fallbacks, Brotli streams and
// content types.
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <set>

#include "shell/app/asset_server.hpp"
#include "shell/assets/asset_table.hpp"

namespace qorvel::shell {
namespace {

// Builds small asset tables in memory and checks how requests are resolved, decompressed and
// typed. Each fixture file is compressed with Brotli, its path goes through the perfect-hash
// builder, and its stream is appended to one blob that the table points into. The tests then ask
// for paths through resolve_asset, or go on to the bytes and content type through serve_asset. The
// fixture owns the storage behind the table, so it has to outlive each lookup. The last test
// leaves the fixtures aside and reads the table built into the program.
std::string brotli(const std::string& plain) {
    // size goes in as the room in the buffer and comes back as the number of bytes written, which
    // is why the string is cut to it afterwards.
    size_t size = BrotliEncoderMaxCompressedSize(plain.size()) + 16;
    std::string out(size, '\0');
    EXPECT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                      reinterpret_cast<const uint8_t*>(plain.data()), &size,
                                      reinterpret_cast<uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

// A table made the way the build makes it, from path -> content.
class FixtureTable {
public:
    explicit FixtureTable(const std::vector<std::pair<std::string, std::string>>& files) {
        std::vector<int> slot_of;
        for (const auto& [path, _] : files) keys_.push_back(path);
        // slot_of comes back with one entry per slot: the index of the key placed there, or a
        // negative number for a slot that stays empty.
        EXPECT_TRUE(assets::build_perfect_hash(keys_, slot_of, seeds_));
        std::vector<assets::EmbeddedAsset> placed(files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            std::string stored = brotli(files[i].second);
            // The offset is the blob's length before this stream is appended, so this line must
            // come before the append. The first file gets offset 0, and the second starts at the
            // first one's stored size.
            placed[i] = {keys_[i], uint32_t(blob_.size()), uint32_t(stored.size()), uint32_t(files[i].second.size())};
            blob_ += stored;
        }
        // The slots have to follow the order the hash chose and not the order of the files. Empty
        // slots are still added, since leaving one out would shift the slots after it.
        for (int index : slot_of) slots_.push_back(index < 0 ? assets::EmbeddedAsset{} : placed[size_t(index)]);
        // The table holds bare pointers into slots_, seeds_ and blob_, so it is filled in last,
        // once none of them grows any more. A copied fixture would still point into the storage of
        // the first.
        table_ = {slots_.data(), uint32_t(slots_.size()), seeds_.data(), uint32_t(seeds_.size()),
                  reinterpret_cast<const unsigned char*>(blob_.data())};
    }
    const assets::AssetTable& table() const { return table_; }
    // Writable so that a test can damage stored bytes. Change bytes in place only: growing the
    // string could move it away from the table's pointer.
    std::string& blob() { return blob_; }

private:
    std::vector<std::string> keys_;
    std::vector<uint32_t> seeds_;
    std::vector<assets::EmbeddedAsset> slots_;
    std::string blob_;
    assets::AssetTable table_;
};

// The set has one path for each rule under test: a root page, a page reachable without its
// extension, a directory with an index, a name with a space and a file with no content.
const std::vector<std::pair<std::string, std::string>> kSite = {
    {"/index.html", "<!doctype html><div id=\"root\"></div>"},
    {"/assets/index-4f2a.js", "export const answer = 42;\n"},
    {"/assets/index-9c1d.css", "body{margin:0}"},
    {"/about.html", "about page"},
    {"/docs/index.html", "docs index"},
    {"/a b.txt", "spaced"},
    {"/empty.json", ""},
};

TEST(AssetLookup, PathsResolveWithThePageShellFallbacks) {
    FixtureTable site(kSite);
    struct Case {
        const char* request;
        const char* key;
    };
    // A request may match a key as it stands, with .html added, or as a directory holding
    // index.html; the rest land on the root page. Thus /about gives /about.html and /docs gives
    // /docs/index.html. Escapes are decoded, so /a%20b.txt finds the name with the space, while
    // broken escapes, a NUL and climbing paths end at the page shell. Case counts, and a missing
    // leading slash is tolerated.
    const Case cases[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/assets/index-4f2a.js", "/assets/index-4f2a.js"},
        {"/about", "/about.html"},
        {"/docs", "/docs/index.html"},
        {"/docs/", "/docs/index.html"},
        {"/settings", "/index.html"},
        {"/assets/missing.js", "/index.html"},
        {"/ASSETS/index-4f2a.js", "/index.html"},
        {"/../index.html", "/index.html"},
        {"/assets/../../etc/passwd", "/index.html"},
        {"/%2e%2e/%2e%2e/etc/passwd", "/index.html"},
        {"/a%20b.txt", "/a b.txt"},
        {"/a b.txt", "/a b.txt"},
        {"/bad%zzescape", "/index.html"},
        {"/cut%2", "/index.html"},
        {"/nul%00.html", "/index.html"},
        {"/\xff\xfe", "/index.html"},
        {"assets/index-9c1d.css", "/assets/index-9c1d.css"},
    };
    for (const auto& c : cases) {
        const assets::EmbeddedAsset* found = resolve_asset(site.table(), c.request);
        ASSERT_NE(found, nullptr) << c.request;
        EXPECT_EQ(found->path, c.key) << c.request;
    }
}

TEST(AssetLookup, ServedBytesAreTheDecompressedFileWithItsType) {
    FixtureTable site(kSite);
    struct Case {
        const char* request;
        const char* body;
        const char* type;
    };
    // The type belongs to the asset that was found: /made/up/path has no extension but is answered
    // as text/html. The empty file must come back as a value with an empty body, not as a missing
    // asset.
    const Case cases[] = {
        {"/", "<!doctype html><div id=\"root\"></div>", "text/html"},
        {"/assets/index-4f2a.js", "export const answer = 42;\n", "text/javascript"},
        {"/assets/index-9c1d.css", "body{margin:0}", "text/css"},
        {"/empty.json", "", "application/json"},
        {"/made/up/path", "<!doctype html><div id=\"root\"></div>", "text/html"},
    };
    for (const auto& c : cases) {
        auto served = serve_asset(site.table(), c.request);
        ASSERT_TRUE(served.has_value()) << c.request;
        EXPECT_EQ(served->body, c.body) << c.request;
        EXPECT_EQ(served->content_type, c.type) << c.request;
    }
}

TEST(AssetLookup, ADamagedStreamIsNotServed) {
    FixtureTable site(kSite);
    const assets::EmbeddedAsset* js = assets::find_asset(site.table(), "/assets/index-4f2a.js");
    ASSERT_NE(js, nullptr);
    // Only this file's range of the blob is overwritten and its length stays the same, so the
    // lookup still succeeds and the failure comes from decompression.
    for (uint32_t i = 0; i < js->stored_size; ++i) site.blob()[js->offset + i] = char(0xA5);
    EXPECT_FALSE(decompress_asset(site.table(), *js).has_value());
    // A found but unreadable asset gives no answer at all; it does not fall back to the page
    // shell.
    EXPECT_FALSE(serve_asset(site.table(), "/assets/index-4f2a.js").has_value());
}

TEST(AssetLookup, WithoutAPageShellUnknownPathsFindNothing) {
    // With no /index.html in the table, the last fallback has nothing to land on, even for the
    // root path.
    FixtureTable site(std::vector<std::pair<std::string, std::string>>{{"/app.js", "x"}});
    EXPECT_EQ(resolve_asset(site.table(), "/nothing"), nullptr);
    EXPECT_FALSE(serve_asset(site.table(), "/").has_value());
}

TEST(AssetTable, ThePerfectHashPlacesEveryKeyAndRejectsOthers) {
    // About the size of a front end with its PDF character maps and fonts.
    std::vector<std::string> keys;
    for (int i = 0; i < 600; ++i) keys.push_back("/assets/cmaps/UniJIS-UCS2-" + std::to_string(i) + ".bcmap");
    std::vector<int> slot_of;
    std::vector<uint32_t> seeds;
    ASSERT_TRUE(assets::build_perfect_hash(keys, slot_of, seeds));
    std::vector<assets::EmbeddedAsset> slots;
    // Only the path is filled in and the blob pointer below is null, because this test looks keys
    // up and never reads content.
    for (int index : slot_of) slots.push_back(index < 0 ? assets::EmbeddedAsset{} : assets::EmbeddedAsset{keys[size_t(index)]});
    assets::AssetTable table{slots.data(), uint32_t(slots.size()), seeds.data(), uint32_t(seeds.size()), nullptr};
    std::set<const assets::EmbeddedAsset*> distinct;
    for (const auto& key : keys) {
        const assets::EmbeddedAsset* found = assets::find_asset(table, key);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(found->path, key);
        distinct.insert(found);
    }
    // Finding each key is not enough: 600 different slot addresses show that no two keys share a
    // slot.
    EXPECT_EQ(distinct.size(), keys.size());
    // A hash can send an unknown key to an occupied slot, so the lookup has to compare the path
    // itself. These keys differ from real ones by one added letter.
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(assets::find_asset(table, "/assets/cmaps/UniJIS-UCS2-" + std::to_string(i) + ".bcmapx"), nullptr);
    // The empty path must not match a slot that was left without a key.
    EXPECT_EQ(assets::find_asset(table, ""), nullptr);
}

TEST(AssetTypes, ContentTypeFollowsTheExtension) {
    // The extension is compared without regard to case, as .JPG shows. A dot in a directory name
    // does not count, so /dir.v2/file is treated like a file with no extension and gets the
    // general binary type.
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html"},
        {"/assets/index-1.js", "text/javascript"},
        {"/assets/pdf.worker-2.mjs", "text/javascript"},
        {"/assets/index-3.css", "text/css"},
        {"/assets/qpdf.wasm", "application/wasm"},
        {"/qorvel.svg", "image/svg+xml"},
        {"/qorvel-logo.png", "image/png"},
        {"/manifest.json", "application/json"},
        {"/photo.JPG", "image/jpeg"},
        {"/fonts/a.woff2", "font/woff2"},
        {"/fonts/a.ttf", "font/ttf"},
        {"/cmaps/Adobe-Japan1-0.bcmap", "application/octet-stream"},
        {"/LICENSE", "application/octet-stream"},
        {"/dir.v2/file", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

TEST(AssetTable, TheProgramCarriesItsPageShell) {
    auto served = serve_asset(assets::embedded_asset_table(), "/");
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->content_type, "text/html");
    EXPECT_NE(served->body.find("<html lang=\"en\">"), std::string::npos);
    EXPECT_NE(served->body.find("<title>Qorvel — 만화 번역 뷰어</title>"), std::string::npos);
}

}  // namespace
}  // namespace qorvel::shell
