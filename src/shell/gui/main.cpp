// tavlex [DATADIR]: the in-out board.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/about.h"
#include "shell/interim_steps.h"
#include "shell/gui/board.h"
#include "util/gui/event_pump.h"
#include "util/gui/message_boxes.h"
#include "util/gui/resource_library.h"

namespace {

// The usage text goes to standard output for --help and -h, and after the "unknown option" line on
// standard error.
const char* kUsage =
    "Usage: tavlex [DATADIR]\n"
    "       tavlex --help | --version\n"
    "\n"
    "Starts the Tavlex network in-out board on DATADIR, the directory that holds\n"
    "the board's tables (SYST.DB, USER.DB, ACTY.DB, ERRS.DB and their index files).\n"
    "Without DATADIR the tables are kept in the program's own directory.\n"
    "Every workstation of the office runs tavlex on the same DATADIR.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

// Options are checked in argv before the QApplication exists, so --help, -h and --version print
// and exit with 0 without opening a display.
int main(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", tavlex::shell::kProductName, tavlex::shell::kVersionText);
      return 0;
    }
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavlex");
  // With this off, closing a window does not by itself end the event loop; the program's end comes
  // through MAIN.
  QApplication::setQuitOnLastWindowClosed(false);
  tavlex::gui::init_resources();

  // Any argument still starting with "--" here is refused with exit code 2; every other one goes
  // on to MAIN in the order given.
  std::vector<std::string> args;
  const QStringList arguments = QApplication::arguments();
  for (int i = 1; i < arguments.size(); ++i) {
    if (arguments[i].startsWith("--")) {
      std::fprintf(stderr, "tavlex: unknown option %s\n%s", qPrintable(arguments[i]), kUsage);
      return 2;
    }
    args.push_back(arguments[i].toStdString());
  }

  tavlex::ProgramState st;
  tavlex::shell::StatusIcon icon;
  tavlex::gui::QtMessageBoxes boxes;
  tavlex::gui::QtEventPump pump;
  tavlex::shell::InterimSteps steps(st);
  // The frame is handed a callback into the interim steps' close_all_tables, so it can reach the
  // tables without owning them.
  tavlex::gui::QtFrame frame(st, icon, boxes, pump, [&steps] { steps.close_all_tables(); });

  auto ending = tavlex::shell::MAIN(st, QApplication::applicationFilePath().toStdString(), args, steps, frame, icon);
  // Only Ending::Normal gives exit status 0; every other ending gives 1.
  return ending == tavlex::shell::Ending::Normal ? 0 : 1;
}
