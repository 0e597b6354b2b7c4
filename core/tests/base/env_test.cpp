#include "base/env.hpp"

#include <gtest/gtest.h>

#include "base/text.hpp"

namespace tavrin {
namespace {

constexpr const char* kName = "TAVRIN_ENV_TEST_VARIABLE";

TEST(Env, UnsetEmptyAndSetAreThreeStates) {
    ScopedEnvVar guard(kName, std::nullopt);
    EXPECT_EQ(env_var(kName), std::nullopt);
    EXPECT_EQ(env_path(kName), std::nullopt);

    ASSERT_TRUE(set_env_var(kName, ""));
    EXPECT_EQ(env_var(kName), std::optional<std::string>(""));

    ASSERT_TRUE(set_env_var(kName, "value"));
    EXPECT_EQ(env_var(kName), std::optional<std::string>("value"));

    ASSERT_TRUE(set_env_var(kName, std::nullopt));
    EXPECT_EQ(env_var(kName), std::nullopt);
}

TEST(Env, NonAsciiAndLongValuesSurvive) {
    const std::string value = "C:\\Daten-\xC3\x9C" "n\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9-\xE6\x95\xB0\xE6\x8D\xAE \xF0\x9F\x98\x80";
    ScopedEnvVar guard(kName, value);
    EXPECT_EQ(env_var(kName), value);
    EXPECT_EQ(path_to_utf8(*env_path(kName)), value);

    const std::string long_value(5000, 'x');  // larger than any first guess of a buffer
    set_env_var(kName, long_value);
    EXPECT_EQ(env_var(kName), long_value);
}

TEST(Env, ScopedVariableRestoresThePreviousState) {
    set_env_var(kName, std::nullopt);
    {
        ScopedEnvVar outer(kName, "outer");
        {
            ScopedEnvVar inner(kName, "");
            EXPECT_EQ(env_var(kName), std::optional<std::string>(""));
        }
        EXPECT_EQ(env_var(kName), std::optional<std::string>("outer"));
        {
            ScopedEnvVar inner(kName, std::nullopt);
            EXPECT_EQ(env_var(kName), std::nullopt);
        }
        EXPECT_EQ(env_var(kName), std::optional<std::string>("outer"));
    }
    EXPECT_EQ(env_var(kName), std::nullopt);
}

}  // namespace
}  // namespace tavrin
