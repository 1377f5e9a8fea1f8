// Test helper: a CSV text cut into records and fields.
#include "csv_records.h"

namespace vantor::plot::test {

std::vector<std::vector<std::string>> csv_records(const std::string& text) {
  // Starts with one record holding one empty field, so text without commas or newlines still
  // yields a field.
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote adds one quote character and skips the second; commas and
      // newlines there stay in the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
        rows.back().back() += text[++i];
      else if (c == '"')
        quoted = false;
      else
        rows.back().back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\n') {
      rows.emplace_back(1);
    } else {
      rows.back().back() += c;
    }
  }
  // A trailing newline leaves an empty last record, which is dropped; an empty text thus gives no
  // records.
  if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

}  // namespace vantor::plot::test
