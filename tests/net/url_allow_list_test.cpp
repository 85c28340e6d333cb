#include "quillory/net/url_allow_list.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quillory/release_settings.hpp"

namespace quillory::net {
namespace {

UrlAllowList sample_list() {
  Result<UrlAllowList> list = UrlAllowList::from_patterns({
      "https://provider.example/**",
      "https://updates.example/quillory/updates/**",
      "http://127.0.0.1:27100/**",
      "https://docs.example/manual/**",
  });
  EXPECT_TRUE(list.ok()) << list.message();
  return *list;
}

struct Case {
  const char* url;
  bool allowed;
};

TEST(UrlAllowListTest, MatchesOriginAndPathPrefixOnly) {
  const UrlAllowList list = sample_list();
  const Case cases[] = {
      {"https://provider.example/", true},
      {"https://provider.example", true},
      {"https://provider.example/rpc/v1?x=1#part", true},
      {"https://PROVIDER.Example/any/other/path", true},
      {"HTTPS://provider.example:443/a", true},
      {"http://provider.example/a", false},
      {"https://provider.example:8443/a", false},
      {"https://provider.example.evil.com/", false},
      {"https://evil.com/provider.example/", false},
      {"https://provider.example@evil.com/", false},
      {"https://evil.com\\@provider.example/", false},
      {"https://user:pass@provider.example/", false},
      {"https://updates.example/quillory/updates/fw.bin", true},
      {"https://updates.example/quillory/updates/", true},
      {"https://updates.example/quillory/updates", false},
      {"https://updates.example/quillory/updatesX/fw.bin", false},
      {"https://updates.example/other", false},
      {"https://updates.example/quillory/updates/../../secret", false},
      {"https://updates.example/quillory/updates/%2e%2e/%2E%2E/secret", false},
      {"https://updates.example/quillory/updates/..%2f..%2fsecret", false},
      {"https://updates.example/quillory/updates/..%5C..%5Csecret", false},
      {"https://docs.example/manual/start", true},
      {"https://docs.example/manual", false},
      {"https://docs.example/blog", false},
      {"http://127.0.0.1:27100/rpc/v0", true},
      {"http://127.0.0.1:27101/rpc/v0", false},
      {"https://127.0.0.1:27100/rpc/v0", false},
      {"http://localhost:27100/rpc/v0", false},
      {"ftp://provider.example/", false},
      {"javascript:alert(1)", false},
      {"/relative/path", false},
      {"not a url", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list.allows(c.url), c.allowed) << c.url;
  }
}

TEST(UrlAllowListTest, ParsesUrlsIntoTheirDecidingParts) {
  Result<UrlParts> parts = parse_http_url("HTTPS://Provider.Example/a/./b/../c?q");
  ASSERT_TRUE(parts.ok()) << parts.message();
  EXPECT_EQ(parts->scheme, "https");
  EXPECT_EQ(parts->host, "provider.example");
  EXPECT_EQ(parts->port, 443);
  EXPECT_EQ(parts->path, "/a/c");
  EXPECT_FALSE(parse_http_url("https://name@provider.example/").ok());
  EXPECT_FALSE(parse_http_url("file:///etc/passwd").ok());
  EXPECT_FALSE(parse_http_url("https:///no-host").ok());
}

TEST(UrlAllowListTest, RejectsMalformedPatterns) {
  for (const char* pattern : {"provider.example/**", "https://host/ab**", "ftp://host/**"}) {
    EXPECT_FALSE(UrlAllowList::from_patterns({pattern}).ok()) << pattern;
  }
}

TEST(UrlAllowListTest, ReleaseListsBoundBridgeAndOpener) {
  Result<UrlAllowList> bridge = bridge_allow_list();
  Result<UrlAllowList> opener = opener_allow_list();
  ASSERT_TRUE(bridge.ok()) << bridge.message();
  ASSERT_TRUE(opener.ok()) << opener.message();
  const std::string provider = release::kProviderOrigin;
  const std::string updates = std::string(release::kUpdateOrigin) + release::kFirmwareReleasePath;
  const std::string account = release::kAccountSiteOrigin;

  EXPECT_TRUE(bridge->allows(provider + release::kRpcV1Path));
  EXPECT_TRUE(bridge->allows(updates + "/index.json"));
  EXPECT_FALSE(bridge->allows(std::string(release::kUpdateOrigin) + "/other"));
  EXPECT_FALSE(bridge->allows(std::string(release::kExplorerOrigin) + "/tx/1"));

  EXPECT_TRUE(opener->allows(provider + "/account"));
  EXPECT_TRUE(opener->allows(std::string(release::kExplorerOrigin) + "/tx/1"));
  EXPECT_TRUE(opener->allows(std::string(release::kSourceSiteOrigin) + "/org/repo"));
  EXPECT_TRUE(opener->allows(std::string(release::kProductSiteOrigin) + "/"));
  EXPECT_TRUE(opener->allows(std::string(release::kMakerSiteOrigin) + "/about"));
  EXPECT_TRUE(opener->allows(account + "/manual/wallets"));
  EXPECT_FALSE(opener->allows(account + "/settings"));
  EXPECT_FALSE(opener->allows(updates + "/index.json"));
}

}  // namespace
}  // namespace quillory::net
