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
#include <thread>

#include "quillory/updates/minisign.hpp"
#include "quillory/updates/release_rules.hpp"
#include "test_data.hpp"

extern char** environ;

namespace quillory::updates {
namespace {

namespace fs = std::filesystem;

const fs::path kTools = fs::path(QUILLORY_TEST_DATA_DIR) / ".." / ".." / ".." / "tools" / "release";

int run(const std::string& command) { return std::system(command.c_str()); }

class ReleaseServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = fs::temp_directory_path() / ("quillory-release-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ASSERT_EQ(run((kTools / "make-test-ca.sh").string() + " " + dir.string()), 0);
    fs::copy_file(fs::path(QUILLORY_TEST_DATA_DIR) / "package.bin", dir / "quillory_1.4.0.deb");

    const std::string port_file = (dir / "port").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, port_file.c_str(), O_WRONLY | O_CREAT, 0600);
    std::vector<std::string> args = {"python3", (kTools / "release-server.py").string(),
                                     "--root",  (dir / "www").string(),
                                     "--cert",  (dir / "server.pem").string(),
                                     "--key",   (dir / "server.key").string()};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawnp(&server, "python3", &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 100 && port.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::ifstream(port_file) >> port;
    }
    ASSERT_FALSE(port.empty()) << "release server did not start";
    origin = "https://127.0.0.1:" + port;
    publish("1.4.0");
  }

  static void TearDownTestSuite() {
    if (server > 0) {
      ::kill(server, SIGTERM);
      ::waitpid(server, nullptr, 0);
    }
    fs::remove_all(dir);
  }

  static void publish(const std::string& version) {
    ASSERT_EQ(run((kTools / "quillory-release").string() + " app-update --package " +
                  (dir / "quillory_1.4.0.deb").string() + " --version " + version +
                  " --secret-key " + QUILLORY_TEST_DATA_DIR + "/release.key --origin " + origin +
                  " --out " + (dir / "www").string() + " >/dev/null"),
              0);
  }

  static std::unique_ptr<UpdateFacility> facility(bool trust_test_ca = true) {
    SystemFacilityConfig config;
    config.manifest_url = origin + "/morvex/updates/latest.json";
    config.running_version = "1.3.1";
    if (trust_test_ca) config.ca_file = (dir / "ca.pem").string();
    return make_system_facility(config);
  }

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
  auto package = updates->download(release, [&](std::uint64_t chunk, auto total) {
    received += chunk;
    announced = total;
  });
  ASSERT_TRUE(package.ok()) << package.message();
  EXPECT_EQ(*package, testing::read_bytes("package.bin"));
  EXPECT_EQ(received, package->size());
  EXPECT_EQ(announced, package->size());
  EXPECT_TRUE(verify_package(*package, testing::key_b64(), release.signature, "1.4.0").ok());
}

TEST_F(ReleaseServer, MissingPackageAnswersItsStatus) {
  auto updates = facility();
  Release release;
  release.url = origin + "/morvex/updates/missing.deb";
  auto package = updates->download(release, [](std::uint64_t, auto) {});
  EXPECT_EQ(package.message(), "Download request failed with status: 404");
}

}  // namespace
}  // namespace quillory::updates
