# CMake generated Testfile for 
# Source directory: /work/wt/dedupe/hosts/web
# Build directory: /work/wt/dedupe/b/web-host
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/dedupe/b/web-host/kettochi_web_tests[1]_include.cmake")
