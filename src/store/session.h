// The table engine as the rest of the system sees it: numbered work areas with
// aliases, each holding one open .DBF table with its list of NTX orders, a
// current record, found/eof/bof flags and record locks. One Session is one
// workstation's view; several Sessions (in one process or in many) share the
// files safely through byte-range locks.
//
// Conventions, in the xBase manner:
//  - Work areas are numbered 1..250; operations act on the current one.
//  - A failed open sets the network-error flag (neterr()) when another
//    workstation holds the file; any other failure sets last_error() too.
//    Nothing throws.
//  - Field writes go to the current record's buffer; the record and its index
//    keys are written when the record is left (skip, go_to, seek, unlock,
//    commit, close). Writing requires the record lock, the file lock, or an
//    exclusive open.
//  - With deleted records hidden (the default), navigation never stops on a
//    record marked deleted.
//  - Walks (go_top/go_bottom/seek, then skip) read the order a block of
//    entries at a time and the records of a block a chunk at a time, so a
//    walked row costs a small fraction of a file-system call. A walk goes on
//    from the index entry it stands on, whatever the record holds now, and
//    never visits a record twice; every record reached through an index is
//    checked against its entry, and an entry out of step with its record is
//    reported (index_trouble), never followed in a circle.
//  - Locks another workstation holds are waited for about five seconds (as
//    set_lock_wait_ms says), then the operation fails with Locked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/date.h"
#include "util/result.h"

namespace tavlex::util {
class Clock;
}

namespace tavlex::store {

struct NtxEntry;
class DbfTable;

enum class FieldType : char { Character = 'C', Numeric = 'N', Logical = 'L', Date = 'D' };

struct FieldDef {
  std::string name;  // at most 10 characters, upper case
  FieldType type;
  int width;
  int decimals = 0;
};

enum class OpenMode { Shared, Exclusive };

// Called once per record while an index is built or a table is packed.
using RecordCallback = std::function<void(std::uint32_t recno)>;

class WorkArea;  // one work area's state; private to the engine

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // --- global behaviour ---------------------------------------------------
  void set_deleted(bool hide);  // true: records marked deleted are invisible
  bool deleted_hidden() const;
  // The clock lock waits sleep on (null: the system clock), and how long a
  // lock another workstation holds is waited for. Tables opened afterwards use them.
  void set_clock(util::Clock* clock);
  void set_lock_wait_ms(std::int64_t ms);

  // --- work areas ----------------------------------------------------------
  void select(int area);                      // 1..250
  int selected() const;                       // the current work area
  bool select_alias(std::string_view alias);  // false when no area has that alias
  bool used() const;                          // a table is open in the current area
  std::string alias() const;

  // --- opening and closing ---------------------------------------------------
  // Opens a table in the current area (closing what was open there). Returns
  // false and sets neterr() when another workstation holds the file in a way
  // that excludes this open; false with last_error() for any other failure.
  bool use(const std::string& path, const std::string& alias, OpenMode mode = OpenMode::Shared);
  bool neterr() const;
  // The current area's table could be opened for reading only (a read-only
  // share, or no write permission): reads work, locks and writes are refused
  // (Denied).
  bool read_only() const;
  const Error& last_error() const;
  void close();      // the current area: writes the record, releases its locks
  void close_all();  // every area, then work area 1 is current

  // --- orders -----------------------------------------------------------------
  void ord_list_clear();
  // Opens an index file and adds it to the current area's order list (shared
  // or exclusive like its table). The first index added controls.
  Status ord_list_add(const std::string& ntx_path);
  void set_order(int n);               // 0 = natural (record number) order
  int index_ord() const;               // the controlling order, 0 when none
  std::string order_key(int n) const;  // key expression text of order n

  // --- positioning --------------------------------------------------------------
  // Seeks a key in the controlling order. A key shorter than the order's key
  // matches a stored key that begins with it. Soft: on a miss, stop on the next
  // higher key (eof when there is none). Returns found().
  bool seek(std::string_view key, bool soft = false);
  bool found() const;
  bool eof() const;
  bool bof() const;
  void go_top();
  void go_bottom();
  void go_to(std::uint32_t recno);  // goes there whether deleted or not
  void skip(std::int64_t n = 1);
  std::uint32_t recno() const;  // lastrec() + 1 at eof
  std::uint32_t lastrec();      // the record count, re-read from the file

  // --- records -------------------------------------------------------------------
  // Appends a blank record, releasing the locks held before; the new record is
  // current and locked. False when the append failed.
  bool append_blank();
  bool rlock();   // lock the current record, one try, no wait
  bool flock();   // lock the whole table, one try
  void unlock();  // write the record, release every lock of this area
  bool is_deleted() const;
  Status delete_record();
  Status recall();
  Status commit();  // write the record and flush the table and its indexes to disk
  // Writes the record and its index keys now, as leaving it would, without
  // flushing to disk; the write's failure as a result (the record as it was
  // before stays in the buffer and the file).
  Status flush();

  // --- fields (by name, case-insensitive) -------------------------------------------------
  int field_pos(std::string_view name) const;  // 1-based; 0 when there is no such field
  int field_count() const;
  const FieldDef& field_def(int pos) const;                     // 1-based; an empty definition when out of range
  std::string get_c(std::string_view name) const;               // the stored text, blanks kept
  double get_n(std::string_view name) const;                    // blank reads as 0
  bool get_l(std::string_view name) const;                      // T t Y y are true
  util::Date get_d(std::string_view name) const;                // blank reads as the empty date
  Status put_c(std::string_view name, std::string_view value);  // cut or padded to width
  Status put_n(std::string_view name, double value);
  Status put_l(std::string_view name, bool value);
  Status put_d(std::string_view name, const util::Date& value);

  // --- reading without moving ------------------------------------------------------
  // What the current area's table and controlling order look like now: equal
  // tokens mean no record, count or key has changed in between (changes by
  // other xBase clients show when they append or change a key). Two reads.
  struct ChangeToken {
    std::uint32_t count = 0, stamp = 0;
    std::uint16_t version = 0;
    std::uint32_t root = 0, free = 0;
    friend bool operator==(const ChangeToken&, const ChangeToken&) = default;
  };
  Result<ChangeToken> change_token();

  // Records with their numbers, in order.
  struct OrderRows {
    std::vector<std::uint32_t> recnos;
    std::string buffer;                // the records, as read (not all of them listed)
    std::vector<std::size_t> offsets;  // where each listed record starts in buffer
    std::uint32_t record_len = 0;
    std::size_t size() const { return recnos.size(); }
    std::string_view record(std::size_t i) const { return std::string_view(buffer).substr(offsets[i], record_len); }
  };
  // Every visible record of the current area in its controlling order (record
  // number order without one), all read at one moment, without moving the
  // record pointer. Each record is listed once.
  Status read_order(OrderRows& out);

  // Field values of a record of the current area's table given as its bytes.
  class RecordView {
   public:
    std::string get_c(std::string_view name) const;
    double get_n(std::string_view name) const;
    bool get_l(std::string_view name) const;
    util::Date get_d(std::string_view name) const;
    bool deleted() const { return !rec_.empty() && rec_[0] == '*'; }

   private:
    friend class Session;
    RecordView(const DbfTable* t, std::string_view rec) : t_(t), rec_(rec) {}
    const DbfTable* t_;
    std::string_view rec_;
  };
  RecordView view(std::string_view record) const;

  // --- index trouble and repair ---------------------------------------------------------
  // What walks and seeks have met since the last call: index entries whose
  // record gives another key (and that no workstation is changing), entries
  // for records that do not exist. One line each, naming the index.
  bool index_trouble() const;
  std::vector<std::string> take_index_trouble();

  // How the current area's orders stand against its table.
  struct OrderCheck {
    std::vector<std::string> problems;  // one line each, naming the file
    bool ok() const { return problems.empty(); }
  };
  // Compares each order of the current area with the keys of all the table's
  // records (deleted ones included): every record once under its key and
  // nothing else; and the header's record count with the file. Records that
  // another workstation is changing right now are left out.
  Status check_orders(OrderCheck& out);
  // The same, cheaply, for orders whose key is the record number (the logs):
  // the first and last entries against the record count.
  Status check_log_orders(OrderCheck& out);
  // Checks again under the file lock, so that no change is under way, and
  // puts right what it finds: entries removed and added, a damaged tree
  // rebuilt in place (other workstations may keep the index open), the
  // header's count. `done` gets one line per file put right. Locked when the
  // file lock could not be had within the lock wait (at once, without `wait`).
  Status repair_orders(std::vector<std::string>& done, bool wait = true);

  // --- maintenance -----------------------------------------------------------------
  // Creates a new empty table (fails if the file exists).
  static Status create_table(const std::string& path, const std::vector<FieldDef>& fields);
  // Builds an index file for the table in the current area (which must be open
  // exclusively) from a key expression text, calling back once per record; the
  // new index is not added to the order list.
  Status index_on(const std::string& key_expression, const std::string& ntx_path,
                  const RecordCallback& per_record = {});
  Status pack(const RecordCallback& per_record = {});  // exclusive open required
  Status zap();                                        // exclusive open required
  std::uint32_t header_len() const;
  std::uint32_t record_len() const;

 private:
  WorkArea& raw() const;
  WorkArea& area();
  const WorkArea& area() const;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  mutable WorkArea* cur_ = nullptr;  // the current area, once made
};

// Selects a work area and puts back the area found current when it goes.
class InArea {
 public:
  InArea(Session& db, int area) : db_(db), was_(db.selected()) { db_.select(area); }
  ~InArea() { db_.select(was_); }
  InArea(const InArea&) = delete;
  InArea& operator=(const InArea&) = delete;

 private:
  Session& db_;
  int was_;
};

}  // namespace tavlex::store
