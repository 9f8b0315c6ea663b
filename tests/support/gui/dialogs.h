// Helpers for the Qt tests that act inside a modal dialog, which they reach
// through its controls' numeric ids. Header-only.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "support/fake_boxes.h"

namespace tavlex::test {

// Runs `act` on the modal dialog once its exec() has started.
inline void when_shown(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [act] {
    QWidget* w = QApplication::activeModalWidget();
    QVERIFY(w);
    act(w);
    if (w->isVisible()) static_cast<QDialog*>(w)->reject();  // a failed check must not leave it open
  });
}

// The control with the numeric id `id` (its name "idN" and its "controlId"
// property both say so), or null.
template <class W>
W* child(QWidget* dialog, int id) {
  W* w = dialog->findChild<W*>(QStringLiteral("id%1").arg(id));
  if (w && w->property("controlId").toInt() != id) return nullptr;
  return w;
}

inline void click(QWidget* dialog, int id) {
  auto* b = child<QPushButton>(dialog, id);
  QVERIFY2(b, qPrintable(QStringLiteral("no button %1").arg(id)));
  QTest::mouseClick(b, Qt::LeftButton);
}

// The texts of the stop boxes shown, in order.
inline QStringList stop_texts(const FakeMessageBoxes& boxes) {
  QStringList out;
  for (const StopBox& s : boxes.stops) out << QString::fromStdString(s.text);
  return out;
}

}  // namespace tavlex::test
