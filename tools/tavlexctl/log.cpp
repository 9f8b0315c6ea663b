// tavlexctl DATADIR log acty|errs [--last N] [--format text|csv|json]: the log
// review, newest first, as text or as CSV or JSON for scripts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "admin/log_review.h"
#include "admin_caller.h"
#include "commands.h"
#include "env.h"
#include "shell/overdue.h"
#include "store/records.h"
#include "util/export_text.h"
#include "util/text.h"

namespace tavlex::ctl {
namespace {

// The entries of the log open in the current work area, newest first, as CSV
// (with a header row) or as a JSON array.
std::string export_log(store::Session& db, admin::LogKind kind, int limit, bool json) {
  // acty decides whether the header gets a fifth name, comment. The size of names (4 or 5) then
  // caps how many of the five values each row writes.
  const bool acty = kind == admin::LogKind::Acty;
  std::vector<std::string> names = {"when", "app", "user", "description"};
  if (acty) names.push_back("comment");
  // CSV output starts with the header row, and JSON output starts with the opening bracket. Each
  // entry is appended to out after that.
  std::string out = json ? "[" : util::csv_line(names);
  int n = 0;
  // Reads the work area from the top in its current order and stops at end of file or after limit
  // entries. n counts the entries written, and the JSON branch also uses it to place commas.
  for (db.go_top(); !db.eof() && n < limit; db.skip(1), ++n) {
    const store::LogEntry e = store::read_log_entry(db, acty ? store::LogKind::Activity : store::LogKind::Error);
    // values always holds five texts. "when" becomes empty when iso_date_time yields nothing, and
    // the fifth text is empty for the error log.
    const std::vector<std::string> values = {shell::iso_date_time(e.date, e.time).value_or(""), util::trim(e.program),
                                             util::trim(e.user), util::trim(e.text),
                                             acty ? util::trim(e.comments) : ""};
    if (!json) {
      // Only the first names.size() values are written, so an error-log row has four fields and an
      // activity-log row has five.
      out += util::csv_line({values.begin(), values.begin() + static_cast<std::ptrdiff_t>(names.size())});
      continue;
    }
    // The first object is preceded by a newline only, and later ones by a comma and newline. Two
    // entries give "[\n {...},\n {...}\n]\n".
    out += n ? ",\n {" : "\n {";
    for (std::size_t k = 0; k < names.size(); ++k) {
      out += (k ? "," : "") + util::json_string(names[k]) + ":";
      // Only the "when" member (k == 0) turns an empty text into null. Empty user, app or
      // description texts stay as "".
      out += k == 0 && values[0].empty() ? std::string("null") : util::json_string(values[k]);
    }
    out += "}";
  }
  // An empty log gives "[]\n". Otherwise the closing bracket goes on a line of its own.
  if (json) out += n ? "\n]\n" : "]\n";
  return out;
}

int run_log(const std::string& datadir, Args& args) {
  const std::optional<std::string> last = args.option("last");
  const std::string format = args.option("format").value_or("text");
  const std::vector<std::string> words = args.positional();
  // Every option and positional word is taken from args before finish is called. A false result
  // prints the usage with no extra message.
  if (!args.finish("log")) return usage("log", "");
  if (words.size() != 1) return usage("log", "name one log: acty or errs");
  // The log name is compared upper-cased, so "acty" and "Acty" both select ACTY. The error message
  // echoes the word as typed.
  const std::string which = util::upper(words[0]);
  if (which != "ACTY" && which != "ERRS") return usage("log", "unknown log '" + words[0] + "'");
  if (format != "text" && format != "csv" && format != "json") return usage("log", "--format takes text, csv or json");
  // -1 stands for "no --last given" and means every entry.
  long limit = -1;
  if (last) {
    char* end = nullptr;
    // The end pointer catches trailing text: "12x" is rejected, "-3" fails limit < 0, and "" is
    // rejected outright. "0" passes and lists nothing.
    limit = std::strtol(last->c_str(), &end, 10);
    if (last->empty() || *end != '\0' || limit < 0) return usage("log", "--last takes a whole number");
  }
  const admin::LogKind kind = which == "ACTY" ? admin::LogKind::Acty : admin::LogKind::Errs;
  auto caller = admin_caller(datadir);
  if (!caller) return kFailure;
  Env& env = caller->env;
  const bool opened = admin::open_log(env, kind);
  // Repairs are reported whether or not the open succeeded.
  tell_repairs(env.st);
  if (!opened) {
    // Tables are closed on this failure path too, before the message.
    env.db.close_all();
    return fail(std::string("cannot open ") + admin::log_names(kind).file);
  }
  if (format != "text") {
    // export_log takes an int. No limit becomes INT32_MAX, and a --last above it is clamped to
    // INT32_MAX.
    const std::string out = export_log(
        env.db, kind, limit < 0 ? INT32_MAX : static_cast<int>(std::min<long>(limit, INT32_MAX)), format == "json");
    // The text is written byte for byte, so the CSV line ends from csv_line reach stdout
    // unchanged.
    std::fwrite(out.data(), 1, out.size(), stdout);
    env.db.close_all();
    return kOk;
  }
  admin::LogRows rows(env, kind);
  // --last beyond the entry count is capped at rows.count(). For example, --last 50 on 12 entries
  // prints 12 lines.
  const int n = limit < 0 ? rows.count() : static_cast<int>(std::min<long>(limit, rows.count()));
  for (int r = 0; r < n; ++r) {
    const admin::LogEntry& e = rows.at(r);
    // Each column printable on its own: the tabs between them stay.
    const auto col = [](const std::string& v) { return util::printable(util::trim(v)); };
    // Date and time are separate columns here, unlike the single "when" of CSV and JSON.
    std::string line =
        col(e.date) + "\t" + col(e.time) + "\t" + col(e.app) + "\t" + col(e.user) + "\t" + col(e.description);
    // Only the activity log gets the sixth column.
    if (kind == admin::LogKind::Acty) line += "\t" + col(e.comments);
    std::printf("%s\n", line.c_str());
  }
  env.db.close_all();
  return kOk;
}

// reg is a namespace-scope object, constructed before main runs, with the verb, its synopsis, its
// help text and run_log.
const Registrar reg({"log", "DATADIR log acty|errs [--last N] [--format text|csv|json]",
                     "Lists the activity log (acty) or the error log (errs) as the log review shows\n"
                     "it, newest entry first, one entry a line with tab-separated columns: date,\n"
                     "time, application, user name, description and, for the activity log, the\n"
                     "comment. --last N lists only the N newest entries. The log is read through\n"
                     "its index. Needs the caller's administrator right.\n"
                     "\n"
                     "--format csv prints CSV (RFC 4180, CR LF line ends) with the header row when,\n"
                     "app, user, description and, for the activity log, comment; --format json a\n"
                     "JSON array of objects with those members. when is the local date-time\n"
                     "YYYY-MM-DDTHH:MM:SS (empty in CSV, null in JSON when the entry has no date).\n"
                     "Texts are UTF-8.",
                     &run_log});

}  // namespace
}  // namespace tavlex::ctl
