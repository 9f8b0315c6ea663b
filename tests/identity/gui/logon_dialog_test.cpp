/*
 * Qt tests of the log-on dialog and of LOGON_USER through LogonPrompt. They check the texts,
 * upper-casing and a 64-character limit while typing, and how OK, Cancel, Escape, closing, a blank
 * name and the remember box come back through the prompt. The dialog is driven from a zero-delay
 * timer because LOGON_USER shows it modally.
 */
#include "identity/gui/logon_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "identity/user.h"
#include "util/text.h"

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
    // Letters become upper case; the dot, space and digit are left as typed.
    QTest::keyClicks(edit, "j.smith 2");
    QCOMPARE(edit->text(), QString("J.SMITH 2"));
    edit->clear();
    // Seventy letters are typed but only 64 are kept.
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
    // The slot holds the name padded to 64 characters, so it must be trimmed before comparing.
    QCOMPARE(slot.size(), std::size_t(64));
  }

  // Cancel, Escape and the close box are the person's choice not to sign on
  // (the program ends without a message); a blank name is no name.
  void cancelEscapeOrBlankIsNoName() {
    LogonPrompt prompt;
    std::string slot;
    // All three ways of leaving count as cancelled.
    for (const char* how : {"cancel", "escape", "close"}) {
      whenShown([how](LogonDialog* d) {
        QTest::keyClicks(d->findChild<QLineEdit*>("userNameEdit"), "jsmith");
        if (QString(how) == "cancel")
          QTest::mouseClick(d->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        else if (QString(how) == "escape")
          QTest::keyClick(d, Qt::Key_Escape);
        else
          d->close();
      });
      QVERIFY(!tavlex::identity::LOGON_USER(prompt, slot));
      QVERIFY2(prompt.cancelled(), how);
    }

    // OK with an empty field gives no name but is not a cancel, so the caller can tell a blank
    // name from a refusal.
    whenShown([](LogonDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("okButton"), Qt::LeftButton); });
    QVERIFY(!tavlex::identity::LOGON_USER(prompt, slot));
    QVERIFY(!prompt.cancelled());
  }

  void explainsAndOffersToRememberTheName() {
    LogonPrompt prompt;
    whenShown([](LogonDialog* d) {
      QVERIFY(d->findChild<QLabel*>("intro")->text().contains("Type your name"));
      auto* remember = d->findChild<QCheckBox*>("rememberName");
      QVERIFY(remember && remember->isVisible() && !remember->isChecked());
      auto* edit = d->findChild<QLineEdit*>("userNameEdit");
      QTest::keyClicks(edit, "zo");
      // A key event that carries only text and no key code, the way a composed character arrives,
      // shows that upper-casing also covers letters outside ASCII.
      QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("ë"));
      QApplication::sendEvent(edit, &typed);
      QCOMPARE(d->userName(), QString("ZOË"));
      remember->setChecked(true);
      // Return accepts the dialog just as OK does.
      QTest::keyClick(d->findChild<QLineEdit*>("userNameEdit"), Qt::Key_Return);
    });
    std::string slot;
    QVERIFY(tavlex::identity::LOGON_USER(prompt, slot));
    QCOMPARE(QString::fromStdString(tavlex::util::trim(slot)), QString("ZOË"));
    QVERIFY(prompt.remember());
  }
};

QTEST_MAIN(LogonDialogTest)
#include "logon_dialog_test.moc"
