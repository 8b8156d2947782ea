# Toolchain for the kit on 32-bit x86 Linux, the platform the cash-register
# programs that load it run on: Debian's i686 cross compiler and the i386
# packages of every library (scripts/install-deps-i686.sh).
#
#   cmake -S . -B build-i686 --toolchain cmake/i686-linux-gnu.cmake ...
#
# Installed with the CMake package (PREFIX/lib/cmake/qor), where a host
# built against the installed kit takes it from.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
# Libraries, package configurations and CMake package files are looked for
# in the i386 multiarch directories only; programs (soapcpp2) are the
# machine's own.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# The 32-bit programs the build makes run on this machine directly, or under
# the emulator that scripts/install-deps-i686.sh registers where the kernel
# runs no 32-bit program.
