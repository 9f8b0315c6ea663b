// tavlexctl: the board's command-line tool.
// Usage: tavlexctl DATADIR VERB [options]; tavlexctl --help.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"

int main(int argc, char* argv[]) { return tavlex::ctl::run(argc, argv); }
