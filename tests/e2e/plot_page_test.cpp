// End to end: request files through the built program to data_gcm, out_gcm and the listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_rig.h"

namespace vantor::e2e {
namespace {

// The 80-character rule that out_gcm puts before and after each group of headings.
const std::string kDashes(80, '-');

// SOLIN: not converted and read as stored; runs differ in their value pattern.
test::HistVar solin(test::ValueFn f) { return {"SOLIN", std::string("W/M@S@2@N@"), std::move(f)}; }

// The fixture adds nothing to E2eRun; each test fills its own slots and request.
class PlotPage : public E2eRun {};

// The 65 lines of a one-name panel of a constant field v (whose integers are
// `cell` at scale `anorm`), titled for month `mon` of MODERN CONTROL, with the
// zonal axis zmin..zmax in 6 intervals of grouping 4.
std::vector<std::string> constant_panel(const std::string& mon, const std::string& v3, const std::string& anorm,
                                        const std::string& cell, const std::string& zmin, const std::string& zmax,
                                        const std::string& zonal) {
  const std::string mean = "globe=" + v3 + " ocn=" + v3 + " land=" + v3 + " range=" + v3 + " " + v3;
  // Seven heading lines come first, then 48 rows of 96 five-character cells, two naming lines, the
  // axis line, three labelled zonal blocks and a blank line: 7 + 48 + 2 + 1 + 6 + 1 = 65 lines a
  // panel.
  std::vector<std::string> l = {
      "title='MODERN CONTROL.   field: SOLIN   mon: " + mon + "   lev: 1(1000)'",
      "subtitle='" + mean + "'  subtitle2=' '",
      "nlon=  96  nlat=  48  ipole= 0  npanel=   1  nname=   1  nhead=6  nterm=9",
      "cont1",
      " ",
      "   iworld=101",
      "real SOLIN(  96,  48), anorm   anorm=" + anorm + "   readf SOLIN '(i5)'",
  };
  // A constant field gives identical rows, so one `cell` string repeated 96 times stands for every
  // row.
  for (int j = 0; j < 48; ++j) l.push_back(repeat(cell, 96));
  l.push_back("SOLIN= 1.0001*SOLIN/anorm #");
  l.push_back("field=SOLIN #");
  // For every month used here the expected axis is v ± 0.6 in six steps of 0.2, e.g. JAN gives 0.4
  // to 1.6 and OCT 9.4 to 10.6.
  l.push_back(
      "real:y zonfield (  48), zonfieldl(  48), zonfieldo(  48)   real zmin,zmax   integer incz,jncz"
      "   character cunits(8)   zmin=" +
      zmin + "   zmax=" + zmax +
      "   incz=     6   jncz=     4"
      "   cunits='W/m@S@2@N@'   anorm=1.");
  l.push_back("readf zonfield  '(e13.5)'   .* all:");
  l.push_back(repeat(zonal, 48));
  l.push_back("readf zonfieldl '(e13.5)'   .* land:");
  l.push_back(repeat(zonal, 48));
  l.push_back("readf zonfieldo '(e13.5)'   .* ocean:");
  l.push_back(repeat(zonal, 48));
  l.push_back("");
  return l;
}

// SOLIN is t in month t, so each panel is a constant field equal to its month number.
TEST_F(PlotPage, OnePanelOverPeriodsOneToTwelveStepThree) {
  slot(1, "A1", land_run("MODERN CONTROL", {solin([](int, int, int, int t) { return t; })}));
  // Nothing after the "==========" line is read: the listing shows only one request.
  const int status = run("c one panel, every third month\n  pa\n" + panel_line(1, 1, 1, 12, 3, 1, 0, {"SOLIN"}) +
                         "\ncont1\n*\n==========\nnot read\n");
  ASSERT_EQ(status, 0) << listing << errors;

  std::vector<std::string> want;
  auto add = [&](const std::vector<std::string>& p) { want.insert(want.end(), p.begin(), p.end()); };
  // In each expected panel the cell is the value times anorm, rounded, and anorm is 999 divided by
  // the value, rounded down: JAN 1 × 999 = 999, APR 4 × 249 = 996, JUL 7 × 142 = 994, OCT 10 × 99
  // = 990, DEC 12 × 83 = 996.
  add(constant_panel("JAN", "   1.000", " 0.99900000E+03", "  999", " 0.40000000E+00", " 0.16000000E+01",
                     "  0.10000E+01"));
  add(constant_panel("APR", "   4.000", " 0.24900000E+03", "  996", " 0.34000000E+01", " 0.46000000E+01",
                     "  0.40000E+01"));
  add(constant_panel("JUL", "   7.000", " 0.14200000E+03", "  994", " 0.64000000E+01", " 0.76000000E+01",
                     "  0.70000E+01"));
  add(constant_panel("OCT", "  10.000", " 0.99000000E+02", "  990", " 0.94000000E+01", " 0.10600000E+02",
                     "  0.10000E+02"));
  // Stepping by 3 from 1 lands on 1, 4, 7 and 10; the expected output also has a DEC panel for the
  // range's last month 12.
  add(constant_panel("DEC", "  12.000", " 0.83000000E+02", "  996", " 0.11400000E+02", " 0.12600000E+02",
                     "  0.12000E+02"));
  // One "end" line closes the plot file after the last panel.
  want.push_back("end");
  EXPECT_EQ(lines("data_gcm"), want);

  auto mean = [](const std::string& v3) {
    return "globe=" + v3 + " ocn=" + v3 + " land=" + v3 + " range=" + v3 + " " + v3;
  };
  // One heading group for the one request, then a month line per panel with a blank line before
  // each, and a closing rule.
  const std::vector<std::string> summary = {
      "", kDashes,
      "", "field: SOLIN      title: MODERN CONTROL    file: runs/A1                       ",
      "", "  mon: JAN     " + mean("   1.000"),
      "", "  mon: APR     " + mean("   4.000"),
      "", "  mon: JUL     " + mean("   7.000"),
      "", "  mon: OCT     " + mean("  10.000"),
      "", "  mon: DEC     " + mean("  12.000"),
      "", kDashes};
  EXPECT_EQ(lines("out_gcm"), summary);
  EXPECT_EQ(lines_of(listing), (std::vector<std::string>{"", "Processing request   1   field: SOLIN"}));

  // Every monthly field also went to the driving data, one map per pass.
  const auto drive = lines("data_icedrive_XXX");
  // A scale line, five maps of 52 lines and a line between each pair: 1 + 5 × 52 + 4 = 265, so the
  // fifth (DEC) map starts at 1 + 4 × 53.
  ASSERT_EQ(drive.size(), 1u + 5u * 52u + 4u);
  EXPECT_EQ(drive[0], "scale =     1.00000");
  EXPECT_NE(drive[1].find("month = JAN  units = W/m@S@2@N@"), std::string::npos);
  EXPECT_NE(drive[1 + 4 * 53].find("month = DEC"), std::string::npos);
  EXPECT_FALSE(exists("fort.76"));
}

TEST_F(PlotPage, AnnualMeanOfEqualSamples) {
  slot(1, "A1", land_run("MODERN CONTROL", {solin([](int, int, int, int t) { return t; })}));
  ASSERT_EQ(run("  pa\n" + panel_line(1, 1, 0, 0, 1, 1, 0, {"SOLIN"}) + "\n*\n"), 0) << listing;
  const auto plot = lines("data_gcm");
  // One 65-line panel plus the "end" line.
  ASSERT_EQ(plot.size(), 66u);
  EXPECT_EQ(plot[0], "title='MODERN CONTROL.   field: SOLIN   mon: ANNUAL   lev: 1(1000)'");
  // The mean is 6.5: s = 153 and 994.5 rounds away from zero.
  EXPECT_EQ(plot[6], "real SOLIN(  96,  48), anorm   anorm= 0.15300000E+03   readf SOLIN '(i5)'");
  // 6.5 × 153 = 994.5, written as 995.
  EXPECT_EQ(plot[7], repeat("  995", 96));
  EXPECT_EQ(plot[3], " ");
  EXPECT_EQ(lines("out_gcm")[5].substr(0, 29), "  mon: ANNUA   globe=   6.500");
  // An annual panel writes no driving data.
  EXPECT_FALSE(exists("data_icedrive_XXX"));
}

// SOLIN equals the latitude index j (1..48) in the first run, j + 2 in the second and −j in the
// third, so the means are 24.5, 26.5 and −24.5.
TEST_F(PlotPage, MultiPanelPage) {
  slot(1, "A1", land_run("MODERN CONTROL", {solin([](int, int j, int, int) { return j; })}));
  slot(2, "A2", land_run("WARM RUN", {solin([](int, int j, int, int) { return j + 2.0; })}));
  slot(3, "A3", land_run("MIRROR RUN", {solin([](int, int j, int, int) { return -j; })}));
  const std::string req = "  pa\n" + panel_line(3, 1, 1, 1, 1, 1, 0, {"SOLIN"}) + "\n" +
                          panel_line(0, 2, 1, 1, 1, 1, 0, {"SOLIN"}) + "\n" +
                          panel_line(0, 3, 1, 1, 1, 1, 0, {"SOLIN"}) + "\n*\n*\n*\n";
  ASSERT_EQ(run(req), 0) << listing;
  const auto plot = lines("data_gcm");
  // Three 65-line panels on one page and the closing "end".
  ASSERT_EQ(plot.size(), 3u * 65u + 1u);

  const std::string m1 = "globe=  24.500 ocn=  24.500 land=  24.500 range=   1.000   48.000";
  const std::string m2 = "globe=  26.500 ocn=  26.500 land=  26.500 range=   3.000   50.000";
  const std::string m3 = "globe= -24.500 ocn= -24.500 land= -24.500 range= -48.000   -1.000";
  EXPECT_EQ(plot[1], "subtitle='" + m1 + "'  subtitle2=' '");
  // Panels after the first compare with the first: 24.5 − 26.5 gives dmean −2, and a constant
  // offset gives rmsdf 0 and corr 1.
  EXPECT_EQ(plot[65 + 1], "subtitle='" + m2 + "'  subtitle2='dmean=  -2.000  rmsdf=   0.000  corr=   1.000'");
  const std::string sub3 = plot[130 + 1];
  // The mirrored run gives dmean 24.5 − (−24.5) = 49 and corr −1; its rmsdf is checked only
  // through the summary.
  EXPECT_EQ(sub3.rfind("subtitle='" + m3 + "'  subtitle2='dmean=  49.000  rmsdf=", 0), 0u);
  EXPECT_EQ(sub3.substr(sub3.size() - 16), "  corr=  -1.000'");
  EXPECT_NE(plot[2].find("npanel=   3"), std::string::npos);

  // The zonal axis of each panel covers the page so far.
  auto axis = [&](int panel) {
    const std::string& l = plot[static_cast<std::size_t>(65 * panel + 57)];
    return l.substr(l.find("zmin="), 71);
  };
  EXPECT_EQ(axis(0), "zmin= 0.00000000E+00   zmax= 0.50000000E+02   incz=     5   jncz=     4");
  EXPECT_EQ(axis(1), "zmin= 0.00000000E+00   zmax= 0.50000000E+02   incz=     5   jncz=     4");
  // The first two axes span 0..50 around values 1..50; the third widens to −60..60 once −48..−1 is
  // on the page.
  EXPECT_EQ(axis(2), "zmin=-0.60000000E+02   zmax= 0.60000000E+02   incz=     6   jncz=     4");

  const auto summary = lines("out_gcm");
  const std::vector<std::string> head = {
      "",
      kDashes,
      "",
      "field: SOLIN      title: MODERN CONTROL     file: runs/A1                       ",
      "field: SOLIN      title: WARM RUN           file: runs/A2                       ",
      "field: SOLIN      title: MIRROR RUN         file: runs/A3                       ",
      "",
      "  mon: JAN     " + m1,
      "  mon: JAN     " + m2,
      "  mon: JAN     " + m3};
  // The ten heading and mean lines, then the third panel's comparison line and two more.
  ASSERT_EQ(summary.size(), head.size() + 3u);
  EXPECT_EQ(std::vector<std::string>(summary.begin(), summary.begin() + 10), head);
  // The substring skips "subtitle='" (10 characters), the mean text and "'  subtitle2='" (14
  // characters), so the summary line carries the third panel's comparison text indented 15 spaces.
  EXPECT_EQ(summary[10], std::string(15, ' ') + sub3.substr(10 + m3.size() + 14, 45));
}

TEST_F(PlotPage, DifferenceBlock) {
  slot(1, "A1", land_run("MODERN CONTROL", {solin([](int, int j, int, int) { return j; })}));
  slot(2, "A2", land_run("WARM RUN", {solin([](int, int j, int, int) { return j + 2.0; })}));
  const std::string req = "  pa\n" + panel_line(-1, 1, 1, 1, 1, 1, 0, {"SOLIN"}) + "\n" +
                          panel_line(0, 2, 1, 1, 1, 1, 0, {"SOLIN"}) + "\n*\n";
  ASSERT_EQ(run(req), 0) << listing;
  const auto plot = lines("data_gcm");
  // A difference block gives one panel, not two.
  ASSERT_EQ(plot.size(), 66u);
  EXPECT_EQ(plot[0], "title='diff : MODERN CONTROL.   field: SOLIN   mon: JAN   lev: 1(1000)'");
  EXPECT_EQ(plot[1], "subtitle='minus: WARM RUN.   field: SOLIN   mon: JAN   lev: 1(1000)'  subtitle2=' '");
  EXPECT_EQ(plot[6], "real SOLIN(  96,  48), anorm   anorm= 0.49900000E+03   readf SOLIN '(i5)'");
  // j − (j + 2) is −2 everywhere; at anorm 499 that is −998.
  EXPECT_EQ(plot[7], repeat(" -998", 96));
  const auto summary = lines("out_gcm");
  EXPECT_EQ(summary[3], "field: SOLIN      title: WARM RUN          file: runs/A1                       ");
  EXPECT_EQ(summary[5].substr(0, 15), "  mon: JAN     ");
  // The summary's month line repeats the subtitle text between its quotes, which starts at index
  // 10.
  EXPECT_EQ(summary[5].substr(15), plot[1].substr(10, plot[1].find('\'', 10) - 10));
}

TEST_F(PlotPage, VectorPanelAndTheWorldMapSwitch) {
  slot(12, "V12",
       land_run("WIND RUN", {{"U", std::string("m/s"), [](int, int, int, int) { return 3.0; }},
                             {"V", std::string("M/S"), [](int, int, int, int) { return 4.0; }}}));
  // The "uvec" panel turns into a U panel and a V panel; the second page plots U alone.
  const std::string req = "  pa\n" + panel_line(1, 12, 1, 1, 1, 1, 0, {"uvec"}) +
                          "\nc1\nc2\na\nb\n*\n"
                          "  pa\n" +
                          panel_line(1, 12, 1, 1, 1, 1, 0, {"U"}) + "\nc1\nc2\nx\nset iworld=0\n*\n";
  ASSERT_EQ(run(req), 0) << listing;
  const auto plot = lines("data_gcm");
  ASSERT_EQ(plot.size(), 3u * 65u + 1u);
  EXPECT_EQ(plot[0], "title='WIND RUN.   field: U   mon: JAN   lev: 1(1000)'");
  EXPECT_EQ(plot[3], "c1");
  EXPECT_EQ(plot[4], "c2");
  // The last two contour lines are joined on one line, and "iworld=102" is added to them.
  EXPECT_EQ(plot[5], "a  b  iworld=102");
  EXPECT_EQ(plot[7], repeat("  999", 96));
  EXPECT_EQ(plot[56], "field=U #");
  EXPECT_NE(plot[57].find("cunits='m/s'"), std::string::npos);
  // The second call plots V with the same contour lines.
  EXPECT_EQ(plot[65], "title='WIND RUN.   field: V   mon: JAN   lev: 1(1000)'");
  EXPECT_EQ(plot[70], "a  b  iworld=102");
  // V = 4 gives anorm 249 and cells 996, as U = 3 gives 999 at anorm 333.
  EXPECT_EQ(plot[71], "real V(  96,  48), anorm   anorm= 0.24900000E+03   readf V '(i5)'");
  EXPECT_EQ(plot[72], repeat("  996", 96));
  EXPECT_EQ(plot[121], "field=V #");
  // V's units are stored as "M/S" but come out as 'm/s'.
  EXPECT_NE(plot[122].find("cunits='m/s'"), std::string::npos);
  // A contour line that sets iworld itself suppresses the switch.
  EXPECT_EQ(plot[130 + 5], "x  set iworld=0");
}

// Two identical SOLIN pages share one heading group and the TS page gets its own, which gives 16
// summary lines.
TEST_F(PlotPage, SameExpressionOnTwoPagesHasOneHeading) {
  slot(1, "A1",
       land_run("MODERN CONTROL", {solin([](int, int, int, int t) { return t; }),
                                   {"TS", std::string("K"), [](int, int, int, int) { return 280.0; }}}));
  const std::string p = "  pa\n" + panel_line(1, 1, 1, 1, 1, 1, 0, {"SOLIN"}) + "\n*\n";
  const std::string q = "  pa\n" + panel_line(1, 1, 2, 2, 1, 1, 0, {"TS"}) + "\n*\n";
  ASSERT_EQ(run(p + p + q), 0) << listing;
  const auto summary = lines("out_gcm");
  ASSERT_EQ(summary.size(), 16u);
  EXPECT_EQ(summary[1], kDashes);
  EXPECT_EQ(summary[3].substr(0, 12), "field: SOLIN");
  EXPECT_EQ(summary[6], "");
  EXPECT_EQ(summary[7].substr(0, 15), "  mon: JAN     ");
  EXPECT_EQ(summary[9], kDashes);
  EXPECT_EQ(summary[11].substr(0, 12), "field: TS   ");
  EXPECT_EQ(summary[13].substr(0, 15), "  mon: FEB     ");
  EXPECT_EQ(summary[15], kDashes);
  // The TS panel for period 2 gets a warning, not a driving-data map, and the run still ends with
  // status 0.
  EXPECT_EQ(lines_of(listing),
            (std::vector<std::string>{"", "Processing request   1   field: SOLIN", "",
                                      "Processing request   2   field: SOLIN", "", "Processing request   3   field: TS",
                                      " *** Warning: map of TS for period 2 not written: no driving-data file of TS "
                                      "is open"}));
}

TEST_F(PlotPage, BlankingRules) {
  // Sea ice covers latitude rows 1..24.
  auto ice = [](int, int j, int, int) { return j <= 24 ? 0.25 : 0.0; };
  slot(1, "A1",
       land_run("MODERN CONTROL",
                {{"ORO", std::string("flag"), [](int i, int, int, int) { return i <= 48 ? 2.0 : 0.0; }},
                 {"WET1", std::string("fraction"), [](int, int, int, int) { return 0.5; }},
                 {"ICEF", std::string("fraction"), ice},
                 {"TS", std::string("K"), [](int, int, int, int) { return 283.16; }}}));
  // Slot 46 supplies T_CRUCD for TOCNDIF: 283.16 − 273.16 = 10, written as 990 at anorm 99.
  slot(46, "OBS", land_run("CRU OBS", {{"T_CRUCD", std::string("K"), [](int, int, int, int) { return 273.16; }}}));
  // ORO is 2 for longitudes 1..48, which become the land half of each row.
  std::string req = "  pa\n" + panel_line(5, 1, 1, 1, 1, 1, 0, {"LMASK"});
  for (const char* n : {"ORO", "WET1", "ICEF", "TOCNDIF"}) req += "\n" + panel_line(0, 1, 1, 1, 1, 1, 0, {n});
  req += "\n*\n*\n*\n*\n*\n";
  ASSERT_EQ(run(req), 0) << listing;
  const auto plot = lines("data_gcm");
  ASSERT_EQ(plot.size(), 5u * 65u + 1u);
  const std::string B = "-9999", land48 = repeat("  999", 48), zero48 = repeat("    0", 48);
  // Rows start at longitude 49 (ocean), then longitudes 1..48 (land).
  EXPECT_EQ(plot[6], "real LMASK(  96,  48), anorm   anorm= 0.99800100E+03   readf LMASK '(i5)'");
  // The mask is 0 over ocean and 999 over land.
  EXPECT_EQ(plot[7], zero48 + land48);
  EXPECT_EQ(plot[65 + 6], "real ORO(  96,  48), anorm   anorm= 0.49850100E+03   readf ORO '(i5)'");
  EXPECT_EQ(plot[65 + 7], zero48 + repeat("  998", 48));
  // Land quantities lose the ocean; ocean quantities lose the land.
  EXPECT_EQ(plot[130 + 7], repeat(B, 48) + land48);
  // ICEF in row 1 (under ice) keeps its ocean half and blanks the land.
  EXPECT_EQ(plot[195 + 7], land48 + repeat(B, 48));
  // The last row, with no ice, keeps its zero ocean cells.
  EXPECT_EQ(plot[195 + 54], zero48 + repeat(B, 48));
  // TOCNDIF also loses its zero points (under sea ice, rows 1..24).
  EXPECT_EQ(plot[260 + 6], "real TOCNDIF(  96,  48), anorm   anorm= 0.99000000E+02   readf TOCNDIF '(i5)'");
  // Under ice TOCNDIF is blanked across the whole row.
  EXPECT_EQ(plot[260 + 7], repeat(B, 96));
  // Without ice the ocean keeps 990 and the land stays blanked.
  EXPECT_EQ(plot[260 + 54], repeat("  990", 48) + repeat(B, 48));
}

TEST_F(PlotPage, NonFiniteValuesAreBlankedAlone) {
  // WRAT = SURWIND / |wind| has no finite value where the wind is calm.
  auto calm = [](double v) { return [v](int i, int j, int, int) { return (i == 1 && j == 1) ? 0.0 : v; }; };
  slot(1, "A1",
       land_run("MODERN CONTROL", {{"U", std::string("m/s"), calm(3.0)},
                                   {"V", std::string("m/s"), calm(4.0)},
                                   {"SURWIND", std::string("m/s"), [](int, int, int, int) { return 10.0; }}}));
  ASSERT_EQ(run("  pa\n" + panel_line(1, 1, 0, 0, 1, 1, 0, {"WRAT"}) + "\n*\n"), 0) << listing;
  const auto plot = lines("data_gcm");
  ASSERT_EQ(plot.size(), 66u);
  // Away from the calm cell the wind speed is 5 (3 and 4), so WRAT is 10 / 5 = 2: anorm 499 and
  // cells 998.
  EXPECT_EQ(plot[6], "real WRAT(  96,  48), anorm   anorm= 0.49900000E+03   readf WRAT '(i5)'");
  // Longitude 1 is the 49th cell of a row, so the one blanked cell follows 48 others in the first
  // row; every other row is whole.
  EXPECT_EQ(plot[7], repeat("  998", 48) + "-9999" + repeat("  998", 47));
  EXPECT_EQ(plot[8], repeat("  998", 96));
}

TEST_F(PlotPage, QuotedTextsKeepTheirApostrophes) {
  slot(1, "A1", land_run("O'HARE RUN", {solin([](int, int, int, int) { return 1.0; })}));
  ASSERT_EQ(run("  pa\n" + panel_line(1, 1, 1, 1, 1, 1, 0, {"SOLIN"}, "SOLIN*2") + "\n*\n"), 0) << listing;
  const auto plot = lines("data_gcm");
  // Inside quoted plot texts each apostrophe is doubled.
  EXPECT_EQ(plot[0], "title='O''HARE RUN.   field: SOLIN*2   mon: JAN   lev: 1(1000)'");
  EXPECT_EQ(plot[1], "subtitle='O''HARE RUN'  subtitle2=' '");
  EXPECT_EQ(plot[56], "field=SOLIN*2 #");
  // The summary listing keeps the title's single apostrophe.
  EXPECT_EQ(lines("out_gcm")[3].substr(0, 36), "field: SOLIN*2    title: O'HARE RUN ");
}

}  // namespace
}  // namespace vantor::e2e
