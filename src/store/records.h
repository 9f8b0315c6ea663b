// The records of the board's tables as typed values: a person (USER.DB), the
// system record (SYST.DB) and a log entry (ACTY.DB, ERRS.DB). Each is read
// from the current record of a Session and written to it.
//
// A write needs the record's lock. A record written whole must have been read
// after the lock was taken (REC_LOCK reads the record again), never before:
// otherwise what another workstation wrote meanwhile would be put back. A
// change of a few fields reads the record under the lock, changes it and
// writes it whole, or uses one of the narrow writers below (the presence, the
// display settings, the sign-on), which write only their own fields.
//
// Readers of many records at once (the listing, the reports of the person
// table) take a person's fields one at a time from the bytes that
// Session::read_order gives, through PersonRows, without a whole Person per row.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/session.h"
#include "util/date.h"
#include "util/result.h"
#include "util/state.h"

namespace tavlex::store {

// --- USER.DB ------------------------------------------------------------------------------------

// A person's status and absence: what check-in and check-out change.
struct Presence {
  std::string status;    // USERSTAT as stored: "I" in, "O" out, "U" unavailable
  util::Date date_left;  // DATELEFT
  int time_left = 0;     // TIMELEFT: the time slot, 1 to 288; 0 none
  util::Date date_back;  // DATEBACK
  int time_back = 0;     // TIMEBACK
  std::string comments;  // COMMENTS as stored
  std::string contacts;  // CONTACTS as stored
  friend bool operator==(const Presence&, const Presence&) = default;
};

// A person's display settings, written back when they sign off.
struct DisplaySettings {
  int sort = 0;               // USERSORT: 1 by name, 2 by status
  int fore = 0;               // USERFORE: the text colour's number
  int back = 0;               // USERBACK: the background colour's number
  std::string font;           // USERFONT: "A" Arial, "T" Times
  int size = 0;               // USERSIZE: points
  std::string face;           // USERFACE: "R" regular, "B" bold, "I" italic
  int wall = 0;               // USERWALL
  std::array<int, 6> cols{};  // USERCOL1 to USERCOL6: the listing's column widths
  friend bool operator==(const DisplaySettings&, const DisplaySettings&) = default;
};

// A person's record. Texts are as stored (blank-padded to their width).
struct Person {
  std::string name;       // USERNAME: upper case
  bool admin = false;     // USERADMN: the administrator right
  bool alta = false;      // USERALTA: may change anyone's status
  std::string code;       // USERCODE: the private code
  std::string comment;    // USERCOMM: the default comment of a check-out
  std::string contact;    // USERCONT: the default contact of a check-out
  util::Date last_date;   // USERDATE: the last sign-on
  std::string last_time;  // USERTIME
  double sign_ons = 0;    // USERLOGS: the number of sign-ons
  Presence presence;
  DisplaySettings display;
  // Kept for other clients of the table; the board does not use them.
  bool colours = false;   // USERCOLS
  bool tone = false;      // USERTONE
  bool zoom = false;      // USERZOOM
  std::string hot_key;    // USERHOTK
  bool hot_on = false;    // USERHOTE
  bool hot_exit = false;  // USERHOTX
  std::string hot_path;   // USERHOTP
  friend bool operator==(const Person&, const Person&) = default;
};

// A new person: the values every new record gets (see user_spec). The name,
// the rights, the code and the sign-on date and time are left empty for
// whoever makes the record.
Person new_person();

// The current record of the current work area (USER.DB).
Person read_person(const Session& db);
Presence read_presence(const Session& db);
// Only its status (USERSTAT as stored), for a walk that looks at every person;
// only the name (USERNAME as stored).
std::string read_status(const Session& db);
std::string read_name(const Session& db);

// Write every field of the current (locked) record.
[[nodiscard]] Status write_person(Session& db, const Person& p);
// Write only the presence fields, only the display settings.
[[nodiscard]] Status write_presence(Session& db, const Presence& p);
[[nodiscard]] Status write_display(Session& db, const DisplaySettings& d);
// Records a sign-on in the current (locked) record: its date and time, and one
// more sign-on than the record holds.
[[nodiscard]] Status write_sign_on(Session& db, const util::Date& date, const std::string& time);

// Frees the current (locked) record: a blank name and the deleted mark. Freed
// records are reused for new people.
[[nodiscard]] Status free_person_record(Session& db);

// The presence of a person who is in: status "I", no absence, both time slots
// 0, no comment and no contact.
Presence checked_in();

// The signed-on person's variables from their record. A display setting that
// is 0 or blank there takes the value a new record gets.
void load_user(const Person& p, UserVars& v);
// The display settings as the signed-on person's variables hold them.
DisplaySettings display_settings(const UserVars& v);

// A person's fields taken from records given as bytes (Session::read_order),
// with the place of each field found once, for the table open in the current
// work area when it is made. A field the table does not have reads as blank.
class PersonRows {
 public:
  explicit PersonRows(const Session& db);

  class Row {
   public:
    bool deleted() const { return !rec_.empty() && rec_[0] == '*'; }
    std::string name() const;
    bool admin() const;
    bool alta() const;
    std::string status() const;
    util::Date date_left() const;
    int time_left() const;
    util::Date date_back() const;
    int time_back() const;
    std::string comments() const;
    std::string contacts() const;

   private:
    friend class PersonRows;
    Row(const PersonRows& rows, std::string_view rec) : rows_(rows), rec_(rec) {}
    std::string_view bytes(int field) const;
    const PersonRows& rows_;
    std::string_view rec_;
  };
  Row row(std::string_view record) const { return Row(*this, record); }

 private:
  struct Place {
    std::size_t offset = 0, width = 0;  // width 0: the table has no such field
  };
  std::array<Place, 10> places_{};
};

// A record given as the texts a table stores in each field (dates YYYYMMDD,
// logicals "T"/"F", numbers as digits; a missing field blank): rows that do
// not come from a table file read the same way as those that do.
using StoredFields = std::function<std::string(std::string_view field)>;
Person read_person(const StoredFields& fields);

// --- SYST.DB ------------------------------------------------------------------------------------

struct SystemRecord {
  std::string name;                         // SYSTNAME: the installation's name, as stored
  std::optional<std::string> data_version;  // SYSTWIN3; none in an older table without it
  std::string program_version;              // SYSTVERS
  bool colours = false;                     // SYSTCOLS
  bool tone = false;                        // SYSTTONE
  bool zoom = false;                        // SYSTZOOM
  std::string hot_key;                      // SYSTHOTK
  bool hot_on = false;                      // SYSTHOTE
  bool hot_exit = false;                    // SYSTHOTX
  std::string hot_path;                     // SYSTHOTP
  bool open = false;                        // SYSTOPEN: an open system
  bool acty = false;                        // SYSTACTY: the activity log is written
  bool errs = false;                        // SYSTERRS: the error log is written
  std::string date_code;                    // SYSTDATE: "US", "AN" ...
  std::string clock;                        // SYSTTIME: "12" or "24"
  bool buffered = false;                    // SYSTBUFF: every change reaches the disk at once
  bool meter = false;                       // SYSTUMTR: the update shows its meter
  bool admin = false;                       // SYSTADMN: new people get the administrator right
  bool alta = false;                        // SYSTALTA: new people may change anyone's status
  int interval = 0;                         // SYSTDATA: minutes between automatic updates
  double absence = 0;                       // SYSTINCR: the default absence in hours
  bool auto_in = false;                     // SYSTAUTO: automatic check-in when due back
  bool home = false;                        // SYSTHOME: the listing opens on the signed-on person
  bool full_names = false;                  // SYSTFULL: people known by their full name
  friend bool operator==(const SystemRecord&, const SystemRecord&) = default;
};

// The current record of the current work area (SYST.DB).
SystemRecord read_system(const Session& db);
// Writes every field of the current (locked) record.
[[nodiscard]] Status write_system(Session& db, const SystemRecord& r);

// The settings the system setup changes (the name, the logs, the date and
// clock formats, buffering, the meter, the open system and the rights of new
// people), the settings the in-out setup changes (automatic check-in, the
// listing's start, full names, the absence and the update interval), and all
// of them with the data version: the settings as the program holds them.
void load_system_setup(const SystemRecord& r, SystemVars& v);
void load_inout_setup(const SystemRecord& r, SystemVars& v);
void load_settings(const SystemRecord& r, SystemVars& v);

// --- ACTY.DB and ERRS.DB ------------------------------------------------------------------------

enum class LogKind { Activity, Error };

struct LogEntry {
  std::string user;      // USERNAME: who was signed on
  std::string program;   // SYSTTYPE: the program that wrote it
  util::Date date;       // ACTYDATE / ERRSDATE
  std::string time;      // ACTYTIME / ERRSTIME: "hh:mm"
  std::string text;      // ACTYNAME / ERRSNAME: what happened
  std::string comments;  // COMMENTS: the check-out's comment (activity log only)
  friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

// A new entry: the program that writes it filled in.
LogEntry new_log_entry(LogKind kind);
// The current record of the current work area (ACTY.DB or ERRS.DB).
LogEntry read_log_entry(const Session& db, LogKind kind);
LogEntry read_log_entry(const StoredFields& fields, LogKind kind);
// Writes every field of the current (locked) record.
[[nodiscard]] Status write_log_entry(Session& db, LogKind kind, const LogEntry& e);

}  // namespace tavlex::store
