// Prints a command the kit gives root, as the kit's user, after the word
// that names the repair in it (RepairWord(QOR_REPAIR_PROGRAM)) on a line of
// its own: for a terminal directory, the repair the kit gives for it
// (RepairRun); with --key, the command its refusal of the key file at FILE
// gives (what RepairAdvice says to run), or the advice whole where it gives
// none. The repair's test scripts run the command as printed, or with the
// repair they test in place of that word.
#include <sys/stat.h>

#include <iostream>
#include <string>

#include "common/foreign_entry.h"
#include "common/repair_command.h"
#include "qor_paths.h"

int main(int argc, char** argv)
{
    const bool key = argc == 3 && std::string(argv[1]) == "--key";
    if (argc != 2 && !key) {
        std::cerr << "usage: repair_command_tool TERMINAL_DIRECTORY | --key FILE\n";
        return 2;
    }
    std::cout << RepairWord(QOR_REPAIR_PROGRAM) << '\n';
    if (!key) {
        std::cout << RepairRun(argv[1]) << '\n';
        return 0;
    }
    struct stat st;
    if (lstat(argv[2], &st) != 0) {
        std::cerr << argv[2] << ": not there\n";
        return 1;
    }
    const std::string advice = RepairAdvice(EntryName::KeyFile, argv[2], st);
    const std::string lead = AdviceToRun("x");
    const std::string words = lead.substr(0, lead.size() - 1);
    std::cout << (advice.compare(0, words.size(), words) == 0 ? advice.substr(words.size()) : advice) << '\n';
    return 0;
}
