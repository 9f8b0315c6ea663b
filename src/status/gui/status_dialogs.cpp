/*
 * Builds the three status dialogs on forms whose controls carry numeric ids: 101 to 302 for
 * fields, 901 to 905 for buttons. QtStatusDialogs runs each dialog modally on the stack and
 * returns the button pressed, mapped by choice_of, together with the values read from the dialog.
 * PickDialog writes list selections straight into a copy of the request's values. TypedDialog
 * validates its masked fields when they lose focus and again on each confirming button. Times and
 * due-back checks depend on the request carrying slot texts (MSHOW).
 */
#include "status/gui/status_dialogs.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFocusEvent>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "shell/listing_logic.h"
#include "status/due_back.h"
#include "util/text.h"

namespace tavlex::status::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

// 901 gives In, 902 Unavailable and 903 Out; 904 and any other id, such as TypedDialog's initial
// 0, give NoChange.
Choice choice_of(int id) {
  switch (id) {
    case 901:
      return Choice::In;
    case 902:
      return Choice::Unavailable;
    case 903:
      return Choice::Out;
    default:
      return Choice::NoChange;
  }
}

// A help button: the help file at `keyword`, then the focus on `first`.
void wire_help(QAbstractButton* button, QWidget* first, const QString& keyword, HelpOpener help) {
  // The connection's receiver is `first`, so it ends if that field is destroyed; with a null
  // opener the button only moves the focus.
  QObject::connect(button, &QAbstractButton::clicked, first, [first, keyword, help] {
    if (help) help(keyword);
    first->setFocus();
  });
}

void set_line(QLineEdit* e, const std::string& text) { e->setText(q(util::rtrim(text))); }
std::string line(const QLineEdit* e) { return s(e->text()); }

// The button Enter presses: "Check In" (901) for a person who is out or
// unavailable, "Check Out" (903) for one who is in. The buttons are 901 to
// 905 of the form.
template <class Form>
void likely_default(const Form& ui, bool out) {
  const int likely = out ? 901 : 903;
  const std::pair<int, QPushButton*> buttons[] = {
      {901, ui.id901}, {902, ui.id902}, {903, ui.id903}, {904, ui.id904}, {905, ui.id905}};
  // Exactly one of the five buttons ends up both autoDefault and default (901 when out is true).
  // Every other button is cleared, so a default set in the form does not survive.
  for (const auto& [id, b] : buttons) {
    b->setAutoDefault(id == likely);
    b->setDefault(id == likely);
  }
}

// The message line under the fields, hidden until there is something to say.
QLabel* message_line(tavlex::gui::ResourceDialog* d) {
  auto* message = new QLabel(d);
  message->setObjectName("message");
  message->setStyleSheet("color: #b00000");
  message->setWordWrap(true);
  message->hide();
  // The label goes right after the first layout item only when the layout is a QVBoxLayout; with
  // any other layout it is parented but not laid out.
  if (auto* box = qobject_cast<QVBoxLayout*>(d->layout())) box->insertWidget(1, message);
  return message;
}

// Unavailable (902) and Out (903) get the due-back check; In and No Change skip it.
bool writes_absence(int id) { return id == 902 || id == 903; }

}  // namespace

// --- INOUTALT ------------------------------------------------------------------------------

CodeDialog::CodeDialog(QWidget* parent, HelpOpener help) : FormDialog("INOUTALT", parent) {
  ui.id101->setEchoMode(QLineEdit::Password);
  close_on(ui.id901, 901);
  close_on(ui.id902, 902);
  wire_help(ui.id903, ui.id101, "F2", std::move(help));
}

std::optional<std::string> CodeDialog::ask() {
  // Any result other than 901, including 902 or closing the window, yields no code; 903 opens help
  // without closing.
  if (run() != 901) return std::nullopt;
  return line(ui.id101);
}

// --- INOUTUSR ------------------------------------------------------------------------------

PickDialog::PickDialog(const ListRequest& r, QWidget* parent, HelpOpener help)
    : FormDialog("INOUTUSR", parent), request_(r), bound_(r.values) {
  setWindowTitle(q(r.title));
  std::vector<std::string> slot_texts;
  if (r.MSHOW) slot_texts.assign(r.MSHOW->begin(), r.MSHOW->end());
  struct Bind {
    QListWidget* list;
    const std::vector<std::string>* items;
    std::string* text;
  } binds[] = {{ui.id101, &r.left_dates, &bound_.date_left},
               {ui.id102, &slot_texts, &bound_.time_left},
               {ui.id201, &r.back_dates, &bound_.date_back},
               {ui.id202, &slot_texts, &bound_.time_back}};
  for (const Bind& b : binds) {
    QListWidget* list = b.list;
    int selected = -1;
    // Matching compares trimmed, upper-cased texts and takes the first hit, so a bound " 9:00am"
    // selects an item "9:00AM". With no match, no row is selected and the bound text stays as the
    // request gave it.
    const std::string wanted = util::upper(util::trim(*b.text));
    for (std::size_t i = 0; i < b.items->size(); ++i) {
      list->addItem(q((*b.items)[i]));
      if (selected < 0 && util::upper(util::trim((*b.items)[i])) == wanted) selected = static_cast<int>(i);
    }
    if (selected >= 0) {
      list->setCurrentRow(selected);
      list->scrollToItem(list->item(selected), QAbstractItemView::PositionAtCenter);
    } else {
      list->setCurrentRow(-1);
    }
    // Only a chosen entry binds: the list taking the focus moves its current
    // row to the first entry without choosing it.
    std::string* text = b.text;
    // `text` points into bound_, a member of the dialog, so it stays valid for the dialog's life;
    // slot_texts is only read inside this loop.
    connect(list, &QListWidget::itemSelectionChanged, this, [text, list] {
      const QList<QListWidgetItem*> chosen = list->selectedItems();
      if (!chosen.isEmpty()) *text = s(chosen.first()->text());
    });
  }
  set_line(ui.id301, r.values.comment);
  set_line(ui.id302, r.values.contact);
  message_ = message_line(this);
  // In (901) and No Change (904) close at once. Unavailable and Out close only when problem() is
  // empty; otherwise the message line shows why and the dialog stays open.
  close_on(ui.id901, 901);
  close_on(ui.id904, 904);
  for (const auto& [id, b] : {std::pair<int, QAbstractButton*>{902, ui.id902}, {903, ui.id903}})
    connect(b, &QAbstractButton::clicked, this, [this, id = id] {
      const QString why = problem();
      message_->setText(why);
      message_->setVisible(!why.isEmpty());
      if (why.isEmpty()) choose(id);
    });
  likely_default(ui, r.out);
  wire_help(ui.id905, ui.id101, "F2", std::move(help));
  ui.id101->setFocus();
}

QString PickDialog::problem() const {
  // Without slot texts there is nothing to compare times against, so nothing is refused.
  if (!request_.MSHOW) return {};
  // values() supplies the comment and contact as currently typed; the date list texts are
  // converted using the request's format and today.
  const ListValues v = values();
  const Absence a{date_of_text(v.date_left, request_.format, request_.today),
                  v.time_left,
                  date_of_text(v.date_back, request_.format, request_.today),
                  v.time_back,
                  v.comment,
                  v.contact};
  return q(due_back_problem(a, *request_.MSHOW, request_.format));
}

ListValues PickDialog::values() const {
  // List fields come from bound_, which keeps the request's values until an entry is chosen; the
  // two line edits are read on every call.
  ListValues v = bound_;
  v.comment = line(ui.id301);
  v.contact = line(ui.id302);
  return v;
}

Choice PickDialog::chosen() const { return choice_of(choice()); }

// --- INOUTMAN ------------------------------------------------------------------------------

namespace {

constexpr int kDateFields[] = {101, 201};
constexpr int kTimeFields[] = {102, 202};
constexpr int kChecked[] = {101, 102, 201, 202};

bool is_date_field(int id) { return id == 101 || id == 201; }

}  // namespace

TypedDialog::TypedDialog(const TypedRequest& r, QWidget* parent, HelpOpener help)
    : FormDialog("INOUTMAN", parent), request_(r) {
  setWindowTitle(q(r.title));
  // "@D": the installation's date picture with digits in place of its letters.
  QString date_mask = QString::fromLatin1(util::date_format_picture(r.format));
  for (QChar& c : date_mask)
    if (c.isLetter()) c = '9';
  date_mask += "; ";
  // A 12-hour clock adds two required letters, forced to upper case, for AM or PM.
  const QString time_mask = r.clock == "12" ? "99:99 >AA; " : "99:99; ";
  for (int id : kDateFields)
    if (QLineEdit* e = field(id)) e->setInputMask(date_mask);
  for (int id : kTimeFields)
    if (QLineEdit* e = field(id)) e->setInputMask(time_mask);
  if (QLineEdit* e = field(101)) e->setText(q(util::date_to_text(r.values.date_left, r.format)));
  if (QLineEdit* e = field(201)) e->setText(q(util::date_to_text(r.values.date_back, r.format)));
  set_line(ui.id102, r.values.time_left);
  set_line(ui.id202, r.values.time_back);
  set_line(ui.id301, r.values.comment);
  set_line(ui.id302, r.values.contact);

  message_ = message_line(this);

  // Only the four date and time fields are watched; comment and contact are never checked.
  for (int id : kChecked)
    if (QLineEdit* e = field(id)) e->installEventFilter(this);

  // 901 to 903 write: they confirm only when every field is acceptable.
  for (const auto& [id, b] : {std::pair<int, QAbstractButton*>{901, ui.id901}, {902, ui.id902}, {903, ui.id903}}) {
    connect(b, &QAbstractButton::clicked, this, [this, id = id] {
      // Fields are checked in the order 101, 102, 201, 202. The first bad one takes the focus and
      // cancels the click, and its message stays shown.
      for (int f : kChecked) {
        if (!check(f)) {
          field(f)->setFocus();
          return;
        }
      }
      if (writes_absence(id) && request_.MSHOW) {
        const std::string why = due_back_problem(values(), *request_.MSHOW, request_.format);
        if (!why.empty()) {
          message_->setText(q(why));
          message_->show();
          // The focus goes to the due-back date whichever part of the timing is at fault.
          field(201)->setFocus();
          return;
        }
      }
      choice_ = id;
      accept();
    });
  }
  likely_default(ui, r.out);
  // No Change confirms without checking any field, and 904 maps to NoChange.
  connect(ui.id904, &QAbstractButton::clicked, this, [this] {
    choice_ = 904;
    accept();
  });
  wire_help(ui.id905, ui.id101, "F3", std::move(help));
  ui.id101->setFocus();
}

// Any id other than the six fields gives nullptr, which check() treats as acceptable.
QLineEdit* TypedDialog::field(int id) const {
  switch (id) {
    case 101:
      return ui.id101;
    case 102:
      return ui.id102;
    case 201:
      return ui.id201;
    case 202:
      return ui.id202;
    case 301:
      return ui.id301;
    case 302:
      return ui.id302;
    default:
      return nullptr;
  }
}

QString TypedDialog::problem(int id) const {
  const QLineEdit* e = field(id);
  if (!e) return {};
  const std::string text = s(e->text());
  if (is_date_field(id)) {
    // A date passes only when the mask is complete and text_to_date gives a non-empty result, so
    // text that fits the mask but does not parse is refused.
    if (e->hasAcceptableInput() && !util::text_to_date(text, request_.format, request_.today).empty()) return {};
    return QString("Not a date: type it as %1").arg(QString::fromLatin1(util::date_format_picture(request_.format)));
  }
  // A time passes only when slot texts are present and INOUTCHK accepts it; the message matches
  // the clock setting used for the mask.
  if (e->hasAcceptableInput() && request_.MSHOW && shell::INOUTCHK(text, *request_.MSHOW)) return {};
  if (request_.clock == "12") return "Not a time slot: hours 00 to 11 AM or 01 to 12 PM, minutes in steps of five";
  return "Not a time slot: hours 00 to 23, minutes in steps of five";
}

bool TypedDialog::check(int id) {
  QLineEdit* e = field(id);
  if (!e) return true;
  const QString why = problem(id);
  e->setToolTip(why);
  // The problem is stored on the field so that a later check of another field can tell whether any
  // field is still bad.
  e->setProperty("problem", why);
  e->setStyleSheet(why.isEmpty() ? QString() : "QLineEdit { border: 1px solid #b00000 }");
  if (why.isEmpty()) {
    bool other_bad = false;
    for (int f : kChecked)
      if (f != id && field(f) && !field(f)->property("problem").toString().isEmpty()) other_bad = true;
    // The message line is hidden only when no other checked field still carries a problem; that
    // also clears a due-back message left from a click.
    if (!other_bad) message_->hide();
    return true;
  }
  message_->setText(why);
  message_->show();
  // The tooltip appears under the field's bottom-left corner, and only while the field is visible.
  if (e->isVisible()) QToolTip::showText(e->mapToGlobal(QPoint(0, e->height())), why, e);
  return false;
}

bool TypedDialog::eventFilter(QObject* watched, QEvent* event) {
  // Leaving a bad field is refused: it keeps the focus. Closing the dialog or
  // switching to another window is not leaving it.
  if (event->type() == QEvent::FocusOut && isVisible()) {
    auto* e = qobject_cast<QLineEdit*>(watched);
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (e && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      // A field without a "controlId" property reads 0, which field() maps to nullptr and check()
      // accepts.
      const int id = e->property("controlId").toInt();
      if (!check(id)) {
        QPointer<QLineEdit> keep(e);
        // The focus is given back on the next pass of the event loop, after the focus change in
        // progress has finished; the QPointer skips this if the field is gone.
        QTimer::singleShot(0, this, [this, keep] {
          if (keep && isVisible()) keep->setFocus();
        });
      }
    }
  }
  return FormDialog::eventFilter(watched, event);
}

Absence TypedDialog::values() const {
  Absence a;
  a.date_left = util::text_to_date(line(ui.id101), request_.format, request_.today);
  a.time_left = line(ui.id102);
  a.date_back = util::text_to_date(line(ui.id201), request_.format, request_.today);
  a.time_back = line(ui.id202);
  a.comment = line(ui.id301);
  a.contact = line(ui.id302);
  return a;
}

Choice TypedDialog::chosen() const { return choice_of(choice_); }

// --- the port --------------------------------------------------------------------------------

std::optional<std::string> QtStatusDialogs::private_code() {
  CodeDialog d(parent_, help_);
  return d.ask();
}

ListAnswer QtStatusDialogs::pick(const ListRequest& request) {
  PickDialog d(request, parent_, help_);
  d.run();
  return {d.chosen(), d.values()};
}

TypedAnswer QtStatusDialogs::typed(const TypedRequest& request) {
  TypedDialog d(request, parent_, help_);
  d.exec();
  // Closing the window or pressing Escape rejects the dialog; the answer is then NoChange with the
  // request's values unchanged.
  if (d.result() != QDialog::Accepted) return {Choice::NoChange, request.values};
  return {d.chosen(), d.values()};
}

}  // namespace tavlex::status::gui
