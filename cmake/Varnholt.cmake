# Shared build rules: one static library per code folder, one test program per test folder.

set(VH_WARNINGS -Wall -Wextra)
# The test build treats a warning as an error, so that none creeps in unseen.
option(VH_WERROR "Treat compiler warnings as errors" OFF)
if(VH_WERROR)
    list(APPEND VH_WARNINGS -Werror)
endif()
# The test programs' warnings. With g++ some checks only see GoogleTest's own shapes: TEST_F makes
# each test a class at namespace scope derived from its fixture, which a test file keeps in its
# anonymous namespace (subobject-linkage), and an assertion is an if-else of its own, so that
# "if (c) EXPECT_..." reads as a dangling else. And g++ 12's optimiser flags the test helpers'
# string and vector building it has inlined (bounds, overlaps, sizes, deletes of stack objects
# whose Release never deletes): the sanitised test build checks those accesses as they run.
# The play runs are described by designated initialisers that name only what differs from the
# defaults, which g++ takes for fields left out by mistake (missing-field-initializers).
set(VH_TEST_WARNINGS ${VH_WARNINGS})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND VH_TEST_WARNINGS -Wno-subobject-linkage -Wno-dangling-else -Wno-array-bounds
         -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict -Wno-free-nonheap-object
         -Wno-maybe-uninitialized -Wno-missing-field-initializers)
endif()

if(VH_SANITIZE)
    set(VH_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                     -fno-omit-frame-pointer)
    add_compile_options(${VH_SAN_FLAGS})
    add_link_options(${VH_SAN_FLAGS})
    add_compile_definitions(VH_SANITIZED=1)
endif()
if(VH_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    add_compile_definitions(VH_SANITIZED=1)
endif()

if(VH_LINKER)
    add_link_options(-fuse-ld=${VH_LINKER})
endif()

# All code libraries, so programs, benchmarks and fuzzers can link everything they need.
add_library(vh_all INTERFACE)

# With VH_SHARED_CORE every code folder's objects go into one shared library, vh_core, and each
# vh_<folder> only names it: the test build's fifty programs then carry their own code alone
# instead of a copy of every sanitised library each (28 GB of them, most of the build's time
# spent linking and writing them).
if(VH_SHARED_CORE)
    add_library(vh_core SHARED)
    set_target_properties(vh_core PROPERTIES OUTPUT_NAME varnholt-core
                          LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/lib")
    # A program anywhere in the build tree finds it by its absolute run path.
    set(CMAKE_BUILD_RPATH "${PROJECT_BINARY_DIR}/lib")
    # A folder's headers may include those of the outside libraries of any folder it uses, and the
    # folders use each other both ways: once all are known, every folder's objects see them all.
    function(_vh_core_finish)
        get_property(folders GLOBAL PROPERTY VH_CORE_FOLDERS)
        get_property(libs GLOBAL PROPERTY VH_CORE_LIBS)
        foreach(folder IN LISTS folders)
            target_link_libraries(vh_${folder}_objects PRIVATE ${libs})
        endforeach()
    endfunction()
    cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _vh_core_finish)
endif()

# Imported targets of outside libraries a folder found are made global, for every folder to see.
function(_vh_share_outside_libraries libs)
    foreach(lib IN LISTS libs)
        if(TARGET ${lib})
            get_target_property(imported ${lib} IMPORTED)
            get_target_property(global ${lib} IMPORTED_GLOBAL)
            get_target_property(where ${lib} BINARY_DIR)
            if(imported AND NOT global AND where STREQUAL CMAKE_CURRENT_BINARY_DIR)
                set_target_properties(${lib} PROPERTIES IMPORTED_GLOBAL TRUE)
            endif()
        endif()
    endforeach()
endfunction()

# The folder's sources compiled as objects of vh_core; vh_<folder> links vh_core and the outside
# libraries the folder uses.
function(_vh_core_library folder sources depends libs)
    set(objects vh_${folder}_objects)
    add_library(${objects} OBJECT ${sources})
    target_include_directories(${objects} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_compile_options(${objects} PRIVATE ${VH_WARNINGS})
    target_link_libraries(${objects} PUBLIC ${libs})
    if(VH_UNITY)
        set_target_properties(${objects} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VH_UNITY_BATCH})
    endif()
    # The outside libraries were found in the folder's directory; every folder's objects see them.
    _vh_share_outside_libraries("${libs}")
    set_property(GLOBAL APPEND PROPERTY VH_CORE_FOLDERS ${folder})
    set_property(GLOBAL APPEND PROPERTY VH_CORE_LIBS ${libs})
    target_sources(vh_core PRIVATE $<TARGET_OBJECTS:${objects}>)
    target_link_libraries(vh_core PUBLIC ${libs})
    set(target vh_${folder})
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE vh_core ${libs})
endfunction()

# Without the shared core each folder's sources go into an archive, vh_<folder>_archive (file
# libvh_<folder>.a), and vh_<folder> names all archives in one group that the linker searches
# until nothing more resolves. The folders use each other in a circle (networks, gameui and city,
# web and app, ...), so a program that names one folder, a small tool against vh_script say,
# needs the archives of the others as well, and in an order that a one-pass linker (GNU ld) can
# follow; the archives of the group are searched only for what is missing, so a program still
# carries only the code it calls.
if(NOT VH_SHARED_CORE)
    add_library(vh_code INTERFACE)
    function(_vh_code_finish)
        get_property(archives GLOBAL PROPERTY VH_CODE_ARCHIVES)
        get_property(libs GLOBAL PROPERTY VH_CODE_LIBS)
        # A folder's headers may include those of the outside libraries of any folder it uses.
        foreach(archive IN LISTS archives)
            target_link_libraries(${archive} PUBLIC ${libs})
        endforeach()
        if(archives)
            list(JOIN archives "," members)
            target_link_libraries(vh_code INTERFACE "$<LINK_GROUP:RESCAN,${members}>" ${libs})
        endif()
    endfunction()
    cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _vh_code_finish)
endif()

function(_vh_static_library folder sources libs)
    set(archive vh_${folder}_archive)
    add_library(${archive} STATIC ${sources})
    set_target_properties(${archive} PROPERTIES OUTPUT_NAME vh_${folder})
    target_include_directories(${archive} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_compile_options(${archive} PRIVATE ${VH_WARNINGS})
    if(VH_UNITY)
        # Sources of one batch share a translation unit: names in their anonymous namespaces
        # must differ.
        set_target_properties(${archive} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VH_UNITY_BATCH})
    endif()
    # Outside libraries found in the folder's directory are seen from every folder's archive.
    _vh_share_outside_libraries("${libs}")
    set_property(GLOBAL APPEND PROPERTY VH_CODE_ARCHIVES ${archive})
    set_property(GLOBAL APPEND PROPERTY VH_CODE_LIBS ${libs})
    set(target vh_${folder})
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE vh_code)
endfunction()

# vh_library(<folder> [DEPENDS <folder>...] [LIBS <link items>...]): every .cpp under the folder,
# its sub-folders included, in one library. DEPENDS names the folders it uses; a folder with
# sources links all code folders (see above), one without sources only those it names.
function(vh_library folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    set(target vh_${folder})
    if(sources AND VH_SHARED_CORE)
        _vh_core_library(${folder} "${sources}" "${ARG_DEPENDS}" "${ARG_LIBS}")
    elseif(sources)
        _vh_static_library(${folder} "${sources}" "${ARG_LIBS}")
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
        foreach(dep IN LISTS ARG_DEPENDS)
            target_link_libraries(${target} INTERFACE vh_${dep})
        endforeach()
        target_link_libraries(${target} INTERFACE ${ARG_LIBS})
    endif()
    target_link_libraries(vh_all INTERFACE ${target})
endfunction()

# vh_tests(<folder> [LIBS <link items>...] [LOCKED_TESTS <gtest filter> LOCK <resource>]): every
# .cpp of the folder in one GoogleTest program. The tests the filter picks hold the CTest resource
# lock, so that runs in parallel never share what they take (a fixed port, say).
function(vh_tests folder)
    cmake_parse_arguments(ARG "" "LOCKED_TESTS;LOCK" "LIBS" ${ARGN})
    find_package(GTest REQUIRED)
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    set(target test_${folder})
    add_executable(${target} ${sources})
    separate_arguments(test_flags UNIX_COMMAND "${VH_TEST_CXX_FLAGS}")
    target_compile_options(${target} PRIVATE ${VH_TEST_WARNINGS} ${test_flags})
    target_link_libraries(${target} PRIVATE vh_${folder} ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    # Every test source includes the test framework: parse its headers once per program.
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    # Test sources compile in batches like the libraries, so their file-local names must differ
    # too: most of a test source's compile time is the headers it shares with its neighbours.
    if(VH_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    endif()
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # Without a time stamp in it, the compiler cache can keep the precompiled header.
        target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
    endif()
    target_compile_definitions(${target} PRIVATE
        VH_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
        VH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    if(ARG_LOCKED_TESTS)
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                             TEST_FILTER "-${ARG_LOCKED_TESTS}"
                             PROPERTIES LABELS ${folder})
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                             TEST_FILTER "${ARG_LOCKED_TESTS}"
                             PROPERTIES LABELS ${folder} RESOURCE_LOCK ${ARG_LOCK})
    else()
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                             PROPERTIES LABELS ${folder})
    endif()
endfunction()
