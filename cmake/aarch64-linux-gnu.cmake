# Cross build for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu). Programs built here run on this machine through
# qemu-user, which also runs the tests and their discovery:
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# GoogleTest must be built for aarch64 as well; .ci/aarch64 builds it from
# the distribution's source package and passes GTest_DIR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs find their loader and libraries in the cross sysroot by
# absolute paths, so qemu runs them without -L: that option would also
# redirect the programs' own absolute paths ("/" itself among them) into the
# sysroot. An RPATH rather than a RUNPATH, so that it serves the libraries'
# own dependencies too. (A static link would not do: a static C library
# reports an ASCII character set for the user's UTF-8 locale.)
# SQLite for arm64 is the distribution's multiarch package, outside the cross
# sysroot: its directory comes after the sysroot's.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,--dynamic-linker=/usr/aarch64-linux-gnu/lib/ld-linux-aarch64.so.1 \
-Wl,-rpath,/usr/aarch64-linux-gnu/lib:/usr/lib/aarch64-linux-gnu -Wl,--disable-new-dtags")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
