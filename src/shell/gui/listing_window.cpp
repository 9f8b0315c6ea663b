#include "shell/gui/listing_window.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace tavlex::gui {

void ListingWindow::INOUTLST(bool) {
  if (window_) return;
  st_.shell.CMSG = st_.MUSERSORT == 2 ? "Sorted by Status" : "Sorted by Name";
  auto* label = new QLabel(QObject::tr("The in-out listing is not available yet in this version of Tavlex."));
  label->setAlignment(Qt::AlignCenter);
  label->setAutoFillBackground(true);
  label->setFocusPolicy(Qt::StrongFocus);
  window_ = mdi_->addSubWindow(label, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  window_->setObjectName("listingWindow");
  window_->setAttribute(Qt::WA_DeleteOnClose);
  window_->setWindowTitle(QString::fromStdString(st_.shell.CMSG));
  QRect area = mdi_->viewport()->rect();
  window_->setGeometry(8, 8, std::max(200, area.width() - 16), std::max(120, area.height() - 16));
  window_->show();
  label->setFocus();
}

void ListingWindow::close() {
  if (window_) window_->close();
}

void ListingWindow::focus() {
  if (window_ && window_->widget()) window_->widget()->setFocus();
}

}  // namespace tavlex::gui
