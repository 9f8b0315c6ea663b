// The program-wide variables, grouped by who owns them: the installation's
// settings (the system record), the signed-on person's variables (their
// record), the shell's state and the report switches, plus the paths. One
// ProgramState lives from start-up to exit and is passed explicitly to
// whatever needs it.
#pragma once

#include <string>
#include <vector>

#include "util/convert.h"
#include "util/date.h"

namespace tavlex {

// The settings read from the system record (SYST.DB). Initial values are those
// the database check writes when it creates the record.
struct SystemVars {
  std::string MSYSTNAME = "Network In-Out System";  // the installation name, text 30
  std::string MSYSTWIN3 = "1.30";                   // data version of the tables
  bool MSYSTOPEN = true;                            // open system: a person without a record gets one at sign-on
  bool MSYSTACTY = true;                            // write the activity log
  bool MSYSTERRS = true;                            // write the error log
  std::string MSYSTDATE = "US";                     // the date format's code, text 2
  std::string MSYSTTIME = "12";                     // text, 2: "12" or "24"
  bool MSYSTBUFF = true;                            // every record change reaches the disk before its lock is released
  bool MSYSTUMTR = true;                            // show the meter while the listing is updated
  bool MSYSTADMN = false;                           // new people get the administrator right
  bool MSYSTALTA = false;                           // new people may change anyone's status
  int MSYSTDATA = 5;                                // minutes between automatic updates, 0 = none
  double MSYSTINCR = 2.0;                           // default absence length in hours, 2 decimals
  bool MSYSTAUTO = true;                            // check people in automatically when they are due back
  bool MSYSTHOME = true;                            // the listing opens on the signed-on person
  bool MSYSTFULL = true;                            // people are known by their network full name, not the login name
};

// The signed-on person's variables, loaded from the person's record.
struct UserVars {
  std::string MUSERNAME;        // exactly as stored: upper case, 64 characters
  bool MUSERADMN = false;       // the administrator right
  bool MUSERALTA = false;       // may change anyone's status ("Alt-for-All")
  std::string MUSERCODE;        // the private code
  std::string MUSERCOMM;        // the default comment of a check-out
  std::string MUSERCONT;        // the default contact of a check-out
  int MUSERSORT = 1;            // the listing's order: 1 by name, 2 by status
  int MUSERFORE = 2;            // the listing's text colour (colour number)
  int MUSERBACK = 16;           // the listing's background colour (colour number)
  std::string MUSERFONT = "A";  // the listing's font: "A" Arial, "T" Times
  int MUSERSIZE = 12;           // the font size in points
  std::string MUSERFACE = "R";  // the font style: "R" regular, "B" bold, "I" italic
  int MUSERWALL = 1;            // stored with the display settings, not otherwise used
  int MUSERCOL1 = 20;           // MUSERCOL1..6: the listing's column widths in pixels
  int MUSERCOL2 = 140;
  int MUSERCOL3 = 120;
  int MUSERCOL4 = 120;
  int MUSERCOL5 = 170;
  int MUSERCOL6 = 170;
  util::Date MUSERDATE;   // the date of the last sign-on
  std::string MUSERTIME;  // the time of the last sign-on
  int MUSERLOGS = 0;      // the number of sign-ons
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

struct ProgramState {
  SystemVars settings;    // read from SYST.DB at start-up, changed by the setup dialog
  UserVars user;          // the signed-on person, read from USER.DB at sign-on
  std::string MMAINPATH;  // the program's own directory
  std::string MDATAPATH;  // the data directory holding every table
  util::SlotTable MSHOW;  // the time-slot table, filled by SYS_INIT
  util::DateFormat date_format = util::DateFormat::American;  // set by SYS_INIT
  ShellState shell;                                           // the listing, its commands and check-in/out
  PrintOptions print_options;                                 // the report switches, kept for the rest of the run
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
