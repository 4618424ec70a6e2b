# Cross build for Windows x64 with MinGW-w64 (POSIX thread model, so that
# std::thread and the pthread-guarded parts of libqrencode work).
#
# BUSINESS_WIN_PREFIX names the folder with the cross-built static libpng,
# zlib and libqrencode and the header links for RapidJSON and stb, as
# scripts/build-windows.sh lays it out: include/, lib/, lib/pkgconfig/.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(BUSINESS_WIN_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BUSINESS_WIN_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BUSINESS_WIN_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BUSINESS_WIN_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${BUSINESS_WIN_TRIPLE}-dlltool)

if(NOT BUSINESS_WIN_PREFIX AND DEFINED ENV{BUSINESS_WIN_PREFIX})
  set(BUSINESS_WIN_PREFIX $ENV{BUSINESS_WIN_PREFIX})
endif()
set(BUSINESS_WIN_PREFIX "${BUSINESS_WIN_PREFIX}" CACHE PATH "Cross-built Windows dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BUSINESS_WIN_PREFIX)

# Our prefix first, so its static libraries win over anything in the
# MinGW sysroot; never the host's /usr/include or /usr/lib.
set(CMAKE_FIND_ROOT_PATH ${BUSINESS_WIN_PREFIX} /usr/${BUSINESS_WIN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ZLIB_USE_STATIC_LIBS ON)

# pkg-config sees only the cross-built .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${BUSINESS_WIN_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Everything linked statically: the module must load next to node.exe
# alone, without libstdc++, libgcc or winpthread DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
