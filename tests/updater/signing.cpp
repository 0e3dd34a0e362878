/*
 * Creates key pairs and signatures by running the minisign program on files in a temporary folder.
 * A SigningFolder must exist first: make_key writes a pair into it, and sign then uses the secret
 * file's path from the returned TestKey. Results are read back from disk as text, and a failed
 * minisign run surfaces as an exception. The secret files vanish with the folder, so it has to
 * outlive the last call to sign.
 */
#include "tests/updater/signing.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs minisign with these arguments, no shell in between.
void minisign(std::vector<std::string> args) {
    pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        // argv takes pointers to writable characters, so the name is an array and not a literal.
        static char name[] = "minisign";
        argv.push_back(name);
        for (auto& a : args) argv.push_back(a.data());
        // execvp finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::execvp("minisign", argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A failed exec also ends here, through the child's exit code 127, as does a child killed by a
    // signal.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("minisign failed");
}

std::string base64(const std::string& text) {
    // The macro counts the closing NUL: three input bytes need four characters plus one, so out
    // starts at 5 and is cut to 4 below.
    std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the closing NUL
    return out;
}

}  // namespace

void write_file(const fs::path& p, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before minisign opens it.
    std::ofstream(p, std::ios::binary) << bytes;
}

SigningFolder::SigningFolder() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/qv-sign-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    // sodium_init returns 1 when the library is already set up, so just a negative result is a
    // failure.
    if (sodium_init() < 0) throw std::runtime_error("sodium_init");
}

SigningFolder::~SigningFolder() { fs::remove_all(dir_); }

TestKey SigningFolder::make_key(const std::string& name) {
    TestKey key;
    fs::path pub = dir_ / (name + ".pub");
    key.secret = dir_ / (name + ".key");
    // -W makes a key without a password; otherwise minisign would ask for one here and at each
    // signing.
    minisign({"-G", "-W", "-f", "-p", pub.string(), "-s", key.secret.string()});
    key.pub_text = read_file(pub);
    std::istringstream lines(key.pub_text);
    std::getline(lines, key.key_line);
    // The second read overwrites the comment line that the first one put into key_line.
    std::getline(lines, key.key_line);
    key.setting = base64(key.pub_text);
    return key;
}

std::string SigningFolder::sign(const TestKey& key, const std::string& bytes, bool legacy,
                                const std::string& trusted_comment) {
    // The counter gives each call its own file, package-1, package-2 and so on, so signing the
    // same bytes twice does not collide.
    fs::path file = dir_ / ("package-" + std::to_string(++counter_));
    write_file(file, bytes);
    fs::path sig = file.string() + ".minisig";
    std::vector<std::string> args = {"-S", "-s", key.secret.string(), "-m", file.string(), "-x", sig.string(),
                                     "-t", trusted_comment};
    if (legacy) args.push_back("-l");
    minisign(args);
    return read_file(sig);
}
