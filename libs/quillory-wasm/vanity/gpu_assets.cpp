// Writes the GPU search's constant tables from the core's own definitions, so the shaders can
// never drift from the CPU: `gpu_assets OUT_DIR` writes OUT_DIR/constants.wgsl (Tip5 tables,
// the curve's generator and order, the address transcript's Dyck word, the Montgomery factors
// and the Frobenius powers used for inversion) and OUT_DIR/generator-table.bin (d·16^w·G for
// 64 four-bit windows w and digits d, d = 0 left zero).
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/curve.hpp"
#include "quillory/chain/cheetah/scalar.hpp"
#include "quillory/chain/goldilocks.hpp"
#include "quillory/chain/tip5.hpp"

namespace {

using namespace quillory::chain;

constexpr int kWindows = 64;
constexpr int kDigits = 16;
constexpr int kEntryBytes = 96;

std::string hex32(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08xu", v);
  return buf;
}

// A 64-bit value as WGSL's (low, high) pair.
std::string pair(std::uint64_t v) {
  return "vec2<u32>(" + hex32(static_cast<std::uint32_t>(v)) + ", " +
         hex32(static_cast<std::uint32_t>(v >> 32)) + ")";
}

template <typename T, typename F>
std::string array_of(const char* name, const char* type, std::span<const T> values, F format) {
  std::ostringstream out;
  out << "const " << name << " = array<" << type << ", " << values.size() << ">(";
  for (std::size_t i = 0; i < values.size(); ++i) {
    out << (i % 4 == 0 ? "\n  " : " ") << format(values[i]) << (i + 1 < values.size() ? "," : "");
  }
  out << "\n);\n";
  return out.str();
}

std::string u32_text(std::uint64_t v) { return std::to_string(v) + "u"; }

std::string constants_wgsl() {
  std::ostringstream out;
  out << "// Generated at build time from the core's constants. Do not edit.\n";
  out << array_of<std::uint8_t>("TIP5_LOOKUP", "u32", tip5_lookup_table(),
                                [](std::uint8_t b) { return u32_text(b); });
  // The chain stores the first column C; the shader applies the first row with (j - i).
  auto column = tip5_mds_column();
  std::array<std::uint64_t, 16> row{};
  for (int k = 0; k < 16; ++k) row[k] = column[(16 - k) % 16];
  out << array_of<std::uint64_t>("TIP5_MDS_ROW", "u32", row, u32_text);
  out << array_of<std::uint64_t>("TIP5_ROUND_CONSTANTS", "vec2<u32>", tip5_round_constants(), pair);
  const auto& g = cheetah::generator();
  out << array_of<std::uint64_t>("CHEETAH_GX", "vec2<u32>", g.x.c, pair);
  out << array_of<std::uint64_t>("CHEETAH_GY", "vec2<u32>", g.y.c, pair);
  std::array<std::uint64_t, 4> order{};
  for (int i = 0; i < 4; ++i) order[i] = cheetah::kOrder.w[3 - i];
  out << array_of<std::uint64_t>("CHEETAH_ORDER", "vec2<u32>", order, pair);
  std::uint32_t dyck = 0;
  for (int i = 0; i < 24; ++i) dyck |= static_cast<std::uint32_t>(cheetah::kPublicKeyDyck[i]) << i;
  out << "const PKH_DYCK: u32 = " << hex32(dyck) << ";\n";
  out << "const MONT_R = " << pair(gl::kEpsilon) << ";\n";
  out << "const MONT_R_INV = " << pair(gl::kRInverse) << ";\n";
  // (u^i)^(p^k) = w^(i·k) · u^i with w = 7^((p - 1) / 6).
  std::array<std::uint64_t, 6> frobenius{};
  const std::uint64_t w = gl::pow(7, (gl::kP - 1) / 6);
  frobenius[0] = 1;
  for (int i = 1; i < 6; ++i) frobenius[i] = gl::mul(frobenius[i - 1], w);
  out << array_of<std::uint64_t>("F6_FROBENIUS", "vec2<u32>", frobenius, pair);
  return out.str();
}

void put_element(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v) {
  for (int b = 0; b < 8; ++b) out[at + b] = static_cast<std::uint8_t>(v >> (8 * b));
}

std::vector<std::uint8_t> generator_table() {
  std::vector<std::uint8_t> table(kWindows * kDigits * kEntryBytes, 0);
  cheetah::Point base = cheetah::generator();
  for (int w = 0; w < kWindows; ++w) {
    cheetah::Point multiple = base;
    for (int d = 1; d < kDigits; ++d) {
      const std::size_t at = static_cast<std::size_t>(w * kDigits + d) * kEntryBytes;
      for (int i = 0; i < 6; ++i) {
        put_element(table, at + 8 * i, multiple.x.c[i]);
        put_element(table, at + 48 + 8 * i, multiple.y.c[i]);
      }
      multiple = cheetah::add(multiple, base);
    }
    base = multiple;  // 16 · 16^w · G
  }
  return table;
}

bool write_file(const std::string& path, const char* data, std::size_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(data, static_cast<std::streamsize>(size));
  return static_cast<bool>(file);
}

int write_assets(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gpu_assets OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string wgsl = constants_wgsl();
  const auto table = generator_table();
  if (!write_file(dir + "/constants.wgsl", wgsl.data(), wgsl.size()) ||
      !write_file(dir + "/generator-table.bin", reinterpret_cast<const char*>(table.data()),
                  table.size())) {
    std::fprintf(stderr, "gpu_assets: cannot write to %s\n", dir.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// A failure (out of memory while building the table) ends the build step with its reason
// rather than an abort without one.
int main(int argc, char** argv) {
  try {
    return write_assets(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "gpu_assets: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "gpu_assets: unexpected failure\n");
  }
  return 1;
}
