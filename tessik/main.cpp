/*
 * Applies the library defaults before RunTessik, whose result becomes the exit code.
 */
#include "common/library_defaults.h"
#include "program.h"

int main(int argc, char** argv)
{
    UseLibraryDefaults();
    return RunTessik(argc, argv);
}
