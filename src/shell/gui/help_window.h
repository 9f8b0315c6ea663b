// The help: HTML pages compiled into the program, shown in a window with the
// contents, a search field and the pages themselves. F1 opens the index; the
// dialogs' help buttons open the page of their keyword.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace tavlex::gui {

struct HelpTopic {
  QString keyword;  // as the dialogs ask for it: "F2", "System Setup" ...
  QString page;     // the page under qrc:/help/
  QString title;
};

const QList<HelpTopic>& help_topics();
// The page of a keyword, "index.html" for an unknown one.
QString help_page(const QString& keyword);

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  void show_page(const QString& page);
  QString current_page() const;
  // Keeps in the contents only the topics whose page holds every word.
  void search(const QString& words);
  QStringList listed_pages() const;

 private:
  QLineEdit* search_;
  QListWidget* contents_;
  QTextBrowser* browser_;
};

// The one help window of the program, opened at the index or at a keyword.
HelpWindow* open_help_index(QWidget* owner = nullptr);
HelpWindow* open_help(const QString& keyword, QWidget* owner = nullptr);
void close_help();

}  // namespace tavlex::gui
