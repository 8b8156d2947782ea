# Run by cmake --install (the top CMakeLists.txt sets the two paths): makes
# the directories the kit reads and writes, under DESTDIR when it is set.
# A directory that exists keeps its mode, as with the kit itself.
function(qor_make_directory directory mode)
  set(path "$ENV{DESTDIR}${directory}")
  if(EXISTS "${path}" OR directory STREQUAL "" OR directory STREQUAL "/")
    file(MAKE_DIRECTORY "${path}")
    return()
  endif()
  # What is missing above it is made 0755 whatever the umask, as the kit
  # makes it: the site's own directories are open to no other user.
  get_filename_component(parent "${directory}" DIRECTORY)
  qor_make_directory("${parent}" 0755)
  message(STATUS "Creating: ${path}")
  file(MAKE_DIRECTORY "${path}")
  execute_process(COMMAND chmod ${mode} "${path}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "chmod ${mode} ${path} failed")
  endif()
endfunction()

# The profile's settings, where the kit writes env_vars.xml on its first start.
qor_make_directory("${QOR_SETTINGS_DIRECTORY}" 0755)
# The profile root, root's as the kit makes it (common/path_utils.h): only
# root makes the partners' directories in it. In its "log", root's too, each
# user's programs log in a directory of that user's alone, which root makes
# (the administrator makes a register user's, as its terminals): no user may
# take another's names there first. Root's own is made here.
qor_make_directory("${QOR_PROFILE_ROOT}" 0755)
qor_make_directory("${QOR_PROFILE_ROOT}/log" 0755)
qor_make_directory("${QOR_PROFILE_ROOT}/log/root" 0700)
