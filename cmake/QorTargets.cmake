# How the kit's libraries, modules and programs are built and installed.
#
# The build tree holds the kit as installed: the framework, every module and
# liblinqor.so.1 in the kit's own directory below the library directory
# (lib/qor: the framework finds modules in its own directory), programs in a
# program directory beside it. The system's library directory gets only what
# a host links, as links into the kit's directory. The global property
# QOR_INSTALLED_LIBRARIES names every file installed into the kit's
# directory, QOR_PUBLIC_LIBRARIES every link in the library directory.
include(GNUInstallDirs)

set(QOR_KIT_SUBDIR qor)
set(QOR_INSTALL_KIT_LIBDIR ${CMAKE_INSTALL_LIBDIR}/${QOR_KIT_SUBDIR})
set(QOR_LIBRARY_OUTPUT_DIR ${CMAKE_BINARY_DIR}/${QOR_INSTALL_KIT_LIBDIR})
set(QOR_PUBLIC_LIBRARY_DIR ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
set(QOR_PROGRAM_OUTPUT_DIR ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_BINDIR})
# The object model's headers, with the common headers they include.
set(QOR_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/qor)
# The example host's sources, for a site that has not the kit's.
set(QOR_INSTALL_EXAMPLE_HOST_DIR ${CMAKE_INSTALL_DATADIR}/qor/example_host)
# The example settings files, copied from there into the settings directory.
set(QOR_INSTALL_SETTINGS_EXAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/qor/settings)
# The repair finds them from its own directory (sbin), under whatever
# prefix the install was given: the install's text of a .logconf is root's
# own, which it puts where a user's stood. The build tree holds them as far
# from its programs' directory.
file(RELATIVE_PATH QOR_SETTINGS_EXAMPLES_FROM_REPAIR /${CMAKE_INSTALL_SBINDIR} /${QOR_INSTALL_SETTINGS_EXAMPLES_DIR})
get_filename_component(QOR_BUILD_SETTINGS_EXAMPLES_DIR ${QOR_PROGRAM_OUTPUT_DIR}/${QOR_SETTINGS_EXAMPLES_FROM_REPAIR}
  ABSOLUTE)

# Fails the configuration when a list the build needs is empty: nothing the
# kit delivers may drop out of the build without a word.
function(qor_require_list what)
  if(NOT ARGN)
    message(FATAL_ERROR "${what}: the list is empty")
  endif()
endfunction()

# qor_install_headers(<what> <dir> [EXCLUDE <file>...])
#
# Installs the headers (*.h) and operation lists (*.def) of dir, flat into
# the kit's include directory, where each includes the others by bare name:
# a host compiles them with that directory or its parent on its include path
# (#include <qor/...>). EXCLUDE names implementation headers a host never
# sees; each must exist, so that a renamed one is not installed unnoticed.
function(qor_install_headers what dir)
  cmake_parse_arguments(arg "" "" "EXCLUDE" ${ARGN})
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h ${dir}/*.def)
  qor_require_list("${what}" ${headers})
  foreach(file ${arg_EXCLUDE})
    if(NOT EXISTS ${dir}/${file})
      message(FATAL_ERROR "${what}: ${dir}/${file}, kept out of the installed headers, does not exist")
    endif()
    list(REMOVE_ITEM headers ${dir}/${file})
  endforeach()
  install(FILES ${headers} DESTINATION ${QOR_INSTALL_INCLUDEDIR})
endfunction()

# Linked with every symbol resolved, except in the fuzz build: there the
# sanitizers' runtime and libFuzzer's coverage hooks live in the fuzz program
# that loads the libraries.
set(QOR_NO_UNDEFINED -Wl,--no-undefined)
if(QOR_FUZZ)
  set(QOR_NO_UNDEFINED)
endif()

# Reads the arguments that follow <name> in a call of function into arg_*
# (cmake_parse_arguments), refusing unknown ones and an empty SOURCES list.
macro(qor_parse_target_arguments function name options values lists)
  cmake_parse_arguments(arg "${options}" "${values}" "SOURCES;${lists}" ${ARGN})
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${function}(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  qor_require_list("${function}(${name}) SOURCES" ${arg_SOURCES})
endmacro()

# Sets variable to a linker version script, written for target, that
# exports the given symbols and keeps everything else local: template
# instantiations of the standard library would otherwise leak out with
# default visibility.
function(qor_exports_map variable target)
  list(JOIN ARGN "; " symbols)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports.map)
  file(GENERATE OUTPUT ${map} CONTENT "{\n  global: ${symbols};\n  local: *;\n};\n")
  set(${variable} ${map} PARENT_SCOPE)
endfunction()

# qor_add_module(<name> SOURCES <source>... [TARGET <target>]
#                [EXPORTS <symbol>...] [TEST])
# EXPORTS entries are spelt as in a linker version script: C names, mangled
# C++ names, or patterns with '*'.
#
# Makes lib<name>.so.1 beside libulmarsh.so.1: a loadable module that no
# other target can link, with hidden symbols, linked with every symbol
# resolved, exporting query_interface and the EXPORTS symbols only. The
# target is <name> unless TARGET names it. Installed into the kit's
# directory, except TEST modules, which only tests load.
function(qor_add_module name)
  qor_parse_target_arguments(qor_add_module ${name} "TEST" "TARGET" "EXPORTS" ${ARGN})
  set(target ${name})
  if(arg_TARGET)
    set(target ${arg_TARGET})
  endif()

  qor_exports_map(map ${target} query_interface ${arg_EXPORTS})

  add_library(${target} MODULE ${arg_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name} PREFIX "lib" SUFFIX ".so.1"
    LIBRARY_OUTPUT_DIRECTORY ${QOR_LIBRARY_OUTPUT_DIR}
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${map})
  target_link_options(${target} PRIVATE ${QOR_NO_UNDEFINED} -Wl,--version-script=${map}
    -Wl,-soname,lib${name}.so.1)

  if(NOT arg_TEST)
    install(TARGETS ${target} LIBRARY DESTINATION ${QOR_INSTALL_KIT_LIBDIR})
    set_property(GLOBAL APPEND PROPERTY QOR_INSTALLED_LIBRARIES lib${name}.so.1)
  endif()
endfunction()

# qor_add_public_link(<name> <target>)
#
# Makes the symbolic link <name> in the build's library directory, leading to
# target (relative to that directory), and installs it into the library
# directory as it is: a host finds it there, as it finds the system's own
# libraries, while the file it leads to stays in the kit's directory.
function(qor_add_public_link name target)
  file(MAKE_DIRECTORY ${QOR_PUBLIC_LIBRARY_DIR})
  file(CREATE_LINK ${target} ${QOR_PUBLIC_LIBRARY_DIR}/${name} SYMBOLIC)
  install(FILES ${QOR_PUBLIC_LIBRARY_DIR}/${name} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  set_property(GLOBAL APPEND PROPERTY QOR_PUBLIC_LIBRARIES ${name})
endfunction()

# qor_add_library(<name> SOURCES <source>... EXPORTS <symbol>...
#                 [TARGET <target>] [DIRECTORY <dir>] [TEST])
#
# Makes lib<name>.so.1, a shared library that programs link, exporting the
# EXPORTS symbols only, with a run path of its own directory. It lies in the
# kit's directory and is installed there, with a link of its name in the
# library directory (qor_add_public_link), where hosts find it. TEST
# libraries lie in DIRECTORY, with no link, and also find the build's kit
# directory.
function(qor_add_library name)
  qor_parse_target_arguments(qor_add_library ${name} "TEST" "TARGET;DIRECTORY" "EXPORTS" ${ARGN})
  qor_require_list("qor_add_library(${name}) EXPORTS" ${arg_EXPORTS})
  set(target ${name})
  if(arg_TARGET)
    set(target ${arg_TARGET})
  endif()
  set(directory ${QOR_LIBRARY_OUTPUT_DIR})
  set(run_path "$ORIGIN")
  if(arg_TEST)
    set(directory ${arg_DIRECTORY})
    list(APPEND run_path ${QOR_LIBRARY_OUTPUT_DIR})
  endif()
  qor_exports_map(map ${target} ${arg_EXPORTS})

  add_library(${target} SHARED ${arg_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name} PREFIX "lib" SUFFIX ".so.1" NO_SONAME ON
    LIBRARY_OUTPUT_DIRECTORY ${directory}
    BUILD_RPATH "${run_path}" INSTALL_RPATH "$ORIGIN"
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${map})
  target_link_options(${target} PRIVATE ${QOR_NO_UNDEFINED} -Wl,--version-script=${map}
    -Wl,-soname,lib${name}.so.1 -Wl,--disable-new-dtags)

  if(NOT arg_TEST)
    install(TARGETS ${target} LIBRARY DESTINATION ${QOR_INSTALL_KIT_LIBDIR})
    set_property(GLOBAL APPEND PROPERTY QOR_INSTALLED_LIBRARIES lib${name}.so.1)
    qor_add_public_link(lib${name}.so.1 ${QOR_KIT_SUBDIR}/lib${name}.so.1)
  endif()
endfunction()

# qor_add_program(<name> SOURCES <source>... [TEST] [BESIDE_LIBRARIES]
#                 [EXECUTE_ONLY])
#
# Makes a program in the program directory (or, with BESIDE_LIBRARIES,
# beside the library directory) whose run path finds the kit's directory,
# then the library directory, relative to itself from either place, in the
# build tree and installed alike. The run path is an RPATH, not a RUNPATH: it
# also serves dlopen calls made for the program by a runtime library, as the
# sanitizers' are. Installed into the program directory, except TEST programs.
# An EXECUTE_ONLY program is 0711, in the build tree as installed: other
# users may run it but not read it, so the kernel starts it not dumpable
# and no other process of its user's traces it or writes into it (a
# register user's, as root starts it: qor-repair --as).
function(qor_add_program name)
  qor_parse_target_arguments(qor_add_program ${name} "TEST;BESIDE_LIBRARIES;EXECUTE_ONLY" "" "" ${ARGN})
  file(RELATIVE_PATH to_libraries /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
  set(run_path "$ORIGIN/${QOR_INSTALL_KIT_LIBDIR}" "$ORIGIN/${to_libraries}/${QOR_KIT_SUBDIR}"
    "$ORIGIN/${CMAKE_INSTALL_LIBDIR}" "$ORIGIN/${to_libraries}")
  set(directory ${QOR_PROGRAM_OUTPUT_DIR})
  if(arg_BESIDE_LIBRARIES)
    set(directory ${CMAKE_BINARY_DIR})
  endif()
  add_executable(${name} ${arg_SOURCES})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${directory}
    BUILD_RPATH "${run_path}"
    INSTALL_RPATH "${run_path}")
  target_link_options(${name} PRIVATE -Wl,--disable-new-dtags)
  set(permissions)
  if(arg_EXECUTE_ONLY)
    set(permissions PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
    add_custom_command(TARGET ${name} POST_BUILD COMMAND chmod 0711 $<TARGET_FILE:${name}> VERBATIM)
  endif()
  if(NOT arg_TEST)
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} ${permissions})
  endif()
endfunction()

# qor_install_settings_example(<file>...)
#
# Installs each file (a path in the source tree) as an example in the
# package's share (QOR_INSTALL_SETTINGS_EXAMPLES_DIR), and copies it from
# there into the settings directory of the profile "qor" (QOR_SYSCONFDIR/qor,
# under DESTDIR), mode 0644, only where the site has no file of that name: an
# example to start from, never in place of the site's own. The copy is left
# out of the install manifest (file(COPY), not file(INSTALL)), so that an
# uninstall by the manifest removes the example and keeps the site's file,
# edited or not. Their install component is settings_examples. The build
# tree holds a copy of each (QOR_BUILD_SETTINGS_EXAMPLES_DIR).
function(qor_install_settings_example)
  qor_require_list("qor_install_settings_example" ${ARGN})
  set(directory "${QOR_SYSCONFDIR}/qor")
  install(FILES ${ARGN} DESTINATION ${QOR_INSTALL_SETTINGS_EXAMPLES_DIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT settings_examples)
  foreach(file ${ARGN})
    get_filename_component(name ${file} NAME)
    configure_file(${file} ${QOR_BUILD_SETTINGS_EXAMPLES_DIR}/${name} COPYONLY)
    set(target "\$ENV{DESTDIR}${directory}/${name}")
    set(example "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QOR_INSTALL_SETTINGS_EXAMPLES_DIR}/${name}")
    install(CODE "if(EXISTS \"${target}\" OR IS_SYMLINK \"${target}\")
        message(STATUS \"Kept the site's own: ${target}\")
      else()
        message(STATUS \"Copied the example: ${target}\")
        file(COPY \"${example}\" DESTINATION \"\$ENV{DESTDIR}${directory}\"
          FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
      endif()" COMPONENT settings_examples)
  endforeach()
endfunction()
