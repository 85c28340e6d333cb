/*
 * Tests the pure release rules the updater applies before downloading: semantic version ordering,
 * choosing a newer release for this platform from a manifest, whether a manifest permits an
 * automatic install, and whether a download address lies on the update server below the updates
 * path. Each test feeds literal inputs and checks only the returned value or its ok state, so no
 * network or files are involved.
 */
#include "quillory/updates/release_rules.hpp"

#include <gtest/gtest.h>

namespace quillory::updates {
namespace {

TEST(CompareVersions, OrdersSemanticVersions) {
  struct Case {
    const char* left;
    const char* right;
    int sign;
  };
  // The cases follow semantic versioning precedence: numeric parts compare as numbers, a
  // pre-release sorts before its release, numeric identifiers sort before alphanumeric ones, and
  // build metadata after + is ignored.
  for (const Case& c : {Case{"1.3.1", "1.3.1", 0}, Case{"1.3.10", "1.3.9", 1},
                        Case{"1.4.0", "1.3.99", 1}, Case{"2.0.0", "10.0.0", -1},
                        Case{"1.4.0-rc.1", "1.4.0", -1}, Case{"1.4.0-rc.2", "1.4.0-rc.10", -1},
                        Case{"1.4.0-1", "1.4.0-alpha", -1}, Case{"1.4.0+build.7", "1.4.0", 0}}) {
    auto order = compare_versions(c.left, c.right);
    ASSERT_TRUE(order.ok()) << c.left;
    // Only the sign of the comparison is checked: (x > 0) - (x < 0) maps any result to -1, 0 or 1,
    // so 7 becomes 1.
    EXPECT_EQ((*order > 0) - (*order < 0), c.sign) << c.left << " vs " << c.right;
  }
  // Refused forms, in order: two parts, four parts, a leading zero, a non-numeric part, an empty
  // text and an empty pre-release.
  for (const char* bad : {"1.3", "1.3.1.1", "01.3.1", "1.x.1", "", "1.3.1-"}) {
    EXPECT_FALSE(compare_versions(bad, "1.3.1").ok()) << bad;
  }
}

constexpr const char* kManifest =
    R"({"version":"1.4.0","notes":"n","pub_date":"2026-12-15T00:00:00Z",
  "minimumUpdaterProtocol":1,"manualInstallRequired":false,
  "platforms":{"linux-x86_64":{"url":"https://u.test/morvex/updates/q.deb","signature":"c2ln"}}})";

TEST(SelectRelease, NewerReleaseForThisPlatform) {
  auto release = select_release(kManifest, "1.3.1");
  ASSERT_TRUE(release.ok()) << release.message();
  ASSERT_TRUE(release->has_value());
  EXPECT_EQ((*release)->version, "1.4.0");
  EXPECT_EQ((*release)->url, "https://u.test/morvex/updates/q.deb");
  EXPECT_EQ((*release)->signature, "c2ln");
  EXPECT_TRUE(allows_automatic_install((*release)->manifest));

  // An equal version is not an error: the result is ok but holds no release.
  auto same = select_release(kManifest, "1.4.0");
  ASSERT_TRUE(same.ok());
  EXPECT_FALSE(same->has_value());
  // A manifest without an entry for this platform is an error, and so is text that is not JSON.
  EXPECT_FALSE(select_release(R"({"version":"1.4.0","platforms":{}})", "1.3.1").ok());
  EXPECT_FALSE(select_release("not json", "1.3.1").ok());
}

TEST(AllowsAutomaticInstall, NeedsProtocolOneAndNoManualInstall) {
  using nlohmann::json;
  EXPECT_TRUE(allows_automatic_install(
      json::parse(R"({"minimumUpdaterProtocol":1,"manualInstallRequired":false})")));
  // Refused, in order: a higher protocol, each field missing, manual install set, and a protocol
  // given as a string or as a non-integer number.
  for (const char* manifest :
       {R"({"minimumUpdaterProtocol":2,"manualInstallRequired":false})",
        R"({"minimumUpdaterProtocol":1})", R"({"manualInstallRequired":false})",
        R"({"minimumUpdaterProtocol":1,"manualInstallRequired":true})",
        R"({"minimumUpdaterProtocol":"1","manualInstallRequired":false})",
        R"({"minimumUpdaterProtocol":1.5,"manualInstallRequired":false})"}) {
    EXPECT_FALSE(allows_automatic_install(json::parse(manifest))) << manifest;
  }
}

TEST(TrustedDownloadUrl, OnlyTheUpdateServerBelowTheUpdatesPath) {
  const char* origin = "https://updates.quillory.io";
  EXPECT_TRUE(
      is_trusted_download_url("https://updates.quillory.io/morvex/updates/q_1.4.0.deb", origin));
  // The host compares without regard to case, and a query after the file name is allowed.
  EXPECT_TRUE(
      is_trusted_download_url("https://UPDATES.quillory.io/morvex/updates/q.deb?x=1", origin));
  // Refused, in order: plain http, another host, a host that only begins with the server's name,
  // that name used as user info, an explicit port, another path prefix, the folder itself, raw and
  // percent-encoded dot segments, a query before the path, a path that only starts with the
  // folder's name, and text that is not a URL.
  for (const char* url :
       {"http://updates.quillory.io/morvex/updates/q.deb", "https://evil.test/morvex/updates/q.deb",
        "https://updates.quillory.io.evil.test/morvex/updates/q.deb",
        "https://updates.quillory.io@evil.test/morvex/updates/q.deb",
        "https://updates.quillory.io:8443/morvex/updates/q.deb",
        "https://updates.quillory.io/quillory/updates/q.deb",
        "https://updates.quillory.io/morvex/updates/",
        "https://updates.quillory.io/morvex/updates/../../q.deb",
        "https://updates.quillory.io/morvex/updates/%2e%2e/q.deb",
        "https://updates.quillory.io?/morvex/updates/q.deb",
        "https://updates.quillory.io/morvex/updatesq.deb", "not a url"}) {
    EXPECT_FALSE(is_trusted_download_url(url, origin)) << url;
  }
}

}  // namespace
}  // namespace quillory::updates
