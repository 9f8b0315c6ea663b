/*
 * Renders one ProgramHelp two ways: help_text() lays it out in plain columns for "--help", and
 * man_page() writes the same parts as man(7) requests. The roff helpers escape backslashes as \e,
 * set option hyphens as \-, guard lines that begin with a control character and set command words
 * bold or italic; is_placeholder() decides which words are italic.
 */
#include "util/help.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "util/text.h"

namespace tavlex::util {

namespace {

constexpr std::size_t kWideTerm = 12;  // longer terms put their text on the next lines

// Splits on '\n' only; an empty text gives no lines, and a trailing newline adds no empty last
// line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A line break and the blanks after it become one blank.
std::string one_line(const std::string& text) {
  // Leading and trailing blanks are dropped as well: " a\n  b " gives "a b".
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == '\n' || c == ' ' || c == '\t') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Text for a roff text line: backslashes escaped; an option's hyphens (a word
// that begins with '-') set as minus signs, so that they can be copied.
std::string roff_escape(const std::string& s) {
  std::string out;
  bool in_option = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // A hyphen after a letter, digit, '_' or '-' is no word start, so "well-known" keeps its
    // hyphen while "--log-file" becomes "\-\-log\-file"; the option ends at the first character
    // that is not a word character.
    const bool word_start = i == 0 || !(is_word_char(s[i - 1]) || s[i - 1] == '-');
    if (c == '-' && (word_start || in_option)) {
      in_option = true;
      out += "\\-";
      continue;
    }
    if (!is_word_char(c)) in_option = false;
    if (c == '\\')
      out += "\\e";
    else
      out += c;
  }
  return out;
}

// A roff text line: a leading control character is made harmless.
std::string roff_line(const std::string& line) {
  std::string t = ltrim(line);
  // Without \& a line starting with '.' or '\'' would be read as a request.
  if (!t.empty() && (t[0] == '.' || t[0] == '\'')) t = "\\&" + t;
  return t;
}

// Lines of text for the manual; a blank line is `paragraph` (".PP" or ".IP").
std::string roff_text(const std::string& text, const char* paragraph) {
  std::string out;
  for (const std::string& line : lines_of(text)) {
    if (trim(line).empty())
      out += std::string(paragraph) + "\n";
    else
      out += roff_line(roff_escape(line)) + "\n";
  }
  return out;
}

// A command line in the manual: the program's name and the options bold, the
// placeholders italic, the rest as it is.
std::string roff_command(const std::string& command, const std::string& program) {
  const std::string s = one_line(command);
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    // Example: "tavlex DATADIR --port N" becomes "\fBtavlex\fR \fIDATADIR\fR \fB\-\-port\fR
    // \fIN\fR".
    const bool word_start = i == 0 || !(is_word_char(s[i - 1]) || s[i - 1] == '-');
    if (word_start && s[i] == '-') {
      std::size_t j = i;
      while (j < s.size() && (is_word_char(s[j]) || s[j] == '-')) ++j;
      out += "\\fB" + roff_escape(s.substr(i, j - i)) + "\\fR";
      i = j;
      continue;
    }
    if (word_start && is_word_char(s[i])) {
      std::size_t j = i;
      while (j < s.size() && (is_word_char(s[j]) || s[j] == ':')) ++j;
      const std::string w = s.substr(i, j - i);
      if (w == program && i == 0)
        out += "\\fB" + w + "\\fR";
      else if (is_placeholder(w))
        out += "\\fI" + w + "\\fR";
      else
        out += w;
      i = j;
      continue;
    }
    out += s[i] == '\\' ? std::string("\\e") : std::string(1, s[i]);
    ++i;
  }
  return roff_line(out);
}

std::string section_heading(const std::string& title) {
  const std::string t = upper(title);
  // A title with a blank is quoted: "See also" gives .SH "SEE ALSO".
  return t.find(' ') == std::string::npos ? ".SH " + t + "\n" : ".SH \"" + t + "\"\n";
}

}  // namespace

bool is_placeholder(std::string_view w) {
  // Example: "DATADIR", "N" and "HH:MM" qualify; "US" fails only on its length, and "Name" on its
  // lower-case letters.
  if (w.empty() || !std::isupper(static_cast<unsigned char>(w[0]))) return false;
  for (char c : w)
    if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '_' &&
        c != ':')
      return false;
  return w.size() != 2;
}

std::string help_text(const ProgramHelp& help) {
  std::string out;
  for (std::size_t i = 0; i < help.usage.size(); ++i) out += (i == 0 ? "Usage: " : "       ") + help.usage[i] + "\n";
  if (!help.description.empty()) out += "\n" + help.description + "\n";
  for (const HelpSection& sec : help.sections) {
    out += "\n" + sec.title + ":\n";
    if (!sec.text.empty()) out += sec.text + "\n";
    // The column is as wide as the longest one-line term of at most kWideTerm characters; "--help"
    // and "--version" give 9.
    std::size_t width = 0;
    for (const HelpEntry& e : sec.entries)
      if (e.term.size() <= kWideTerm && e.term.find('\n') == std::string::npos) width = std::max(width, e.term.size());
    for (const HelpEntry& e : sec.entries) {
      if (sec.terms_only) {
        out += "  " + e.term + "\n";
        continue;
      }
      const std::vector<std::string> text = lines_of(e.text);
      // A term longer than the column or holding a line break gets its own line, and its text
      // follows indented by 6.
      const bool beside = e.term.size() <= width && e.term.find('\n') == std::string::npos;
      std::size_t first = 0;
      if (beside) {
        out += "  " + padr(e.term, width) + (text.empty() ? "" : "  " + text[0]);
        // rtrim removes the padding left when the entry has no text.
        out = rtrim(out) + "\n";
        first = 1;
      } else {
        out += "  " + e.term + "\n";
      }
      // Later text lines start under the first: two blanks, the term column and a two-blank gap
      // make width + 4.
      const std::string indent(beside ? width + 4 : 6, ' ');
      for (std::size_t k = first; k < text.size(); ++k) out += rtrim(indent + text[k]) + "\n";
    }
  }
  return out;
}

std::string man_page(const ProgramHelp& help, const std::string& source) {
  std::string out = ".TH " + upper(help.name) + " 1 \"\" \"" + source + "\" \"User Commands\"\n";
  out += ".nh\n";  // options and file names are never hyphenated
  out += ".SH NAME\n" + help.name + " \\- " + roff_escape(help.summary) + "\n";
  out += ".SH SYNOPSIS\n";
  for (std::size_t i = 0; i < help.usage.size(); ++i) {
    if (i > 0) out += ".br\n";
    out += roff_command(help.usage[i], help.name) + "\n";
  }
  if (!help.description.empty()) out += ".SH DESCRIPTION\n" + roff_text(help.description, ".PP");
  for (const HelpSection& sec : help.sections) {
    out += section_heading(sec.title);
    if (!sec.text.empty()) out += roff_text(sec.text, ".PP");
    for (const HelpEntry& e : sec.entries) {
      out += ".TP\n";
      // Command terms get per-word fonts; other terms are folded onto one line and set wholly
      // bold.
      out += sec.command_terms ? roff_command(e.term, help.name) + "\n"
                               : "\\fB" + roff_line(roff_escape(one_line(e.term))) + "\\fR\n";
      // Blank lines in an entry's text become .IP, keeping later paragraphs indented under the .TP
      // tag.
      out += roff_text(e.text, ".IP");
    }
  }
  if (!help.see_also.empty()) {
    out += section_heading("See also");
    for (std::size_t i = 0; i < help.see_also.size(); ++i) {
      const std::string& ref = help.see_also[i];
      const auto paren = ref.find('(');
      // Only the name before '(' is bold: "tavlexctl(1)" gives "\fBtavlexctl\fR(1)"; every
      // reference but the last ends with a comma.
      out += "\\fB" + ref.substr(0, paren) + "\\fR" + (paren == std::string::npos ? "" : ref.substr(paren)) +
             (i + 1 < help.see_also.size() ? ",\n" : "\n");
    }
  }
  return out;
}

}  // namespace tavlex::util
