// The program-wide variables: the installation's settings, the signed-on
// person's variables, the shell's state and the paths. One ProgramState lives
// from start-up to exit and is passed explicitly to whatever needs it.
#pragma once

#include <string>
#include <vector>

#include "util/convert.h"
#include "util/date.h"

namespace tavlex {

// The settings read from the system record (SYST.DB). Initial values are those
// the database check writes when it creates the record.
struct SystemVars {
  std::string MSYSTNAME = "Network In-Out System";  // text, 30
  std::string MSYSTWIN3 = "1.30";                   // data version of the tables
  bool MSYSTOPEN = true;
  bool MSYSTACTY = true;
  bool MSYSTERRS = true;
  std::string MSYSTDATE = "US";  // text, 2
  std::string MSYSTTIME = "12";  // text, 2: "12" or "24"
  bool MSYSTBUFF = true;
  bool MSYSTUMTR = true;
  bool MSYSTADMN = false;  // new people get no rights unless given
  bool MSYSTALTA = false;
  int MSYSTDATA = 5;       // minutes between automatic updates, 0 = none
  double MSYSTINCR = 2.0;  // default absence length in hours, 2 decimals
  bool MSYSTAUTO = true;
  bool MSYSTHOME = true;
  bool MSYSTFULL = true;
};

// The signed-on person's variables, loaded from the person's record.
struct UserVars {
  std::string MUSERNAME;  // exactly as stored: upper case, 64 characters
  bool MUSERADMN = false;
  bool MUSERALTA = false;
  std::string MUSERCODE;
  std::string MUSERCOMM;
  std::string MUSERCONT;
  int MUSERSORT = 1;
  int MUSERFORE = 2;
  int MUSERBACK = 16;
  std::string MUSERFONT = "A";
  int MUSERSIZE = 12;
  std::string MUSERFACE = "R";
  int MUSERWALL = 1;
  int MUSERCOL1 = 20;
  int MUSERCOL2 = 140;
  int MUSERCOL3 = 120;
  int MUSERCOL4 = 120;
  int MUSERCOL5 = 170;
  int MUSERCOL6 = 170;
  util::Date MUSERDATE;
  std::string MUSERTIME;
  int MUSERLOGS = 0;
};

// The shell's own state, shared by the listing, its commands and check-in/out.
struct ShellState {
  int NTICKS = 0;             // minutes counted towards the next automatic update
  std::string CSEEK;          // the incremental search text
  std::string CMYSTAT = "I";  // the signed-on person's status as last read
  std::string CMSG;           // the listing window's title
  int MFORE = 0;              // the listing's text colour (RGB value)
  int MBACK = 16777215;       // the listing's background colour (RGB value)
};

// The six report switches. They keep their values from one report to the next
// until the program ends; these are their values at program start.
struct PrintOptions {
  bool heading1 = true;     // print heading line 1
  bool heading2 = true;     // print heading line 2
  bool date_line = true;    // print the date and time line
  bool page_line = true;    // print the page number line
  bool landscape = false;   // printer only
  bool page_breaks = true;  // text file only
  friend bool operator==(const PrintOptions&, const PrintOptions&) = default;
};

struct ProgramState : SystemVars, UserVars {
  std::string MMAINPATH;                                      // the program's own directory
  std::string MDATAPATH;                                      // the data directory holding every table
  util::SlotTable MSHOW;                                      // the time-slot table, filled by SYS_INIT
  util::DateFormat date_format = util::DateFormat::American;  // set by SYS_INIT
  ShellState shell;
  PrintOptions print_options;  // the report switches, kept for the rest of the run
  // What the checks of the tables put right (or found and could not), one
  // line each, that nobody has told the person yet: whoever can tell them (a
  // message box, standard error) shows the lines and empties the list.
  std::vector<std::string> repairs;
  // Why a log entry could not be written, the first since it was last
  // emptied (empty when all were). Logging never fails visibly, but a command
  // that reports what it did must not report success after an entry was lost.
  std::string log_failure;
  // The person table can only be read from this workstation (a read-only
  // share, or no write permission): set at sign-on. The board then shows the
  // listing and says so, and refuses every change.
  bool read_only = false;

  // MDATAPATH followed by the separator and `file` ("USER.DB" ...).
  std::string data_file(const std::string& file) const {
    if (MDATAPATH.empty()) return file;
    return MDATAPATH.back() == '/' ? MDATAPATH + file : MDATAPATH + "/" + file;
  }
};

}  // namespace tavlex
