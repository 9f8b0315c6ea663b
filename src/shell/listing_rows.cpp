#include "shell/listing_rows.h"

#include <algorithm>

#include "shell/overdue.h"
#include "store/records.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::shell {

namespace {

// The person table's files, as the engine names them in its reports.
bool names_person_table(const std::string& line) {
  for (const char* file : {store::kUserFile, store::kUserN1File, store::kUserN2File})
    if (line.find(file) != std::string::npos) return true;
  return false;
}

const char* const kWeekdays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // 1970-01-01 was a Thursday

}  // namespace

const std::array<std::string, kListingColumns>& listing_headers() {
  static const std::array<std::string, kListingColumns> h = {
      " ", "User Name", "Checked Out When", "Due Back When", "Comment", "Contact"};
  return h;
}

std::string status_picture(const std::string& status) {
  if (status == "I") return "GRN";
  if (status == "U") return "YEL";
  return "RED";
}

std::string when_text(const util::Date& date, int slot, const ProgramState& st) {
  std::string time = slot >= 1 && slot <= 288 ? util::padr(util::NUMBTOCHAR(slot, st.MSHOW), 8) : std::string(8, ' ');
  if (date.empty()) return time + std::string(11, ' ');
  const std::int64_t d = date.days();
  const std::string day = kWeekdays[((d % 7) + 7) % 7];
  return time + "  " + util::date_to_text(date, st.date_format).substr(0, 5) + " " + day;
}

namespace {

// The fields of a person, from the current record or from a copy alike.
template <class Record>
ListingRow row_from(const Record& rec, const ProgramState& st) {
  ListingRow row;
  const std::string status = rec.status();
  row.picture = status_picture(status);
  row.status = status;
  row.text[1] = rec.name();
  if (status != "I") {
    row.text[2] = when_text(rec.date_left(), rec.time_left(), st);
    row.back = rec.date_back();
    row.back_slot = rec.time_back();
    row.text[3] = when_text(row.back, row.back_slot, st);
    row.text[4] = rec.comments();
    row.text[5] = rec.contacts();
  }
  return row;
}

// A person read whole, as row_from reads a copy.
struct WholePerson {
  store::Person p;
  std::string status() const { return p.presence.status; }
  std::string name() const { return p.name; }
  util::Date date_left() const { return p.presence.date_left; }
  int time_left() const { return p.presence.time_left; }
  util::Date date_back() const { return p.presence.date_back; }
  int time_back() const { return p.presence.time_back; }
  std::string comments() const { return p.presence.comments; }
  std::string contacts() const { return p.presence.contacts; }
};

}  // namespace

ListingRow read_row(const store::Session& db, const ProgramState& st) {
  return row_from(WholePerson{store::read_person(db)}, st);
}

ListingRow read_row(const store::PersonRows::Row& record, const ProgramState& st) { return row_from(record, st); }

bool ListingRows::refresh(Check check) {
  store::InArea at(db_, kListingArea);
  if (!db_.used()) {
    token_.reset();
    if (rows_.size() == 0) return false;
    rows_ = {};
    ++generation_;
    return true;
  }
  const std::int64_t now = clock_.monotonic_ms();
  const int order = db_.index_ord();
  const bool known = token_ && order == order_;
  if (known && check == Check::Throttled && checked_ms_ && now - *checked_ms_ < kCheckIntervalMs) return false;
  checked_ms_ = now;
  auto token = db_.change_token();
  if (!token) return false;  // cannot tell now; asked again at the next check
  if (known && *token == *token_) return false;
  // The token first: a change made while the rows are read shows as another
  // token at the next check.
  token_ = *token;
  order_ = order;
  return read();
}

bool ListingRows::read() {
  store::Session::OrderRows fresh;
  ++reads_;
  const Status s = read_order(fresh);
  if (!s) {
    // Kept as they were; read again once the table changes (a repair does).
    if (s.error().code == ErrorCode::Damaged && trouble_.empty()) trouble_.push_back(s.error().message);
    return false;
  }
  rows_ = std::move(fresh);
  {
    // Where each field lies, in the table the rows were read from.
    store::InArea at(db_, kListingArea);
    layout_.emplace(db_);
  }
  ++generation_;
  return true;
}

// The rows of DUSER's controlling order, read at one moment without moving
// its record pointer.
Status ListingRows::read_order(store::Session::OrderRows& out) {
  store::InArea at(db_, kListingArea);
  if (!db_.used()) return make_error(ErrorCode::Invalid, "the listing's table is not open");
  Status s = db_.read_order(out);
  collect_trouble();
  return s;
}

void ListingRows::forget() { token_.reset(); }

ListingRow ListingRows::row(std::size_t i) const {
  if (i >= rows_.size() || !layout_) return {};
  store::InArea at(db_, kListingArea);
  if (!db_.used()) return {};
  return read_row(layout_->row(rows_.record(i)), st_);
}

bool ListingRows::overdue(std::size_t i) const {
  if (st_.settings.MSYSTAUTO || i >= rows_.size()) return false;
  return shell::overdue(row(i), clock_.now(), st_);
}

std::int64_t ListingRows::slot_now() const {
  const util::LocalTime now = clock_.now();
  return now.date.days() * 288 + std::int64_t{now.hour} * 12 + now.minute / 5;
}

void ListingRows::collect_trouble() {
  if (!db_.index_trouble()) return;
  for (std::string& line : db_.take_index_trouble())
    if (names_person_table(line) && std::find(trouble_.begin(), trouble_.end(), line) == trouble_.end())
      trouble_.push_back(std::move(line));
}

}  // namespace tavlex::shell
