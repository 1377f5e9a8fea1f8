// Arithmetic expressions of the plot file (numbers, names, + - * /, unary minus, parentheses).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::plot {

// An expression compiled once into postfix code and evaluated at many grid
// points. Names are bound at compile time to positions in a list; evaluation
// takes the values in the same order. Multiplication and division bind
// tighter than addition and subtraction, operators of one level group from
// the left, and a sign may stand before any operand ("A*-B").
class Expression {
 public:
  // Compile `text` over `names` (a name that occurs twice in the list binds
  // to its last occurrence, as a later declaration replaces an earlier one).
  // Returns false and explains why in `error` when the text is empty, holds a
  // character or a name it cannot use, or is not well formed.
  bool compile(std::string_view text, std::span<const std::string_view> names, std::string& error);

  // The value with names[k] = values[k]. Infinities and NaNs simply propagate.
  double evaluate(std::span<const double> values) const;

  // True when the expression reads the value at position k.
  bool reads(int k) const { return k >= 0 && k < 32 && ((reads_ >> k) & 1u) != 0; }

  // True when the outermost operation is a subtraction and both of its
  // operands read at least one name (a difference of fields such as TS-TSO).
  bool is_difference() const { return difference_; }

  // Deepest value stack any expression may need.
  static constexpr int kMaxStack = 64;
  // Most names an expression can be compiled over.
  static constexpr int kMaxNames = 32;

 private:
  enum class Op : std::uint8_t { kNumber, kName, kAdd, kSub, kMul, kDiv, kNeg };
  struct Step {
    Op op;
    int name;      // kName: position in the list
    double value;  // kNumber
  };

  std::vector<Step> code_;  // reused between compilations
  std::uint32_t reads_ = 0;
  bool difference_ = false;

  friend class ExpressionParser;
};

}  // namespace vantor::plot
