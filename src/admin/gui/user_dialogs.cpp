/*
 * Shows the user list and the import windows and hands every change to the core, UserAdmin or
 * UserImport, which does the writing. The list's buttons first make the highlighted row the core's
 * current record, then call the core, then rebuild the rows from the core and highlight its
 * current record again. The ports build one dialog per call and return values only when the dialog
 * ends with 901. The edit form and file chooser are parented to the active modal window when there
 * is one, so they sit over the list.
 */
#include "admin/gui/user_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>
#include <QVBoxLayout>

#include "util/gui/file_dialog.h"
#include "util/gui/table_window.h"
#include "util/gui/upper_case.h"
#include "util/text.h"

namespace tavlex::admin::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Six entries each, in column order, matching columnCount and the cases of data.
constexpr int kWidths[] = {210, 60, 60, 70, 70, 40};
const char* const kHeadings[] = {"User Name", "Admin", "Alt-for-All", "LastDate", "LastTime", "Total"};

// A dialog opened from another dialog sits over it.
QWidget* over(QWidget* parent) {
  // When no modal window is active, the given parent is used.
  QWidget* modal = QApplication::activeModalWidget();
  return modal ? modal : parent;
}

void on_click(QAbstractButton* b, QObject* context, std::function<void()> f) {
  QObject::connect(b, &QAbstractButton::clicked, context, std::move(f));
}

}  // namespace

// --- the list model ----------------------------------------------------------------------

void UserTableModel::set_rows(std::vector<UserRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int UserTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int UserTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

QVariant UserTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= 6) return {};
  const UserRow& r = rows_[static_cast<std::size_t>(index.row())];
  // Total, column 5, is right-aligned so its digits line up; every other column is left-aligned.
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(index.column() == 5 ? Qt::AlignRight | Qt::AlignVCenter
                                                   : Qt::AlignLeft | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 0:
      // Only the name is trimmed of trailing blanks.
      return q(util::rtrim(r.name));
    case 1:
      return q(r.admin);
    case 2:
      return q(r.alta);
    case 3:
      return q(r.last_date);
    case 4:
      return q(r.last_time);
    default:
      return q(r.total);
  }
}

QVariant UserTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 6) return {};
  return QString::fromLatin1(kHeadings[section]);
}

// --- A_USER -------------------------------------------------------------------------------

UserListDialog::UserListDialog(UserAdmin& admin, QWidget* parent)
    : FormDialog("A_USER", parent), admin_(admin), model_(this) {
  QTableView* view = list();
  {
    view->setModel(&model_);
    view->setStyleSheet("QTableView { color: black; background: white; }");
    view->verticalHeader()->hide();
    // Each move of the highlight makes that person the core's current record.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { choose_row(); });
    connect(view, &QTableView::doubleClicked, this, [this] { edit(); });
    view->installEventFilter(this);
  }
  // Builds the Add (true) or Edit (false) action. choose_row runs first because the core acts on
  // its current record, and refresh runs after so the list shows the change.
  auto edit_with = [this](bool add) {
    return [this, add] {
      choose_row();
      (void)admin_.USER_EDIT(add);  // what failed was said in a box
      refresh();
    };
  };
  on_click(ui.id901, this, edit_with(true));
  on_click(ui.id902, this, edit_with(false));
  on_click(ui.id903, this, [this] {
    choose_row();
    (void)admin_.USER_DELE();  // what failed was said in a box
    refresh();
  });
  on_click(ui.id904, this, [this] {
    choose_row();
    admin_.USER_PRIN();
    refresh();
  });
  on_click(ui.id905, this, [this] {
    admin_.USER_HELP();
    list()->setFocus();
  });
  close_on(ui.id906, 906);
  refresh();
  tavlex::gui::size_table_window(this, view, QList<int>(std::begin(kWidths), std::end(kWidths)));
}

void UserListDialog::edit() {
  choose_row();
  (void)admin_.USER_EDIT(false);  // what failed was said in a box
  refresh();
}

bool UserListDialog::eventFilter(QObject* watched, QEvent* event) {
  // Enter on a person edits them, rather than pressing the default button.
  if (watched == list() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter with no row highlighted falls through to the base filter and the dialog's usual
    // handling.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list()->currentIndex().isValid()) {
      edit();
      // Returning true consumes the key so it never reaches the default button.
      return true;
    }
  }
  return FormDialog::eventFilter(watched, event);
}

void UserListDialog::choose_row() {
  QTableView* v = list();
  if (!v) return;
  // row is -1 when nothing is current, and the bounds check then leaves the core's record
  // unchanged.
  const int row = v->currentIndex().row();
  if (row >= 0 && row < model_.rowCount()) admin_.select(model_.rows()[static_cast<std::size_t>(row)].recno);
}

void UserListDialog::refresh() {
  // Read before the reset: selecting a row below calls choose_row and so moves the core's current
  // record.
  const std::uint32_t current = admin_.current();
  model_.set_rows(admin_.rows());
  QTableView* v = list();
  if (!v) return;
  // Example: recnos 4, 7 and 9 with current 7 pick row 1; if the current record is not listed, row
  // 0 is chosen and becomes the core's current record.
  int row = model_.rowCount() > 0 ? 0 : -1;
  for (std::size_t i = 0; i < model_.rows().size(); ++i)
    if (model_.rows()[i].recno == current) row = static_cast<int>(i);
  if (row >= 0) {
    v->setCurrentIndex(model_.index(row, 0));
    v->selectRow(row);
  }
  v->setFocus();
}

// --- A_USER2 ------------------------------------------------------------------------------

UserEditDialog::UserEditDialog(const UserValues& v, bool add, QWidget* parent) : FormDialog("A_USER2", parent) {
  // Only an edit shows the person's name in the title; an add keeps the form's title.
  if (!add) setWindowTitle(windowTitle() + " - " + q(util::trim(v.name)));
  ui.id101->setText(q(util::rtrim(v.name)));
  ui.id102->setText(q(util::rtrim(v.code)));
  tavlex::gui::upper_as_typed(ui.id101);
  tavlex::gui::upper_as_typed(ui.id102);
  ui.id201->setChecked(v.admin);
  ui.id202->setChecked(v.alta);
  close_on(ui.id901, 901);
  close_on(ui.id902, 902);
  ui.id101->setFocus();
}

UserValues UserEditDialog::values() const {
  UserValues v;
  v.name = ui.id101->text().toStdString();
  v.code = ui.id102->text().toStdString();
  v.admin = ui.id201->isChecked();
  v.alta = ui.id202->isChecked();
  return v;
}

// --- A_USER3 ------------------------------------------------------------------------------

ImportFormDialog::ImportFormDialog(const ImportForm& f, UserImport& imp, HelpOpener help, QWidget* parent)
    : FormDialog("A_USER3", parent) {
  QLineEdit* file = ui.id101;
  file->setText(q(util::trim(f.file)));
  ui.id201->setChecked(f.admin);
  ui.id202->setChecked(f.alta);
  // imp is held by reference, so it must outlive this dialog; the chosen name replaces the field
  // text, trimmed.
  on_click(ui.id904, this, [&imp, file] {
    const std::string chosen = imp.USER_BROW();
    file->setText(q(util::trim(chosen)));
    file->setFocus();
  });
  on_click(ui.id903, this, [help] {
    if (help) help("Import User Names");
  });
  close_on(ui.id901, 901);
  close_on(ui.id902, 902);
}

ImportForm ImportFormDialog::form() const {
  ImportForm f;
  f.file = ui.id101->text().toStdString();
  f.admin = ui.id201->isChecked();
  f.alta = ui.id202->isChecked();
  return f;
}

// --- A_USER4 ------------------------------------------------------------------------------

ImportProgressDialog::ImportProgressDialog(UserImport& imp, QWidget* parent)
    : FormDialog("A_USER4", parent), imp_(imp) {
  QLabel* lines = ui.id102;
  QProgressBar* meter = ui.id201;
  ui.id101->setText(q(util::trim(imp.file_name())));
  lines->setText(QString::number(imp.lines()));
  meter->setRange(0, 100);
  meter->setValue(0);
  // The rule and outcome labels are not in the form. They are inserted after the layout's first
  // item, and they are placed in the layout only when it is a vertical box.
  auto* rule = new QLabel(QString::fromLatin1(kTextRule), this);
  rule->setObjectName("rule");
  rule->setWordWrap(true);
  outcome_ = new QLabel(this);
  outcome_->setObjectName("outcome");
  if (auto* box = qobject_cast<QVBoxLayout*>(layout())) {
    box->insertWidget(1, rule);
    box->insertWidget(2, outcome_);
  }
  on_click(ui.id901, this, [this, meter, lines] {
    // The callback moves the 0..100 meter and lets the event loop run, so the window repaints
    // while the import runs.
    const Result<ImportCount> c = imp_.USER_IMPO2([meter](int v) {
      meter->setValue(v);
      QCoreApplication::processEvents();
    });
    // The line count is shown again after the import; a failed import shows its error message in
    // place of the summary.
    lines->setText(QString::number(imp_.lines()));
    outcome_->setText(c ? q(UserImport::summary(*c)) : q(c.error().message));
  });
  close_on(ui.id902, 902);
}

// The outcome label's current text, empty until Start has run.
QString ImportProgressDialog::outcome() const { return outcome_->text(); }

// --- the ports ----------------------------------------------------------------------------

void QtUserPorts::user_list(UserAdmin& admin) {
  UserListDialog d(admin, parent_);
  d.run();
}

std::optional<UserValues> QtUserPorts::user_edit(const UserValues& values, bool add) {
  UserEditDialog d(values, add, over(parent_));
  // Any result but 901 cancels and gives no values.
  if (d.run() != 901) return std::nullopt;
  return d.values();
}

std::optional<ImportForm> QtImportPorts::import_form(const ImportForm& form, UserImport& imp) {
  ImportFormDialog d(form, imp, help_, parent_);
  if (d.run() != 901) return std::nullopt;
  return d.form();
}

std::optional<std::string> QtImportPorts::choose_file() {
  // Lists files matching *.TXT; a cancelled chooser gives no file.
  const std::optional<QString> f = tavlex::gui::FileDialog::getOpenFileName(over(parent_), "Select a File", "*.TXT");
  if (!f) return std::nullopt;
  return f->toStdString();
}

void QtImportPorts::import_progress(UserImport& imp) {
  ImportProgressDialog d(imp, parent_);
  d.run();
}

}  // namespace tavlex::admin::gui
