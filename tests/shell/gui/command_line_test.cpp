// tavlex --help, --version and a wrong option, run as the program itself.
#include <QFile>
#include <QProcess>
#include <QTest>

class CommandLineTest : public QObject {
  Q_OBJECT
private:
  struct Run {
    int code;
    QString out;
    QString err;
  };
  Run run(const QStringList& args) {
    QProcess p;
    p.start(QString(TAVLEX_BIN_DIR) + "/tavlex", args);
    p.waitForFinished(10000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
  }

private slots:
  void initTestCase() {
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

  void unknownOptionIsAUsageError() {
    Run r = run({"--frobnicate"});
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.contains("unknown option --frobnicate"));
  }
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
