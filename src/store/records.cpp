/*
 * Maps the records of USER.DB, SYST.DB and the two log tables onto their structs. Each record has
 * one bind_* list that pairs field names with members in table order. The same list is walked by
 * FieldReader (reading from a Session, from stored texts through StoredSource, or from creation
 * values through CreationValues) and by FieldWriter, so reading and writing go by one list of
 * fields. PersonRows reads a few person fields straight from raw record bytes, at offsets worked
 * out once from the field definitions. The load_* functions copy the structs into the program's
 * memory variables; zero or blank display settings are filled from a fresh person.
 */
#include "store/records.h"

#include "store/dbf.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::store {

namespace {

// The creation values of a table's fields, read by name as a record's are.
class CreationValues {
 public:
  // Keeps a reference to the spec, so the spec must outlive this object.
  explicit CreationValues(const std::vector<FieldSpec>& spec) : spec_(spec) {}
  std::string get_c(std::string_view name) const { return value<std::string>(name); }
  double get_n(std::string_view name) const { return value<double>(name); }
  bool get_l(std::string_view name) const { return value<bool>(name); }
  util::Date get_d(std::string_view name) const { return value<util::Date>(name); }

 private:
  template <class T>
  T value(std::string_view name) const {
    for (const FieldSpec& f : spec_)
      if (f.def.name == name)
        if (const T* v = std::get_if<T>(&f.init)) return *v;
    return T{};
  }
  const std::vector<FieldSpec>& spec_;
};

// Reads the fields a record binds (see the bind_* functions below) from a
// record by name: the current record of a Session, or the creation values.
template <class Source>
struct FieldReader {
  // A reference to the source: a reader is used only within the call that makes it.
  const Source& src;
  void operator()(const char* f, std::string& v) const { v = src.get_c(f); }
  void operator()(const char* f, bool& v) const { v = src.get_l(f); }
  void operator()(const char* f, double& v) const { v = src.get_n(f); }
  // An int member is read through get_n and truncated toward zero, so 3.9 becomes 3.
  void operator()(const char* f, int& v) const { v = static_cast<int>(src.get_n(f)); }
  void operator()(const char* f, util::Date& v) const { v = src.get_d(f); }
};

// The fields of a record given as stored texts, read as the table reads them.
struct StoredSource {
  const StoredFields& fields;
  // fields is called with the field's name and gives its stored text, which the decode_* functions
  // then convert.
  std::string get_c(const char* f) const { return fields(f); }
  double get_n(const char* f) const { return decode_n(fields(f)); }
  bool get_l(const char* f) const { return decode_l(fields(f)); }
  util::Date get_d(const char* f) const { return decode_d(fields(f)); }
};

// Writes the fields a record binds into the current record one after
// another; after the first failure the rest are left alone and `status`
// keeps that failure.
struct FieldWriter {
  Session& db;
  Status status;
  void operator()(const char* f, std::string_view v) {
    if (status) status = db.put_c(f, v);
  }
  void operator()(const char* f, bool v) {
    if (status) status = db.put_l(f, v);
  }
  void operator()(const char* f, double v) {
    if (status) status = db.put_n(f, v);
  }
  void operator()(const char* f, int v) {
    if (status) status = db.put_n(f, v);
  }
  void operator()(const char* f, const util::Date& v) {
    if (status) status = db.put_d(f, v);
  }
};

// Truncates toward zero: 2.7 gives 2 and -2.7 gives -2.
int whole(double v) { return static_cast<int>(v); }

// Each record's fields, member by member, in the order of the table: one list
// for the reader and the writer alike. `P` is the record, const or not.
template <class P, class Visit>
void bind_presence(P& p, Visit&& v) {
  v("USERSTAT", p.status);
  v("DATELEFT", p.date_left);
  v("TIMELEFT", p.time_left);
  v("DATEBACK", p.date_back);
  v("TIMEBACK", p.time_back);
  v("COMMENTS", p.comments);
  v("CONTACTS", p.contacts);
}

template <class D, class Visit>
void bind_display(D& d, Visit&& v) {
  // The loop indexes these six names by d.cols.size(), so cols must hold no more than six entries.
  static constexpr const char* kColumns[6] = {"USERCOL1", "USERCOL2", "USERCOL3", "USERCOL4", "USERCOL5", "USERCOL6"};
  v("USERSORT", d.sort);
  v("USERFORE", d.fore);
  v("USERBACK", d.back);
  v("USERFONT", d.font);
  v("USERSIZE", d.size);
  v("USERFACE", d.face);
  v("USERWALL", d.wall);
  for (std::size_t i = 0; i < d.cols.size(); ++i) v(kColumns[i], d.cols[i]);
}

template <class P, class Visit>
void bind_person(P& p, Visit&& v) {
  v("USERNAME", p.name);
  v("USERADMN", p.admin);
  v("USERALTA", p.alta);
  v("USERCODE", p.code);
  v("USERCOMM", p.comment);
  v("USERCONT", p.contact);
  v("USERDATE", p.last_date);
  v("USERTIME", p.last_time);
  v("USERLOGS", p.sign_ons);
  // Presence and display go through their own lists, so write_presence and write_display touch
  // exactly the fields a full write covers.
  bind_presence(p.presence, v);
  bind_display(p.display, v);
  v("USERCOLS", p.colours);
  v("USERTONE", p.tone);
  v("USERZOOM", p.zoom);
  v("USERHOTK", p.hot_key);
  v("USERHOTE", p.hot_on);
  v("USERHOTX", p.hot_exit);
  v("USERHOTP", p.hot_path);
}

// Without SYSTWIN3, which an older table may lack.
template <class R, class Visit>
void bind_system(R& r, Visit&& v) {
  // SYSTWIN3 is handled outside this list, by read_system and write_system.
  v("SYSTNAME", r.name);
  v("SYSTVERS", r.program_version);
  v("SYSTCOLS", r.colours);
  v("SYSTTONE", r.tone);
  v("SYSTZOOM", r.zoom);
  v("SYSTHOTK", r.hot_key);
  v("SYSTHOTE", r.hot_on);
  v("SYSTHOTX", r.hot_exit);
  v("SYSTHOTP", r.hot_path);
  v("SYSTOPEN", r.open);
  v("SYSTACTY", r.acty);
  v("SYSTERRS", r.errs);
  v("SYSTDATE", r.date_code);
  v("SYSTTIME", r.clock);
  v("SYSTBUFF", r.buffered);
  v("SYSTUMTR", r.meter);
  v("SYSTADMN", r.admin);
  v("SYSTALTA", r.alta);
  v("SYSTDATA", r.interval);
  v("SYSTINCR", r.absence);
  v("SYSTAUTO", r.auto_in);
  v("SYSTHOME", r.home);
  v("SYSTFULL", r.full_names);
}

template <class Source>
Person person_from(const Source& src) {
  Person p;
  bind_person(p, FieldReader<Source>{src});
  return p;
}

}  // namespace

// --- USER.DB ------------------------------------------------------------------------------------

Person new_person() {
  // Built once, on the first call, from USER.DB's creation values; each call returns a copy, which
  // the caller may change.
  static const Person fresh = person_from(CreationValues(user_spec()));
  return fresh;
}

// Reads the Session's current record.
Person read_person(const Session& db) { return person_from(db); }

Person read_person(const StoredFields& fields) { return person_from(StoredSource{fields}); }

Presence read_presence(const Session& db) {
  Presence p;
  bind_presence(p, FieldReader<Session>{db});
  return p;
}

std::string read_status(const Session& db) {
  std::string status;
  // Reads one field through the same reader, so its conversion matches read_person.
  FieldReader<Session>{db}("USERSTAT", status);
  return status;
}

std::string read_name(const Session& db) {
  std::string name;
  FieldReader<Session>{db}("USERNAME", name);
  return name;
}

Status write_person(Session& db, const Person& p) {
  FieldWriter w{db, {}};
  bind_person(p, w);
  return w.status;
}

Status write_presence(Session& db, const Presence& p) {
  FieldWriter w{db, {}};
  bind_presence(p, w);
  return w.status;
}

Status write_display(Session& db, const DisplaySettings& d) {
  FieldWriter w{db, {}};
  bind_display(d, w);
  return w.status;
}

Status write_sign_on(Session& db, const util::Date& date, const std::string& time) {
  // USERLOGS is read before anything is written and is written back one higher, so 41 becomes 42.
  // The writes stop at the first failure, so the count is not raised when the date could not be
  // written.
  const double logs = db.get_n("USERLOGS");
  FieldWriter w{db, {}};
  w("USERDATE", date);
  w("USERTIME", std::string_view(time));
  w("USERLOGS", logs + 1);
  return w.status;
}

Status free_person_record(Session& db) {
  // A blank name makes the record findable by take_freed_record's blank-key seek. The deleted mark
  // is set only when the name was written.
  Status s = db.put_c("USERNAME", "");
  if (s) s = db.delete_record();
  return s;
}

Presence checked_in() {
  Presence p;
  // Every other presence field keeps its default.
  p.status = "I";
  return p;
}

void load_user(const Person& p, UserVars& v) {
  const DisplaySettings& fresh = new_person().display;
  // A display number of 0, or a blank text, falls back to the fresh person's value. Other fields
  // are copied as stored, and the sign-on count is truncated to an int.
  const auto num = [](int value, int fallback) { return value == 0 ? fallback : value; };
  const auto text = [](const std::string& value, const std::string& fallback) {
    return util::trim(value).empty() ? fallback : value;
  };
  v.MUSERNAME = p.name;
  v.MUSERADMN = p.admin;
  v.MUSERALTA = p.alta;
  v.MUSERCODE = p.code;
  v.MUSERCOMM = p.comment;
  v.MUSERCONT = p.contact;
  v.MUSERSORT = num(p.display.sort, fresh.sort);
  v.MUSERFORE = num(p.display.fore, fresh.fore);
  v.MUSERBACK = num(p.display.back, fresh.back);
  v.MUSERFONT = text(p.display.font, fresh.font);
  v.MUSERSIZE = num(p.display.size, fresh.size);
  v.MUSERFACE = text(p.display.face, fresh.face);
  v.MUSERWALL = num(p.display.wall, fresh.wall);
  int* const cols[6] = {&v.MUSERCOL1, &v.MUSERCOL2, &v.MUSERCOL3, &v.MUSERCOL4, &v.MUSERCOL5, &v.MUSERCOL6};
  for (std::size_t i = 0; i < 6; ++i) *cols[i] = num(p.display.cols[i], fresh.cols[i]);
  v.MUSERDATE = p.last_date;
  v.MUSERTIME = p.last_time;
  v.MUSERLOGS = whole(p.sign_ons);
}

DisplaySettings display_settings(const UserVars& v) {
  // Builds the settings in DisplaySettings member order. This undoes the display part of
  // load_user, without its fallbacks.
  return {v.MUSERSORT, v.MUSERFORE,
          v.MUSERBACK, v.MUSERFONT,
          v.MUSERSIZE, v.MUSERFACE,
          v.MUSERWALL, {v.MUSERCOL1, v.MUSERCOL2, v.MUSERCOL3, v.MUSERCOL4, v.MUSERCOL5, v.MUSERCOL6}};
}

// --- many persons' records as bytes -----------------------------------------------------------------

namespace {
// RowField values index both kRowFields and places_, so the two must keep the same order.
enum RowField { kName, kAdmin, kAlta, kStatus, kDateLeft, kTimeLeft, kDateBack, kTimeBack, kComments, kContacts };
constexpr const char* kRowFields[] = {"USERNAME", "USERADMN", "USERALTA", "USERSTAT", "DATELEFT",
                                      "TIMELEFT", "DATEBACK", "TIMEBACK", "COMMENTS", "CONTACTS"};
}  // namespace

PersonRows::PersonRows(const Session& db) {
  // Each field's offset: the deleted flag, then the fields before it.
  std::vector<std::size_t> offset(static_cast<std::size_t>(db.field_count()) + 1, 1);
  for (int pos = 1; pos <= db.field_count(); ++pos)
    offset[static_cast<std::size_t>(pos)] =
        offset[static_cast<std::size_t>(pos - 1)] + static_cast<std::size_t>(db.field_def(pos).width);
  for (std::size_t i = 0; i < places_.size(); ++i) {
    const int pos = db.field_pos(kRowFields[i]);
    // A field the table lacks (position 0) leaves its place as it was.
    if (pos > 0)
      places_[i] = {offset[static_cast<std::size_t>(pos - 1)], static_cast<std::size_t>(db.field_def(pos).width)};
  }
}

std::string_view PersonRows::Row::bytes(int field) const {
  const Place& p = rows_.places_[static_cast<std::size_t>(field)];
  // Gives an empty view when the field has no width or the record is too short to hold it, so a
  // read never runs past the record's bytes.
  if (p.width == 0 || p.offset + p.width > rec_.size()) return {};
  return rec_.substr(p.offset, p.width);
}

std::string PersonRows::Row::name() const { return std::string(bytes(kName)); }
bool PersonRows::Row::admin() const {
  const auto b = bytes(kAdmin);
  // An absent field reads as false, and decode_l is never given empty text.
  return !b.empty() && decode_l(b);
}
bool PersonRows::Row::alta() const {
  const auto b = bytes(kAlta);
  return !b.empty() && decode_l(b);
}
std::string PersonRows::Row::status() const { return std::string(bytes(kStatus)); }
util::Date PersonRows::Row::date_left() const {
  const auto b = bytes(kDateLeft);
  // An absent date gives a default Date, and an absent time (below) gives 0.
  return b.empty() ? util::Date{} : decode_d(b);
}
int PersonRows::Row::time_left() const {
  const auto b = bytes(kTimeLeft);
  return b.empty() ? 0 : whole(decode_n(b));
}
util::Date PersonRows::Row::date_back() const {
  const auto b = bytes(kDateBack);
  return b.empty() ? util::Date{} : decode_d(b);
}
int PersonRows::Row::time_back() const {
  const auto b = bytes(kTimeBack);
  return b.empty() ? 0 : whole(decode_n(b));
}
std::string PersonRows::Row::comments() const { return std::string(bytes(kComments)); }
std::string PersonRows::Row::contacts() const { return std::string(bytes(kContacts)); }

// --- SYST.DB ------------------------------------------------------------------------------------

SystemRecord read_system(const Session& db) {
  SystemRecord r;
  bind_system(r, FieldReader<Session>{db});
  // Only a table that has SYSTWIN3 sets data_version; for an older table it stays empty.
  if (db.field_pos("SYSTWIN3") > 0) r.data_version = db.get_c("SYSTWIN3");
  return r;
}

Status write_system(Session& db, const SystemRecord& r) {
  FieldWriter w{db, {}};
  bind_system(r, w);
  // SYSTWIN3 is written only when the record carries a data version.
  if (r.data_version) w("SYSTWIN3", std::string_view(*r.data_version));
  return w.status;
}

// Copies only the setup fields; the version, colour, tone, zoom and hot-key fields are not loaded
// here.
void load_system_setup(const SystemRecord& r, SystemVars& v) {
  v.MSYSTNAME = r.name;
  v.MSYSTOPEN = r.open;
  v.MSYSTACTY = r.acty;
  v.MSYSTERRS = r.errs;
  v.MSYSTDATE = r.date_code;
  v.MSYSTTIME = r.clock;
  v.MSYSTBUFF = r.buffered;
  v.MSYSTUMTR = r.meter;
  v.MSYSTADMN = r.admin;
  v.MSYSTALTA = r.alta;
}

void load_inout_setup(const SystemRecord& r, SystemVars& v) {
  v.MSYSTDATA = r.interval;
  v.MSYSTINCR = r.absence;
  v.MSYSTAUTO = r.auto_in;
  v.MSYSTHOME = r.home;
  v.MSYSTFULL = r.full_names;
}

void load_settings(const SystemRecord& r, SystemVars& v) {
  load_system_setup(r, v);
  load_inout_setup(r, v);
  // MSYSTWIN3 keeps its earlier value when the record has no data version.
  if (r.data_version) v.MSYSTWIN3 = *r.data_version;
}

// --- ACTY.DB and ERRS.DB ------------------------------------------------------------------------

namespace {

// The field names that differ between ACTY.DB and ERRS.DB, with the function that gives that
// table's creation spec.
struct LogFields {
  const char* date;
  const char* time;
  const char* text;
  const std::vector<FieldSpec>& (*spec)();
};

const LogFields& log_fields(LogKind kind) {
  static const LogFields acty{"ACTYDATE", "ACTYTIME", "ACTYNAME", &acty_spec};
  static const LogFields errs{"ERRSDATE", "ERRSTIME", "ERRSNAME", &errs_spec};
  // Any kind other than Activity gets the error log's names.
  return kind == LogKind::Activity ? acty : errs;
}

template <class E, class Visit>
void bind_log_entry(E& e, LogKind kind, Visit&& v) {
  const LogFields& f = log_fields(kind);
  v("USERNAME", e.user);
  v("SYSTTYPE", e.program);
  v(f.date, e.date);
  v(f.time, e.time);
  v(f.text, e.text);
  // COMMENTS is bound only for the activity log; an error entry's comments member keeps its
  // default.
  if (kind == LogKind::Activity) v("COMMENTS", e.comments);
}

template <class Source>
LogEntry log_entry_from(const Source& src, LogKind kind) {
  LogEntry e;
  bind_log_entry(e, kind, FieldReader<Source>{src});
  return e;
}

}  // namespace

// Values come from the kind's creation spec, so a new entry starts as a fresh record of that table
// would.
LogEntry new_log_entry(LogKind kind) { return log_entry_from(CreationValues(log_fields(kind).spec()), kind); }

LogEntry read_log_entry(const Session& db, LogKind kind) { return log_entry_from(db, kind); }

LogEntry read_log_entry(const StoredFields& fields, LogKind kind) { return log_entry_from(StoredSource{fields}, kind); }

Status write_log_entry(Session& db, LogKind kind, const LogEntry& e) {
  FieldWriter w{db, {}};
  bind_log_entry(e, kind, w);
  return w.status;
}

}  // namespace tavlex::store
