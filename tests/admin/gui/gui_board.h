// A fresh board in a temporary directory for the administration's Qt tests
// (with the helpers that act inside a modal dialog).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "store/dbcheck.h"
#include "store/session.h"
#include "store/tables.h"
#include "support/gui/dialogs.h"
#include "support/test_env.h"
#include "util/text.h"

namespace tavlex::test {

struct GuiBoard : TestEnvOf<util::FakeClock, util::NullEventPump> {
  GuiBoard() {
    st.user.MUSERNAME = util::padr("JANE SMITH", 64);
    st.user.MUSERADMN = true;
    if (!store::create_missing_tables(env).ok()) qFatal("cannot create the tables");
  }
  // The entries of a log in record order, "USERNAME|text".
  QStringList log(const char* file) {
    store::Session s;
    QStringList out;
    if (!s.use(st.data_file(file), "L")) return {"cannot open"};
    const bool acty = std::string(file) == store::kActyFile;
    for (s.go_top(); !s.eof(); s.skip())
      out << QString::fromStdString(util::trim(s.get_c("USERNAME")) + "|" +
                                    util::trim(s.get_c(acty ? "ACTYNAME" : "ERRSNAME")));
    return out;
  }
  std::string syst(const char* field) {
    store::Session s;
    if (!s.use(st.data_file(store::kSystFile), "S")) return "cannot open";
    s.go_top();
    return util::trim(s.get_c(field));
  }
};

}  // namespace tavlex::test
