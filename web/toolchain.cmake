# The web build: emscripten's platform, finding libraries only in the prefix that
# web/build-deps.sh fills (-DTOV_WEB_PREFIX=...), never the host's nor emscripten's ports.
set(TOV_WEB_PREFIX "" CACHE PATH "Where web/build-deps.sh installed the web build's libraries")
if(NOT IS_DIRECTORY "${TOV_WEB_PREFIX}/lib")
  message(FATAL_ERROR "TOV_WEB_PREFIX='${TOV_WEB_PREFIX}' holds no libraries; run web/build-deps.sh")
endif()

# emcc runs parts of itself under node, which finds Debian's node modules (acorn) only through
# NODE_PATH when the machine's node is not Debian's.
set(TOV_NODE_PATH "$ENV{NODE_PATH}")
if(NOT ":${TOV_NODE_PATH}:" MATCHES ":/usr/share/nodejs:")
  string(JOIN ":" TOV_NODE_PATH ${TOV_NODE_PATH} /usr/share/nodejs)
endif()
set(ENV{NODE_PATH} "${TOV_NODE_PATH}")
set(CMAKE_C_LINKER_LAUNCHER env "NODE_PATH=${TOV_NODE_PATH}")
set(CMAKE_CXX_LINKER_LAUNCHER env "NODE_PATH=${TOV_NODE_PATH}")

find_program(TOV_EMCC emcc REQUIRED)
get_filename_component(emscripten_root "${TOV_EMCC}" REALPATH)
get_filename_component(emscripten_root "${emscripten_root}" DIRECTORY)

# Debian's emcc is a shell wrapper starting whichever python3 comes first on PATH, which may be
# a slow shim (pyenv's costs most of a second a call); its scripts name Debian's python themselves.
if(EXISTS /usr/bin/python3)
  set(ENV{EMSDK_PYTHON} /usr/bin/python3)
endif()
foreach(tool C_COMPILER:emcc CXX_COMPILER:em++ AR:emar RANLIB:emranlib)
  string(REPLACE ":" ";" tool "${tool}")
  list(GET tool 0 variable)
  list(GET tool 1 name)
  if(NOT CMAKE_${variable} AND EXISTS "${emscripten_root}/${name}.py")
    set(CMAKE_${variable} "${emscripten_root}/${name}.py" CACHE FILEPATH "Emscripten ${name}")
  endif()
endforeach()

# Emscripten's platform file asks emcc for its versions at every configure check (some
# hundreds for SDL); ask once and hand the answers to the checks.
if(NOT TOV_EMCC_CLANG_VERSION OR NOT EMSCRIPTEN_VERSION)
  execute_process(COMMAND "${TOV_EMCC}" -v RESULT_VARIABLE result ERROR_VARIABLE version OUTPUT_QUIET)
  string(REGEX MATCH "clang version ([0-9.]+)" unused "${version}")
  set(TOV_EMCC_CLANG_VERSION "${CMAKE_MATCH_1}" CACHE INTERNAL "")
  string(REGEX MATCH "emcc \\(.*\\) ([0-9.]+)" unused "${version}")
  set(EMSCRIPTEN_VERSION "${CMAKE_MATCH_1}" CACHE INTERNAL "")
  if(NOT result EQUAL 0 OR NOT TOV_EMCC_CLANG_VERSION OR NOT EMSCRIPTEN_VERSION)
    message(FATAL_ERROR "emcc -v did not tell its versions (is emscripten installed?):\n${version}")
  endif()
endif()
set(CMAKE_C_COMPILER_VERSION "${TOV_EMCC_CLANG_VERSION}")
set(CMAKE_CXX_COMPILER_VERSION "${TOV_EMCC_CLANG_VERSION}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOV_WEB_PREFIX TOV_EMCC_CLANG_VERSION EMSCRIPTEN_VERSION)

include("${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")

list(PREPEND CMAKE_FIND_ROOT_PATH "${TOV_WEB_PREFIX}")
# pkg-config too: the host's .pc files describe native libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${TOV_WEB_PREFIX}/lib/pkgconfig:${TOV_WEB_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# SDL's audio starts through these two JavaScript helpers; emscripten keeps them only for its
# own SDL port. No minifier for the page: Debian has no html-minifier.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "'-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall' -sMINIFY_HTML=0")
