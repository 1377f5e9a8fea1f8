// Test fixture: one sample run set, written once for all tests of a suite.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sample/sample_set.h"
#include "support/temp_dir.h"

namespace vantor::sample::test {

class SampleSetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<vantor::test::TempDir>();
    files_ = write_sample_set(dir_->path().string(), "", /*with_cmip=*/false);
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static std::string path(const std::string& tail) { return dir_->file(tail); }
  static std::string dir() { return dir_->path().string(); }
  static const std::vector<std::string>& files() { return files_; }

 private:
  static inline std::unique_ptr<vantor::test::TempDir> dir_;
  static inline std::vector<std::string> files_;
};

}  // namespace vantor::sample::test
