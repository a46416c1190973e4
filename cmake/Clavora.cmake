# One static library per source folder. Sources are found by globbing so that adding a file needs no edit here.
# <folder>/*.cpp        -> clavora_<folder>     (logic: Qt Core, Qt Gui for images, Qt Network for the local socket;
#                                                never Qt Widgets)
# <folder>/ui/*.cpp     -> clavora_<folder>_ui  (widgets; links the logic library, the widget libraries of the
#                                                folders in DEPS and Qt Widgets)
# A folder without sources gets an INTERFACE target so that the dependency chain stays intact.
# Reading old binary Excel workbooks (.xls); Debian ships only a pkg-config file for it.
pkg_check_modules(FREEXL REQUIRED IMPORTED_TARGET freexl)

# Every widget target, the tests' among them, reuses one precompiled header: a copy per target costs some 350 MB of
# disk in a debug build, and a dozen of them filled the build machine's disk.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/clavora_widgets_pch.cpp CONTENT "")
add_library(clavora_widgets_pch OBJECT ${CMAKE_BINARY_DIR}/clavora_widgets_pch.cpp)
target_link_libraries(clavora_widgets_pch PUBLIC Qt6::Widgets)
set_target_properties(clavora_widgets_pch PROPERTIES AUTOMOC OFF)
target_precompile_headers(clavora_widgets_pch PRIVATE <QtWidgets/QtWidgets>)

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
    else()
        add_library(clavora_${name} INTERFACE)
        target_include_directories(clavora_${name} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(clavora_${name} INTERFACE ${ARG_DEPS})
    endif()
    set(libs ${CLAVORA_ALL_LIBS} clavora_${name})
    # The widget libraries of the dependencies (or of theirs, for a dependency without widgets).
    set(dep_uis "")
    foreach(dep ${ARG_DEPS})
        if(DEFINED CLAVORA_UI_OF_${dep})
            list(APPEND dep_uis ${CLAVORA_UI_OF_${dep}})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES dep_uis)

    file(GLOB ui_srcs CONFIGURE_DEPENDS ${dir}/ui/*.cpp)
    file(GLOB ui_hdrs CONFIGURE_DEPENDS ${dir}/ui/*.h)
    file(GLOB ui_forms CONFIGURE_DEPENDS ${dir}/ui/*.ui)
    if(ui_srcs)
        add_library(clavora_${name}_ui STATIC ${ui_srcs} ${ui_hdrs} ${ui_forms})
        set_target_properties(clavora_${name}_ui PROPERTIES AUTOUIC ON)
        target_link_libraries(clavora_${name}_ui PUBLIC clavora_${name} ${dep_uis} Qt6::Widgets ${ARG_UI_DEPS})
        target_precompile_headers(clavora_${name}_ui REUSE_FROM clavora_widgets_pch)
        list(APPEND libs clavora_${name}_ui)
        set(CLAVORA_UI_OF_clavora_${name} clavora_${name}_ui CACHE INTERNAL "")
    else()
        set(CLAVORA_UI_OF_clavora_${name} "${dep_uis}" CACHE INTERNAL "")
    endif()
    set(CLAVORA_ALL_LIBS ${libs} CACHE INTERNAL "")
endfunction()
