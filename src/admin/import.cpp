#include "admin/import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <streambuf>

#include "admin/people.h"
#include "admin/users.h"
#include "store/repair.h"
#include "util/text.h"

namespace tavlex::admin {

namespace {

constexpr std::size_t kSniff = 4096;

// The import file as a stream: read straight from its descriptor, so that a
// read that fails ends the stream and is reported (never thrown).
class FileBuffer final : public std::streambuf {
 public:
  explicit FileBuffer(int fd) : fd_(fd) {}
  ~FileBuffer() override { ::close(fd_); }
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;
  int error() const { return error_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
      const ssize_t n = ::read(fd_, buf_, sizeof buf_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error_ = errno;
      if (n <= 0) return traits_type::eof();
      setg(buf_, buf_, buf_ + n);
      return traits_type::to_int_type(*gptr());
    }
  }

 private:
  int fd_;
  int error_ = 0;
  char buf_[64 * 1024];
};

struct ImportFile {
  explicit ImportFile(int fd) : buffer(fd), in(&buffer) {}
  FileBuffer buffer;
  std::istream in;
};

// Opens the import file: a regular file only. A directory, a pipe or a device
// gets a message that says so (a pipe is never waited on: the open does not
// block, and nothing is read from it).
Result<std::unique_ptr<ImportFile>> open_import_file(const std::string& path) {
  if (path.empty()) return make_error(ErrorCode::NotFound, kNoImportFile);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR) return make_error(ErrorCode::NotFound, kNoImportFile);
    return make_error(ErrorCode::Io, "cannot open " + path + ": " + std::strerror(e));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool dir = S_ISDIR(st.st_mode);
    ::close(fd);
    return make_error(ErrorCode::Invalid, path +
                                              (dir ? " is a directory" : " is not a regular file (a pipe, a device)") +
                                              ", not a file of names: nothing was imported.");
  }
  (void)::fcntl(fd, F_SETFL, 0);  // reads of a regular file block as usual
  return std::make_unique<ImportFile>(fd);
}

// A read that failed part-way through the file.
Status read_failure(const ImportFile& f, const std::string& path) {
  if (f.buffer.error() == 0) return {};
  return make_error(ErrorCode::Io, "cannot read " + path + ": " + std::strerror(f.buffer.error()));
}

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Cuts UTF-8 text to at most `width` bytes without dividing a character.
std::string fit_bytes(std::string s, std::size_t width) {
  if (s.size() <= width) return s;
  std::size_t n = width;
  while (n > 0 && continuation(static_cast<unsigned char>(s[n]))) --n;
  s.resize(n);
  return s;
}

std::string trim_line(std::string line) {
  for (char& c : line)
    if (c == '\t') c = ' ';
  return util::trim(line);
}

// The error of a run stopped by a write that failed: what it was, and how far
// the run came. The names before it are in; running the import again adds the
// rest.
Error stopped(const Status& s, const ImportCount& count, const std::string& name) {
  std::string what = s.error().message;
  if (!name.empty()) what += " (adding " + name + ")";
  return make_error(s.error().code, what + ". " + std::to_string(count.added) +
                                        " added before the import stopped; the rest were not imported.");
}

}  // namespace

bool is_text_line(const std::string& line) {
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t n = line.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
      ++i;
      continue;
    }
    std::size_t len;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF)
      len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
      len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
      len = 4, cp = c & 0x07;
    else
      return false;
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if (!continuation(p[i + k])) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    if (cp >= 0x80 && cp < 0xA0) return false;  // C1 control characters
    i += len;
  }
  return true;
}

NameReader::NameReader(std::istream& in) : in_(in) {
  // The start of the file decides whether it is text at all.
  std::string head(kSniff, '\0');
  in_.read(head.data(), static_cast<std::streamsize>(kSniff));
  head.resize(static_cast<std::size_t>(in_.gcount()));
  const auto starts = [&](std::string_view bom) { return head.compare(0, bom.size(), bom) == 0; };
  if (starts("\xFF\xFE") || starts("\xFE\xFF") || starts(std::string_view("\x00\x00\xFE\xFF", 4)) ||
      head.find('\0') != std::string::npos) {
    text_ = false;
    return;
  }
  if (starts("\xEF\xBB\xBF")) head.erase(0, 3);
  head_ = std::move(head);
}

int NameReader::get() {
  if (head_pos_ < head_.size()) return static_cast<unsigned char>(head_[head_pos_++]);
  return in_.rdbuf()->sbumpc();
}

int NameReader::peek() {
  if (head_pos_ < head_.size()) return static_cast<unsigned char>(head_[head_pos_]);
  return in_.rdbuf()->sgetc();
}

bool NameReader::read_line(std::string& line, bool& too_long) {
  line.clear();
  too_long = false;
  int c = get();
  if (c == std::char_traits<char>::eof()) return false;
  for (; c != std::char_traits<char>::eof(); c = get()) {
    if (c == '\n') break;
    if (c == '\r') {
      if (peek() == '\n') (void)get();  // the line feed of a CR LF pair
      break;
    }
    if (line.size() < kLongestLine)
      line.push_back(static_cast<char>(c));
    else
      too_long = true;
  }
  return true;
}

std::optional<std::string> NameReader::next() {
  if (!text_) return std::nullopt;
  for (;;) {
    if (!pending_.empty()) {
      // The next memo line: 48 characters, or what is left.
      std::size_t bytes = 0, chars = 0;
      while (bytes < pending_.size() && chars < kMemoWidth) {
        ++bytes;
        while (bytes < pending_.size() && continuation(static_cast<unsigned char>(pending_[bytes]))) ++bytes;
        ++chars;
      }
      std::string memo = pending_.substr(0, bytes);
      pending_.erase(0, bytes);
      return util::trim(memo);
    }
    std::string line;
    bool too_long = false;
    if (!read_line(line, too_long)) return std::nullopt;
    if (too_long || !is_text_line(line)) {
      ++rejected_;
      continue;
    }
    pending_ = trim_line(std::move(line));
    if (pending_.empty()) return std::string();
  }
}

Status check_import_file(const std::string& path) {
  auto f = open_import_file(path);
  if (!f) return f.error();
  return {};
}

Result<std::size_t> count_names(const std::string& path) {
  auto file = open_import_file(path);
  if (!file) return file.error();
  NameReader reader((*file)->in);
  if (!reader.text()) return make_error(ErrorCode::Invalid, kNotText);
  std::size_t n = 0;
  while (reader.next()) ++n;
  if (Status s = read_failure(**file, path); !s) return s.error();
  return n;
}

Result<ImportCount> import_names(Env& env, const std::string& path, bool admin, bool alta, std::size_t lines,
                                 const std::function<void(int)>& meter) {
  auto file = open_import_file(path);
  if (!file) return file.error();
  NameReader reader((*file)->in);
  if (!reader.text()) return make_error(ErrorCode::Invalid, kNotText);
  if (meter) meter(0);
  if (Status s = store::open_people(env); !s) {
    env.db.close_all();
    return s.error();
  }
  ImportCount count;
  std::size_t line_no = 0;
  while (std::optional<std::string> memo = reader.next()) {
    ++line_no;
    if (meter) meter(lines == 0 ? 100 : static_cast<int>(std::min<std::size_t>(100, line_no * 100 / lines)));
    env.pump.process_pending_events();
    if (memo->empty()) continue;
    const std::string name = store::person_key(fit_bytes(*memo, kNameWidth));
    Status failure;
    switch (add_person(env, {name, std::string(20, ' '), admin, alta}, false, &failure)) {
      case AddResult::Added:
        ++count.added;
        break;
      case AddResult::Exists:
      case AddResult::Locked:
        ++count.skipped;
        break;
      case AddResult::Failed:
        env.db.close_all();
        return stopped(failure, count, util::trim(name));
    }
  }
  count.rejected = reader.rejected();
  count.lines = line_no;
  if (Status s = read_failure(**file, path); !s) {
    env.db.close_all();
    return stopped(s, count, "");
  }
  // One flush for the whole run: a name lost to a crash is added by the next
  // run (the next opener's check files a record whose entries were lost).
  Status flushed;
  if (env.st.settings.MSYSTBUFF) flushed = env.db.commit();
  env.db.close_all();
  if (!flushed) return stopped(flushed, count, "");
  return count;
}

// --- the procedures -------------------------------------------------------------------------

bool UserImport::allowed() {
  if (env_.st.user.MUSERADMN) return true;
  boxes_.stop(kNoRights);
  return false;
}

Status UserImport::ADMN_UIMP() {
  if (!allowed()) return make_error(ErrorCode::Denied, kNoRights);
  admin_ = env_.st.settings.MSYSTADMN;
  alta_ = env_.st.settings.MSYSTALTA;
  file_ = util::padr("NAMES.TXT", kNameWidth);
  const std::optional<ImportForm> form = ports_.import_form({file_, admin_, alta_}, *this);
  if (form) {
    file_ = util::trim(form->file);
    admin_ = form->admin;
    alta_ = form->alta;
    if (Status s = check_import_file(file_); s)
      USER_IMPO();
    else
      boxes_.stop(s.error().message);
  }
  env_.pump.process_pending_events();
  return {};
}

std::string UserImport::USER_BROW() {
  if (!allowed()) return file_;
  const std::optional<std::string> chosen = ports_.choose_file();
  file_ = util::padr(chosen ? util::trim(*chosen) : std::string(), kNameWidth);
  return file_;
}

void UserImport::USER_IMPO() {
  if (!allowed()) return;
  const Result<std::size_t> n = count_names(util::trim(file_));
  if (!n) {
    // A file that is not text: the administrator is told the rule.
    boxes_.stop(n.error().message == kNotText ? n.error().message + "\n\n" + kTextRule : n.error().message);
    return;
  }
  lines_ = *n;
  ports_.import_progress(*this);
}

Result<ImportCount> UserImport::USER_IMPO2(const std::function<void(int)>& meter) {
  if (!allowed()) return make_error(ErrorCode::Denied, kNoRights);
  // One pass over the file: the meter runs on the count USER_IMPO showed,
  // which the run then brings up to date.
  Result<ImportCount> c = import_names(env_, util::trim(file_), admin_, alta_, lines_, meter);
  store::tell_repairs(env_.st, boxes_);
  if (c) lines_ = c->lines;
  return c;
}

std::string UserImport::summary(const ImportCount& c) {
  std::string s = std::to_string(c.added) + " added, " + std::to_string(c.skipped) + " skipped";
  if (c.rejected) s += ", " + std::to_string(c.rejected) + " lines rejected (not text)";
  return s;
}

}  // namespace tavlex::admin
