/*
 * Implements the app-update subcommand. read_release validates the options into an AppRelease.
 * publish then copies the package into <out>/morvex/updates, signs that copy with minisign, and
 * writes latest.json, which points at the origin URL and carries the base64 signature. The order
 * matters: the copy must exist before signing, and the .minisig must exist before the manifest can
 * embed it. Every published file is written atomically with mode 0644.
 */
#include "app_update.hpp"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>

#include "options.hpp"
#include "quillory/atomic_file.hpp"
#include "quillory/base64.hpp"
#include "quillory/updates/program_run.hpp"

namespace quillory::release {
namespace {

namespace fs = std::filesystem;

// The manifest entry the desktop program reads on Linux.
constexpr const char* kPlatformKey = "linux-x86_64";
// Must match the folder layout publish creates under `out`, because the manifest URL is built as
// origin plus this path plus the file name.
constexpr const char* kUpdatesPath = "/morvex/updates/";

// The validated form of the app-update options; `protocol` is already converted to an int.
struct AppRelease {
  fs::path package;
  std::string version;
  fs::path secret_key;
  std::string origin;
  fs::path out;
  std::string notes;
  int protocol = 1;
  bool manual_install = false;
};

Result<AppRelease> read_release(const Options& options) {
  AppRelease release;
  release.package = options.value("--package");
  release.version = options.value("--version");
  release.secret_key = options.value("--secret-key");
  release.origin = options.value("--origin");
  release.out = options.value("--out");
  release.notes = options.value("--notes");
  release.manual_install = options.has("--manual-install");
  while (!release.origin.empty() && release.origin.back() == '/') release.origin.pop_back();

  if (!fs::is_regular_file(release.package)) {
    return fail("no package at " + release.package.string());
  }
  // Accepts versions like 1.2.3 or 1.2.3-rc.1; "1.2" or "v1.2.3" fail.
  static const std::regex semantic(R"(\d+\.\d+\.\d+(-[0-9A-Za-z.-]+)?)");
  if (!std::regex_match(release.version, semantic)) {
    return fail("not a semantic version: " + release.version);
  }
  if (!release.origin.starts_with("https://")) return fail("the origin must be https");
  const std::string protocol = options.value("--protocol", "1");
  // At most six digits, so std::stoi cannot overflow; an absent option defaults to "1".
  if (protocol.empty() || protocol.size() > 6 ||
      protocol.find_first_not_of("0123456789") != std::string::npos) {
    return fail("--protocol needs a whole number");
  }
  release.protocol = std::stoi(protocol);
  return release;
}

std::string write_wording(const fs::path& target, const WriteFailure& failure) {
  // Turns the failure's errno into text for the error message.
  return "cannot write " + target.string() + ": " + std::strerror(failure.error_number);
}

Result<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Debian's minisign does the signing; the trusted comment carries the fields the updater
// checks (the version) and the usual ones.
Status sign(const fs::path& file, const fs::path& secret_key, const std::string& version) {
  // The trusted comment is tab-separated key:value fields, and the timestamp is in seconds since
  // the epoch.
  const std::string comment = "timestamp:" + std::to_string(std::time(nullptr)) +
                              "\tfile:" + file.filename().string() + "\tversion:" + version;
  std::vector<std::string> command = {"minisign", "-S",          "-s", secret_key.string(),
                                      "-m",       file.string(), "-x", file.string() + ".minisig",
                                      "-t",       comment};
  auto run = updates::run_program(std::move(command), true);
  if (!run.ok()) return fail("cannot run minisign: " + run.message());
  // A run that started but did not succeed reports the errors the program produced.
  if (!run->succeeded) return fail("minisign failed: " + run->errors);
  return {};
}

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // gmtime_r gives UTC without using shared static storage.
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

Result<fs::path> publish(const AppRelease& release) {
  const fs::path folder = release.out / "morvex" / "updates";
  const std::string name = release.package.filename().string();
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("cannot create " + folder.string() + ": " + error.message());

  auto package = read_file(release.package);
  if (!package) return package.error();
  WriteOptions published;
  published.permissions = 0644;
  // The copy is signed rather than the source package, so the .minisig lands beside the published
  // file.
  QUILLORY_TRY(write_file_atomically(folder / name, *package, write_wording, published));
  QUILLORY_TRY(sign(folder / name, release.secret_key, release.version));
  auto signature = read_file(folder / (name + ".minisig"));
  if (!signature) return signature.error();

  // ordered_json keeps the keys in the order written here.
  nlohmann::ordered_json manifest = {
      {"version", release.version},
      {"notes", release.notes},
      {"pub_date", utc_now()},
      {"minimumUpdaterProtocol", release.protocol},
      {"manualInstallRequired", release.manual_install},
      {"platforms",
       {{kPlatformKey,
         {{"url", release.origin + kUpdatesPath + name},
          {"signature",
           base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(signature->data()),
                                   signature->size()))}}}}}};
  const fs::path manifest_path = folder / "latest.json";
  QUILLORY_TRY(
      write_file_atomically(manifest_path, manifest.dump(2) + "\n", write_wording, published));
  return manifest_path;
}

}  // namespace

int app_update(const std::vector<std::string>& arguments) {
  // The last list names the required options; --notes and --protocol are optional.
  auto options = parse_options(
      arguments,
      {"--package", "--version", "--secret-key", "--origin", "--out", "--notes", "--protocol"},
      {"--manual-install"}, {"--package", "--version", "--secret-key", "--origin", "--out"});
  if (!options) return usage_error(options.message());
  auto release = read_release(*options);
  if (!release) return usage_error(release.message());
  auto manifest = publish(*release);
  if (!manifest) {
    std::cerr << "quillory-release: " << manifest.message() << "\n";
    return 1;
  }
  // On success only the manifest path goes to standard output.
  std::cout << manifest->string() << "\n";
  return 0;
}

}  // namespace quillory::release
