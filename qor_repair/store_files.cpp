/*
 * Probes a directory for the store's fixed names and keys what it finds by name, from which
 * endings and name sets are derived.
 */
#include "store_files.h"

#include "entry_aside.h"

namespace qor_repair {

const char kStore[] = "qor.db3";
const char* const kStoreFiles[4] = {"qor.db3", "qor.db3-journal", "qor.db3-wal", "qor.db3-shm"};
const char* const kPlayedIn[2] = {"qor.db3-journal", "qor.db3-wal"};

std::string EndingOf(const std::string& name)
{
    // sizeof counts the closing NUL, so 8 - 1 skips "qor.db3"; a name under seven characters
    // throws std::out_of_range.
    return name.substr(sizeof kStore - 1);
}

std::set<std::string> NamesOf(const StoreFiles& files)
{
    std::set<std::string> names;
    for (const auto& file : files) names.insert(file.first);
    return names;
}

StoreFiles FoundStoreFiles(int baseFd)
{
    StoreFiles found;
    for (const char* name : kStoreFiles) {
        struct stat st;
        // An absent name gets no key, so an empty map means none was found.
        if (LstatAt(baseFd, name, &st)) found[name] = st;
    }
    return found;
}

void Add(std::set<std::string>* names, const std::set<std::string>& more)
{
    names->insert(more.begin(), more.end());
}

}  // namespace qor_repair
