// The printer path drawn into a PDF file and read back with pdftotext: the
// same code that drives the default printer.
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "reports/gui/qt_printer.h"
#include "reports/harness.h"

using namespace tavlex;
using namespace tavlex::reports;
using namespace tavlex::reports::test;

namespace {

// Top-left corner of a word in the units pdftotext reports.
struct Word {
  QString text;
  double x, y;
};
using Page = QList<Word>;

// Words with their top-left corners, page by page (pdftotext -bbox).
QList<Page> read_pdf(const QString& path) {
  QProcess p;
  p.start("pdftotext", {"-bbox", path, "-"});
  // A timeout of 30 seconds or a failing exit gives an empty list, so page-count checks fail
  // rather than read garbage.
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  QList<Page> pages;
  // One pattern matches both a page start and a word. Each page start opens a new page, and the
  // words that follow append to the last one.
  static const QRegularExpression re(
      R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
  for (auto it = re.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(0).startsWith("<page")) {
      pages.append(Page{});
      continue;
    }
    pages.last().append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
  }
  return pages;
}

// Returns the first word with exactly this text, or nullptr.
const Word* find(const Page& page, const QString& text) {
  for (const Word& w : page)
    if (w.text == text) return &w;
  return nullptr;
}

std::vector<Row> people(int n) {
  std::vector<Row> rows;
  // Names run P100, P101, ...; every other field is the same in each row.
  for (int i = 0; i < n; ++i)
    rows.push_back(person("P" + std::to_string(100 + i), "O", 109, "19950605", 157, "19950606", "Dentist", "Home"));
  return rows;
}

// Runs MAINPRINT to the printer with `printer` in place of the fake.
void print(Harness& h, Printer& printer, Kind kind = Kind::Tvlx) {
  // The fake dialogs pick the printer at the first step. The environment is the harness's own
  // except for the given printer.
  h.dialogs.destination = Destination::Printer;
  ReportEnv env{h.st, h.rows, h.clock, h.pump, h.boxes, h.dialogs, printer, h.log};
  MAINPRINT(env, kind);
}

}  // namespace

class PrintPdfTest : public QObject {
  Q_OBJECT
 private slots:
  void headingsColumnsAndPageBreaks() {
    QTemporaryDir dir;
    // The measures the job will work with, from a job of its own.
    reports::gui::QtPrinter probe_printer = reports::gui::QtPrinter::to_pdf(dir.filePath("probe.pdf"));
    auto probe = probe_printer.open("TAVLEX.DOC", false);
    QVERIFY(probe->status() > 0);
    const int body = probe->make_font({"ARIAL", 8, false});
    // Narrow enough for every column to fit on the portrait page.
    const Widths widths{20, 19, 19, 10, 10};
    const PageLayout lay = page_layout(probe->metrics(body), widths);
    const double length = probe->page_length();
    probe->end();
    int per_page = 0;
    // Counts body rows from kFirstRow, stepping one row height, up to the row after which the next
    // would come within a row of the page end. For example, with length 100, first row 10 and
    // height 20, it counts rows at 10, 30, 50 and 70, so 4 per page.
    for (double row = kFirstRow;; row += lay.h) {
      ++per_page;
      if (row + lay.h >= length - lay.h) break;
    }

    // Three more people than fit on a page, so the first page is full and the second holds three.
    Harness h(people(per_page + 3));
    // The third row, checked below to be restored after printing.
    h.rows.go(2);
    h.dialogs.edit = [&](ReportForm& f, const WidthSource&) { f.widths = widths; };
    reports::gui::QtPrinter printer = reports::gui::QtPrinter::to_pdf(dir.filePath("out.pdf"));
    print(h, printer);
    QCOMPARE(h.log.activities, std::vector<std::string>{"Printed In-Out Listing"});
    QCOMPARE(h.rows.position(), 2u);

    const QList<Page> pages = read_pdf(dir.filePath("out.pdf"));
    QCOMPARE(pages.size(), 2);
    for (int p = 0; p < 2; ++p) {
      const Page& page = pages[p];
      QVERIFY(find(page, "Acme") && find(page, "Listing") && find(page, "06/05/95"));
      const Word* page_word = find(page, "Page");
      QVERIFY(page_word);
      QVERIFY(find(page, QString::number(p + 1)));
      // Column headers in upper case, each column at x(k) from column 1.
      const Word* name = find(page, "NAME");
      QVERIFY(name);
      const char* headers[] = {"NAME", "CHECKED", "DUE", "COMMENT", "CONTACT"};
      for (int k = 1; k < 5; ++k) {
        const Word* w = find(page, headers[k]);
        QVERIFY2(w, headers[k]);
        // Offsets are compared relative to NAME, to within a point, so the page margin drops out.
        QVERIFY2(std::abs((w->x - name->x) - (lay.x[k] - lay.x[0])) < 1.0, headers[k]);
        QVERIFY(std::abs(w->y - name->y) < 0.5);
      }
      // Headings start on the left edge with column 1.
      QVERIFY(std::abs(find(page, "Acme")->x - name->x) < 1.0);
      // Records: one name per row, the first 2 points below the header line.
      QList<const Word*> names;
      for (const Word& w : page)
        if (w.text.startsWith("P1")) names.append(&w);
      QCOMPARE(names.size(), p == 0 ? per_page : 3);
      // The first record sits below the header by kFirstRow minus header_row, and rows after it
      // are one row height apart.
      QVERIFY(std::abs((names[0]->y - name->y) - (kFirstRow - lay.header_row)) < 0.5);
      QVERIFY(std::abs((names[1]->y - names[0]->y) - lay.h) < 0.1);
      // Page two starts with the person right after the last one on page one.
      QCOMPARE(names[0]->text, QString::fromStdString("P" + std::to_string(100 + (p == 0 ? 0 : per_page))));
    }
  }

  void emptyTablePrintsOneBlankPage() {
    QTemporaryDir dir;
    Harness h;
    reports::gui::QtPrinter printer = reports::gui::QtPrinter::to_pdf(dir.filePath("empty.pdf"));
    print(h, printer);
    const QList<Page> pages = read_pdf(dir.filePath("empty.pdf"));
    QCOMPARE(pages.size(), 1);
    // A page is still produced, with no words on it.
    QVERIFY(pages[0].isEmpty());
  }

  void landscapeTurnsThePage() {
    QTemporaryDir dir;
    Harness h(people(1));
    h.dialogs.edit = [](ReportForm& f, const WidthSource&) { f.options.landscape = true; };
    reports::gui::QtPrinter printer = reports::gui::QtPrinter::to_pdf(dir.filePath("land.pdf"));
    print(h, printer);
    QProcess p;
    p.start("pdfinfo", {dir.filePath("land.pdf")});
    QVERIFY(p.waitForFinished(30000));
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression size(R"(Page size:\s+([\d.]+) x ([\d.]+))");
    const auto m = size.match(info);
    QVERIFY(m.hasMatch());
    // Width greater than height in the size pdfinfo prints.
    QVERIFY(m.captured(1).toDouble() > m.captured(2).toDouble());
  }

  void noDefaultPrinter() {
    // Only meaningful where no default printer exists.
    if (!QPrinterInfo::defaultPrinter().isNull()) QSKIP("this machine has a default printer");
    Harness h(people(2));
    reports::gui::QtPrinter printer;
    print(h, printer);
    // The setup failure shows one stop box, logs one error and records no activity.
    QCOMPARE(titled(h.boxes.stops), std::vector<std::string>{"Stop!: Printer Setup Error!"});
    QCOMPARE(h.log.errors, std::vector<std::string>{"Printer Setup Error"});
    QVERIFY(h.log.activities.empty());
  }
};

QTEST_MAIN(PrintPdfTest)
#include "print_pdf_test.moc"
