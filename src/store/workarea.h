// One work area of a Session: the open table, its orders, the current record
// with its buffer and the positioning flags. Private to the table engine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "store/dbf.h"
#include "store/key_expr.h"
#include "store/ntx.h"

namespace tavlex::store {

// An open index file of the area with the computation of its keys.
struct Order {
  std::string path;
  std::unique_ptr<NtxIndex> ntx;
  KeyExpr expr;
};

// A walk through an order: the entries read ahead of the position in the
// walk's direction, a block at a time, and the records it has visited (so that
// a record whose key moved ahead of the walk while it ran is not visited twice).
struct OrderWalk {
  int dir = 0;                                    // +1, -1; 0: no walk under way
  std::vector<NtxEntry> ahead;                    // entries after the last one taken
  std::size_t next = 0;                           // the next of `ahead` to take
  bool end = false;                               // nothing follows `ahead` in the order
  std::optional<NtxEntry> last_taken;             // where the next block is read from
  std::size_t block = 0;                          // entries the next block reads
  std::optional<NtxToken> seen;                   // the index header at the last block
  std::vector<std::uint32_t> visited;             // records visited in this walk
  std::unordered_set<std::uint32_t> visited_set;  // the same, kept once the index changed under the walk
  bool changed = false;

  void reset(int direction) {
    dir = direction;
    ahead.clear();
    next = 0;
    end = false;
    last_taken.reset();
    block = 0;
    seen.reset();
    visited.clear();
    visited_set.clear();
    changed = false;
  }
};

class WorkArea {
 public:
  std::unique_ptr<DbfTable> dbf;
  std::string alias;
  std::vector<Order> orders;
  int order = 0;  // controlling order, 1-based; 0 = record number order

  std::uint32_t recno = 0;  // current record; count + 1 at eof
  std::string rec;          // the current record as this area sees it (with unwritten changes)
  std::string orig;         // the current record as last read or written (its keys are in the indexes)
  bool dirty = false;       // rec differs from the file
  bool appended = false;    // rec is a new record whose keys are not in the indexes yet
  bool found = false;
  bool eof = true;
  bool bof = false;
  bool pending_top = false;  // opened: stands on the first record, not read yet

  // The entry of the controlling order the area stands on, when it got there
  // through that order; walks go on from it whatever the record holds now.
  std::optional<NtxEntry> at;
  int at_order = 0;
  OrderWalk walk;

  bool used() const { return dbf != nullptr; }
  Order* controlling() { return order >= 1 && order <= static_cast<int>(orders.size()) ? &orders[order - 1] : nullptr; }
};

}  // namespace tavlex::store
