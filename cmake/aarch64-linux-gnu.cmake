# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building for 64-bit Arm with Debian's cross compiler and the arm64
# libraries installed beside the host's (multiarch). The Qt host tools (moc,
# uic, rcc) are the host's own: configure with -DQT_HOST_PATH=/usr. Programs
# built here run under qemu, so CTest can run the tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static)
