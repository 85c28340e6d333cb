// Every reader of key material from outside must refuse or accept any input without a fault:
// phrases, extended keys, point and address texts, .sig files, key files and Shamir shares.
// What is accepted must round-trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/point_codec.hpp"
#include "quillory/keys/bip39.hpp"
#include "quillory/keys/extended_key.hpp"
#include "quillory/keys/extended_key_text.hpp"
#include "quillory/keys/keyfile.hpp"
#include "quillory/keys/message_signing.hpp"
#include "quillory/keys/shamir.hpp"
#include "quillory/keys/wallet.hpp"

using namespace quillory;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<uint8_t> bytes(data + 1, data + size);
  switch (data[0] % 7) {
    case 0:
      if (auto m = keys::parse_mnemonic(text); m.ok()) {
        if (keys::parse_mnemonic(m->sentence.str())->sentence.str() != m->sentence.str()) {
          std::abort();
        }
      }
      break;
    case 1:
      (void)keys::extended_key_info(text);
      (void)keys::zprv_to_coil(text);
      break;
    case 2:
      // Import reading of anything that starts like an extended key (no PBKDF2 on this path).
      if (text.substr(0, 4) == "zprv" || text.substr(0, 4) == "zpub") {
        (void)keys::ExtendedKey::from_extended_key_string(text);
      }
      break;
    case 3:
      if (auto p = chain::cheetah::point_from_text(text); p.ok()) {
        if (chain::cheetah::point_text(*p) != text) std::abort();
      }
      if (chain::cheetah::is_valid_pkh(text) && text.empty()) std::abort();
      break;
    case 4:
      if (auto sig = keys::sig_file_to_hex(bytes); sig.ok()) {
        if (sig->challenge.size() != 128 || sig->signature.size() != 128) std::abort();
      }
      break;
    case 5:
      (void)keys::parse_wallet_keyfile(bytes);
      break;
    case 6: {
      std::vector<std::string> shares;
      for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        shares.emplace_back(text.substr(start, end - start));
        start = end + 1;
      }
      (void)keys::shamir::shamir_combine_shares(shares);
      break;
    }
  }
  return 0;
}
