# Components made of sub-folders (one program, library or test folder each) add every sub-folder
# that has a CMakeLists.txt, so a new folder joins the build by existing.
include_guard(GLOBAL)

function(kelvaro_add_subfolders)
    file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
        ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(dir ${entries})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()
