// The resource library: every dialog the procedures name loads and carries
// its controls' identifiers; every picture, icon and pointer is there.
#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include "util/gui/resource_dialog.h"
#include "util/gui/resource_library.h"

using namespace tavlex::gui;

class ResourcesTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { init_resources(); }

  void everyDialogLoadsWithItsControlIdentifiers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("ids");
    // Each row is named after the dialog it loads.
    auto row = [](const char* name, QList<int> ids) { QTest::newRow(name) << QString(name) << ids; };
    // Both ends are included: range(901, 903) gives 901, 902 and 903.
    auto range = [](int from, int to) {
      QList<int> r;
      for (int i = from; i <= to; ++i) r << i;
      return r;
    };
    row("UPDATE", {101});
    row("INOUTFND", {101, 901, 902, 903});
    row("INOUTABT", {101, 201, 206, 207, 208, 901});
    row("USERSET", range(101, 105) + range(201, 203) + range(901, 903));
    row("INOUTALT", {101, 901, 902, 903});
    // The explicit QList is needed, because a bare brace list cannot be the left operand of +.
    row("INOUTUSR", QList<int>{101, 102, 201, 202, 301, 302} + range(901, 905));
    row("INOUTMAN", QList<int>{101, 102, 201, 202, 301, 302} + range(901, 905));
    row("VERSION", range(101, 104) + range(901, 902));
    row("A_USER", QList<int>{101} + range(901, 906));
    row("A_USER2", {101, 102, 201, 202, 901, 902});
    row("A_USER3", {101, 201, 202, 901, 902, 903, 904});
    row("A_USER4", {101, 102, 201, 901, 902});
    row("A_SYST", range(101, 106) + QList<int>{201, 202, 301, 302} + range(901, 903));
    row("A_TVLX", range(101, 103) + QList<int>{201, 202} + range(901, 903));
    row("A_ACTY", QList<int>{101} + range(901, 904));
    row("A_ERRS", QList<int>{101} + range(901, 904));
    row("A_INDX1", {901, 902});
    row("A_INDX2", range(101, 104));
    row("A_SUMM", range(101, 104) + range(201, 204) + range(901, 902));
    row("PRINT1", range(901, 904));
    // PRINT2 and PRINT3 share these controls; PRINT3 adds control 103.
    QList<int> print =
        QList<int>{101, 102} + range(201, 205) + range(301, 305) + range(401, 405) + range(801, 803) + range(901, 903);
    row("PRINT2", print);
    row("PRINT3", print + QList<int>{103});
    row("PRINTING", {101});
    row("CALCULATING", {101});
  }

  void everyDialogLoadsWithItsControlIdentifiers() {
    QFETCH(QString, name);
    QFETCH(QList<int>, ids);
    QDialog dialog;
    // setup_dialog loads the named layout into an existing dialog and reports whether that name
    // was found.
    QVERIFY(setup_dialog(&dialog, name));
    QCOMPARE(dialog.objectName(), name);
    QVERIFY(!dialog.windowTitle().isEmpty());
    for (int id : ids) {
      QWidget* w = control(&dialog, id);
      QVERIFY2(w, qPrintable(QString("%1 lacks control %2").arg(name).arg(id)));
      // Finding the control by number is not enough: the widget found must also carry that number
      // as its controlId.
      QCOMPARE(w->property("controlId").toInt(), id);
      // 9xx and 8xx are buttons; the rest are fields, lists, texts and meters.
      QCOMPARE(qobject_cast<QAbstractButton*>(w) != nullptr && id >= 800, id >= 800);
    }
    // No control carries an identifier under the wrong name.
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
      // Widgets without a controlId, such as layout containers, are not checked.
      if (!w->property("controlId").isValid()) continue;
      // The name must spell the identifier, as "id901" for control 901.
      QCOMPARE(w->objectName(), QString("id%1").arg(w->property("controlId").toInt()));
    }
  }

  void everyDialogFileIsRegistered() {
    // The 24 names match the 24 rows of the table above, so every registered dialog is checked for
    // its controls.
    QCOMPARE(dialog_names().size(), 24);
    QDialog dialog;
    // An unknown name makes setup_dialog return false.
    QVERIFY(!setup_dialog(&dialog, "NO_SUCH"));
  }

  void everyPictureIsThere() {
    QStringList names = {"ESC_BMP", "GRN", "YEL", "RED", "LOGO", "LOGO_I", "LOGO_O", "LOGO_U", "HAND", "BRICKS"};
    // Adds the ten function-key pictures, F1_BMP to F10_BMP; F11_BMP is checked below as absent.
    for (int i = 1; i <= 10; ++i) names << QString("F%1_BMP").arg(i);
    for (const QString& n : names) {
      QVERIFY2(has_picture(n), qPrintable(n));
      // Each picture is requested at 42 by 45 pixels, so a picture that cannot be scaled fails as
      // well as a missing one.
      QPixmap p = picture(n, QSize(42, 45));
      QVERIFY2(!p.isNull(), qPrintable(n));
      // Drawn, not blank: some pixel is not transparent.
      QImage img = p.toImage();
      bool drawn = false;
      // Every second pixel in each direction is sampled, and the loops stop at the first pixel
      // that is not fully transparent.
      for (int y = 0; y < img.height() && !drawn; y += 2)
        for (int x = 0; x < img.width() && !drawn; x += 2) drawn = qAlpha(img.pixel(x, y)) > 0;
      QVERIFY2(drawn, qPrintable(n));
    }
    QVERIFY(!has_picture("F11_BMP"));
    QVERIFY(picture("F11_BMP").isNull());
    // The HAND pointer must be made from a bitmap, not taken from a standard cursor shape.
    QCOMPARE(pointer("HAND").shape(), Qt::BitmapCursor);
    QVERIFY(!icon("LOGO_O").isNull());
  }

  // Only the buttons given close the dialog with a choice; Esc or the close
  // box count as cancel.
  void closingOtherwiseIsCancel() {
    ResourceDialog dialog("INOUTFND");
    // Only controls 901 and 902 end the dialog with their number.
    dialog.close_on({901, 902});
    // The timer is parented to the dialog and fires inside run()'s event loop, once the dialog is
    // showing.
    QTimer::singleShot(0, &dialog, [&] { dialog.control_as<QAbstractButton>(901)->click(); });
    QCOMPARE(dialog.run(), 901);

    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    // Escape ends run() with 0, as a cancel.
    QCOMPARE(dialog.run(), 0);

    QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
    // Closing the window from the close box also ends run() with 0.
    QCOMPARE(dialog.run(), 0);
  }
};

QTEST_MAIN(ResourcesTest)
#include "resources_test.moc"
