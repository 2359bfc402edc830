# CMake generated Testfile for 
# Source directory: /work/wt/dedupe
# Build directory: /work/wt/dedupe/b
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/dedupe/b/kettochi_tests[1]_include.cmake")
include("/work/wt/dedupe/b/kettochi_allocation_tests[1]_include.cmake")
include("/work/wt/dedupe/b/kettochi_windows_tests[1]_include.cmake")
include("/work/wt/dedupe/b/kettochi_pty_tests[1]_include.cmake")
add_test([=[ManualPages.RenderWithoutATroffWarning]=] "sh" "/work/wt/dedupe/tools/check_man.sh" "/work/wt/dedupe/man/kettochi.1" "/work/wt/dedupe/man/ja/kettochi.1")
set_tests_properties([=[ManualPages.RenderWithoutATroffWarning]=] PROPERTIES  SKIP_RETURN_CODE "77" _BACKTRACE_TRIPLES "/work/wt/dedupe/CMakeLists.txt;212;add_test;/work/wt/dedupe/CMakeLists.txt;0;")
add_test([=[Layers.NoFolderIncludesOneAboveIt]=] "/root/.pyenv/shims/python3" "/work/wt/dedupe/tools/check_layers.py" "/work/wt/dedupe")
set_tests_properties([=[Layers.NoFolderIncludesOneAboveIt]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/wt/dedupe/CMakeLists.txt;219;add_test;/work/wt/dedupe/CMakeLists.txt;0;")
add_test([=[cp932_table_matches_iconv]=] "/work/wt/dedupe/b/gen_cp932" "--check" "/work/wt/dedupe/core/console/cp932_table.inc")
set_tests_properties([=[cp932_table_matches_iconv]=] PROPERTIES  SKIP_RETURN_CODE "77" _BACKTRACE_TRIPLES "/work/wt/dedupe/CMakeLists.txt;246;add_test;/work/wt/dedupe/CMakeLists.txt;0;")
subdirs("web-host")
subdirs("packaging")
