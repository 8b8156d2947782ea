// Where the settings move finds a password: one of the site's where it
// stands as a word of its own, never inside another word (an ordinary word
// for a password would otherwise refuse every file that holds a URL or a
// log setting), and a URL's own password wherever it stands in the URL.
#include "password_places.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor_repair::FindPasswordWord;
using qor_repair::PasswordsInUrl;

struct WordCase
{
    const char* text;
    const char* password;
    size_t at;  // npos: not found
};

constexpr size_t kNowhere = std::string::npos;

TEST(PasswordPlaces, PasswordFoundAsAWordOfItsOwn)
{
    const WordCase cases[] = {
        // Inside other words: a scheme, a property's or a class's prefix, a
        // number, a path, a longer word.
        {R"(ConnectionString="https://127.0.0.1:8443/")", "https", kNowhere},
        {"log4cplus.rootLogger=INFO, FILE", "log4cplus", kNowhere},
        {"log4cplus.appender.FILE=log4cplus::TimeBasedRollingFileAppender", "log4cplus", kNowhere},
        {R"(<EnvVars Version="1.4")", "1", kNowhere},
        {"File=/var/log/Xq7secret.log", "Xq7secret", kNowhere},
        {"old-Xq7secret Xq7secret-2 Xq7secrets xXq7secret", "Xq7secret", kNowhere},
        {"\xd0\xb0Xq7secret", "Xq7secret", kNowhere},
        // As a word: a value, a line's value, a comment's word, after a
        // prefix, a URL's password, a query's value.
        {R"(KeyPassword="Xq7secret")", "Xq7secret", 13},
        {"KeyPassword=Xq7secret\n", "Xq7secret", 12},
        {"# the key: Xq7secret", "Xq7secret", 11},
        {"-passin pass:Xq7secret", "Xq7secret", 13},
        {"http://loyal:Xq7secret@proxy:3128/", "Xq7secret", 13},
        {"/ping.html?password=Xq7secret&amp;x=1", "Xq7secret", 20},
        {"Xq7secret", "Xq7secret", 0},
        {"shop pr@xy5", "pr@xy5", 5},
        // The first place that stands whole, past those that do not.
        {"Xq7secret.log Xq7secret", "Xq7secret", 14},
        {"", "Xq7secret", kNowhere},
        {"anything", "", kNowhere},
    };
    for (const WordCase& c : cases)
        EXPECT_EQ(c.at, FindPasswordWord(c.text, c.password)) << c.text << " / " << c.password;
}

TEST(PasswordPlaces, EachPlaceFoundFromWhereTheLastEnded)
{
    const std::string text = "Xq7secret Xq7secret.log (Xq7secret)";
    std::vector<size_t> found;
    for (size_t at = FindPasswordWord(text, "Xq7secret"); at != kNowhere;
         at = FindPasswordWord(text, "Xq7secret", at + 1))
        found.push_back(at);
    EXPECT_EQ((std::vector<size_t>{0, 25}), found);
}

struct UrlCase
{
    const char* url;
    bool userInfo;
    std::vector<std::string> parameters;
};

TEST(PasswordPlaces, UrlPasswordWhateverItIs)
{
    const UrlCase cases[] = {
        {"http://loyal:Xq7secret@proxy.example:3128/ping.html", true, {}},
        {"http://loyal:p%40ss@proxy.example:3128/", true, {}},
        {"http://a:b@c@proxy.example/", true, {}},
        // A user alone, an empty password, a port, an "@" in the path: none.
        {"http://loyal@proxy.example:3128/ping.html", false, {}},
        {"http://loyal:@proxy.example/", false, {}},
        {"https://127.0.0.1:8443/", false, {}},
        {"https://127.0.0.1:8443/a@b:c", false, {}},
        // A query's parameters whose names say a password or a key, with a
        // value; "&" and ";" between them, up to a fragment.
        {"http://proxy/ping.html?user=loyal&password=x", false, {"password"}},
        {"https://h/?PWD=x&Pass=y&pin=1&passwd=z&api_Key=k&secret=s&access_token=t",
         false,
         {"PWD", "Pass", "pin", "passwd", "api_Key", "secret", "access_token"}},
        {"https://h/?a=1;%70ass=x&amp;KeyPassword=y", false, {"%70ass", "KeyPassword"}},
        {"https://h/?password=&key&user=loyal&keys=1#password=x", false, {}},
        {"https://u:v@h/?key=x", true, {"key"}},
        {"ping.html?password=x", false, {"password"}},
        {"", false, {}},
    };
    for (const UrlCase& c : cases) {
        const qor_repair::UrlPasswords found = PasswordsInUrl(c.url);
        EXPECT_EQ(c.userInfo, found.userInfo) << c.url;
        EXPECT_EQ(c.parameters, found.parameters) << c.url;
        EXPECT_EQ(c.userInfo || !c.parameters.empty(), found.Any()) << c.url;
    }
}

}  // namespace
