// How one alphabet section's symbols are cut into pieces: the stretches
// between division candidates, the kind chosen for every stretch, and the
// piece list with its table groups.
//
// Algorithm. Stretch by stretch from the first, five complete plans are
// costed to the end of the section, everything after the stretch being taken
// as one more table group (G is the current group):
//   0. the plan adopted when G began, or when a stretch was last coded flat
//      or as a run (G extending to the end);
//   1. the stretch flat (or a run), G going on after it;
//   2. G ended before the stretch, a new group from the stretch to the end;
//   3. the stretch added to G, G ended after it, a new group for the rest;
//   4. G ended before the stretch, the stretch flat (or a run), a new group
//      for the rest.
// The cheapest wins, the lower number on equal cost. Plans 0 and 3 add the
// stretch to G (plan 3's end of G after it only prices the rest), plan 2
// starts a new group with it, plans 1 and 4 code it flat, or as a run when
// its symbols are all equal (plan 4 also ends G). Where no group is open (at
// the first stretch, after plan 4, after plan 1 without a group) plans 3 and
// 4 do not exist, and plan 0, which is impossible only at the first stretch,
// starts the group it had for the rest. A group's cost is its table-piece
// evaluation against the table before it; a flat stretch costs count x index
// width, a run the index width, and every piece a stretch opens 2 type bits
// and its NUM count (a flat stretch right after a flat one opens none). A
// group holding a single distinct symbol cannot be sent as a table: it is
// costed, and finally sent, as run pieces, and the group after it takes the
// table before it as its base.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codec/code_construction.h"

namespace zop::encoder {

struct SectionPiece {
  int type;        // codec::kPieceFlat, kPieceRun, kPieceTable, kPieceContinued
  uint32_t start;  // first symbol of the piece
  uint32_t count;
  uint8_t symbol = 0;  // run pieces
  int group = -1;      // table and continued pieces: index into SectionPlan::groups
};

struct SectionGroup {
  codec::TablePiece table;    // its lengths and length-table form
  codec::LengthTable base{};  // the table it is sent against
};

struct SectionPlan {
  bool flat_code = true;  // the whole section as the flat code
  std::vector<SectionPiece> pieces;
  std::vector<SectionGroup> groups;
  uint64_t cost = 0;  // of the chosen kinds, in bits
};

// Plans the section for `symbols` (at least one) whose alphabet table is
// `table`; `cuts` are the stretch boundaries (ascending, inside 1..K-1).
SectionPlan plan_section(const codec::AlphabetParams& alphabet, std::span<const uint8_t> symbols,
                         const codec::LengthTable& table, std::span<const uint32_t> cuts);

}  // namespace zop::encoder
