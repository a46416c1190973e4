# One static library per source folder. Sources are found by globbing so that adding a file needs no edit here.
# <folder>/*.cpp        -> clavora_<folder>     (logic: Qt Core, Qt Gui for images, Qt Network for the local socket;
#                                                never Qt Widgets)
# <folder>/ui/*.cpp     -> clavora_<folder>_ui  (widgets; links the logic library, the widget libraries of the
#                                                folders in DEPS and Qt Widgets)
# A folder without sources gets an INTERFACE target so that the dependency chain stays intact.
# Reading old binary Excel workbooks (.xls); Debian ships only a pkg-config file for it.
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
