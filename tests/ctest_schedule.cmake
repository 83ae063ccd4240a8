# Read by ctest after the discovered list of tests (hfmbx_tests_TESTS). The
# end-to-end tests (suites named *e2e*) spend their time waiting for protocol
# time, not on the processor: they get the label e2e and a high cost, so that
# ctest starts them first. Every other test takes one "cpu" slot: given the
# resource file of tools/test.sh (one slot per core), no more of them run at
# once than there are cores, while all the end-to-end tests run beside them.
# The kill and soak runs drive the programs on a clock sped up a hundred
# times: they compute, and stall when starved, so they take a slot as well.
# Without a resource file ctest ignores the slots.
foreach(t IN LISTS hfmbx_tests_TESTS)
  if(t MATCHES "^killtest_e2e[.]")
    set_tests_properties("${t}" PROPERTIES LABELS e2e COST 1000 RESOURCE_GROUPS cpu:1)
  elseif(t MATCHES "^[^.]*e2e")
    set_tests_properties("${t}" PROPERTIES LABELS e2e COST 1000)
  else()
    set_tests_properties("${t}" PROPERTIES LABELS unit RESOURCE_GROUPS cpu:1)
  endif()
endforeach()
