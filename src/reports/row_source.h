// The table a report walks, as the report reads it: the current record's
// fields by name and a walk in the table's controlling order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/date.h"

namespace tavlex::reports {

// The current record's fields, read by name.
class RecordFields {
 public:
  virtual ~RecordFields() = default;
  virtual std::string c(std::string_view field) const = 0;  // blanks kept
  virtual double n(std::string_view field) const = 0;
  virtual bool l(std::string_view field) const = 0;
  virtual util::Date d(std::string_view field) const = 0;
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
