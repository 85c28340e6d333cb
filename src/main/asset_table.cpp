/*
 * Looks up, types and unpacks the interface files linked into the program. find_asset maps a
 * request path to a table entry, mime_type_for picks the content type from the suffix, and
 * decompress inflates the entry's Brotli bytes into a string.
 */
#include "asset_table.hpp"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace quillory::host {

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view path) {
  // Query and fragment are cut first: "/app.js?v=3" looks up "/app.js", and "/#top" becomes "/"
  // and so the entry document.
  if (const auto query = path.find_first_of("?#"); query != std::string_view::npos) {
    path = path.substr(0, query);
  }
  if (path.empty() || path == "/") path = kEntryDocument;
  const EmbeddedAsset* entry = nullptr;
  // One linear pass finds the exact path and, on the way, remembers the entry document as the
  // fallback.
  for (const auto& asset : table) {
    if (asset.path == path) return &asset;
    if (asset.path == kEntryDocument) entry = &asset;
  }
  return entry;
}

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".wasm", "application/wasm"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ttf", "font/ttf"},
      {".woff2", "font/woff2"},
      {".wgsl", "text/plain"},
      {".txt", "text/plain"},
      {".json", "application/json"},
      {".ico", "image/x-icon"},
      {".bin", "application/octet-stream"},
  }};
  // The first suffix in table order wins; no match, including a path without an extension, gives
  // application/octet-stream.
  for (const auto& [extension, type] : kTypes) {
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

Result<std::string> decompress(const EmbeddedAsset& asset) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return fail("brotli decoder unavailable");
  std::string output;
  std::size_t available_in = asset.brotli.size();
  const std::uint8_t* next_in = asset.brotli.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // Each pass decodes into a 64 KiB chunk and appends what was filled, so 150 KiB of output takes
  // three passes; a truncated stream stops with a needs-more-input result and counts as damaged.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::array<std::uint8_t, 65536> chunk{};
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    output.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) {
    return fail("embedded asset " + std::string(asset.path) + " is damaged");
  }
  return output;
}

}  // namespace quillory::host
