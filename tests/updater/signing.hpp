#pragma once
// Throwaway minisign keys and signatures for the tests, made with Debian's minisign in a
// temporary folder that is removed afterwards.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"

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
    // The .minisig text for `bytes`, pre-hashed unless `legacy`. The default trusted comment
    // names 2.1.11, the release the update tests offer.
    std::string sign(const TestKey& key, const std::string& bytes, bool legacy = false,
                     const std::string& trusted_comment = "qorvel test build version:2.1.11");

private:
    std::filesystem::path dir_;
    int counter_ = 0;
};

using qorvel::test::read_file;
void write_file(const std::filesystem::path& p, const std::string& bytes);

// A suite with two throwaway key pairs, made once for all its tests: ours (the one the update
// service trusts) and theirs (a stranger's).
class TwoKeysTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new SigningFolder();
        ours_ = new TestKey(folder_->make_key("ours"));
        theirs_ = new TestKey(folder_->make_key("theirs"));
    }
    static void TearDownTestSuite() {
        delete ours_;
        delete theirs_;
        delete folder_;
    }
    static inline SigningFolder* folder_ = nullptr;
    static inline TestKey* ours_ = nullptr;
    static inline TestKey* theirs_ = nullptr;
};
