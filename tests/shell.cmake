# Shell: command line, settings, run log, saver windows, and runs of the real executable.
tarnwick_add_test(shell_tests
  SOURCES shell_command_line_test.cpp shell_settings_test.cpp shell_run_log_test.cpp
          shell_saver_window_test.cpp
  LIBS tw_shell)
if(TARGET tarnwick3d)
  tarnwick_add_test(shell_run_tests SOURCES shell_run_test.cpp LIBS tw_platform_win32)
  add_dependencies(shell_run_tests tarnwick3d)
  tarnwick_add_test(shell_robust_run_tests SOURCES shell_robust_run_test.cpp LIBS PkgConfig::X11)
  add_dependencies(shell_robust_run_tests tarnwick3d)
  # As a host's hack on a private Xvfb, and settings for one run.
  tarnwick_add_test(shell_host_run_tests SOURCES shell_host_run_test.cpp LIBS PkgConfig::X11)
  add_dependencies(shell_host_run_tests tarnwick3d)
  # Links, FIFOs and locked-down folders, displays that cannot be opened, failed starts, a damaged
  # scene archive, no runtime folder and no sound card.
  tarnwick_add_test(shell_hardening_tests SOURCES shell_hardening_test.cpp LIBS PkgConfig::X11)
  target_compile_definitions(shell_hardening_tests PRIVATE TARNWICK_ARCHIVE_DIR="${TARNWICK_ARCHIVE_DIR}")
  add_dependencies(shell_hardening_tests tarnwick3d)
endif()
# The settings dialog through its real GTK windows on a virtual display: screenshots, a second
# start, Escape, a click, a drag, keys, the wheel and OK, the saver running live in the picture box
# and its end with the dialog (skipped without xvfb-run and xdotool).
if(TARGET tarnwick3d)
  add_test(NAME shell_dialog_on_display
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/dialog-screenshots $<TARGET_FILE:tarnwick3d>
            ${PROJECT_BINARY_DIR}/captures/dialog)
  set_tests_properties(shell_dialog_on_display PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 RUN_SERIAL TRUE)
endif()
# The install layout, the XScreenSaver settings file, XScreenSaver running the installed hack on a
# virtual display, and the Debian package in a private dpkg root (skipped without the tools).
if(TARGET tarnwick3d)
  add_test(NAME shell_hack_install
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-hack-install ${PROJECT_BINARY_DIR})
  set_tests_properties(shell_hack_install PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
# The configuration dialog on the scripted view, with the executable's templates and pictures.
if(TARGET tarnwick3d AND COMMAND tarnwick_add_media_resources)
  tarnwick_add_test(shell_dialog_tests SOURCES shell_dialog_test.cpp LIBS tw_shell)
  tarnwick_add_media_resources(shell_dialog_tests)
  tarnwick_link_resources(shell_dialog_tests)
  add_dependencies(shell_dialog_tests tarnwick3d)
endif()
# The Windows 9x password calls against stand-ins of the system's two libraries, built beside
# the test program where LoadLibraryA looks first.
if(TARGET tw_shell)
  foreach(fake password_cpl mpr_dll)
    add_library(fake_${fake} MODULE fakes/${fake}.cpp)
    target_include_directories(fake_${fake} PRIVATE ${PROJECT_SOURCE_DIR})
  endforeach()
  set_target_properties(fake_password_cpl PROPERTIES PREFIX "" OUTPUT_NAME "PASSWORD" SUFFIX ".CPL"
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_target_properties(fake_mpr_dll PROPERTIES PREFIX "" OUTPUT_NAME "MPR" SUFFIX ".DLL"
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  tarnwick_add_test(shell_password_tests SOURCES shell_password_test.cpp LIBS tw_shell)
  add_dependencies(shell_password_tests fake_password_cpl fake_mpr_dll)
endif()
