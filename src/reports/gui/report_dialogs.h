// The report dialogs PRINT1, PRINT2, PRINT3 and the progress windows PRINTING
// and CALCULATING as thin Qt dialogs, and the ReportDialogs port over them.
// Controls carry the object name "id<N>" and the int property "controlId".
#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>

#include "reports/report_ports.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace tavlex::reports::gui {

// Opens the help file at a keyword ("Printing").
using HelpHook = std::function<void(const QString& keyword)>;

// PRINT1: printer (901), file (902), cancel (903), help (904).
class Print1Dialog final : public QDialog {
  Q_OBJECT
 public:
  explicit Print1Dialog(QWidget* parent = nullptr, HelpHook help = {});
  Destination choice() const { return choice_; }

 private:
  Destination choice_ = Destination::Cancel;
};

// PRINT2 (printer) and PRINT3 (file): heading lines, the options, the column
// headers and widths with the three width buttons. The file dialog also has
// "Browse..." (a save dialog) and shows the full name of the file it writes:
// a name without a folder goes to the person's documents folder.
class PrintFormDialog final : public QDialog {
  Q_OBJECT
 public:
  enum class Target { Printer, File };
  PrintFormDialog(Target target, const ReportForm& form, WidthSource widths, QWidget* parent = nullptr,
                  HelpHook help = {});
  // The form as the dialog holds it now (headings padded to 40, the file name,
  // in full, to 64).
  ReportForm form() const;
  // The file the report goes to, in full.
  QString file_path() const;

 private:
  void show_widths();
  void show_file_path();
  QLabel* file_path_ = nullptr;
  Target target_;
  ReportForm form_;
  WidthSource widths_;
  QLineEdit* heading1_;
  QLineEdit* heading2_;
  QLineEdit* file_ = nullptr;
  std::array<QCheckBox*, 5> options_{};
  std::array<QLineEdit*, 5> width_fields_{};
};

// PRINTING / CALCULATING: a non-modal window with a meter (101) from 0 to 100.
class ProgressWindow final : public QDialog {
  Q_OBJECT
 public:
  ProgressWindow(const QString& name, const QString& caption, QWidget* parent = nullptr);
  QProgressBar* meter() const { return meter_; }

 private:
  QProgressBar* meter_;
};

class QtReportDialogs final : public ReportDialogs {
 public:
  explicit QtReportDialogs(QWidget* parent = nullptr, HelpHook help = {}) : parent_(parent), help_(std::move(help)) {}
  Destination PRINT1() override;
  bool PRINT2(ReportForm& form, const WidthSource& widths) override;
  bool PRINT3(ReportForm& form, const WidthSource& widths) override;
  std::unique_ptr<Meter> PRINTING() override;
  std::unique_ptr<Meter> CALCULATING() override;
  // Says where the report went in the main window's message bar.
  void file_written(const std::string& path) override;

 private:
  bool run_form(PrintFormDialog::Target target, ReportForm& form, const WidthSource& widths);
  QPointer<QWidget> parent_;
  HelpHook help_;
};

// The file-name picture, applied when the dialog is confirmed: letters of the
// name itself forced to upper case; a directory part is left as typed.
QString upper_file_part(const QString& path);
// A file name without a folder in the person's documents folder (made when
// missing); a name with one as it is.
QString report_file_path(const QString& name);

}  // namespace tavlex::reports::gui
