// Identifying the signed-on person: the four sources of the name (the network
// shell, VINES, the workstation's "KESTRIN.INI" and the log-on dialog),
// finding or making the person's record in USER.DB, loading the person's
// variables, recording the sign-on, and writing the display preferences back
// at exit.
#pragma once

#include <string>

#include "identity/logon.h"
#include "netware/shell.h"
#include "store/env.h"
#include "store/people.h"
#include "util/ports.h"
#include "util/result.h"

namespace tavlex::identity {

inline constexpr std::size_t kNameWidth = store::kNameWidth;

// Where the sources of the name are found on this workstation.
struct Sources {
  netware::Shell& shell;
  std::string ini_path;        // "KESTRIN.INI"; empty when the workstation has none
  LogonPort* logon = nullptr;  // none: no dialog (the tools)
};

// Each source sets the found-name slot (blanks first) and answers true when
// the slot holds a usable name.
bool NWARE_USER(const ProgramState& st, netware::Shell& shell, std::string& slot);
bool VINES_USER(std::string& slot);
// Reads "DataPath" and "UserName" of section "TAVLEX", writing each value back
// to its key (so both keys exist afterwards) unless `write_back` is false. A
// data path switches MDATAPATH. A missing file answers false and is not made.
bool INIFI_USER(ProgramState& st, const std::string& ini_path, std::string& slot, bool write_back = true);
// The log-on dialog: asks for the name when no other source gave one.
bool LOGON_USER(LogonPort& logon, std::string& slot);

// Finds the person, makes sure the person has a record, loads the person's
// variables and records the sign-on. Where USER.DB can only be read
// (st.read_only is set), a person without a record signs on without one,
// with no rights, and nothing is recorded. Returns "OK"; on any failure it has shown
// its stop box and returns the error, and the program ends. USER.DB is opened
// in the current work area and all tables are closed on return.
Result<std::string> GET_USER(Env& env, Sources& sources, util::MessageBoxes& boxes);

// Keeps the name as "UserName" of section "TAVLEX" in the workstation's
// initialisation file, making the file (and its folder) when missing.
Status remember_user_name(const std::string& ini_path, const std::string& name);

// Writes the person's sort order, font, colours and column widths back to the
// person's record. A record that is gone or stays locked is left alone; only a
// USER.DB that cannot be opened is an error (after its stop box).
Status BYE_USER(Env& env, util::MessageBoxes& boxes);

// Loads the person's variables from the current record of USER.DB, taking the
// default for each empty field.
void load_person(Env& env);

// Who is calling, found as at start-up but without the dialog and without
// touching the initialisation file or the data directory: the name upper
// case, trimmed, at most 64 characters; or the "Invalid login!" failure.
Result<std::string> identify_caller(const ProgramState& st, netware::Shell& shell, const std::string& ini_path);

}  // namespace tavlex::identity
