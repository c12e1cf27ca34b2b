# End-to-end scripts: every tests/e2e/*.txt is a ctest of its own
# (e2e.<script>), run once by the script runner, which starts the app
# offscreen in build/e2e/<script>/ and checks what the script's header
# declares (see tests/e2e/runner/solvane_e2e.cpp).
if(SOLVANE_TESTS)
  file(GLOB SOLVANE_E2E_RUNNER_SOURCES CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/tests/e2e/runner/*.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/runner/*.h)
  # The runner starts the local peers a script asks for (tests/peers/).
  file(GLOB SOLVANE_E2E_PEER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/peers/*.cpp)
  add_executable(solvane_e2e ${SOLVANE_E2E_RUNNER_SOURCES} ${SOLVANE_E2E_PEER_SOURCES})
  target_include_directories(solvane_e2e PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(solvane_e2e PRIVATE Qt6::Core Qt6::Gui Qt6::Network PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto
    Threads::Threads)
  add_dependencies(solvane_e2e solvane)
  target_compile_definitions(solvane_e2e PRIVATE SOLVANE_NODE_MODULES="${CMAKE_SOURCE_DIR}/node_modules")

  file(GLOB SOLVANE_E2E_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.txt)
  foreach(script ${SOLVANE_E2E_SCRIPTS})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME e2e.${name}
             COMMAND solvane_e2e --app $<TARGET_FILE:solvane> --work ${CMAKE_BINARY_DIR}/e2e/${name} ${script})
    set_tests_properties(e2e.${name} PROPERTIES LABELS e2e ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()

  # The runner's own test (tests/app) runs it on scripts that must fail.
  if(TARGET test_app)
    target_compile_definitions(test_app PRIVATE SOLVANE_E2E_RUNNER="$<TARGET_FILE:solvane_e2e>")
    add_dependencies(test_app solvane_e2e)
  endif()
endif()
