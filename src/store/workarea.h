// One work area of a Session: the open table, its orders, the current record
// with its buffer and the positioning flags. Private to the table engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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

  bool used() const { return dbf != nullptr; }
  Order* controlling() { return order >= 1 && order <= static_cast<int>(orders.size()) ? &orders[order - 1] : nullptr; }
};

}  // namespace tavlex::store
