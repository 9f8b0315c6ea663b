#include "identity/gui/logon_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "identity/user.h"

using tavlex::identity::gui::LogonDialog;
using tavlex::identity::gui::LogonPrompt;

class LogonDialogTest : public QObject {
  Q_OBJECT

private:
  // Runs `act` on the log-on dialog once it is shown modally.
  static void whenShown(std::function<void(LogonDialog*)> act) {
    QTimer::singleShot(0, [act] {
      auto* d = qobject_cast<LogonDialog*>(QApplication::activeModalWidget());
      QVERIFY(d);
      act(d);
    });
  }

private slots:
  void lettersBecomeUpperCaseAsTyped() {
    LogonDialog d;
    QCOMPARE(d.windowTitle(), QString("Tavlex Logon"));
    QCOMPARE(d.findChild<QLabel*>("userNameLabel")->text(), QString("User Name:"));
    QCOMPARE(d.findChild<QPushButton*>("okButton")->text(), QString("&Ok"));
    auto* edit = d.findChild<QLineEdit*>("userNameEdit");
    QVERIFY(edit);
    QTest::keyClicks(edit, "j.smith 2");
    QCOMPARE(edit->text(), QString("J.SMITH 2"));
    edit->clear();
    QTest::keyClicks(edit, QString(70, 'a'));
    QCOMPARE(edit->text(), QString(64, 'A'));
  }

  void okSignsOnTheTypedName() {
    LogonPrompt prompt;
    whenShown([](LogonDialog* d) {
      QTest::keyClicks(d->findChild<QLineEdit*>("userNameEdit"), "jsmith");
      QTest::mouseClick(d->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    });
    std::string slot;
    QVERIFY(tavlex::identity::LOGON_USER(prompt, slot));
    QCOMPARE(QString::fromStdString(slot).trimmed(), QString("JSMITH"));
    QCOMPARE(slot.size(), std::size_t(64));
  }

  void escapeOrBlankIsNoName() {
    LogonPrompt prompt;
    std::string slot;
    whenShown([](LogonDialog* d) {
      QTest::keyClicks(d->findChild<QLineEdit*>("userNameEdit"), "jsmith");
      QTest::keyClick(d, Qt::Key_Escape);
    });
    QVERIFY(!tavlex::identity::LOGON_USER(prompt, slot));

    whenShown([](LogonDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("okButton"), Qt::LeftButton); });
    QVERIFY(!tavlex::identity::LOGON_USER(prompt, slot));
  }
};

QTEST_MAIN(LogonDialogTest)
#include "logon_dialog_test.moc"
