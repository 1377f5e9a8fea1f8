// Tests of the description a read returns of its source.
#include "core/source_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantor {
namespace {

// Every description built here has model kind "CCM" and sample k spans 10k to 10k+10, so two
// samples give begins {0, 10} and ends {10, 20}, which the take test checks against.
SourceDescription described(const char* title, std::vector<double> levels, int samples, bool calendar,
                            std::vector<std::string> files) {
  SourceDescription d;
  d.title = title;
  d.model_kind = "CCM";
  d.level_values = std::move(levels);
  for (int k = 0; k < samples; ++k) {
    d.sample_begin.push_back(10.0 * k);
    d.sample_end.push_back(10.0 * k + 10.0);
  }
  d.calendar_periods = calendar;
  d.files = std::move(files);
  return d;
}

// With no level values, levels() still reports one level, and level_value answers 1000 for every
// level asked, in range or not.
TEST(SourceDescription, AnEmptyDescriptionIsOneLevelShownAs1000AndNoSamples) {
  const SourceDescription d;
  EXPECT_TRUE(d.title.blank());
  EXPECT_TRUE(d.model_kind.blank());
  EXPECT_EQ(d.levels(), 1);
  for (int level : {-3, 0, 1, 2, 100}) EXPECT_EQ(d.level_value(level), 1000.0) << level;
  EXPECT_EQ(d.samples(), 0);
  EXPECT_FALSE(d.calendar_periods);
}

// Levels count from 1 and are clamped: anything below 1 gives the first value, 12, and anything
// past the count gives the last, 980.
TEST(SourceDescription, LevelValuesAreLimitedToTheLevelsThereAre) {
  const SourceDescription d = described("t", {12.0, 38.0, 980.0}, 0, false, {});
  EXPECT_EQ(d.levels(), 3);
  const std::vector<std::pair<int, double>> cases = {{-1, 12.0}, {0, 12.0}, {1, 12.0}, {2, 38.0}, {3, 980.0}, {4, 980.0}};
  for (const auto& [level, value] : cases) EXPECT_EQ(d.level_value(level), value) << level;
}

TEST(SourceDescription, CalendarMonthsAreTheMonthsOfA365DayYear) {
  // The three samples from described must be discarded, not kept in front of the twelve months.
  SourceDescription d = described("t", {}, 3, false, {});
  d.set_calendar_months();
  ASSERT_EQ(d.samples(), 12);
  // Cumulative day counts: each month begins where the one before ended, January at 0 and December
  // ending at 365.
  const double ends[12] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(d.sample_begin[static_cast<std::size_t>(k)], k == 0 ? 0.0 : ends[k - 1]) << k;
    EXPECT_EQ(d.sample_end[static_cast<std::size_t>(k)], ends[k]) << k;
  }
}

// A later read replaces all that an earlier one said of its source, down to
// an empty level list or no samples; only the files add up, each once.
TEST(SourceDescription, ALaterReadReplacesAllButTheFilesItAdds) {
  SourceDescription d = described("first", {200.0, 500.0}, 5, false, {"a.nc", "b.nc"});
  // b.nc is in both lists, so only c.nc is appended.
  const SourceDescription later = described("second", {}, 0, true, {"b.nc", "c.nc"});
  d.take(later);
  EXPECT_EQ(d.title.view(), later.title.view());
  EXPECT_EQ(d.model_kind.view(), later.model_kind.view());
  EXPECT_TRUE(d.level_values.empty());
  EXPECT_EQ(d.samples(), 0);
  EXPECT_TRUE(d.sample_begin.empty());
  EXPECT_TRUE(d.calendar_periods);
  EXPECT_EQ(d.files, (std::vector<std::string>{"a.nc", "b.nc", "c.nc"}));

  // Fields come back after being emptied, and a.nc, already present, is not added again.
  d.take(described("third", {850.0}, 2, false, {"a.nc"}));
  EXPECT_EQ(d.level_values, std::vector<double>{850.0});
  EXPECT_EQ(d.sample_end, (std::vector<double>{10.0, 20.0}));
  EXPECT_FALSE(d.calendar_periods);
  EXPECT_EQ(d.files, (std::vector<std::string>{"a.nc", "b.nc", "c.nc"}));
  // Taking from itself must neither duplicate the files nor clear any field.
  d.take(d);  // itself: nothing changes
  EXPECT_TRUE(d.title == "third");
  EXPECT_EQ(d.level_values, std::vector<double>{850.0});
  EXPECT_EQ(d.files.size(), 3u);
}

}  // namespace
}  // namespace vantor
