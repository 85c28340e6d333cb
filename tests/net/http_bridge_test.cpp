/*
 * Tests HttpBridge, which serves the page's fetch protocol against an allow list of URL patterns.
 * fetch stages a request and returns an id. fetch_send sends it and answers the response head,
 * which carries a body id. fetch_read_body answers one chunk at a time as an array of byte values
 * whose last element is the end flag, and the body is forgotten after its end. fetch_cancel and
 * fetch_cancel_body fail a pending wait with "Request cancelled". Answers arrive later through the
 * GLib main context that MainContext drives, and TestServer counts hits so a test can show a
 * refused request never connected.
 */
#include "quillory/net/http_bridge.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "main_context.hpp"
#include "test_server.hpp"

namespace quillory::net {
namespace {

using nlohmann::json;

class HttpBridgeTest : public ::testing::Test {
 protected:
  static UrlAllowList allow(const std::string& pattern) {
    Result<UrlAllowList> list = UrlAllowList::from_patterns({pattern});
    EXPECT_TRUE(list.ok()) << list.message();
    return *list;
  }

  static json config(const std::string& url, const std::string& method = "GET") {
    // The plain case: no headers, no body, no redirects followed, and null timeout, proxy and
    // danger. Tests change one field of it at a time.
    return json{{"clientConfig",
                 {{"method", method},
                  {"url", url},
                  {"headers", json::array()},
                  {"data", nullptr},
                  {"maxRedirections", 0},
                  {"connectTimeout", nullptr},
                  {"proxy", nullptr},
                  {"danger", nullptr}}}};
  }

  Result<json> run(HttpBridge& bridge, const char* operation, const json& args) {
    // await pumps the main context until `done` is called; an empty result means it never was.
    std::optional<Result<json>> answer =
        loop_.await([&](Completion done) { bridge.call(operation, args, std::move(done)); });
    if (!answer) return fail(std::string(operation) + " never completed");
    return std::move(*answer);
  }

  // fetch followed by fetch_send: the response head.
  Result<json> head_of(HttpBridge& bridge, const json& args) {
    Result<json> id = run(bridge, "fetch", args);
    if (!id.ok()) return id;
    // fetch only stages the request; the head comes from fetch_send under the same id.
    return run(bridge, "fetch_send", json{{"rid", *id}});
  }

  static std::string bytes_of(const json& chunk) {
    std::string text;
    // Every element but the last is a byte value; the last is the end flag, so it is skipped.
    for (size_t i = 0; i + 1 < chunk.size(); ++i) text += static_cast<char>(chunk[i].get<int>());
    return text;
  }

  // Reads a body to its end flag; the chunks' sizes go to `sizes`.
  std::string read_body(HttpBridge& bridge, uint64_t body_id, std::vector<size_t>& sizes) {
    std::string body;
    for (;;) {
      Result<json> chunk = run(bridge, "fetch_read_body", json{{"rid", body_id}});
      EXPECT_TRUE(chunk.ok()) << chunk.message();
      // Nothing from the chunk flagged 1 is appended, and a failed read also ends the loop with
      // what has been read so far.
      if (!chunk.ok() || chunk->back() == 1) return body;
      EXPECT_EQ(chunk->back(), 0);
      sizes.push_back(chunk->size() - 1);
      body += bytes_of(*chunk);
    }
  }

  testing::TestServer server_;
  testing::MainContext loop_;
};

std::optional<std::string> header(const json& head, const std::string& name) {
  for (const json& pair : head["headers"]) {
    if (g_ascii_strcasecmp(pair[0].get<std::string>().c_str(), name.c_str()) == 0) {
      return pair[1].get<std::string>();
    }
  }
  return std::nullopt;
}

TEST_F(HttpBridgeTest, RedirectReachesTheCallerUnfollowed) {
  HttpBridge bridge(allow(server_.url("/**")));
  Result<json> head = head_of(bridge, config(server_.url("/redirect")));
  ASSERT_TRUE(head.ok()) << head.message();
  // With maxRedirections 0, the 302 comes back as it is, with its Location header, and the target
  // is never requested.
  EXPECT_EQ((*head)["status"], 302);
  EXPECT_EQ((*head)["statusText"], "Found");
  EXPECT_EQ((*head)["url"], server_.url("/redirect"));
  EXPECT_EQ(header(*head, "Location"), server_.url("/target"));
  EXPECT_EQ(server_.hits("/target"), 0);
  std::vector<size_t> sizes;
  // The redirect answer still has its own body to read, the text "moved".
  EXPECT_EQ(read_body(bridge, (*head)["rid"].get<uint64_t>(), sizes), "moved");
}

TEST_F(HttpBridgeTest, BodyArrivesInChunksUntilTheEndFlag) {
  HttpBridge bridge(allow(server_.url("/**")));
  Result<json> head = head_of(bridge, config(server_.url("/big")));
  ASSERT_TRUE(head.ok()) << head.message();
  EXPECT_EQ((*head)["status"], 200);
  std::vector<size_t> sizes;
  const uint64_t body_id = (*head)["rid"].get<uint64_t>();
  EXPECT_EQ(read_body(bridge, body_id, sizes), testing::TestServer::big_body());
  // More than one data chunk shows that the body is streamed rather than answered whole.
  EXPECT_GT(sizes.size(), 1u);
  Result<json> after_end = run(bridge, "fetch_read_body", json{{"rid", body_id}});
  EXPECT_FALSE(after_end.ok()) << "a finished body is released";
}

TEST_F(HttpBridgeTest, SendsMethodHeadersAndBody) {
  HttpBridge bridge(allow(server_.url("/**")));
  json args = config(server_.url("/echo"), "POST");
  args["clientConfig"]["headers"] = json::array(
      {json::array({"X-Test", "abc"}), json::array({"Content-Type", "application/octet-stream"})});
  args["clientConfig"]["data"] = json::array({104, 105, 0, 255});
  Result<json> head = head_of(bridge, args);
  ASSERT_TRUE(head.ok()) << head.message();
  std::vector<size_t> sizes;
  // The echo endpoint answers the method, the X-Test value, the content type and the raw body, one
  // per line. The bytes 104 and 105 read "hi", followed by a NUL and 0xFF: 5 + 4 + 25 + 4 = 38
  // bytes.
  EXPECT_EQ(read_body(bridge, (*head)["rid"].get<uint64_t>(), sizes),
            std::string("POST\nabc\napplication/octet-stream\nhi\0\xFF", 38));
}

TEST_F(HttpBridgeTest, DisallowedUrlFailsBeforeAnyConnection) {
  HttpBridge bridge(allow(server_.url("/allowed/**")));
  for (const std::string& url :
       {server_.url("/other"), "http://localhost:" + std::to_string(server_.port()) + "/allowed/x",
        "http://user@127.0.0.1:" + std::to_string(server_.port()) + "/allowed/x"}) {
    Result<json> id = run(bridge, "fetch", config(url));
    ASSERT_FALSE(id.ok()) << url;
    EXPECT_EQ(id.message(), "URL not allowed for requests: " + url);
  }
  // settle runs any pending work before the hits are counted, so zero hits shows no connection was
  // made.
  loop_.settle();
  EXPECT_EQ(server_.total_hits(), 0);
}

TEST_F(HttpBridgeTest, CancelFailsTheWaitingSend) {
  HttpBridge bridge(allow(server_.url("/**")));
  Result<json> id = run(bridge, "fetch", config(server_.url("/hang")));
  ASSERT_TRUE(id.ok()) << id.message();
  std::optional<Result<json>> sent;
  // Called directly rather than through run, so the test can keep pumping the loop while the send
  // waits.
  bridge.fetch_send(json{{"rid", *id}}, [&](Result<json> r) { sent = std::move(r); });
  // Waits until the server holds the request, so the cancel hits an exchange that is in flight.
  loop_.run_until([&] { return server_.hits("/hang") == 1; });
  ASSERT_FALSE(sent.has_value());

  Result<json> cancelled = run(bridge, "fetch_cancel", json{{"rid", *id}});
  ASSERT_TRUE(cancelled.ok());
  loop_.run_until([&] { return sent.has_value(); });
  ASSERT_TRUE(sent.has_value());
  ASSERT_FALSE(sent->ok());
  EXPECT_EQ(sent->message(), "Request cancelled");
  // After the cancel the id is gone, so a second send fails.
  EXPECT_FALSE(run(bridge, "fetch_send", json{{"rid", *id}}).ok());
}

TEST_F(HttpBridgeTest, CancelBodyStopsAReadInProgress) {
  HttpBridge bridge(allow(server_.url("/**")));
  Result<json> head = head_of(bridge, config(server_.url("/endless")));
  ASSERT_TRUE(head.ok()) << head.message();
  const uint64_t body_id = (*head)["rid"].get<uint64_t>();
  Result<json> first = run(bridge, "fetch_read_body", json{{"rid", body_id}});
  ASSERT_TRUE(first.ok()) << first.message();
  EXPECT_EQ(bytes_of(*first), "first chunk");

  std::optional<Result<json>> second;
  bridge.fetch_read_body(json{{"rid", body_id}}, [&](Result<json> r) { second = std::move(r); });
  // The server has sent one chunk and then stalls, so after settling the second read must still be
  // pending.
  loop_.settle();
  ASSERT_FALSE(second.has_value()) << "the server sends nothing more";
  ASSERT_TRUE(run(bridge, "fetch_cancel_body", json{{"rid", body_id}}).ok());
  loop_.run_until([&] { return second.has_value(); });
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->message(), "Request cancelled");
  EXPECT_FALSE(run(bridge, "fetch_read_body", json{{"rid", body_id}}).ok());

  // The bridge keeps serving after the abandoned exchange.
  Result<json> next = head_of(bridge, config(server_.url("/redirect")));
  ASSERT_TRUE(next.ok()) << next.message();
  EXPECT_EQ((*next)["status"], 302);
}

TEST_F(HttpBridgeTest, RefusedConnectionIsOneMessage) {
  // Binding to port 0 lets the kernel pick a free port. Closing the socket leaves that port with
  // no listener, so the bridge's connection is refused.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(probe);  // nothing listens there now
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";
  HttpBridge bridge(allow("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/**"));
  Result<json> head = head_of(bridge, config(url));
  ASSERT_FALSE(head.ok());
  // Only the presence of a message is checked, not its wording.
  EXPECT_FALSE(head.message().empty());
}

// A listener whose accept queue is full: further connection attempts go unanswered.
class Unanswered {
 public:
  // The listen backlog is 0 and the four non-blocking fillers are never accepted, so they take up
  // the queue and the bridge's own attempt is left waiting.
  Unanswered() : listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener_, 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    for (int& filler : fillers_) {
      filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), length);
    }
  }
  ~Unanswered() {
    for (int filler : fillers_) ::close(filler);
    ::close(listener_);
  }
  Unanswered(const Unanswered&) = delete;
  Unanswered& operator=(const Unanswered&) = delete;
  int port() const { return port_; }

 private:
  int listener_;
  int fillers_[4] = {};
  int port_ = 0;
};

TEST_F(HttpBridgeTest, ConnectTimeoutEndsAnUnansweredConnection) {
  Unanswered target;
  const std::string origin = "http://127.0.0.1:" + std::to_string(target.port());
  HttpBridge bridge(allow(origin + "/**"));
  json args = config(origin + "/x");
  args["clientConfig"]["connectTimeout"] = 200;
  Result<json> head = head_of(bridge, args);
  ASSERT_FALSE(head.ok());
  // The head fails with this fixed message instead of waiting on the unanswered socket.
  EXPECT_EQ(head.message(), "Connection timed out");
}

TEST_F(HttpBridgeTest, MalformedOrUnsafeRequestsAreRejectedUnsent) {
  HttpBridge bridge(allow(server_.url("/**")));
  json no_config = json::object();
  json bad_header = config(server_.url("/echo"));
  bad_header["clientConfig"]["headers"] = json::array({json::array({"X-Test", "a\r\nEvil: 1"})});
  json bad_byte = config(server_.url("/echo"));
  bad_byte["clientConfig"]["data"] = json::array({256});
  json danger = config(server_.url("/echo"));
  danger["clientConfig"]["danger"] = {{"acceptInvalidCerts", true},
                                      {"acceptInvalidHostnames", false}};
  json proxy = config(server_.url("/echo"));
  proxy["clientConfig"]["proxy"] = {{"all", "http://proxy.example:3128"}};
  json bad_method = config(server_.url("/echo"), "GET /x");
  // Each is refused at fetch: no clientConfig, a header value carrying CR LF, a byte above 255, a
  // request to relax certificate checks, a proxy, and a method containing a space and a path. None
  // reaches the server.
  for (const json& args : {no_config, bad_header, bad_byte, danger, proxy, bad_method}) {
    Result<json> id = run(bridge, "fetch", args);
    EXPECT_FALSE(id.ok()) << args.dump();
  }
  // A string id is a type error, and the message names the argument and the operation.
  EXPECT_EQ(run(bridge, "fetch_send", json{{"rid", "1"}}).message(),
            "Invalid argument rid of fetch_send: expected an id number");
  EXPECT_FALSE(run(bridge, "fetch_send", json{{"rid", 999}}).ok());
  // Cancelling an unknown id is answered ok, while sending with one fails.
  EXPECT_TRUE(run(bridge, "fetch_cancel", json{{"rid", 999}}).ok());
  // call reports an unknown operation name through its return value.
  EXPECT_FALSE(bridge.call("fetch_everything", json::object(), [](Result<json>) {}));
  loop_.settle();
  EXPECT_EQ(server_.total_hits(), 0);
}

TEST_F(HttpBridgeTest, AnswersNeverArriveInsideTheCall) {
  HttpBridge bridge(allow(server_.url("/**")));
  bool answered = false;
  // Even a request that fails at once, having no clientConfig, is answered from the main context,
  // never inside fetch itself.
  bridge.fetch(json::object(), [&](Result<json>) { answered = true; });
  EXPECT_FALSE(answered);
  loop_.run_until([&] { return answered; });
  EXPECT_TRUE(answered);
}

// The client keeps at most two connections per host: an answer whose stream is never
// released would leave every later request to that host waiting for good.
TEST_F(HttpBridgeTest, AnswersWithoutABodyGiveTheirConnectionBack) {
  HttpBridge bridge(allow(server_.url("/**")));
  // Three rounds need more than two connections, so the third head arrives only if the body-less
  // answers gave theirs back. The redirect that follows checks once more.
  for (int round = 0; round < 3; ++round) {
    Result<json> head = head_of(bridge, config(server_.url("/empty")));
    ASSERT_TRUE(head.ok()) << head.message();
    EXPECT_EQ((*head)["status"], 204);  // the page reads nothing for a 204
  }
  Result<json> fourth = head_of(bridge, config(server_.url("/redirect")));
  ASSERT_TRUE(fourth.ok()) << fourth.message();
  EXPECT_EQ((*fourth)["status"], 302);
}

TEST_F(HttpBridgeTest, AbortingAfterTheHeadGivesTheConnectionBack) {
  HttpBridge bridge(allow(server_.url("/**")));
  Result<json> id = run(bridge, "fetch", config(server_.url("/big")));
  ASSERT_TRUE(id.ok()) << id.message();
  ASSERT_TRUE(run(bridge, "fetch_send", json{{"rid", *id}}).ok());
  // The page aborts its request once the head is in: it names the request, not the body.
  ASSERT_TRUE(run(bridge, "fetch_cancel", json{{"rid", *id}}).ok());

  // Two more exchanges open at the same time need both connections.
  Result<json> first = head_of(bridge, config(server_.url("/big")));
  ASSERT_TRUE(first.ok()) << first.message();
  Result<json> second = head_of(bridge, config(server_.url("/big")));
  ASSERT_TRUE(second.ok()) << second.message();
  std::vector<size_t> sizes;
  // Both bodies are read to their end, which needs the cancelled exchange to have released its
  // connection.
  for (const Result<json>* head : {&first, &second}) {
    EXPECT_EQ(read_body(bridge, (**head)["rid"].get<uint64_t>(), sizes),
              testing::TestServer::big_body());
  }
}

TEST_F(HttpBridgeTest, ABodyThePageAbandonsIsDroppedAfterTheIdleLimit) {
  // A 300 ms idle limit. The two unread bodies hold both connections until it drops them.
  HttpBridge bridge(allow(server_.url("/**")), {std::chrono::milliseconds(300)});
  std::vector<uint64_t> abandoned;
  for (int round = 0; round < 2; ++round) {
    Result<json> head = head_of(bridge, config(server_.url("/big")));
    ASSERT_TRUE(head.ok()) << head.message();
    abandoned.push_back((*head)["rid"].get<uint64_t>());
  }
  // Pumps for 600 ms, twice the idle limit, with a condition that never ends the wait early.
  loop_.run_until([] { return false; }, std::chrono::milliseconds(600));
  // This third request can only get a connection if the idle limit dropped the abandoned bodies.
  Result<json> next = head_of(bridge, config(server_.url("/big")));
  ASSERT_TRUE(next.ok()) << next.message();
  for (uint64_t body : abandoned) {
    EXPECT_EQ(run(bridge, "fetch_read_body", json{{"rid", body}}).message(),
              "Unknown body id " + std::to_string(body));
  }
}

TEST_F(HttpBridgeTest, AReasonPhraseThatIsNotUtf8ReachesThePageRepaired) {
  HttpBridge bridge(allow(server_.url("/**")));
  Result<json> head = head_of(bridge, config(server_.url("/cafe")));
  ASSERT_TRUE(head.ok()) << head.message();
  EXPECT_EQ((*head)["status"], 200);
  // The reason phrase from /cafe reaches the head with U+FFFD in place of its invalid byte. dump,
  // which throws on invalid UTF-8 by default, then succeeds.
  EXPECT_EQ((*head)["statusText"], "Caf\xEF\xBF\xBD");
  EXPECT_NO_THROW((void)head->dump()) << "every text of the head is valid UTF-8";
}

// A session cookie comes back only on credentialed requests to the origin that set it: not on
// requests without credentials, not to another port of the same host, and never to the page.
TEST_F(HttpBridgeTest, CookiesReturnOnlyOnCredentialedRequestsToTheirOrigin) {
  testing::TestServer other;
  Result<UrlAllowList> list = UrlAllowList::from_patterns({server_.url("/**"), other.url("/**")});
  ASSERT_TRUE(list.ok()) << list.message();
  HttpBridge bridge(*list);
  // The cookie value carries this server's port, so it cannot be mistaken for one the other server
  // would set. The cookie endpoint's body is the cookie it received.
  const std::string own = "sid=" + std::to_string(server_.port());
  struct Step {
    std::string url;
    const char* credentials;
    std::string cookie_sent;
  };
  // In order: the first request sets the cookie and sends none; include sends it back; omit and
  // same-origin send nothing; the other server's port gets nothing; include sends it again.
  const std::vector<Step> steps = {
      {server_.url("/cookie"), "include", ""},  // sets the cookie
      {server_.url("/cookie"), "include", own},    {server_.url("/cookie"), "omit", ""},
      {server_.url("/cookie"), "same-origin", ""}, {other.url("/cookie"), "include", ""},
      {server_.url("/cookie"), "include", own},
  };
  for (const Step& step : steps) {
    json args = config(step.url);
    args["clientConfig"]["credentials"] = step.credentials;
    Result<json> head = head_of(bridge, args);
    ASSERT_TRUE(head.ok()) << head.message();
    // Set-Cookie is always removed from the head the page sees.
    EXPECT_EQ(header(*head, "Set-Cookie"), std::nullopt) << step.url;
    std::vector<size_t> sizes;
    EXPECT_EQ(read_body(bridge, (*head)["rid"].get<uint64_t>(), sizes), step.cookie_sent)
        << step.url << " " << step.credentials;
  }
}

TEST_F(HttpBridgeTest, DestroyingTheBridgeAbortsOpenExchanges) {
  {
    HttpBridge bridge(allow(server_.url("/**")));
    Result<json> head = head_of(bridge, config(server_.url("/endless")));
    ASSERT_TRUE(head.ok()) << head.message();
    Result<json> hanging = run(bridge, "fetch", config(server_.url("/hang")));
    ASSERT_TRUE(hanging.ok());
    loop_.run_until([&] { return server_.hits("/hang") == 1; });
  }
  // Leaving the scope destroys the bridge while a body is open and a request is pending. settle
  // then runs whatever the teardown posted, and the test passes if this ends without a crash or a
  // hang.
  loop_.settle();
}

}  // namespace
}  // namespace quillory::net
