// The title layout of a panel and the labels that go into it.
#pragma once

#include <string>
#include <string_view>

#include "core/run_catalogue.h"
#include "core/source_description.h"

namespace vantor {

// Width of the period and ensemble labels (CHPER, CHMULT).
inline constexpr int kLabelWidth = 20;

// Level value shown in a title: the source's value of the level (limited to
// the levels it has) rounded, halves away from zero.
long long level_value(const SourceDescription& source, int level);

// Appends the title layout: the content of the source's title cut to 22
// characters, ".", three blanks, "field: ", the expression's content, three
// blanks, the period label's content, three blanks, `clev`, ":", the level
// (%2d), "(", the source's level value (%4d), ")", three blanks, the
// ensemble label's content.
void append_title_layout(std::string& out, const SourceDescription& source, std::string_view expr, std::string_view chper,
                         std::string_view clev, int level, std::string_view chmult);

// The ensemble label of a run; `sd` for a standard-deviation read.
std::string mult_label(int irun, bool sd);

}  // namespace vantor
