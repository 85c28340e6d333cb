/*
 * Decodes a jammed key export with cue and walks it as a list, counting entries by tag and
 * collecting seed phrase texts. Each list item should be a cell whose tail is [tag data], and
 * SummaryBuilder dispatches on the tag. Coil entries also record a version byte and count whether
 * their key is public or private. Items of any other shape count as entries but are otherwise
 * skipped. to_json writes the summary, with JSON-escaped phrases, into a SecretString.
 */
#include "quillory/keys/keyfile.hpp"

#include <algorithm>
#include <string>

#include "quillory/chain/jam.hpp"
#include "quillory/chain/noun.hpp"

namespace quillory::keys {

namespace {

constexpr std::uint64_t kTagSeed = 0x64656573;     // %seed
constexpr std::uint64_t kTagLabel = 0x6c6562616c;  // %label
constexpr std::uint64_t kTagCoil = 0x6c696f63;     // %coil
constexpr std::uint64_t kTagPub = 0x627570;        // %pub
constexpr std::uint64_t kTagPrv = 0x767270;        // %prv

// Strict UTF-8 check: rejects stray continuation bytes, truncated sequences, overlong forms,
// surrogates and values above 0x10FFFF.
bool valid_utf8(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra;
    std::uint32_t smallest;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      smallest = 0x10000;
    } else {
      return false;
    }
    // The remaining count includes the lead byte, hence <=; e.g. a two-byte lead as the last byte
    // leaves 1 ≤ 1 and fails.
    if (bytes.size() - i <= extra) return false;
    // Keeps the lead's payload bits: 0x1F for two-byte, 0x0F for three-byte and 0x07 for four-byte
    // sequences.
    std::uint32_t code = lead & (0x3Fu >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (bytes[i + k] & 0x3Fu);
    }
    // Catches overlong forms; e.g. C0 80 decodes to 0, below the 0x80 minimum.
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

class SummaryBuilder {
 public:
  SummaryBuilder(const chain::Arena& arena, KeyfileSummary& summary)
      : arena_(arena), summary_(summary) {}

  void add(chain::Noun item) {
    // The item's head is never looked at; only its tail carries the tag and data.
    if (!item.is_cell()) return;
    chain::Noun meta = arena_.tail(item);
    if (!meta.is_cell()) return;
    chain::Noun tag = arena_.head(meta);
    chain::Noun data = arena_.tail(meta);
    if (is_atom(tag, kTagSeed)) {
      add_seed(data);
    } else if (is_atom(tag, kTagLabel)) {
      ++summary_.label_count;
    } else if (is_text(tag, "watch-key")) {
      ++summary_.watch_count;
    } else if (is_atom(tag, kTagCoil)) {
      add_coil(data);
    }
  }

 private:
  bool is_atom(chain::Noun noun, std::uint64_t value) const {
    if (!noun.is_atom()) return false;
    auto v = arena_.as_u64(noun);
    // as_u64 gives nothing for an atom too wide for 64 bits, and such an atom never matches.
    return v && *v == value;
  }

  bool is_text(chain::Noun noun, std::string_view text) const {
    if (!noun.is_atom()) return false;
    auto bytes = arena_.bytes(noun);
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) == text;
  }

  void add_seed(chain::Noun data) {
    if (!data.is_atom()) return;
    std::vector<std::uint8_t> bytes = arena_.bytes(data);
    // Empty atoms and invalid UTF-8 are dropped silently, without failing the parse.
    if (!bytes.empty() && valid_utf8(bytes)) {
      summary_.seedphrases.emplace_back().mutable_str().assign(bytes.begin(), bytes.end());
    }
    // The temporary byte copy of the phrase is wiped whether or not it was kept.
    secure_zero(bytes.data(), bytes.size());
  }

  void add_coil(chain::Noun data) {
    std::uint8_t version = 0;
    chain::Noun rest = data;
    // An atom head is taken as the version (its low 8 bits) and the tail as the rest; otherwise
    // the version is 0 and the whole data is the rest.
    if (data.is_cell() && arena_.head(data).is_atom()) {
      auto v = arena_.as_u64(arena_.head(data));
      version = v ? static_cast<std::uint8_t>(*v & 0xFF) : 0;
      rest = arena_.tail(data);
    }
    auto& versions = summary_.versions;
    // Keeps distinct versions in first-seen order; a version is recorded even if the key tag check
    // below fails.
    if (std::find(versions.begin(), versions.end(), version) == versions.end()) {
      versions.push_back(version);
    }
    // The rest's head must be a cell whose head is the %pub or %prv tag.
    if (!rest.is_cell() || !arena_.head(rest).is_cell()) return;
    chain::Noun tag = arena_.head(arena_.head(rest));
    if (is_atom(tag, kTagPub)) ++summary_.coil_pub_count;
    if (is_atom(tag, kTagPrv)) ++summary_.coil_prv_count;
  }

  const chain::Arena& arena_;
  KeyfileSummary& summary_;
};

void append_json_text(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    // Only quote, backslash and control bytes are escaped; other bytes, including UTF-8 sequences,
    // pass through unchanged.
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (u < 0x20) {
      out.append("\\u00");
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

}  // namespace

Result<KeyfileSummary> parse_wallet_keyfile(std::span<const std::uint8_t> bytes) {
  chain::Arena arena;
  auto root = chain::cue(arena, bytes);
  if (!root.ok()) return fail("not a valid jammed noun");
  // An atom root, including an empty list, has no entries.
  if (!root->is_cell()) return fail("no entries found (is this a keys.export file?)");
  KeyfileSummary summary;
  SummaryBuilder builder(arena, summary);
  // Follows tails until an atom; the value of the terminating atom is not checked.
  for (chain::Noun list = *root; list.is_cell(); list = arena.tail(list)) {
    // The check comes before the increment, so 4096 entries are accepted and a 4097th fails.
    if (summary.entry_count == kKeyfileMaxEntries) return fail("keyfile too large");
    ++summary.entry_count;
    builder.add(arena.head(list));
  }
  return summary;
}

SecretString KeyfileSummary::to_json() const {
  SecretString json;
  std::string& out = json.mutable_str();
  std::size_t phrase_bytes = 0;
  // Totals the phrase bytes so the reserve below can cover their worst-case escaping.
  for (const auto& phrase : seedphrases) phrase_bytes += phrase.str().size();
  out.reserve(512 + 6 * phrase_bytes);  // escaping at most sextuples a byte: no reallocation
  out.append("{\"seedphrases\":[");
  for (std::size_t i = 0; i < seedphrases.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_json_text(out, seedphrases[i].str());
  }
  // The counts follow the phrase array in a fixed order.
  out.append("],\"coil_pub_count\":" + std::to_string(coil_pub_count));
  out.append(",\"coil_prv_count\":" + std::to_string(coil_prv_count));
  out.append(",\"label_count\":" + std::to_string(label_count));
  out.append(",\"watch_count\":" + std::to_string(watch_count));
  out.append(",\"entry_count\":" + std::to_string(entry_count));
  out.append(",\"versions\":[");
  for (std::size_t i = 0; i < versions.size(); ++i) {
    if (i > 0) out.push_back(',');
    out.append(std::to_string(versions[i]));
  }
  out.append("]}");
  return json;
}

}  // namespace quillory::keys
