#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

using base::Error;
using base::Result;

Result<std::string> name_of(int code) {
    if (code == 0) {
        return Error{"no name for 0"};
    }
    return "code " + std::to_string(code);
}

TEST(Result, CarriesTheValueOrTheErrorMessage) {
    Result<std::string> good = name_of(7);
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(*good, "code 7");
    EXPECT_EQ(good->size(), 6u);

    Result<std::string> bad = name_of(0);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "no name for 0");
    // Reading the value of a failure is a fault that must not go unnoticed.
    EXPECT_THROW((void)bad.value(), std::logic_error);
}

TEST(Result, HoldsMoveOnlyValuesAndMovesThemOut) {
    Result<std::unique_ptr<int>> held = std::make_unique<int>(42);
    ASSERT_TRUE(held);
    std::unique_ptr<int> taken = std::move(held).value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 42);
}

TEST(Result, VoidIsASuccessUnlessMadeOfAnError) {
    Result<void> done;
    EXPECT_TRUE(done.has_value());
    Result<void> failed = Error{"disk full"};
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "disk full");
}

// A Result of a text is never made of an Error by accident, nor an Error of a text.
static_assert(!std::is_convertible_v<std::string, Error>);
static_assert(std::is_constructible_v<Result<std::string>, const char*>);

}  // namespace
