/*
 * Turns a composer's JSON request into one unsigned version-1 transaction. compose reads the
 * source key hash, the height and the fee settings, then the notes, the source lock and the
 * outputs. These fill one PlanRequest, which plan_payment resolves into inputs, fee and spends.
 * composed then writes the result in three ways: the wallet-form jam, the raw version-1 jam and a
 * JSON summary. Every lock, note-data value and preimage is built in the one arena created in
 * compose, and plan_payment and composed use that same arena. Any failure returns its message and
 * nothing is built for the caller.
 */
#include "quillory/tx/compose.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/fee.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/noun_hash.hpp"
#include "quillory/tx/notes.hpp"
#include "quillory/tx/planner.hpp"

namespace quillory::tx {

using chain::Digest;
using json = nlohmann::json;

namespace {

// 2^53 - 1, the largest integer a JSON number in a double holds exactly; for example 2^53 is
// refused.
constexpr uint64_t kMaxSafeInteger = (uint64_t{1} << 53) - 1;

// A whole number in [0, 2^53 - 1] under `key`, or none when absent or null.
Result<std::optional<uint64_t>> whole(const json& object, const char* key) {
  // A non-object, an absent key and an explicit null all read as "not given", so callers choose
  // the default.
  if (!object.is_object() || !object.contains(key) || object[key].is_null())
    return std::optional<uint64_t>();
  const json& value = object[key];
  // A negative value parses as a signed integer, and 2.0 or "5" parse as a float or a string. Each
  // fails here, like anything above kMaxSafeInteger.
  if (!value.is_number_unsigned() || value.get<uint64_t>() > kMaxSafeInteger)
    return fail(std::string(key) + " must be a whole number");
  return std::optional<uint64_t>(value.get<uint64_t>());
}

// `what` names the field in both error messages, for example "invalid source address: ...".
Result<Digest> address(const json& text, const char* what) {
  if (!text.is_string()) return fail(std::string("invalid ") + what + ": expected a text");
  auto digest = chain::from_b58(text.get<std::string>());
  if (!digest) return fail(std::string("invalid ") + what + ": " + digest.message());
  return digest;
}

// Digests listed once each, from a text or a list of texts.
Result<std::vector<Digest>> unique_digests(const json& list, const char* what) {
  std::vector<Digest> out;
  // A single text is read as a one-item list, so "pkhs": "X" and "pkhs": ["X"] are the same. A
  // null or absent value is not an array and fails.
  const json items = list.is_string() ? json::array({list}) : list;
  if (!items.is_array()) return fail(std::string("invalid ") + what + ": expected a list");
  for (const auto& item : items) {
    auto digest = address(item, what);
    if (!digest) return digest.error();
    // A repeated digest fails rather than being dropped, so a threshold is never counted against
    // fewer distinct keys than listed.
    if (std::find(out.begin(), out.end(), *digest) != out.end())
      return fail(std::string(what) + " entries must be unique");
    out.push_back(*digest);
  }
  return out;
}

Result<chain::LockPrimitive> pkh_primitive(chain::Arena& arena, uint64_t m,
                                           std::vector<Digest> hashes) {
  // Checked before the set is built: m = 2 over 3 hashes passes, while m = 0 (also the value when
  // "m" is absent) or m = 4 fails.
  if (m < 1 || m > hashes.size())
    return fail("multisig threshold must be between 1 and the number of signers");
  chain::LockPrimitive p;
  p.kind = chain::PrimitiveKind::kPkh;
  p.m = m;
  auto set = chain::make_digest_set(arena, std::move(hashes));
  if (!set) return set.error();
  p.hashes = std::move(*set);
  return p;
}

// An address, or {"m", "pkhs"}: the %pkh primitive that pays it.
Result<chain::LockPrimitive> recipient_primitive(chain::Arena& arena, const json& recipient) {
  // {"m", "pkhs"} describes a multisig recipient. Any other value must be one base58 address,
  // which becomes a 1-of-1 %pkh.
  if (recipient.is_object()) {
    auto m = whole(recipient, "m");
    if (!m) return m.error();
    auto pkhs = unique_digests(recipient.value("pkhs", json()), "signer address");
    if (!pkhs) return pkhs.error();
    return pkh_primitive(arena, m->value_or(0), std::move(*pkhs));
  }
  auto pkh = address(recipient, "recipient address");
  if (!pkh) return pkh.error();
  return pkh_primitive(arena, 1, {*pkh});
}

// A bound of 0 hashes differently from no bound and cannot pass the public API, so a lower
// bound of 0 (no restriction) is written as none and an upper bound of 0 is refused.
Result<std::optional<chain::LockPrimitive>> timelock_primitive(const json& timelock) {
  if (timelock.is_null()) return std::optional<chain::LockPrimitive>();
  if (!timelock.is_object()) return fail("invalid timelock: expected an object");
  chain::LockPrimitive p;
  p.kind = chain::PrimitiveKind::kTim;
  const auto range = [&](const char* min_key, const char* max_key,
                         chain::TimelockRange& out) -> Status {
    auto min = whole(timelock, min_key);
    if (!min) return min.error();
    auto max = whole(timelock, max_key);
    if (!max) return max.error();
    // A lower bound of 0 is left unset, e.g. {"rel_min": 0, "rel_max": 10} gives relative {none,
    // 10}. A lower bound above an upper bound, such as abs_min 5 with abs_max 3, is refused as
    // empty.
    if (*min && **min > 0) out.min = *min;
    if (*max && **max == 0) return fail("a timelock's upper bound must be above 0");
    out.max = *max;
    if (out.min && out.max && *out.min > *out.max) return fail("timelock range is empty");
    return {};
  };
  if (auto s = range("rel_min", "rel_max", p.relative); !s) return s.error();
  if (auto s = range("abs_min", "abs_max", p.absolute); !s) return s.error();
  // When every bound ends up unset, no %tim is added at all, so {"rel_min": 0} alone yields no
  // timelock.
  if (p.relative == chain::TimelockRange{} && p.absolute == chain::TimelockRange{})
    return std::optional<chain::LockPrimitive>();
  return std::optional<chain::LockPrimitive>(p);
}

// One spend condition: the recipient's %pkh, then a %tim, a %hax and a %brn as asked. A burn
// pays the source's key hash under a condition that can never be met.
Result<chain::SpendCondition> branch_condition(chain::Arena& arena, const json& branch,
                                               const Digest& source) {
  if (!branch.is_object()) return fail("invalid output: expected an object");
  // Only a JSON true counts; "burn": "yes" or 1 is treated as no burn.
  const bool burn = branch.value("burn", json(false)) == json(true);
  auto pkh = burn ? pkh_primitive(arena, 1, {source})
                  : recipient_primitive(arena, branch.value("recipient", json()));
  if (!pkh) return pkh.error();
  chain::SpendCondition condition{*pkh};
  auto tim = timelock_primitive(branch.value("timelock", json()));
  if (!tim) return tim.error();
  if (*tim) condition.push_back(**tim);
  const json hashlock = branch.value("hashlock", json());
  // A null or empty hashlock list adds no %hax. A single text counts as a one-commitment list.
  if (!hashlock.is_null() && !(hashlock.is_array() && hashlock.empty())) {
    auto commitments = unique_digests(hashlock, "preimage commitment");
    if (!commitments) return commitments.error();
    chain::LockPrimitive hax;
    hax.kind = chain::PrimitiveKind::kHax;
    auto set = chain::make_digest_set(arena, std::move(*commitments));
    if (!set) return set.error();
    hax.hashes = std::move(*set);
    condition.push_back(std::move(hax));
  }
  // The %brn goes last, after any %tim or %hax, so the burn branch keeps the same primitive order
  // as the others.
  if (burn) condition.push_back(chain::LockPrimitive{});  // %brn
  return condition;
}

// The lock of an output (or of a source of branches): one condition per branch.
Result<chain::Lock> lock_of(chain::Arena& arena, const json& spec, const Digest& source) {
  // A non-empty "or_branches" list makes one condition per branch and ignores the rest of the
  // spec. An empty or absent list makes the spec itself the single branch, so it then needs its
  // own "recipient" or "burn".
  const json branches = spec.is_object() ? spec.value("or_branches", json()) : json();
  std::vector<chain::SpendCondition> conditions;
  if (branches.is_array() && !branches.empty()) {
    for (const auto& branch : branches) {
      auto condition = branch_condition(arena, branch, source);
      if (!condition) return condition.error();
      conditions.push_back(std::move(*condition));
    }
  } else {
    auto condition = branch_condition(arena, spec, source);
    if (!condition) return condition.error();
    conditions.push_back(std::move(*condition));
  }
  return chain::make_lock(std::move(conditions));
}

// The payment always names the lock by its root. Unless `root_only`, the full lock is also encoded
// into the note data under the lock key, so a later spender can rebuild it.
Payment payment_under(chain::Arena& arena, const chain::Lock& lock, uint64_t gift, bool root_only) {
  Payment payment{chain::lock_root(lock), gift, {}};
  if (!root_only)
    payment.note_data.push_back({chain::kNoteDataLockKey, chain::encode_lock_data(arena, lock)});
  return payment;
}

// Each output's burn branches pay `source`, the composer's key hash.
Result<std::vector<Payment>> output_payments(chain::Arena& arena, const json& outputs,
                                             const Digest& source) {
  if (!outputs.is_array() || outputs.empty()) return fail("at least one payment is required");
  std::vector<Payment> payments;
  for (const auto& spec : outputs) {
    auto lock = lock_of(arena, spec, source);
    if (!lock) return lock.error();
    auto amount = whole(spec, "amount");
    // Absent, null, zero or malformed amounts all give the same gift message; the message from
    // whole is replaced.
    if (!amount || !*amount || **amount == 0)
      return fail("recipient gift must be a positive safe integer");
    const bool root_only = spec.value("lock_root_only", json(false)) == json(true);
    payments.push_back(payment_under(arena, *lock, **amount, root_only));
  }
  return payments;
}

// The composer's notes in the provider's record form, read by the engine's note reader.
Result<std::vector<chain::NoteRecord>> read_notes(chain::Arena& arena, const json& notes) {
  if (!notes.is_array()) return fail("failed to parse notes payload: expected an array");
  json records = json::array();
  for (const auto& note : notes) {
    if (!note.is_object()) return fail("failed to deserialize notes: expected an object");
    records.push_back({{"version", note.value("version", json())},
                       {"originPage", note.value("origin_page", json())},
                       {"firstName", note.value("name_first", json())},
                       {"lastName", note.value("name_last", json())},
                       {"noteData", note.value("note_data", json())},
                       {"assets", note.value("assets", json())}});
  }
  return parse_notes(arena, records.dump());
}

// Splits at the first '/' into a base58 first and last name; either half failing to decode rejects
// the whole text.
Result<chain::Name> note_name(const json& text) {
  if (!text.is_string()) return fail("invalid manual input: expected a note name");
  const auto s = text.get<std::string>();
  const auto slash = s.find('/');
  if (slash == std::string::npos) return fail("invalid manual input: " + s);
  auto first = chain::from_b58(s.substr(0, slash));
  auto last = chain::from_b58(s.substr(slash + 1));
  if (!first || !last) return fail("invalid manual input: " + s);
  return chain::Name{*first, *last};
}

// null or false leaves selection to the planner. true spends every given note in input order. A
// list names the notes, which are not matched against `notes` here.
Result<std::optional<std::vector<chain::Name>>> manual_names(
    const json& manual, const std::vector<chain::NoteRecord>& notes) {
  using Names = std::optional<std::vector<chain::Name>>;
  if (manual.is_null() || manual == json(false)) return Names();
  std::vector<chain::Name> names;
  if (manual == json(true)) {
    for (const auto& record : notes) names.push_back(record.note.name);
    return Names(std::move(names));
  }
  if (!manual.is_array()) return fail("invalid manual input: expected a list of note names");
  for (const auto& item : manual) {
    auto name = note_name(item);
    if (!name) return name.error();
    names.push_back(*name);
  }
  return Names(std::move(names));
}

// Fee settings a caller may state; anything but the network's would price a transaction the
// chain refuses or overpays.
Status check_fee_settings(const json& input, std::optional<uint64_t> height) {
  // A setting may be left out. When given, as a number or as decimal text, it must equal the
  // network constant exactly; "min_fee": "0" is refused unless kMinFee is 0.
  const std::pair<const char*, uint64_t> settings[] = {
      {"base_fee", chain::kCostPerWord},
      {"min_fee", chain::kMinFee},
      {"input_fee_divisor", chain::kWitnessWordDivisor}};
  for (const auto& [key, value] : settings) {
    const json given = input.value(key, json());
    if (given.is_null()) continue;
    const bool same = given.is_string()
                          ? given.get<std::string>() == std::to_string(value)
                          : given.is_number_unsigned() && given.get<uint64_t>() == value;
    if (!same) return fail(std::string("fee settings differ from the network's: ") + key);
  }
  // The phase flag must be a boolean that matches what bythos_active reports for the stated
  // height.
  const json phase = input.value("bythos_phase", json());
  if (!phase.is_null() &&
      (!phase.is_boolean() || phase.get<bool>() != chain::bythos_active(height)))
    return fail("fee settings differ from the network's: bythos_phase");
  // coinbase_rel_min is only checked for form; its value is not used further.
  auto coinbase = whole(input, "coinbase_rel_min");
  if (!coinbase) return coinbase.error();
  return {};
}

// Preimages given as jam bytes, each keyed by its hashable digest.
Result<std::vector<chain::HaxEntry>> read_preimages(chain::Arena& arena, const json& list) {
  // Each preimage is a list of byte values 0 to 255, read as a jammed noun. The noun is keyed by
  // the same value-tree hash a %hax commitment lists, so the planner can pair them.
  std::vector<chain::HaxEntry> out;
  if (list.is_null()) return out;
  if (!list.is_array()) return fail("invalid preimage: expected a list");
  for (const auto& bytes_json : list) {
    std::vector<uint8_t> bytes;
    if (!bytes_json.is_array()) return fail("invalid preimage: expected bytes");
    for (const auto& b : bytes_json) {
      if (!b.is_number_unsigned() || b.get<uint64_t>() > 255)
        return fail("invalid preimage: expected bytes");
      bytes.push_back(static_cast<uint8_t>(b.get<uint64_t>()));
    }
    auto noun = chain::cue(arena, bytes);
    if (!noun) return fail("invalid preimage: " + noun.message());
    auto digest = chain::hash_value_tree(arena, *noun);
    if (!digest) return fail("invalid preimage: " + digest.message());
    out.push_back({*digest, *noun});
  }
  return out;
}

// The source lock, its refund, and how it is spent.
Status set_source(chain::Arena& arena, const json& input, const Digest& source,
                  PlanRequest& request) {
  // The two source forms are mutually exclusive. With neither, the notes are read as locked by the
  // source's single-key lock.
  const json multisig = input.value("source_multisig", json());
  const json branches = input.value("source_or_lock", json());
  if (!multisig.is_null() && !branches.is_null())
    return fail("a source is either a multisig lock or a lock of branches");
  if (!multisig.is_null()) {
    auto pkh = recipient_primitive(arena, multisig);
    if (!pkh) return pkh.error();
    auto lock = chain::make_lock({chain::SpendCondition{*pkh}});
    if (!lock) return lock.error();
    // For a multisig source, source_pkh is the root of the 1-condition multisig lock rather than a
    // key hash. The refund returns to that same lock, with the lock in its note data.
    if (chain::lock_root(*lock) != source)
      return fail("source address does not match its multisig lock");
    request.source_lock = *lock;
    request.refund = payment_under(arena, *lock, 0, false);
    return {};
  }
  // Refunds for a plain or branched source go to the source key hash's single-key lock, with the
  // lock in the note data.
  request.refund = payment_to(arena, source, 0, false);
  if (branches.is_null()) return {};
  if (!branches.is_object()) return fail("invalid source lock: expected an object");
  // The branches are rebuilt as an or-lock whose burn branches pay `source`. An empty "branches"
  // list falls through to a spec with no recipient and fails.
  auto lock = lock_of(arena, {{"or_branches", branches.value("branches", json())}}, source);
  if (!lock) return lock.error();
  auto branch = whole(branches, "spend_branch");
  if (!branch) return branch.error();
  // spend_branch is required and zero-based: with 3 branches, 0 to 2 pass and 3 fails.
  if (!*branch || **branch >= lock->conditions.size())
    return fail("spend_branch names no branch of the source lock");
  auto preimages = read_preimages(arena, branches.value("preimages", json()));
  if (!preimages) return preimages.error();
  request.source_lock = *lock;
  request.spend_condition = static_cast<std::size_t>(**branch);
  request.preimages = std::move(*preimages);
  return {};
}

json spend_summary(const chain::SpendEntry& entry, const Digest& refund_root) {
  const auto& spend = std::get<chain::SpendV1>(entry.spend);
  uint64_t refund = 0;
  json outputs = json::array();
  for (const auto& seed : spend.seeds.items) {
    // Only seeds paying the refund root count as change. For example, seeds of 40 to the refund
    // root and 60 elsewhere give refund 40.
    if (seed.lock_root == refund_root) refund += seed.gift;
    outputs.push_back({{"lock_root", chain::to_b58(seed.lock_root)}, {"gift", seed.gift}});
  }
  return {{"name", note_name_text(entry.name)},
          {"fee", spend.fee},
          {"refund", refund},
          {"outputs", std::move(outputs)}};
}

ComposedTransactionV1 composed(chain::Arena& arena, const Plan& plan, const Digest& refund_root) {
  ComposedTransactionV1 out;
  // The id is hashed over the unsigned spends. The wallet form names it in base58 and the raw form
  // carries the digest itself.
  const Digest id = chain::transaction_id(arena, plan.spends);
  out.tx_id = chain::to_b58(id);
  out.wallet_jam =
      chain::jam(arena, chain::encode(arena, chain::WalletTransaction{out.tx_id, plan.spends}));
  out.raw_jam = chain::jam(arena, chain::encode(arena, chain::RawTransactionV1{id, plan.spends}));
  json inputs = json::array();
  json spends = json::array();
  // Inputs follow the plan's chosen order, and each spend summary is matched back to its input by
  // note name.
  for (const auto& input : plan.inputs) {
    inputs.push_back(note_name_text(input.note->note.name));
    for (const auto& entry : plan.spends.items) {
      if (entry.name == input.note->note.name) spends.push_back(spend_summary(entry, refund_root));
    }
  }
  json outputs = json::array();
  for (const auto& output : chain::transaction_outputs(plan.spends))
    outputs.push_back({{"lock_root", chain::to_b58(output.lock_root)}, {"gift", output.gift}});
  out.summary_json = json{{"tx_id", out.tx_id},
                          {"inputs_used", std::move(inputs)},
                          {"total_fees", plan.fee},
                          {"spends", std::move(spends)},
                          {"outputs", std::move(outputs)}}
                         .dump();
  return out;
}

Result<ComposedTransactionV1> compose(std::string_view input_json, bool manual) {
  // Parsing does not throw; malformed text yields a discarded value, which is not an object and is
  // refused here.
  const json input = json::parse(input_json, nullptr, false);
  if (!input.is_object()) return fail("invalid composition input: expected a JSON object");
  auto source = address(input.value("source_pkh", json()), "source address");
  if (!source) return source.error();
  auto height = whole(input, "current_height");
  if (!height) return height.error();
  // Fee settings are checked against the stated height before any note is read, since the bythos
  // phase depends on it.
  if (auto status = check_fee_settings(input, *height); !status) return status.error();
  chain::Arena arena;
  auto notes = read_notes(arena, input.value("notes", json()));
  if (!notes) return notes.error();
  PlanRequest request;
  request.signer = *source;
  // keyless lets any condition with one %pkh be used, so drafts for locks that do not list the
  // source key can still be planned.
  request.keyless = true;
  request.height = *height;
  if (auto status = set_source(arena, input, *source, request); !status) return status.error();
  auto payments = output_payments(arena, input.value("outputs", json()), *source);
  if (!payments) return payments.error();
  request.payments = std::move(*payments);
  // Without manual inputs the planner chooses which notes to spend; with them, "manual_inputs"
  // decides.
  if (manual) {
    auto names = manual_names(input.value("manual_inputs", json()), *notes);
    if (!names) return names.error();
    request.manual_inputs = std::move(*names);
  }
  auto plan = plan_payment(arena, *notes, request);
  if (!plan) return plan.error();
  // The refund root lets spend summaries split each spend's change from its payments.
  return composed(arena, *plan, request.refund.lock_root);
}

}  // namespace

Result<ComposedTransactionV1> compose_tx_v1_min_inputs(std::string_view input_json) {
  return compose(input_json, false);
}

Result<ComposedTransactionV1> compose_tx_v1_unsigned(std::string_view input_json) {
  return compose(input_json, true);
}

// Accepts a bare address, a {"m", "pkhs"} multisig, or a whole output spec with "recipient" or
// "or_branches"; the first two are wrapped as {"recipient": ...}. The result is the base58 root of
// the lock an output to it would use.
Result<std::string> compose_tx_v1_recipient_address(std::string_view description_json) {
  const json description = json::parse(description_json, nullptr, false);
  if (description.is_discarded()) return fail("invalid recipient: expected JSON");
  const bool whole_output = description.is_object() && (description.contains("recipient") ||
                                                        description.contains("or_branches"));
  const json spec = whole_output ? description : json{{"recipient", description}};
  chain::Arena arena;
  // A burn pays the source; without one, the recipient stands in for it.
  const json recipient = spec.value("recipient", json());
  // A text recipient also serves as the burn target. Otherwise a default digest is passed as the
  // source.
  auto source =
      recipient.is_string() ? address(recipient, "recipient address") : Result<Digest>(Digest{});
  if (!source) return source.error();
  auto lock = lock_of(arena, spec, *source);
  if (!lock) return lock.error();
  return chain::to_b58(chain::lock_root(*lock));
}

}  // namespace quillory::tx
