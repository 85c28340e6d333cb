#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "quillory/devnet/ledger.hpp"

// Notes as the provider lists them: the eight-field note record the wallet reads, and the
// shorter form inside history records.
namespace quillory::devnet {

// {"version", "originPage", "firstName", "lastName", "noteData", "assets", "isCoinbase",
// "spentOn"}; note data as the provider writes it ("lock" as a lock object, "bridge" as the
// EVM address, anything else as the base64 of the value's jam).
nlohmann::json note_record(const NoteRow& row);

// For history: {"name": {"firstName", "lastName"}, "assets", "isCoinbase", "originPage",
// "lock": {"pubkeys": [...]}} — "lock" only for a note under a single-key lock whose "lock"
// entry reproduces its first name.
nlohmann::json history_note(const NoteRow& row);

}  // namespace quillory::devnet
