// The table a report walks, as the report reads it: the current record as a
// person or a log entry, and a walk in the table's controlling order.
#pragma once

#include <cstdint>
#include <string>

#include "store/records.h"

namespace tavlex::reports {

// The current record, read as the table it belongs to holds it.
class RecordFields {
 public:
  virtual ~RecordFields() = default;
  // USER.DB: the whole record; only the name and the presence, for the
  // board's report, which reads them for every person twice (fit and print).
  virtual store::Person person() const = 0;
  virtual std::string name() const = 0;
  virtual store::Presence presence() const = 0;
  virtual store::LogEntry log_entry(store::LogKind kind) const = 0;  // ACTY.DB or ERRS.DB
};

// The table a report walks, in its controlling order; deleted records unseen.
class RowSource : public RecordFields {
 public:
  virtual std::uint32_t record_count() = 0;  // the table's record count, for the meter
  virtual std::uint32_t position() = 0;      // the current record, to come back to
  virtual void restore(std::uint32_t position) = 0;
  virtual void first() = 0;
  virtual bool at_end() = 0;
  virtual void next() = 0;
};

}  // namespace tavlex::reports
