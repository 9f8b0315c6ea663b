// Test support for the store tests: checks a table against one of its index
// files the hard way (every live and deleted record once, in key order, with
// the key its record gives).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "store/dbf.h"
#include "store/key_expr.h"
#include "store/ntx.h"

namespace tavlex::store::test_support {

inline ::testing::AssertionResult index_matches_table(const std::string& dbf_path, const std::string& ntx_path) {
  auto t = DbfTable::open(dbf_path, OpenMode::Shared);
  if (!t) return ::testing::AssertionFailure() << t.error().message;
  auto ix = NtxIndex::open(ntx_path, NtxOpen::Shared);
  if (!ix) return ::testing::AssertionFailure() << ix.error().message;
  auto expr = KeyExpr::compile((*ix)->key_expression(), (*t)->fields());
  if (!expr) return ::testing::AssertionFailure() << expr.error().message;
  std::map<std::uint32_t, int> seen;
  std::string previous;
  std::string fault;
  auto st = (*ix)->verify([&](const NtxEntry& e) {
    if (!fault.empty()) return;
    if (e.key < previous) fault = "key out of order at record " + std::to_string(e.recno);
    previous = e.key;
    if (++seen[e.recno] > 1) fault = "record " + std::to_string(e.recno) + " twice";
    std::string rec;
    if (auto s = (*t)->read_record(e.recno, rec); !s) {
      fault = "entry for missing record " + std::to_string(e.recno);
      return;
    }
    if (expr->eval(rec, e.recno) != e.key) fault = "stale key for record " + std::to_string(e.recno);
  });
  if (!st) return ::testing::AssertionFailure() << ntx_path << ": " << st.error().message;
  if (!fault.empty()) return ::testing::AssertionFailure() << ntx_path << ": " << fault;
  const auto count = (*t)->cached_count();
  if (seen.size() != count)
    return ::testing::AssertionFailure() << ntx_path << ": " << seen.size() << " entries for " << count << " records";
  return ::testing::AssertionSuccess();
}

}  // namespace tavlex::store::test_support
