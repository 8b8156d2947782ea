# The test processing centre: the library the tests run it from and the
# program qor_test_centre. Included from the top level, so that a site's
# build without the tests (-DQOR_BUILD_TESTS=OFF) has the program too, as a
# target of its own outside "all": it uses nothing of GoogleTest.

# The centre's side of the service, generated from the client's schema into
# the C++ namespace qor_centre so that both sides can live in one program.
set(centre_dir ${CMAKE_CURRENT_LIST_DIR})
set(gen ${CMAKE_BINARY_DIR}/tests/soap/generated)
set(service DORVOLoyaltyPCPoints_USCORESoapBindingService)
set(centre_sources ${gen}/qor_centreC.cpp ${gen}/qor_centre${service}.cpp)
set(centre_headers ${gen}/qor_centreH.h ${gen}/qor_centreStub.h ${gen}/qor_centre${service}.h)
# -S server side, -i service class, -Ec deep copies (to record requests),
# -q namespace, -L -x -w no library stubs, samples, WSDL or schema.
add_custom_command(
  OUTPUT ${centre_sources} ${centre_headers}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${gen}
  COMMAND ${SOAPCPP2} -S -i -Ec -qqor_centre -L -x -w -d ${gen} ${QOR_SOAP_SCHEMA}
  DEPENDS ${QOR_SOAP_SCHEMA}
  COMMENT "Generating the test processing centre's SOAP service"
  VERBATIM)
set_source_files_properties(${centre_sources} PROPERTIES COMPILE_OPTIONS "-w")

set(exclude)
if(NOT QOR_BUILD_TESTS)
  set(exclude EXCLUDE_FROM_ALL)
endif()

# The centre links the client's code: the runtime's callbacks (header,
# fault, element dispatchers) and its namespace table live there once.
add_library(qor_test_centre_lib STATIC ${exclude} ${centre_sources} ${centre_dir}/TestCentre.cpp
  ${centre_dir}/CentreService.cpp ${centre_dir}/SilentPeer.cpp ${centre_dir}/TricklingPeer.cpp
  ${centre_dir}/Loopback.cpp)
target_include_directories(qor_test_centre_lib SYSTEM PUBLIC ${gen})
target_include_directories(qor_test_centre_lib PUBLIC ${centre_dir} ${centre_dir}/..)
# The generated service class leaves its operations undefined unless told
# to give them a body (answering "no method"); CentreService overrides them.
target_compile_definitions(qor_test_centre_lib PUBLIC WITH_DEFAULT_VIRTUAL)
# The cut replies reach under the SOAP runtime to the TLS layer.
target_link_libraries(qor_test_centre_lib PUBLIC morvane_soap OpenSSL::SSL Threads::Threads)

# The program lies where the README names it, in tests/soap of the build.
add_executable(qor_test_centre ${exclude} ${centre_dir}/test_centre_main.cpp)
set_target_properties(qor_test_centre PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/soap)
target_link_libraries(qor_test_centre PRIVATE qor_test_centre_lib)
