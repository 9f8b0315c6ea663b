/*
 * Implements PrintJob by collecting each page's text-drawing operators in memory, then writing a
 * complete PDF file in end(). PdfPrinter::open makes a PdfJob that shares the printer's error
 * string, so PdfPrinter::error reports the last job's failure. The file is opened when the job is
 * built, and status() is 0 if that fails. say converts top-left positions in points into PDF's
 * bottom-up coordinates inside a 36-point margin. A job destroyed without end() leaves the created
 * file empty.
 */
#include "reports/pdf_printer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "util/export_text.h"

namespace tavlex::reports {

namespace {

// Landscape swaps these two for the page size.
constexpr double kA4Width = 595.28, kA4Height = 841.89;  // points
constexpr double kMargin = 36;                           // half an inch
constexpr double kAscent = 0.905;                        // of the font size: Arial's ascent
constexpr double kLineHeight = 1.15;                     // of the font size: Arial's line spacing
constexpr double kAverageWidth = 0.441;                  // of the font size: Arial's average character width

// Two decimals, e.g. 36 gives "36.00" and 595.28 gives "595.28".
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// A PDF string literal of UTF-8 text in WinAnsiEncoding (Latin-1 as it stands).
std::string pdf_string(std::string_view raw) {
  // Bytes below 0x80 pass through unchanged. A lead byte tells the sequence length, and only
  // two-byte sequences are decoded. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, é. Any result
  // below 0xA0 and every longer sequence becomes "?". Parentheses and backslashes are escaped, and
  // control characters below 0x20 become blanks.
  const std::string text = util::valid_utf8(raw);
  std::string out = "(";
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    unsigned cp = c;
    if (c >= 0x80) {
      // One UTF-8 character; only two-byte sequences can be Latin-1.
      std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      cp = '?';
      if (n == 2 && i + 1 < text.size()) cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      if (cp < 0xA0) cp = '?';
      i += n - 1;
    }
    if (cp == '(' || cp == ')' || cp == '\\') out += '\\';
    if (cp < 0x20) cp = ' ';
    out += static_cast<char>(cp);
  }
  return out + ")";
}

class PdfJob final : public PrintJob {
 public:
  // Each job overwrites the shared error: empty when the file opened, the reason otherwise.
  PdfJob(std::string path, bool landscape, std::shared_ptr<std::string> error)
      : path_(std::move(path)),
        width_(landscape ? kA4Height : kA4Width),
        height_(landscape ? kA4Width : kA4Height),
        error_(std::move(error)) {
    f_ = std::fopen(path_.c_str(), "wb");
    *error_ = f_ ? "" : "cannot create " + path_ + ": " + std::strerror(errno);
  }
  ~PdfJob() override {
    if (f_) std::fclose(f_);
  }
  PdfJob(const PdfJob&) = delete;
  PdfJob& operator=(const PdfJob&) = delete;

  int status() const override { return f_ ? 1 : 0; }
  // Font ids are 1-based positions in fonts_. Only the size and the bold flag are used later; the
  // face is ignored.
  int make_font(const FontSpec& spec) override {
    fonts_.push_back(spec);
    return static_cast<int>(fonts_.size());
  }
  FontMetrics metrics(int font) const override {
    // An unknown id falls back to 10 points. Example: 8 points gives a line height of 9.2 and an
    // average width of 3.528.
    const double pts = font >= 1 && font <= static_cast<int>(fonts_.size()) ? fonts_[font - 1].points : 10;
    return {pts * kLineHeight, pts * kAverageWidth};
  }
  // Portrait: 841.89 - 72 = 769.89.
  double page_length() const override { return height_ - 2 * kMargin; }
  void start_page() override { pages_.emplace_back(); }
  // Pages are delimited by start_page alone, so there is nothing to do here.
  void end_page() override {}
  void say(double row, double col, std::string_view text, int font) override {
    if (pages_.empty()) start_page();
    const bool bold = font >= 1 && font <= static_cast<int>(fonts_.size()) && fonts_[font - 1].bold;
    // Recovers the point size from the line height.
    const double pts = metrics(font).line_height / kLineHeight;
    // PDF's origin is bottom left. The ascent is subtracted so that row is the top of the text.
    // Example, portrait, row 74, 8 points: 841.89 - 36 - 74 - 7.24 = 724.65.
    const double y = height_ - kMargin - row - pts * kAscent;
    // F1 and F2 are Helvetica and Helvetica-Bold in each page's resources.
    pages_.back() += "BT /" + std::string(bold ? "F2 " : "F1 ") + number(pts) + " Tf " + number(kMargin + col) + " " +
                     number(y) + " Td " + pdf_string(text) + " Tj ET\n";
  }
  bool delivered() const override { return error_->empty(); }
  void end() override {
    // Does nothing when the file never opened. At least one page is ensured so the document is
    // well formed. errno is taken before fclose can change it, and f_ is cleared so the destructor
    // does not close the file again.
    if (!f_) return;
    if (pages_.empty()) start_page();
    const std::string pdf = document();
    const bool ok = std::fwrite(pdf.data(), 1, pdf.size(), f_) == pdf.size();
    const int err = errno;
    const bool closed = std::fclose(f_) == 0;
    f_ = nullptr;
    if (!ok || !closed) *error_ = "cannot write " + path_ + ": " + std::strerror(err ? err : EIO);
  }

 private:
  // Objects: 1 catalog, 2 page tree, 3 and 4 the fonts, then a page and its
  // content stream for each page.
  std::string document() const {
    std::vector<std::string> objects;
    std::string kids;
    // Page p is object 5 + 2p and its content stream is 6 + 2p. Example: two pages give kids "5 0
    // R 7 0 R" and contents 6 and 8.
    for (std::size_t p = 0; p < pages_.size(); ++p) kids += std::to_string(5 + 2 * p) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>");
    for (const char* face : {"Helvetica", "Helvetica-Bold"})
      objects.push_back(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + face +
                        " /Encoding /WinAnsiEncoding >>");
    for (std::size_t p = 0; p < pages_.size(); ++p) {
      objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(width_) + " " + number(height_) +
                        "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents " + std::to_string(6 + 2 * p) +
                        " 0 R >>");
      // Length is the stream's byte count; every say line ends in a newline, so "endstream" starts
      // a fresh line.
      objects.push_back("<< /Length " + std::to_string(pages_[p].size()) + " >>\nstream\n" + pages_[p] + "endstream");
    }
    std::string out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      // Each object's byte offset is recorded for the cross-reference table.
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // Entry 0 is the free head. Each entry below is exactly 20 bytes: ten digits, blank, five
    // digits, blank, "n", blank, newline.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
      char line[24];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
      out += line;
    }
    // Size counts the free entry too, and startxref gives the table's byte offset.
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
  }

  std::string path_;
  double width_, height_;
  std::shared_ptr<std::string> error_;
  std::FILE* f_ = nullptr;
  std::vector<FontSpec> fonts_;
  std::vector<std::string> pages_;  // content streams
};

}  // namespace

// The document name is ignored, and every job writes to the same path.
std::unique_ptr<PrintJob> PdfPrinter::open(const std::string&, bool landscape) {
  return std::make_unique<PdfJob>(path_, landscape, error_);
}

}  // namespace tavlex::reports
