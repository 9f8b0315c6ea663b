// The user management and import dialogs driven as an administrator would,
// on the offscreen platform, over a real board in a temporary directory.
#include "admin/gui/user_dialogs.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "admin/people.h"
#include "shell/gui/board.h"
#include "shell/gui/board_procedures.h"
#include "shell/gui/listing_model.h"
#include "store/dbcheck.h"
#include "store/settings.h"
#include "store/tables.h"
#include "support/test_env.h"
#include "util/gui/event_pump.h"
#include "util/gui/file_dialog.h"
#include "util/gui/message_boxes.h"
#include "util/gui/resource_library.h"
#include "util/text.h"

using namespace tavlex;
using namespace tavlex::admin;
using namespace tavlex::admin::gui;

namespace {

// Acts on the modal dialog named `name` once it is up (polling, as dialogs
// follow one another).
void when_dialog(const QString& name, std::function<void(QDialog*)> act, int tries = 200) {
  // Polls every 10 ms, up to 200 times, for the active modal widget to be a QDialog with this
  // objectName; each miss arms a fresh single shot with one try fewer.
  QTimer::singleShot(10, [=] {
    // activeModalWidget returns the topmost modal, so a dialog opened from inside another one is
    // matched only once it is on top.
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d || d->objectName() != name) {
      if (tries > 0)
        when_dialog(name, act, tries - 1);
      else
        QFAIL(qPrintable("never shown: " + name));
      return;
    }
    act(d);
    // A QVERIFY that fails inside `act` returns early and can leave the dialog up; rejecting it
    // here lets the modal call under test return instead of hanging.
    if (d->isVisible()) d->reject();
  });
}

// Looks up a control by its numeric id and casts it to QAbstractButton.
QAbstractButton* button(QDialog* d, int id) { return tavlex::gui::control_as<QAbstractButton>(d, id); }

// The fixture sets MUSERADMN, clears MSYSTADMN and MSYSTALTA, creates any missing tables and adds
// two people. It then calls close_all, so each dialog has to open USER.DB for itself.
struct Office : test::TestEnvOf<util::FakeClock, tavlex::gui::QtEventPump, tavlex::gui::QtMessageBoxes> {
  Office() {
    st.user.MUSERADMN = true;
    st.settings.MSYSTADMN = false;
    st.settings.MSYSTALTA = false;
    // qFatal stops the whole run, since none of the tests can mean anything without the tables.
    if (!store::create_missing_tables(env).ok()) qFatal("cannot create the tables");
    if (!store::open_people(env)) qFatal("cannot open USER.DB");
    // Each seeded person gets a key built by person_key; the other fields are empty or false.
    for (const char* name : {"ADAMS", "SMITH"}) add_person(env, {store::person_key(name), "", false, false}, false);
    db.close_all();
  }

  // Opens the people again and collects the trimmed names in the order the walk visits them. If
  // the open fails it returns "cannot open", so any comparison with it fails and shows the cause.
  std::vector<std::string> people() {
    std::vector<std::string> out;
    if (!store::open_people(env)) return {"cannot open"};
    for (db.go_top(); !db.eof(); db.skip(1)) out.push_back(util::trim(db.get_c("USERNAME")));
    db.close_all();
    return out;
  }
};

}  // namespace

class UserDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { tavlex::gui::init_resources(); }

  void theListAddsAndDeletesPeople() {
    Office o;
    int prints = 0;
    // A print callback counts the calls to Print; the parent is null and the last port is left
    // empty.
    QtUserPorts ports(nullptr, [&] { ++prints; }, {});
    UserAdmin admin(o.env, o.boxes, ports);

    bool checked = false;
    when_dialog("A_USER", [&](QDialog* d) {
      auto* list = static_cast<UserListDialog*>(d);
      QTableView* view = list->list();
      QVERIFY(view);
      // The tester lives until the end of the lambda, so each add, edit and delete below is
      // checked against the model rules.
      QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
      QCOMPARE(view->model()->headerData(2, Qt::Horizontal).toString(), QString("Alt-for-All"));
      QCOMPARE(view->columnWidth(0), 210);
      // No header is cut, and there is room for about fifteen rows.
      for (int c = 0; c < 6; ++c)
        QVERIFY(view->horizontalHeader()->sectionSize(c) >= view->horizontalHeader()->sectionSizeHint(c));
      QVERIFY(view->viewport()->height() >= 15 * view->verticalHeader()->defaultSectionSize());
      QCOMPARE(view->model()->rowCount(), 2);

      // Add: the name turns to upper case as it is typed.
      when_dialog("A_USER2", [](QDialog* e) {
        auto* name = tavlex::gui::control_as<QLineEdit>(e, 101);
        QVERIFY(name->text().isEmpty());
        // (Letters beyond ASCII arrive as key events that carry only text.)
        for (const QChar c : QString::fromUtf8("zoë müller")) {
          QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
          QApplication::sendEvent(name, &typed);
        }
        QCOMPARE(name->text(), QString::fromUtf8("ZOË MÜLLER"));
        name->clear();
        // keyClicks covers the ordinary ASCII path.
        QTest::keyClicks(name, "baker");
        QCOMPARE(name->text(), QString("BAKER"));
        // Check box 201 drives column 1: the new row shows "Yes" there.
        tavlex::gui::control_as<QCheckBox>(e, 201)->setChecked(true);
        button(e, 901)->click();
      });
      button(d, 901)->click();
      QCOMPARE(view->model()->rowCount(), 3);
      // The new name sorts between the two seeded ones, so it lands on row 1 and becomes the
      // current row.
      QCOMPARE(view->currentIndex().row(), 1);  // the new person is highlighted
      QCOMPARE(view->model()->index(1, 0).data().toString(), QString("BAKER"));
      QCOMPARE(view->model()->index(1, 1).data().toString(), QString("Yes"));
      // A new person is dated 01/01/80, and the last column shows the count right-aligned in six
      // characters, as "     0".
      QCOMPARE(view->model()->index(1, 3).data().toString(), QString("01/01/80"));
      QCOMPARE(view->model()->index(1, 5).data().toString(), QString("     0"));

      // A duplicate says so and adds nothing; the Add dialog comes back with
      // what was typed.
      when_dialog("A_USER2", [](QDialog* e) {
        tavlex::gui::control_as<QLineEdit>(e, 101)->setText("ADAMS");
        tavlex::gui::control_as<QLineEdit>(e, 102)->setText("K9");
        // The answer and the handler for the returning Add dialog are both set up before OK is
        // clicked, because the duplicate box and the reopened dialog both come up inside that
        // click; 902 then cancels it.
        tavlex::gui::QtMessageBoxes::setNextAnswer(QMessageBox::Ok);
        when_dialog("A_USER2", [](QDialog* again) {
          QCOMPARE(tavlex::gui::control_as<QLineEdit>(again, 101)->text(), QString("ADAMS"));
          QCOMPARE(tavlex::gui::control_as<QLineEdit>(again, 102)->text(), QString("K9"));
          button(again, 902)->click();
        });
        button(e, 901)->click();
      });
      button(d, 901)->click();
      QCOMPARE(tavlex::gui::QtMessageBoxes::lastText(), QString("Duplicate Entry!"));
      QCOMPARE(view->model()->rowCount(), 3);

      // Enter on a person opens Edit for that person.
      view->setCurrentIndex(view->model()->index(0, 0));
      when_dialog("A_USER2", [](QDialog* e) {
        QCOMPARE(tavlex::gui::control_as<QLineEdit>(e, 101)->text(), QString("ADAMS"));
        button(e, 902)->click();
      });
      // Return on the table opens Edit for the current row; cancelling it with 902 leaves the list
      // open.
      QTest::keyClick(view, Qt::Key_Return);
      QVERIFY(d->isVisible());

      // Delete the highlighted last row: the list goes back to its first row.
      view->setCurrentIndex(view->model()->index(2, 0));
      tavlex::gui::QtMessageBoxes::setNextAnswer(QMessageBox::Yes);
      button(d, 903)->click();
      QCOMPARE(tavlex::gui::QtMessageBoxes::lastText(), QString("Delete user SMITH?"));
      QCOMPARE(tavlex::gui::QtMessageBoxes::lastTitle(), QString("Confirm"));
      QCOMPARE(view->model()->rowCount(), 2);
      QCOMPARE(view->currentIndex().row(), 0);

      // 904 is Print on the list and calls the print callback once.
      button(d, 904)->click();
      QCOMPARE(prints, 1);
      checked = true;
      // 906 closes the list, which lets ADMN_USER return.
      button(d, 906)->click();
    });
    QVERIFY(admin.ADMN_USER().ok());
    QVERIFY(checked);
    QVERIFY(!o.db.used());
    // Only the added person and the one seeded person who was not deleted are left; the duplicate
    // and the cancelled edit stored nothing.
    QCOMPARE(o.people(), (std::vector<std::string>{"ADAMS", "BAKER"}));
  }

  // In Edit, 101 is the name, 102 the code and 202 the check box shown in column 2, "Alt-for-All".
  void theEditDialogChangesThePerson() {
    Office o;
    QtUserPorts ports(nullptr, {}, {});
    UserAdmin admin(o.env, o.boxes, ports);
    when_dialog("A_USER", [&](QDialog* d) {
      auto* view = static_cast<UserListDialog*>(d)->list();
      view->setCurrentIndex(view->model()->index(1, 0));
      when_dialog("A_USER2", [](QDialog* e) {
        auto* name = tavlex::gui::control_as<QLineEdit>(e, 101);
        QCOMPARE(name->text(), QString("SMITH"));
        name->setText("smythe");
        tavlex::gui::control_as<QLineEdit>(e, 102)->setText("code");
        tavlex::gui::control_as<QCheckBox>(e, 202)->setChecked(true);
        button(e, 901)->click();
      });
      button(d, 902)->click();
      // The name set in lower case is stored upper-cased, and the person stays on row 1.
      QCOMPARE(view->model()->index(1, 0).data().toString(), QString("SMYTHE"));
      QCOMPARE(view->model()->index(1, 2).data().toString(), QString("Yes"));
      // Cancel changes nothing.
      when_dialog("A_USER2", [](QDialog* e) {
        tavlex::gui::control_as<QLineEdit>(e, 101)->setText("OTHER");
        button(e, 902)->click();
      });
      button(d, 902)->click();
      button(d, 906)->click();
    });
    QVERIFY(admin.ADMN_USER().ok());
    QCOMPARE(o.people(), (std::vector<std::string>{"ADAMS", "SMYTHE"}));
  }

  void theImportRunsFromTheDialogs() {
    Office o;
    const QString path = QString::fromStdString(o.dir.file("Staff.txt"));  // the name's case is kept
    // Three CRLF lines, one of them a name already stored but in another case, give the outcome
    // checked below: 2 added, 1 skipped.
    std::ofstream(path.toStdString(), std::ios::binary) << "jones\r\nadams\r\nBaker\r\n";
    QtImportPorts ports(nullptr, {});
    UserImport imp(o.env, o.boxes, ports);

    QString outcome;
    int meter = -1;
    when_dialog("A_USER3", [&](QDialog* d) {
      auto* file = tavlex::gui::control_as<QLineEdit>(d, 101);
      // The form opens with NAMES.TXT as its default file name.
      QCOMPARE(file->text(), QString("NAMES.TXT"));
      // The file dialog's answer is primed before 904, Browse, is clicked; its title and filter
      // are recorded for the checks that follow.
      tavlex::gui::FileDialog::setNextFileName(path);
      button(d, 904)->click();
      QCOMPARE(tavlex::gui::FileDialog::lastTitle(), QString("Select a File"));
      QCOMPARE(tavlex::gui::FileDialog::lastFilter(), QString("*.TXT"));
      QCOMPARE(file->text(), path);
      // Check box 202 sets the option that imp.alta() reports after the import.
      tavlex::gui::control_as<QCheckBox>(d, 202)->setChecked(true);
      // The progress dialog shows the path and a line count of 3. Clicking 901 runs the import
      // inside the click, which is why the meter and the outcome can be read right after it; 902
      // then closes the dialog.
      when_dialog("A_USER4", [&](QDialog* p) {
        QCOMPARE(tavlex::gui::control_as<QLabel>(p, 101)->text(), path);
        QCOMPARE(tavlex::gui::control_as<QLabel>(p, 102)->text(), QString("3"));
        QVERIFY(p->findChild<QLabel*>("rule")->text().contains("UTF-8"));
        button(p, 901)->click();
        meter = tavlex::gui::control_as<QProgressBar>(p, 201)->value();
        outcome = static_cast<ImportProgressDialog*>(p)->outcome();
        button(p, 902)->click();
      });
      button(d, 901)->click();
    });
    QVERIFY(imp.ADMN_UIMP().ok());
    QCOMPARE(meter, 100);
    QCOMPARE(outcome, QString("2 added, 1 skipped"));
    QCOMPARE(o.people(), (std::vector<std::string>{"ADAMS", "BAKER", "JONES", "SMITH"}));
    QVERIFY(imp.alta());
  }

  // Items 305 and 306 of the board as the program registers them: the listing
  // closes, the dialog runs on USER.DB, the listing comes back with the change.
  void theBoardRunsBothCommands() {
    Office o;
    // MSYSTTIME is set before SYS_INIT; the other values are set after it, so they are the ones in
    // effect when the board is built.
    o.st.settings.MSYSTTIME = "24";
    store::SYS_INIT(o.st);
    o.st.settings.MSYSTUMTR = false;
    o.st.user.MUSERADMN = true;
    o.st.user.MUSERNAME = util::padr("ADAMS", 64);
    shell::StatusIcon icon;
    auto board = std::make_unique<tavlex::gui::Board>(o.env, icon, o.boxes, [] {});
    tavlex::gui::register_board_procedures(*board, o.boxes);
    QVERIFY(board->build(true).ok());
    board->window().resize(1024, 700);
    board->window().show();
    board->listing().INOUTLST(false);
    // The lambda asks the listing's model each time it is called, so it always gives the current
    // count.
    auto rows = [&] { return board->listing_window()->model()->rowCount(); };
    QCOMPARE(rows(), 2);

    bool listed = false;
    when_dialog("A_USER", [&](QDialog* d) {
      listed = static_cast<UserListDialog*>(d)->list()->model()->rowCount() == 2;
      when_dialog("A_USER2", [](QDialog* e) {
        tavlex::gui::control_as<QLineEdit>(e, 101)->setText("CLARK");
        button(e, 901)->click();
      });
      button(d, 901)->click();
      button(d, 906)->click();
    });
    // Command 305 runs the user list; `listed` shows the dialog saw the same two people, and
    // afterwards the listing shows the added third.
    QVERIFY(shell::run_command(board->shell(), 305).ok());
    QVERIFY(listed);
    QCOMPARE(rows(), 3);

    bool asked = false;
    when_dialog("A_USER3", [&](QDialog* d) {
      asked = true;
      button(d, 902)->click();
    });
    // Command 306 opens the import form, which is cancelled with 902, so the listing keeps three
    // rows.
    QVERIFY(shell::run_command(board->shell(), 306).ok());
    QVERIFY(asked);
    QCOMPARE(rows(), 3);
  }

  void aCancelledBrowseLeavesNoFile() {
    Office o;
    QtImportPorts ports(nullptr, {});
    UserImport imp(o.env, o.boxes, ports);
    when_dialog("A_USER3", [&](QDialog* d) {
      // nullopt stands for a cancelled file dialog: the file field is left empty, and OK then
      // brings up a stop box whose answer is primed here.
      tavlex::gui::FileDialog::setNextFileName(std::nullopt);
      button(d, 904)->click();
      QCOMPARE(tavlex::gui::control_as<QLineEdit>(d, 101)->text(), QString());
      tavlex::gui::QtMessageBoxes::setNextAnswer(QMessageBox::Ok);
      button(d, 901)->click();
    });
    QVERIFY(imp.ADMN_UIMP().ok());
    QCOMPARE(tavlex::gui::QtMessageBoxes::lastText(), QString("Import File Not Found!"));
    QCOMPARE(tavlex::gui::QtMessageBoxes::lastTitle(), QString("Stop!"));
  }
};

QTEST_MAIN(UserDialogsTest)
#include "user_dialogs_test.moc"
