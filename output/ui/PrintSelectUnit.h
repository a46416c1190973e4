#pragma once
// The dialog "Drucken oder exportieren": which records, which fields, which file kind and template, landscape, and
// whether the PDF goes to a signature pad, for one print order. It runs inside a window frame of the calling form;
// the caller builds it with ExecutePrintSelect, adds its options and columns, runs the window frame modally and
// then reads the order, into which the frame writes every choice before the window closes. The decisions are
// output/PrintSelectChoices; this is their window.
#include "output/PrintSelectChoices.h"
#include "shell/ui/ContentFrameUnit.h"

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class TPrintOrder;
class TTableCols;
class TWindowFrame;

class TPrintSelectFrame : public TContentFrame
{
    Q_OBJECT
public:
    explicit TPrintSelectFrame(QWidget* owner);
    ~TPrintSelectFrame() override;

    // Frees every which-records option; the next one goes to the top again.
    void ClearWhatChoices();
    QRadioButton* AddWhatChoice(const std::string& caption, int number, bool enabled, bool showsFields, bool checked);
    // One checked line per visible column; without columns the field list is hidden and emptied.
    void SetFieldColumns(TTableCols* columns);
    // The own templates of the order's kinds (or the one line of language text 214), the given record selected.
    void FillTemplateCombo(std::int32_t selectId);
    // Lays the boxes out, shows the window frame centred, drops the signature pad when no signing program is there,
    // and resolves the selected template.
    void PrepareShow();
    // Every choice into the order.
    void ReadChoices();
    // The widgets' state as the choices object.
    TPrintSelectChoices Choices() const;
    TPrintOrder* order() const { return m_orderVar ? *m_orderVar : nullptr; }
    void setOrderVar(TPrintOrder** orderVar) { m_orderVar = orderVar; }

    void PdfRadioChange();
    void TemplateComboSelect();
    void TemplateEdBtnClick();
    void WhatChoiceClick(QRadioButton* choice);
    // Boxes stacked 30 pixels apart; the window frame takes the design width and the resulting height, at most
    // what the form shows less a margin (the boxes then scroll, so that OK and Cancel stay in view).
    void LayoutBoxes();
    QScrollArea* scrollArea() const { return m_scroll; }

    QGroupBox* WhatBox = nullptr;
    QGroupBox* FieldsBox = nullptr;
    QListWidget* FieldsCheckListBox = nullptr;
    QGroupBox* FileTypeBox = nullptr;
    QRadioButton* ExcelRadio = nullptr;
    QRadioButton* WordRadio = nullptr;
    QRadioButton* PdfRadio = nullptr;
    QCheckBox* SignPadCheck = nullptr;
    QCheckBox* SignAutostartCheck = nullptr;
    QComboBox* TemplateCombo = nullptr;
    QPushButton* TemplateEdBtn = nullptr;
    QCheckBox* LandscapeCheck = nullptr;

private:
    // The widest the body may grow: the window frame stays within the form's page area and the screen.
    int widestDesignWidth() const;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    int m_designWidth = 0;
    int m_nextWhatTop = 10;
    TTableCols* m_columns = nullptr;
    bool m_fieldListSet = false;
    TPrintOrder** m_orderVar = nullptr;
};

// Opens a modal window frame on the owner form with the dialog for the order variable and registers the close
// query; the signature-pad box starts checked only with the flag and unless the "SigPad" setting is "0". Null when
// the owner is no content form. The caller adds options and columns and runs the window frame's modal loop.
TPrintSelectFrame* ExecutePrintSelect(QWidget* ownerForm, TPrintOrder*& orderVar, bool signPad);
// The window frame's close query: choices read always; Word without a Word template and a cancelled spreadsheet
// file keep the window open.
void PrintSelectCloseQuery(TPrintSelectFrame* frame, TWindowFrame* sender, int modalResult, bool& canClose);

// The spreadsheet file dialog of the close query: the export save dialog, unless a test installs scripted answers
// (nullptr restores the dialog).
void setPrintSelectExportChooser(TExportFileChooser chooser);
// The form print dialogs open on: the main window, unless a test names another (nullptr restores it).
void setPrintOwnerForm(QWidget* form);
QWidget* printOwnerForm();

// The German texts of the dialog, translated.
std::string PrintSelectText(int n);
