// Importing people from a text file of names, one a line ("A_USER3",
// "A_USER4", the file dialog).
//
// The file is read in one streaming pass, so its size does not matter. Lines
// end in CR LF, LF or CR. Each line is trimmed and divided into memo lines of
// 48 characters (word wrap off): a name of up to 48 characters stays whole.
// Each memo line, trimmed and upper-cased, is one name.
//
// What counts as text: plain ASCII or UTF-8 (a UTF-8 byte-order mark is
// ignored).
//  - A file that starts with a UTF-16 or UTF-32 byte-order mark, or that holds
//    a NUL byte in its first 4096 bytes, is not a text file: nothing of it is
//    imported.
//  - Elsewhere, a line holding a NUL byte, a control character other than the
//    tab, or bytes that are not valid UTF-8 (a file in another encoding) is
//    rejected whole and counted; the other lines import. So is a line longer
//    than 64 KiB, which no list of names holds.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>

#include "store/env.h"
#include "util/ports.h"
#include "util/result.h"

namespace tavlex::admin {

// The rule above as the administrator is told it.
inline constexpr const char* kTextRule =
    "Names are read as plain text (ASCII or UTF-8), one a line. A line that is not text "
    "(NUL bytes, control characters, another encoding) is rejected; a file that is not text "
    "(UTF-16, binary) is not imported at all.";
inline constexpr const char* kNotText = "Not a text file: nothing was imported.";
inline constexpr const char* kNoImportFile = "Import File Not Found!";
inline constexpr std::size_t kMemoWidth = 48;
inline constexpr std::size_t kLongestLine = std::size_t{64} * 1024;

// Reads the names of a text stream one memo line at a time.
class NameReader {
 public:
  explicit NameReader(std::istream& in);
  // False for a stream that is not text (checked at the start).
  bool text() const { return text_; }
  // The next memo line, trimmed (blank for a blank line); none at the end.
  // Lines that are not text are passed over and counted in rejected().
  std::optional<std::string> next();
  std::size_t rejected() const { return rejected_; }

 private:
  bool read_line(std::string& line, bool& too_long);
  int get();
  int peek();

  std::istream& in_;
  bool text_ = true;
  std::size_t rejected_ = 0;
  std::string head_;  // the bytes read to tell text from not text
  std::size_t head_pos_ = 0;
  std::string pending_;  // the rest of the current line, past its memo lines taken
};

// Whether the text is a valid name line: UTF-8, no NUL or control character
// other than the tab.
bool is_text_line(const std::string& line);

struct ImportCount {
  std::size_t added = 0;
  std::size_t skipped = 0;   // already on the board, or their record stayed locked
  std::size_t rejected = 0;  // lines that were not text
  std::size_t lines = 0;     // memo lines read, blank ones included
};

// Whether the path names a regular file that can be read: NotFound ("Import
// File Not Found!") when there is nothing there, Invalid with a message that
// says what it is for a directory, a pipe or a device (a pipe is not waited
// on), Io when it cannot be opened.
Status check_import_file(const std::string& path);

// The memo lines of a file (blank ones included); an error when it cannot be
// read, is not a regular file (check_import_file) or is not text.
Result<std::size_t> count_names(const std::string& path);

// Adds every name of the file that has no record yet to USER.DB (opened here,
// after its check, and closed afterwards). `meter` gets line number x 100 /
// `lines` (at most 100) before each line. A write that fails (a full disk)
// stops the run with an error naming the file, the cause and how many names
// were added before it; running the import again adds the rest.
Result<ImportCount> import_names(Env& env, const std::string& path, bool admin, bool alta, std::size_t lines,
                                 const std::function<void(int)>& meter = {});

struct ImportForm {
  std::string file;  // 64 characters
  bool admin = false;
  bool alta = false;
};

class UserImport;

// The screens of the import.
class ImportPorts {
 public:
  virtual ~ImportPorts() = default;
  // "A_USER3": the form when accepted; its browse button calls USER_BROW and
  // its help button help("Import User Names").
  virtual std::optional<ImportForm> import_form(const ImportForm& form, UserImport& imp) = 0;
  // The file dialog "Select a File" with the filter "*.TXT"; none when cancelled.
  virtual std::optional<std::string> choose_file() = 0;
  // "A_USER4": shows file_name() and lines(); its start button calls USER_IMPO2.
  virtual void import_progress(UserImport& imp) = 0;
  virtual void help(const std::string& topic) = 0;
};

class UserImport {
 public:
  UserImport(Env& env, util::MessageBoxes& boxes, ImportPorts& ports) : env_(env), boxes_(boxes), ports_(ports) {}

  // Asks for the file and the new people's rights, then imports its names.
  Status ADMN_UIMP();
  // The file dialog; the new file name (64 blanks when cancelled).
  std::string USER_BROW();
  void USER_IMPO();  // the import window: its Start button runs USER_IMPO2
  // One run of the import; the meter goes from 0 to 100. What the check of
  // USER.DB repaired is shown in an information box.
  Result<ImportCount> USER_IMPO2(const std::function<void(int)>& meter);

  const std::string& file_name() const { return file_; }
  std::size_t lines() const { return lines_; }
  bool admin() const { return admin_; }
  bool alta() const { return alta_; }
  // What the last run did, for the administrator.
  static std::string summary(const ImportCount& c);

 private:
  bool allowed();

  Env& env_;
  util::MessageBoxes& boxes_;
  ImportPorts& ports_;
  std::string file_;
  bool admin_ = false;
  bool alta_ = false;
  std::size_t lines_ = 0;
};

}  // namespace tavlex::admin
