/*
 * Turns the argument list into a CRunOptions by looking each argument up in a fixed table. A row
 * acts through a pointer to a bool member, a pointer to an int member or a kit number, so a new
 * option of one of these kinds needs a field and a row, but no new branch. The fields start at
 * their declared defaults and change in the order of the arguments.
 */
#include "command_line.h"

#include <cstring>

#include "common/type_conv.h"

namespace {

// One row of the option table: a flag set, a number read, or a kit chosen.
struct COption
{
    const char* name;
    bool CRunOptions::*flag;
    int CRunOptions::*number;
    int kitType;  // -1: none
};

const COption kOptions[] = {
    {"-all", &CRunOptions::verbose, nullptr, -1},       {"-thr_test", &CRunOptions::initTest, nullptr, -1},
    {"-thr_echo", &CRunOptions::echoTest, nullptr, -1}, {"-linqor", nullptr, nullptr, IQorObject::Linqor},
    {"-core", nullptr, nullptr, IQorObject::Embedded},  {"-rnd_term", &CRunOptions::randomTerminals, nullptr, -1},
    {"-thr_num", nullptr, &CRunOptions::threads, -1},   {"-iter_num", nullptr, &CRunOptions::iterations, -1},
    {"-period", nullptr, &CRunOptions::period, -1},     {"-logs", &CRunOptions::logs, nullptr, -1},
};

}  // namespace

CRunOptions ParseCommandLine(int argc, const char* const* argv)
{
    CRunOptions options;
    for (int i = 1; i < argc && !options.logs; ++i) {
        for (const COption& option : kOptions) {
            if (std::strcmp(argv[i], option.name) != 0) continue;
            if (option.flag != nullptr) options.*option.flag = true;
            // Kit numbers are told from "none" by their sign, so an InterfaceType below 0 could
            // not be chosen through the table.
            if (option.kitType >= 0) options.kitType = static_cast<IQorObject::InterfaceType>(option.kitType);
            // The value is consumed here and never compared with the names: "-thr_num -all" gives
            // 0 threads and leaves verbose false.
            if (option.number != nullptr && i + 1 < argc) options.*option.number = StringToInt(argv[++i]);
            break;
        }
    }
    return options;
}
