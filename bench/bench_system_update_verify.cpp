// What checking an update's signature costs before it is installed: legacy ("Ed", the whole
// package signed) and pre-hashed ("ED", BLAKE2b-512 of it signed), for program-sized packages.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <array>
#include <string>

#include "shell/updater/updater.hpp"

namespace {

// The encoded length from libsodium includes a terminating NUL, which the encoder writes into the
// string; pop_back removes it. For the 42-byte key that means a buffer of 57 and a text of 56
// characters.
std::string b64(const unsigned char* data, size_t size) {
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
}

struct Signed {
    std::string package;
    std::string signature;
    std::string key_line;
};

// A key pair and a minisign signature made in-process, in the same format as the minisign tool's.
Signed make(size_t bytes, bool prehashed) {
    // libsodium returns 1 when it is already initialised, as on later calls of this function; only
    // a negative value is a failure.
    if (sodium_init() < 0) std::abort();
    Signed s;
    s.package.resize(bytes);
    randombytes_buf(s.package.data(), s.package.size());
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
    crypto_sign_keypair(pk.data(), sk.data());
    std::array<unsigned char, 8> key_id{};
    randombytes_buf(key_id.data(), key_id.size());

    // The public key blob is 2 + 8 + 32 = 42 bytes: tag, key id, key. Its tag stays "Ed" in both
    // modes; only the signature's tag changes.
    std::string pub = "Ed" + std::string(key_id.begin(), key_id.end()) + std::string(pk.begin(), pk.end());
    s.key_line = b64(reinterpret_cast<const unsigned char*>(pub.data()), pub.size());

    std::array<unsigned char, crypto_sign_BYTES> sig{};
    auto* msg = reinterpret_cast<const unsigned char*>(s.package.data());
    if (prehashed) {
        // The maximum generichash length is 64 bytes, which makes this the BLAKE2b-512 digest. In
        // this mode the digest is signed in place of the package.
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(), msg, s.package.size(), nullptr, 0);
        crypto_sign_detached(sig.data(), nullptr, digest.data(), digest.size(), sk.data());
    } else {
        crypto_sign_detached(sig.data(), nullptr, msg, s.package.size(), sk.data());
    }
    // The tag tells which mode was signed, and the key id has to equal the one in the public key.
    // With the 64-byte signature the blob is 74 bytes.
    std::string line = std::string(prehashed ? "ED" : "Ed") + std::string(key_id.begin(), key_id.end()) +
                       std::string(sig.begin(), sig.end());
    std::string comment = "timestamp:0\tfile:qorvel";
    // The second signature covers the raw 64 signature bytes followed by the trusted comment,
    // without the "trusted comment: " label. Changing either one makes it invalid.
    std::string global_input = std::string(sig.begin(), sig.end()) + comment;
    std::array<unsigned char, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const unsigned char*>(global_input.data()),
                         global_input.size(), sk.data());
    // Four lines in a fixed order: untrusted comment, signature blob, trusted comment, global
    // signature.
    s.signature = "untrusted comment: bench\n" +
                  b64(reinterpret_cast<const unsigned char*>(line.data()), line.size()) + "\ntrusted comment: " +
                  comment + "\n" + b64(global.data(), global.size()) + "\n";
    return s;
}

void BM_VerifyUpdate(benchmark::State& state) {
    const bool prehashed = state.range(1) != 0;
    // Sizes are in MiB; key generation and signing happen before the loop, so only verification is
    // timed.
    Signed s = make(static_cast<size_t>(state.range(0)) << 20, prehashed);
    for (auto _ : state) {
        auto status = qorvel::updater::verify_signature(s.package, s.signature, s.key_line);
        if (!status.ok()) state.SkipWithError(status.error().c_str());
    }
    // Both modes count the full package, so their rates can be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.package.size()));
    state.SetLabel(prehashed ? "ED pre-hashed" : "Ed legacy");
}

// Runs the four combinations of 8 or 64 MiB with legacy or pre-hashed signing.
BENCHMARK(BM_VerifyUpdate)->ArgsProduct({{8, 64}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
