/*
 * Splits a 64-byte coil into n base58 share texts with threshold k. Each coil byte is the constant
 * term of its own random polynomial over GF(2^8), evaluated at x = 1..n. A share holds a version,
 * k, n, its x, a 4-byte id from the coil's SHA-256, the evaluated bytes from offset 8, and at
 * offset 72 a 4-byte double-SHA-256 checksum. Combining decodes every text, checks that the shares
 * agree, are distinct and are enough, interpolates each byte at x = 0, and accepts the result only
 * if its id matches. The shamir_-prefixed functions add prechecks and prefix errors with context.
 */
#include "quillory/keys/shamir.hpp"

#include <algorithm>
#include <cstring>

#include "quillory/base58.hpp"
#include "quillory/keys/sha2.hpp"

namespace quillory::keys::shamir {

namespace {

constexpr std::uint8_t kFormatVersion = 0x01;
constexpr std::size_t kPayloadSize = 72;

Error error(ShamirError e) { return fail(std::string(error_name(e))); }

std::array<std::uint8_t, 4> checksum(std::span<const std::uint8_t> payload) {
  auto once = sha256(payload);
  auto twice = sha256(once);
  return {twice[0], twice[1], twice[2], twice[3]};
}

std::array<std::uint8_t, 4> secret_id_of(std::span<const std::uint8_t> coil) {
  auto digest = sha256(coil);
  std::array<std::uint8_t, 4> id{digest[0], digest[1], digest[2], digest[3]};
  // The digest is derived from secret bytes, so it is wiped and only its first four bytes leave.
  secure_zero(digest.data(), digest.size());
  return id;
}

std::string encode_share(int k, int n, int x, const std::array<std::uint8_t, 4>& id,
                         const SecretBytes& values) {
  SecretBytes bytes(kShareSize);
  bytes[0] = kFormatVersion;
  bytes[1] = static_cast<std::uint8_t>(k);
  bytes[2] = static_cast<std::uint8_t>(n);
  bytes[3] = static_cast<std::uint8_t>(x);
  std::memcpy(bytes.data() + 4, id.data(), 4);
  std::memcpy(bytes.data() + 8, values.data(), kCoilSize);
  // The checksum covers header, id and values; decode_share recomputes it over the same 72 bytes.
  auto sum = checksum(bytes.view().first(kPayloadSize));
  std::memcpy(bytes.data() + kPayloadSize, sum.data(), 4);
  return quillory::base58_encode(bytes.view());
}

Status check_consistent(const std::vector<Share>& shares) {
  // shares must not be empty, and combine_shares returns NotEnough first in that case. Mismatch
  // and duplicates are reported before the count, so two copies of one share give DuplicateShare
  // even below the threshold.
  for (std::size_t i = 0; i < shares.size(); ++i) {
    const Share& s = shares[i];
    if (s.threshold != shares[0].threshold || s.total != shares[0].total ||
        s.secret_id != shares[0].secret_id) {
      return error(ShamirError::Mismatch);
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (shares[j].index == s.index) return error(ShamirError::DuplicateShare);
    }
  }
  // All thresholds were checked equal above, so the first share's threshold stands for all of
  // them.
  if (shares.size() < shares[0].threshold) return error(ShamirError::NotEnough);
  return {};
}

// f(0) from the points (x_i, y_i): sum of y_i * prod_{j != i} x_j / (x_j - x_i).
std::uint8_t interpolate_at_zero(const std::vector<Share>& shares, std::size_t byte) {
  std::uint8_t value = 0;
  for (std::size_t i = 0; i < shares.size(); ++i) {
    std::uint8_t basis = 1;
    for (std::size_t j = 0; j < shares.size(); ++j) {
      if (j == i) continue;
      std::uint8_t xj = shares[j].index;
      // Subtraction in GF(2^8) is XOR, so x_j - x_i is xj ^ x_i, which is nonzero because
      // check_consistent rejects duplicate indices.
      basis =
          gf_mul(basis, gf_mul(xj, gf_inverse(static_cast<std::uint8_t>(xj ^ shares[i].index))));
    }
    // Addition is XOR as well.
    value ^= gf_mul(shares[i].values[byte], basis);
  }
  return value;
}

}  // namespace

std::string_view error_name(ShamirError e) {
  switch (e) {
    case ShamirError::BadParams:
      return "BadParams";
    case ShamirError::Rng:
      return "Rng";
    case ShamirError::Share:
      return "Share";
    case ShamirError::Mismatch:
      return "Mismatch";
    case ShamirError::DuplicateShare:
      return "DuplicateShare";
    case ShamirError::NotEnough:
      return "NotEnough";
    case ShamirError::Reconstruction:
      return "Reconstruction";
  }
  // Reached only for a value outside the listed enumerators.
  return "Unknown";
}

// Without data-dependent branches: the shares' bytes are secret.
std::uint8_t gf_mul(std::uint8_t a, std::uint8_t b) {
  unsigned result = 0;
  unsigned x = a;
  for (int bit = 0; bit < 8; ++bit) {
    // 0u minus a bit is all ones when the bit is set and zero otherwise, so x is added without a
    // branch.
    result ^= x & (0u - ((b >> bit) & 1u));
    unsigned carry = 0u - ((x >> 7) & 1u);
    // Doubling reduces modulo x^8 + x^4 + x^3 + x + 1 by XORing 0x1B when bit 7 was set;
    // gf_mul(0x80, 0x02) doubles 0x80 into 0x1B at bit 0 and adds it at bit 1, giving 0x1B.
    x = ((x << 1) ^ (carry & 0x1Bu)) & 0xFFu;
  }
  return static_cast<std::uint8_t>(result);
}

std::uint8_t gf_inverse(std::uint8_t a) {
  // a^254 = a^-1 in GF(2^8).
  std::uint8_t result = 1;
  std::uint8_t power = a;
  for (int bit = 0; bit < 8; ++bit) {
    // The branch follows the bits of the constant 254, not of a; gf_inverse(0) yields 0.
    if ((254 >> bit) & 1) result = gf_mul(result, power);
    power = gf_mul(power, power);
  }
  return result;
}

Result<Share> decode_share(std::string_view text) {
  // Surrounding ASCII whitespace (space, and tab through carriage return) is removed before
  // decoding.
  auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  auto decoded = quillory::base58_decode(text);
  if (!decoded) return error(ShamirError::Share);
  SecretBytes bytes(*decoded);
  // The decoded bytes are copied into SecretBytes and the plain vector is wiped.
  secure_zero(decoded->data(), decoded->size());
  if (bytes.size() != kShareSize) return error(ShamirError::Share);
  auto sum = checksum(bytes.view().first(kPayloadSize));
  // The checksum is compared before any header field is read, so a mistyped share fails here as
  // Share.
  if (!std::equal(sum.begin(), sum.end(), bytes.data() + kPayloadSize)) {
    return error(ShamirError::Share);
  }
  Share share;
  share.threshold = bytes[1];
  share.total = bytes[2];
  share.index = bytes[3];
  // x = 0 is where interpolation recovers the coil, so no share may hold it; k below 2 or n below
  // k is rejected, as split_coil also rejects it.
  if (bytes[0] != kFormatVersion || share.index == 0 || share.threshold < 2 ||
      share.total < share.threshold) {
    return error(ShamirError::Share);
  }
  std::memcpy(share.secret_id.data(), bytes.data() + 4, 4);
  share.values = SecretBytes(bytes.data() + 8, kCoilSize);
  return share;
}

Result<std::vector<std::string>> split_coil(std::span<const std::uint8_t> coil, int k, int n,
                                            std::span<const std::uint8_t> random) {
  if (k < 2 || k > n || n > kMaxShares || coil.size() != kCoilSize) {
    return error(ShamirError::BadParams);
  }
  auto degree = static_cast<std::size_t>(k - 1);
  // Byte j takes its k - 1 coefficients from random[j*(k-1)] onward, so k = 3 needs 128 bytes.
  if (random.size() < kCoilSize * degree) return error(ShamirError::Rng);
  auto id = secret_id_of(coil);
  std::vector<std::string> texts;
  SecretBytes values(kCoilSize);
  for (int x = 1; x <= n; ++x) {
    for (std::size_t j = 0; j < kCoilSize; ++j) {
      // Horner from the top coefficient: f_j(x) = coil[j] + sum r[j*(k-1) + i-1] x^i.
      std::uint8_t value = 0;
      // The loop stops after i = 1, when --i makes i 0. For k = 3 and byte j it computes
      // ((r[2j+1]·x) ^ r[2j])·x ^ coil[j], that is coil[j] + r[2j]x + r[2j+1]x^2.
      for (std::size_t i = degree; i >= 1; --i) {
        value = static_cast<std::uint8_t>(gf_mul(value, static_cast<std::uint8_t>(x)) ^
                                          random[j * degree + i - 1]);
      }
      values[j] = static_cast<std::uint8_t>(gf_mul(value, static_cast<std::uint8_t>(x)) ^ coil[j]);
    }
    texts.push_back(encode_share(k, n, x, id, values));
  }
  return texts;
}

Result<SecretBytes> combine_shares(const std::vector<std::string>& texts) {
  if (texts.empty()) return error(ShamirError::NotEnough);
  std::vector<Share> shares;
  for (const auto& text : texts) {
    auto share = decode_share(text);
    if (!share.ok()) return share.error();
    shares.push_back(std::move(share.value()));
  }
  QUILLORY_TRY(check_consistent(shares));
  SecretBytes coil(kCoilSize);
  for (std::size_t j = 0; j < kCoilSize; ++j) coil[j] = interpolate_at_zero(shares, j);
  // An id mismatch means the interpolated bytes are not the coil whose id the shares carry.
  if (secret_id_of(coil.view()) != shares[0].secret_id) return error(ShamirError::Reconstruction);
  return coil;
}

Result<std::vector<std::string>> shamir_split_coil(std::span<const std::uint8_t> coil, int k, int n,
                                                   std::span<const std::uint8_t> random) {
  if (coil.size() != kCoilSize) return fail("coil must be 64 bytes");
  // For k below 1 this check is skipped, and split_coil rejects k with BadParams.
  if (k >= 1) {
    std::size_t needed = kCoilSize * static_cast<std::size_t>(k - 1);
    if (random.size() < needed) {
      return fail("need " + std::to_string(needed) + " random bytes for k=" + std::to_string(k));
    }
  }
  auto shares = split_coil(coil, k, n, random);
  // split_coil's message is the ShamirError name, giving for example "split failed: BadParams".
  if (!shares.ok()) return fail("split failed: " + shares.message());
  return shares;
}

Result<SecretBytes> shamir_combine_shares(const std::vector<std::string>& texts) {
  auto coil = combine_shares(texts);
  if (!coil.ok()) return fail("combine failed: " + coil.message());
  return coil;
}

}  // namespace quillory::keys::shamir
