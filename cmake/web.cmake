# The browser build (the `web` preset, Emscripten): the third-party libraries as the browser needs
# them, in place of the find_package calls of the native build.
#
# - glm, fmt (header-only), nlohmann and CLI11 come from the system's include folder, but through a
#   folder of their own: the whole of /usr/include would mix the host's C library into the build.
# - yaml-cpp and SQLite are compiled from their Debian source packages, which scripts/build-web
#   unpacks into CB_WEB_SOURCES (SQLite's single-file form is generated there too).
# - Recast/Detour has no browser build of its C++ source; platform/nav/web bridges the nav layer to
#   the npm module's (see docs/ARCHITECTURE.md, "Browser build").
set(CB_WEB_SOURCES "${CMAKE_SOURCE_DIR}/build/web-sources" CACHE PATH
    "where scripts/build-web unpacks yaml-cpp's and SQLite's sources")

set(cb_web_headers "${CMAKE_BINARY_DIR}/system-headers")
file(MAKE_DIRECTORY "${cb_web_headers}")
foreach(dir glm fmt nlohmann CLI)
  if(NOT EXISTS "${cb_web_headers}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${cb_web_headers}/${dir}" SYMBOLIC)
  endif()
endforeach()

add_library(cb_web_headers INTERFACE)
target_include_directories(cb_web_headers SYSTEM INTERFACE "${CMAKE_SOURCE_DIR}/cmake/web/include"
                                                           "${cb_web_headers}")
target_compile_definitions(cb_web_headers INTERFACE FMT_HEADER_ONLY)
# Symmetric transfer between routines is a tail call; without it a long chain overflows the stack.
# EM_ASM blocks name their arguments $0, $1...
target_compile_options(cb_web_headers INTERFACE -mtail-call -Wno-deprecated-experimental-coroutine
                                               -Wno-dollar-in-identifier-extension)
target_link_options(cb_web_headers INTERFACE -mtail-call)
target_link_libraries(cb_options INTERFACE cb_web_headers)

add_library(fmt::fmt INTERFACE IMPORTED)
add_library(glm::glm INTERFACE IMPORTED)
add_library(Threads::Threads INTERFACE IMPORTED)
add_library(CLI11::CLI11 INTERFACE IMPORTED)

# yaml-cpp
file(GLOB cb_yaml_sources "${CB_WEB_SOURCES}/yaml-cpp/src/*.cpp")
if(NOT cb_yaml_sources)
  message(FATAL_ERROR "yaml-cpp's sources are not in ${CB_WEB_SOURCES}/yaml-cpp: run scripts/build-web")
endif()
add_library(yaml-cpp STATIC ${cb_yaml_sources})
target_include_directories(yaml-cpp SYSTEM PUBLIC "${CB_WEB_SOURCES}/yaml-cpp/include")
target_compile_options(yaml-cpp PRIVATE -w)

# SQLite: one thread, no extensions loaded at run time; the save's file lives in memory and is
# kept in the browser's storage by platform/store's browser file layer (SQLITE_EXTRA_INIT).
if(NOT EXISTS "${CB_WEB_SOURCES}/sqlite/sqlite3.c")
  message(FATAL_ERROR "SQLite's sources are not in ${CB_WEB_SOURCES}/sqlite: run scripts/build-web")
endif()
add_library(cb_sqlite STATIC "${CB_WEB_SOURCES}/sqlite/sqlite3.c")
target_include_directories(cb_sqlite SYSTEM PUBLIC "${CB_WEB_SOURCES}/sqlite")
# Each sync stores a whole file (platform/store/web/browser_save.cpp): the journal is folded back
# every 4 pages and cut back to 32 kB, so what one commit stores stays small.
target_compile_definitions(cb_sqlite PUBLIC SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION
                                            SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_DQS=0)
target_compile_definitions(cb_sqlite PRIVATE SQLITE_EXTRA_INIT=cb_save_browser_init
                                             SQLITE_DEFAULT_WAL_AUTOCHECKPOINT=4
                                             SQLITE_DEFAULT_JOURNAL_SIZE_LIMIT=32768)
target_compile_options(cb_sqlite PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS cb_sqlite)
