// The updater's phases over a stand-in facility that serves the release from memory (the real
// network facility is exercised end to end against the local release server); the signatures,
// the cache file and the shared flag are real.
#include "quillory/updates/updater.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "quillory/updates/package_cache.hpp"
#include "test_data.hpp"

namespace quillory::updates {
namespace {

namespace fs = std::filesystem;

// The updater config in make() uses this origin, and release_140's default URL sits under it; the
// "plain http" and "other path" cases leave it and must be refused.
constexpr const char* kOrigin = "https://updates.test";

// Serves one release and one package from memory. A non-empty *_error string makes that call fail
// with exactly that message, and the counters let tests check whether the updater reached the
// facility at all.
class MemoryFacility : public UpdateFacility {
 public:
  Result<std::optional<Release>> check() override {
    ++checks;
    if (!check_error.empty()) return fail(check_error);
    return release;
  }
  Result<std::vector<std::uint8_t>> download(const Release&,
                                             const DownloadProgress& progress) override {
    ++downloads;
    if (!download_error.empty()) return fail(download_error);
    // Progress comes in two calls whose amounts add up to the package size; an 11-byte package
    // reports 5, then 6.
    progress(package.size() / 2, package.size());
    progress(package.size() - package.size() / 2, package.size());
    return package;
  }
  Status install(std::span<const std::uint8_t> bytes) override {
    // The bytes are recorded before the error check, so an install that fails still shows what it
    // was given; an empty `installed` means install was never called.
    installed.assign(bytes.begin(), bytes.end());
    if (!install_error.empty()) return fail(install_error);
    return {};
  }
  Status restart() override {
    ++restarts;
    // Because restart reports failure, Updater::install returns "restarted", and the tests use
    // that message as proof that it got this far.
    return fail("restarted");  // a real restart does not return
  }

  std::optional<Release> release;
  // Each new MemoryFacility reloads the fixture package, and PhasesOfTheCheck relies on that when
  // it reassigns the facility.
  std::vector<std::uint8_t> package = testing::read_bytes("package.bin");
  std::string check_error, download_error, install_error;
  std::vector<std::uint8_t> installed;
  int checks = 0, downloads = 0, restarts = 0;
};

// The default release is accepted: the signature fixture is valid for the test key, the URL is
// under kOrigin's /morvex/updates/ path, the protocol is 1 and no manual install is needed. Each
// case changes one of these parts.
Release release_140(const std::string& signature = "prehashed.minisig",
                    const std::string& url = std::string(kOrigin) + "/morvex/updates/q.deb") {
  Release release;
  release.version = "1.4.0";
  release.url = url;
  release.signature = testing::signature_b64(signature);
  release.manifest = {
      {"version", "1.4.0"}, {"minimumUpdaterProtocol", 1}, {"manualInstallRequired", false}};
  return release;
}

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep each test's cache apart, and remove_all clears anything
    // left by an earlier run.
    cache_dir = fs::temp_directory_path() /
                ("quillory-updater-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(cache_dir);
    facility.release = release_140();
  }
  void TearDown() override { fs::remove_all(cache_dir); }

  // The Updater is given the fixture's state, flag and facility, so a test can arrange or inspect
  // them after construction. The default key is the base64 of release.pub.
  Updater make(std::string key = testing::key_b64()) {
    UpdaterConfig config{std::move(key), kOrigin, [this]() -> Result<fs::path> {
                           return cache_dir / "desktop-update" / "package";
                         }};
    return Updater(state, flag, std::move(config), facility);
  }
  // This must match the path returned by the config callback in make().
  fs::path cache_file() const { return cache_dir / "desktop-update" / "package"; }

  fs::path cache_dir;
  AppUpdates state;
  std::atomic<bool> flag{false};
  MemoryFacility facility;
};

// The default release goes through check, download, signature check and caching in a single call.
TEST_F(UpdaterTest, DownloadsVerifiesCachesAndIsReady) {
  auto updater = make();
  const UpdateStatus status = updater.check();
  EXPECT_EQ(status.phase, "ready");
  EXPECT_EQ(status.version, "1.4.0");
  EXPECT_EQ(status.downloaded, facility.package.size());
  EXPECT_EQ(status.total, facility.package.size());
  EXPECT_EQ(*read_package(cache_file()), facility.package);
  ASSERT_TRUE(state.pending);
  // Ready: a second check changes nothing and asks nobody.
  EXPECT_EQ(updater.check().phase, "ready");
  EXPECT_EQ(facility.checks, 1);
}

TEST_F(UpdaterTest, PhasesOfTheCheck) {
  struct Case {
    const char* name;
    std::function<void(MemoryFacility&)> arrange;
    const char* phase;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"nothing newer", [](MemoryFacility& f) { f.release.reset(); }, "current", ""},
      {"facility failure", [](MemoryFacility& f) { f.check_error = "manifest timed out"; }, "error",
       "manifest timed out"},
      {"protocol 2", [](MemoryFacility& f) { f.release->manifest["minimumUpdaterProtocol"] = 2; },
       "manual", ""},
      {"no manual-install member",
       [](MemoryFacility& f) { f.release->manifest.erase("manualInstallRequired"); }, "manual", ""},
      {"plain http",
       [](MemoryFacility& f) { f.release->url = "http://updates.test/morvex/updates/q.deb"; },
       "error", "Update download URL is not trusted"},
      {"other path", [](MemoryFacility& f) { f.release->url = "https://updates.test/other/q.deb"; },
       "error", "Update download URL is not trusted"},
      {"other key", [](MemoryFacility& f) { *f.release = release_140("other-key.minisig"); },
       "error", "Update signature is invalid"},
      {"other version",
       [](MemoryFacility& f) { *f.release = release_140("other-version.minisig"); }, "error",
       "Update signature does not match the release version"},
      {"status failure",
       [](MemoryFacility& f) { f.download_error = "Download request failed with status: 404"; },
       "error", "Download request failed with status: 404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // State and facility outlive each case, so both are reset before a case arranges its change;
    // otherwise the first "ready" would short-circuit the later checks.
    state.status = {};
    state.pending.reset();
    facility = MemoryFacility();
    facility.release = release_140();
    c.arrange(facility);
    auto updater = make();
    const UpdateStatus status = updater.check();
    EXPECT_EQ(status.phase, c.phase);
    EXPECT_EQ(status.error.value_or(""), c.error);
    // No failing or non-downloading outcome leaves a pending package.
    EXPECT_FALSE(state.pending);
    if (std::string(c.phase) == "manual") {
      EXPECT_EQ(status.version, "1.4.0");
      EXPECT_EQ(facility.downloads, 0);
    }
    if (std::string(c.phase) == "error") {
      // A release that is refused or fails to download leaves no cache file behind.
      EXPECT_FALSE(fs::exists(cache_file()));
    }
  }
}

TEST_F(UpdaterTest, EmptyKeyDisablesUpdates) {
  // An empty key stops the updater before it asks the facility anything.
  auto updater = make("");
  EXPECT_EQ(updater.check().phase, "disabled");
  EXPECT_EQ(facility.checks, 0);
}

TEST_F(UpdaterTest, CheckDuringDownloadAnswersTheRunningStatus) {
  // A running download is shown only through the shared state, and check returns it as it is
  // instead of starting again.
  state.status.phase = "downloading";
  state.status.downloaded = 7;
  auto updater = make();
  const UpdateStatus status = updater.check();
  EXPECT_EQ(status.phase, "downloading");
  EXPECT_EQ(status.downloaded, 7u);
  EXPECT_EQ(facility.checks, 0);
}

TEST_F(UpdaterTest, NothingNewerDeletesTheCachedPackage) {
  // A package cached earlier is deleted when the facility reports nothing newer.
  ASSERT_TRUE(save_package(cache_file(), facility.package).ok());
  facility.release.reset();
  auto updater = make();
  EXPECT_EQ(updater.check().phase, "current");
  EXPECT_FALSE(fs::exists(cache_file()));
}

TEST_F(UpdaterTest, InstallRefusedWhileFirmwareUpdateRunsOrNothingReady) {
  auto updater = make();
  // While the shared flag is set, install refuses and leaves the flag for its owner; with the flag
  // clear and no check done, nothing is ready.
  flag = true;
  EXPECT_EQ(updater.install().message(), "Wait for the active update to finish");
  EXPECT_TRUE(flag);
  flag = false;
  EXPECT_EQ(updater.install().message(), "No verified update is ready");
  EXPECT_FALSE(flag);
}

TEST_F(UpdaterTest, InstallChecksAgainInstallsAndRestarts) {
  auto updater = make();
  ASSERT_EQ(updater.check().phase, "ready");
  EXPECT_EQ(updater.install().message(), "restarted");
  EXPECT_EQ(facility.installed, facility.package);
  EXPECT_EQ(facility.restarts, 1);
}

TEST_F(UpdaterTest, CacheChangedAfterTheCheckIsNotInstalled) {
  auto updater = make();
  ASSERT_EQ(updater.check().phase, "ready");
  auto tampered = facility.package;
  // Flipping one bit of the cached copy after a successful check must be caught, because install
  // verifies the cache file again before handing it over.
  tampered[0] ^= 1;
  ASSERT_TRUE(save_package(cache_file(), tampered).ok());
  EXPECT_EQ(updater.install().message(), "Update signature is invalid");
  EXPECT_TRUE(facility.installed.empty());
  EXPECT_EQ(state.status.phase, "error");
  // A refused install clears the flag, so a later install is not locked out.
  EXPECT_FALSE(flag);
}

TEST_F(UpdaterTest, FailedInstallThenCheckRestoresReadyWithoutDownloading) {
  auto updater = make();
  ASSERT_EQ(updater.check().phase, "ready");
  facility.install_error = "dpkg failed";
  EXPECT_EQ(updater.install().message(), "dpkg failed");
  EXPECT_EQ(state.status.phase, "error");
  EXPECT_EQ(state.status.error, "dpkg failed");
  EXPECT_FALSE(state.pending);
  EXPECT_FALSE(flag);
  // After a failed install the next check finds the verified cache again and is ready without a
  // second download.
  EXPECT_EQ(updater.check().phase, "ready");
  EXPECT_EQ(facility.downloads, 1);
}

TEST_F(UpdaterTest, SavePackageNeedsAFolder) {
  // A bare file name has no parent folder and is refused before anything is written.
  EXPECT_EQ(save_package("package", facility.package).message(), "Missing update cache directory");
  EXPECT_TRUE(save_package(cache_file(), facility.package).ok());
  for (const auto& entry : fs::directory_iterator(cache_file().parent_path())) {
    // Only the final file is left in the folder.
    EXPECT_EQ(entry.path().filename(), "package");  // no temporary left behind
  }
}

TEST(UpdateStatusJson, MembersAndNulls) {
  UpdateStatus status;
  status.phase = "downloading";
  status.version = "1.4.0";
  status.downloaded = 5;
  // The dump lists members in key order and writes unset optional members as null.
  EXPECT_EQ(
      to_json(status).dump(),
      R"({"downloaded":5,"error":null,"phase":"downloading","total":null,"version":"1.4.0"})");
}

}  // namespace
}  // namespace quillory::updates
