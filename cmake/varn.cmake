# Shared build conventions of every deliverable.

if(VARN_SANITIZE)
    add_compile_options(-fsanitize=${VARN_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${VARN_SANITIZE})
endif()

# Qt headers every library leans on; precompiled once per target.
set(VARN_QT_PCH
    <QtCore/QObject>
    <QtCore/QString>
    <QtCore/QList>
    <QtCore/QVariant>
    <QtCore/QJsonObject>
    <QtCore/QJsonArray>
    <QtCore/QMutex>
    <QtXml/QDomElement>
    <vector>
    <atomic>
)

function(varn_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# varn_include_root(<target> <name> <dir>): the target's include root is a
# folder of the build tree that holds one entry, <name>, standing for <dir>.
# A library sees its own headers as "<name>/..." and those of the libraries
# it links, nothing else: an include that points up the layers does not
# compile.
function(varn_include_root target name dir)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    file(MAKE_DIRECTORY ${root})
    if(NOT EXISTS ${root}/${name})
        file(CREATE_LINK ${dir} ${root}/${name} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# varn_library(<target> <EXPORT_DEFINE> sources...)
# A shared library whose classes are exported whole, its headers included as
# "<folder>/..." after the folder it lives in.
function(varn_library target export_define)
    add_library(${target} SHARED ${ARGN})
    target_compile_definitions(${target} PRIVATE ${export_define})
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    varn_include_root(${target} ${folder} ${CMAKE_CURRENT_SOURCE_DIR})
    target_precompile_headers(${target} PRIVATE ${VARN_QT_PCH})
    varn_warnings(${target})
endfunction()

# Sources of a library: every header, source and resource file below its
# directory, so adding a class needs no edit of the build files.
function(varn_sources out dir)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS
        ${dir}/*.h ${dir}/*.cpp ${dir}/*.qrc)
    varn_list_sources(${out} files)
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# AUTOMOC reruns when one of its input files changes, not when a new header
# joins a globbed list. A generated header naming every source, rewritten
# only when the list changes, is such an input.
macro(varn_list_sources name files_var)
    string(JOIN "\n// " _varn_listed ${${files_var}})
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_list.h
        CONTENT "// Sources of this target.\n// ${_varn_listed}\n")
    list(APPEND ${files_var} ${CMAKE_CURRENT_BINARY_DIR}/${name}_list.h)
endmacro()

# Every subdirectory of the current one that has its own CMakeLists.txt.
function(varn_add_subdirectories)
    file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(entry ${entries})
        if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt)
            add_subdirectory(${entry})
        endif()
    endforeach()
endfunction()
