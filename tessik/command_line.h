// The tool's options, read from the command line.
#pragma once

#include "qor_object.h"

struct CRunOptions
{
    bool verbose = false;                                      // "-all"
    bool initTest = false;                                     // "-thr_test"
    bool echoTest = false;                                     // "-thr_echo"
    bool randomTerminals = false;                              // "-rnd_term"
    bool logs = false;                                         // "-logs"
    int threads = 10;                                          // "-thr_num"
    int iterations = -1;                                       // "-iter_num"
    int period = 60;                                           // "-period", seconds
    IQorObject::InterfaceType kitType = IQorObject::Embedded;  // "-core", "-linqor"
};

// Reads argv[1..argc-1] in order, each compared exactly with the option
// names. A number option takes the next argument as a decimal integer (0 when
// it is no number); as the last argument it is ignored. Unknown arguments are
// ignored; the later of "-core" and "-linqor" wins; "-logs" ends the reading.
CRunOptions ParseCommandLine(int argc, const char* const* argv);
