#include "util/gui/fit_contents.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QWidget>
#include <algorithm>

namespace tavlex::gui {

namespace {

class Fitter final : public QObject {
 public:
  explicit Fitter(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_) {
      switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::LayoutRequest:
        case QEvent::FontChange:
        case QEvent::StyleChange:
          fit();
          break;
        default:
          break;
      }
    }
    return false;
  }

 private:
  void fit() {
    QLayout* layout = window_->layout();
    if (!layout || fitting_) return;
    fitting_ = true;
    // A word-wrapped label needs as many lines as its width gives it; its
    // minimum height says so to every layout it sits in, and the window's
    // minimum size follows from them. A wider window needs fewer lines.
    for (int pass = 0; pass < 4; ++pass) {
      layout->activate();
      bool changed = false;
      for (QLabel* label : window_->findChildren<QLabel*>()) {
        if (!label->wordWrap() || label->isHidden()) continue;
        const int need = label->heightForWidth(label->width());
        if (need > 0 && label->minimumHeight() != need) {
          label->setMinimumHeight(need);
          changed = true;
        }
      }
      if (!changed) break;
      layout->invalidate();
      layout->activate();
      const QSize least = layout->totalMinimumSize();
      if (window_->height() < least.height()) window_->resize(window_->width(), least.height());
    }
    fitting_ = false;
  }

  QWidget* window_;
  bool fitting_ = false;
};

}  // namespace

void fit_contents(QWidget* window) {
  if (!window || window->property("fitsContents").toBool()) return;
  window->setProperty("fitsContents", true);
  new Fitter(window);
}

}  // namespace tavlex::gui
