// Prints the repair's command the kit gives for the terminal whose directory
// is its argument (RepairRun), run as the kit's user, after the word that
// names the repair in it (RepairWord(QOR_REPAIR_PROGRAM)) on a line of its
// own: the repair's test scripts run the command as printed, or with the
// repair they test in place of that word.
#include <iostream>

#include "common/repair_command.h"
#include "qor_paths.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: repair_command_tool TERMINAL_DIRECTORY\n";
        return 2;
    }
    std::cout << RepairWord(QOR_REPAIR_PROGRAM) << '\n' << RepairRun(argv[1]) << '\n';
    return 0;
}
