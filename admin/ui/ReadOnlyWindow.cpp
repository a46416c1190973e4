/*
 * Gives the read-only windows their parent and a notice laid over the grid.
 */
#include "admin/ui/ReadOnlyWindow.h"

#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"

#include <QLabel>

#include <algorithm>

QWidget* ReadOnlyWindowParent()
{
    return ClavoraMainWindow();
}

QLabel* NewNoResultsPanel(QWidget* grid)
{
    auto* panel = new QLabel(grid);
    panel->setObjectName("noResultsPanel");
    panel->setAlignment(Qt::AlignCenter);
    panel->setAutoFillBackground(true);
    panel->setStyleSheet(QStringLiteral("background: white; font-weight: bold;"));
    panel->hide();
    return panel;
}

void PlaceNoResultsPanel(QLabel* panel, const QWidget* grid)
{
    const int height = 60;
    // Leaves 2 pixels free at each side: a grid 400 high puts the notice at 170, one lower than 60
    // at 0.
    panel->setGeometry(2, std::max(0, (grid->height() - height) / 2), std::max(0, grid->width() - 4), height);
}
