// qorvel-loopback: the loopback cloud as a program of its own, for tests that run the whole
// Qorvel program. Prints "listening http://127.0.0.1:{port}" once it accepts connections (and
// writes the origin to --origin-file when given), then serves until SIGTERM or SIGINT.
//
//   qorvel-loopback [--anon-key KEY] [--origin-file FILE] [--static PREFIX=FOLDER]...
#include <csignal>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/support/service/loopback_cloud.hpp"

namespace {

int usage(const std::string& problem) {
    std::cerr << "qorvel-loopback: " << problem << "\n"
              << "usage: qorvel-loopback [--anon-key KEY] [--origin-file FILE] [--static PREFIX=FOLDER]...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    qorvel::test::LoopbackCloudOptions options;
    options.anon_key = QORVEL_LOOPBACK_ANON_KEY;
    std::string origin_file;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return usage(arg + " needs a value");
        std::string value = argv[++i];
        if (arg == "--anon-key") {
            options.anon_key = value;
        } else if (arg == "--origin-file") {
            origin_file = value;
        } else if (arg == "--static") {
            auto eq = value.find('=');
            if (eq == std::string::npos || eq == 0 || value[0] != '/') return usage("--static wants /PREFIX=FOLDER");
            options.static_folders.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        } else {
            return usage("unknown option " + arg);
        }
    }

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // before any thread starts, so all inherit it

    qorvel::test::LoopbackCloud cloud(options);
    if (!origin_file.empty()) {
        std::ofstream out(origin_file + ".part");
        out << cloud.base_url() << "\n";
        out.close();
        std::rename((origin_file + ".part").c_str(), origin_file.c_str());
    }
    std::cout << "listening " << cloud.base_url() << std::endl;

    int received = 0;
    sigwait(&stop, &received);
    return 0;
}
