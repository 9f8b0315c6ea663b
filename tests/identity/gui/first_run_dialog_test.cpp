/*
 * Qt tests of the first-run dialog that asks where the data lives. One test drives its widgets
 * directly and reads choice(). The other runs FirstRunPrompt through find_data_dir and acts on the
 * dialog from a zero-delay timer, because the prompt shows it modally and the call blocks until it
 * closes. Widgets are found by their object names.
 */
#include "identity/gui/first_run_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "support/board.h"

using tavlex::identity::DataDirChoice;
using tavlex::identity::gui::FirstRunDialog;
using tavlex::identity::gui::FirstRunPrompt;

class FirstRunDialogTest : public QObject {
  Q_OBJECT

 private:
  // The timer fires only once the event loop runs, which is inside the modal dialog's loop, where
  // activeModalWidget is the dialog; so it must be set up before the call that shows it.
  static void whenShown(std::function<void(FirstRunDialog*)> act) {
    QTimer::singleShot(0, [act] {
      auto* d = qobject_cast<FirstRunDialog*>(QApplication::activeModalWidget());
      QVERIFY(d);
      act(d);
    });
  }
  template <class T>
  static T* child(QWidget* d, const char* name) {
    T* w = d->findChild<T*>(name);
    if (!w) qFatal("no %s", name);
    return w;
  }
  static QPushButton* ok(QWidget* d) { return child<QDialogButtonBox>(d, "buttons")->button(QDialogButtonBox::Ok); }

 private slots:
  void eachOptionGivesItsChoiceAndOkWaitsForWhatItNeeds() {
    FirstRunDialog d("/home/anna/.local/share/tavlex/data");
    QVERIFY(child<QLabel>(&d, "explanation")->text().contains("every workstation"));
    QCOMPARE(child<QLabel>(&d, "personalPath")->text(), QString("/home/anna/.local/share/tavlex/data"));

    // An existing folder: typed, or picked with "Browse...".
    QVERIFY(child<QRadioButton>(&d, "existingRadio")->isChecked());
    QVERIFY(!ok(&d)->isEnabled());
    // Scripts the answer of the Browse folder picker, so no real picker opens.
    FirstRunDialog::setNextDirectory(QString("/srv/office"));
    QTest::mouseClick(child<QPushButton>(&d, "existingBrowse"), Qt::LeftButton);
    QVERIFY(ok(&d)->isEnabled());
    QCOMPARE(d.choice().kind, DataDirChoice::Kind::Existing);
    QCOMPARE(QString::fromStdString(d.choice().path), QString("/srv/office"));
    FirstRunDialog::setNextDirectory(std::nullopt);  // cancelled: the field keeps its text
    QTest::mouseClick(child<QPushButton>(&d, "existingBrowse"), Qt::LeftButton);
    QCOMPARE(QString::fromStdString(d.choice().path), QString("/srv/office"));

    // A new folder in a chosen place; only its fields are open.
    child<QRadioButton>(&d, "newRadio")->click();
    QVERIFY(!child<QLineEdit>(&d, "existingEdit")->isEnabled());
    QVERIFY(child<QLineEdit>(&d, "newNameEdit")->isEnabled());
    child<QLineEdit>(&d, "newParentEdit")->setText("/srv/shared");
    // Only the parent was typed, yet the path ends in Tavlex, so the name field starts with that
    // text.
    QCOMPARE(QString::fromStdString(d.choice().path), QString("/srv/shared/Tavlex"));
    QCOMPARE(d.choice().kind, DataDirChoice::Kind::New);
    // An empty folder name disables OK again.
    child<QLineEdit>(&d, "newNameEdit")->clear();
    QVERIFY(!ok(&d)->isEnabled());

    child<QRadioButton>(&d, "personalRadio")->click();
    // The personal choice needs nothing typed, so OK is enabled at once.
    QVERIFY(ok(&d)->isEnabled());
    QCOMPARE(d.choice().kind, DataDirChoice::Kind::Personal);
    QCOMPARE(QString::fromStdString(d.choice().path), QString("/home/anna/.local/share/tavlex/data"));
  }

  void thePromptMakesAndKeepsTheChoiceOrEndsOnCancel() {
    QTemporaryDir tmp;
    tavlex::identity::DataDirPlaces places{
        tmp.filePath("home/KESTRIN.INI").toStdString(), {}, tmp.filePath("personal").toStdString()};
    tavlex::test::FakeMessageBoxes boxes;
    FirstRunPrompt prompt;
    whenShown([&](FirstRunDialog* d) {
      child<QRadioButton>(d, "newRadio")->click();
      child<QLineEdit>(d, "newParentEdit")->setText(tmp.path());
      QTest::mouseClick(ok(d), Qt::LeftButton);
    });
    // find_data_dir makes tmp/Tavlex from the New choice before returning it.
    auto dir = tavlex::identity::find_data_dir(places, prompt, boxes);
    QVERIFY(dir.ok());
    QCOMPARE(QString::fromStdString(*dir), tmp.filePath("Tavlex"));
    QVERIFY(QDir(tmp.filePath("Tavlex")).exists());

    // A fresh ini path holds no kept choice, so the second call shows the dialog again, and Escape
    // ends it as Cancelled.
    places.ini_path = tmp.filePath("other/KESTRIN.INI").toStdString();
    whenShown([](FirstRunDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    dir = tavlex::identity::find_data_dir(places, prompt, boxes);
    QVERIFY(!dir.ok());
    QCOMPARE(dir.error().code, tavlex::ErrorCode::Cancelled);
  }
};

QTEST_MAIN(FirstRunDialogTest)
#include "first_run_dialog_test.moc"
