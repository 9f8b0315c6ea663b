// The dialogs of the status commands, on the resource dialogs "INOUTALT"
// (private code), "INOUTUSR" (pick lists) and "INOUTMAN" (typed dates and
// times). Each returns its values and the button pressed; none writes a
// table.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <functional>

#include "status/check_inout.h"
#include "ui_INOUTALT.h"
#include "ui_INOUTMAN.h"
#include "ui_INOUTUSR.h"
#include "util/gui/resource_dialog.h"

namespace tavlex::status::gui {

using HelpOpener = std::function<void(const QString& keyword)>;

// "INOUTALT": the code field hides what is typed.
class CodeDialog final : public tavlex::gui::FormDialog<Ui::INOUTALT> {
 public:
  CodeDialog(QWidget* parent, HelpOpener help);
  // The typed code when 901 closed the dialog.
  std::optional<std::string> ask();
};

// "INOUTUSR": two lists of 90 date texts, two lists of the slot texts, the
// comment and the contact. Enter presses "Check Out" for a person who is in
// and "Check In" for one who is out or unavailable. Checking out with a
// due-back time before the time left is refused with a message.
class PickDialog final : public tavlex::gui::FormDialog<Ui::INOUTUSR> {
 public:
  PickDialog(const ListRequest& request, QWidget* parent, HelpOpener help);
  ListValues values() const;
  Choice chosen() const;
  // What keeps the dialog from checking out now, empty when nothing does.
  QString problem() const;

 private:
  ListRequest request_;
  ListValues bound_;
  QLabel* message_ = nullptr;
};

// "INOUTMAN": dates in the installation's format, times as slot texts. A
// field holding an impossible date or a time that is not a slot text says so
// and keeps the focus; the dialog cannot be confirmed with it, nor checked out
// with a due-back time before the time left. Enter presses the likely button,
// as in "INOUTUSR".
class TypedDialog final : public tavlex::gui::FormDialog<Ui::INOUTMAN> {
 public:
  TypedDialog(const TypedRequest& request, QWidget* parent, HelpOpener help);
  Absence values() const;
  Choice chosen() const;
  // What is wrong with a field's text, empty when it is acceptable.
  QString problem(int id) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Marks a field bad (or good again); true when it is acceptable.
  bool check(int id);
  QLineEdit* field(int id) const;

  TypedRequest request_;
  QLabel* message_ = nullptr;
  int choice_ = 0;
};

// The three dialogs as the commands' port.
class QtStatusDialogs final : public StatusDialogs {
 public:
  QtStatusDialogs(QWidget* parent, HelpOpener help) : parent_(parent), help_(std::move(help)) {}
  std::optional<std::string> private_code() override;
  ListAnswer pick(const ListRequest& request) override;
  TypedAnswer typed(const TypedRequest& request) override;

 private:
  QWidget* parent_;
  HelpOpener help_;
};

}  // namespace tavlex::status::gui
