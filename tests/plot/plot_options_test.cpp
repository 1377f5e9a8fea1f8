// Tests of the vantor-plot command line.
#include "plot/plot_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/fatal.h"

namespace vantor::plot {
namespace {

// The program name goes in front as argv[0], so each test lists only the arguments; the result is
// parse_plot_options' own, false for --help and -h below.
bool parse(std::vector<const char*> args, PlotOptions& o) {
  args.insert(args.begin(), "vantor-plot");
  return parse_plot_options(static_cast<int>(args.size()), args.data(), o);
}

// The joined Fatal message, or empty text when parsing does not throw, in which case the checks on
// the message fail.
std::string error_of(std::vector<const char*> args) {
  PlotOptions o;
  try {
    parse(std::move(args), o);
  } catch (const Fatal& f) {
    return f.joined();
  }
  return "";
}

TEST(PlotOptions, Defaults) {
  PlotOptions o;
  ASSERT_TRUE(parse({}, o));
  EXPECT_EQ(o.input, "data_gcm");
  EXPECT_EQ(o.outdir, "plots");
  EXPECT_EQ(o.format, ImageFormat::kPng);
  EXPECT_EQ(o.mask, "");
}

TEST(PlotOptions, EveryOption) {
  PlotOptions o;
  ASSERT_TRUE(parse({"run/data_gcm", "-o", "pics", "--format", "svg", "--mask", "m.txt"}, o));
  EXPECT_EQ(o.input, "run/data_gcm");
  EXPECT_EQ(o.outdir, "pics");
  EXPECT_EQ(o.format, ImageFormat::kSvg);
  EXPECT_EQ(o.mask, "m.txt");
  // The same options are parsed again, now with the "--name=value" form, which sets format and
  // mask the same way.
  ASSERT_TRUE(parse({"--format=pdf", "--mask=x"}, o));
  EXPECT_EQ(o.format, ImageFormat::kPdf);
  EXPECT_EQ(o.mask, "x");
  EXPECT_FALSE(parse({"--help"}, o));
  EXPECT_FALSE(parse({"-h"}, o));
}

TEST(PlotOptions, BadCommandLines) {
  // Each case pairs a command line with a piece of the message it must produce; every message must
  // also begin with the 12 characters " *** Error: ".
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{"--format", "gif"}, "unknown format \"gif\""},
      {{"--format"}, "--format needs a value"},
      {{"-o"}, "-o needs a value"},
      {{"-x"}, "unknown option \"-x\""},
      {{"a", "b"}, "more than one plot file"},
  };
  for (const auto& [args, part] : cases) {
    const std::string e = error_of(args);
    EXPECT_NE(e.find(part), std::string::npos) << e;
    EXPECT_EQ(e.substr(0, 12), " *** Error: ") << e;
  }
}

TEST(PlotOptions, HtmlReportDirectory) {
  PlotOptions o;
  ASSERT_TRUE(parse({}, o));
  EXPECT_EQ(o.html, "") << "no report unless asked for";
  ASSERT_TRUE(parse({"data_gcm", "--html", "rep", "-o", "pics"}, o));
  EXPECT_EQ(o.html, "rep");
  EXPECT_EQ(o.outdir, "pics");
  // The value after "=" is taken whole, space included.
  ASSERT_TRUE(parse({"--html=r 2"}, o));
  EXPECT_EQ(o.html, "r 2");
  // A missing value and an empty value after "=" are reported with different messages.
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{"--html"}, "--html needs a value"},
      {{"--html="}, "--html needs a directory"},
  };
  for (const auto& [args, part] : cases) {
    const std::string e = error_of(args);
    EXPECT_NE(e.find(part), std::string::npos) << e;
  }
}

}  // namespace
}  // namespace vantor::plot
