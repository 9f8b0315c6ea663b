/*
 * Keeps one help window for the program over the pages compiled in under :/help. The window shows
 * help_topics in a contents list, shows a page in a text browser, and filters the list by matching
 * search words against each topic's title and plain page text. open_help makes the window on first
 * use and parents it to the active modal dialog, or otherwise to the owner's window. It moves the
 * window back to the dialog's parent when that dialog finishes, and keeps it within the screen.
 */
#include "shell/gui/help_window.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

#include "util/gui/resource_library.h"

namespace tavlex::gui {

const QList<HelpTopic>& help_topics() {
  static const QList<HelpTopic> topics = {
      {"Index", "index.html", "Tavlex Help"},
      {"Board", "board.html", "Using the board"},
      {"F2", "f2.html", "Checking in or out (F2)"},
      {"F3", "f3.html", "Checking in or out with typed times (F3)"},
      {"F6", "f6.html", "Finding a name (F6)"},
      {"F10", "f10.html", "Your operating parameters (F10)"},
      {"Printing", "printing.html", "Printing"},
      {"System Setup", "system-setup.html", "System Setup"},
      {"In-Out Setup", "in-out-setup.html", "In-Out Setup"},
      {"User Log", "user-log.html", "Users"},
      {"Import User Names", "import-user-names.html", "Import User Names"},
      {"Activity Log", "activity-log.html", "Activity Log"},
      {"Error Log", "error-log.html", "Error Log"},
      {"Summarize", "summarize.html", "Database Summary"},
  };
  return topics;
}

// The keyword match ignores case, so "f6" and "F6" both give f6.html; an unknown keyword falls
// back to the index.
QString help_page(const QString& keyword) {
  for (const auto& t : help_topics())
    if (t.keyword.compare(keyword, Qt::CaseInsensitive) == 0) return t.page;
  return "index.html";
}

namespace {

// The HTML is stripped so that search words match only the visible text. A page that cannot be
// opened gives an empty text and can then match only by its title.
QString page_text(const QString& page) {
  QFile f(":/help/" + page);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QTextDocument doc;
  doc.setHtml(QString::fromUtf8(f.readAll()));
  return doc.toPlainText();
}

}  // namespace

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), search_(new QLineEdit), contents_(new QListWidget), browser_(new QTextBrowser) {
  init_resources();
  setObjectName("helpWindow");
  setWindowTitle(tr("Tavlex Help"));
  setWindowIcon(icon("LOGO"));
  search_->setObjectName("helpSearch");
  search_->setPlaceholderText(tr("Search the help"));
  search_->setClearButtonEnabled(true);
  contents_->setObjectName("helpContents");
  browser_->setObjectName("helpPage");
  browser_->setSearchPaths({":/help"});
  browser_->setOpenExternalLinks(false);

  for (const auto& t : help_topics()) {
    auto* item = new QListWidgetItem(t.title, contents_);
    item->setData(Qt::UserRole, t.page);
  }

  auto* left = new QWidget;
  auto* column = new QVBoxLayout(left);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new QLabel(tr("Contents")));
  column->addWidget(search_);
  column->addWidget(contents_);
  auto* split = new QSplitter;
  split->addWidget(left);
  split->addWidget(browser_);
  split->setStretchFactor(1, 1);
  // The contents list is as wide as its longest title, at the font in use.
  const int list_width = contents_->sizeHintForColumn(0) + 2 * contents_->frameWidth() +
                         contents_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
  // The list gets at least 220 pixels, and the window is 600 wider than the list. For example, a
  // list width of 180 becomes 220 and the window 820 by 560.
  split->setSizes({std::max(220, list_width), 560});
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(split);
  resize(std::max(220, list_width) + 600, 560);
  // Esc closes the help, wherever the focus is in it.
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  esc->setContext(Qt::WindowShortcut);
  connect(esc, &QShortcut::activated, this, &QWidget::close);

  // Both activating and single-clicking a topic open its page.
  connect(contents_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { show_page(item->data(Qt::UserRole).toString()); });
  connect(contents_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { show_page(item->data(Qt::UserRole).toString()); });
  connect(search_, &QLineEdit::textChanged, this, &HelpWindow::search);
  // Return opens the first topic still listed and finds the first search word in it; when every
  // topic is hidden it does nothing.
  connect(search_, &QLineEdit::returnPressed, this, [this] {
    for (int i = 0; i < contents_->count(); ++i)
      if (!contents_->item(i)->isHidden()) {
        show_page(contents_->item(i)->data(Qt::UserRole).toString());
        browser_->find(search_->text().split(' ', Qt::SkipEmptyParts).value(0));
        return;
      }
  });
  show_page("index.html");
}

void HelpWindow::show_page(const QString& page) { browser_->setSource(QUrl("qrc:/help/" + page)); }

QString HelpWindow::current_page() const { return browser_->source().fileName(); }

void HelpWindow::search(const QString& words) {
  // An empty search splits into no words, so every topic matches and shows again.
  const QStringList list = words.split(' ', Qt::SkipEmptyParts);
  for (int i = 0; i < contents_->count(); ++i) {
    QListWidgetItem* item = contents_->item(i);
    // Every page is read again from the resources each time the search text changes.
    QString text = item->text() + "\n" + page_text(item->data(Qt::UserRole).toString());
    bool match = true;
    for (const QString& w : list) match = match && text.contains(w, Qt::CaseInsensitive);
    item->setHidden(!match);
  }
}

QStringList HelpWindow::listed_pages() const {
  QStringList pages;
  for (int i = 0; i < contents_->count(); ++i)
    if (!contents_->item(i)->isHidden()) pages << contents_->item(i)->data(Qt::UserRole).toString();
  return pages;
}

namespace {

// The QPointer turns null if the window is destroyed, and open_help then builds a new one.
QPointer<HelpWindow> the_window;

// The whole window on the screen it opens on.
void keep_on_screen(QWidget* w) {
  const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  // The frame size is the decoration around the client area, so the client area must fit into the
  // available room minus that frame.
  const QSize frame = w->frameGeometry().size() - w->size();
  if (w->width() + frame.width() > room.width() || w->height() + frame.height() > room.height())
    w->resize(w->size().boundedTo(room.size() - frame));
  QRect at = w->frameGeometry();
  // The frame is clamped inside the available area; when the area is narrower than the frame, the
  // max pins it to the left edge. For example, an area of 0..1919, a width of 800 and a left of
  // 1500 give a limit of 1120, so the window moves to 1120.
  at.moveLeft(std::clamp(at.left(), room.left(), std::max(room.left(), room.right() + 1 - at.width())));
  at.moveTop(std::clamp(at.top(), room.top(), std::max(room.top(), room.bottom() + 1 - at.height())));
  w->move(at.topLeft());
}

}  // namespace

HelpWindow* open_help(const QString& keyword, QWidget* owner) {
  // Opened from a modal dialog the help belongs to the dialog, so that it
  // can be scrolled and searched while the dialog waits; when the dialog
  // closes it goes back to the main window.
  QWidget* modal = QApplication::activeModalWidget();
  QWidget* parent = modal ? modal : owner ? owner->window() : nullptr;
  if (!the_window) {
    the_window = new HelpWindow(parent);
  } else if (the_window->parentWidget() != parent) {
    const bool shown = the_window->isVisible();
    const QPoint at = the_window->pos();
    // Reparenting hides a widget, so its visibility and position are saved before and restored
    // after.
    the_window->setParent(parent, the_window->windowFlags());
    the_window->move(at);
    if (shown) the_window->show();
  }
  if (modal) {
    // The help goes back to the window of the dialog's parent; a dialog without a parent leaves
    // the help with no parent, as a top-level window of its own.
    QWidget* main = modal->parentWidget() ? modal->parentWidget()->window() : nullptr;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      QObject::connect(dialog, &QDialog::finished, the_window, [main] {
        if (!the_window || the_window->parentWidget() == main) return;
        const bool shown = the_window->isVisible();
        const QPoint at = the_window->pos();
        the_window->setParent(main, the_window->windowFlags());
        the_window->move(at);
        if (shown) the_window->show();
      });
  }
  // Close only hides the window, so the one instance and its place are kept for the next open.
  the_window->setAttribute(Qt::WA_DeleteOnClose, false);
  the_window->show_page(help_page(keyword));
  the_window->show();
  // Called after show, when the frame's size is known, so the whole frame can be kept within the
  // screen.
  keep_on_screen(the_window);
  the_window->raise();
  the_window->activateWindow();
  return the_window;
}

HelpWindow* open_help_index(QWidget* owner) { return open_help("Index", owner); }

// Only hides the window, because deleting on close is turned off; open_help shows the same window
// again.
void close_help() {
  if (the_window) the_window->close();
}

}  // namespace tavlex::gui
