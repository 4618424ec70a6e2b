# Third-party headers and libraries. RapidJSON and stb are header-only.

find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)

add_library(dep_rapidjson INTERFACE)
target_include_directories(dep_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR})

add_library(dep_stb INTERFACE)
target_include_directories(dep_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})

if(BUSINESS_BUILD_ADDON)
  # Node-API headers and node-addon-api come from the pinned npm packages.
  set(NODE_MODULES_DIR ${CMAKE_CURRENT_SOURCE_DIR}/node_modules)
  find_path(NODE_API_HEADERS_DIR node_api.h PATHS ${NODE_MODULES_DIR}/node-api-headers/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_path(NODE_ADDON_API_DIR napi.h PATHS ${NODE_MODULES_DIR}/node-addon-api NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

  add_library(dep_napi INTERFACE)
  target_include_directories(dep_napi SYSTEM INTERFACE ${NODE_API_HEADERS_DIR} ${NODE_ADDON_API_DIR})
  target_compile_definitions(dep_napi INTERFACE
    NAPI_VERSION=8
    NODE_ADDON_API_CPP_EXCEPTIONS
    NODE_ADDON_API_CPP_EXCEPTIONS_ALL
    NODE_ADDON_API_DISABLE_DEPRECATED)
endif()
