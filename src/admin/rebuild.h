// The index rebuild: ADMN_INDX asks (dialog "A_INDX1"), ADMN_INDX2 shows the
// progress window "A_INDX2" and runs BLD_INDEX1 to BLD_INDEX4, one per index
// file; BLD_INDEX1 first packs USER.DB. Each step needs its table exclusively
// and is skipped when another workstation holds it (the error log says which).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/env.h"
#include "util/result.h"

namespace tavlex::admin {

// The pause that lets the full meters be seen before the window closes.
inline constexpr int kMeterPauseMs = 300;

// What the four steps did: true for a step whose table could be opened
// exclusively and whose index file was written; `why` holds each step's
// failure (InUse when its table was held elsewhere; otherwise what failed,
// naming the file and the cause); `skipped` the index files of the steps
// skipped because their table was in use. "Reindexed Databases" is logged
// unless a step failed; when steps were skipped, the error log gets a second
// entry naming them (skipped_entry).
struct RebuildResult {
  bool user_n1 = false, user_n2 = false, acty_nx = false, errs_nx = false;
  Status why[4];
  std::vector<std::string> skipped;  // "USER.N1", "USER.N2", "ACTY.NX", "ERRS.NX"
};
// The error log's entry for skipped steps: "Reindex Skipped: USER.N1 USER.N2"
// (at most 48 characters, within the entry's 50).
std::string skipped_entry(const std::vector<std::string>& skipped);

// The dialogs of the rebuild: the confirmation and the progress window with
// its four meters 101 to 104, and what the run did once it is over.
class RebuildScreen {
 public:
  virtual ~RebuildScreen() = default;
  virtual bool confirm() = 0;        // "A_INDX1": true only for 901
  virtual void open_progress() = 0;  // "A_INDX2", shown without waiting
  virtual void set_total(int meter, std::uint32_t total) = 0;
  virtual void set_value(int meter, std::uint32_t value) = 0;  // and repaint
  virtual void close_progress() = 0;
  // How long the full meters stay in view before the window closes (nothing
  // to see without a window).
  virtual int meter_pause_ms() const { return kMeterPauseMs; }
  // After the run: which index files were rebuilt and which were skipped.
  virtual void show_result(const RebuildResult&) {}
};

// Asks, then rebuilds and shows what was done. Refuses a person without the
// administrator right; the first step that failed to write is the result (a
// table in use is not an error here).
Status ADMN_INDX(Env& env, RebuildScreen& screen);

// The progress window and the four steps BLD_INDEX1 to BLD_INDEX4, one per
// index file; what each did.
RebuildResult ADMN_INDX2(Env& env, RebuildScreen& screen);

// The steps. Each opens and closes its own table; false when the table could
// not be opened exclusively (nothing done) or the index could not be written.
bool BLD_INDEX1(Env& env, RebuildScreen& screen, int meter = 101);
bool BLD_INDEX2(Env& env, RebuildScreen& screen, int meter = 102);
bool BLD_INDEX3(Env& env, RebuildScreen& screen, int meter = 103);
bool BLD_INDEX4(Env& env, RebuildScreen& screen, int meter = 104);

}  // namespace tavlex::admin
