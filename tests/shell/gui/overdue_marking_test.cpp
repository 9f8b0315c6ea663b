// The board's overdue marking: with automatic check-in off, the due-back cell
// of a person absent past it turns red with the tooltip "Overdue since ...",
// as the clock reaches the due-back slot; nothing is written meanwhile.
#include <QColor>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "shell/gui/listing_model.h"
#include "store/dbcheck.h"
#include "store/settings.h"
#include "store/tables.h"
#include "support/test_env.h"
#include "util/ports.h"

using namespace tavlex;

namespace {

const util::Date kToday = util::Date::from_ymd(1995, 6, 5);
constexpr int kNineAm = 9 * 12 + 1;  // the slot that begins at 09:00

struct Office : test::TestEnvOf<util::FakeClock, util::NullEventPump> {
  Office() {
    clock.set(kToday, 8, 50);
    store::SYS_INIT(st);
    st.settings.MSYSTAUTO = false;
    if (!store::create_missing_tables(env).ok()) qFatal("cannot create the tables");
    add("ADAMS", "I", {}, 0);
    add("BAKER", "O", kToday, kNineAm);               // due at 09:00 today
    add("CLARK", "U", kToday.add_days(-1), kNineAm);  // due yesterday
    add("DAVIS", "O", kToday.add_days(1), kNineAm);   // due tomorrow
  }
  void add(const char* name, const char* status, util::Date back, int slot) {
    db.select(1);
    if (!db.used()) {
      db.use(st.data_file(store::kUserFile), store::kUserAlias);
      (void)db.ord_list_add(st.data_file(store::kUserN1File));
      (void)db.ord_list_add(st.data_file(store::kUserN2File));
    }
    db.append_blank();
    (void)store::write_user_defaults(db);
    (void)db.put_c("USERNAME", name);
    (void)db.put_c("USERSTAT", status);
    if (std::string(status) != "I") {
      (void)db.put_d("DATELEFT", kToday.add_days(-1));
      (void)db.put_n("TIMELEFT", kNineAm);
      (void)db.put_d("DATEBACK", back);
      (void)db.put_n("TIMEBACK", slot);
    }
    db.unlock();
  }
  QByteArray bytes() {
    QFile f(QString::fromStdString(st.data_file(store::kUserFile)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

// For each row: "red" and the tooltip when the due-back cell is marked, "-" otherwise.
QStringList marks(const gui::ListingModel& m) {
  QStringList out;
  for (int r = 0; r < m.rowCount(); ++r) {
    const QModelIndex due = m.index(r, 3);
    const QVariant colour = due.data(Qt::ForegroundRole);
    out << (colour.isValid() && colour.value<QColor>() == QColor(Qt::red) ? due.data(Qt::ToolTipRole).toString()
                                                                          : QString("-"));
  }
  return out;
}

}  // namespace

class OverdueMarkingTest : public QObject {
  Q_OBJECT
 private slots:
  void marksWhoIsPastTheDueBackAsTheClockMoves();
  void nothingIsMarkedWhileAutomaticCheckInIsOn();
};

void OverdueMarkingTest::marksWhoIsPastTheDueBackAsTheClockMoves() {
  Office o;
  const QByteArray before = o.bytes();
  shell::ListingRows rows(o.db, o.st, o.clock);
  gui::ListingModel model(rows);
  QCOMPARE(marks(model), QStringList({"-", "-", "Overdue since 09:00 AM  06/04 Sun", "-"}));
  QCOMPARE(model.index(2, 3).data().toString(), QString("09:00 AM  06/04 Sun"));  // the text itself unchanged

  // 09:00: BAKER's due-back slot begins; the model tells the views about the
  // column once, and not again within the slot.
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  model.mark_overdue();
  QCOMPARE(changed.size(), 0);
  o.clock.set(kToday, 9, 0);
  model.mark_overdue();
  QCOMPARE(changed.size(), 1);
  QCOMPARE(changed.first().at(0).value<QModelIndex>().column(), 3);
  QCOMPARE(marks(model),
           QStringList({"-", "Overdue since 09:00 AM  06/05 Mon", "Overdue since 09:00 AM  06/04 Sun", "-"}));
  o.clock.set(kToday, 9, 4);
  model.mark_overdue();
  QCOMPARE(changed.size(), 1);
  QCOMPARE(o.bytes(), before);
}

void OverdueMarkingTest::nothingIsMarkedWhileAutomaticCheckInIsOn() {
  Office o;
  o.st.settings.MSYSTAUTO = true;
  shell::ListingRows rows(o.db, o.st, o.clock);
  gui::ListingModel model(rows);
  QCOMPARE(marks(model), QStringList({"-", "-", "-", "-"}));
  QCOMPARE(model.index(2, 3).data(Qt::ToolTipRole).toString(), QString("09:00 AM  06/04 Sun"));
}

QTEST_MAIN(OverdueMarkingTest)
#include "overdue_marking_test.moc"
