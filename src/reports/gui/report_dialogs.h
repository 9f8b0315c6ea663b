// The report dialogs PRINT1, PRINT2, PRINT3 and the progress windows PRINTING
// and CALCULATING as thin Qt dialogs, and the ReportDialogs port over them.
// Controls carry the object name "id<N>" and the int property "controlId".
#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>

#include "reports/report.h"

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
// headers and widths with the three width buttons.
class PrintFormDialog final : public QDialog {
  Q_OBJECT
public:
  enum class Target { Printer, File };
  PrintFormDialog(Target target, const ReportForm& form, WidthSource widths, QWidget* parent = nullptr,
                  HelpHook help = {});
  // The form as the dialog holds it now (headings padded to 40, the file name to 64).
  ReportForm form() const;

private:
  void show_widths();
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

private:
  bool run_form(PrintFormDialog::Target target, ReportForm& form, const WidthSource& widths);
  QPointer<QWidget> parent_;
  HelpHook help_;
};

// The file-name picture, applied when the dialog is confirmed: letters of the
// name itself forced to upper case; a directory part is left as typed.
QString upper_file_part(const QString& path);

}  // namespace tavlex::reports::gui
