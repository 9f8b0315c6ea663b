// The print command end to end: the dialogs driven on screen, the report
// written from USER.DB, the activity log written, the listing's row kept.
#include "reports/gui/print_command.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "store/tables.h"
#include "support/gui/dialogs.h"
#include "support/test_env.h"
#include "util/text.h"

using namespace tavlex;
using namespace tavlex::store;

namespace {

using test::click;

}  // namespace

class PrintCommandTest : public QObject {
  Q_OBJECT
 private slots:
  // Builds every board table, fills USER.DB out of name order, and puts the cursor on BAKER. The
  // dialogs are answered from timers, because print_report blocks in their modal loops.
  void toFileFromTheListing() {
    test::TestEnvOf<util::FakeClock, util::NullEventPump> board;
    ProgramState& st = board.st;
    Session& db = board.db;
    st.user.MUSERNAME = util::padr("ADAMS", 64);
    st.MSHOW = util::build_slot_table("12");
    // Each table is opened exclusive only to build its indexes, then closed so it can be opened
    // again below.
    for (const TableDef& t : board_tables()) {
      QVERIFY(Session::create_table(st.data_file(t.file), t.fields()).ok());
      QVERIFY(db.use(st.data_file(t.file), t.alias, OpenMode::Exclusive));
      for (const IndexDef& i : t.indexes) QVERIFY(db.index_on(i.key, st.data_file(i.file)).ok());
      db.close();
    }
    // The listing: USER.DB in work area 1, by name, on the second person.
    db.select(1);
    QVERIFY(db.use(st.data_file(kUserFile), kUserAlias));
    QVERIFY(db.ord_list_add(st.data_file(kUserN1File)).ok());
    QVERIFY(db.ord_list_add(st.data_file(kUserN2File)).ok());
    for (const char* name : {"CROSS", "ADAMS", "BAKER"}) {
      QVERIFY(db.append_blank());
      QVERIFY(write_user_defaults(db).ok());
      QVERIFY(db.put_c("USERNAME", name).ok());
      QVERIFY(db.put_c("USERSTAT", "I").ok());
      db.unlock();
    }
    // Seek goes through the first order, by name. BAKER's record number is kept to check the
    // report restores the cursor.
    QVERIFY(db.seek("BAKER"));
    const auto baker = db.recno();

    const QString out = QString::fromStdString(board.dir.file("LISTING.TXT"));
    bool filled = false;
    // A zero timer fires once the first modal dialog runs. The nested one fires after the next
    // dialog opens.
    QTimer::singleShot(0, [&] {
      click(QApplication::activeModalWidget(), 902);  // PRINT1: to a file
      QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d->objectName() != "PRINT3") {
          // Any other dialog is rejected so the command ends instead of hanging, and filled stays
          // false to fail the test.
          if (d) d->reject();
          return;
        }
        d->findChild<QLineEdit*>("id103")->setText(out);
        filled = true;
        click(d, 901);
      });
    });
    test::FakeMessageBoxes& boxes = board.boxes;
    reports::gui::print_report(board.env, reports::Kind::Tvlx, boxes);

    QVERIFY(filled);
    QVERIFY(boxes.stops.empty());
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // People were appended as CROSS, ADAMS, BAKER, yet the file lists them by name.
    QVERIFY(text.contains("\r\nADAMS"));
    QVERIFY(text.indexOf("\r\nADAMS") < text.indexOf("\r\nBAKER"));
    QVERIFY(text.indexOf("\r\nBAKER") < text.indexOf("\r\nCROSS"));
    // The report must leave the listing as it found it: work area 1, the same record, the first
    // order.
    QCOMPARE(db.selected(), 1);
    QCOMPARE(db.recno(), baker);
    QCOMPARE(db.index_ord(), 1);

    // A fresh session sees the logged activity. Its first record carries the user name set in
    // st.user.
    Session reader;
    QVERIFY(reader.use(st.data_file(kActyFile), "A"));
    reader.go_top();
    QCOMPARE(QString::fromStdString(util::trim(reader.get_c("ACTYNAME"))),
             QStringLiteral("Printed to File In-Out Listing"));
    QCOMPARE(QString::fromStdString(util::trim(reader.get_c("USERNAME"))), QStringLiteral("ADAMS"));
  }
};

QTEST_MAIN(PrintCommandTest)
#include "print_command_test.moc"
