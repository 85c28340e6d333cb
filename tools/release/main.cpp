// quillory-release: release tooling for the desktop program.
#include <cstring>
#include <iostream>

#include "app_update.hpp"
#include "release_server.hpp"

namespace {

// Printed to standard error after a usage mistake and to standard output for --help.
constexpr const char* kUsage =
    "usage: quillory-release app-update --package FILE --version X.Y.Z --secret-key FILE\n"
    "                                   --origin https://HOST[:PORT] --out DIR\n"
    "                                   [--notes TEXT] [--protocol N] [--manual-install]\n"
    "       quillory-release serve --root DIR --cert PEM --key PEM [--port N] [--rate BYTES]\n"
    "\n"
    "  app-update  signs the package with minisign (the trusted comment names the version) and\n"
    "              writes DIR/morvex/updates/latest.json beside a copy of the package\n"
    "  serve       serves DIR over https on 127.0.0.1 (GET and HEAD, no listings), prints the\n"
    "              port, and runs until SIGTERM; --rate limits each response to BYTES a second\n";

}  // namespace

// Dispatches on the first argument and hands the rest to the subcommand. A missing or unknown
// subcommand exits with status 2.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << kUsage;
    return 2;
  }
  // Skips the program name and the subcommand name.
  const std::vector<std::string> arguments(argv + 2, argv + argc);
  if (std::strcmp(argv[1], "app-update") == 0) return quillory::release::app_update(arguments);
  if (std::strcmp(argv[1], "serve") == 0) return quillory::release::serve(arguments);
  if (std::strcmp(argv[1], "--help") == 0) {
    std::cout << kUsage;
    return 0;
  }
  std::cerr << kUsage;
  return 2;
}
