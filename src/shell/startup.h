// MAIN: the program's start-up chain, the event loop and the closing step.
//
// The chain's steps belong to other subsystems (the database check, the data
// upgrade, the settings, the identification of the signed-on person) and the
// window to the Qt layer; MAIN reaches them through the two interfaces below,
// so it runs the same way with the real steps and with fakes.
#pragma once

#include <string>
#include <vector>

#include "shell/status_icon.h"
#include "util/result.h"
#include "util/state.h"

namespace tavlex::shell {

// The start-up chain in its order. A step that cannot go on shows its own
// message and returns an error; MAIN then ends the program at once: nothing
// after it runs, not even the closing step.
class StartupSteps {
 public:
  virtual ~StartupSteps() = default;
  // No data directory on the command line: the configured one, or the one the
  // person chooses at the first run, into MDATAPATH.
  virtual Status find_data_dir() = 0;
  virtual void N_READY() = 0;         // arm the network layer
  virtual void prepare_engine() = 0;  // hide deleted records, open shared unless asked otherwise
  virtual Status DBF_CHEK() = 0;      // the four tables exist, or the program ends
  virtual Status NTX_CHEK() = 0;      // damaged index files rebuilt
  virtual Status VER_CHEK() = 0;      // older data upgraded, or the program ends
  virtual Status SYS_CHEK() = 0;      // settings variables read from SYST.DB
  virtual void SYS_INIT() = 0;        // date format and MSHOW
  virtual Status GET_USER() = 0;      // the signed-on person identified
  virtual void INOUTINI() = 0;        // CMYSTAT from the person's record (unchanged when it cannot be read)
  // The closing step's part: close all tables, then write the person's display
  // settings back.
  virtual void close_all_tables() = 0;
  virtual void BYE_USER() = 0;
};

// The main window: created with the menu, bar, status icon and message bar,
// shown maximised with the listing built inside it, and run until closed.
class MainFrame {
 public:
  virtual ~MainFrame() = default;
  // `status_control`: create the status icon control in the bar strip (the
  // person's status was "I", "O" or "U" at start-up). An error when the window
  // could not be put together (it then never shows).
  virtual Status run(bool status_control) = 0;
};

// The program and data directories. The program directory is the directory of
// the running program file; the data directory is the first argument, blanks
// trimmed; empty when there is none (start-up then asks find_data_dir: an
// installed program's own directory is no place for the tables). Paths keep
// their case.
void set_paths(ProgramState& st, const std::string& program_file, const std::vector<std::string>& args);

// WindowFailed: the main window could not be put together; the closing step
// ran all the same.
enum class Ending { Normal, StartupEnded, WindowFailed };

// Start-up steps 2 to 24. `args` are the arguments after the program name.
Ending MAIN(ProgramState& st, const std::string& program_file, const std::vector<std::string>& args,
            StartupSteps& steps, MainFrame& frame, StatusIcon& icon);

}  // namespace tavlex::shell
