// FormatText: printf's text whatever its length, short ones written once.
#include "text_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextFormat, WritesTextsOfEveryLength)
{
    for (const size_t length : {0u, 1u, 510u, 511u, 512u, 513u, 4000u}) {
        const std::string filler(length, 'x');
        EXPECT_EQ(filler + "|42|Привет", ulmarsh::FormatText("%s|%d|%s", filler.c_str(), 42, "Привет")) << length;
    }
    EXPECT_EQ("", ulmarsh::FormatText("%s", ""));
}

}  // namespace
