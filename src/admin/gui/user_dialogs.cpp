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

constexpr int kWidths[] = {210, 60, 60, 70, 70, 40};
const char* const kHeadings[] = {"User Name", "Admin", "Alt-for-All", "LastDate", "LastTime", "Total"};

// A dialog opened from another dialog sits over it.
QWidget* over(QWidget* parent) {
  QWidget* modal = QApplication::activeModalWidget();
  return modal ? modal : parent;
}

void on_click(tavlex::gui::ResourceDialog* d, int id, std::function<void()> f) {
  if (auto* b = d->control_as<QAbstractButton>(id)) QObject::connect(b, &QAbstractButton::clicked, d, std::move(f));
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
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(index.column() == 5 ? Qt::AlignRight | Qt::AlignVCenter
                                                   : Qt::AlignLeft | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 0:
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
    : ResourceDialog("A_USER", parent), admin_(admin), model_(this) {
  QTableView* view = list();
  if (view) {
    view->setModel(&model_);
    view->setStyleSheet("QTableView { color: black; background: white; }");
    view->verticalHeader()->hide();
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { choose_row(); });
    connect(view, &QTableView::doubleClicked, this, [this] { edit(); });
    view->installEventFilter(this);
  }
  auto act = [this](Status (UserAdmin::*f)(bool), bool arg) {
    return [this, f, arg] {
      choose_row();
      (void)(admin_.*f)(arg);  // what failed was said in a box
      refresh();
    };
  };
  on_click(this, 901, act(&UserAdmin::USER_EDIT, true));
  on_click(this, 902, act(&UserAdmin::USER_EDIT, false));
  on_click(this, 903, [this] {
    choose_row();
    (void)admin_.USER_DELE();  // what failed was said in a box
    refresh();
  });
  on_click(this, 904, [this] {
    choose_row();
    admin_.USER_PRIN();
    refresh();
  });
  on_click(this, 905, [this] {
    admin_.USER_HELP();
    if (QTableView* v = list()) v->setFocus();
  });
  close_on({906});
  refresh();
  if (view) tavlex::gui::size_table_window(this, view, QList<int>(std::begin(kWidths), std::end(kWidths)));
}

QTableView* UserListDialog::list() const { return control_as<QTableView>(101); }

void UserListDialog::edit() {
  choose_row();
  (void)admin_.USER_EDIT(false);  // what failed was said in a box
  refresh();
}

bool UserListDialog::eventFilter(QObject* watched, QEvent* event) {
  // Enter on a person edits them, rather than pressing the default button.
  if (watched == list() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list()->currentIndex().isValid()) {
      edit();
      return true;
    }
  }
  return ResourceDialog::eventFilter(watched, event);
}

void UserListDialog::choose_row() {
  QTableView* v = list();
  if (!v) return;
  const int row = v->currentIndex().row();
  if (row >= 0 && row < model_.rowCount()) admin_.select(model_.rows()[static_cast<std::size_t>(row)].recno);
}

void UserListDialog::refresh() {
  const std::uint32_t current = admin_.current();
  model_.set_rows(admin_.rows());
  QTableView* v = list();
  if (!v) return;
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

UserEditDialog::UserEditDialog(const UserValues& v, bool add, QWidget* parent) : ResourceDialog("A_USER2", parent) {
  if (!add) setWindowTitle(windowTitle() + " - " + q(util::trim(v.name)));
  if (auto* e = control_as<QLineEdit>(101)) e->setText(q(util::rtrim(v.name)));
  if (auto* e = control_as<QLineEdit>(102)) e->setText(q(util::rtrim(v.code)));
  tavlex::gui::upper_as_typed(control_as<QLineEdit>(101));
  tavlex::gui::upper_as_typed(control_as<QLineEdit>(102));
  if (auto* c = control_as<QCheckBox>(201)) c->setChecked(v.admin);
  if (auto* c = control_as<QCheckBox>(202)) c->setChecked(v.alta);
  close_on({901, 902});
  if (QWidget* first = control(101)) first->setFocus();
}

UserValues UserEditDialog::values() const {
  UserValues v;
  if (auto* e = control_as<QLineEdit>(101)) v.name = e->text().toStdString();
  if (auto* e = control_as<QLineEdit>(102)) v.code = e->text().toStdString();
  if (auto* c = control_as<QCheckBox>(201)) v.admin = c->isChecked();
  if (auto* c = control_as<QCheckBox>(202)) v.alta = c->isChecked();
  return v;
}

// --- A_USER3 ------------------------------------------------------------------------------

ImportFormDialog::ImportFormDialog(const ImportForm& f, UserImport& imp, HelpOpener help, QWidget* parent)
    : ResourceDialog("A_USER3", parent) {
  auto* file = control_as<QLineEdit>(101);
  if (file) file->setText(q(util::trim(f.file)));
  if (auto* c = control_as<QCheckBox>(201)) c->setChecked(f.admin);
  if (auto* c = control_as<QCheckBox>(202)) c->setChecked(f.alta);
  on_click(this, 904, [this, &imp, file] {
    const std::string chosen = imp.USER_BROW();
    if (file) {
      file->setText(q(util::trim(chosen)));
      file->setFocus();
    }
  });
  on_click(this, 903, [help] {
    if (help) help("Import User Names");
  });
  close_on({901, 902});
}

ImportForm ImportFormDialog::form() const {
  ImportForm f;
  if (auto* e = control_as<QLineEdit>(101)) f.file = e->text().toStdString();
  if (auto* c = control_as<QCheckBox>(201)) f.admin = c->isChecked();
  if (auto* c = control_as<QCheckBox>(202)) f.alta = c->isChecked();
  return f;
}

// --- A_USER4 ------------------------------------------------------------------------------

ImportProgressDialog::ImportProgressDialog(UserImport& imp, QWidget* parent)
    : ResourceDialog("A_USER4", parent), imp_(imp) {
  auto* file = control_as<QLabel>(101);
  auto* lines = control_as<QLabel>(102);
  auto* meter = control_as<QProgressBar>(201);
  if (file) file->setText(q(util::trim(imp.file_name())));
  if (lines) lines->setText(QString::number(imp.lines()));
  if (meter) {
    meter->setRange(0, 100);
    meter->setValue(0);
  }
  auto* rule = new QLabel(QString::fromLatin1(kTextRule), this);
  rule->setObjectName("rule");
  rule->setWordWrap(true);
  outcome_ = new QLabel(this);
  outcome_->setObjectName("outcome");
  if (auto* box = qobject_cast<QVBoxLayout*>(layout())) {
    box->insertWidget(1, rule);
    box->insertWidget(2, outcome_);
  }
  on_click(this, 901, [this, meter, lines] {
    const Result<ImportCount> c = imp_.USER_IMPO2([meter](int v) {
      if (meter) meter->setValue(v);
      QCoreApplication::processEvents();
    });
    if (lines) lines->setText(QString::number(imp_.lines()));
    outcome_->setText(c ? q(UserImport::summary(*c)) : q(c.error().message));
  });
  close_on({902});
}

QString ImportProgressDialog::outcome() const { return outcome_->text(); }

// --- the ports ----------------------------------------------------------------------------

void QtUserPorts::user_list(UserAdmin& admin) {
  UserListDialog d(admin, parent_);
  d.run();
}

std::optional<UserValues> QtUserPorts::user_edit(const UserValues& values, bool add) {
  UserEditDialog d(values, add, over(parent_));
  if (d.run() != 901) return std::nullopt;
  return d.values();
}

std::optional<ImportForm> QtImportPorts::import_form(const ImportForm& form, UserImport& imp) {
  ImportFormDialog d(form, imp, help_, parent_);
  if (d.run() != 901) return std::nullopt;
  return d.form();
}

std::optional<std::string> QtImportPorts::choose_file() {
  const std::optional<QString> f = tavlex::gui::FileDialog::getOpenFileName(over(parent_), "Select a File", "*.TXT");
  if (!f) return std::nullopt;
  return f->toStdString();
}

void QtImportPorts::import_progress(UserImport& imp) {
  ImportProgressDialog d(imp, parent_);
  d.run();
}

}  // namespace tavlex::admin::gui
