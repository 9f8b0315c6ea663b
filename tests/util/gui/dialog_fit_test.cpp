// Every dialog of the resource library, and every dialog built in code, opened
// at several font sizes: no label, check box or button may cut its text, and
// nothing may stand outside the window. A window that opens too low for a
// word-wrapped explanation fails here.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "admin/gui/user_dialogs.h"
#include "identity/gui/logon_dialog.h"
#include "reports/gui/report_dialogs.h"
#include "status/gui/status_dialogs.h"
#include "store/gui/database_check_dialog.h"
#include "store/session.h"
#include "support/fake_boxes.h"
#include "support/fake_clock.h"
#include "util/clock.h"
#include "util/convert.h"
#include "util/gui/resource_dialog.h"
#include "util/gui/resource_library.h"

using namespace tavlex;
using namespace tavlex::gui;

namespace {

// What a label shows of its text: "&" marks a mnemonic only when the label has
// a buddy ("&&" shows one "&").
QString shown_text(const QLabel* label) {
  // Each "&" plus the character after it becomes that character, so "&Name" becomes "Name" and
  // "&&" becomes "&". Without a buddy the text is measured as set, "&" included.
  QString t = label->text();
  if (label->buddy()) t.replace(QRegularExpression("&(.)"), "\\1");
  return t;
}

// The controls of `dialog` whose text does not fit, one line each.
QStringList cut_texts(QWidget* dialog) {
  // Collects one message per problem, so one control can add both a position line and a size line.
  QStringList bad;
  const QRect window = dialog->rect();
  // findChildren searches recursively, so controls nested in group boxes or layouts' widgets are
  // checked too.
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    // Hidden controls, separate top-level windows among the descendants, and zero-sized widgets
    // take no room in this window, so they are skipped.
    if (!w->isVisibleTo(dialog) || w->isWindow() || w->size().isEmpty()) continue;
    // Mapping to the dialog's coordinates lets a nested control's rectangle be compared directly
    // with the window's own rectangle.
    const QRect at(w->mapTo(dialog, QPoint(0, 0)), w->size());
    // Unnamed widgets are reported by their class name, so every message still identifies what was
    // cut.
    const QString name = w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName();
    if (!window.contains(at))
      bad << QString("%1 stands outside the window (%2 in %3)")
                 .arg(name)
                 .arg(QDebug::toString(at), QDebug::toString(window));
    if (auto* label = qobject_cast<QLabel*>(w)) {
      // Rich text and empty labels are not measured: the plain-text bounding rectangle below would
      // not describe how rich text is laid out.
      if (label->textFormat() == Qt::RichText || label->text().isEmpty()) continue;
      // The room is the contents rectangle less the margin on every side; the indent is taken off
      // the left edge only.
      QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
      if (label->indent() > 0) room.adjust(label->indent(), 0, 0, 0);
      int flags = static_cast<int>(label->alignment());
      if (label->wordWrap()) flags |= Qt::TextWordWrap;
      // With word wrap the text is broken to the room's width, so a long explanation needs more
      // height instead. At 18 pt it might need three lines where the window made room for two, and
      // the height test fails.
      const QRect need = label->fontMetrics().boundingRect(room, flags, shown_text(label));
      if (need.width() > room.width() || need.height() > room.height())
        bad << QString("label %1 \"%2\" needs %3x%4, has %5x%6")
                   .arg(name, label->text())
                   .arg(need.width())
                   .arg(need.height())
                   .arg(room.width())
                   .arg(room.height());
    } else if (qobject_cast<QProgressBar*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) {
      // Only the height of these controls is compared, against their minimum size hint; a narrow
      // line edit or combo box is not reported.
      if (w->height() < w->minimumSizeHint().height())
        bad << QString("%1 is squashed to %2 of %3 pixels high")
                   .arg(name)
                   .arg(w->height())
                   .arg(w->minimumSizeHint().height());
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      // Buttons without text carry nothing to cut and are skipped.
      if (button->text().isEmpty()) continue;
      // Both the width and the height of the minimum size hint must fit, since a short button
      // clips its text as much as a narrow one does.
      const QSize need = button->minimumSizeHint();
      if (button->width() < need.width() || button->height() < need.height())
        bad << QString("button %1 \"%2\" needs %3x%4, has %5x%6")
                   .arg(name, button->text())
                   .arg(need.width())
                   .arg(need.height())
                   .arg(button->width())
                   .arg(button->height());
    }
  }
  return bad;
}

// Shows the dialog as the program would (not modal, so the test goes on) and
// adds what it cuts to `bad`.
void check(QDialog* dialog, QStringList& bad) {
  // show() rather than exec() keeps the test running while the dialog is open; waiting for
  // exposure makes the window system give it its real size first.
  dialog->show();
  if (!QTest::qWaitForWindowExposed(dialog)) bad << dialog->objectName() + " was not shown";
  // Pending layout and resize events are handled here, so that the sizes measured next are the
  // ones the user would see.
  QApplication::processEvents();
  for (const QString& line : cut_texts(dialog)) bad << dialog->objectName() + ": " + line;
}

// Every port answers with nothing and does nothing, so a UserImport can be built for its progress
// dialog without any real screens.
struct NoImportScreens final : admin::ImportPorts {
  std::optional<admin::ImportForm> import_form(const admin::ImportForm&, admin::UserImport&) override { return {}; }
  std::optional<std::string> choose_file() override { return {}; }
  void import_progress(admin::UserImport&) override {}
  void help(const std::string&) override {}
};

}  // namespace

class DialogFitTest : public QObject {
  Q_OBJECT
 private:
  // The application font at start, used as the base for every size the test tries and restored
  // after each test.
  QFont original_;

  void fonts() {
    QTest::addColumn<int>("points");
    // Adds three rows, "9 pt", "13 pt" and "18 pt", to whichever test calls this from its _data
    // function.
    for (int points : {9, 13, 18}) QTest::newRow(qPrintable(QString("%1 pt").arg(points))) << points;
  }
  void use_font(int points) {
    // Starting from the saved font each time changes only the size. Sizes from earlier rows never
    // compound, and the family is kept.
    QFont f = original_;
    f.setPointSize(points);
    QApplication::setFont(f);
  }

 private slots:
  void initTestCase() {
    // The resources must be registered before any dialog loads them; the font is captured once,
    // before any row changes it.
    init_resources();
    original_ = QApplication::font();
  }
  // Restores the font after every row, so tests that run later see the original size.
  void cleanup() { QApplication::setFont(original_); }

  void everyResourceDialogShowsAllItsText_data() { fonts(); }
  void everyResourceDialogShowsAllItsText() {
    QFETCH(int, points);
    use_font(points);
    QStringList bad;
    for (const QString& name : dialog_names()) {
      // The dialog is destroyed at the end of each pass, so only one resource dialog is open at a
      // time.
      ResourceDialog d(name);
      check(&d, bad);
    }
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join("\n")));
  }

  void everyDialogBuiltInCodeShowsAllItsText_data() { fonts(); }
  void everyDialogBuiltInCodeShowsAllItsText() {
    QFETCH(int, points);
    use_font(points);
    QStringList bad;
    {
      // Each block scopes its dialog, so it is closed and destroyed before the next is built.
      identity::gui::LogonDialog d(nullptr, "/home/someone/.config/KESTRIN.INI");
      check(&d, bad);
    }
    {
      DatabaseCheckWindow d({"SYST.DB Database Not Found.", "ACTY.DB Database Not Found.",
                             "ERRS.DB Database Not Found.", "USER.DB Database Not Found."});
      check(&d, bad);
    }
    {
      reports::gui::Print1Dialog d;
      check(&d, bad);
    }
    // Both targets are shown, because the printer and file forms lay out different controls.
    for (auto target : {reports::gui::PrintFormDialog::Target::Printer, reports::gui::PrintFormDialog::Target::File}) {
      reports::ReportForm form;
      form.heading1 = "Network In-Out System";
      form.heading2 = "In-Out Listing";
      form.file_name = "TVLX.LOG";
      form.headers = {"Name", "Checked Out", "Due Back", "Comment", "Contact"};
      form.widths = {30, 19, 19, 30, 30};
      reports::gui::PrintFormDialog d(target, form, {});
      check(&d, bad);
    }
    {
      reports::gui::ProgressWindow d("PRINTING", "Printing...");
      check(&d, bad);
    }
    {
      // The slot table is declared in the same block as the dialog, because the request keeps only
      // a pointer to it.
      const util::SlotTable slot_texts = util::build_slot_table("12");
      status::TypedRequest r;
      r.title = "JANE SMITH";
      r.MSHOW = &slot_texts;
      r.today = util::Date::from_ymd(1995, 6, 5);
      r.values.date_left = r.today;
      r.values.date_back = r.today;
      r.values.time_left = "09:00 AM";
      r.values.time_back = "11:00 AM";
      status::gui::TypedDialog d(r, nullptr, {});
      check(&d, bad);
    }
    {
      // Env holds these four objects, so they are declared before the import and its dialog and
      // live in the same block.
      ProgramState st;
      store::Session db;
      util::FakeClock clock;
      util::NullEventPump pump;
      Env env{st, db, clock, pump};
      test::FakeMessageBoxes boxes;
      NoImportScreens screens;
      admin::UserImport imp(env, boxes, screens);
      admin::gui::ImportProgressDialog d(imp);
      check(&d, bad);
    }
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join("\n")));
  }
};

QTEST_MAIN(DialogFitTest)
#include "dialog_fit_test.moc"
