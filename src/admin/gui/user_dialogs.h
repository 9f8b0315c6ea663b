// The dialogs of user management and the import, on the resource dialogs
// "A_USER" (the list), "A_USER2" (a person), "A_USER3" (the import form) and
// "A_USER4" (the import's progress), and the two ports over them. The
// dialogs show and collect values; the core writes the tables.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "admin/import.h"
#include "admin/users.h"
#include "ui_A_USER.h"
#include "ui_A_USER2.h"
#include "ui_A_USER3.h"
#include "ui_A_USER4.h"
#include "util/gui/resource_dialog.h"

class QLabel;
class QTableView;

namespace tavlex::admin::gui {

using HelpOpener = std::function<void(const QString& keyword)>;

// The rows of the user list with the columns of "A_USER".
class UserTableModel final : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void set_rows(std::vector<UserRow> rows);
  const std::vector<UserRow>& rows() const { return rows_; }
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::vector<UserRow> rows_;
};

// "A_USER": the list and its buttons, each calling the core. Enter or a
// double click on a person opens Edit.
class UserListDialog final : public tavlex::gui::FormDialog<Ui::A_USER> {
 public:
  UserListDialog(UserAdmin& admin, QWidget* parent = nullptr);
  QTableView* list() const { return ui.id101; }
  UserTableModel& model() { return model_; }
  // Reads the rows again and highlights the core's current record.
  void refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void choose_row();  // the highlighted row becomes the current record
  void edit();        // Edit on the highlighted person
  UserAdmin& admin_;
  UserTableModel model_;
};

// "A_USER2": name and code turned to upper case as typed.
class UserEditDialog final : public tavlex::gui::FormDialog<Ui::A_USER2> {
 public:
  UserEditDialog(const UserValues& values, bool add, QWidget* parent = nullptr);
  UserValues values() const;
};

// "A_USER3". The file name keeps its case: file names on this system are
// case-sensitive.
class ImportFormDialog final : public tavlex::gui::FormDialog<Ui::A_USER3> {
 public:
  ImportFormDialog(const ImportForm& form, UserImport& imp, HelpOpener help, QWidget* parent = nullptr);
  ImportForm form() const;
};

// "A_USER4": the file, its number of lines, the meter; Start runs the import
// and the outcome is shown under the meter with the rule for what is text.
class ImportProgressDialog final : public tavlex::gui::FormDialog<Ui::A_USER4> {
 public:
  ImportProgressDialog(UserImport& imp, QWidget* parent = nullptr);
  QString outcome() const;

 private:
  UserImport& imp_;
  QLabel* outcome_ = nullptr;
};

class QtUserPorts final : public UserPorts {
 public:
  QtUserPorts(QWidget* parent, std::function<void()> print, HelpOpener help)
      : parent_(parent), print_(std::move(print)), help_(std::move(help)) {}
  void user_list(UserAdmin& admin) override;
  std::optional<UserValues> user_edit(const UserValues& values, bool add) override;
  void print_users() override {
    if (print_) print_();
  }
  void help(const std::string& topic) override {
    if (help_) help_(QString::fromStdString(topic));
  }

 private:
  QWidget* parent_;
  std::function<void()> print_;
  HelpOpener help_;
};

class QtImportPorts final : public ImportPorts {
 public:
  QtImportPorts(QWidget* parent, HelpOpener help) : parent_(parent), help_(std::move(help)) {}
  std::optional<ImportForm> import_form(const ImportForm& form, UserImport& imp) override;
  std::optional<std::string> choose_file() override;
  void import_progress(UserImport& imp) override;
  void help(const std::string& topic) override {
    if (help_) help_(QString::fromStdString(topic));
  }

 private:
  QWidget* parent_;
  HelpOpener help_;
};

}  // namespace tavlex::admin::gui
