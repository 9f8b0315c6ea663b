// The database check dialog built in code and the VERSION dialog of the data
// upgrade, driven through their ports as the start-up does.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "store/gui/database_check_dialog.h"
#include "store/gui/version_dialog.h"
#include "util/gui/resource_library.h"

using namespace tavlex;
using namespace tavlex::gui;

namespace {

// Runs `act` on the modal dialog once it is shown.
template <class Act>
void when_shown(Act act) {
  // The zero-delay single shot waits behind the call that follows, so act runs only once the
  // dialog's modal loop is spinning. A failing QVERIFY returns from this lambda only: the test is
  // marked failed but goes on.
  QTimer::singleShot(0, [act] {
    QWidget* w = QApplication::activeModalWidget();
    QVERIFY(w);
    act(w);
  });
}

}  // namespace

class StoreDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { init_resources(); }

  void checkDialogShowsOneLinePerRowAndTheButtonsBelow() {
    const std::vector<std::string> lines = {"SYST.DB Database Not Found.", "USER.DB Database Not Found."};
    DatabaseCheckWindow w(lines);
    QCOMPARE(w.windowTitle(), QString("Tavlex Database Check"));
    auto* first = w.findChild<QLabel*>("line1");
    auto* second = w.findChild<QLabel*>("line2");
    QVERIFY(first && second);
    QCOMPARE(first->text(), QString("SYST.DB Database Not Found."));
    QCOMPARE(second->text(), QString("USER.DB Database Not Found."));
    // One label is made for each input line, so two lines give line1 and line2 but no line3.
    QVERIFY(!w.findChild<QLabel*>("line3"));
    // The gap between the two labels counts as one row. The first label sits one row down and the
    // buttons seven rows down, so a row of 20 would put the buttons at y 140.
    const int row = second->y() - first->y();
    QVERIFY(row > 0);
    QCOMPARE(first->y(), row);  // row 1
    QCOMPARE(second->x(), first->x());
    auto* create = w.findChild<QPushButton*>("create");
    auto* quit = w.findChild<QPushButton*>("quit");
    QVERIFY(create && quit);
    QCOMPARE(create->text(), QString("&Create"));
    QCOMPARE(quit->text(), QString("&Quit"));
    QCOMPARE(create->y(), 7 * row);
    QCOMPARE(quit->y(), 7 * row);
    QCOMPARE(create->x(), first->x());
    QVERIFY(quit->x() > create->geometry().right());
    QVERIFY(create->width() >= 48 && create->height() >= 14);
  }

  // Only "&Create" says create; "&Quit", Esc and the close box say quit.
  void checkDialogAnswers_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("create");
    QTest::newRow("create") << "create" << true;
    QTest::newRow("quit") << "quit" << false;
    QTest::newRow("escape") << "escape" << false;
    QTest::newRow("close box") << "close" << false;
  }
  void checkDialogAnswers() {
    QFETCH(QString, how);
    QFETCH(bool, create);
    // The answer is queued before ask_create, because ask_create blocks in the modal loop until
    // the dialog closes.
    when_shown([how](QWidget* w) {
      QCOMPARE(w->windowTitle(), QString("Tavlex Database Check"));
      if (how == "escape")
        QTest::keyClick(w, Qt::Key_Escape);
      else if (how == "close")
        w->close();
      else
        w->findChild<QPushButton*>(how)->click();
    });
    QtDatabaseCheckDialog port;
    // Only the create row expects true; every other way out must give false.
    QCOMPARE(port.ask_create({"USER.DB Database Not Found."}), create);
  }

  // 901 runs the conversion while the dialog is open, with both buttons
  // disabled; the meters show what the conversion sets; closing is refused
  // meanwhile.
  void convertRunsWhileTheDialogIsOpen() {
    bool ran = false;
    // Pressing 901 makes run call the conversion while the window is still modal, which the
    // callback checks.
    when_shown([](QWidget* w) { control_as<QAbstractButton>(w, 901)->click(); });
    QtVersionDialog port;
    const bool converted = port.run([&](store::VersionMeters& meters) {
      ran = true;
      auto* w = qobject_cast<VersionWindow*>(QApplication::activeModalWidget());
      QVERIFY(w && w->isVisible());
      QCOMPARE(w->objectName(), QString("VERSION"));
      meters.disable_buttons();
      QVERIFY(!w->control(901)->isEnabled());
      QVERIFY(!w->control(902)->isEnabled());
      // Meter 102 gets 66 and the others get 100, so the reads below can tell the meters apart.
      for (int id = 101; id <= 104; ++id) meters.set_meter(id, id == 102 ? 66 : 100);
      QCOMPARE(w->control_as<QProgressBar>(101)->value(), 100);
      QCOMPARE(w->control_as<QProgressBar>(102)->value(), 66);
      // A close request and Escape are both tried during the conversion, and the window must stay
      // visible through both.
      w->close();
      QTest::keyClick(w, Qt::Key_Escape);
      QVERIFY(w->isVisible());
    });
    QVERIFY(ran);
    QVERIFY(converted);
    // Once run has returned after converting, the dialog is closed and no modal widget is left.
    QVERIFY(!QApplication::activeModalWidget());
  }

  void quitOrClosingDoesNotConvert_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("902") << "902";
    QTest::newRow("escape") << "escape";
    QTest::newRow("close box") << "close";
  }
  void quitOrClosingDoesNotConvert() {
    QFETCH(QString, how);
    // Each row leaves the dialog a different way, and none of these ways may start the conversion.
    when_shown([how](QWidget* w) {
      if (how == "902")
        control_as<QAbstractButton>(w, 902)->click();
      else if (how == "escape")
        QTest::keyClick(w, Qt::Key_Escape);
      else
        w->close();
    });
    bool ran = false;
    QtVersionDialog port;
    QVERIFY(!port.run([&](store::VersionMeters&) { ran = true; }));
    QVERIFY(!ran);
  }
};

// QTEST_MAIN creates the QApplication that the dialogs need and runs each private slot. The moc
// include supplies the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(StoreDialogsTest)
#include "store_dialogs_test.moc"
