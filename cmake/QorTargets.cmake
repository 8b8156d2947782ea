# How the kit's libraries, modules and programs are built and installed.
#
# The build tree holds the kit as installed: the framework and every module
# in one library directory (the framework finds modules in its own
# directory), programs in a program directory beside it. The global
# property QOR_INSTALLED_LIBRARIES names every file installed into the
# library directory.
include(GNUInstallDirs)

set(QOR_LIBRARY_OUTPUT_DIR ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
set(QOR_PROGRAM_OUTPUT_DIR ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_BINDIR})
# The object model's headers, with the common headers they include.
set(QOR_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/qor)
# A module exports query_interface and nothing else.
set(QOR_EXPORTS_MAP ${PROJECT_SOURCE_DIR}/ulmarsh/exports.map)

# Fails the configuration when a list the build needs is empty: nothing the
# kit delivers may drop out of the build without a word.
function(qor_require_list what)
  if(NOT ARGN)
    message(FATAL_ERROR "${what}: the list is empty")
  endif()
endfunction()

# Reads the arguments that follow <name> in a call of function into arg_*
# (cmake_parse_arguments), refusing unknown ones and an empty SOURCES list.
macro(qor_parse_target_arguments function name options values lists)
  cmake_parse_arguments(arg "${options}" "${values}" "SOURCES;${lists}" ${ARGN})
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${function}(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  qor_require_list("${function}(${name}) SOURCES" ${arg_SOURCES})
endmacro()

# qor_add_module(<name> SOURCES <source>... [TARGET <target>]
#                [EXPORTS <symbol>...] [TEST])
# EXPORTS entries are spelt as in a linker version script: C names, mangled
# C++ names, or patterns with '*'.
#
# Makes lib<name>.so.1 beside libulmarsh.so.1: a loadable module that no
# other target can link, with hidden symbols, linked with every symbol
# resolved, exporting query_interface and the EXPORTS symbols only. The
# target is <name> unless TARGET names it. Installed into the library
# directory, except TEST modules, which only tests load.
function(qor_add_module name)
  qor_parse_target_arguments(qor_add_module ${name} "TEST" "TARGET" "EXPORTS" ${ARGN})
  set(target ${name})
  if(arg_TARGET)
    set(target ${arg_TARGET})
  endif()

  set(map ${QOR_EXPORTS_MAP})
  if(arg_EXPORTS)
    # The exports map with the further symbols put in beside query_interface.
    file(READ ${QOR_EXPORTS_MAP} text)
    list(JOIN arg_EXPORTS "; " extra)
    string(REPLACE "query_interface;" "query_interface; ${extra};" text "${text}")
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports.map)
    file(GENERATE OUTPUT ${map} CONTENT "${text}")
  endif()

  add_library(${target} MODULE ${arg_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name} PREFIX "lib" SUFFIX ".so.1"
    LIBRARY_OUTPUT_DIRECTORY ${QOR_LIBRARY_OUTPUT_DIR}
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${map})
  target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--version-script=${map}
    -Wl,-soname,lib${name}.so.1)

  if(NOT arg_TEST)
    install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    set_property(GLOBAL APPEND PROPERTY QOR_INSTALLED_LIBRARIES lib${name}.so.1)
  endif()
endfunction()

# qor_add_program(<name> SOURCES <source>... [TEST])
#
# Makes a program in the program directory whose run path finds the kit's
# library directory relative to itself, in the build tree and installed
# alike. The run path is an RPATH, not a RUNPATH: it also serves dlopen
# calls made for the program by a runtime library, as the sanitizers' are.
# Installed into the program directory, except TEST programs.
function(qor_add_program name)
  qor_parse_target_arguments(qor_add_program ${name} "TEST" "" "" ${ARGN})
  file(RELATIVE_PATH to_libraries /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
  add_executable(${name} ${arg_SOURCES})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${QOR_PROGRAM_OUTPUT_DIR}
    BUILD_RPATH "$ORIGIN/${to_libraries}"
    INSTALL_RPATH "$ORIGIN/${to_libraries}")
  target_link_options(${name} PRIVATE -Wl,--disable-new-dtags)
  if(NOT arg_TEST)
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()
