// Placeholder filling of configuration values.
#include "placeholders.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct PlaceholderCase
{
    const char* text;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlaceholderCase to show the text of a failing case.
void PrintTo(const PlaceholderCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

class Placeholders : public ::testing::TestWithParam<PlaceholderCase>
{};

TEST_P(Placeholders, Fill)
{
    // The names "" and " sp " are keys of their own, so {} and { sp } match only if the name
    // arrives untrimmed.
    const std::map<std::string, std::string> vars = {{"a", "1"},         {"b", "2"},       {"long", ""},
                                                     {"x", "X"},         {"ref", "{b}"},   {"profile", "/var/lib/qor/"},
                                                     {"", "empty-name"}, {" sp ", "blank"}};
    // A name that is set wins over the default even when its value is empty: {long}{x} gives X. An
    // unset name yields def, which {Terminal} expects to be empty.
    auto lookup = [&](const std::string& name, const std::string& def) {
        auto it = vars.find(name);
        return it != vars.end() ? it->second : def;
    };
    EXPECT_EQ(GetParam().expected, ulmarsh::SubstitutePlaceholders(GetParam().text, lookup));
}

// A name ends at the first colon and a placeholder at the first closing brace: {Greeting:a:b:c}
// looks up Greeting with default a:b:c, and {q:{b} looks up q with default {b. Without a closing
// brace the text stays as written, while placeholders before it are still filled.
INSTANTIATE_TEST_SUITE_P(Table, Placeholders,
                         ::testing::Values(PlaceholderCase{"{profile}base/qor.db3", "/var/lib/qor/base/qor.db3"},
                                           PlaceholderCase{"{a}{b}", "12"}, PlaceholderCase{"{long}{x}", "X"},
                                           PlaceholderCase{"{ref}", "{b}"},  // a replacement is not scanned again
                                           PlaceholderCase{"{Greeting:a:b:c}", "a:b:c"},
                                           PlaceholderCase{"{a:default}", "1"}, PlaceholderCase{"{Terminal}", ""},
                                           PlaceholderCase{"{unclosed", "{unclosed"},
                                           PlaceholderCase{"{name:unclosed", "{name:unclosed"},
                                           PlaceholderCase{"{a}{unclosed", "1{unclosed"}, PlaceholderCase{"x}y", "x}y"},
                                           PlaceholderCase{"{}", "empty-name"}, PlaceholderCase{"{ sp }", "blank"},
                                           PlaceholderCase{"{q:{b}", "{b"},  // a '{' in a default belongs to it
                                           PlaceholderCase{"pre{a}mid{b}post", "pre1mid2post"}, PlaceholderCase{"", ""},
                                           PlaceholderCase{"plain", "plain"}));

}  // namespace
