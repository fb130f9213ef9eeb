# Every test carries exactly one label, the kind of test it is, so that a run
# can take one kind (`ctest -L unit`) or leave one out (`ctest -LE e2e`):
#   unit     no window, or none beyond Qt's core: fast, run after each change
#   widget   the window's widgets on Qt's offscreen platform, no real program
#   x11      real windows on a private X server (Xvfb)
#   e2e      the real programs end to end: the window, the companion, the
#            gateway, in X or Wayland sessions or against other SOAP stacks
#   package  the installable parts: menu entry, manual pages, units, install
# A test that moves to another folder keeps its kind by calling the same
# function there.
set(CC_TEST_KINDS unit widget x11 e2e package)

# Labels the named tests with KIND.
function(cc_label_tests kind)
    if(NOT kind IN_LIST CC_TEST_KINDS)
        message(FATAL_ERROR "'${kind}' is not a kind of test (${CC_TEST_KINDS})")
    endif()
    set_tests_properties(${ARGN} PROPERTIES LABELS ${kind})
endfunction()

# add_test(NAME name COMMAND ...) of the given kind.
function(cc_add_test kind keyword name)
    if(NOT keyword STREQUAL "NAME")
        message(FATAL_ERROR "cc_add_test(${kind} NAME <name> COMMAND ...)")
    endif()
    add_test(NAME ${name} ${ARGN})
    cc_label_tests(${kind} ${name})
endfunction()

function(cc_unit_test)
    cc_add_test(unit ${ARGN})
endfunction()
function(cc_widget_test)
    cc_add_test(widget ${ARGN})
endfunction()
function(cc_e2e_test)
    cc_add_test(e2e ${ARGN})
endfunction()
function(cc_package_test)
    cc_add_test(package ${ARGN})
endfunction()

# Every case of a GoogleTest program, found when it is built, as tests of
# the given kind. Further arguments go to gtest_discover_tests.
function(cc_discover_tests kind target)
    if(NOT kind IN_LIST CC_TEST_KINDS)
        message(FATAL_ERROR "'${kind}' is not a kind of test (${CC_TEST_KINDS})")
    endif()
    gtest_discover_tests(${target} ${ARGN} PROPERTIES LABELS ${kind})
endfunction()

# A test on a private X server (tests/ui/run-with-xvfb) with Qt on its X11
# platform, of kind x11 or e2e:
#   cc_x_test(KIND NAME COMMAND ... [ACCESSIBILITY] [ENVIRONMENT VAR=VALUE...]
#             [TIMEOUT SECONDS])
# ACCESSIBILITY runs it in a session bus of its own with the accessibility
# registry (tests/ui/run-with-atspi).
function(cc_x_test kind name)
    cmake_parse_arguments(PARSE_ARGV 2 arg "ACCESSIBILITY" "TIMEOUT" "COMMAND;ENVIRONMENT")
    if(NOT kind MATCHES "^(x11|e2e)$")
        message(FATAL_ERROR "cc_x_test: an X test is of kind x11 or e2e, not '${kind}'")
    endif()
    if(NOT arg_COMMAND OR arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "cc_x_test(${kind} ${name} COMMAND ...): '${arg_UNPARSED_ARGUMENTS}'")
    endif()
    set(launcher ${PROJECT_SOURCE_DIR}/tests/ui/run-with-xvfb)
    if(arg_ACCESSIBILITY)
        list(APPEND launcher dbus-run-session -- ${PROJECT_SOURCE_DIR}/tests/ui/run-with-atspi)
    endif()
    add_test(NAME ${name} COMMAND ${launcher} ${arg_COMMAND})
    # The X server draws while the program runs: two busy processes, which
    # ctest -jN counts so that such tests cannot starve each other.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb;${arg_ENVIRONMENT}"
                                            PROCESSORS 2)
    if(arg_TIMEOUT)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    endif()
    cc_label_tests(${kind} ${name})
endfunction()
