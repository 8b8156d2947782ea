# Outside libraries, all from Debian packages (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS regex filesystem)

pkg_check_modules(LOG4CPLUS REQUIRED IMPORTED_TARGET log4cplus)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(GSOAPSSL REQUIRED IMPORTED_TARGET gsoapssl++)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
# Debian's CPython for embedding (the script module), whatever python3 is first
# on the PATH.
pkg_check_modules(PYTHON3_EMBED REQUIRED IMPORTED_TARGET python3-embed)

find_program(SOAPCPP2 soapcpp2 REQUIRED)

# The object XML code relies on TinyXML's std::string interface. Debian's
# tinyxml.h switches it on itself (it defines TIXML_USE_STL); make sure it
# still does, since a build without it fails in confusing places.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_INCLUDES ${TINYXML_INCLUDE_DIRS})
set(CMAKE_REQUIRED_LIBRARIES ${TINYXML_LINK_LIBRARIES})
check_cxx_source_compiles([=[
#include <tinyxml.h>
#ifndef TIXML_USE_STL
#error TinyXML is built without std::string support
#endif
int main() { std::string s; TiXmlDocument d; d.Parse(s.c_str()); return 0; }
]=] QOR_TINYXML_HAS_STL)
unset(CMAKE_REQUIRED_INCLUDES)
unset(CMAKE_REQUIRED_LIBRARIES)
if(NOT QOR_TINYXML_HAS_STL)
  message(FATAL_ERROR "TinyXML must be built with TIXML_USE_STL")
endif()
