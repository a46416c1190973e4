#pragma once
// Sizing, centring and lining up controls the same way in every view. Texts are measured with the main window's
// font (its "canvas"); all routines do nothing without the control.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

// The window whose font measures captions; without one, 20 pixels a character.
void SetLayoutMainWindow(QWidget* mainWindow);

// Caption set, width = text width + 40, centred on over (when given), shown.
void FitAndCenterControl(QWidget* control, const std::string& caption, const QWidget* over);
// Over over's full width less 2 pixels each side, centred vertically on it; caption set, shown.
void StretchControlOver(QWidget* control, const std::string& caption, const QWidget* over);

// Item 0 is the container, then its tool buttons sorted by their left edge.
using TControlRow = std::vector<QPointer<QWidget>>;
void CollectChildControls(QWidget* container, std::unique_ptr<TControlRow>& list);
// Places the visible buttons from the left: 80 pixels each when the container is wide enough for that, otherwise
// each as wide as its caption + 10 (60 for captions under 50 pixels). Hidden buttons keep place and size.
void ArrangeButtonRow(const TControlRow* list);

// Caption set in the largest of 10, 9 and 8 points that fits the control's width (8 when none fits); true when
// it fits. Without a main window only the caption is set (true).
bool SetCaptionFitFont(QWidget* control, const std::string& caption);

// Every child whose top is at y or below moves down by dy; a scroll area is scrolled to the top first and its
// scroll range then reaches the lowest moved child + 6 pixels.
void ShiftControlsBelow(QWidget* container, int y, int dy);
