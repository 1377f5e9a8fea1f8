// Compiling plot-file expressions to postfix code and evaluating them.
#include "plot/expression.h"

#include <array>
#include <cctype>
#include <charconv>

namespace vantor::plot {

namespace {

// Casts to unsigned char first because std::isalpha on a negative char, such as a non-ASCII byte,
// is undefined; is_digit compares directly, so only the ASCII digits 0 to 9 count.
bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Recursive descent over the text, emitting postfix steps into the expression.
class ExpressionParser {
 public:
  // The parser appends steps straight into the expression's code_ (it is a friend), and name
  // positions index into `names`.
  ExpressionParser(Expression& e, std::string_view text, std::span<const std::string_view> names)
      : e_(e), text_(text), names_(names) {}

  // After a complete sum, any leftover text is an error: a stray ")" gets its own message and any
  // other character is reported with its 1-based position.
  bool run(std::string& error) {
    skip_blanks();
    if (pos_ >= text_.size()) return fail("the expression is empty", error);
    if (!sum(0, error)) return false;
    skip_blanks();
    if (pos_ < text_.size()) {
      if (text_[pos_] == ')') return fail("\")\" without a matching \"(\"", error);
      return fail(unexpected(), error);
    }
    return true;
  }

 private:
  // Bounds the recursion from parentheses and signs, so input like "((((...))))" or "-----A" fails
  // with an error instead of exhausting the call stack.
  static constexpr int kMaxNesting = 100;

  bool fail(std::string why, std::string& error) {
    error = std::move(why);
    return false;
  }

  // Reads text_[pos_], so it is only called while pos_ is inside the text; the position it reports
  // counts from 1.
  std::string unexpected() const {
    std::string s = "unexpected \"";
    s += text_[pos_];
    s += "\" at position ";
    s += std::to_string(pos_ + 1);
    return s;
  }

  // Only spaces are blanks; a tab is reported as an unexpected character.
  void skip_blanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  void emit(Expression::Op op, int name = -1, double value = 0.0) {
    e_.code_.push_back({op, name, value});
  }

  // Left-grouping loop: "A-B-C" emits A B - C -, so it computes (A-B)-C, not A-(B-C).
  bool sum(int depth, std::string& error) {
    if (!product(depth, error)) return false;
    for (;;) {
      skip_blanks();
      if (pos_ >= text_.size()) return true;
      const char c = text_[pos_];
      if (c != '+' && c != '-') return true;
      ++pos_;
      if (!product(depth, error)) return false;
      emit(c == '+' ? Expression::Op::kAdd : Expression::Op::kSub);
    }
  }

  bool product(int depth, std::string& error) {
    if (!operand(depth, error)) return false;
    for (;;) {
      skip_blanks();
      if (pos_ >= text_.size()) return true;
      const char c = text_[pos_];
      if (c != '*' && c != '/') return true;
      ++pos_;
      skip_blanks();
      // Blanks were already skipped after the first "*", so "A* *B" is rejected just like "A**B".
      if (pos_ < text_.size() && c == '*' && text_[pos_] == '*')
        return fail("\"**\" (power) is not supported", error);
      if (!operand(depth, error)) return false;
      emit(c == '*' ? Expression::Op::kMul : Expression::Op::kDiv);
    }
  }

  // Each sign or opening parenthesis adds one to depth, and only here is depth checked against
  // kMaxNesting; a unary plus emits nothing.
  bool operand(int depth, std::string& error) {
    if (depth > kMaxNesting) return fail("the expression is nested too deeply", error);
    skip_blanks();
    if (pos_ >= text_.size()) return fail("the expression ends where an operand is expected", error);
    const char c = text_[pos_];
    if (c == '-' || c == '+') {
      ++pos_;
      if (!operand(depth + 1, error)) return false;
      if (c == '-') emit(Expression::Op::kNeg);
      return true;
    }
    if (c == '(') {
      ++pos_;
      if (!sum(depth + 1, error)) return false;
      skip_blanks();
      if (pos_ >= text_.size() || text_[pos_] != ')') return fail("missing \")\"", error);
      ++pos_;
      return true;
    }
    if (is_digit(c) || c == '.') return number(error);
    if (is_letter(c)) return name(error);
    return fail(unexpected(), error);
  }

  // `n` counts every character taken, even past the 64-byte buffer, so an overlong number is
  // caught before parsing; `digits` counts only mantissa digits, so a lone "." fails.
  bool number(std::string& error) {
    const std::size_t start = pos_;
    std::array<char, 64> buf{};
    std::size_t n = 0;
    int digits = 0;
    auto take = [&](char c) {
      if (n < buf.size()) buf[n] = c;
      ++n;
    };
    while (pos_ < text_.size() && is_digit(text_[pos_])) take(text_[pos_++]), ++digits;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      take(text_[pos_++]);
      while (pos_ < text_.size() && is_digit(text_[pos_])) take(text_[pos_++]), ++digits;
    }
    if (digits == 0) {
      pos_ = start;
      return fail(unexpected(), error);
    }
    // An exponent: E or D, an optional sign, at least one digit.
    if (pos_ < text_.size() && (text_[pos_] == 'E' || text_[pos_] == 'e' || text_[pos_] == 'D' ||
                                text_[pos_] == 'd')) {
      // The exponent is consumed only when a digit follows the optional sign; "D" is written as
      // "e" because from_chars accepts only E. For example "2D3" becomes "2e3", which is 2000,
      // while in "2E" the E is left unread and rejected below.
      std::size_t p = pos_ + 1;
      if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
      if (p < text_.size() && is_digit(text_[p])) {
        take('e');
        ++pos_;
        // This index is in range because the check on p above found a digit at or after this
        // position.
        if (text_[pos_] == '+' || text_[pos_] == '-') take(text_[pos_++]);
        while (pos_ < text_.size() && is_digit(text_[pos_])) take(text_[pos_++]);
      }
    }
    if (n >= buf.size()) return fail("number too long at position " + std::to_string(start + 1), error);
    double v = 0.0;
    // Fails when the value is outside the double range, e.g. "1e999", since from_chars then
    // reports result_out_of_range.
    const auto r = std::from_chars(buf.data(), buf.data() + n, v);
    if (r.ec != std::errc() || r.ptr != buf.data() + n)
      return fail("number out of range at position " + std::to_string(start + 1), error);
    // A number must not run straight into a letter or another point, so "2x" and "1.2.3" are
    // rejected rather than split into two operands.
    if (pos_ < text_.size() && (is_letter(text_[pos_]) || text_[pos_] == '.'))
      return fail(unexpected(), error);
    emit(Expression::Op::kNumber, -1, v);
    return true;
  }

  bool name(std::string& error) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && (is_letter(text_[pos_]) || is_digit(text_[pos_]))) ++pos_;
    const std::string_view word = text_.substr(start, pos_ - start);
    // Scans the list from the end so that a duplicated name binds to its last position.
    for (std::size_t k = names_.size(); k-- > 0;) {
      if (names_[k] == word) {
        emit(Expression::Op::kName, static_cast<int>(k));
        return true;
      }
    }
    std::string why = "the name \"";
    why += word;
    why += "\" is not a field of this panel";
    return fail(std::move(why), error);
  }

  Expression& e_;
  std::string_view text_;
  std::span<const std::string_view> names_;
  std::size_t pos_ = 0;
};

bool Expression::compile(std::string_view text, std::span<const std::string_view> names,
                         std::string& error) {
  code_.clear();
  reads_ = 0;
  difference_ = false;
  // The limit keeps every name position below 32, so each one fits a bit of the 32-bit reads_
  // mask.
  if (names.size() > static_cast<std::size_t>(kMaxNames)) {
    error = "too many names";
    return false;
  }
  ExpressionParser parser(*this, text, names);
  if (!parser.run(error)) {
    // Clearing the code after a failure leaves an empty program, which evaluate turns into 0.
    code_.clear();
    return false;
  }

  // Stack depth, the names read, and the operands of the outermost operation:
  // each stack entry remembers whether its subexpression reads a name.
  std::array<bool, kMaxStack> reads_name{};
  // Replays the stack effect of the postfix code: pushes check the depth, kNeg leaves it
  // unchanged, and each binary operator merges its top two entries. For "TS-TSO" the final kSub
  // sees true and true; for "TS-2" it sees true and false.
  int depth = 0;
  bool last_left = false, last_right = false;
  for (const Step& s : code_) {
    switch (s.op) {
      case Op::kNumber:
      case Op::kName:
        if (depth >= kMaxStack) {
          code_.clear();
          error = "the expression needs too deep a stack";
          return false;
        }
        reads_name[depth++] = s.op == Op::kName;
        if (s.op == Op::kName) reads_ |= 1u << s.name;
        break;
      case Op::kNeg:
        break;
      default:
        // The parser only emits a binary operator after both of its operands, so at least two
        // entries are on the stack here.
        last_left = reads_name[depth - 2];
        last_right = reads_name[depth - 1];
        reads_name[depth - 2] = last_left || last_right;
        --depth;
        break;
    }
  }
  // In postfix the last step is the outermost operation, and last_left and last_right hold that
  // operator's operands. "(TS-TSO)*2" ends in kMul and "-(TS-TSO)" ends in kNeg, so neither counts
  // as a difference. code_ is not empty after a successful parse.
  difference_ = code_.back().op == Op::kSub && last_left && last_right;
  return true;
}

// Relies on compile having kept the stack within kMaxStack; `values` must hold an entry for every
// name position the code reads. An empty program yields 0.
double Expression::evaluate(std::span<const double> values) const {
  std::array<double, kMaxStack> stack;
  int n = 0;
  for (const Step& s : code_) {
    switch (s.op) {
      case Op::kNumber:
        stack[n++] = s.value;
        break;
      case Op::kName:
        stack[n++] = values[static_cast<std::size_t>(s.name)];
        break;
      case Op::kNeg:
        stack[n - 1] = -stack[n - 1];
        break;
      case Op::kAdd:
        --n;
        stack[n - 1] += stack[n];
        break;
      case Op::kSub:
        --n;
        stack[n - 1] -= stack[n];
        break;
      case Op::kMul:
        --n;
        stack[n - 1] *= stack[n];
        break;
      case Op::kDiv:
        --n;
        stack[n - 1] /= stack[n];
        break;
    }
  }
  return n > 0 ? stack[0] : 0.0;
}

}  // namespace vantor::plot
