// vantor-plot and links planted where it writes: at the names of its outputs
// and at every scratch name a process id could give, none is written through.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "plot_fixture.h"
#include "support/temp_dir.h"
#include "text/new_file.h"
#include "support/text_lines.h"

namespace vantor::plot {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrecious = "not to be overwritten\n";

// Forks the program with `args` in `dir`; before it starts, `plant(pid)` is
// called with the child's process id (the one the program runs under).
// Returns the exit status, -1 when it did not exit.
template <typename Plant>
int run_with_links(const fs::path& dir, std::vector<std::string> args, Plant plant) {
  args.insert(args.begin(), VANTOR_PLOT_EXE);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = (dir / "out.txt").string();
  int go[2];
  if (pipe(go) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(go[1]);
    char c;
    if (read(go[0], &c, 1) != 1) _exit(97);
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0 || chdir(dir.c_str()) != 0) _exit(98);
    execv(argv[0], argv.data());
    _exit(96);
  }
  close(go[0]);
  if (pid > 0) plant(pid);
  if (write(go[1], "x", 1) != 1) {}
  close(go[1]);
  int st = 0;
  if (pid < 0 || waitpid(pid, &st, 0) != pid) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

struct LinkCase {
  const char* what;
  std::vector<std::string> options;   // after the plot file
  std::vector<std::string> pictures;  // in pics/
  bool html;
};

TEST(PlantedLinks, NoOutputNorScratchFileIsWrittenThroughALink) {
  const LinkCase cases[] = {
      {"png, pdf and html", {"-o", "pics", "--html", "report"}, {"page-1.png", "page-2.png", "data_gcm.pdf"}, true},
      {"svg and pdf", {"-o", "pics", "--format", "svg"}, {"page-1.svg", "page-2.svg", "data_gcm.pdf"}, false},
      {"pdf alone", {"-o", "pics", "--format", "pdf"}, {"data_gcm.pdf"}, false},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    vantor::test::TempDir dir;
    const fs::path pics = dir.path() / "pics", report = dir.path() / "report";
    fs::create_directories(pics);
    fs::create_directories(report);
    test::write_text(dir.file("data_gcm"),
                     test::plot_file_text({test::panel_of([](int i, int j) { return i * 0.5 - j; }, 96, 48),
                                           test::panel_of([](int i, int j) { return (i % 7) * j * 0.1; }, 96, 48)}));
    const fs::path victim = dir.path() / "victim";
    test::write_text(victim.string(), kPrecious);

    // Links at the final names and at the scratch names of a range of
    // process ids around the program's own.
    std::vector<fs::path> links;
    auto plant_at = [&](const fs::path& p) {
      fs::create_symlink(victim, p);
      links.push_back(p);
    };
    std::vector<std::pair<fs::path, std::string>> outputs;
    for (const std::string& name : c.pictures) outputs.emplace_back(pics, name);
    if (c.html) {
      // The report: its page and the pages' thumbnails (no metrics file
      // without data_gcm.nc beside the plot file).
      fs::create_directories(report / "thumbs");
      outputs.emplace_back(report, "index.html");
      for (const char* name : {"page-1.png", "page-2.png"}) outputs.emplace_back(report / "thumbs", name);
    }
    for (const auto& [d, name] : outputs) plant_at(d / name);
    const int st = run_with_links(dir.path(), [&] {
      std::vector<std::string> a{"data_gcm"};
      a.insert(a.end(), c.options.begin(), c.options.end());
      return a;
    }(), [&](pid_t pid) {
      for (pid_t p = pid > 200 ? pid - 200 : 1; p <= pid + 200; ++p) {
        for (const auto& [d, name] : outputs) plant_at(d / ("." + name + "." + std::to_string(p) + ".tmp"));
      }
    });
    ASSERT_EQ(st, 0) << vantor::test::read_file(dir.path() / "out.txt");

    EXPECT_EQ(vantor::test::read_file(victim), kPrecious);
    std::set<fs::path> finals;
    for (const auto& [d, name] : outputs) {
      const fs::path p = d / name;
      finals.insert(p);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p))) << p << " replaces the link standing there";
      EXPECT_GT(fs::file_size(p), 0u) << p;
      struct stat sb;
      ASSERT_EQ(lstat(p.c_str(), &sb), 0);
      EXPECT_EQ(sb.st_mode & 0777, new_file_mode()) << p << ": the mode of a new output";
    }
    // The scratch links are left as they were, and no scratch file is left over.
    for (const fs::path& l : links) {
      if (finals.count(l)) continue;
      ASSERT_TRUE(fs::is_symlink(fs::symlink_status(l))) << l;
      EXPECT_EQ(fs::read_symlink(l), victim) << l;
    }
    const std::set<fs::path> planted(links.begin(), links.end());
    std::size_t entries = 0;
    std::string others;
    for (const fs::path& d : {pics, report, report / "thumbs"}) {
      if (!fs::is_directory(d)) continue;
      for (const auto& e : fs::directory_iterator(d)) {
        if (e.path() == report / "thumbs") continue;
        ++entries;
        if (!planted.count(e.path())) others += " " + e.path().filename().string();
      }
    }
    EXPECT_EQ(entries, links.size()) << "only the outputs and the planted links; besides them:" << others;
  }
}

}  // namespace
}  // namespace vantor::plot
