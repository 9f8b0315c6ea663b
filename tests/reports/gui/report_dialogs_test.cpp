// The report dialogs driven as a person would, on the offscreen platform.
#include "reports/gui/report_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "support/gui/dialogs.h"
#include "util/gui/file_dialog.h"
#include "util/text.h"

using namespace tavlex;
using namespace tavlex::reports;

namespace {

using test::child;
using test::click;
using test::when_shown;

// Headings are padded to 40 and the file name to 64, as stored values would be.
ReportForm sample_form() {
  ReportForm f;
  f.heading1 = util::padr("Acme Office", 40);
  f.heading2 = util::padr("In-Out Listing", 40);
  f.file_name = util::padr("TVLX.LOG", 64);
  f.headers = {"Name", "Checked Out", "Due Back", "Comment", "Contact"};
  f.widths = {30, 19, 19, 30, 30};
  return f;
}

}  // namespace

class ReportDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void destinationDialog() {
    QStringList help;
    reports::gui::QtReportDialogs dialogs(nullptr, [&](const QString& k) { help << k; });
    // Button 0 stands for closing the window instead of clicking a button.
    const struct {
      int button;
      Destination expected;
    } cases[] = {
        {901, Destination::Printer}, {902, Destination::File}, {903, Destination::Cancel}, {0, Destination::Cancel}};
    for (const auto& c : cases) {
      when_shown([&](QWidget* d) {
        QCOMPARE(d->objectName(), QStringLiteral("PRINT1"));
        if (c.button) {
          // Help, button 904, calls the help hook with "Printing" and leaves the dialog open. Only
          // the three click cases reach it, hence three entries below.
          click(d, 904);  // help leaves the dialog open
          QVERIFY(d->isVisible());
          click(d, c.button);
        } else {
          d->close();  // the window's own close counts as cancel
        }
      });
      // when_shown must be set before the call, which blocks until the dialog closes.
      QCOMPARE(dialogs.PRINT1(), c.expected);
    }
    QCOMPARE(help, QStringList({"Printing", "Printing", "Printing"}));
  }

  void fileDialogEditsTheForm() {
    QStringList asked;
    reports::gui::QtReportDialogs dialogs;
    ReportForm form = sample_form();
    // Records which width sets the dialog asks for. Fit has its own widths; any other set gets the
    // wide ones.
    const WidthSource widths = [&](WidthSet set) {
      asked << (set == WidthSet::Fit ? "fit" : set == WidthSet::Full ? "full" : "default");
      return set == WidthSet::Fit ? Widths{12, 11, 8, 7, 7} : Widths{64, 19, 19, 40, 40};
    };
    when_shown([&](QWidget* d) {
      QCOMPARE(d->objectName(), QStringLiteral("PRINT3"));
      QCOMPARE(child<QLabel>(d, 302)->text(), QStringLiteral("Checked Out"));
      // Column widths show read-only, taken from form.widths: 30 for the first column.
      QCOMPARE(child<QLineEdit>(d, 401)->text(), QStringLiteral("30"));
      QVERIFY(child<QLineEdit>(d, 401)->isReadOnly());
      QCOMPARE(child<QLineEdit>(d, 103)->text(), QStringLiteral("TVLX.LOG"));
      // 803 loads the full set (64 in column 1) and 802 the fitted set (12). The width field is
      // two characters wide, so 7 shows as " 7".
      click(d, 803);
      QCOMPARE(child<QLineEdit>(d, 401)->text(), QStringLiteral("64"));
      click(d, 802);
      QCOMPARE(child<QLineEdit>(d, 401)->text(), QStringLiteral("12"));
      QCOMPARE(child<QLineEdit>(d, 405)->text(), QStringLiteral(" 7"));
      child<QLineEdit>(d, 101)->setText("Night shift");
      auto* file = child<QLineEdit>(d, 103);
      file->clear();
      // Typed key by key. Only the file name part is upper-cased on OK; the folders keep their
      // case.
      QTest::keyClicks(file, "/tmp/Reports/out.txt");
      child<QCheckBox>(d, 205)->setChecked(false);  // page breaks
      child<QCheckBox>(d, 203)->setChecked(false);  // date line
      click(d, 901);
    });
    QVERIFY(dialogs.PRINT3(form, widths));
    // Opening the dialog asks for no width set; only the two button clicks do.
    QCOMPARE(asked, QStringList({"full", "fit"}));
    QCOMPARE(form.heading1, util::padr("Night shift", 40));
    QCOMPARE(form.heading2, util::padr("In-Out Listing", 40));
    QCOMPARE(form.file_name, util::padr("/tmp/Reports/OUT.TXT", 64));
    QVERIFY((form.widths == Widths{12, 11, 8, 7, 7}));
    // The two unchecked boxes come back as false among the options.
    QVERIFY((form.options == PrintOptions{true, true, false, true, false, false}));
  }

  // A name without a folder goes to the person's documents folder (XDG), and
  // the dialog says so in full; "Browse..." picks a file with a save dialog;
  // the labels' "&" underline a letter that goes to their field; and the
  // main window's message bar says where the report went.
  void fileGoesToTheDocumentsFolderOrWhereBrowsed() {
    // A user-dirs file in a temporary config folder points the documents folder at Papers. Papers
    // does not exist yet; accepting the dialog must create it.
    QTemporaryDir home;
    const QString docs = home.filePath("Papers");
    QDir().mkpath(home.filePath("config"));
    QFile dirs(home.filePath("config/user-dirs.dirs"));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write(("XDG_DOCUMENTS_DIR=\"" + docs + "\"\n").toUtf8());
    dirs.close();
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());

    reports::gui::QtReportDialogs dialogs;
    ReportForm form = sample_form();
    when_shown([&](QWidget* d) {
      // Each "&" label must have its field set as its buddy, so the underlined letter moves focus
      // there.
      for (auto [text, id] : {std::pair{"Heading &1:", 101}, {"Heading &2:", 102}, {"File &name:", 103}}) {
        QLabel* label = nullptr;
        for (QLabel* l : d->findChildren<QLabel*>())
          if (l->text() == text) label = l;
        QVERIFY2(label, text);
        QCOMPARE(label->buddy(), static_cast<QWidget*>(child<QLineEdit>(d, id)));
      }
      auto* shown = d->findChild<QLabel*>("filePath");
      QCOMPARE(shown->text(), "Will be saved as " + docs + "/TVLX.LOG");
      // Scripts the save dialog's answer. lastStart then shows where Browse opened it: the current
      // resolved path.
      tavlex::gui::FileDialog::setNextFileName(home.filePath("elsewhere/week 12.log"));
      click(d, 904);
      QCOMPARE(tavlex::gui::FileDialog::lastStart(), docs + "/TVLX.LOG");
      QCOMPARE(child<QLineEdit>(d, 103)->text(), home.filePath("elsewhere/WEEK 12.LOG"));
      QCOMPARE(shown->text(), "Will be saved as " + home.filePath("elsewhere/WEEK 12.LOG"));
      // A bare name typed again resolves into the documents folder, not the browsed one.
      child<QLineEdit>(d, 103)->setText("MONDAY.LOG");
      click(d, 901);
    });
    QVERIFY(dialogs.PRINT3(form, {}));
    QCOMPARE(util::trim(form.file_name), (docs + "/MONDAY.LOG").toStdString());
    QVERIFY(QDir(docs).exists());

    QMainWindow frame;
    QString tip;
    // Catches the status-tip event the main window receives.
    struct Tips : QObject {
      QString* tip;
      explicit Tips(QString* t) : tip(t) {}
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::StatusTip) *tip = static_cast<QStatusTipEvent*>(e)->tip();
        return false;
      }
    } tips(&tip);
    frame.installEventFilter(&tips);
    // The dialogs' parent is a dialog that is itself parented to the main window. The message must
    // still reach the window.
    QDialog review(&frame);  // a report printed from a dialog on the main window
    reports::gui::QtReportDialogs from_review(&review);
    from_review.file_written((docs + "/MONDAY.LOG").toStdString());
    QCOMPARE(tip, "The report was written to " + docs + "/MONDAY.LOG");
    // Cleared so later tests use the normal documents folder.
    qunsetenv("XDG_CONFIG_HOME");
  }

  void printerDialogCancelKeepsTheForm() {
    reports::gui::QtReportDialogs dialogs;
    ReportForm form = sample_form();
    when_shown([&](QWidget* d) {
      QCOMPARE(d->objectName(), QStringLiteral("PRINT2"));
      // The printer dialog has no file name field. Its 205 box is landscape, where in the file
      // dialog 205 is page breaks.
      QVERIFY(!child<QLineEdit>(d, 103));
      QCOMPARE(child<QCheckBox>(d, 205)->isChecked(), false);  // landscape
      QCOMPARE(child<QLineEdit>(d, 401)->palette().color(QPalette::Text), QColor(0, 0, 128));
      child<QCheckBox>(d, 205)->setChecked(true);
      child<QLineEdit>(d, 102)->setText("Changed");
      // 902 cancels: the false result leaves the form's headings and options as they were.
      click(d, 902);
    });
    QVERIFY(!dialogs.PRINT2(form, {}));
    QCOMPARE(form.heading2, util::padr("In-Out Listing", 40));
    QVERIFY((form.options == PrintOptions{}));

    // Same form again, now accepted with landscape checked. Page breaks come out on as well.
    when_shown([&](QWidget* d) {
      child<QCheckBox>(d, 205)->setChecked(true);
      click(d, 901);
    });
    QVERIFY(dialogs.PRINT2(form, {}));
    QVERIFY(form.options.landscape);
    QVERIFY(form.options.page_breaks);
  }

  void progressWindows() {
    reports::gui::QtReportDialogs dialogs;
    for (const char* name : {"PRINTING", "CALCULATING"}) {
      // The meter opens a window, found below among top-level widgets by name.
      auto meter = std::string(name) == "PRINTING" ? dialogs.PRINTING() : dialogs.CALCULATING();
      QPointer<QWidget> window;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) window = w;
      QVERIFY(window);
      QVERIFY(!window->isModal());
      // The bar runs 0 to 100, and set writes straight into it.
      auto* bar = window->findChild<QProgressBar*>("id101");
      QVERIFY(bar);
      QCOMPARE(bar->maximum(), 100);
      meter->set(40);
      QCOMPARE(bar->value(), 40);
      meter.reset();
      // QPointer goes null if dropping the meter deleted the window. Otherwise the window must be
      // hidden.
      QVERIFY(!window || !window->isVisible());
    }
  }
};

QTEST_MAIN(ReportDialogsTest)
#include "report_dialogs_test.moc"
