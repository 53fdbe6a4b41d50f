# Every third-party library comes from the system (Debian packages installed by ./kx).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(CLI11 CONFIG REQUIRED)

# Optional-at-configure libraries: each layer that needs one asks for it with kx_require().
macro(kx_find_bullet)
  if(NOT TARGET kx_dep_bullet)
    find_package(Bullet REQUIRED)
    add_library(kx_dep_bullet INTERFACE)
    target_include_directories(kx_dep_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
    target_link_libraries(kx_dep_bullet INTERFACE ${BULLET_LIBRARIES})
  endif()
endmacro()

macro(kx_find_pkg target module)
  if(NOT TARGET ${target})
    pkg_check_modules(${target}_PC REQUIRED IMPORTED_TARGET ${module})
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE PkgConfig::${target}_PC)
  endif()
endmacro()
