#pragma once
// The object selection window: a list of record names to choose one from (the history search offers it when a name
// fits several records). Double click or OK takes the selected name; Cancel or closing takes none.
#include "handover/FrameHistoryUnit.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <vector>

class QListWidget;
class QPushButton;

class TObjectSelWin : public QDialog
{
    Q_OBJECT
public:
    TObjectSelWin(const std::vector<history::THistoryName>& names, QWidget* parent);

    // The id of the chosen name once the window was accepted; 0 otherwise.
    std::int32_t chosenId() const;

    QListWidget* ObjectList = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

// Shows the window modally over parent (the main window when null); the chosen id, 0 when cancelled.
std::int32_t ChooseObjectOf(const std::vector<history::THistoryName>& names, QWidget* parent);

// How ChooseObjectOf runs the window; tests replace it with a scripted answer (an empty function restores exec).
using TObjectSelRunner = std::function<int(TObjectSelWin& window)>;
void setObjectSelRunner(TObjectSelRunner runner);
