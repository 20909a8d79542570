// A test fixture that runs every test in a fresh empty directory of its own, so that the files a
// test makes are plain relative names.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "harness/scratch_directory.h"

class ScratchDirectoryTest : public testing::Test {
  protected:
    void SetUp() override { std::filesystem::current_path(directory); }
    void TearDown() override { std::filesystem::current_path(previous); }

    ScratchDirectory scratch;
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path& directory = scratch.path();
};
