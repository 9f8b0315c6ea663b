// tavlex --help, --version and a wrong option, run as the program itself.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class CommandLineTest : public QObject {
  Q_OBJECT
 private:
  struct Run {
    int code;
    QString out;
    QString err;
  };
  // Runs the built binary with the given arguments, waits up to ten seconds for it, and returns
  // its exit code with its standard output and error read as UTF-8.
  Run run(const QStringList& args) {
    QProcess p;
    p.start(QString(TAVLEX_BIN_DIR) + "/tavlex", args);
    p.waitForFinished(10000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
  }

 private slots:
  void initTestCase() {
    // Each test needs the binary, so all are skipped when it is not in TAVLEX_BIN_DIR.
    if (!QFile::exists(QString(TAVLEX_BIN_DIR) + "/tavlex")) QSKIP("tavlex is not built");
  }

  void versionIsTheVersionBoxText() {
    Run r = run({"--version"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QString("Tavlex Network In-Out Tracking System 1.30 dated 06/06/95\n"));
  }

  void helpNamesTheDataDirectory() {
    Run r = run({"--help"});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.startsWith("Usage: tavlex [DATADIR]"));
  }

  // Started from a desktop menu, without a data directory: the system-wide
  // KESTRIN.INI's "DataPath" is the board, and the person signs on there.
  void withoutADataDirectoryTheSystemWideDataPathIsUsed() {
    QTemporaryDir tmp;
    const QString board = tmp.filePath("board");
    // tavlexctl with the board path and demo must exit with 0 before the program starts.
    QCOMPARE(QProcess::execute(QString(TAVLEX_BIN_DIR) + "/tavlexctl", {board, "demo"}), 0);
    auto spit = [](const QString& path, const QByteArray& text) {
      QDir().mkpath(QFileInfo(path).path());
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(text);
    };
    spit(tmp.filePath("xdg/KESTRIN.INI"), "[TAVLEX]\nDataPath=" + board.toUtf8() + "\n");
    spit(tmp.filePath("win/KESTRIN.INI"), "[TAVLEX]\nUserName=ANNA BERG\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // XDG_CONFIG_DIRS names a directory that holds no KESTRIN.INI before the one that does, so the
    // lookup has to go past the first entry.
    env.insert("XDG_CONFIG_DIRS", tmp.filePath("elsewhere") + ":" + tmp.filePath("xdg"));
    // The per-person KESTRIN.INI in TAVLEX_WINDIR supplies only the user name; the data path comes
    // from the system-wide one.
    env.insert("TAVLEX_WINDIR", tmp.filePath("win"));
    env.insert("TAVLEX_NETWORK", "none");
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess tavlex;
    tavlex.setProcessEnvironment(env);
    tavlex.setWorkingDirectory(tmp.path());
    tavlex.start(QString(TAVLEX_BIN_DIR) + "/tavlex", {});
    QVERIFY(tavlex.waitForStarted());
    // The sign-on is recorded in the person's record of that board.
    bool signed_on = false;
    QElapsedTimer clock;
    clock.start();
    // Polls the users listing every 100 ms until the sign-on shows, 20 seconds pass or the program
    // exits.
    while (!signed_on && clock.elapsed() < 20000 && tavlex.state() == QProcess::Running) {
      QProcess ctl;
      ctl.setProcessEnvironment(env);
      ctl.start(QString(TAVLEX_BIN_DIR) + "/tavlexctl", {board, "users"});
      ctl.waitForFinished(10000);
      for (const QString& line : QString::fromUtf8(ctl.readAllStandardOutput()).split('\n'))
        if (line.startsWith("ANNA BERG") && line.trimmed().endsWith(" 1")) signed_on = true;
      if (!signed_on) QTest::qWait(100);
    }
    tavlex.kill();
    tavlex.waitForFinished();
    QVERIFY2(signed_on, qPrintable(QString::fromUtf8(tavlex.readAllStandardError())));
    // The working directory is tmp, so this checks nothing was created in the current directory
    // instead of the board.
    QVERIFY(!QFile::exists(tmp.filePath("SYST.DB")));
  }

  void unknownOptionIsAUsageError() {
    Run r = run({"--frobnicate"});
    // An unknown option exits with code 2 and names the option on standard error.
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.contains("unknown option --frobnicate"));
  }
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
