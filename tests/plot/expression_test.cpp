// Tests of the plot-file expression evaluator: values, precedence, errors, differences.
#include "plot/expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vantor::plot {
namespace {

const std::vector<std::string_view> kNames = {"TS", "TSO", "PRECIP", "A1"};
const std::vector<double> kValues = {10.0, 4.0, 2.5, -3.0};

// One expression text and the value it must give when evaluated with kValues.
struct ValueCase {
  const char* text;
  double expected;
};

class ExpressionValue : public ::testing::TestWithParam<ValueCase> {};

// Compiles first and prints the reason from why if that fails; the result is checked only after a
// successful compile.
TEST_P(ExpressionValue, Evaluates) {
  const ValueCase& c = GetParam();
  Expression e;
  std::string why;
  ASSERT_TRUE(e.compile(c.text, kNames, why)) << c.text << ": " << why;
  EXPECT_DOUBLE_EQ(e.evaluate(kValues), c.expected) << c.text;
}

// Worked values: "TS+TSO*PRECIP" is 10 + 4*2.5 = 20, so * binds tighter than +; "TS/TSO/PRECIP" is
// (10/4)/2.5 = 1 and "TS-TSO-PRECIP" is 10-4-2.5 = 3.5, both grouped left; "2D1" gives 20, so D is
// taken as an exponent letter like E; "TS*1.8+32" is 18+32 = 50.
INSTANTIATE_TEST_SUITE_P(
    Table, ExpressionValue,
    ::testing::Values(ValueCase{"TS", 10.0}, ValueCase{"TS-TSO", 6.0}, ValueCase{"TS+TSO*PRECIP", 20.0},
                      ValueCase{"(TS+TSO)*PRECIP", 35.0}, ValueCase{"TS/TSO/PRECIP", 1.0},  // left to right
                      ValueCase{"TS-TSO-PRECIP", 3.5}, ValueCase{"-TS", -10.0}, ValueCase{"-TS*TSO", -40.0},
                      ValueCase{"TS*-TSO", -40.0}, ValueCase{"--TS", 10.0}, ValueCase{"+TS", 10.0},
                      ValueCase{"TS- -TSO", 14.0}, ValueCase{"((TS))", 10.0}, ValueCase{"A1*2", -6.0},
                      ValueCase{"TS*1.8+32", 50.0}, ValueCase{".5*TS", 5.0}, ValueCase{"2.*TS", 20.0},
                      ValueCase{"1E3", 1000.0}, ValueCase{"1.5E-2*TS", 0.15}, ValueCase{"2D1", 20.0},
                      ValueCase{"1.0001*TS/2", 5.0005}, ValueCase{" TS - TSO ", 6.0}, ValueCase{"7", 7.0}));

// The zero divisor appears only at evaluation, so compile succeeds; the quotient follows floating
// point, 10/0 giving infinity and 0/0 NaN.
TEST(Expression, DivisionByZeroGivesInfinityNotACrash) {
  Expression e;
  std::string why;
  ASSERT_TRUE(e.compile("TS/(TSO-TSO)", kNames, why));
  EXPECT_TRUE(std::isinf(e.evaluate(kValues)));
  ASSERT_TRUE(e.compile("(TS-TS)/(TSO-TSO)", kNames, why));
  EXPECT_TRUE(std::isnan(e.evaluate(kValues)));
}

// With a name declared twice, compile binds to the later index: TS reads 2.0 from index 1, and
// reads reports index 0 as unused.
TEST(Expression, LaterDeclarationOfANameWins) {
  const std::vector<std::string_view> names = {"TS", "TS"};
  const std::vector<double> values = {1.0, 2.0};
  Expression e;
  std::string why;
  ASSERT_TRUE(e.compile("TS", names, why));
  EXPECT_EQ(e.evaluate(values), 2.0);
  EXPECT_FALSE(e.reads(0));
  EXPECT_TRUE(e.reads(1));
}

// A text that must fail to compile and a piece of text the reason must contain.
struct ErrorCase {
  const char* text;
  const char* message_part;
};

class ExpressionError : public ::testing::TestWithParam<ErrorCase> {};

// Only a substring of why is checked, so wording around it may change without breaking these
// cases.
TEST_P(ExpressionError, IsRejectedWithAReason) {
  const ErrorCase& c = GetParam();
  Expression e;
  std::string why;
  EXPECT_FALSE(e.compile(c.text, kNames, why)) << c.text;
  EXPECT_NE(why.find(c.message_part), std::string::npos) << c.text << " gave: " << why;
}

// Names are case-sensitive ("ts" fails), a call such as MAX is reported as an unknown field, "**"
// fails as a power, "1E999" fails as out of range, and "2TS" fails at the T after the number.
INSTANTIATE_TEST_SUITE_P(
    Table, ExpressionError,
    ::testing::Values(ErrorCase{"", "empty"}, ErrorCase{"   ", "empty"}, ErrorCase{"TSX", "\"TSX\" is not a field"},
                      ErrorCase{"ts", "\"ts\" is not a field"}, ErrorCase{"TS+", "ends where an operand"},
                      ErrorCase{"TS*", "ends where an operand"}, ErrorCase{"(TS", "missing \")\""},
                      ErrorCase{"TS)", "\")\" without"}, ErrorCase{"TS TSO", "unexpected \"T\""},
                      ErrorCase{"TS%TSO", "unexpected \"%\""}, ErrorCase{"TS=1", "unexpected \"=\""},
                      ErrorCase{"MAX(TS,TSO)", "\"MAX\" is not a field"}, ErrorCase{"TS,TSO", "unexpected \",\""},
                      ErrorCase{"2TS", "unexpected \"T\""}, ErrorCase{"1.2.3", "unexpected \".\""},
                      ErrorCase{".", "unexpected \".\""}, ErrorCase{"TS**2", "power"}, ErrorCase{"()", "unexpected \")\""},
                      ErrorCase{"1E999", "out of range"}));

// 5000 nested parentheses must fail with a reason that mentions "deep" instead of exhausting the
// stack during compile.
TEST(Expression, DeepNestingIsRejectedNotOverflowed) {
  std::string deep(5000, '(');
  deep += "TS";
  deep += std::string(5000, ')');
  Expression e;
  std::string why;
  EXPECT_FALSE(e.compile(deep, kNames, why));
  EXPECT_NE(why.find("deep"), std::string::npos) << why;
  // Many operands side by side need a deep stack only when grouped to the right.
  std::string right = "TS";
  // 80 right-grouped levels are rejected, while a chain of 501 operands added left to right
  // compiles and gives 501 * 10 = 5010.
  for (int k = 0; k < 80; ++k) right = "TS-(" + right + ")";
  EXPECT_FALSE(e.compile(right, kNames, why));
  std::string left = "TS";
  for (int k = 0; k < 500; ++k) left += "+TS";
  ASSERT_TRUE(e.compile(left, kNames, why)) << why;
  EXPECT_DOUBLE_EQ(e.evaluate(kValues), 5010.0);
}

// A compilable text and whether is_difference must report it.
struct DifferenceCase {
  const char* text;
  bool difference;
};

class ExpressionDifference : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(ExpressionDifference, RecognisesADifferenceOfFields) {
  Expression e;
  std::string why;
  ASSERT_TRUE(e.compile(GetParam().text, kNames, why)) << why;
  EXPECT_EQ(e.is_difference(), GetParam().difference) << GetParam().text;
}

// In these cases only a subtraction at the top with a field on each side counts: "TS-273.15" and
// "100-TS" have a constant side, "TS-TSO+1" ends in +, "-(TS-TSO)" is a negation, while outer
// parentheses in "(TS-TSO)" do not matter.
INSTANTIATE_TEST_SUITE_P(Table, ExpressionDifference,
                         ::testing::Values(DifferenceCase{"TS-TSO", true}, DifferenceCase{"(TS+A1)-TSO*2", true},
                                           DifferenceCase{"TS-273.15", false}, DifferenceCase{"TS-TSO+1", false},
                                           DifferenceCase{"-(TS-TSO)", false}, DifferenceCase{"(TS-TSO)", true},
                                           DifferenceCase{"TS", false}, DifferenceCase{"100-TS", false}));

}  // namespace
}  // namespace vantor::plot
