// Checks on a written report: every link of an HTML text resolves to a file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantor::plot::test {

// Every value of an href="..." or src="..." attribute, in order, as written.
std::vector<std::string> links_of(const std::string& html);

// The links that do not name an existing file relative to `dir`: the
// fragment (#...) is dropped, character references and percent escapes are
// decoded. A link with a scheme (file:, http:) or an absolute path counts as
// unresolved: the report is to be movable with its directory.
std::vector<std::string> unresolved_links(const std::filesystem::path& dir, const std::string& html);

std::string read_text(const std::filesystem::path& path);

}  // namespace vantor::plot::test
