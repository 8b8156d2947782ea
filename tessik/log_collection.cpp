#include "log_collection.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>

#include "common/config_file.h"
#include "common/date_time_text.h"
#include "common/type_conv.h"
#include "console.h"
#include "zip_archive.h"

namespace fs = boost::filesystem;

namespace {

// text as a regular expression matching exactly itself.
std::string EscapeRegex(const std::string& text)
{
    static const std::string special = "\\^$.|?*+()[]{}";
    std::string escaped;
    for (char c : text) {
        if (special.find(c) != std::string::npos) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

void ArchiveLogs()
{
    PrintLine("Archiving logs:");
    const int period = StringToInt(AskWithDefault("Enter period (by default 30 days) : ", "30"));
    const std::string partner = AskWithDefault("Enter PartnerID filter (by default .*) : ", ".*");
    const std::string location = AskWithDefault("Enter Location filter (by default .*) : ", ".*");
    const std::string terminal = AskWithDefault("Enter Terminal filter (by default .*) : ", ".*");
    std::vector<std::string> files;
    FindLogFiles("qor", period, partner, location, terminal, files);
    cslib::CZipArchive archive("logs-" + LocalDateTime14Now() + ".zip", CommonDirectory(files));
    for (const std::string& file : files) archive.AddFile(file);
}

std::string AskWithDefault(const std::string& prompt, const std::string& defaultValue)
{
    std::cout << prompt << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    return answer.empty() ? defaultValue : answer;
}

void FindLogFiles(const std::string& profile, int period, const std::string& partner, const std::string& location,
                  const std::string& terminal, std::vector<std::string>& files)
{
    std::string directory;
    GetVarLibDirectory(profile.c_str(), directory);
    if (!directory.empty() && directory.back() == '/') directory.pop_back();
    const std::string literal = EscapeRegex(directory);
    const boost::regex filter(literal + "/" + partner + "/" + location + "/" + terminal + "/log/.*|" + literal +
                              "/log/.*");
    // In 64 bits, then held within time_t, which is 32 bits on i686: a period
    // of more than 24855 days reaches past 1970.
    const long long cutoff = static_cast<long long>(std::time(nullptr)) - static_cast<long long>(period) * 86400;
    const long long earliest = std::numeric_limits<std::time_t>::min();
    const long long latest = std::numeric_limits<std::time_t>::max();
    ScanLogDirectory(directory, static_cast<std::time_t>(std::min(std::max(cutoff, earliest), latest)), filter, files);
}

void ScanLogDirectory(const std::string& directory, std::time_t cutoff, const boost::regex& filter,
                      std::vector<std::string>& files)
{
    for (fs::directory_iterator entry(directory), end; entry != end; ++entry) {
        const fs::path path = fs::absolute(entry->path());
        const fs::file_status status = entry->symlink_status();
        if (fs::is_directory(status)) {
            ScanLogDirectory(path.string(), cutoff, filter, files);
        } else if (fs::is_regular_file(status) && boost::regex_match(path.string(), filter) &&
                   fs::last_write_time(path) > cutoff) {
            files.push_back(path.string());
        }
    }
}

std::string CommonDirectory(const std::vector<std::string>& files)
{
    if (files.empty()) return std::string();
    fs::path common = fs::path(files.front()).parent_path();
    for (size_t i = 1; i < files.size(); ++i) {
        const fs::path parent = fs::path(files[i]).parent_path();
        fs::path shared;
        for (auto a = common.begin(), b = parent.begin(); a != common.end() && b != parent.end() && *a == *b; ++a, ++b)
            shared /= *a;
        common = shared;
    }
    return common.string();
}
