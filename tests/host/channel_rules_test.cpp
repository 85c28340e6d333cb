/*
 * Checks the rules at the boundary between the page and the host. encode_answer and valid_utf8
 * turn bytes that are not UTF-8 into U+FFFD replacement characters, so an answer always
 * serialises. may_call admits a granted command only from the exact origin of the program's own
 * pages. ungranted lists each registered command name that has no grant. The last test builds a
 * full state registry and registers the real host commands on a dispatcher whose poster runs each
 * job inline.
 */
#include <gtest/gtest.h>

#include "answer_encoding.hpp"
#include "command_permissions.hpp"
#include "host_commands.hpp"
#include "host_state.hpp"
#include "quillory/storage/wallet_storage.hpp"
#include "update_service.hpp"

namespace quillory::host {
namespace {

TEST(EncodeAnswer, BytesThatAreNotUtf8ReachThePageRepaired) {
  const Json head = {{"status", 200},
                     {"statusText", "Caf\xE9"},
                     {"headers", Json::array({Json::array({"X", "a\xFF\xFE"})})}};
  const Result<std::string> text = encode_answer(head);
  ASSERT_TRUE(text.ok()) << text.message();
  const Json back = Json::parse(*text);
  // 0xE9 alone is not a valid UTF-8 sequence, so it becomes EF BF BD, the encoding of U+FFFD. 0xFF
  // and 0xFE each get their own replacement, which is why the header value ends in two of them.
  EXPECT_EQ(back["statusText"], "Caf\xEF\xBF\xBD");
  EXPECT_EQ(back["headers"][0][1], "a\xEF\xBF\xBD\xEF\xBF\xBD");
  // A lead byte 0xC3 cut off at the end of the text is replaced as well, so truncated sequences
  // are repaired too.
  EXPECT_EQ(valid_utf8("reason: \xC3"), "reason: \xEF\xBF\xBD");
}

TEST(CommandGrants, OnlyTheProgramsOwnPagesMayCall) {
  struct Case {
    const char* page;
    bool allowed;
  };
  // The accepted pages differ only in path and fragment. Each refusal changes something else:
  // scheme case, host, port, userinfo, a leading space, or nesting the origin inside another URL.
  // This shows the origin is compared exactly.
  const Case cases[] = {
      {"quillory://app/index.html", true},
      {"quillory://app/", true},
      {"quillory://app/lock-screen#x", true},
      {"quillory://app", false},
      {"quillory://apps/index.html", false},
      {"quillory://app.evil/index.html", false},
      {"quillory://app:80/index.html", false},
      {"quillory://user@app/index.html", false},
      {"QUILLORY://APP/index.html", false},
      {" quillory://app/index.html", false},
      {"http://127.0.0.1:8000/quillory://app/", false},
      {"blob:quillory://app/1234", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(may_call("desktop_storage_get", c.page), c.allowed) << c.page;
    EXPECT_EQ(may_call("hardware_protect_update", c.page), c.allowed) << c.page;
  }
  // A command with no grant is refused even when the page is allowed.
  EXPECT_FALSE(may_call("desktop_spawn_shell", "quillory://app/index.html"));
}

TEST(CommandGrants, EveryRegisteredHostCommandIsListed) {
  StateRegistry state;
  state.manage(std::make_unique<storage::WalletStorage>());
  state.manage(std::make_unique<HardwareState>());
  auto& updates = state.manage(std::make_unique<AppUpdates>());
  state.manage(make_update_service(updates, state.get<HardwareState>(), {}));
  Dispatcher dispatcher([](std::function<void()> job) { job(); }, 1, 1);
  register_host_commands(dispatcher, state);
  ASSERT_FALSE(dispatcher.names().empty());
  EXPECT_EQ(ungranted(dispatcher.names()), std::vector<std::string>{});
  // A command added without a grant appears in ungranted, so the empty result above is not
  // vacuous.
  dispatcher.add("unlisted", run_command(Runs::Sync, {}, [](const Json&) { return Json(); }));
  EXPECT_EQ(ungranted(dispatcher.names()), std::vector<std::string>{"unlisted"});
}

}  // namespace
}  // namespace quillory::host
