#pragma once
// Throwaway minisign keys and signatures for the tests, made with Debian's minisign in a
// temporary folder that is removed afterwards.
#include <filesystem>
#include <string>

struct TestKey {
    std::string pub_text;   // the whole .pub file
    std::string key_line;   // its second line
    std::string setting;    // Base64 of pub_text, as the update_pubkey setting holds it
    std::filesystem::path secret;
};

class SigningFolder {
public:
    SigningFolder();
    ~SigningFolder();
    const std::filesystem::path& path() const { return dir_; }

    // A new key pair named `name`.
    TestKey make_key(const std::string& name);
    // The .minisig text for `bytes`, pre-hashed unless `legacy`.
    std::string sign(const TestKey& key, const std::string& bytes, bool legacy = false,
                     const std::string& trusted_comment = "qorvel test build");

private:
    std::filesystem::path dir_;
    int counter_ = 0;
};

std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& bytes);
