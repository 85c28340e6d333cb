// quillory-cli noun: cue, jam and hash nouns.
#include <cctype>
#include <iostream>
#include <string>
#include <vector>

#include "chain_input.hpp"
#include "command_group.hpp"
#include "quillory/chain/base64.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/inspect.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/noun_hash.hpp"
#include "quillory/chain/u128.hpp"

namespace quillory::cli {
namespace {

using chain::Arena;
using chain::Noun;

constexpr const char* kUsage =
    "quillory-cli noun cue FILE | noun jam [--bytes] FILE | noun hash FILE\n"
    "  FILE holds jam bytes or their base64 text ('-' reads standard input).\n"
    "  noun jam reads a noun written as text ([1 2 3], ~, 0x1f, %cord) and prints the base64\n"
    "  of its jam; with --bytes it jams the file's bytes as one atom.";

// Noun text: atoms in decimal or 0x hex, ~ for 0, %text for a cord, [a b c] for [a [b c]].
class NounReader {
 public:
  // The arena owns every atom and cell the reader builds, and text_ is only a view, so both the
  // arena and the caller's text must outlive the reader and its nouns.
  NounReader(Arena& arena, std::string_view text) : arena_(arena), text_(text) {}

  // Parses one noun, then fails if anything but white space follows it, giving the offset of the
  // leftover text: "1 2" fails at offset 2.
  Result<Noun> read_all() {
    auto noun = read();
    if (!noun) return noun;
    skip_space();
    if (at_ < text_.size()) return fail("unexpected text at offset " + std::to_string(at_));
    return noun;
  }

 private:
  void skip_space() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }

  // Dispatches on the first non-space character: '[' starts a cell, '~' is the atom 0, '%' a cord,
  // and anything else is read as a number, so a stray ']' ends as a number error.
  Result<Noun> read() {
    skip_space();
    if (at_ >= text_.size()) return fail("unexpected end of noun text");
    const char c = text_[at_];
    if (c == '[') return read_cell();
    if (c == '~') {
      ++at_;
      return Noun();
    }
    if (c == '%') return read_cord();
    return read_number();
  }

  // Collects items until ']' and folds them right to left, so [1 2 3] becomes cell(1, cell(2, 3)).
  // An unclosed bracket fails through read's end-of-text check, and [] or [5] fail after the
  // bracket is consumed.
  Result<Noun> read_cell() {
    ++at_;
    std::vector<Noun> items;
    while (true) {
      skip_space();
      if (at_ < text_.size() && text_[at_] == ']') break;
      auto item = read();
      if (!item) return item;
      items.push_back(*item);
    }
    ++at_;
    if (items.size() < 2) return fail("a cell needs at least two nouns");
    Noun result = items.back();
    for (std::size_t i = items.size() - 1; i-- > 0;) result = arena_.cell(items[i], result);
    return result;
  }

  // A cord runs from after '%' to the next white space or ']', so it can hold neither. Inside a
  // cell, %ab] yields "ab" and leaves ']' to close the cell.
  Result<Noun> read_cord() {
    const std::size_t start = ++at_;
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) &&
           text_[at_] != ']') {
      ++at_;
    }
    return arena_.cord(text_.substr(start, at_ - start));
  }

  // Keeps the value in 64-bit words, least significant first, multiplying each word by the base
  // and adding the digit with carry. "0x1f" goes 0, then 1, then 1*16+15 = 31. A carry out of the
  // top word appends a new word, so the size has no fixed limit.
  Result<Noun> read_number() {
    const bool hex = text_.substr(at_, 2) == "0x";
    if (hex) at_ += 2;
    const std::size_t start = at_;
    std::vector<uint64_t> words{0};
    const uint64_t base = hex ? 16 : 10;
    while (at_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[at_]))) {
      const char c = text_[at_];
      // isxdigit admits hex letters, but in decimal the loop stops at the first letter and leaves
      // it for read_all's trailing-text check.
      if (!hex && !std::isdigit(static_cast<unsigned char>(c))) break;
      const uint64_t digit = std::isdigit(static_cast<unsigned char>(c))
                                 ? static_cast<uint64_t>(c - '0')
                                 : static_cast<uint64_t>(std::tolower(c) - 'a' + 10);
      uint64_t carry = digit;
      for (auto& w : words) {
        const chain::u128 t = static_cast<chain::u128>(w) * base + carry;
        w = static_cast<uint64_t>(t);
        carry = static_cast<uint64_t>(t >> 64);
      }
      if (carry != 0) words.push_back(carry);
      ++at_;
    }
    // No digits at all, as in a bare "0x" or a stray symbol, is an error at the current offset.
    if (at_ == start) return fail("unexpected text at offset " + std::to_string(at_));
    return arena_.atom_from_words(words);
  }

  Arena& arena_;
  std::string_view text_;
  std::size_t at_ = 0;
};

int cue_command(const std::string& path) {
  auto bytes = read_jam_file(path);
  if (!bytes) return fail_with(bytes.message());
  auto view = chain::inspect_noun(*bytes);
  if (!view) return fail_with(view.message());
  std::cout << view->dump(2) << "\n";
  return 0;
}

// With --bytes the file is jammed as one atom without being parsed. Otherwise its bytes are read
// as noun text, and the arena lives until the jam is encoded.
int jam_command(const std::string& path, bool as_bytes) {
  auto bytes = read_file(path);
  if (!bytes) return fail_with(bytes.message());
  if (as_bytes) {
    std::cout << chain::base64_encode(chain::jam_byte_atom(*bytes)) << "\n";
    return 0;
  }
  Arena arena;
  auto noun = NounReader(arena, std::string_view(reinterpret_cast<const char*>(bytes->data()),
                                                 bytes->size()))
                  .read_all();
  if (!noun) return fail_with(noun.message());
  std::cout << chain::base64_encode(chain::jam(arena, *noun)) << "\n";
  return 0;
}

int hash_command(const std::string& path) {
  auto bytes = read_jam_file(path);
  if (!bytes) return fail_with(bytes.message());
  Arena arena;
  auto noun = chain::cue(arena, *bytes);
  if (!noun) return fail_with(noun.message());
  // Back-references can make a small jam stand for a huge tree: bound the walk first.
  auto words = chain::word_count(arena, *noun);
  if (!words) return fail_with(words.message());
  auto digest = chain::hash_noun(arena, *noun);
  if (!digest) return fail_with(digest.message());
  std::cout << chain::to_b58(*digest) << "\n";
  return 0;
}

// Each subcommand needs its exact word count; anything else prints the usage and exits 2.
int run(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "cue") return cue_command(args[1]);
  if (args.size() == 2 && args[0] == "hash") return hash_command(args[1]);
  if (args.size() == 2 && args[0] == "jam") return jam_command(args[1], false);
  if (args.size() == 3 && args[0] == "jam" && args[1] == "--bytes")
    return jam_command(args[2], true);
  return usage_error(kUsage);
}

}  // namespace

CommandGroup noun_group() { return {"noun", "cue, jam and Tip5-hash nouns", run}; }
}  // namespace quillory::cli
