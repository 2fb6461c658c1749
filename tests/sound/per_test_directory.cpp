// Each test runs in a folder of its own under the working folder, so tests that ctest runs side
// by side never share the files they write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct PerTestDirectory : ::testing::EmptyTestEventListener {
    std::filesystem::path saved;
    void OnTestStart(const ::testing::TestInfo& test) override
    {
        saved = std::filesystem::current_path();
        const std::filesystem::path folder = saved / (std::string(test.test_suite_name()) + "." + test.name());
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { std::filesystem::current_path(saved); }
};

const int g_Registered = (::testing::UnitTest::GetInstance()->listeners().Append(new PerTestDirectory), 0);

}  // namespace
