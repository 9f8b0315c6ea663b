// How the listing is drawn, as its procedures change it: the rows shown
// again, the person's colours and font, the column widths.
#pragma once

#include <vector>

namespace tavlex::shell {

class ListingLook {
 public:
  virtual ~ListingLook() = default;
  // The rows were read again (another workstation changed the table): show
  // them, the highlight staying on the record the table is positioned on.
  virtual void show_rows() = 0;
  virtual void apply_look() = 0;                 // OMAINFNT and MFORE on MBACK to the listing
  virtual std::vector<int> column_widths() = 0;  // the six current widths, in column order
};

}  // namespace tavlex::shell
