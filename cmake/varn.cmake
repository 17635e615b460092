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

# varn_library(<target> <EXPORT_DEFINE> sources...)
# A shared library whose classes are exported whole.
function(varn_library target export_define)
    add_library(${target} SHARED ${ARGN})
    target_compile_definitions(${target} PRIVATE ${export_define})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_precompile_headers(${target} PRIVATE ${VARN_QT_PCH})
    varn_warnings(${target})
endfunction()
