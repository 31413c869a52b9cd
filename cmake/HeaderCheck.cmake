# vh_header_check: compiles every header of the code folders on its own, in a source that includes
# it and nothing else, so that a header missing an include of its own fails by name. The unity
# batches of the usual builds hide such a header behind its neighbours. Not part of the default
# build: `cmake --build <dir> --target vh_header_check`.
set(header_sources)
foreach(folder IN LISTS VH_CODE_FOLDERS)
    file(GLOB_RECURSE headers RELATIVE "${PROJECT_SOURCE_DIR}" CONFIGURE_DEPENDS
         "${PROJECT_SOURCE_DIR}/${folder}/*.h")
    foreach(header IN LISTS headers)
        string(MAKE_C_IDENTIFIER "${header}" name)
        set(source "${PROJECT_BINARY_DIR}/header-check/${name}.cpp")
        set(text "#include \"${header}\"\n")
        if(EXISTS "${source}")
            file(READ "${source}" old)
        else()
            set(old "")
        endif()
        if(NOT old STREQUAL text)
            file(WRITE "${source}" "${text}")
        endif()
        list(APPEND header_sources "${source}")
    endforeach()
endforeach()
add_library(vh_header_check OBJECT EXCLUDE_FROM_ALL ${header_sources})
target_compile_options(vh_header_check PRIVATE ${VH_WARNINGS})
target_link_libraries(vh_header_check PRIVATE vh_all)
if(TARGET vh_launcher)
    target_link_libraries(vh_header_check PRIVATE vh_launcher)
endif()
