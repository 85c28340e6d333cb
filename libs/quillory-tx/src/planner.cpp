/*
 * Plans a payment: it picks notes the request can spend, splits their assets into payment, refund
 * and fee seeds, and searches for a fee that covers the size of the resulting transaction.
 * candidates keeps notes with a usable spend condition and orders them by assets, largest first.
 * plan_payment then repeatedly selects a prefix of them, assembles unsigned spends through
 * attempt, and asks required_fee what those spends need, raising its offered fee until the offer
 * suffices. assemble takes each input's fee share first and leaves every input at least one unit
 * for its seeds.
 */
#include "quillory/tx/planner.hpp"

#include <algorithm>
#include <limits>
#include <tuple>

#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/goldilocks.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/tx/fee.hpp"

namespace quillory::tx {

using chain::Digest;

namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// Fails instead of wrapping: a + b is formed only when a ≤ max − b.
Result<uint64_t> checked_add(uint64_t a, uint64_t b) {
  if (a > kMax - b) return fail("transaction amount overflow");
  return a + b;
}

// Entries are compared pairwise in order, so the same entries in another order count as different.
bool same_note_data(const chain::Arena& arena, const std::vector<chain::NoteDataEntry>& a,
                    const std::vector<chain::NoteDataEntry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].key != b[i].key || !arena.equal(a[i].value, b[i].value)) return false;
  }
  return true;
}

// Payments to one lock root become one output.
Result<std::vector<Payment>> merge_payments(const chain::Arena& arena,
                                            const std::vector<Payment>& payments) {
  std::vector<Payment> merged;
  for (const auto& payment : payments) {
    // Zero gifts are rejected before merging. A payment to a lock root already seen must carry
    // equal note data, and the combined gift must stay below the field modulus gl::kP; gifts of 5
    // and 7 to one root become one gift of 12.
    if (payment.gift == 0) return fail("payment amount must be positive");
    auto same = std::find_if(merged.begin(), merged.end(),
                             [&](const Payment& p) { return p.lock_root == payment.lock_root; });
    if (same == merged.end()) {
      merged.push_back(payment);
      continue;
    }
    if (!same_note_data(arena, same->note_data, payment.note_data))
      return fail("conflicting note data for the same output lock");
    auto sum = checked_add(same->gift, payment.gift);
    if (!sum || *sum >= chain::gl::kP) return fail("merged output amount exceeds base field");
    same->gift = *sum;
  }
  return merged;
}

bool has_preimage(const std::vector<chain::HaxEntry>& preimages, const Digest& commitment) {
  return std::any_of(preimages.begin(), preimages.end(),
                     [&](const chain::HaxEntry& e) { return e.hash == commitment; });
}

// The signatures condition needs from its one %pkh, or none when the request cannot use it.
std::optional<uint64_t> usable(const chain::SpendCondition& condition, const PlanRequest& request,
                               const chain::NoteV1& note) {
  // %pkh and %tim may each appear once. Every %hax commitment needs an offered preimage, and any
  // other primitive kind makes the condition unusable.
  const chain::LockPrimitive* pkh = nullptr;
  const chain::LockPrimitive* tim = nullptr;
  for (const auto& p : condition) {
    switch (p.kind) {
      case chain::PrimitiveKind::kPkh:
        if (pkh) return std::nullopt;
        pkh = &p;
        break;
      case chain::PrimitiveKind::kTim:
        if (tim) return std::nullopt;
        tim = &p;
        break;
      case chain::PrimitiveKind::kHax:
        for (const auto& commitment : p.hashes.items) {
          if (!has_preimage(request.preimages, commitment)) return std::nullopt;
        }
        break;
      default:
        return std::nullopt;
    }
  }
  // The threshold m must lie between 1 and the number of listed hashes, e.g. 2-of-3 passes and
  // 0-of-3 or 4-of-3 do not.
  if (!pkh || pkh->m < 1 || pkh->m > pkh->hashes.size()) return std::nullopt;
  // A keyless request skips the signer checks; otherwise a threshold above 1 needs `cosigned`, and
  // the signer's hash must be listed.
  if (!request.keyless) {
    if (pkh->m != 1 && !request.cosigned) return std::nullopt;
    const auto& listed = pkh->hashes.items;
    if (std::find(listed.begin(), listed.end(), request.signer) == listed.end())
      return std::nullopt;
  }
  if (tim && !timelock_admits(tim->relative, tim->absolute, note.origin_page, request.height))
    return std::nullopt;
  // m is the count of signatures the spend will still need; the planner sums these into
  // pending_signatures for the fee estimate.
  return pkh->m;
}

// An absent bound is open and both bounds are inclusive: min 10 and max 20 admit both 10 and 20.
bool in_range(const chain::TimelockRange& range, uint64_t value) {
  return (!range.min || value >= *range.min) && (!range.max || value <= *range.max);
}

// The built spends plus the fee each input pays, indexed like the inputs.
struct Assembled {
  chain::Spends spends;
  std::vector<uint64_t> fees;
};

// parent_hash links the seed to the note being spent.
Result<chain::Seed> make_seed(chain::Arena& arena, const Payment& to, uint64_t gift,
                              const Digest& parent) {
  auto data = chain::make_note_data(arena, to.note_data);
  if (!data) return data.error();
  chain::Seed seed;
  seed.lock_root = to.lock_root;
  seed.note_data = std::move(*data);
  seed.gift = gift;
  seed.parent_hash = parent;
  return seed;
}

// One spend's seeds: each payment still unpaid takes what it can of `available`, the rest
// returns to the refund lock; seeds to one lock root within the spend are one seed.
Result<std::vector<chain::Seed>> spend_seeds(chain::Arena& arena, const chain::NoteRecord& note,
                                             std::vector<Payment>& unpaid, const Payment& refund,
                                             uint64_t available) {
  // Parts point into `unpaid` and at `refund`, which stay in place while the seeds are built
  // below.
  std::vector<std::pair<const Payment*, uint64_t>> parts;
  const auto add = [&](const Payment& to, uint64_t gift) {
    for (auto& part : parts) {
      if (part.first->lock_root == to.lock_root &&
          same_note_data(arena, part.first->note_data, to.note_data)) {
        part.second += gift;
        return;
      }
    }
    parts.emplace_back(&to, gift);
  };
  // Payments are filled in list order. With available 10 and unpaid gifts 4 and 9, seeds of 4 and
  // 6 are made, 3 stays unpaid for the next input, and nothing goes to refund.
  for (auto& payment : unpaid) {
    const uint64_t take = std::min(payment.gift, available);
    if (take == 0) continue;
    add(payment, take);
    payment.gift -= take;
    available -= take;
  }
  // Only what remains after every payment is filled goes to the refund lock.
  if (available > 0) add(refund, available);
  if (parts.empty()) return fail("fee leaves an input without a positive seed");
  const Digest parent = chain::note_hash(arena, note.note);
  std::vector<chain::Seed> seeds;
  for (const auto& [to, gift] : parts) {
    auto seed = make_seed(arena, *to, gift, parent);
    if (!seed) return seed.error();
    seeds.push_back(std::move(*seed));
  }
  return seeds;
}

// The preimages the revealed condition's %hax primitives ask for.
std::vector<chain::HaxEntry> preimages_for(const chain::SpendCondition& condition,
                                           const std::vector<chain::HaxEntry>& offered) {
  // An offered preimage is added once for each %hax primitive that lists its hash.
  std::vector<chain::HaxEntry> out;
  for (const auto& p : condition) {
    if (p.kind != chain::PrimitiveKind::kHax) continue;
    for (const auto& e : offered) {
      if (std::find(p.hashes.items.begin(), p.hashes.items.end(), e.hash) != p.hashes.items.end())
        out.push_back(e);
    }
  }
  return out;
}

Result<chain::Witness> unsigned_witness(chain::Arena& arena, const Candidate& input,
                                        const std::vector<chain::HaxEntry>& preimages) {
  // The proof must pass check_lock_proof for the note's first name before any witness is built.
  auto proof = chain::build_lock_proof(input.lock, input.condition);
  if (!proof) return fail("cannot build lock proof");
  if (!chain::check_lock_proof(*proof, input.note->note.name.first))
    return fail("lock proof does not authorize the input");
  chain::Witness witness;
  auto revealed = chain::make_preimages(arena, preimages_for(proof->condition, preimages));
  if (!revealed) return revealed.error();
  witness.preimages = std::move(*revealed);
  witness.proof = std::move(*proof);
  // Signatures start empty; ParsedTransaction::apply_signatures adds them after planning.
  auto none = chain::make_pkh_signatures(arena, {});
  if (!none) return none.error();
  witness.signatures = std::move(*none);
  return witness;
}

Result<Assembled> assemble(chain::Arena& arena, const std::vector<Candidate>& inputs,
                           const std::vector<Payment>& payments, const PlanRequest& request,
                           uint64_t fee) {
  const Payment& refund = request.refund;
  std::vector<Payment> unpaid = payments;
  uint64_t fee_unpaid = fee;
  Assembled out;
  std::vector<chain::SpendEntry> entries;
  for (const auto& input : inputs) {
    const uint64_t assets = input.note->note.assets;
    // Each input pays as much of the remaining fee as it can while keeping one unit for seeds.
    // With fee 30 and inputs of 20 and 50, the first pays 19 and keeps 1, and the second pays 11
    // and keeps 39.
    const uint64_t fee_i = std::min(assets - 1, fee_unpaid);
    fee_unpaid -= fee_i;
    auto seeds = spend_seeds(arena, *input.note, unpaid, refund, assets - fee_i);
    if (!seeds) return seeds.error();
    auto set = chain::make_seeds(arena, std::move(*seeds));
    if (!set) return set.error();
    auto witness = unsigned_witness(arena, input, request.preimages);
    if (!witness) return witness.error();
    entries.push_back(
        {input.note->note.name, chain::SpendV1{std::move(*witness), std::move(*set), fee_i}});
    out.fees.push_back(fee_i);
  }
  // Fails when any fee or any payment remains after the last input.
  const bool covered = fee_unpaid == 0 && std::all_of(unpaid.begin(), unpaid.end(),
                                                      [](const Payment& p) { return p.gift == 0; });
  if (!covered) return fail("input allocation does not cover payments and fee");
  auto spends = chain::make_spends(arena, std::move(entries));
  if (!spends) return spends.error();
  out.spends = std::move(*spends);
  return out;
}

// Saturating sum of each input's required signature count.
uint64_t signatures_of(const std::vector<Candidate>& inputs) {
  uint64_t total = 0;
  for (const auto& input : inputs) total = saturating_add(total, input.signatures);
  return total;
}

// fees[i] belongs to inputs[i] because assemble pushes one fee per input in order.
Plan to_plan(const std::vector<Candidate>& inputs, Assembled assembled, uint64_t fee) {
  Plan plan;
  plan.fee = fee;
  plan.spends = std::move(assembled.spends);
  plan.pending_signatures = signatures_of(inputs);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    plan.inputs.push_back({inputs[i].note, inputs[i].lock, inputs[i].condition,
                           inputs[i].signatures, assembled.fees[i]});
  }
  return plan;
}

// The shortest prefix of the ordered candidates whose assets reach `need`, and their total.
Result<std::pair<std::vector<Candidate>, uint64_t>> select(const std::vector<Candidate>& all,
                                                           uint64_t need, bool take_all) {
  std::vector<Candidate> chosen;
  uint64_t total = 0;
  for (const auto& c : all) {
    // take_all uses every candidate whatever the need; otherwise selection stops at the first
    // prefix that reaches it, e.g. assets 50, 30 and 20 with need 60 take 50 and 30.
    if (!take_all && total >= need) break;
    auto sum = checked_add(total, c.note->note.assets);
    if (!sum) return sum.error();
    total = *sum;
    chosen.push_back(c);
  }
  // Also reached with take_all when every candidate together falls short.
  if (total < need) return fail("insufficient funds");
  return std::make_pair(std::move(chosen), total);
}

// One assembly at `fee` and the fee it requires.
struct Attempt {
  Assembled assembled;
  // The fee required_fee computes for the assembled spends.
  uint64_t required = 0;
};
// required counts the pending signatures of all inputs, since the spends are still unsigned.
Result<Attempt> attempt(chain::Arena& arena, const std::vector<Candidate>& inputs,
                        const std::vector<Payment>& payments, const PlanRequest& request,
                        uint64_t fee) {
  auto assembled = assemble(arena, inputs, payments, request, fee);
  if (!assembled) return assembled.error();
  auto required = required_fee(arena, assembled->spends, request.height, signatures_of(inputs));
  if (!required) return required.error();
  return Attempt{std::move(*assembled), *required};
}

// The candidates named by `names`, in the candidates' order.
Result<std::vector<Candidate>> manual_candidates(const std::vector<chain::NoteRecord>& notes,
                                                 const std::vector<Candidate>& all,
                                                 const std::vector<chain::Name>& names) {
  // Rejects a name repeated earlier in the list, one absent from the notes, and one that
  // candidates filtered out. The result follows candidate order (largest assets first), not the
  // order given.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), names[i]) !=
        names.begin() + static_cast<std::ptrdiff_t>(i))
      return fail("duplicate manual input");
    const auto known = std::any_of(notes.begin(), notes.end(), [&](const chain::NoteRecord& r) {
      return r.note.name == names[i];
    });
    if (!known) return fail("manual input is missing from snapshot");
    const auto spendable = std::any_of(
        all.begin(), all.end(), [&](const Candidate& c) { return c.note->note.name == names[i]; });
    if (!spendable) return fail("manual input is not spendable");
  }
  std::vector<Candidate> chosen;
  for (const auto& c : all) {
    if (std::find(names.begin(), names.end(), c.note->note.name) != names.end())
      chosen.push_back(c);
  }
  return chosen;
}

}  // namespace

// Base58 of the first and last name digests, joined by "/"; apply_signatures matches spends
// against this text.
std::string note_name_text(const chain::Name& name) {
  return chain::to_b58(name.first) + "/" + chain::to_b58(name.last);
}

// A lock with one condition holding a single 1-of-1 %pkh primitive for pkh; the results of
// make_digest_set and make_lock are dereferenced without a check.
chain::Lock single_key_lock(chain::Arena& arena, const Digest& pkh) {
  chain::LockPrimitive p;
  p.kind = chain::PrimitiveKind::kPkh;
  p.m = 1;
  p.hashes = *chain::make_digest_set(arena, {pkh});
  return *chain::make_lock({chain::SpendCondition{p}});
}

// Unless private_outputs is set, the full lock is also stored in the note data under
// kNoteDataLockKey; otherwise only its root is in the seed.
Payment payment_to(chain::Arena& arena, const Digest& pkh, uint64_t gift, bool private_outputs) {
  const auto lock = single_key_lock(arena, pkh);
  Payment payment{chain::lock_root(lock), gift, {}};
  if (!private_outputs)
    payment.note_data.push_back({chain::kNoteDataLockKey, chain::encode_lock_data(arena, lock)});
  return payment;
}

// No height, or a height below the origin page, admits nothing. Otherwise the absolute range tests
// the height and the relative range tests height − origin_page: origin 100 and height 130 give
// relative 30.
bool timelock_admits(const chain::TimelockRange& relative, const chain::TimelockRange& absolute,
                     uint64_t origin_page, std::optional<uint64_t> height) {
  if (!height || *height < origin_page) return false;
  return in_range(absolute, *height) && in_range(relative, *height - origin_page);
}

Result<std::vector<Candidate>> candidates(chain::Arena& arena,
                                          const std::vector<chain::NoteRecord>& notes,
                                          const PlanRequest& request) {
  struct Keyed {
    Candidate candidate;
    std::string first;
    std::string last;
  };
  std::vector<Keyed> found;
  std::vector<std::pair<Digest, Digest>> seen;  // names as limb pairs, for sorting
  seen.reserve(notes.size());
  // Every note must be version 1; names are sorted by limbs only so that adjacent_find can detect
  // a repeated name.
  for (const auto& record : notes) {
    if (record.version != 1) return fail("only v1 notes are supported");
    seen.emplace_back(record.note.name.first, record.note.name.last);
  }
  std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
    return std::tie(a.first.limbs, a.second.limbs) < std::tie(b.first.limbs, b.second.limbs);
  });
  if (std::adjacent_find(seen.begin(), seen.end()) != seen.end())
    return fail("duplicate input note");
  // The source's lock and the first name it gives, hashed once for every note.
  const chain::Lock own =
      request.source_lock ? *request.source_lock : single_key_lock(arena, request.signer);
  const Digest own_first = chain::first_name(chain::lock_root(own));
  for (const auto& record : notes) {
    if (record.note.assets == 0) continue;  // nothing would be left for a seed
    // A "lock" entry was checked against the first name when the record was read.
    if (!record.lock && own_first != record.note.name.first) continue;
    // A note with its own lock uses it; any other note is spent with the source lock, and only
    // when its first name equals the one derived from that lock's root.
    const chain::Lock& lock = record.lock ? *record.lock : own;
    // Conditions are tried in order (or only the requested index), and the first usable one is
    // taken along with its signature count.
    for (std::size_t i = 0; i < lock.conditions.size(); ++i) {
      if (request.spend_condition && *request.spend_condition != i) continue;
      const auto needs = usable(lock.conditions[i], request, record.note);
      if (!needs) continue;
      found.push_back({{&record, lock, i, *needs},
                       chain::to_b58(record.note.name.first),
                       chain::to_b58(record.note.name.last)});
      break;
    }
  }
  // Ordered by assets descending, then by first and last base58 names ascending, so ties resolve
  // the same way whatever the input order.
  std::sort(found.begin(), found.end(), [](const Keyed& a, const Keyed& b) {
    const uint64_t x = a.candidate.note->note.assets;
    const uint64_t y = b.candidate.note->note.assets;
    if (x != y) return x > y;
    if (a.first != b.first) return a.first < b.first;
    return a.last < b.last;
  });
  std::vector<Candidate> out;
  out.reserve(found.size());
  for (auto& k : found) out.push_back(std::move(k.candidate));
  return out;
}

Result<Plan> plan_payment(chain::Arena& arena, const std::vector<chain::NoteRecord>& notes,
                          const PlanRequest& request) {
  const bool sweep = request.sweep.has_value();
  if (request.payments.empty() && !sweep) return fail("at least one payment is required");
  // Merging also rejects zero gifts and conflicting note data before any notes are examined.
  auto payments = merge_payments(arena, request.payments);
  if (!payments) return payments.error();
  uint64_t total_paid = 0;
  for (const auto& p : *payments) {
    auto sum = checked_add(total_paid, p.gift);
    if (!sum) return sum.error();
    total_paid = *sum;
  }
  auto all = candidates(arena, notes, request);
  if (!all) return all.error();
  if (request.manual_inputs) {
    auto chosen = manual_candidates(notes, *all, *request.manual_inputs);
    if (!chosen) return chosen.error();
    *all = std::move(*chosen);
  }
  // Checked after manual selection, so an empty manual list also fails here.
  if (all->empty()) return fail("no spendable inputs");
  // A sweep or a manual selection spends every chosen candidate rather than the shortest prefix.
  const bool take_all = sweep || request.manual_inputs.has_value();

  // Start at kMinFee, assemble, and raise the fee to what the assembled spends require; the cap of
  // 2n + 8 rounds for n candidates ends a search that keeps rising.
  uint64_t fee = chain::kMinFee;
  const std::size_t rounds = 2 * all->size() + 8;
  for (std::size_t round = 0; round < rounds; ++round) {
    auto need = checked_add(total_paid, fee);
    if (!need) return need.error();
    auto chosen = select(*all, *need, take_all);
    if (!chosen) return sweep ? fail("balance does not cover the network fee") : chosen.error();
    auto& [inputs, assets] = *chosen;
    std::vector<Payment> these = *payments;
    if (sweep) {
      // The assets must exceed payments plus fee, so the sweep output gets at least 1: assets 100,
      // payments 60 and fee 30 give a sweep gift of 10.
      if (assets <= *need) return fail("balance does not cover the network fee");
      these.push_back(*request.sweep);
      these.back().gift = assets - *need;
    }
    auto first = attempt(arena, inputs, these, request, fee);
    if (!first) return first.error();
    // Done once the offered fee meets the requirement; offering more than required is accepted.
    if (first->required <= fee) return to_plan(inputs, std::move(first->assembled), fee);
    // Without a sweep the surplus over the payments would become a refund. If it lies between
    // kMinFee and the new requirement, paying all of it as fee is tried, which leaves no refund
    // seed. With assets 100, payments 90 and required 12, a leftover of 10 is tried as the fee.
    const uint64_t leftover = assets - total_paid;
    if (!sweep && leftover >= chain::kMinFee && leftover <= first->required) {
      auto whole = attempt(arena, inputs, these, request, leftover);
      if (!whole) return whole.error();
      if (whole->required <= leftover)
        return to_plan(inputs, std::move(whole->assembled), leftover);
    }
    // The next round reselects against the higher need and may add inputs.
    fee = first->required;
  }
  return fail("network fee does not converge");
}

}  // namespace quillory::tx
