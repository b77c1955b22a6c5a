# The `web` preset's toolchain: Emscripten's own CMake toolchain, found beside the emcc on PATH.
find_program(CB_EMCC emcc REQUIRED)
file(REAL_PATH "${CB_EMCC}" cb_emcc_real)
get_filename_component(cb_emscripten_root "${cb_emcc_real}" DIRECTORY)
include("${cb_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")
