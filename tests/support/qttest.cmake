# quernlow_qt_test(target): registers a Qt Test suite with ctest.  It runs on
# the offscreen platform; a function that hangs (a modal box nobody closes)
# fails after a minute; LeakSanitizer ignores leaks inside Qt's own libraries.
function(quernlow_qt_test target)
  target_link_libraries(${target} PRIVATE Qt6::Test)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_SOURCE_DIR})
  quernlow_warnings(${target})
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES TIMEOUT 300 ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=60000;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
endfunction()
