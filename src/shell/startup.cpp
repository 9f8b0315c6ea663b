/*
 * Sets the program and data directories, then runs the start-up chain, the event loop and the
 * closing step in a fixed order. A failing check ends MAIN at once with StartupEnded, and the
 * closing step is skipped. Once the window has run, the tables are closed and BYE_USER runs,
 * whether or not the window could be built.
 */
#include "shell/startup.h"

#include "util/text.h"

namespace tavlex::shell {

void set_paths(ProgramState& st, const std::string& program_file, const std::vector<std::string>& args) {
  std::string program = util::trim(program_file);
  // Only '/' separates: "/opt/tavlex/bin/tavlex" gives "/opt/tavlex/bin", "/tavlex" gives "/", and
  // a bare "tavlex" gives ".".
  auto cut = program.find_last_of('/');
  if (cut == std::string::npos) {
    st.MMAINPATH = ".";
  } else {
    st.MMAINPATH = cut == 0 ? "/" : program.substr(0, cut);
  }
  st.MDATAPATH = args.empty() ? std::string() : util::trim(args.front());
}

Ending MAIN(ProgramState& st, const std::string& program_file, const std::vector<std::string>& args,
            StartupSteps& steps, MainFrame& frame, StatusIcon& icon) {
  set_paths(st, program_file, args);
  // find_data_dir is asked only when no directory came on the command line.
  if (st.MDATAPATH.empty() && !steps.find_data_dir()) return Ending::StartupEnded;
  steps.N_READY();
  steps.prepare_engine();
  // The resources and the help pages are compiled into the program; the
  // neutral icon stands in until the person's status is known.

  if (!steps.DBF_CHEK()) return Ending::StartupEnded;
  if (!steps.NTX_CHEK()) return Ending::StartupEnded;
  if (!steps.VER_CHEK()) return Ending::StartupEnded;
  if (!steps.SYS_CHEK()) return Ending::StartupEnded;
  steps.SYS_INIT();
  if (!steps.GET_USER()) return Ending::StartupEnded;

  steps.INOUTINI();
  icon.update(st.shell.CMYSTAT);

  const Status ran = frame.run(status_icon_name(st.shell.CMYSTAT).has_value());

  steps.close_all_tables();
  steps.BYE_USER();
  return ran ? Ending::Normal : Ending::WindowFailed;
}

}  // namespace tavlex::shell
