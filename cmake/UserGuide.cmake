# The user guide of one language as one HTML document, made of the program's own help pages: the overview first,
# then the pages of the main window, then the handover pages, each in name order. The links between the pages are
# kept as text: the guide is one document.
#   cmake -DHELP_DIR=<System/Languages/xx/Help> -DOUTPUT=<guide.html> -P UserGuide.cmake
if(NOT HELP_DIR OR NOT OUTPUT)
    message(FATAL_ERROR "HELP_DIR and OUTPUT are needed")
endif()

function(help_pages folder out)
    file(GLOB pages LIST_DIRECTORIES false "${folder}/*.html")
    list(SORT pages)
    list(REMOVE_ITEM pages "${folder}/index.html")
    set(${out} "${folder}/index.html" ${pages} PARENT_SCOPE)
endfunction()

help_pages("${HELP_DIR}" main_pages)
help_pages("${HELP_DIR}/transfer" transfer_pages)

set(language "de")
set(title "")
set(body "")
foreach(page IN LISTS main_pages transfer_pages)
    if(NOT EXISTS "${page}")
        continue()
    endif()
    file(READ "${page}" html)
    if(title STREQUAL "")
        string(REGEX MATCH "<html lang=\"([a-z]+)\"" ignored "${html}")
        if(CMAKE_MATCH_1)
            set(language "${CMAKE_MATCH_1}")
        endif()
        string(REGEX MATCH "<title>([^<]*)</title>" ignored "${html}")
        set(title "${CMAKE_MATCH_1}")
    endif()
    string(REGEX REPLACE "^.*<body[^>]*>" "" html "${html}")
    string(REGEX REPLACE "</body>.*$" "" html "${html}")
    # The engine starts no text with a line end: a page's line ending after an emphasis gets the blank a browser
    # shows there ("<b>Ctrl+S</b>" and "saves" on the next line read "Ctrl+S saves").
    string(REGEX REPLACE "(</(b|i|em|strong|code|span|u)>)[ \t]*\r?\n([^<\r\n])" "\\1 \n\\3" html "${html}")
    # The way back to the overview is a page's own; the other links stay as their text.
    string(REGEX REPLACE "<p><a href=\"index.html\">[^<]*</a></p>" "" html "${html}")
    string(REGEX REPLACE "<a href=\"[^\"]*\">" "" html "${html}")
    string(REPLACE "</a>" "" html "${html}")
    # The engine lays out paragraphs, not lists: a numbered list's items become numbered paragraphs, the others
    # paragraphs with a bullet.
    while(html MATCHES "<ol>")
        string(FIND "${html}" "<ol>" begin)
        string(FIND "${html}" "</ol>" end)
        math(EXPR inner_begin "${begin} + 4")
        math(EXPR inner_length "${end} - ${inner_begin}")
        string(SUBSTRING "${html}" 0 ${begin} before)
        string(SUBSTRING "${html}" ${inner_begin} ${inner_length} items)
        math(EXPR after_begin "${end} + 5")
        string(SUBSTRING "${html}" ${after_begin} -1 after)
        set(number 0)
        set(numbered "")
        while(items MATCHES "<li>")
            string(FIND "${items}" "<li>" at)
            string(SUBSTRING "${items}" 0 ${at} head)
            math(EXPR rest_begin "${at} + 4")
            string(SUBSTRING "${items}" ${rest_begin} -1 items)
            math(EXPR number "${number} + 1")
            string(APPEND numbered "${head}<p>${number}. ")
        endwhile()
        set(html "${before}${numbered}${items}${after}")
    endwhile()
    string(REGEX REPLACE "</?ul>" "" html "${html}")
    string(REPLACE "<li>" "<p>• " html "${html}")
    string(REPLACE "</li>" "</p>" html "${html}")
    string(APPEND body "${html}\n")
endforeach()
if(body STREQUAL "")
    message(FATAL_ERROR "no help pages in ${HELP_DIR}")
endif()

file(WRITE "${OUTPUT}" "<!DOCTYPE html>\n<html lang=\"${language}\">\n<head><meta charset=\"utf-8\"><title>${title}</title>\n"
                       "<style>body { font-family: Arial; font-size: 11pt; } h1 { font-size: 18pt; }\n"
                       "h2 { font-size: 13pt; }</style></head>\n<body>\n${body}</body>\n</html>\n")
