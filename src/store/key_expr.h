// Index key expressions: the text stored in an NTX header compiled into a
// computation of the key bytes from a record.
//
// The language is the small part of the xBase expression language the board's
// indexes are written in:
//   expr    := unary { '+' unary }          string concatenation or addition
//   unary   := '-' unary | primary          negation of a number
//   primary := FIELD | "text" | 'text' | NUMBER | '(' expr ')'
//            | Upper(expr) | Str(expr [, width [, decimals]]) | At(expr, expr) | RecNo()
// Function and field names are case-insensitive. Anything else is Unsupported.
//
// A character key has the width of its value (Upper keeps the width, + adds
// them); a numeric key has the width of the number (10 for RecNo(), At() and
// their negation; an N field's own width) and is stored in the NTX numeric-
// string form (see ntx_numeric_key).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/dbf.h"
#include "util/result.h"

namespace tavlex::store {

class KeyExpr {
 public:
  KeyExpr();
  ~KeyExpr();
  KeyExpr(KeyExpr&&) noexcept;
  KeyExpr& operator=(KeyExpr&&) noexcept;

  // Compiles `text` against a table's fields.
  static Result<KeyExpr> compile(std::string_view text, const std::vector<DbfField>& fields);

  const std::string& text() const { return text_; }
  int key_len() const { return key_len_; }
  int key_dec() const { return key_dec_; }
  bool numeric() const { return numeric_; }

  // The key of a record (record_len bytes, deleted flag first): key_len bytes.
  std::string eval(std::string_view record, std::uint32_t recno) const;
  // The same written to out (key_len bytes).
  void eval_into(std::string_view record, std::uint32_t recno, char* out) const;
  // False when the key does not depend on the record's bytes (e.g. -RecNo()).
  bool uses_record() const;

  struct Node;

 private:
  std::string text_;
  std::unique_ptr<Node> root_;
  int key_len_ = 0;
  int key_dec_ = 0;
  bool numeric_ = false;
};

// Str(value, width, decimals): right-aligned, rounded; all '*' when it does not fit.
std::string xbase_str(double value, int width, int decimals);

}  // namespace tavlex::store
