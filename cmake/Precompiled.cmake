# Precompiled headers for the batched build: the standard, Qt and GoogleTest headers nearly every source includes
# make up about 95% of what a batch parses. Targets compiled with the same flags share one precompiled header, so a
# cold build makes four of them.
# The build without batches (CLAVORA_UNITY=OFF, the sanitizer build) leaves them out, as CLAVORA_PCH=OFF does: there
# every source compiles with nothing but its own includes, so a missing include of a standard, Qt or GoogleTest header
# shows there. scripts/compile-alone.py checks the batched sources alone through the precompiled header.
option(CLAVORA_PCH "Precompiled standard, Qt and GoogleTest headers for the batched build" ${CLAVORA_UNITY})

set(clavora_pch_std <algorithm> <array> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <functional>
    <map> <memory> <optional> <set> <string> <string_view> <unordered_map> <utility> <vector>)
set(clavora_pch_core <QByteArray> <QList> <QObject> <QString> <QVariant>)
set(clavora_pch_gui <QDateTime> <QImage>)
set(clavora_pch_widgets <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QEvent> <QFileDialog> <QFrame>
    <QGridLayout> <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit> <QListWidget> <QMenu> <QMessageBox>
    <QMouseEvent> <QPainter> <QPlainTextEdit> <QPointer> <QPushButton> <QTabWidget> <QTableView> <QTimer>
    <QToolButton> <QVBoxLayout> <QWidget>)
set(clavora_pch_test <gtest/gtest.h> <fstream> <sstream>)
set(CLAVORA_PCH_logic ${clavora_pch_std} ${clavora_pch_core} ${clavora_pch_gui})
set(CLAVORA_PCH_widgets ${CLAVORA_PCH_logic} ${clavora_pch_widgets})
set(CLAVORA_PCH_test ${CLAVORA_PCH_logic} ${clavora_pch_test})
set(CLAVORA_PCH_widgets_test ${CLAVORA_PCH_widgets} ${clavora_pch_test} <QTest>)

# Sources that the precompiled headers would change compile alone with their own includes only: an unqualified call
# that would meet a precompiled overload by argument-dependent lookup (a file's own quoted() and std::quoted), a name
# Qt defines as a macro (slots). None does now: a name like those is better renamed. Source properties belong to a
# folder: clavora_unity_here() sets them.
set(CLAVORA_PCH_SKIP)

# The libraries a group's targets compile against: their definitions are those the precompiled header is made with.
set(CLAVORA_PCH_LIBS_logic Qt6::Core Qt6::Gui Qt6::Network)
set(CLAVORA_PCH_LIBS_widgets ${CLAVORA_PCH_LIBS_logic} Qt6::Widgets)
set(CLAVORA_PCH_LIBS_test ${CLAVORA_PCH_LIBS_logic} GTest::gtest)
set(CLAVORA_PCH_LIBS_widgets_test ${CLAVORA_PCH_LIBS_widgets} Qt6::Test GTest::gtest)

# clavora_pch(<target> <group>): group is logic (Qt Core, Gui, Network), widgets (and Qt Widgets), test or
# widgets_test (and GoogleTest; widget tests also Qt Test). GCC takes a precompiled header only where every macro
# defined when it was made is defined alike (else -Winvalid-pch, an error with CLAVORA_WERROR, so a wrong group shows
# in the build): each group's header is made by a target of its own that has the group's libraries and nothing else,
# and the targets reuse it with whatever definitions of their own they add. A group's first use makes its target, in
# that folder (Qt Test's definitions name the folder: widget tests make theirs in tests/).
function(clavora_pch target group)
    if(NOT CLAVORA_PCH)
        return()
    endif()
    set(donor clavora_pch_${group})
    if(NOT TARGET ${donor})
        file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${donor}.cpp "// Makes the precompiled header of its group.\n")
        add_library(${donor} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${donor}.cpp)
        set_target_properties(${donor} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
        target_link_libraries(${donor} PRIVATE ${CLAVORA_PCH_LIBS_${group}})
        target_precompile_headers(${donor} PRIVATE ${CLAVORA_PCH_${group}})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
endfunction()
