/*
 * Tests QtMessageBoxes in two ways. The static next-answer hook answers a single box without
 * showing it and records that box's text and title. Real boxes are inspected and answered from a
 * zero-delay timer: the timer only fires once the box's own modal loop is running, and at that
 * moment the box is the active modal widget.
 */
#include "util/gui/message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using tavlex::gui::QtMessageBoxes;

class MessageBoxesTest : public QObject {
  Q_OBJECT
 private slots:
  // The hook answers without showing anything, once.
  void nextAnswerIsUsedOnce() {
    QtMessageBoxes boxes;
    // The hook is static, so it answers the next box from any instance, and only that one.
    QtMessageBoxes::setNextAnswer(QMessageBox::Yes);
    QVERIFY(boxes.yes_no("Erase the Activity Log?", "Confirm"));
    QCOMPARE(QtMessageBoxes::lastText(), QString("Erase the Activity Log?"));
    QCOMPARE(QtMessageBoxes::lastTitle(), QString("Confirm"));
    QtMessageBoxes::setNextAnswer(QMessageBox::No);
    QVERIFY(!boxes.yes_no("Delete?"));
    // A yes/no box given no title is titled "Please, select".
    QCOMPARE(QtMessageBoxes::lastTitle(), QString("Please, select"));
  }

  // Shown for real: the stop box has the stop icon, one button, "Stop!".
  void realBoxesHaveTheirIconButtonsAndTitle() {
    struct Seen {
      QMessageBox::Icon icon = QMessageBox::NoIcon;
      int buttons = 0;
      QString title;
    } seen;
    auto inspect_then = [&seen](QMessageBox::StandardButton press) {
      // The zero-delay timer first fires inside the box's modal event loop, which is why
      // activeModalWidget() is the box being tested.
      QTimer::singleShot(0, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failing QVERIFY only returns from the lambda: `seen` keeps its defaults, and the
        // comparisons after the call fail.
        QVERIFY(box);
        seen = {box->icon(), static_cast<int>(box->buttons().size()), box->windowTitle()};
        // Clicking the chosen button ends the modal loop, so stop() or yes_no() returns with that
        // answer.
        box->button(press)->click();
      });
    };
    QtMessageBoxes boxes;
    inspect_then(QMessageBox::Ok);
    boxes.stop("Invalid login!");
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, 1);
    QCOMPARE(seen.title, QString("Stop!"));

    inspect_then(QMessageBox::No);
    QVERIFY(!boxes.yes_no("Delete this user?"));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.buttons, 2);
    QCOMPARE(seen.title, QString("Please, select"));

    inspect_then(QMessageBox::Yes);
    QVERIFY(boxes.yes_no("Delete this user?", "Confirm"));
    QCOMPARE(seen.title, QString("Confirm"));
  }

  // A yes/no box asks before something is erased or deleted: Enter says No.
  // The warning box is the same with the warning icon.
  void enterAnswersNo() {
    QtMessageBoxes boxes;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    for (bool warn : {false, true}) {
      QTimer::singleShot(0, [&icon] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        icon = box->icon();
        // Return presses the box's default button; the false result shows that the default is No,
        // for both kinds of box.
        QTest::keyClick(box, Qt::Key_Return);
      });
      QVERIFY(!(warn ? boxes.warn_yes_no("Delete user JANE SMITH?", "Confirm")
                     : boxes.yes_no("Erase the Activity Log?", "Confirm")));
      QCOMPARE(icon, warn ? QMessageBox::Warning : QMessageBox::Question);
    }
  }
};

QTEST_MAIN(MessageBoxesTest)
#include "message_boxes_test.moc"
