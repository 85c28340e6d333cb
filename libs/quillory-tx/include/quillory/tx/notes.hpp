#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/chain/note_json.hpp"
#include "quillory/chain/noun.hpp"
#include "quillory/result.hpp"

// Notes and recipients as they reach the engine: JSON from the provider and the payment form.
namespace quillory::tx {

struct Recipient {
  std::string address;  // base58 key hash
  uint64_t gift = 0;    // nicks
};

// The provider's note records (getNotesByAddress), normalised and checked: a version given as
// a number or a numeric text, note data absent or null read as empty. Failures name the first
// fault: "failed to parse notes payload: ...", "no notes provided", "failed to normalize
// version for note #I", "failed to normalize noteData for note #I", "note assets must be a
// non-negative safe integer", "note originPage must be non-negative", "only v1 notes are
// supported", "failed to deserialize notes: ...".
Result<std::vector<chain::NoteRecord>> parse_notes(chain::Arena& arena,
                                                   std::string_view notes_json);

// [{"address", "gift"}, ...]: "failed to deserialize recipients: ...", "no recipients
// provided", "recipient gift must be a positive safe integer".
Result<std::vector<Recipient>> parse_recipients(std::string_view recipients_json);
Status check_recipients(const std::vector<Recipient>& recipients);

// The notes of a JSON list whose name ("FIRST/LAST") is not among `reserved`, as JSON text.
Result<std::string> remove_reserved_notes(std::string_view notes_json,
                                          const std::vector<std::string>& reserved);

// The fee preview's key: the JSON text of {recipients (address and gift), privateOutputs,
// walletId, notes, reservedNotesKey (the reserved names, sorted)}.
Result<std::string> fee_preview_key(const std::vector<Recipient>& recipients, bool private_outputs,
                                    std::string_view wallet_id, std::string_view notes_json,
                                    std::vector<std::string> reserved);

}  // namespace quillory::tx
