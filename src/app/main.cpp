// tavlex [DATADIR]: the in-out board.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "identity/gui/first_run_dialog.h"
#include "identity/gui/logon_dialog.h"
#include "identity/profile.h"
#include "identity/user.h"
#include "netware/shell.h"
#include "netware/transports.h"
#include "shell/about.h"
#include "shell/board_steps.h"
#include "shell/gui/board.h"
#include "shell/gui/wall_window.h"
#include "shell/store_steps.h"
#include "shell/usage.h"
#include "store/gui/database_check_dialog.h"
#include "store/gui/version_dialog.h"
#include "store/session.h"
#include "util/clock.h"
#include "util/gui/event_pump.h"
#include "util/gui/message_boxes.h"
#include "util/gui/resource_library.h"

int main(int argc, char* argv[]) {
  // This first pass runs before QApplication exists, so --help and --version work without a
  // display. Whichever of them comes first in argv decides.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(tavlex::util::help_text(tavlex::shell::board_help()).c_str(), stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", tavlex::shell::kProductName, tavlex::shell::kVersionText);
      return 0;
    }
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavlex");
  QApplication::setDesktopFileName("org.tavlex.Tavlex");
  // Closing the last window does not quit; the program ends when shell::MAIN returns.
  QApplication::setQuitOnLastWindowClosed(false);
  tavlex::gui::init_resources();

  std::vector<std::string> args;
  bool wall = false;
  const QStringList arguments = QApplication::arguments();
  // "--wall" chooses the wall window. Any other "--" option prints the help to stderr and exits
  // with 2. Every other argument is passed on in order.
  for (int i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--wall") {
      wall = true;
      continue;
    }
    if (arguments[i].startsWith("--")) {
      std::fprintf(stderr, "tavlex: unknown option %s\n%s", qPrintable(arguments[i]),
                   tavlex::util::help_text(tavlex::shell::board_help()).c_str());
      return 2;
    }
    args.push_back(arguments[i].toStdString());
  }
  // The wall window uses none of the objects built below.
  if (wall) return tavlex::gui::run_wall(args);

  using namespace tavlex;
  ProgramState st;
  shell::StatusIcon icon;
  gui::QtMessageBoxes boxes;
  gui::QtEventPump pump;
  store::Session db;
  util::SystemClock clock;
  // Env holds references to st, db, clock and pump, which stay alive until main returns.
  Env env{st, db, clock, pump};

  auto transport = netware::default_transport();
  netware::Shell net(*transport);
  identity::gui::LogonPrompt logon;
  // Log-on identification is given the network shell, the workstation's KESTRIN.INI and the log-on
  // dialog as its sources.
  identity::Sources sources{net, identity::kestrin_ini_path(), &logon};
  identity::gui::FirstRunPrompt first_run_prompt;
  const shell::FirstRun first_run{identity::default_places(), first_run_prompt};
  shell::BoardSteps board_steps(env, net, sources, boxes, &first_run);
  gui::QtDatabaseCheckDialog check_dialog;
  gui::QtVersionDialog version_dialog;
  shell::StoreSteps steps(board_steps, env, check_dialog, version_dialog, boxes);

  // When the frame closes, every open table is closed through the store steps.
  gui::QtFrame frame(env, icon, boxes, [&steps] { steps.close_all_tables(); });

  auto ending = shell::MAIN(st, QApplication::applicationFilePath().toStdString(), args, steps, frame, icon);
  // A normal ending gives exit code 0; any other ending gives 1.
  return ending == shell::Ending::Normal ? 0 : 1;
}
