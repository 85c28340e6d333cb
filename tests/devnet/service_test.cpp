// The devnet's HTTP handlers, called as the server calls them.
#include "quillory/devnet/service.hpp"

#include <gmock/gmock.h>

#include "ledger_fixture.hpp"
#include "nockchain/public/v2/nockchain.pb.h"
#include "quillory/chain/cheetah/point_codec.hpp"
#include "quillory/chain/cheetah/schnorr.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/devnet/grpc_convert.hpp"
#include "quillory/devnet/http.hpp"
#include "quillory/hex.hpp"
#include "quillory/keys/message_signing.hpp"
#include "quillory/nockchain_api/grpc_web.hpp"
#include "quillory/nockchain_api/raw_tx_proto.hpp"
#include "quillory/nockchain_api/send_answer.hpp"

namespace quillory::devnet::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using testkit::Key;
using testkit::test_key;

// Amounts in these tests are written as multiples of kNock.
constexpr uint64_t kNock = 65536;

// Turns each pair of hex digits into one byte; a trailing odd digit is ignored, and non-hex text
// makes std::stoi throw.
std::string from_hex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// The conversion vector of the public API reference: request bytes and the noun they carry.
struct ConversionCase {
  // request holds the hex of a serialized send request, and jam the hex of the noun its raw
  // transaction must convert to.
  const char* request;
  const char* jam;
};
// Both cases are compared exactly, so any change in the conversion shows up as a mismatch against
// the stored hex.
const ConversionCase kConversionCases[] = {
    {"0a140a02080b1202080c1a02080d2202080e2a02080f12eb010a02080112140a02080b1202080c1a02080d2202"
     "080e2a02080f1ace010a2c0a140a020801120208021a020803220208042a02080512140a020806120208071a02"
     "0808220208092a02080a129d01129a010a420a3e0a1c0a1a0a18080112140a020815120208161a020817220208"
     "182a02081910011a160a140a02081f120208201a020821220208222a02082320e6eab1e3061200124f12140a02"
     "08291202082a1a02082b2202082c2a02082d1a190a170a06627269646765120d19f0c5c2e6cac1df81f006d314"
     "220608808080b5182a140a020833120208341a020835220208362a0208371a0308b817",
     "7141360807e9200ef92a0e193a4cdcc20e3f080649881a57c037ab636357c0835b43c705abc16cb01b0cc3726a"
     "5cb01f140c1a0615a1a3398cd7ca82a641d5a06b5016da56804f4c2e8decac9c015f2c6cae1cfc1d086f304d87"
     "f11a60000000351c740e4a07ad83dad07b18af20717718af"},
    {"0a140a02080b1202080c1a02080d2202080e2a02080f12e5010a02080112140a02080b1202080c1a02080d2202"
     "080e2a02080f1ac8010a2c0a140a020801120208021a020803220208042a02080512140a020806120208071a02"
     "0808220208092a02080a1297011294010a3c0a380a1c0a1a0a18080112140a020815120208161a020817220208"
     "182a02081910011a160a140a02081f120208201a020821220208222a0208231200124f12140a0208291202082a"
     "1a02082b2202082c2a02082d1a190a170a06627269646765120d19f0c5c2e6cac1df81f006d314220608808080"
     "b5182a140a020833120208341a020835220208362a0208371a0308b817",
     "7141360807e9200ef92a0e193a4cdcc20e3f080649881a57053cb835745cb01acc06bbc1302ca7c605fb41c1a0"
     "6150113a9ac3c8ac2c681a540dba0665a16d05f8c4e4d2c8ceca19f0c5c2e6cac1df81f006d37418990106000"
     "050c341e7a074d03aa80dbd8791091277879109"},
};

// Each request must parse, its raw transaction must convert to a jam, and the hex of that jam must
// equal the stored text.
TEST(GrpcConversion, RebuildsTheRawTransactionNounBitForBit) {
  for (const auto& c : kConversionCases) {
    nockchain::public_::v2::WalletSendTransactionRequest request;
    ASSERT_TRUE(request.ParseFromString(from_hex(c.request)));
    auto jam = raw_tx_jam_from(request.raw_tx());
    ASSERT_TRUE(jam.ok()) << jam.message();
    EXPECT_EQ(quillory::to_hex(*jam), c.jam);
  }
}

// The sending side writes, from the noun, exactly the request the node reads (with and without
// the full-proof version).
TEST(GrpcConversion, WritesTheRequestBackFromTheNoun) {
  // Round trip: the jam is cued into an arena, decoded as a version 1 raw transaction and written
  // back to protobuf, and the serialized result must equal the raw_tx bytes of the request it came
  // from.
  for (const auto& c : kConversionCases) {
    nockchain::public_::v2::WalletSendTransactionRequest request;
    ASSERT_TRUE(request.ParseFromString(from_hex(c.request)));
    auto jam = raw_tx_jam_from(request.raw_tx());
    ASSERT_TRUE(jam.ok()) << jam.message();
    chain::Arena arena;
    auto noun = chain::cue(arena, *jam);
    ASSERT_TRUE(noun.ok());
    auto raw = chain::decode_raw_tx_v1(arena, *noun);
    ASSERT_TRUE(raw.ok()) << raw.message();
    auto written = nockchain_api::raw_tx_to_proto(arena, *raw);
    ASSERT_TRUE(written.ok()) << written.message();
    EXPECT_EQ(written->SerializeAsString(), request.raw_tx().SerializeAsString());
  }
}

// A send counts only as an OK status with one ack frame; every other answer is a failure with
// its own text, never a success.
TEST(SendAnswer, AcceptsOnlyAnAcknowledgement) {
  namespace api = nockchain::public_::v2;
  // ack has only its ack field set and refused only its error, so each body carries exactly one
  // kind of answer.
  api::WalletSendTransactionResponse ack;
  ack.mutable_ack();
  api::WalletSendTransactionResponse refused;
  refused.mutable_error()->set_code(nockchain::common::v1::ERROR_CODE_INVALID_REQUEST);
  refused.mutable_error()->set_message("Invalid request: tx_id does not match raw_tx.id");
  const std::string ok_body = nockchain_api::grpc_web_body(ack.SerializeAsString(), 0, "");
  // An extra data frame ahead of a complete OK body, so two data frames must be refused as
  // unreadable rather than read as the first one.
  std::string two_frames;
  nockchain_api::append_frame(two_frames, 0x00, ack.SerializeAsString());
  two_frames += ok_body;
  struct Case {
    unsigned http;
    std::string type;
    std::string body;
    std::string expected;  // empty: accepted
  };
  const std::string grpc = "application/grpc-web+proto";
  // In order: an OK ack, a refusal passed through with its message, an OK status with an empty
  // payload, a non-zero status whose message is percent-decoded, a non-zero status without a
  // message, non-gRPC answers at 502 and at 200, two data frames, a body two bytes short, and a
  // lone empty frame with no trailer.
  const Case cases[] = {
      {200, grpc, ok_body, ""},
      {200, grpc, nockchain_api::grpc_web_body(refused.SerializeAsString(), 0, ""),
       "Invalid request: tx_id does not match raw_tx.id"},
      {200, grpc, nockchain_api::grpc_web_body("", 0, ""),
       "Transaction service answered without a result"},
      {200, grpc, nockchain_api::grpc_web_body("", 14, "relay%20down%3A retry"),
       "relay down: retry"},
      {200, grpc, nockchain_api::grpc_web_body("", 13, ""), "gRPC status 13"},
      {502, "text/html", "<html>bad gateway</html>",
       "Transaction service unavailable (HTTP 502). Check Activity before retrying."},
      {200, "application/json", "{}",
       "Transaction service unavailable (HTTP 200). Check Activity before retrying."},
      {200, grpc, two_frames, "Transaction service sent an unreadable answer"},
      {200, grpc, ok_body.substr(0, ok_body.size() - 2), "truncated gRPC-web answer"},
      {200, grpc, std::string("\0\0\0\0\0", 5), "gRPC-web answer without grpc-status"},
  };
  for (const auto& c : cases) {
    const auto status = nockchain_api::check_send_answer(c.http, c.type, c.body);
    // Comparing against "" for success makes a wrong acceptance and a wrong message fail the same
    // check.
    EXPECT_EQ(status.ok() ? "" : status.message(), c.expected) << c.http << " " << c.type;
  }
}

// Every test here starts with alice owning 1000 kNock at genesis and a Service built over that
// ledger.
class ServiceTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    settings_.genesis = {{alice_.address, 1000 * kNock}};
    open();
    // Default service settings and a no-op callback.
    service_ = std::make_unique<Service>(*ledger_, ServiceSettings{}, [](const std::string&) {});
  }
  void TearDown() override {
    // The service goes before the base fixture resets the ledger it was built on.
    service_.reset();
    LedgerTest::TearDown();
  }

  HttpResponse post(const std::string& path, const std::string& body,
                    std::map<std::string, std::string> headers = {}) {
    // Hands the request straight to the handler, with no server or socket in between.
    return service_->handle({"POST", path, std::move(headers), body});
  }

  // version 0 targets /rpc and any other value /rpc/v1, with the key in a Bearer header; every
  // call must answer HTTP 200 and is returned as parsed JSON.
  json rpc(int version, const std::string& method, json params, const std::string& key) {
    const auto r =
        post(version == 0 ? "/rpc" : "/rpc/v1",
             json{{"jsonrpc", "2.0"}, {"id", "t"}, {"method", method}, {"params", params}}.dump(),
             {{"authorization", "Bearer " + key}});
    EXPECT_EQ(r.status, 200u) << r.body;
    return json::parse(r.body);
  }

  // The Keyproof V1 login as the wallet makes it, signed by `signer` for `key`'s address.
  HttpResponse token_request(const Key& key, const Key& signer,
                             std::string* message_out = nullptr) {
    const auto challenge =
        post("/auth/keyproof/challenge",
             json{{"address", key.address}, {"account_type", "v1"}, {"origin", "quillory://app"}}
                 .dump());
    EXPECT_EQ(challenge.status, 200u) << challenge.body;
    const auto c = json::parse(challenge.body);
    std::string message = c["message"];
    if (message_out) message = *message_out;
    const std::vector<uint8_t> bytes(message.begin(), message.end());
    const auto signature = *keys::sign_message(signer.secret, bytes);
    const auto point = *chain::cheetah::public_key_from_private(signer.secret);
    return post(
        "/auth/keyproof/token",
        json{{"address", key.address},
             {"account_type", "v1"},
             {"challenge_id", c["challenge_id"]},
             {"nonce", c["nonce"]},
             {"message", message},
             {"signature",
              {{"chal", keys::limbs_to_hex(chain::cheetah::scalar_to_t8(signature.challenge))},
               {"sig", keys::limbs_to_hex(chain::cheetah::scalar_to_t8(signature.response))}}},
             {"public_key", chain::cheetah::point_text(point)},
             {"origin", "quillory://app"},
             {"link_account", false}}
            .dump());
  }

  // The session cookie is the name=value part of a Set-Cookie header before its first ';', the
  // last such header winning. That cookie authorizes issuing an API key, whose text is returned.
  std::string sign_in(const Key& key) {
    const auto token = token_request(key, key);
    EXPECT_EQ(token.status, 200u) << token.body;
    std::string cookie;
    for (const auto& [name, value] : token.headers) {
      if (name == "Set-Cookie") cookie = value.substr(0, value.find(';'));
    }
    const auto issued =
        post("/auth/keys", json{{"name", "Quillory desktop"}, {"networks", {"mainnet"}}}.dump(),
             {{"cookie", cookie}});
    EXPECT_EQ(issued.status, 200u) << issued.body;
    return json::parse(issued.body)["key"];
  }

  Key alice_ = test_key(1);
  Key bob_ = test_key(2);
  std::unique_ptr<Service> service_;
};

// Issued keys start with "dn_", and the same key opens both RPC versions: v1 answers with an array
// of notes and v0 with the address's total in nicks.
TEST_F(ServiceTest, KeyproofLoginIssuesAKeyThatOpensTheRpc) {
  const auto key = sign_in(alice_);
  EXPECT_EQ(key.substr(0, 3), "dn_");
  const auto notes = rpc(1, "getNotesByAddress", json::array({{{"address", alice_.address}}}), key);
  ASSERT_TRUE(notes["result"].is_array());
  EXPECT_EQ(notes["result"][0]["assets"], 1000 * kNock);
  EXPECT_EQ(
      rpc(0, "getNotes", json::array({{{"address", alice_.address}}}), key)["result"]["nicks"],
      1000 * kNock);
}

// A proof signed by bob for alice's address and one signed by alice over an altered message must
// both be refused with 401.
TEST_F(ServiceTest, LoginSignedByAnotherKeyOrOverAnotherMessageIsRefused) {
  EXPECT_EQ(token_request(alice_, bob_).status, 401u);
  std::string altered = "Kestrelite Keyproof authentication\nAddress: " + alice_.address;
  EXPECT_EQ(token_request(alice_, alice_, &altered).status, 401u);
}

// After every key is expired through the database, a valid key is turned away, while the price
// read on /rpc, sent with no key, still answers with 0.01.
TEST_F(ServiceTest, UnknownAndExpiredKeysGet401AndThePriceReadNeedsNone) {
  const auto key = sign_in(alice_);
  const auto unknown = post("/rpc/v1", R"({"jsonrpc":"2.0","id":1,"method":"getTip","params":[]})",
                            {{"authorization", "Bearer dn_unknown"}});
  EXPECT_EQ(unknown.status, 401u);
  ledger_->database().exec("UPDATE api_keys SET expires_at = 0");
  const auto expired = post("/rpc/v1", R"({"jsonrpc":"2.0","id":1,"method":"getTip","params":[]})",
                            {{"authorization", "Bearer " + key}});
  EXPECT_EQ(expired.status, 401u);
  const auto price =
      post("/rpc", R"({"jsonrpc":"2.0","id":"price","method":"getTip","params":[]})");
  EXPECT_EQ(price.status, 200u);
  EXPECT_EQ(json::parse(price.body)["result"]["price"], 0.01);
}

TEST_F(ServiceTest, KeyLifetimeKnobShortensKeysIssuedAfterIt) {
  // Signs in, reads how many seconds the newest key has left by the database clock, then deletes
  // all keys so the next call measures only its own key.
  const auto expiry = [&] {
    sign_in(alice_);
    auto q = ledger_->database().prepare("SELECT MAX(expires_at) - strftime('%s') FROM api_keys");
    EXPECT_TRUE(q.step());
    const int64_t left = q.integer(0);
    q.reset();
    ledger_->database().exec("DELETE FROM api_keys");
    return left;
  };
  // A lifetime of 90 s applies to keys issued after it, 0 is refused with 400, and null brings
  // back 720 hours, 2,592,000 s; the 2 s tolerance covers the clock moving during the call.
  EXPECT_EQ(post("/devnet/knobs", R"({"keyLifetimeSeconds": 90})").status, 200u);
  EXPECT_NEAR(static_cast<double>(expiry()), 90, 2);
  EXPECT_EQ(post("/devnet/knobs", R"({"keyLifetimeSeconds": 0})").status, 400u);
  EXPECT_EQ(post("/devnet/knobs", R"({"keyLifetimeSeconds": null})").status, 200u);
  EXPECT_NEAR(static_cast<double>(expiry()), 720 * 3600, 2);
}

// The body of a gRPC-web answer: its one data frame, and its trailer text.
std::pair<std::string, std::string> grpc_frames(const std::string& body) {
  std::string data;
  std::string trailer;
  // Each frame is one flag byte and a four-byte big-endian length, then that many bytes; a flag
  // with bit 0x80 set marks the trailer. A later frame of the same kind replaces an earlier one,
  // and fewer than five bytes left ends the walk. Example: flag 0x80 and length bytes 00 00 00 0f
  // start a 15-byte trailer.
  for (std::size_t at = 0; at + 5 <= body.size();) {
    uint32_t n = 0;
    for (int i = 1; i <= 4; ++i) n = (n << 8) | static_cast<uint8_t>(body[at + i]);
    (static_cast<uint8_t>(body[at]) & 0x80 ? trailer : data) = body.substr(at + 5, n);
    at += 5 + n;
  }
  return {data, trailer};
}

// Wraps the message as one gRPC-web data frame: a zero flag byte, the payload length in four
// big-endian bytes, then the payload; a 300-byte payload gets the header 00 00 00 01 2c.
std::string grpc_request(const google::protobuf::Message& message) {
  const std::string payload = message.SerializeAsString();
  std::string body(1, '\0');
  const auto n = static_cast<uint32_t>(payload.size());
  for (int shift = 24; shift >= 0; shift -= 8) body += static_cast<char>((n >> shift) & 0xff);
  return body + payload;
}

// The send request is acknowledged over gRPC-web even though the ledger does not take the
// transaction; the refusal and its reason are then read back through /devnet/tx under the
// transaction's id.
TEST_F(ServiceTest, RelayAcknowledgesWhatTheNodeDropsAndRecordsWhy) {
  const auto key = sign_in(alice_);
  nockchain::public_::v2::WalletSendTransactionRequest request;
  ASSERT_TRUE(request.ParseFromString(from_hex(
      "0a140a02080b1202080c1a02080d2202080e2a02080f12e5010a02080112140a02080b1202080c1a02080d2202"
      "080e2a02080f1ac8010a2c0a140a020801120208021a020803220208042a02080512140a020806120208071a02"
      "0808220208092a02080a1297011294010a3c0a380a1c0a1a0a18080112140a020815120208161a020817220208"
      "182a02081910011a160a140a02081f120208201a020821220208222a0208231200124f12140a0208291202082a"
      "1a02082b2202082c2a02082d1a190a170a06627269646765120d19f0c5c2e6cac1df81f006d314220608808080"
      "b5182a140a020833120208341a020835220208362a0208371a0308b817")));
  const std::map<std::string, std::string> auth = {{"authorization", "Bearer " + key}};
  const auto path = "/nockchain.public.v2.NockchainService/WalletSendTransaction";
  const auto sent = post(path, grpc_request(request), auth);
  EXPECT_EQ(sent.status, 200u);
  EXPECT_EQ(sent.content_type, "application/grpc-web+proto");
  auto [data, trailer] = grpc_frames(sent.body);
  nockchain::public_::v2::WalletSendTransactionResponse response;
  ASSERT_TRUE(response.ParseFromString(data));
  EXPECT_TRUE(response.has_ack());
  // The trailer carries gRPC status 0, so the dropped transaction does not surface as a transport
  // error.
  EXPECT_EQ(trailer, "grpc-status:0\r\n");

  const auto id = chain::to_b58({{11, 12, 13, 14, 15}});
  const auto status = json::parse(service_->handle({"GET", "/devnet/tx/" + id, {}, ""}).body);
  EXPECT_EQ(status["status"], "refused");
  EXPECT_THAT(status["reason"].get<std::string>(), HasSubstr("input (v1-input-missing)"));

  // Without raw_tx the answer is an error message inside the data frame, again with gRPC status 0
  // in the trailer.
  request.clear_raw_tx();
  auto [refusal, refusal_trailer] = grpc_frames(post(path, grpc_request(request), auth).body);
  ASSERT_TRUE(response.ParseFromString(refusal));
  EXPECT_EQ(response.error().code(), nockchain::common::v1::ERROR_CODE_INVALID_REQUEST);
  EXPECT_EQ(response.error().message(), "Invalid request: raw_tx is required");
  EXPECT_EQ(refusal_trailer, "grpc-status:0\r\n");
}

// Steps 3 to 5 of the wallet's history classification, enough to tell the type.
std::string classify(const json& record, const json& owned) {
  // A note counts as ours when its first name appears in the owned list.
  auto ours = [&](const json& note) {
    for (const auto& f : owned) {
      if (note["name"]["firstName"] == f) return true;
    }
    return false;
  };
  bool spent_ours = false;
  bool received_ours = false;
  uint64_t sent_sum = 0;
  // Spending any owned note makes the record "sent" when value leaves to others and "self" when it
  // does not; without owned inputs, any owned output makes it "received", and with neither the
  // record's own type is kept. Example: alice spends her note, pays bob 5 kNock and keeps the
  // rest, so sent_sum is 5 kNock and the answer is "sent".
  for (const auto& in : record["inputs"]) spent_ours = spent_ours || ours(in["note"]);
  for (const auto& out : record["outputs"]) {
    if (ours(out["note"])) {
      received_ours = true;
    } else {
      sent_sum += out["note"]["assets"].get<uint64_t>();
    }
  }
  if (spent_ours) return sent_sum > 0 ? "sent" : "self";
  return received_ours ? "received" : record["type"].get<std::string>();
}

// alice pays bob 5 kNock; the fee is the minimum for this plan and is taken from output 1's gift.
TEST_F(ServiceTest, HistoryClassifiesAsSentForThePayerAndReceivedForThePayee) {
  const auto note = only_note(alice_.address);
  const auto to_bob = chain::lock_root(*single_key_lock(bob_.address));
  auto plan = testkit::payment(note.note_jam, note.assets, alice_, to_bob, 5 * kNock, 0);
  plan.fee = *testkit::minimum_fee(std::span(&plan, 1));
  plan.outputs[1].gift -= plan.fee;
  const auto built = testkit::build(std::span(&plan, 1));
  const std::string jam(built->jam.begin(), built->jam.end());
  // /devnet/submit takes the raw jam bytes as its body, and mining then confirms the transaction
  // in block 1.
  const auto submitted = json::parse(post("/devnet/submit", jam).body);
  ASSERT_TRUE(submitted["accepted"]) << submitted.dump();
  post("/devnet/mine", "");

  // One key, signed in as alice, reads the history of both addresses: alice's copy must classify
  // as sent and bob's as received, both under the same transaction id.
  const auto key = sign_in(alice_);
  for (const auto& [who, type] : {std::pair{alice_, "sent"}, std::pair{bob_, "received"}}) {
    const auto history = rpc(0, "getTransactionsByAddress",
                             json::array({{{"address", who.address}}}), key)["result"];
    ASSERT_EQ(history["transactions"].size(), 1u);
    EXPECT_EQ(classify(history["transactions"][0], history["ownedFirstNames"]), type);
    EXPECT_EQ(history["transactions"][0]["txId"], built->id);
  }
  // The transaction must show as confirmed at height 1 both through the v0 lookup and through the
  // v1 submission status.
  const auto tx = rpc(0, "getTransactionById", json::array({{{"id", built->id}}}), key)["result"];
  EXPECT_EQ(tx["status"], "confirmed");
  EXPECT_EQ(tx["blockHeight"], 1);
  EXPECT_EQ(rpc(1, "getTransactionSubmission", json::array({{{"txId", built->id}}}),
                key)["result"]["status"],
            "confirmed");
}

// Three faucet mints before one mine become a single coinbase transaction with three outputs and
// no inputs; bob's two outputs add up to 3 + 1 = 4 kNock, and each is locked to his address.
TEST_F(ServiceTest, FaucetNotesArriveAsTheBlocksCoinbaseInEachReceiversHistory) {
  post("/devnet/faucet", json{{"address", bob_.address}, {"amount", 3 * kNock}}.dump());
  post("/devnet/faucet", json{{"address", alice_.address}, {"amount", 2 * kNock}}.dump());
  post("/devnet/faucet", json{{"address", bob_.address}, {"amount", kNock}}.dump());
  const auto block = json::parse(post("/devnet/mine", "").body)["blocks"][0];
  ASSERT_EQ(block["transactions"].size(), 1u) << block.dump();
  const std::string coinbase = block["transactions"][0];

  const auto key = sign_in(bob_);
  const auto history =
      rpc(0, "getTransactionsByAddress", json::array({{{"address", bob_.address}}}), key)["result"];
  ASSERT_EQ(history["transactions"].size(), 1u) << history.dump();
  const auto& record = history["transactions"][0];
  EXPECT_EQ(record["txId"], coinbase);
  EXPECT_EQ(record["blockHeight"], 1);
  EXPECT_TRUE(record["inputs"].empty());
  ASSERT_EQ(record["outputs"].size(), 3u);
  uint64_t ours = 0;
  for (const auto& output : record["outputs"]) {
    EXPECT_EQ(output["note"]["isCoinbase"], true);
    // Only the first owned first name is compared, so both of bob's outputs must carry that same
    // name for the sum to reach 4 kNock.
    if (output["note"]["name"]["firstName"] == history["ownedFirstNames"][0]) {
      ours += output["note"]["assets"].get<uint64_t>();
      EXPECT_EQ(output["note"]["lock"]["pubkeys"][0], bob_.address);
    }
  }
  EXPECT_EQ(ours, 4 * kNock);
  EXPECT_EQ(classify(record, history["ownedFirstNames"]), "received");

  const auto tx = rpc(0, "getTransactionById", json::array({{{"id", coinbase}}}), key)["result"];
  EXPECT_EQ(tx["status"], "confirmed");
  // A coinbase pays no fee.
  EXPECT_EQ(tx["fee"], 0);
  // A block without mints has no coinbase.
  EXPECT_TRUE(json::parse(post("/devnet/mine", "").body)["blocks"][0]["transactions"].empty());
}

// A 502 fault with count 1 fails the next provider request with an HTML page, leaves the devnet's
// own /devnet/status served, and is spent after that one hit, so the next /rpc call answers 200.
TEST_F(ServiceTest, InjectedFaultsHitProviderPathsOnly) {
  post("/devnet/knobs", R"({"fail": "502", "count": 1})");
  const auto failed =
      post("/rpc", R"({"jsonrpc":"2.0","id":"price","method":"getTip","params":[]})");
  EXPECT_EQ(failed.status, 502u);
  EXPECT_THAT(failed.content_type, HasSubstr("text/html"));
  EXPECT_EQ(service_->handle({"GET", "/devnet/status", {}, ""}).status, 200u);
  EXPECT_EQ(post("/rpc", R"({"jsonrpc":"2.0","id":"price","method":"getTip","params":[]})").status,
            200u);
}

TEST_F(ServiceTest, AFaultNarrowedToOnePathLeavesTheOthersServed) {
  // With failPath set, /rpc is still served while the relay path takes the 502; the fault is spent
  // after that hit, and a later fault without failPath reaches /rpc again.
  post("/devnet/knobs", R"({"fail": "502", "count": 1, "failPath": "/nockchain."})");
  const auto tip = R"({"jsonrpc":"2.0","id":"price","method":"getTip","params":[]})";
  EXPECT_EQ(post("/rpc", tip).status, 200u);
  const auto relay = post("/nockchain.public.v2.NockchainService/WalletSendTransaction", "");
  EXPECT_EQ(relay.status, 502u);
  EXPECT_THAT(relay.content_type, HasSubstr("text/html"));
  // Counted as before: the fault is spent, and a later plain fault is not narrowed.
  EXPECT_NE(post("/nockchain.public.v2.NockchainService/WalletSendTransaction", "").status, 502u);
  post("/devnet/knobs", R"({"fail": "502", "count": 1})");
  EXPECT_EQ(post("/rpc", tip).status, 502u);
}

}  // namespace
}  // namespace quillory::devnet::testing
