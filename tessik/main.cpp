#include "program.h"

int main(int argc, char** argv)
{
    return RunTessik(argc, argv);
}
