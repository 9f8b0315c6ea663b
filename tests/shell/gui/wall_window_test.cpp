// The wall display on the offscreen platform: pages and counts on a demo
// board, a person checked out by tavlexctl in another process showing at the
// next live check, the quit question, and that neither the window nor the
// program writes a byte of the data directory.
#include "shell/gui/wall_window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "store/env.h"
#include "support/fake_clock.h"
#include "support/workstation.h"
#include "util/clock.h"
#include "util/gui/message_boxes.h"
#include "util/gui/resource_library.h"

using namespace tavlex;

namespace {

// Every file of the data directory with its bytes and its time of change.
QMap<QString, QPair<QByteArray, QDateTime>> snapshot(const QString& dir) {
  QMap<QString, QPair<QByteArray, QDateTime>> files;
  for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files)) {
    QFile f(info.filePath());
    if (f.open(QIODevice::ReadOnly)) files[info.fileName()] = {f.readAll(), info.lastModified()};
  }
  return files;
}

int ctl(const QStringList& args) { return QProcess::execute(QString(TAVLEX_BIN_DIR) + "/tavlexctl", args); }

}  // namespace

class WallWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir tmp;
  QString board;

 private slots:
  void initTestCase() {
    gui::init_resources();
    board = tmp.filePath("board");
    QCOMPARE(ctl({board, "demo"}), 0);
    // tavlexctl signs on as a person of its own, through KESTRIN.INI.
    QDir().mkpath(tmp.filePath("win"));
    QFile ini(tmp.filePath("win/KESTRIN.INI"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[TAVLEX]\nUserName=CONSOLE\n");
    ini.close();
    qputenv("TAVLEX_WINDIR", tmp.filePath("win").toUtf8());
    qputenv("TAVLEX_NETWORK", "none");
  }

  void pagesCountsAndAChangeFromAnotherProcess() {
    test::WorkstationOf<util::FakeClock, util::NullEventPump> ws(board.toStdString());
    util::FakeClock& clock = ws.clock;
    gui::QtMessageBoxes boxes;
    shell::Wall wall(ws.env);
    const auto before = snapshot(board);
    QVERIFY(wall.open(boxes).ok());
    gui::WallWindow window(wall, boxes);
    window.timer().stop();  // the test drives the clock
    window.resize(800, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const int people = static_cast<int>(wall.rows().size());
    QVERIFY(people > 5);
    QCOMPARE(wall.rows_per_page(), 5);
    const int pages = (people + 4) / 5;
    QCOMPARE(window.page_text(), QString("page 1 of %1").arg(pages));
    const shell::WallCounts counts = wall.counts();
    QCOMPARE(counts.in + counts.out + counts.unavailable, people);
    QCOMPARE(window.counts_text(),
             QString("In %1   Out %2   Unavailable %3").arg(counts.in).arg(counts.out).arg(counts.unavailable));
    QCOMPARE(window.title_text(), QString::fromStdString(wall.title()));
    QVERIFY(!window.grab().isNull());

    // The pages turn through the live checks of the one-second timer.
    for (int second = 1; second <= 10; ++second) {
      clock.advance_ms(1000);
      window.tick();
    }
    QCOMPARE(window.page_text(), QString("page 2 of %1").arg(pages));
    window.grab();
    QCOMPARE(snapshot(board), before);  // open, live, paging: nothing written

    // A person checked out on another workstation shows at the next check.
    const std::string anna = "ANNA BERG";
    auto line_of = [&wall, &anna]() -> std::string {
      for (std::size_t i = 0; i < wall.rows().size(); ++i)
        if (wall.rows().row(i).text[1].rfind(anna, 0) == 0) return wall.rows().row(i).picture;
      return "none";
    };
    QCOMPARE(line_of(), std::string("GRN"));
    QCOMPARE(ctl({board, "out", QString::fromStdString(anna), "--comment", "Lunch"}), 0);
    clock.advance_ms(shell::kWallLiveMs);
    window.tick();
    QCOMPARE(line_of(), std::string("RED"));
    QCOMPARE(wall.counts(), (shell::WallCounts{counts.in - 1, counts.out + 1, counts.unavailable}));

    // Esc asks; No keeps the wall, Yes (Ctrl+Q) closes it.
    gui::QtMessageBoxes::setNextAnswer(QMessageBox::No);
    QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(gui::QtMessageBoxes::lastText(), QString("Close the wall display?"));
    QVERIFY(window.isVisible());
    gui::QtMessageBoxes::setNextAnswer(QMessageBox::Yes);
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window.isVisible());
  }

  // The program itself, through a live check: no sign-on record, no log
  // entry, no check-in, no repair; every table and index file as it was.
  void theProgramWritesNothing() {
    const auto before = snapshot(board);
    QProcess wall;
    wall.start(QString(TAVLEX_BIN_DIR) + "/tavlex", {"--wall", board});
    QVERIFY(wall.waitForStarted());
    QTest::qWait(3500);
    QCOMPARE(wall.state(), QProcess::Running);
    wall.kill();
    wall.waitForFinished();
    QCOMPARE(snapshot(board), before);
  }

  // Without a data directory the wall says so and ends; it never asks.
  void withoutADataDirectoryItEnds() {
    QProcess wall;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_DIRS", tmp.filePath("nowhere"));
    env.insert("XDG_CONFIG_HOME", tmp.filePath("nowhere"));
    env.insert("TAVLEX_WINDIR", tmp.filePath("nowhere"));
    wall.setProcessEnvironment(env);
    wall.start(QString(TAVLEX_BIN_DIR) + "/tavlex", {"--wall"});
    QVERIFY(wall.waitForFinished(10000));
    QCOMPARE(wall.exitCode(), 1);
    QVERIFY(QString::fromUtf8(wall.readAllStandardError()).contains("no data directory"));
  }
};

QTEST_MAIN(WallWindowTest)
#include "wall_window_test.moc"
