// End to end: ensemble means, standard deviations and the significance test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_rig.h"

namespace vantor::e2e {
namespace {

// Ensemble A in slots 1..5, B in 11..15. Member anomalies 1, -1, 1, -1, 0
// about 10 (A) and 10 + d (B): both spreads are sqrt(0.8), the standard error
// of the difference sqrt(0.4) and t = d / 0.632, with d = 2.0, 1.6, 1.2, 0.4
// by longitude (t = 3.16, 2.53, 1.90, 0.63: significant at 2 %, 5 %, 10 %,
// not at all).
class Ensembles : public E2eRun {
 protected:
  static double d(int i) {
    static const double ds[4] = {2.0, 1.6, 1.2, 0.4};
    // The offsets repeat every four longitudes: i = 1 and i = 49 both give (i - 1) % 4 = 0, so d =
    // 2.0.
    return ds[(i - 1) % 4];
  }
  void SetUp() override {
    // The anomalies sum to zero, so each ensemble's mean is exactly its base value and only the
    // spread comes from them.
    const double anomaly[5] = {1.0, -1.0, 1.0, -1.0, 0.0};
    for (int m = 1; m <= 5; ++m) {
      const double a = anomaly[m - 1];
      slot(m, "E" + std::to_string(m),
           land_run("ENSEMBLE A" + std::to_string(m),
                    {{"SOLIN", std::string("W/m2"), [a](int, int, int, int) { return 10.0 + a; }}}));
      // Member m of B takes the same anomaly as member m of A, so B minus A is d(i) at every
      // point.
      slot(10 + m, "F" + std::to_string(m),
           land_run("ENSEMBLE B" + std::to_string(m),
                    {{"SOLIN", std::string("W/m2"), [a](int i, int, int, int) { return 10.0 + d(i) + a; }}}));
    }
  }
};

// One block of five panels over the two ensembles, each closed by its own "*", checked in both the
// plot file data_gcm and the summary out_gcm.
TEST_F(Ensembles, MeanSpreadAndSignificancePanels) {
  // The level column of the three ZSOLIN panels carries the significance setting that their titles
  // show as sig: 0, 5 and 3.
  std::string req = "  pa\n" + panel_line(5, -5, 1, 1, 1, 1, 0, {"SOLIN"}) + "\n" +
                    panel_line(0, -5, 1, 1, 1, 1, 0, {"SDSOLIN"}) + "\n" +
                    panel_line(0, -5, 1, 1, 1, 0, 0, {"ZSOLIN"}) + "\n" + panel_line(0, -5, 1, 1, 1, 5, 0, {"ZSOLIN"}) +
                    "\n" + panel_line(0, -5, 1, 1, 1, 3, 0, {"ZSOLIN"}) + "\n*\n*\n*\n*\n*\n";
  ASSERT_EQ(run(req), 0) << listing << errors;
  const auto plot = lines("data_gcm");
  // Each panel takes 65 lines, plus one closing line.
  ASSERT_EQ(plot.size(), 5u * 65u + 1u);

  EXPECT_EQ(plot[0], "title='ENSEMBLE A5.   field: SOLIN   mon: JAN   lev: 1(1000)   mult: 5av'");
  EXPECT_EQ(plot[6], "real SOLIN(  96,  48), anorm   anorm= 0.99000000E+02   readf SOLIN '(i5)'");
  // The mean 10 scaled by anorm 99 gives 990 at every point.
  EXPECT_EQ(plot[7], repeat("  990", 96));

  EXPECT_EQ(plot[65], "title='ENSEMBLE A5.   field: SDSOLIN   mon: JAN   lev: 1(1000)   mult: 5sd'");
  EXPECT_EQ(plot[65 + 6], "real SDSOLIN(  96,  48), anorm   anorm= 0.11170000E+04   readf SDSOLIN '(i5)'");
  // The spread sqrt(0.8) = 0.894 times 1117 is 999.3, printed as 999.
  EXPECT_EQ(plot[65 + 7], repeat("  999", 96));

  // Rows start at longitude 49, whose d is 2.0.
  EXPECT_EQ(plot[130], "title='ENSEMBLE B5.   field: ZSOLIN   mon: JAN   sig: 0(1000)   mult: 5av'");
  EXPECT_EQ(plot[130 + 6], "real ZSOLIN(  96,  48), anorm   anorm= 0.49900000E+03   readf ZSOLIN '(i5)'");
  // 499 times d gives 998, 798.4, 598.8 and 199.6, rounded to 998 798 599 200.
  EXPECT_EQ(plot[130 + 7], repeat("  998  798  599  200", 24));
  EXPECT_NE(plot[130 + 57].find("cunits=' '"), std::string::npos);

  EXPECT_EQ(plot[195], "title='ENSEMBLE B5.   field: ZSOLIN   mon: JAN   sig: 5(1000)   mult: 5av'");
  // At sig 5 only t = 3.16 and 2.53 pass; the 1.2 and 0.4 columns become 0.
  EXPECT_EQ(plot[195 + 7], repeat("  998  798    0    0", 24));

  EXPECT_EQ(plot[260], "title='ENSEMBLE B5.   field: ZSOLIN   mon: JAN   sig: 3(1000)   mult: 5av'");
  EXPECT_EQ(plot[260 + 6], "real ZSOLIN(  96,  48), anorm   anorm= 0.18000000E+02   readf ZSOLIN '(i5)'");
  EXPECT_EQ(plot[260 + 7], repeat("   45   45  135  990", 24));

  const auto summary = lines("out_gcm");
  ASSERT_GE(summary.size(), 8u);
  // "field: " expression (8), "   title: " title (16), "   file: " file and ensemble labels (30).
  auto head = [](const std::string& expr, const std::string& title, const std::string& mult) {
    // The expression is padded to 8 columns and the title to 16.
    return "field: " + expr + std::string(8 - expr.size(), ' ') + "   title: " + title +
           std::string(16 - title.size(), ' ') + "   file: runs/E5" + std::string(14, ' ') + mult;
  };
  EXPECT_EQ(summary[3], head("SOLIN", "ENSEMBLE A5", "mult: 5av"));
  EXPECT_EQ(summary[4], head("SDSOLIN", "ENSEMBLE A5", "mult: 5sd"));
  EXPECT_EQ(summary[5], head("ZSOLIN", "ENSEMBLE B5", "mult: 5av"));
}

TEST_F(Ensembles, SignificanceNeedsATabledMemberCount) {
  const std::string req = "  pa\n" + panel_line(1, -3, 1, 1, 1, 5, 0, {"ZSOLIN"}) + "\n*\n";
  // With three members per ensemble the program stops with ndof= 4 and exit status 1.
  EXPECT_EQ(run(req), 1);
  const auto out = lines_of(listing);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), " Error in Dopanel: ndof= 4");
  // No closing lines after a fatal error.
  EXPECT_TRUE(lines("data_gcm").empty());
  // Both output files exist but are empty.
  EXPECT_TRUE(lines("out_gcm").empty());
}

}  // namespace
}  // namespace vantor::e2e
