/*
 * Tests the host's embedded asset table, which stores Brotli-compressed files by path. Lookups
 * fall back to the entry document, and entries are decompressed only when served. The fixture
 * compresses two small files into a table. Other tests check the app description, the MIME type
 * chosen by extension and the exact Content-Security-Policy string.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_description.hpp"
#include "asset_table.hpp"
#include "csp.hpp"

namespace quillory::host {
namespace {

std::vector<unsigned char> compress(const std::string& text) {
  // The buffer starts at Brotli's worst-case size and is then shrunk to the bytes actually
  // written.
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size());
  std::vector<unsigned char> out(size);
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

class AssetTableTest : public ::testing::Test {
 protected:
  std::vector<unsigned char> index_ = compress("<!doctype html>entry");
  // The explicit length keeps the leading NUL; without it the string would be empty.
  std::vector<unsigned char> wasm_ = compress(std::string("\0asm", 4));
  std::vector<EmbeddedAsset> table_{{"/assets/wasm/core.wasm", wasm_}, {"/index.html", index_}};
};

TEST_F(AssetTableTest, RootAndUnknownPathsServeTheEntryDocument) {
  // The empty path, the root, client-side routes, typos and paths with a query string all resolve
  // to /index.html.
  for (const char* path : {"/", "", "/lock-screen", "/assets/typo.js", "/index.html?x=1"}) {
    const EmbeddedAsset* found = find_asset(table_, path);
    ASSERT_NE(found, nullptr) << path;
    EXPECT_EQ(found->path, "/index.html") << path;
  }
  EXPECT_EQ(find_asset(table_, "/assets/wasm/core.wasm")->path, "/assets/wasm/core.wasm");
}

TEST_F(AssetTableTest, DecompressesWhenServed) {
  EXPECT_EQ(*decompress(*find_asset(table_, "/")), "<!doctype html>entry");
  EXPECT_EQ(decompress(*find_asset(table_, "/assets/wasm/core.wasm"))->size(), 4u);
}

TEST_F(AssetTableTest, DamagedEntryIsAnErrorNotACrash) {
  // Arbitrary bytes that are not a Brotli stream must yield an error status.
  const std::vector<unsigned char> junk{1, 2, 3, 4, 5};
  const EmbeddedAsset broken{"/x.js", junk};
  EXPECT_FALSE(decompress(broken).ok());
}

// An empty asset list has no entry document, so building the description fails.
TEST(AssetTable, DescriptionNeedsTheEntryDocument) { EXPECT_FALSE(build_app_description({}).ok()); }

TEST(MimeTypes, ByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-1.js", "text/javascript"},
      {"/assets/vault.mjs", "text/javascript"},
      {"/assets/index.css", "text/css"},
      {"/assets/wasm/core.wasm", "application/wasm"},
      {"/logo.svg", "image/svg+xml"},
      {"/icon.png", "image/png"},
      {"/fonts/Nokora.ttf", "font/ttf"},
      {"/fonts/LICENSE.txt", "text/plain"},
      {"/vanity/generator-table.bin", "application/octet-stream"},
      {"/noextension", "application/octet-stream"}};
  for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for(path), type) << path;
}

TEST(ContentSecurityPolicy, DirectivesInOrder) {
  // The provider origin appears only in connect-src, after ipc: and 'self'.
  EXPECT_EQ(content_security_policy("https://provider.example"),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; "
            "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
            "font-src 'self' data:; connect-src ipc: 'self' https://provider.example; "
            "object-src 'none'; base-uri 'self'; frame-src 'none'");
}

}  // namespace
}  // namespace quillory::host
