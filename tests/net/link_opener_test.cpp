#include "quillory/net/link_opener.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_context.hpp"

namespace quillory::net {
namespace {

using nlohmann::json;

class LinkOpenerTest : public ::testing::Test {
 protected:
  LinkOpenerTest()
      : opener_(*UrlAllowList::from_patterns(
                    {"https://site.example/**", "https://account.example/manual/**"}),
                [this](const std::string& url, Completion done) {
                  launched_.push_back(url);
                  done(json(nullptr));
                }) {}

  Result<json> open(const json& args) {
    std::optional<Result<json>> answer =
        loop_.await([&](Completion done) { opener_.open_url(args, std::move(done)); });
    if (!answer) return fail("open_url never completed");
    return std::move(*answer);
  }

  testing::MainContext loop_;
  std::vector<std::string> launched_;
  LinkOpener opener_;
};

TEST_F(LinkOpenerTest, AllowedLinksGoToTheBrowserAsChecked) {
  ASSERT_TRUE(open(json{{"url", "https://SITE.example/a/../docs?x=1"}}).ok());
  ASSERT_TRUE(open(json{{"url", "https://account.example/manual/start"}, {"with", nullptr}}).ok());
  EXPECT_EQ(launched_, (std::vector<std::string>{"https://SITE.example/docs?x=1",
                                                 "https://account.example/manual/start"}));
}

TEST_F(LinkOpenerTest, OtherLinksFailWithoutLaunching) {
  for (const char* url :
       {"https://evil.example/", "http://site.example/", "https://account.example/",
        "https://site.example@evil.example/", "file:///etc/passwd"}) {
    Result<json> answer = open(json{{"url", url}});
    ASSERT_FALSE(answer.ok()) << url;
    EXPECT_EQ(answer.message(), std::string("URL not allowed for opening: ") + url);
  }
  EXPECT_FALSE(open(json{{"url", "https://site.example/"}, {"with", "firefox"}}).ok());
  EXPECT_FALSE(open(json{{"url", 7}}).ok());
  EXPECT_FALSE(open(json::object()).ok());
  EXPECT_TRUE(launched_.empty());
}

}  // namespace
}  // namespace quillory::net
