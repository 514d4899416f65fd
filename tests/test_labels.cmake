# Run by CTest on the names a test program lists (fastlic_test_names), after their tests are
# added: labels each test with its area (fastlic_area), slow when a part of its name begins with
# Slow, threads when its name matches fastlic_thread_regex. The mark of slowness lives in the
# test's own source, so a new slow test cannot be missed by a list kept elsewhere.
foreach(test IN LISTS fastlic_test_names)
  # A parameterised test's name ends with its parameter's printed value.
  string(REGEX REPLACE "  # GetParam\\(\\) = .*" "" name "${test}")
  set(labels ${fastlic_area})
  if(name MATCHES "(^|[/.])Slow")
    list(APPEND labels slow)
  endif()
  if(name MATCHES "${fastlic_thread_regex}")
    list(APPEND labels threads)
  endif()
  set_tests_properties("${test}" PROPERTIES LABELS "${labels}")
endforeach()
