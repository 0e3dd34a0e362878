// Minisign signatures made by the real minisign tool, checked by the update service.
#include <gtest/gtest.h>

#include <sstream>

#include "common/settings.hpp"
#include "shell/updater/updater.hpp"
#include "tests/updater/signing.hpp"

using namespace qorvel::updater;

namespace {

class SignatureTest : public TwoKeysTest {
protected:
    // The explicit length keeps the zero byte and what follows it: 1 + 15 + 1 + 10 = 27, where a
    // plain C string would stop after 16. The literal is split after \x7f because the E of ELF is
    // itself a hex digit and would be taken into the escape.
    const std::string package_ = std::string("\x7f" "ELF new program\0with bytes", 27);
};

TEST_F(SignatureTest, GoodSignaturesPass) {
    std::string prehashed = folder_->sign(*ours_, package_);
    std::string legacy = folder_->sign(*ours_, package_, /*legacy=*/true);
    // Two signature forms times two setting forms gives four checks, so neither form of one
    // depends on a certain form of the other.
    for (const auto& sig : {prehashed, legacy}) {
        for (const auto& setting : {ours_->setting, ours_->key_line}) {  // both forms of the setting
            auto status = verify_signature(package_, sig, setting);
            EXPECT_TRUE(status.ok()) << status.error();
        }
    }
    // Windows line ends in the signature file are fine too.
    std::string crlf;
    for (char c : prehashed) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(verify_signature(package_, crlf, ours_->setting).ok());
}

TEST_F(SignatureTest, BadPackagesAndSignaturesFail) {
    std::string good = folder_->sign(*ours_, package_);
    std::string legacy = folder_->sign(*ours_, package_, true);
    std::string tampered_package = package_;
    // Index 5 is the n of "new"; flipping its lowest bit makes it o. The length stays 27, so a
    // size check alone could not notice.
    tampered_package[5] ^= 1;

    // The trusted comment changed after signing.
    std::string other_comment = good;
    // Both texts are six characters long, so the file keeps its four-line layout and the package
    // signature still holds. Just the global signature on line four, which covers the trusted
    // comment, can reveal the edit.
    other_comment.replace(other_comment.find("qorvel test build"), 6, "evil  ");
    // The algorithm bytes changed from pre-hashed to legacy.
    std::string lines[4];
    {
        std::istringstream in(good);
        for (auto& l : lines) std::getline(in, l);
    }
    // Rebuilds the four-line signature file with line i replaced, so each case below damages one
    // line and leaves the other three as minisign wrote them.
    auto with_line = [&](int i, const std::string& line) {
        std::string out;
        for (int k = 0; k < 4; ++k) out += (k == i ? line : lines[k]) + "\n";
        return out;
    };
    std::string sig_line = lines[1];
    std::string flipped = sig_line;
    // The second Base64 character holds the bits that tell D (0x44) from d (0x64): U is 010100 and
    // W is 010110. The key id stays intact, so the check gets past the key comparison and fails on
    // the signature itself.
    flipped[1] = flipped[1] == 'U' ? 'W' : 'U';  // "RUQ..." names "ED", "RWQ..." names "Ed"

    struct Case {
        const char* name;
        std::string package;
        std::string signature;
        const char* error;
    };
    // The exact messages pin which check stops each input. Cutting the signature line to 40
    // characters leaves whole Base64 groups, so it decodes, but to 30 bytes, too few for a
    // signature. Putting Q in place of R turns the algorithm's first letter from E into A.
    const Case cases[] = {
        {"tampered bytes", tampered_package, good, "update signature does not match the package"},
        {"tampered bytes, legacy", tampered_package, legacy, "update signature does not match the package"},
        {"cut off", package_.substr(0, 20), good, "update signature does not match the package"},
        {"another key", package_, folder_->sign(*theirs_, package_), "update was signed with another key"},
        {"missing", package_, "", "update signature is missing"},
        {"blank", package_, " \n\n", "update signature is missing"},
        {"not minisign", package_, "-----BEGIN PGP SIGNATURE-----\nabc\n", "update signature is malformed: expected four lines"},
        {"no untrusted comment", package_, with_line(0, "comment: x"), "update signature is malformed: no untrusted comment"},
        {"bad base64", package_, with_line(1, "RUQ!!!"), "update signature is malformed: bad signature line"},
        {"short signature line", package_, with_line(1, sig_line.substr(0, 40)), "update signature is malformed: bad signature line"},
        {"unknown algorithm", package_, with_line(1, "Q" + sig_line.substr(1)), "update signature is malformed: unknown signature algorithm"},
        {"algorithm swapped", package_, with_line(1, flipped), "update signature does not match the package"},
        {"no trusted comment", package_, with_line(2, "comment: x"), "update signature is malformed: no trusted comment"},
        {"bad global signature", package_, with_line(3, "AAAA"), "update signature is malformed: bad trusted-comment signature"},
        {"trusted comment changed", package_, other_comment, "update signature's trusted comment does not match"},
    };
    for (const auto& c : cases) {
        auto status = verify_signature(c.package, c.signature, ours_->setting);
        // A fatal assertion, because error() below is meant for a failed status.
        ASSERT_FALSE(status.ok()) << c.name;
        EXPECT_EQ(status.error(), c.error) << c.name;
    }
}

TEST_F(SignatureTest, BadKeySettingFails) {
    std::string good = folder_->sign(*ours_, package_);
    // The signature is good here, so the setting is the one thing that can fail. "AAAA" is valid
    // Base64 but holds three bytes, and the last entry is a real key line cut to 30 characters.
    for (const std::string& setting : {std::string(""), std::string("not a key"), std::string("AAAA"),
                                       ours_->key_line.substr(0, 30)}) {
        auto status = verify_signature(package_, good, setting);
        ASSERT_FALSE(status.ok()) << setting;
        EXPECT_EQ(status.error(), "update public key setting is not a minisign public key") << setting;
    }
}

TEST_F(SignatureTest, TheBuildsKeySettingIsAMinisignKey) {
    // A signature by a test key reaches the key-id comparison, so the compiled-in key was read.
    auto status = verify_signature(package_, folder_->sign(*ours_, package_), qorvel::settings().update_pubkey);
    ASSERT_FALSE(status.ok());
    // An unreadable setting would give the message that BadKeySettingFails expects instead. This
    // way the compiled-in key is tested without its secret half.
    EXPECT_EQ(status.error(), "update was signed with another key");
}

}  // namespace
