#include "shell/listing_rows.h"

#include "util/text.h"

namespace tavlex::shell {

namespace {

// Selects work area 1 and puts back the area and record found there when done.
class AtListing {
public:
  explicit AtListing(store::Session& db) : db_(db), area_(db.selected()) {
    db_.select(kListingArea);
    recno_ = db_.recno();
  }
  ~AtListing() {
    db_.select(kListingArea);
    if (db_.used() && db_.recno() != recno_) db_.go_to(recno_);
    db_.select(area_);
  }
  AtListing(const AtListing&) = delete;
  AtListing& operator=(const AtListing&) = delete;

private:
  store::Session& db_;
  int area_;
  std::uint32_t recno_ = 0;
};

const char* const kWeekdays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // 1970-01-01 was a Thursday

}  // namespace

const std::array<std::string, kListingColumns>& listing_headers() {
  static const std::array<std::string, kListingColumns> h = {" ", "User Name", "Checked Out When", "Due Back When",
                                                              "Comment", "Contact"};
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

ListingRow read_row(const store::Session& db, const ProgramState& st) {
  ListingRow row;
  const std::string status = db.get_c("USERSTAT");
  row.picture = status_picture(status);
  row.text[1] = db.get_c("USERNAME");
  if (status != "I") {
    row.text[2] = when_text(db.get_d("DATELEFT"), static_cast<int>(db.get_n("TIMELEFT")), st);
    row.text[3] = when_text(db.get_d("DATEBACK"), static_cast<int>(db.get_n("TIMEBACK")), st);
    row.text[4] = db.get_c("COMMENTS");
    row.text[5] = db.get_c("CONTACTS");
  }
  return row;
}

std::vector<std::uint32_t> ListingRows::walk() {
  std::vector<std::uint32_t> recnos;
  AtListing at(db_);
  if (!db_.used()) return recnos;
  for (db_.go_top(); !db_.eof(); db_.skip()) recnos.push_back(db_.recno());
  return recnos;
}

ListingRow ListingRows::read(std::uint32_t recno) {
  AtListing at(db_);
  if (!db_.used() || recno == 0) return {};
  db_.go_to(recno);
  if (db_.eof() || db_.is_deleted()) return {};
  return read_row(db_, st_);
}

}  // namespace tavlex::shell
