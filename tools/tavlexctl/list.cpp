// tavlexctl DATADIR list [--by-status] [--format text|csv|json]: the in-out
// listing as text, one line per person, or as CSV or JSON for scripts.
#include <array>
#include <cstdio>

#include "commands.h"
#include "env.h"
#include "shell/listing_rows.h"
#include "shell/overdue.h"
#include "store/people.h"
#include "store/records.h"
#include "store/settings.h"
#include "store/tables.h"
#include "util/export_text.h"
#include "util/text.h"

namespace tavlex::ctl {
namespace {

// The output form chosen by --format.
enum class Format { Text, Csv, Json };

const char* json_bool(bool b) { return b ? "true" : "false"; }

// The header names are in the same order as the fields of csv_row.
std::string csv_header() {
  return util::csv_line({"name", "status", "left", "due_back", "comment", "contact", "overdue"});
}

std::string csv_row(const shell::PersonFacts& p) {
  // While the person is in, left and due_back are empty fields.
  return util::csv_line({p.name, p.status, p.left.value_or(""), p.due_back.value_or(""), p.comment, p.contact,
                         p.overdue ? "true" : "false"});
}

// left and due_back become JSON null while the person is in.
std::string json_object(const shell::PersonFacts& p) {
  return "{\"name\":" + util::json_string(p.name) + ",\"status\":" + util::json_string(p.status) +
         ",\"left\":" + util::json_string_or_null(p.left) + ",\"due_back\":" + util::json_string_or_null(p.due_back) +
         ",\"comment\":" + util::json_string(p.comment) + ",\"contact\":" + util::json_string(p.contact) +
         ",\"overdue\":" + json_bool(p.overdue) + "}";
}

// The line of the text listing: the status letter and the listing's columns,
// the due-back marked when the person is overdue.
std::string text_line(const store::PersonRows::Row& r, const util::LocalTime& now, const ProgramState& st) {
  // Column 0 is never filled: the status letter takes its place in the line.
  const std::string status = r.status();
  std::array<std::string, shell::kListingColumns> text;
  text[1] = r.name();
  // A person who is in shows only the name; the absence columns stay empty.
  if (status != "I") {
    text[2] = shell::when_text(r.date_left(), r.time_left(), st);
    const util::Date back = r.date_back();
    const int back_slot = r.time_back();
    text[3] = shell::when_text(back, back_slot, st);
    // The due-back text is trimmed before the mark is added, so the mark follows the text
    // directly.
    if (shell::overdue(status, back, back_slot, now, st)) text[3] = util::rtrim(text[3]) + " (overdue)";
    text[4] = r.comments();
    text[5] = r.contacts();
  }
  std::string line = util::trim(status);
  // Each column is trimmed at its end and joined with " | ", for example "O | BRUNO COSTA | ...".
  for (int col = 1; col < shell::kListingColumns; ++col)
    line += " | " + util::rtrim(text[static_cast<std::size_t>(col)]);
  return util::printable(util::rtrim(line)) + '\n';  // no control character from a table reaches the terminal
}

int run_list(const std::string& datadir, Args& args) {
  // The flag and the option are read before positional(), so "--format csv" leaves no words over.
  const bool by_status = args.flag("by-status");
  const std::string format_name = args.option("format").value_or("text");
  // Any stray word is a usage error. "--format" with no value falls back to text, but finish then
  // fails.
  if (!args.positional().empty()) return usage("list", "no words after list but its options");
  if (!args.finish("list")) return usage("list", "");
  Format format = Format::Text;
  if (format_name == "csv")
    format = Format::Csv;
  else if (format_name == "json")
    format = Format::Json;
  else if (format_name != "text")
    return usage("list", "--format takes text, csv or json");
  CtlEnv ctl(datadir);
  StderrBoxes boxes;
  // When the system check fails, it gives its own message through the boxes, which go to standard
  // error.
  if (!store::SYS_CHEK(ctl.env, boxes)) return kFailure;
  store::SYS_INIT(ctl.st);
  store::Session& db = ctl.db;
  db.select(shell::kListingArea);
  // The walk itself finds an order out of step with the table (an entry that
  // disagrees with its record, records without entries); only then are the
  // orders checked whole and repaired, and the order read again.
  if (Status s = store::open_people(ctl.env, false); !s)
    return fail("File Access Error: USER.DB: " + s.error().message);
  // Order 2 is by status and order 1 is by name. It is set again after a repair.
  db.set_order(by_status ? 2 : 1);
  // The whole order at one moment: each person once, whatever changes
  // meanwhile; then the lines, written in one go.
  store::Session::OrderRows rows;
  Status read = db.read_order(rows);
  // Trouble found while reading leads to a repair of the orders and a second read. The trouble
  // lines are printed only when that repair fails.
  if (!read || db.index_trouble()) {
    const std::vector<std::string> found = db.take_index_trouble();
    if (Status s = store::repair_people(ctl.env); !s) {
      for (const auto& t : found) std::fprintf(stderr, "tavlexctl: %s\n", t.c_str());
      return fail(s.error().message);
    }
    db.set_order(by_status ? 2 : 1);
    read = db.read_order(rows);
  }
  // Repairs are reported before any listing is written.
  tell_repairs(ctl.st);
  if (!read) return fail(read.error().message);
  const util::LocalTime now = ctl.clock.now();
  std::string out;
  // Reserves about 96 bytes for each row.
  out.reserve(rows.size() * 96);
  if (format == Format::Csv) out += csv_header();
  if (format == Format::Json) out += "[";
  const store::PersonRows layout(db);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const store::PersonRows::Row r = layout.row(rows.record(i));
    switch (format) {
      case Format::Text:
        out += text_line(r, now, ctl.st);
        break;
      case Format::Csv:
        out += csv_row(shell::person_facts(r, now, ctl.st));
        break;
      case Format::Json:
        // The first object follows "[" after a newline. Each later one follows a comma and a
        // newline.
        out += i ? ",\n " : "\n ";
        out += json_object(shell::person_facts(r, now, ctl.st));
        break;
    }
  }
  // An empty board gives "[]" on one line.
  if (format == Format::Json) out += rows.size() ? "\n]\n" : "]\n";
  // The whole listing goes out in one write. A failed write is caught when run flushes stdout.
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Index trouble met while reading rows is reported after the listing, and the exit code stays 0.
  for (const auto& t : db.take_index_trouble()) std::fprintf(stderr, "tavlexctl: %s\n", t.c_str());
  db.close_all();
  return kOk;
}

const Registrar reg({"list", "DATADIR list [--by-status] [--format text|csv|json]",
                     "Prints the in-out listing, one line per person in name order (or in status\n"
                     "order with --by-status: out, unavailable, in): the status letter, then the\n"
                     "listing's columns name, checked out when, due back when, comment and contact,\n"
                     "joined by \" | \". A person who is in shows empty absence columns. When\n"
                     "automatic check-in is off, the due-back of a person who is out or unavailable\n"
                     "past it is followed by \"(overdue)\".\n"
                     "\n"
                     "--format csv prints CSV (RFC 4180, CR LF line ends) with the header row name,\n"
                     "status, left, due_back, comment, contact, overdue; --format json a JSON array\n"
                     "of objects with those members. left and due_back are local date-times\n"
                     "YYYY-MM-DDTHH:MM:SS (empty in CSV, null in JSON while the person is in),\n"
                     "overdue is true or false. Texts are UTF-8.",
                     &run_list});

}  // namespace
}  // namespace tavlex::ctl
