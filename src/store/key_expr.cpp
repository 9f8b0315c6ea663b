/*
 * Compiles an index key expression into a tree of Node values with a recursive-descent Parser,
 * then evaluates that tree against the raw bytes of a record. Parsing fixes each node's kind,
 * numeric flag, width and decimals. At evaluation time write() then fills exactly width bytes for
 * text and num() returns a double for numbers. compile() takes the root's width as the key length.
 * eval_into() turns a numeric root into an NTX numeric key and lets a text root write itself.
 */
#include "store/key_expr.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "store/ntx.h"
#include "util/text.h"

namespace tavlex::store {

namespace {

enum class Kind { Field, Literal, Number, Upper, Str, At, RecNo, Negate, Concat, Add };

}  // namespace

// One node of the compiled tree; its width tells write() exactly how many bytes to fill and tells
// Concat where its right operand starts.
struct KeyExpr::Node {
  Kind kind;
  bool numeric = false;
  int width = 0;     // characters of a text value; display width of a number
  int decimals = 0;  // of a number
  std::string text;  // literal
  double value = 0;  // number
  // Byte position of a field within the record, copied from the DbfField; only Field nodes use it.
  std::uint32_t offset = 0;
  FieldType field_type = FieldType::Character;
  std::vector<std::unique_ptr<Node>> args;

  // True when any Field node lies in this subtree; literals, numbers and RecNo() alone read
  // nothing from the record.
  bool uses_record() const {
    if (kind == Kind::Field) return true;
    for (const auto& a : args)
      if (a->uses_record()) return true;
    return false;
  }

  // Gives an empty view when the record is shorter than offset plus width, so a short record
  // yields a blank field instead of a read past its end.
  std::string_view field_bytes(std::string_view rec) const {
    if (offset + static_cast<std::size_t>(width) <= rec.size())
      return rec.substr(offset, static_cast<std::size_t>(width));
    return {};
  }

  // A text value: writes exactly `width` bytes at out.
  void write(std::string_view rec, std::uint32_t recno, char* out) const {
    const auto w = static_cast<std::size_t>(width);
    switch (kind) {
      case Kind::Field: {
        // When the record is too short for the field, bytes is empty and the whole width becomes
        // spaces.
        const std::string_view bytes = field_bytes(rec);
        std::memcpy(out, bytes.data(), bytes.size());
        std::memset(out + bytes.size(), ' ', w - bytes.size());
        break;
      }
      case Kind::Literal:
        // A literal's width is its own length, so exactly width bytes are copied.
        std::memcpy(out, text.data(), w);
        break;
      case Kind::Upper: {
        args[0]->write(rec, recno, out);
        // Eight bytes at a time: a-z become A-Z, every other byte stays.
        std::size_t i = 0;
        for (; i + 8 <= w; i += 8) {
          std::uint64_t v;
          std::memcpy(&v, out + i, 8);
          constexpr std::uint64_t ones = 0x0101010101010101ULL;
          // low7 clears each byte's top bit so the additions below never carry into the next byte;
          // adding 0x1F sets the top bit where low7 is at least 'a', adding 0x05 where it is above
          // 'z'.
          const std::uint64_t low7 = v & (0x7F * ones);
          const std::uint64_t ge_a = low7 + (0x80 - 'a') * ones;
          const std::uint64_t gt_z = low7 + (0x80 - 'z' - 1) * ones;
          // Only bytes in a-z whose own top bit is clear lose 0x20: 'q' 0x71 gives 0x90 and 0x76,
          // mask 0x80, shifted to 0x20, and 0x71 ^ 0x20 is 0x51, 'Q'.
          v ^= (ge_a & ~gt_z & ~v & (0x80 * ones)) >> 2;
          std::memcpy(out + i, &v, 8);
        }
        // The remaining w mod 8 bytes one at a time; bytes above 0x7F are left alone here too.
        for (; i < w; ++i)
          if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
        break;
      }
      case Kind::Str: {
        // xbase_str returns exactly width characters, so copying w bytes stays within the string.
        const std::string t = xbase_str(args[0]->num(rec, recno), width, decimals);
        std::memcpy(out, t.data(), w);
        break;
      }
      case Kind::Concat:
        // The parser made this width the sum of both operands, so the right operand starts right
        // after the left one's bytes.
        args[0]->write(rec, recno, out);
        args[1]->write(rec, recno, out + args[0]->width);
        break;
      default:
        std::memset(out, ' ', w);
        break;  // numbers are not text
    }
  }

  // A numeric value.
  double num(std::string_view rec, std::uint32_t recno) const {
    switch (kind) {
      case Kind::Field:
        return decode_n(field_bytes(rec));
      case Kind::Number:
        return value;
      // Both operands are written at their full widths, padded fields' trailing blanks included,
      // into a 256-byte stack buffer or a string when wider. The result is 1-based, 0 when absent
      // or the needle is empty: At("B", "ABC") finds index 1 and returns 2.
      case Kind::At: {
        char small[2][256];
        std::string big[2];
        char* buf[2];
        for (int i = 0; i < 2; ++i) {
          const auto w = static_cast<std::size_t>(args[i]->width);
          if (w <= sizeof small[i]) {
            buf[i] = small[i];
          } else {
            big[i].resize(w);
            buf[i] = big[i].data();
          }
          args[i]->write(rec, recno, buf[i]);
        }
        const std::string_view needle(buf[0], static_cast<std::size_t>(args[0]->width));
        const std::string_view hay(buf[1], static_cast<std::size_t>(args[1]->width));
        const auto pos = needle.empty() ? std::string_view::npos : hay.find(needle);
        return pos == std::string_view::npos ? 0 : static_cast<double>(pos + 1);
      }
      case Kind::RecNo:
        return recno;
      case Kind::Negate:
        return -args[0]->num(rec, recno);
      case Kind::Add:
        return args[0]->num(rec, recno) + args[1]->num(rec, recno);
      default:
        return 0;  // text is not a number
    }
  }
};

namespace {

using NodePtr = std::unique_ptr<KeyExpr::Node>;

// One method per grammar rule; pos_ is the read position in s_, and each method leaves it just
// after what it consumed. Every failure is an Unsupported error quoting the whole expression.
class Parser {
 public:
  Parser(std::string_view text, const std::vector<DbfField>& fields) : s_(text), fields_(fields) {}

  Result<NodePtr> parse() {
    auto e = expr();
    if (!e) return e;
    skip_ws();
    // Anything but blanks after a complete expression is an error, so "NAME NAME" fails at the
    // second name.
    if (pos_ != s_.size()) return fail("unexpected \"" + std::string(s_.substr(pos_)) + "\"");
    return e;
  }

 private:
  Error fail(const std::string& what) const {
    return make_error(ErrorCode::Unsupported, "key expression \"" + std::string(s_) + "\": " + what);
  }

  // Only spaces and tabs count as blanks.
  void skip_ws() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }

  // Skips blanks first, so any token may be preceded by them.
  bool eat(char c) {
    skip_ws();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  static NodePtr node(Kind k, bool numeric, int width, int decimals = 0) {
    auto n = std::make_unique<KeyExpr::Node>();
    n->kind = k;
    n->numeric = numeric;
    n->width = width;
    n->decimals = decimals;
    return n;
  }

  // '+' is left-associative: A+B+C becomes (A+B)+C. Two texts concatenate with summed widths; two
  // numbers add with the larger width and the larger decimals of the two.
  Result<NodePtr> expr() {
    auto left = unary();
    if (!left) return left;
    NodePtr l = std::move(*left);
    while (eat('+')) {
      auto right = unary();
      if (!right) return right;
      NodePtr r = std::move(*right);
      if (l->numeric != r->numeric) return fail("'+' joins a number and a text");
      NodePtr n = l->numeric ? node(Kind::Add, true, std::max(l->width, r->width), std::max(l->decimals, r->decimals))
                             : node(Kind::Concat, false, l->width + r->width);
      n->args.push_back(std::move(l));
      n->args.push_back(std::move(r));
      l = std::move(n);
    }
    // Checked at every expr level, including inside parentheses and arguments; numeric widths are
    // not limited here.
    if (!l->numeric && l->width > 250) return fail("key longer than 250 characters");
    return l;
  }

  Result<NodePtr> unary() {
    if (eat('-')) {
      auto operand = unary();
      if (!operand) return operand;
      if (!(*operand)->numeric) return fail("'-' needs a number");
      // Negation keeps its operand's width and decimals.
      const int w = (*operand)->width, d = (*operand)->decimals;
      NodePtr n = node(Kind::Negate, true, w, d);
      n->args.push_back(std::move(*operand));
      return n;
    }
    return primary();
  }

  // A parenthesised, comma-separated list; "()" gives an empty list.
  Result<std::vector<NodePtr>> args() {
    std::vector<NodePtr> out;
    if (!eat('(')) return fail("'(' expected");
    if (eat(')')) return out;
    for (;;) {
      auto a = expr();
      if (!a) return a.error();
      out.push_back(std::move(*a));
      if (eat(')')) return out;
      if (!eat(',')) return fail("',' or ')' expected");
    }
  }

  Result<NodePtr> primary() {
    skip_ws();
    if (pos_ >= s_.size()) return fail("ends too early");
    const char c = s_[pos_];
    // Text ends at the next quote of the same kind, with no escapes, so a text holding an
    // apostrophe needs double quotes; an empty literal has width 0.
    if (c == '"' || c == '\'') {
      const auto end = s_.find(c, pos_ + 1);
      if (end == std::string_view::npos) return fail("unterminated text");
      NodePtr n = node(Kind::Literal, false, static_cast<int>(end - pos_ - 1));
      n->text = std::string(s_.substr(pos_ + 1, end - pos_ - 1));
      pos_ = end + 1;
      return n;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      const std::size_t start = pos_;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      int dec = 0;
      if (pos_ < s_.size() && s_[pos_] == '.') {
        ++pos_;
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_, ++dec;
      }
      // Without a fraction the width is 10; with one it is 10 plus the fraction digits plus the
      // point, so "1.25" gets width 13 and 2 decimals. The text is kept for Str()'s constant
      // arguments.
      NodePtr n = node(Kind::Number, true, dec > 0 ? 10 + dec + 1 : 10, dec);
      n->text = std::string(s_.substr(start, pos_ - start));
      n->value = std::strtod(n->text.c_str(), nullptr);
      return n;
    }
    if (c == '(') {
      ++pos_;
      auto inner = expr();
      if (!inner) return inner;
      if (!eat(')')) return fail("')' expected");
      return inner;
    }
    // Names start with a letter or '_' and are upper-cased, so matching ignores case.
    if (!(std::isalpha(static_cast<unsigned char>(c)) || c == '_')) return fail(std::string("unexpected '") + c + "'");
    const std::size_t start = pos_;
    while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) ++pos_;
    const std::string name = util::upper(s_.substr(start, pos_ - start));
    skip_ws();
    // A name followed by '(', even after blanks, is a function call; otherwise it is a field.
    if (pos_ < s_.size() && s_[pos_] == '(') return call(name);
    return field(name);
  }

  // Only Numeric fields become numbers; Logical fields are refused, and any other type is taken as
  // text of its width.
  Result<NodePtr> field(const std::string& name) {
    for (const auto& f : fields_) {
      if (f.def.name != name) continue;
      const bool numeric = f.def.type == FieldType::Numeric;
      if (f.def.type == FieldType::Logical) return fail("logical field " + name + " in a key");
      NodePtr n = node(Kind::Field, numeric, f.def.width, f.def.decimals);
      n->offset = f.offset;
      n->field_type = f.def.type;
      return n;
    }
    return fail("no field " + name);
  }

  // Arguments are parsed before the name is checked, so a bad argument is reported ahead of an
  // unknown function.
  Result<NodePtr> call(const std::string& name) {
    auto a = args();
    if (!a) return a.error();
    auto& v = *a;
    auto want = [&](std::size_t lo, std::size_t hi) { return v.size() >= lo && v.size() <= hi; };
    if (name == "UPPER") {
      if (!want(1, 1) || v[0]->numeric) return fail("Upper() takes one text");
      NodePtr n = node(Kind::Upper, false, v[0]->width);
      n->args.push_back(std::move(v[0]));
      return n;
    }
    if (name == "RECNO") {
      if (!v.empty()) return fail("RecNo() takes no arguments");
      // RecNo() and At() are numbers of width 10.
      return node(Kind::RecNo, true, 10);
    }
    if (name == "AT") {
      if (!want(2, 2) || v[0]->numeric || v[1]->numeric) return fail("At() takes two texts");
      NodePtr n = node(Kind::At, true, 10);
      n->args = std::move(v);
      return n;
    }
    if (name == "STR") {
      if (!want(1, 3) || !v[0]->numeric) return fail("Str() takes a number, a width and decimals");
      // Without a width argument Str() keeps its operand's width and decimals; a given width
      // resets decimals to 0 unless a third argument sets them. atoi reads the literal's text, so
      // a width written "8.5" counts as 8.
      int width = v[0]->width, dec = v[0]->decimals;
      if (v.size() >= 2) {
        if (v[1]->kind != Kind::Number) return fail("Str() needs a constant width");
        width = std::atoi(v[1]->text.c_str());
        dec = 0;
      }
      if (v.size() == 3) {
        if (v[2]->kind != Kind::Number) return fail("Str() needs constant decimals");
        dec = std::atoi(v[2]->text.c_str());
      }
      // Decimals must leave room for a digit and the point: Str(x, 5, 3) passes, while Str(x, 5,
      // 4) fails.
      if (width < 1 || width > 250 || dec < 0 || (dec > 0 && dec > width - 2)) return fail("Str() width out of range");
      NodePtr n = node(Kind::Str, false, width, dec);
      n->args.push_back(std::move(v[0]));
      return n;
    }
    return fail("function " + name + "() is not supported");
  }

  std::string_view s_;
  const std::vector<DbfField>& fields_;
  std::size_t pos_ = 0;
};

}  // namespace

// Widths below 1 give an empty string; infinities and NaN fill the width with stars.
std::string xbase_str(double value, int width, int decimals) {
  if (width < 1) return {};
  if (!std::isfinite(value)) return std::string(static_cast<std::size_t>(width), '*');
  const auto w = static_cast<std::size_t>(width);
  // Fast path for whole numbers without decimals; below 1e15 the magnitude converts to uint64_t
  // exactly. Digits come least significant first and are placed from the right: -42 at width 5
  // gives "  -42", and more characters than width give all stars.
  if (decimals == 0 && std::fabs(value) < 1e15 && value == std::trunc(value)) {
    // A whole number without decimals, the usual case, without printf.
    const bool negative = value < 0;  // -0 prints as "0"
    auto mag = static_cast<std::uint64_t>(negative ? -value : value);
    char digits[24];
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + mag % 10);
      mag /= 10;
    } while (mag != 0);
    if (negative) digits[n++] = '-';
    if (n > w) return std::string(w, '*');
    std::string out(w, ' ');
    for (std::size_t i = 0; i < n; ++i) out[w - 1 - i] = digits[i];
    return out;
  }
  // Rounds half away from zero at the wanted decimals before printing, when the scaled value is
  // below 1e15: 0.125 at 2 decimals goes through 12.5 to 13 and prints as 0.13.
  if (decimals <= 15) {
    const double scale = std::pow(10.0, decimals);
    if (std::fabs(value * scale) < 1e15) value = std::round(value * scale) / scale;
  }
  char buf[400];
  // A failed snprintf, or output that does not fit the buffer, leaves text empty, which ends as
  // all stars.
  const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string text = n > 0 && n < static_cast<int>(sizeof buf) ? std::string(buf, static_cast<std::size_t>(n)) : "";
  // A minus sign with no non-zero digit is dropped, so -0.001 at 2 decimals prints "0.00", not
  // "-0.00".
  if (!text.empty() && text[0] == '-' && text.find_first_of("123456789") == std::string::npos) text.erase(0, 1);
  if (text.empty() || text.size() > static_cast<std::size_t>(width))
    return std::string(static_cast<std::size_t>(width), '*');
  // Pads on the left to width, giving the right alignment the header describes.
  return util::padl(text, static_cast<std::size_t>(width));
}

KeyExpr::KeyExpr() = default;
KeyExpr::~KeyExpr() = default;
KeyExpr::KeyExpr(KeyExpr&&) noexcept = default;
KeyExpr& KeyExpr::operator=(KeyExpr&&) noexcept = default;

// The root's width becomes the key length. Decimals are kept only for numeric keys, so a text key
// built with Str() still has key_dec 0.
Result<KeyExpr> KeyExpr::compile(std::string_view text, const std::vector<DbfField>& fields) {
  Parser p(text, fields);
  auto root = p.parse();
  if (!root) return root.error();
  KeyExpr k;
  k.text_ = std::string(text);
  k.numeric_ = (*root)->numeric;
  k.key_len_ = (*root)->width;
  k.key_dec_ = k.numeric_ ? (*root)->decimals : 0;
  k.root_ = std::move(*root);
  // An expression whose value has no width, such as an empty literal alone, is refused.
  if (k.key_len_ < 1)
    return make_error(ErrorCode::Unsupported, "key expression \"" + std::string(text) + "\" gives an empty key");
  return k;
}

bool KeyExpr::uses_record() const { return root_ && root_->uses_record(); }

// Writes nothing when nothing has been compiled. Numeric keys go through ntx_numeric_key_into with
// the key's length and decimals; text keys are written by the tree itself, exactly key_len bytes.
void KeyExpr::eval_into(std::string_view record, std::uint32_t recno, char* out) const {
  if (!root_) return;
  if (numeric_) {
    ntx_numeric_key_into(root_->num(record, recno), key_len_, key_dec_, out);
    return;
  }
  root_->write(record, recno, out);
}

std::string KeyExpr::eval(std::string_view record, std::uint32_t recno) const {
  if (!root_) return {};
  // Sized to key_len and filled with spaces before the tree writes into it.
  std::string key(static_cast<std::size_t>(key_len_), ' ');
  eval_into(record, recno, key.data());
  return key;
}

}  // namespace tavlex::store
