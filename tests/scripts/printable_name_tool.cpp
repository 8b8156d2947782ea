// Prints its standard input as the kit prints a name (PrintableName), for
// the repair's test scripts to know the line a name gives.
#include <iostream>
#include <iterator>
#include <string>

#include "common/printable_name.h"

int main()
{
    const std::string name{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    std::cout << PrintableName(name) << '\n';
    return 0;
}
