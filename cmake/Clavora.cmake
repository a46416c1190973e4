# One static library per source folder. Sources are found by globbing so that adding a file needs no edit here.
# <folder>/*.cpp        -> clavora_<folder>     (logic: Qt Core, Qt Gui for images, Qt Network for the local socket;
#                                                never Qt Widgets)
# <folder>/ui/*.cpp     -> clavora_<folder>_ui  (widgets; links the logic library, the widget libraries of the
#                                                folders in DEPS and Qt Widgets)
# A folder without sources gets an INTERFACE target so that the dependency chain stays intact.
# Reading old binary Excel workbooks (.xls), in the helper program clavora-xls alone; Debian ships only a pkg-config
# file for it.
pkg_check_modules(FREEXL REQUIRED IMPORTED_TARGET freexl)
# Zip containers (.xlsx, .ods, .docx).
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

set(CLAVORA_ALL_LIBS "" CACHE INTERNAL "")

function(clavora_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;UI_DEPS" ${ARGN})
    set(dir ${CMAKE_SOURCE_DIR}/${name})
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    file(GLOB hdrs CONFIGURE_DEPENDS ${dir}/*.h)
    if(srcs)
        add_library(clavora_${name} STATIC ${srcs} ${hdrs})
        target_include_directories(clavora_${name} PUBLIC ${CMAKE_SOURCE_DIR})
        target_link_libraries(clavora_${name} PUBLIC ${ARG_DEPS})
        # platform links Qt Core alone: its three batches go without.
        if(NOT name STREQUAL "platform")
            clavora_pch(clavora_${name} logic)
        endif()
    else()
        add_library(clavora_${name} INTERFACE)
        target_include_directories(clavora_${name} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(clavora_${name} INTERFACE ${ARG_DEPS})
    endif()
    set(libs ${CLAVORA_ALL_LIBS} clavora_${name})

    # The widget libraries reachable through DEPS: a folder's widget library links those of the folders it depends
    # on, and no other (output/ui does not see handover/ui).
    set(ui_reach "")
    foreach(dep ${ARG_DEPS})
        if(DEFINED CLAVORA_UI_REACH_${dep})
            list(APPEND ui_reach ${CLAVORA_UI_REACH_${dep}})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES ui_reach)

    file(GLOB ui_srcs CONFIGURE_DEPENDS ${dir}/ui/*.cpp)
    file(GLOB ui_hdrs CONFIGURE_DEPENDS ${dir}/ui/*.h)
    file(GLOB ui_forms CONFIGURE_DEPENDS ${dir}/ui/*.ui)
    if(ui_srcs)
        add_library(clavora_${name}_ui STATIC ${ui_srcs} ${ui_hdrs} ${ui_forms})
        set_target_properties(clavora_${name}_ui PROPERTIES AUTOUIC ON)
        target_link_libraries(clavora_${name}_ui PUBLIC clavora_${name} ${ui_reach} Qt6::Widgets ${ARG_UI_DEPS})
        clavora_pch(clavora_${name}_ui widgets)
        list(APPEND libs clavora_${name}_ui)
        set(CLAVORA_UI_LIBS ${CLAVORA_UI_LIBS} clavora_${name}_ui CACHE INTERNAL "")
        list(APPEND ui_reach clavora_${name}_ui)
    endif()
    set(CLAVORA_UI_REACH_clavora_${name} ${ui_reach} CACHE INTERNAL "")
    set(CLAVORA_ALL_LIBS ${libs} CACHE INTERNAL "")
endfunction()

# Moc runs only for targets whose sources declare a meta-object (Q_OBJECT, Q_GADGET, Q_NAMESPACE): for the others
# AUTOMOC would still scan every source and compile an empty mocs_compilation.cpp through the precompiled header,
# about 1.5 CPU seconds a target over some ninety targets. The sources are read when CMake configures: a file that
# gains its target's first Q_OBJECT needs a CMake run (`cmake build`) before it links.
function(clavora_automoc_where_needed dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        get_target_property(automoc ${target} AUTOMOC)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY" OR NOT automoc)
            continue()
        endif()
        get_target_property(srcs ${target} SOURCES)
        get_target_property(srcdir ${target} SOURCE_DIR)
        set(needed OFF)
        foreach(src ${srcs})
            cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${srcdir})
            # AUTOMOC also reads the header beside a source that has its base name.
            cmake_path(REPLACE_EXTENSION src LAST_ONLY .h OUTPUT_VARIABLE header)
            foreach(file ${src} ${header})
                if(EXISTS ${file} AND file MATCHES "\\.(cpp|h)$")
                    file(STRINGS ${file} found REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
                    if(found)
                        set(needed ON)
                        break()
                    endif()
                endif()
            endforeach()
            if(needed)
                break()
            endif()
        endforeach()
        if(NOT needed)
            set_target_properties(${target} PROPERTIES AUTOMOC OFF)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        clavora_automoc_where_needed(${sub})
    endforeach()
endfunction()
