#pragma once
// The full-screen window that holds the floor-plan frame for a while.
#include <QDialog>

class TFloorPlanFrame;

class TFloorplanForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFloorplanForm(QWidget* parent);
    TFloorPlanFrame* Frame = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
};

// Moves the frame into the full-screen window, shows it modally, and puts it back.
void ShowFloorplanForm(TFloorPlanFrame* frame);
