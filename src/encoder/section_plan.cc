#include "encoder/section_plan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "codec/huffman.h"
#include "codec/table_cost.h"

namespace zop::encoder {

namespace {

// Counts of every symbol: 16 bits wide below 65536 symbols, where no count
// can exceed them (more symbols at a time for the sums and differences).
template <typename Count>
using Counts = std::array<Count, codec::kByteAlphabetSize>;
using NarrowCounts = Counts<uint16_t>;
constexpr size_t kCachedTables = 16;
constexpr size_t kCachedLengths = 16;
// Larger than any real plan, so plan 0 loses at the first stretch, where no group has yet been
// priced to the end.
constexpr uint64_t kImpossible = std::numeric_limits<uint64_t>::max() / 4;

template <typename Count>
Counts<Count> operator+(const Counts<Count>& a, const Counts<Count>& b) {
  Counts<Count> sum;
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
template <typename Count>
struct OpenGroup {
  bool empty = true;
  Counts<Count> counts{};
  codec::LengthTable base{};
  uint32_t first_remaining = 0;  // R of its first piece
  // Index into the records, or -1 until a stretch is committed to the group.
  int id = -1;
  GroupCost cost;
};

template <typename Count>
class Planner {
 public:
  Planner(const codec::AlphabetParams& alphabet, std::span<const uint8_t> symbols,
          std::span<const uint32_t> cuts)
      : alphabet_(alphabet), k_(static_cast<uint32_t>(symbols.size())) {
    std::vector<uint32_t> bounds{0};
    for (uint32_t cut : cuts) {
      if (cut > bounds.back() && cut < k_) bounds.push_back(cut);
    }
    bounds.push_back(k_);
    cumulative_.assign(bounds.size(), Counts<Count>{});
    for (size_t b = 0; b + 1 < bounds.size(); ++b) {
      Counts<Count> counts = cumulative_[b];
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

  Counts<Count> range(size_t first, size_t end) const {
    Counts<Count> counts;
    for (size_t s = 0; s < counts.size(); ++s)
      counts[s] = cumulative_[end][s] - cumulative_[first][s];
    return counts;
  }

  GroupCost evaluate(const Counts<Count>& counts, const codec::LengthTable& base,
                     uint32_t remaining) const {
    GroupCost result;
    // Over the whole array (symbols beyond the alphabet are never counted)
    // and without a branch per symbol, so that the loop goes many symbols at
    // a time.
    // The tally is as narrow as the counts (it reaches 256 at most), so
    // that it goes as many symbols at a time as they do.
    Count tally = 0;
    for (size_t s = 0; s < counts.size(); ++s) tally += counts[s] != 0;
    const int distinct = tally;
    if (distinct == 0) return result;
    if (distinct == 1) {
      result.as_runs = true;
      result.table.lengths = base;
      result.cost = alphabet_.index_width + piece_overhead(remaining);
      return result;
    }
    if constexpr (std::is_same_v<Count, uint16_t>) {
      result.table = evaluate_table(counts, distinct, base, remaining);
    } else {
      NarrowCounts narrow;
      for (size_t s = 0; s < narrow.size(); ++s) {
        narrow[s] = static_cast<uint16_t>(std::min<uint32_t>(counts[s], 0xFFFF));
      }
      result.table = evaluate_table(narrow, distinct, base, remaining);
    }
    result.cost = result.table.cost;
    return result;
  }

  // The stretch flat, or a run when its symbols are all equal.
  uint64_t flat_or_run(size_t i, bool after_flat, Kind& kind) const {
    const Stretch& s = stretches_[i];
    kind = s.single ? Kind::kRun : Kind::kFlat;
    if (s.single) return alphabet_.index_width + piece_overhead(remaining(i));
    return uint64_t{s.count} * alphabet_.index_width +
           (after_flat ? 0 : piece_overhead(remaining(i)));
  }

 private:
  // The planner asks for the same group against the same table several
  // times (the rest of the section under two plans, then again as the next
  // stretch's whole rest): the recent answers are kept. A slot is made
  // without clearing its arrays (a planner is made for every section, most
  // of them short); it holds an answer once `table` has one.
  struct CachedTable {
    uint32_t remaining;
    NarrowCounts counts;
    codec::LengthTable base;
    std::optional<codec::TablePiece> table;
  };
  // The code lengths of a group depend on its counts alone, and the same
  // counts come against several tables (the rest of the section against the
  // table before G and against G's table with the stretch).
  struct CachedLengths {
    NarrowCounts counts;
    codec::LengthTable lengths;
    std::optional<uint32_t> coded_bits;  // set once the slot holds lengths
  };

  // Picks the cache slots: the counts (the code-length slot), then R and the
  // table (the evaluation slot), eight bytes at a time in four independent
  // lanes (a chain of one multiplication a symbol took longer than the rest
  // of a small group's evaluation).
  static constexpr uint64_t kPrime = 0x100000001B3ull;
  using Lanes = std::array<uint64_t, 4>;
  static void mix(Lanes& lanes, const uint8_t* bytes, size_t size) {
    size_t at = 0;
    for (; at + 32 <= size; at += 32) {
      for (size_t lane = 0; lane < lanes.size(); ++lane) {
        uint64_t word;
        std::memcpy(&word, bytes + at + 8 * lane, sizeof word);
        lanes[lane] = (lanes[lane] ^ word) * kPrime;
      }
    }
    for (; at < size; ++at) lanes[0] = (lanes[0] ^ bytes[at]) * kPrime;
  }
  static uint64_t fold(const Lanes& lanes) {
    return (lanes[0] ^ lanes[1] * 3 ^ lanes[2] * 5 ^ lanes[3] * 7) * kPrime;
  }

  // A group of at least two used symbols.
  codec::TablePiece evaluate_table(const NarrowCounts& counts, int used,
                                   const codec::LengthTable& base, uint32_t remaining) const {
    const size_t n = static_cast<size_t>(alphabet_.size);
    Lanes lanes = {0x84222325CBF29CE4ull, 0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full,
                   0x165667B19E3779F9ull};
    mix(lanes, reinterpret_cast<const uint8_t*>(counts.data()), n * sizeof counts[0]);
    const uint64_t counts_hash = fold(lanes);
    lanes[0] ^= remaining;
    mix(lanes, base.data(), n);
    CachedTable& slot = cache_[(fold(lanes) >> 32) % kCachedTables];
    if (slot.table && slot.remaining == remaining &&
        std::equal(counts.begin(), counts.begin() + n, slot.counts.begin()) &&
        std::equal(base.begin(), base.begin() + n, slot.base.begin())) {
      return *slot.table;
    }
    const CachedLengths& code = code_lengths(counts, counts_hash);
    slot.remaining = remaining;
    slot.counts = counts;
    slot.base = base;
    slot.table = codec::evaluate_table_lengths(alphabet_, code.lengths, used, *code.coded_bits,
                                               std::span<const uint8_t>(base.data(), n), remaining);
    return *slot.table;
  }

  const CachedLengths& code_lengths(const NarrowCounts& counts, uint64_t hash) const {
    const size_t n = static_cast<size_t>(alphabet_.size);
    CachedLengths& slot = lengths_cache_[(hash >> 32) % kCachedLengths];
    if (slot.coded_bits && std::equal(counts.begin(), counts.begin() + n, slot.counts.begin())) {
      return slot;
    }
    slot.counts = counts;
    slot.lengths = {};
    slot.coded_bits = codec::build_code_lengths(std::span<const uint16_t>(counts.data(), n),
                                                std::span<uint8_t>(slot.lengths.data(), n));
    return slot;
  }

  const codec::AlphabetParams& alphabet_;
  uint32_t k_;
  std::unique_ptr<CachedTable[]> cache_ =
      std::make_unique_for_overwrite<CachedTable[]>(kCachedTables);
  std::unique_ptr<CachedLengths[]> lengths_cache_ =
      std::make_unique_for_overwrite<CachedLengths[]>(kCachedLengths);
  std::vector<Stretch> stretches_;
  std::vector<Counts<Count>> cumulative_;  // counts of the symbols before each stretch boundary
};

template <typename Count>
const codec::LengthTable& table_after(const OpenGroup<Count>& group) {
  return group.empty || group.cost.as_runs ? group.base : group.cost.table.lengths;
}

struct GroupRecord {
  GroupCost cost;
  codec::LengthTable base;
};

// The kind of every stretch, the group of every group stretch and the
// groups themselves in order.
struct KindChoice {
  std::vector<Kind> kinds;
  std::vector<int> group_of;
  std::vector<GroupRecord> groups;
  uint64_t cost = 0;
};

// Gives the stretches their kinds one by one from the first. It keeps the
// cost of everything decided outside the open group G, G itself, and the
// cost of plan 0: the complete plan adopted when G began or when a stretch
// was last coded flat or as a run, in which G (or, when none is open, the
// group the plan had for the rest) runs to the end of the section. Adding a
// stretch to G keeps to that plan, so plan 0's cost stays.
template <typename Count>
class KindChooser {
 public:
  KindChooser(const Planner<Count>& planner, const codec::LengthTable& table) : planner_(planner) {
    size_t n = planner.stretch_count();
    choice_.kinds.resize(n);
    choice_.group_of.assign(n, -1);
    group_.base = table;
  }

  void choose(size_t i) {
    Options options = cost_options(i);
    int best = 0;
    for (int plan = 1; plan < 5; ++plan) {
      if (options.cost[plan] < options.cost[best]) best = plan;
    }
    switch (best) {
      case 0:  // the stretch continues G, or starts the group plan 0 has for the rest
        if (group_.empty) {
          start_group(i);
          break;
        }
        [[fallthrough]];
      case 3:  // the stretch continues G
        decided_ += options.continuation;
        group_ = options.joined;
        mark_group(i);
        break;
      case 1:  // the stretch flat or a run, G going on after it
        decided_ += options.flat_or_run;
        mark_flat_or_run(i, options.kind, options.cost[1]);
        break;
      case 2:  // G ended, a new group from the stretch on
        close_group();
        start_group(i);
        plan0_ = options.cost[2];
        break;
      case 4:  // G ended, the stretch flat or a run
        close_group();
        decided_ += options.flat_or_run;
        mark_flat_or_run(i, options.kind, options.cost[4]);
        break;
    }
  }

  KindChoice finish() {
    close_group();
    choice_.cost = decided_;
    return std::move(choice_);
  }

 private:
  struct Options {
    uint64_t cost[5];
    uint64_t flat_or_run;
    Kind kind;
    uint64_t continuation;    // the continued piece the stretch opens in G
    OpenGroup<Count> joined;  // G with the stretch
  };

  // Every plan costed to the end of the section, the stretches after i
  // taken as one more table group.
  Options cost_options(size_t i) const {
    Options options;
    size_t n = planner_.stretch_count();
    uint32_t here = planner_.remaining(i);
    bool rest = i + 1 < n;
    uint32_t next = rest ? planner_.remaining(i + 1) : 0;
    Counts<Count> rest_counts = rest ? planner_.range(i + 1, n) : Counts<Count>{};
    auto rest_group = [&](const codec::LengthTable& base) {
      return rest ? planner_.evaluate(rest_counts, base, next).cost : 0;
    };
    const bool open = !group_.empty;
    const uint64_t group_cost = open ? group_.cost.cost : 0;
    const codec::LengthTable& base_after = table_after(group_);
    options.flat_or_run = planner_.flat_or_run(i, previous_flat_, options.kind);
    options.continuation = open && !previous_in_group_ ? planner_.piece_overhead(here) : 0;

    options.cost[0] = plan0_;
    if (!open) {
      options.cost[1] = decided_ + options.flat_or_run + rest_group(base_after);
    } else if (!rest) {
      options.cost[1] = decided_ + options.flat_or_run + group_cost;
    } else {
      options.cost[1] =
          decided_ + options.flat_or_run +
          planner_.evaluate(group_.counts + rest_counts, group_.base, group_.first_remaining).cost +
          planner_.piece_overhead(next);
    }
    options.cost[2] =
        decided_ + group_cost + planner_.evaluate(planner_.range(i, n), base_after, here).cost;
    options.cost[3] = kImpossible;
    options.cost[4] = kImpossible;
    if (open) {  // plans 3 and 4 need a G
      options.joined = group_;
      options.joined.counts = group_.counts + planner_.range(i, i + 1);
      options.joined.cost =
          planner_.evaluate(options.joined.counts, group_.base, group_.first_remaining);
      options.cost[3] = decided_ + options.continuation + options.joined.cost.cost +
                        rest_group(table_after(options.joined));
      options.cost[4] = decided_ + group_cost + options.flat_or_run + rest_group(base_after);
    }
    return options;
  }

  void start_group(size_t i) {
    OpenGroup<Count> fresh;
    fresh.base = group_.base;
    fresh.empty = false;
    fresh.counts = planner_.range(i, i + 1);
    fresh.first_remaining = planner_.remaining(i);
    fresh.cost = planner_.evaluate(fresh.counts, fresh.base, fresh.first_remaining);
    group_ = fresh;
    mark_group(i);
  }

  // G's cost joins the decided ones; the next group goes against its table.
  void close_group() {
    if (group_.empty) return;
    decided_ += group_.cost.cost;
    choice_.groups[group_.id] = {group_.cost, group_.base};
    OpenGroup<Count> after;
    after.base = table_after(group_);
    group_ = after;
  }

  void mark_group(size_t i) {
    if (group_.id < 0) {
      group_.id = static_cast<int>(choice_.groups.size());
      choice_.groups.push_back({});
    }
    choice_.kinds[i] = Kind::kGroup;
    choice_.group_of[i] = group_.id;
    previous_in_group_ = true;
    previous_flat_ = false;
  }

  void mark_flat_or_run(size_t i, Kind kind, uint64_t plan_cost) {
    choice_.kinds[i] = kind;
    plan0_ = plan_cost;
    previous_in_group_ = false;
    previous_flat_ = kind == Kind::kFlat;
  }

  const Planner<Count>& planner_;
  KindChoice choice_;
  OpenGroup<Count> group_;        // G, or (empty) the table the next group goes against
  uint64_t decided_ = 0;          // everything decided, except G's own evaluation
  uint64_t plan0_ = kImpossible;  // no plan 0 at the first stretch
  bool previous_in_group_ = false;
  bool previous_flat_ = false;
};

template <typename Count>
KindChoice choose_kinds(const Planner<Count>& planner, const codec::LengthTable& table) {
  KindChooser<Count> chooser(planner, table);
  for (size_t i = 0; i < planner.stretch_count(); ++i) chooser.choose(i);
  return chooser.finish();
}

// The piece list from the stretch kinds: consecutive flat stretches make one
// flat piece, every run stretch a run piece, a group's first stretch a table
// piece that takes in the group stretches right after it, and a group
// stretch after a flat or run piece a continued piece. A group of a single
// used symbol goes as run pieces instead.
template <typename Count>
void list_pieces(const Planner<Count>& planner, const KindChoice& choice, SectionPlan& plan) {
  const std::vector<GroupRecord>& records = choice.groups;
  // Groups sent as tables, renumbered in list order.
  std::vector<int> table_index(records.size(), -1);
  for (size_t g = 0; g < records.size(); ++g) {
    if (records[g].cost.as_runs) continue;
    table_index[g] = static_cast<int>(plan.groups.size());
    plan.groups.push_back({records[g].cost.table, records[g].base});
  }
  std::vector<bool> group_started(records.size(), false);
  for (size_t i = 0; i < planner.stretch_count(); ++i) {
    const Stretch& s = planner.stretch(i);
    Kind kind = choice.kinds[i];
    int group = choice.group_of[i];
    bool joins = i > 0 && kind == choice.kinds[i - 1] && group == choice.group_of[i - 1];
    int type;
    if (kind == Kind::kFlat) {
      type = codec::kPieceFlat;
    } else if (kind == Kind::kRun) {
      type = codec::kPieceRun;
      joins = false;  // every run stretch is a piece of its own
    } else if (records[group].cost.as_runs) {
      type = codec::kPieceRun;  // its stretches all hold the one symbol
    } else {
      type = group_started[group] ? codec::kPieceContinued : codec::kPieceTable;
    }
    if (group >= 0) group_started[group] = true;
    if (joins) {
      plan.pieces.back().count += s.count;
      continue;
    }
    SectionPiece piece{type, s.start, s.count, s.symbol, -1};
    if (type == codec::kPieceTable || type == codec::kPieceContinued) {
      piece.group = table_index[group];
    }
    plan.pieces.push_back(piece);
  }
}

template <typename Count>
SectionPlan plan_with(const codec::AlphabetParams& alphabet, std::span<const uint8_t> symbols,
                      const codec::LengthTable& table, std::span<const uint32_t> cuts) {
  Planner<Count> planner(alphabet, symbols, cuts);
  KindChoice choice = choose_kinds(planner, table);
  SectionPlan plan;
  plan.cost = choice.cost;
  plan.flat_code = choice.cost >= uint64_t{symbols.size()} * alphabet.index_width;
  if (!plan.flat_code) list_pieces(planner, choice, plan);
  return plan;
}

}  // namespace

SectionPlan plan_section(const codec::AlphabetParams& alphabet, std::span<const uint8_t> symbols,
                         const codec::LengthTable& table, std::span<const uint32_t> cuts) {
  if (symbols.size() <= 0xFFFF) return plan_with<uint16_t>(alphabet, symbols, table, cuts);
  return plan_with<uint32_t>(alphabet, symbols, table, cuts);
}

}  // namespace zop::encoder
