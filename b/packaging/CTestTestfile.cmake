# CMake generated Testfile for 
# Source directory: /work/wt/dedupe/packaging
# Build directory: /work/wt/dedupe/b/packaging
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
