// The names the plot file uses for a panel's field and its plotted expression.
#pragma once

#include <string_view>

#include "text/fixed_text.h"

namespace vantor {

// CNAMEZ: the letters and digits of a field name, in order, blank-padded.
void plot_field_name(std::string_view name, Name8& out);

// CEXPRZ: the expression with every character dropped that is not a letter,
// a digit or one of ( ) * / % + - = . , (blanks go too), blank-padded.
void plot_expression(std::string_view expr, Expr200& out);

}  // namespace vantor
