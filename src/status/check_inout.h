// The board's three commands that change a status: INOUTUSR (pick lists),
// INOUTMAN (typed dates and times) and INOUTQIK (the signed-on person's
// one-key toggle). They act on DUSER in work area 1, reach the dialogs through
// StatusDialogs and the listing through its ListingPort. A change that could
// not be written (a full disk, a failing server) is shown in a stop box.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "status/absence.h"
#include "status/listing_port.h"
#include "store/env.h"
#include "util/convert.h"
#include "util/ports.h"

namespace tavlex::status {

// The dialogs' buttons 901 to 904; closing a dialog any other way is NoChange.
enum class Choice { In, Unavailable, Out, NoChange };

// "I", "U", "O", or empty for NoChange.
std::string choice_status(Choice c);

// "INOUTUSR": the six values as the pick lists and fields hold them.
struct ListValues {
  std::string date_left;  // a date text ("12/10/97 Wed")
  std::string time_left;  // a slot text
  std::string date_back;
  std::string time_back;
  std::string comment;
  std::string contact;
  friend bool operator==(const ListValues&, const ListValues&) = default;
};

struct ListRequest {
  std::string title;                       // the person's trimmed name
  std::vector<std::string> left_dates;     // 90 date texts for list 101
  std::vector<std::string> back_dates;     // 90 date texts for list 201
  const util::SlotTable* MSHOW = nullptr;  // MSHOW, for lists 102 and 202
  ListValues values;
  bool out = false;  // the person is out or unavailable: checking in is the likely choice
  util::DateFormat format = util::DateFormat::American;  // to read the date texts back
  util::Date today;
};

struct ListAnswer {
  Choice choice = Choice::NoChange;
  ListValues values;
};

// "INOUTMAN": dates stay dates.
struct TypedRequest {
  std::string title;
  util::DateFormat format = util::DateFormat::American;
  std::string clock = "12";                // MSYSTTIME: the time picture "99:99 !!" or "99:99"
  util::Date today;                        // for the two-digit-year window of typed dates
  const util::SlotTable* MSHOW = nullptr;  // MSHOW, for the acceptance rule
  Absence values;
  bool out = false;  // the person is out or unavailable: checking in is the likely choice
};

struct TypedAnswer {
  Choice choice = Choice::NoChange;
  Absence values;
};

// The three dialogs, one call each: values in, choice out.
class StatusDialogs {
 public:
  virtual ~StatusDialogs() = default;
  // "INOUTALT": the typed code, none when the dialog was refused.
  virtual std::optional<std::string> private_code() = 0;
  virtual ListAnswer pick(const ListRequest& request) = 0;
  virtual TypedAnswer typed(const TypedRequest& request) = 0;
};

class CheckInOut {
 public:
  CheckInOut(Env& env, ListingPort& listing, StatusDialogs& dialogs, util::MessageBoxes& boxes)
      : env_(env), listing_(listing), dialogs_(dialogs), boxes_(boxes) {}

  void INOUTUSR();                         // F2: the highlighted person, through pick lists
  void INOUTMAN();                         // F3: the highlighted person, with typed times
  void INOUTQIK(const std::string& name);  // F4: the person named (the signed-on one) in or out at once

 private:
  // Stop the timer, empty the search text. False when DUSER is not open, and
  // when it can only be read here (the person is told).
  bool begin();
  // Pending messages, re-synchronise the listing, focus, timer on.
  void end();
  // The code check; false when the command must end.
  bool code_check();
  // CMYSTAT and the status icon when the current record is the signed-on person.
  void own_icon(const std::string& name);
  void apply(Choice choice, const Absence& values);
  // A change that failed: a lock another workstation held goes to the error
  // log (when `log_locked`), anything else is shown as well.
  void failed(const Status& s, bool log_locked);

  Env& env_;
  ListingPort& listing_;
  StatusDialogs& dialogs_;
  util::MessageBoxes& boxes_;
};

}  // namespace tavlex::status
