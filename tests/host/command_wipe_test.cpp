/*
 * Tests the helpers that keep command payloads from lingering in memory. read_wiped reads a GIO
 * input stream into a SecretString through a caller's scratch chunk, refuses bodies over the
 * limit, and zeroes the chunk either way. wipe_json zeroes every string buffer and number of a
 * parsed message in place while keeping its keys and array lengths. JsonWipe applies that wipe
 * when its scope ends, including by exception. The string checks first record each string's
 * address and capacity with collect, then inspect those same buffers after the wipe.
 */
#include "command_wipe.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillory::host {
namespace {

bool all_zero(const char* data, std::size_t size) {
  return std::all_of(data, data + size, [](char c) { return c == 0; });
}

// A stream over a copy of `text`, read through `chunk` with the given limit.
std::optional<SecretString> read_text(const std::string& text, std::size_t limit,
                                      std::span<char> chunk) {
  // g_memdup2 gives the stream its own heap copy, which g_free releases when the stream is
  // unreffed, so `text` need not outlive the stream.
  GInputStream* stream = g_memory_input_stream_new_from_data(
      g_memdup2(text.data(), text.size()), static_cast<gssize>(text.size()), g_free);
  std::optional<SecretString> body = read_wiped(stream, limit, chunk);
  g_object_unref(stream);
  return body;
}

TEST(CommandWipe, ReadsTheWholeBodyAndZeroesTheScratchChunk) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t limit;
    bool fits;
  };
  const std::string key_file(40000, 'k');  // many chunks and several growths of the buffer
  // With a limit one byte below the body's size, read_wiped returns no value instead of a
  // truncated text.
  const std::vector<Case> cases = {
      {"empty", "", 64, true},
      {"one short read", R"({"command":"save","args":{"text":"secret"}})", 64, true},
      {"many reads", key_file, key_file.size(), true},
      {"one byte over the limit", key_file, key_file.size() - 1, false},
  };
  for (const Case& c : cases) {
    // A 16-byte chunk forces many short reads. It starts zeroed and must end zeroed, even when the
    // read is refused.
    std::array<char, 16> chunk{};
    const std::optional<SecretString> body = read_text(c.text, c.limit, chunk);
    ASSERT_EQ(body.has_value(), c.fits) << c.name;
    if (c.fits) {
      EXPECT_EQ(body->str(), c.text) << c.name;
    }
    EXPECT_TRUE(all_zero(chunk.data(), chunk.size())) << c.name;
  }
}

// Holds a pointer into the message rather than a copy, plus the capacity seen before the wipe.
// This lets the whole old buffer be checked after the string has been emptied.
struct Held {
  const std::string* text;
  std::size_t capacity;
};

// Every string buffer of a parsed message, found before the wipe; the strings stay owned by
// the message, so their buffers can be read afterwards.
void collect(const Json& value, std::vector<Held>& held) {
  if (value.is_string()) {
    const auto* text = value.get_ptr<const Json::string_t*>();
    held.push_back({text, text->capacity()});
  }
  if (value.is_structured()) {
    for (const Json& item : value) collect(item, held);
  }
}

constexpr const char* kMessage =
    R"({"command":"save","args":{"name":"key.txt","text":"a key file's text, long enough to sit on the heap",)"
    R"("lines":["short","another line that is long enough for the heap"],)"
    R"("data":[115,101,99,114,101,116],"weight":0.25,"signed":-7}})";

TEST(CommandWipe, ZeroesEveryStringAndNumberAndKeepsTheShape) {
  Json message = Json::parse(kMessage);
  std::vector<Held> held;
  collect(message, held);
  // Object keys are not JSON values, so collect never visits them; the test checks afterwards that
  // the key `name` is still present.
  ASSERT_EQ(held.size(), 5U);  // the command name, the file name, its text and two lines

  wipe_json(message);

  for (const Held& h : held) {
    EXPECT_TRUE(h.text->empty());
    EXPECT_TRUE(all_zero(h.text->data(), h.capacity));
  }
  const Json& args = message.at("args");
  // Arrays keep their length and numbers keep their kind. The six byte values become six zeros,
  // 0.25 becomes 0.0, and -7 becomes 0.
  EXPECT_EQ(args.at("data"), Json::array({0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(args.at("weight"), 0.0);
  EXPECT_EQ(args.at("signed"), 0);
  EXPECT_EQ(args.at("lines").size(), 2U);
  EXPECT_TRUE(args.contains("name"));
}

TEST(CommandWipe, WipesWhenTheScopeEndsByAnException) {
  Json message = Json::parse(kMessage);
  std::vector<Held> held;
  collect(message, held);

  // The JsonWipe destructor runs during stack unwinding, so the buffers are zeroed before
  // EXPECT_THROW catches the error.
  EXPECT_THROW(
      {
        const JsonWipe wipe(message);
        throw std::runtime_error("the command failed");
      },
      std::runtime_error);

  for (const Held& h : held) EXPECT_TRUE(all_zero(h.text->data(), h.capacity));
}

}  // namespace
}  // namespace quillory::host
