// The meter of the listing's full update: the dialog "UPDATE".
#pragma once

namespace tavlex::shell {

class ListingMeter {
 public:
  virtual ~ListingMeter() = default;
  // Shown centred and not modal with the button bar disabled.
  virtual void meter_open() = 0;
  virtual void meter_set(int percent) = 0;
  virtual void meter_close() = 0;  // closes it and enables the bar again
};

}  // namespace tavlex::shell
