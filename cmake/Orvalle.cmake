# Compiler settings, and the three kinds of target that CMakeLists.txt lists.

option(ORVALLE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

find_package(Python 3.12...<3.13 REQUIRED COMPONENTS Interpreter Development.Module)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 12)
  message(FATAL_ERROR "GCC ${CMAKE_CXX_COMPILER_VERSION} is too old: the tree needs GCC 12 or later")
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_SCAN_FOR_MODULES OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" "${CCACHE}")
endif()

# A fused multiply-add would change scores and token counts.
add_compile_options(-ffp-contract=off -ffunction-sections -fdata-sections
                    -Wall -Wextra -Wno-missing-field-initializers)
if(ORVALLE_SANITIZE)
  add_compile_options(-O1 -g1 -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS
                      -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
else()
  # No padding before functions and jump targets: it made the modules 2 % larger, for no speed that
  # `./run bench` tells apart from noise. Nor is a function's cold code split off into a part of its
  # own: each such part has an unwind entry and jumps of its own, which made the modules 4 % larger,
  # and its blocks still go to the end of the function. Loops begin on 32 bytes: on 16, where a hot
  # loop fell in its line of the instruction cache came down to the code before it, and the same
  # instructions of estimate_tokens ran 20 % slower in one place than in another.
  add_compile_options(-O2 -fno-align-functions -fno-align-jumps -fno-align-labels -falign-loops=32
                      -fno-reorder-blocks-and-partition)
endif()

# Relative relocations packed into a bitmap, where the linker can make them and the C library of the
# build, which then loads the modules, reads them (glibc 2.36): a module's pointers to its own
# tables, vtables and texts need each an entry of 24 bytes otherwise, 3 % of its size.
include(CheckLinkerFlag)
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
  #include <features.h>
  #if !defined(__GLIBC__) || !__GLIBC_PREREQ(2, 36)
  #error "the C library cannot read packed relocations"
  #endif
  int main() {}
]] ORVALLE_LIBRARY_READS_PACKED_RELOCATIONS)
if(ORVALLE_LIBRARY_READS_PACKED_RELOCATIONS)
  check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" ORVALLE_PACKED_RELOCATIONS)
endif()
if(ORVALLE_PACKED_RELOCATIONS)
  add_link_options("LINKER:-z,pack-relative-relocs")
endif()

function(orvalle_sources variable directory)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${directory}/*.cpp")
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()

# orvalle_library(NAME [LIBRARY...]): the static library made of src/NAME.
function(orvalle_library name)
  orvalle_sources(sources "src/${name}")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# A shared object that exports its entry point and nothing else, so that it works alone and shares
# no state with its neighbours.
function(orvalle_extension name source_directory output_directory)
  orvalle_sources(sources "${source_directory}")
  add_library(${name} MODULE ${sources})
  set(exports "${PROJECT_SOURCE_DIR}/cmake/exports.map")
  target_link_libraries(${name} PRIVATE ${ARGN} host)
  target_link_options(${name} PRIVATE "LINKER:--gc-sections,--version-script=${exports}")
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".${Python_SOABI}.so" LIBRARY_OUTPUT_DIRECTORY "${output_directory}")
endfunction()

# orvalle_module(PACKAGE.NAME [LIBRARY...]): the product module made of src/PACKAGE/NAME.
function(orvalle_module dotted_name)
  string(REPLACE "." "/" path "${dotted_name}")
  cmake_path(GET path PARENT_PATH package)
  cmake_path(GET path FILENAME name)
  orvalle_extension(${name} "src/${path}" "${CMAKE_BINARY_DIR}/modules/${package}" ${ARGN})
  install(TARGETS ${name} LIBRARY DESTINATION "${package}")
endfunction()
