// A program's description, written once: what its "--help" prints and what
// its manual page says are both made from it, so the two cannot drift apart.
//
// Texts keep the line breaks "--help" shows; the manual page fills them into
// paragraphs (a blank line starts a new one).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavlex::util {

struct HelpEntry {
  std::string term;  // "--version", "tavlexctl DATADIR init", "TAVLEX_WINDIR"
  std::string text;
};

struct HelpSection {
  std::string title;  // "Options" ("--help" shows it so; the manual in capitals)
  std::string text;   // a paragraph before the entries; may be empty
  std::vector<HelpEntry> entries;
  // The entries' terms are command lines: the manual sets options in bold and
  // upper-case placeholders in italics. Otherwise the whole term is bold.
  bool command_terms = false;
  // "--help" lists the terms alone (each has its own help); the manual gives all.
  bool terms_only = false;
};

struct ProgramHelp {
  std::string name;                // "tavlex"
  std::string summary;             // the manual's one-line description
  std::vector<std::string> usage;  // synopsis lines, without "Usage: "
  std::string description;
  std::vector<HelpSection> sections;
  std::vector<std::string> see_also;  // "tavlexctl(1)"
};

// Whether a word of a command line is an upper-case placeholder (DATADIR,
// NAME, HH:MM, N) rather than a value typed as it stands; two capitals alone
// are a value ("US", "GE").
bool is_placeholder(std::string_view word);

// What "--help" prints: the usage lines, the description and each section.
std::string help_text(const ProgramHelp& help);

// The manual page in section 1, in the man(7) macros. `source` names the
// package and version ("Tavlex 1.30").
std::string man_page(const ProgramHelp& help, const std::string& source);

}  // namespace tavlex::util
