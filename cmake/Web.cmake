# The web build's libraries, under the same target names as the native build's so that no module's
# CMakeLists knows which it links. SDL2, FreeType and Bullet come from tools/web-deps (Debian's source
# packages built with emscripten; GW_WEB_DEPS is its prefix); GLES and OpenAL are emscripten's own;
# the header-only libraries are Debian's, seen through a folder of their own so that the host's
# /usr/include never reaches the compiler.
include_guard(GLOBAL)

set(GW_WEB_DEPS "" CACHE PATH "Install prefix of the web libraries (printed by tools/web-deps)")
if(NOT GW_WEB_DEPS OR NOT EXISTS ${GW_WEB_DEPS}/lib/pkgconfig/sdl2.pc)
  message(FATAL_ERROR "GW_WEB_DEPS='${GW_WEB_DEPS}' holds no web libraries: run tools/web, or set it to "
                      "the folder tools/web-deps prints")
endif()

find_package(PkgConfig REQUIRED)
set(ENV{PKG_CONFIG_LIBDIR} ${GW_WEB_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# The toolchain keeps library searches inside emscripten's sysroot, so the prefix is named to the linker.
foreach(_lib BULLET SDL2 FREETYPE)
  target_link_directories(PkgConfig::${_lib} INTERFACE ${GW_WEB_DEPS}/lib)
endforeach()

set(_gw_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_gw_host_headers})
foreach(_dir nlohmann glm stb)
  if(NOT EXISTS /usr/include/${_dir})
    message(FATAL_ERROR "/usr/include/${_dir} is missing: run tools/install-deps")
  endif()
  file(CREATE_LINK /usr/include/${_dir} ${_gw_host_headers}/${_dir} SYMBOLIC)
endforeach()

if(NOT EXISTS /usr/include/tiny_gltf.h)
  message(FATAL_ERROR "/usr/include/tiny_gltf.h is missing: run tools/install-deps")
endif()
file(CREATE_LINK /usr/include/tiny_gltf.h ${_gw_host_headers}/tiny_gltf.h SYMBOLIC)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${_gw_host_headers})
add_library(gw_tinygltf INTERFACE)
target_include_directories(gw_tinygltf SYSTEM INTERFACE ${_gw_host_headers})
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${_gw_host_headers})
# Debian ships stb as a shared library; here its headers are compiled once into a static one.
add_library(gw_web_stb STATIC ${CMAKE_CURRENT_LIST_DIR}/web/StbLibrary.c)
target_include_directories(gw_web_stb SYSTEM PUBLIC ${_gw_host_headers}/stb)
target_compile_options(gw_web_stb PRIVATE -w)
add_library(PkgConfig::STB INTERFACE IMPORTED)
target_link_libraries(PkgConfig::STB INTERFACE gw_web_stb)

# WebGL 2 is OpenGL ES 3.0; no EGL is needed, the canvas is the context.
add_library(PkgConfig::GLES INTERFACE IMPORTED)
target_link_options(PkgConfig::GLES INTERFACE -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
                    -sFULL_ES3=1)
add_library(PkgConfig::EGL INTERFACE IMPORTED)
add_library(PkgConfig::OPENAL INTERFACE IMPORTED)
target_link_options(PkgConfig::OPENAL INTERFACE -lopenal)

# The engine reports bad files by exception; emscripten turns catching off unless asked.
add_compile_options(-fexceptions)
# EM_ASM and EM_JS bodies are JavaScript, where '$' names are normal.
add_compile_options(-Wno-dollar-in-identifier-extension)
# The coroutine library is still std::experimental in this libc++ (see engine/runtime/Routine.h).
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
add_link_options(-fexceptions)
# emscripten's JS tools load Debian's acorn from here.
if(NOT DEFINED ENV{NODE_PATH})
  set(ENV{NODE_PATH} /usr/share/nodejs)
endif()
