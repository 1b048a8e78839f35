/*
 * Splits a section's symbols into stretches and decides whether each is sent flat, as a run, or in
 * a group sharing one code table. Planner prepares the stretches and prices the choices.
 * plan_section walks them once, left to right, comparing five plans that cover the current stretch
 * and the rest, but commits only the current stretch and never goes back. The open group, the
 * prefix cost and the carried cost of plan 0 must change together. A last loop merges neighbouring
 * stretches into pieces.
 */
#include "encoder/section_plan.h"

#include <algorithm>
#include <array>
#include <limits>

namespace zop::encoder {

namespace {

using Counts = std::array<uint32_t, codec::kByteAlphabetSize>;
using NarrowCounts = std::array<uint16_t, codec::kByteAlphabetSize>;
constexpr size_t kCachedTables = 16;
// Larger than any real plan, so plan 0 loses at the first stretch, where no group has yet been
// priced to the end.
constexpr uint64_t kImpossible = std::numeric_limits<uint64_t>::max() / 4;

Counts operator+(const Counts& a, const Counts& b) {
  Counts sum;
  for (size_t s = 0; s < sum.size(); ++s) sum[s] = a[s] + b[s];
  return sum;
}

struct Stretch {
  uint32_t start;
  uint32_t count;
  bool single;     // all its symbols are equal
  uint8_t symbol;  // the first one
};

struct GroupCost {
  uint64_t cost = 0;
  codec::TablePiece table;
  bool as_runs = false;  // a single distinct symbol: sent as run pieces
};

enum class Kind { kFlat, kRun, kGroup };

// The group being built: its stretches' counts and the table it goes against.
struct OpenGroup {
  bool empty = true;
  Counts counts{};
  codec::LengthTable base{};
  uint32_t first_remaining = 0;  // R of its first piece
  // Index into the records, or -1 until a stretch is committed to the group.
  int id = -1;
  GroupCost cost;
};

class Planner {
 public:
  Planner(const codec::AlphabetParams& alphabet, std::span<const uint8_t> symbols,
          std::span<const uint32_t> cuts)
      : alphabet_(alphabet), k_(static_cast<uint32_t>(symbols.size())) {
    std::vector<uint32_t> bounds{0};
    for (uint32_t cut : cuts) {
      // Skips cuts that are zero, repeated, out of order, or at or past the end, since they would
      // give empty or overlapping stretches. With 10 symbols, cuts 4, 4, 9 and 12 leave stretches
      // of 4, 5 and 1.
      if (cut > bounds.back() && cut < k_) bounds.push_back(cut);
    }
    bounds.push_back(k_);
    cumulative_.assign(bounds.size(), Counts{});
    for (size_t b = 0; b + 1 < bounds.size(); ++b) {
      Counts counts = cumulative_[b];
      bool single = true;
      for (uint32_t p = bounds[b]; p < bounds[b + 1]; ++p) {
        ++counts[symbols[p]];
        single = single && symbols[p] == symbols[bounds[b]];
      }
      cumulative_[b + 1] = counts;
      stretches_.push_back({bounds[b], bounds[b + 1] - bounds[b], single, symbols[bounds[b]]});
    }
  }

  size_t stretch_count() const { return stretches_.size(); }
  const Stretch& stretch(size_t i) const { return stretches_[i]; }
  uint32_t remaining(size_t i) const { return k_ - stretches_[i].start; }
  uint64_t piece_overhead(uint32_t remaining) const {
    return 2 + codec::bounded_number_width(remaining);
  }

  // Subtracts two running totals to count stretches first to end - 1, so the work does not grow
  // with their length.
  Counts range(size_t first, size_t end) const {
    Counts counts;
    for (size_t s = 0; s < counts.size(); ++s)
      counts[s] = cumulative_[end][s] - cumulative_[first][s];
    return counts;
  }

  GroupCost evaluate(const Counts& counts, const codec::LengthTable& base,
                     uint32_t remaining) const {
    GroupCost result;
    int distinct = 0;
    NarrowCounts narrow{};
    for (int s = 0; s < alphabet_.size; ++s) {
      if (counts[s] == 0) continue;
      ++distinct;
      // Clamped, not just narrowed: a plain cast would turn a count of 65536 into 0, and the
      // symbol would vanish from the group's table.
      narrow[s] = static_cast<uint16_t>(std::min<uint32_t>(counts[s], 0xFFFF));
    }
    if (distinct == 0) return result;
    if (distinct == 1) {
      result.as_runs = true;
      result.table.lengths = base;
      result.cost = alphabet_.index_width + piece_overhead(remaining);
      return result;
    }
    result.table = evaluate_table(narrow, base, remaining);
    result.cost = result.table.cost;
    return result;
  }

  // A flat stretch, or a run when its symbols are all equal and that is cheaper.
  uint64_t flat_or_run(size_t i, bool after_flat, Kind& kind) const {
    const Stretch& s = stretches_[i];
    // A flat stretch after another extends the same piece and pays no overhead. With index width w
    // and overhead h, two equal symbols cost 2w + h flat against w + h as a run; after a flat
    // stretch it is 2w against w + h, so the run wins only if w exceeds h. Ties stay flat.
    uint64_t flat =
        uint64_t{s.count} * alphabet_.index_width + (after_flat ? 0 : piece_overhead(remaining(i)));
    uint64_t run = alphabet_.index_width + piece_overhead(remaining(i));
    kind = s.single && run < flat ? Kind::kRun : Kind::kFlat;
    return kind == Kind::kRun ? run : flat;
  }

 private:
  // The planner asks for the same group against the same table several
  // times (the rest of the section under two plans, then again as the next
  // stretch's whole rest): the recent answers are kept.
  struct CachedTable {
    bool valid = false;
    uint32_t remaining = 0;
    NarrowCounts counts{};
    codec::LengthTable base{};
    codec::TablePiece table;
  };

  codec::TablePiece evaluate_table(const NarrowCounts& counts, const codec::LengthTable& base,
                                   uint32_t remaining) const {
    const size_t n = static_cast<size_t>(alphabet_.size);
    uint64_t hash = remaining;
    for (size_t s = 0; s < n; ++s) {
      hash = (hash ^ counts[s] ^ uint64_t{base[s]} << 16) * 0x100000001B3ull;
    }
    CachedTable& slot = cache_[(hash >> 32) % cache_.size()];
    // The hash only picks the slot. Everything the answer depends on is compared in full, so two
    // groups that share a slot merely replace each other.
    if (slot.valid && slot.remaining == remaining &&
        std::equal(counts.begin(), counts.begin() + n, slot.counts.begin()) &&
        std::equal(base.begin(), base.begin() + n, slot.base.begin())) {
      return slot.table;
    }
    slot.valid = true;
    slot.remaining = remaining;
    slot.counts = counts;
    slot.base = base;
    slot.table = codec::evaluate_table_piece(alphabet_, std::span<const uint16_t>(counts.data(), n),
                                             std::span<const uint8_t>(base.data(), n), remaining);
    return slot.table;
  }

  const codec::AlphabetParams& alphabet_;
  uint32_t k_;
  // Mutable because pricing a group on a const Planner still writes here; threads cannot share one
  // Planner without a lock.
  mutable std::vector<CachedTable> cache_ = std::vector<CachedTable>(kCachedTables);
  std::vector<Stretch> stretches_;
  std::vector<Counts> cumulative_;  // counts of the symbols before each stretch boundary
};

// An empty group or a run group sends no table, so its base stays in force. The result refers into
// the group and must be copied before that group is overwritten.
const codec::LengthTable& table_after(const OpenGroup& group) {
  return group.empty || group.cost.as_runs ? group.base : group.cost.table.lengths;
}

struct GroupRecord {
  GroupCost cost;
  codec::LengthTable base;
};

}  // namespace

SectionPlan plan_section(const codec::AlphabetParams& alphabet, std::span<const uint8_t> symbols,
                         const codec::LengthTable& table, std::span<const uint32_t> cuts) {
  Planner planner(alphabet, symbols, cuts);
  size_t n = planner.stretch_count();
  std::vector<Kind> kinds(n);
  std::vector<int> group_of(n, -1);
  std::vector<GroupRecord> records;

  OpenGroup group;
  group.base = table;
  uint64_t prefix = 0;  // everything decided, except the open group's own evaluation
  // Cost of letting the open group take every stretch from the current one to the end. The plan
  // that last set up the group already priced exactly this, so the value is carried along, not
  // computed again.
  uint64_t plan0 = kImpossible;
  bool previous_in_group = false;
  bool previous_flat = false;

  auto open_id = [&](OpenGroup& g) {
    if (g.id < 0) {
      g.id = static_cast<int>(records.size());
      records.push_back({});
    }
    return g.id;
  };
  auto close = [&](OpenGroup& g, const GroupCost& cost) {
    if (g.id >= 0) records[g.id] = {cost, g.base};
  };

  for (size_t i = 0; i < n; ++i) {
    uint32_t here = planner.remaining(i);
    bool rest = i + 1 < n;
    uint32_t next = rest ? planner.remaining(i + 1) : 0;
    Counts rest_counts = rest ? planner.range(i + 1, n) : Counts{};
    Kind fr_kind;
    uint64_t fr = planner.flat_or_run(i, previous_flat, fr_kind);
    // Resuming the open group after a flat or run stretch needs another piece; straight after one
    // of its own stretches it does not.
    uint64_t continuation = !group.empty && !previous_in_group ? planner.piece_overhead(here) : 0;
    uint64_t group_cost = group.empty ? 0 : group.cost.cost;
    const codec::LengthTable& base_after = table_after(group);
    auto rest_group = [&](const codec::LengthTable& base) {
      return rest ? planner.evaluate(rest_counts, base, next).cost : 0;
    };

    uint64_t costs[5];
    costs[0] = plan0;
    if (!rest) {
      costs[1] = prefix + fr + group_cost;
    } else if (group.empty) {
      costs[1] = prefix + fr + rest_group(group.base);
    } else {
      // Prices G as if it took all that remains after this stretch; the last term pays for the
      // piece that resumes it.
      costs[1] =
          prefix + fr +
          planner.evaluate(group.counts + rest_counts, group.base, group.first_remaining).cost +
          planner.piece_overhead(next);
    }
    costs[2] = prefix + group_cost + planner.evaluate(planner.range(i, n), base_after, here).cost;
    OpenGroup joined = group;
    joined.counts = group.counts + planner.range(i, i + 1);
    // Fixed at the group's first stretch; later stretches change only the counts.
    if (joined.empty) joined.first_remaining = here;
    joined.empty = false;
    joined.cost = planner.evaluate(joined.counts, joined.base, joined.first_remaining);
    costs[3] = prefix + joined.cost.cost + continuation + rest_group(table_after(joined));
    costs[4] = prefix + group_cost + fr + rest_group(base_after);
    int best = 0;
    for (int plan = 1; plan < 5; ++plan) {
      // A tie keeps the lower number, so carrying on the open group beats starting another. At the
      // last stretch plans 1 and 4 cost the same, and 1 is taken.
      if (costs[plan] < costs[best]) best = plan;
    }

    switch (best) {
      case 0:  // the stretch continues G, G to the end
        // Only the overhead of resuming is settled here. The group's own cost waits until it
        // closes, as its counts may still grow, and plan0 stays valid unchanged.
        prefix += continuation;
        group = joined;
        kinds[i] = Kind::kGroup;
        group_of[i] = open_id(group);
        previous_in_group = true;
        previous_flat = false;
        break;
      case 1:    // flat or run, G going on after it
      case 4: {  // G ended, the stretch flat or a run, a new group for the rest
        prefix += fr;
        if (best == 4) {
          prefix += group_cost;
          close(group, group.cost);
          OpenGroup fresh;
          fresh.base = base_after;
          group = fresh;
        }
        kinds[i] = fr_kind;
        plan0 = costs[best];
        previous_in_group = false;
        previous_flat = fr_kind == Kind::kFlat;
        break;
      }
      case 2: {  // G ended, a new group from the stretch on
        prefix += group_cost;
        close(group, group.cost);
        OpenGroup fresh;
        fresh.base = base_after;
        fresh.empty = false;
        fresh.counts = planner.range(i, i + 1);
        fresh.first_remaining = here;
        fresh.cost = planner.evaluate(fresh.counts, fresh.base, here);
        group = fresh;
        kinds[i] = Kind::kGroup;
        group_of[i] = open_id(group);
        plan0 = costs[2];
        previous_in_group = true;
        previous_flat = false;
        break;
      }
      case 3: {  // the stretch ends G, a new group for the rest
        prefix += joined.cost.cost + continuation;
        kinds[i] = Kind::kGroup;
        // The id must be given before close, which ignores a group without one.
        group_of[i] = open_id(joined);
        close(joined, joined.cost);
        OpenGroup fresh;
        fresh.base = table_after(joined);
        group = fresh;
        plan0 = costs[3];
        previous_in_group = false;
        previous_flat = false;
        break;
      }
    }
  }
  // Settles a group still open after the last stretch, even if flat or run stretches followed its
  // last member.
  if (!group.empty) {
    prefix += group.cost.cost;
    close(group, group.cost);
  }

  SectionPlan plan;
  plan.cost = prefix;
  // A tie goes to the single flat code. At index width 9, 100 symbols cost 900, so a plan of 900
  // or more is dropped: the result then carries the flag and the planned cost, but no pieces or
  // groups.
  plan.flat_code = prefix >= uint64_t{symbols.size()} * alphabet.index_width;
  if (plan.flat_code) return plan;

  // Groups sent as tables, renumbered in list order.
  std::vector<int> table_index(records.size(), -1);
  for (size_t g = 0; g < records.size(); ++g) {
    // Run groups keep index -1: records holding a table, a run and a table get 0, -1 and 1.
    if (records[g].cost.as_runs) continue;
    table_index[g] = static_cast<int>(plan.groups.size());
    plan.groups.push_back({records[g].cost.table, records[g].base});
  }
  std::vector<bool> group_started(records.size(), false);
  for (size_t i = 0; i < n; ++i) {
    const Stretch& s = planner.stretch(i);
    // Stretches in group 0, group 0, flat, group 0 give three pieces when the group has a table: a
    // table piece over two stretches, a flat one and a continued one.
    bool same_as_previous = i > 0 && kinds[i] == kinds[i - 1] && group_of[i] == group_of[i - 1];
    int type;
    bool joins = same_as_previous;
    if (kinds[i] == Kind::kFlat) {
      type = codec::kPieceFlat;
    } else if (kinds[i] == Kind::kRun) {
      type = codec::kPieceRun;
      joins = false;  // every run stretch is a piece of its own
    } else if (records[group_of[i]].cost.as_runs) {
      type = codec::kPieceRun;  // its stretches all hold the one symbol
    } else {
      type = group_started[group_of[i]] ? codec::kPieceContinued : codec::kPieceTable;
    }
    if (group_of[i] >= 0) group_started[group_of[i]] = true;
    if (joins) {
      plan.pieces.back().count += s.count;
      continue;
    }
    SectionPiece piece{type, s.start, s.count, s.symbol, -1};
    if (type == codec::kPieceTable || type == codec::kPieceContinued) {
      piece.group = table_index[group_of[i]];
    }
    plan.pieces.push_back(piece);
  }
  return plan;
}

}  // namespace zop::encoder
