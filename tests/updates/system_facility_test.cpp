// The network side of the updater against the local release server of tools/release, over
// https with a certificate authority that only this test trusts.
#include "quillory/updates/system_facility.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "quillory/updates/minisign.hpp"
#include "quillory/updates/release_rules.hpp"
#include "quillory/updates/updater.hpp"
#include "test_data.hpp"

// posix_spawn takes the environment explicitly; passing environ lets the server inherit this
// process's environment.
extern char** environ;

namespace quillory::updates {
namespace {

namespace fs = std::filesystem;

// Both values come from preprocessor definitions: the folder of release scripts and the release
// tool program.
const fs::path kScripts = QUILLORY_RELEASE_SCRIPTS;
const std::string kTool = QUILLORY_RELEASE_TOOL;

// std::system returns the shell's status, so 0 means the command succeeded.
int run(const std::string& command) { return std::system(command.c_str()); }

class ReleaseServer : public ::testing::Test {
 protected:
  // Runs once for all tests of this fixture and its subclass. A folder named after the process id
  // keeps parallel runs apart. The script creates the CA and server files there, and the test
  // package is copied under a .deb name for publishing.
  static void SetUpTestSuite() {
    dir = fs::temp_directory_path() / ("quillory-release-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ASSERT_EQ(run((kScripts / "make-test-ca.sh").string() + " " + dir.string()), 0);
    fs::copy_file(fs::path(QUILLORY_TEST_DATA_DIR) / "package.bin", dir / "quillory_1.4.0.deb");

    const std::string port_file = (dir / "port").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server's descriptor 1 is opened on the port file, so whatever it prints on standard
    // output lands there and is read back as its port.
    posix_spawn_file_actions_addopen(&actions, 1, port_file.c_str(), O_WRONLY | O_CREAT, 0600);
    fs::create_directories(dir / "www");
    std::vector<std::string> args = {kTool,    "serve",
                                     "--root", (dir / "www").string(),
                                     "--cert", (dir / "server.pem").string(),
                                     "--key",  (dir / "server.key").string()};
    std::vector<char*> argv;
    // std::string::data gives a writable char* here. args stays alive until posix_spawn has
    // returned, and the list ends with a null pointer as exec-style calls require.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&server, kTool.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Polls up to 100 times at 50 ms, five seconds in all. The extraction leaves port empty while
    // the file holds no text yet.
    for (int i = 0; i < 100 && port.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::ifstream(port_file) >> port;
    }
    ASSERT_FALSE(port.empty()) << "release server did not start";
    // Manifest addresses, downloads and URL checks all use this origin, so it must be set before
    // the first publish.
    origin = "https://127.0.0.1:" + port;
    publish("1.4.0");
  }

  static void TearDownTestSuite() {
    // SIGTERM followed by waitpid reaps the server before its folder is removed. The statics are
    // reset so a later run of the suite starts from nothing.
    if (server > 0) {
      ::kill(server, SIGTERM);
      ::waitpid(server, nullptr, 0);
    }
    fs::remove_all(dir);
    server = 0;
    port.clear();
  }

  static void publish(const std::string& version, const std::string& options = "") {
    // Every version is published from the same package file. options is appended verbatim and the
    // tool's output is discarded, so only its exit status shows a failure.
    ASSERT_EQ(run(kTool + " app-update --package " + (dir / "quillory_1.4.0.deb").string() +
                  " --version " + version + " --secret-key " + QUILLORY_TEST_DATA_DIR +
                  "/release.key --origin " + origin + " --out " + (dir / "www").string() + " " +
                  options + " >/dev/null"),
              0);
  }

  static fs::path manifest_file() { return dir / "www" / "morvex" / "updates" / "latest.json"; }

  // Publishes 1.4.0 with the platform entry changed as the case asks.
  static void publish_with(const std::function<void(nlohmann::json&)>& change) {
    // Republishing first discards earlier edits, so each change applies to a freshly written
    // manifest.
    publish("1.4.0");
    nlohmann::json manifest = nlohmann::json::parse(std::ifstream(manifest_file()));
    // The non-const operator[] of nlohmann::json creates the platform entry if the manifest lacked
    // it, so the change has an entry to edit.
    change(manifest["platforms"][std::string(kPlatformKey)]);
    std::ofstream(manifest_file()) << manifest.dump();
  }

  static std::unique_ptr<UpdateFacility> facility(bool trust_test_ca = true,
                                                  const std::string& install_root = "") {
    SystemFacilityConfig config;
    config.manifest_url = origin + "/morvex/updates/latest.json";
    // 1.3.1 is below the published 1.4.0, so a check finds a newer release.
    config.running_version = "1.3.1";
    // The test CA is passed only when asked for, and the refusal test relies on leaving it out.
    if (trust_test_ca) config.ca_file = (dir / "ca.pem").string();
    config.install_root = install_root;
    return make_system_facility(config);
  }

  // These inline statics are shared by every test in the suite and by UpdaterOverHttps. They are
  // set up once and cleared in TearDownTestSuite.
  static inline fs::path dir;
  static inline pid_t server = 0;
  static inline std::string port;
  static inline std::string origin;
};

// First: GLib's TLS backend resumes a session it once verified, whatever the later trust
// settings, so the refusal is only meaningful before any trusted connection.
TEST_F(ReleaseServer, RefusesTheServerWithoutItsAuthority) {
  EXPECT_FALSE(facility(/*trust_test_ca=*/false)->check().ok());
}

TEST_F(ReleaseServer, FindsDownloadsAndVerifiesTheSignedRelease) {
  auto updates = facility();
  auto found = updates->check();
  ASSERT_TRUE(found.ok()) << found.message();
  ASSERT_TRUE(found->has_value());
  const Release& release = **found;
  EXPECT_EQ(release.version, "1.4.0");
  EXPECT_TRUE(allows_automatic_install(release.manifest));
  EXPECT_TRUE(is_trusted_download_url(release.url, origin));

  std::uint64_t received = 0;
  std::optional<std::uint64_t> announced;
  // The callback adds up each chunk size and keeps the last total it was given. The checks below
  // expect both the sum and the total to equal the package size.
  auto package = updates->download(release, [&](std::uint64_t chunk, auto total) {
    received += chunk;
    announced = total;
  });
  ASSERT_TRUE(package.ok()) << package.message();
  EXPECT_EQ(*package, testing::read_bytes("package.bin"));
  EXPECT_EQ(received, package->size());
  EXPECT_EQ(announced, package->size());
  // The signature taken from the manifest must verify the downloaded bytes with the test key,
  // which ties publishing to verification.
  EXPECT_TRUE(verify_package(*package, testing::key_b64(), release.signature, "1.4.0").ok());
}

TEST_F(ReleaseServer, MissingPackageAnswersItsStatus) {
  auto updates = facility();
  Release release;
  release.url = origin + "/morvex/updates/missing.deb";
  auto package = updates->download(release, [](std::uint64_t, auto) {});
  EXPECT_EQ(package.message(), "Download request failed with status: 404");
}

// The updater's whole check over https against what the release tool publishes.
class UpdaterOverHttps : public ReleaseServer {
 protected:
  // Each test starts without a cached package, so a check has to download it.
  void SetUp() override { fs::remove_all(cache_dir()); }
  // Cases republish with changed options, so the plain 1.4.0 manifest is restored for the tests
  // that follow.
  void TearDown() override { publish("1.4.0"); }
  static fs::path cache_dir() { return dir / "cache"; }
  Updater make(UpdateFacility& network, std::string key = testing::key_b64()) {
    // The cache location comes from a callback, which here always names the package file in the
    // test's cache folder.
    UpdaterConfig config{std::move(key), origin,
                         []() -> Result<fs::path> { return cache_dir() / "package"; }};
    // The updater works on this fixture's state and flag, which the tests read and set directly.
    return Updater(state, flag, std::move(config), network);
  }
  AppUpdates state;
  std::atomic<bool> flag{false};
};

TEST_F(UpdaterOverHttps, PhasesOfTheCheck) {
  using Entry = nlohmann::json;
  struct Case {
    const char* name;
    std::function<void()> publish_release;
    const char* phase;
    const char* error;
  };
  const auto signature = [](const char* file) {
    return [file](Entry& entry) { entry["signature"] = testing::signature_b64(file); };
  };
  const auto url = [](std::string address) {
    return [address](Entry& entry) { entry["url"] = address; };
  };
  const std::string package = "/morvex/updates/quillory_1.4.0.deb";
  // origin begins with the five letters of https, so dropping them and prefixing http yields the
  // same host and port over plain http.
  const std::string http = "http" + origin.substr(5);
  const std::vector<Case> cases = {
      {"signed release", [] { publish("1.4.0"); }, "ready", ""},
      {"newer protocol", [] { publish("1.4.0", "--protocol 2"); }, "manual", ""},
      {"manual install", [] { publish("1.4.0", "--manual-install"); }, "manual", ""},
      {"another key", [&] { publish_with(signature("other-key.minisig")); }, "error",
       "Update signature is invalid"},
      {"another version", [&] { publish_with(signature("other-version.minisig")); }, "error",
       "Update signature does not match the release version"},
      {"plain http", [&] { publish_with(url(http + package)); }, "error",
       "Update download URL is not trusted"},
      {"outside the updates folder", [&] { publish_with(url(origin + "/quillory_1.4.0.deb")); },
       "error", "Update download URL is not trusted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // State, cache and manifest are reset for each case, so one case's result cannot carry into
    // the next.
    state.status = {};
    state.pending.reset();
    fs::remove_all(cache_dir());
    c.publish_release();
    auto network = facility();
    auto updater = make(*network);
    const UpdateStatus status = updater.check();
    EXPECT_EQ(status.phase, c.phase);
    EXPECT_EQ(status.error.value_or(""), c.error);
    // The version is checked only outside the error phase.
    if (std::string(c.phase) != "error") {
      EXPECT_EQ(status.version, "1.4.0");
    }
    // A package remains in the cache only when the check ends ready.
    EXPECT_EQ(fs::exists(cache_dir() / "package"), std::string(c.phase) == "ready");
  }
  auto network = facility();
  // An empty public key gives the disabled phase rather than an error.
  EXPECT_EQ(make(*network, "").check().phase, "disabled");
}

// dpkg refuses the package (not a Debian archive): the old program stays, and the next check
// finds the cached package still valid without fetching it again.
TEST_F(UpdaterOverHttps, FailedInstallationThenReadyFromTheCache) {
  // A missing install root makes the installation fail after a successful download.
  auto network = facility(true, (dir / "no-such-root").string());
  auto updater = make(*network);
  const UpdateStatus downloaded = updater.check();
  ASSERT_EQ(downloaded.phase, "ready") << downloaded.error.value_or("");
  EXPECT_GT(downloaded.downloaded, 0u);

  // A set flag stands for an update already in progress, so install refuses at once. Once it is
  // cleared, install runs and fails, after which the state reads error and the flag is false
  // again.
  flag = true;
  EXPECT_EQ(updater.install().message(), "Wait for the active update to finish");
  flag = false;
  const Status installed = updater.install();
  ASSERT_FALSE(installed.ok());
  EXPECT_TRUE(installed.message().starts_with("The update could not be installed: "))
      << installed.message();
  EXPECT_EQ(state.status.phase, "error");
  EXPECT_FALSE(flag);

  // With the package gone from the server, a ready result with zero bytes downloaded shows that
  // the cached copy was accepted again.
  fs::remove(dir / "www" / "morvex" / "updates" / "quillory_1.4.0.deb");
  const UpdateStatus again = updater.check();
  EXPECT_EQ(again.phase, "ready");
  EXPECT_EQ(again.downloaded, 0u);
}

// The server hands out regular files below its root only: not folders, not escapes of the
// root, not a link leading out of it.
TEST_F(ReleaseServer, ServesNothingOutsideItsRoot) {
  // A link inside the served folder points at the server's private key, which must not be served.
  fs::create_symlink(dir / "server.key", dir / "www" / "morvex" / "updates" / "key.deb");
  auto updates = facility();
  // Tried in turn: the folder itself, the link, percent-encoded and raw dot segments, a dot
  // segment right after the root, and percent-encoded slashes.
  for (const char* path : {"/morvex/updates/", "/morvex/updates/key.deb",
                           "/morvex/updates/%2e%2e/%2e%2e/../server.key", "/../server.key",
                           "/morvex/updates/..%2f..%2f..%2fserver.key"}) {
    Release release;
    release.url = origin + path;
    auto answer = updates->download(release, [](std::uint64_t, auto) {});
    // 404, or 400 where the server's HTTP layer already refuses the address.
    EXPECT_TRUE(answer.message() == "Download request failed with status: 404" ||
                answer.message() == "Download request failed with status: 400")
        << path << ": " << answer.message();
  }
}

}  // namespace
}  // namespace quillory::updates
