#pragma once
// The column chooser: a check list of the offered fields in the user's order (checked = printed), an up-down
// control that moves the selected line and "Speichern". The handover protocols' chooser stores its choice as the
// client setting "PrtFieldsLendCtrl". The lines' logic is output/PrintFieldsChoice.
#include "output/PrintFieldsChoice.h"
#include "shell/ui/ContentFrameUnit.h"

#include <cstdint>
#include <string>
#include <vector>

class QGroupBox;
class QListWidget;
class QPushButton;
class QResizeEvent;
class TUpDown;

class TPrintFieldsFrame : public TContentFrame
{
    Q_OBJECT
public:
    explicit TPrintFieldsFrame(QWidget* owner);
    ~TPrintFieldsFrame() override;

    // Fills the box from the field list (numbers with the shown bit checked by default) in the stored order.
    void LoadFields(const std::vector<std::int32_t>& fields, const std::string& storedText,
                    std::string (*fieldText)(std::int32_t field));
    void LoadLines(const TPrintFieldLines& lines);
    // The lines as a stored column text; numbers receives every line (allLines) or the checked ones.
    std::string FieldsText(std::vector<std::int32_t>* numbers, bool allLines) const;
    TPrintFieldLines Lines() const;

    void FrameResize();
    // Moves the selected line one up or down and keeps it selected.
    void UpDownClick(bool up);
    void BoxDblClick();
    void BoxClickCheck();

    QGroupBox* GroupBox = nullptr;
    QListWidget* Box = nullptr;
    TUpDown* UpDown = nullptr;
    QFrame* SavePanel = nullptr;
    QPushButton* SaveBtn = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_loading = false;
};

// The chooser of the handover protocols' columns, titled "Ausleihübersicht".
class THandoverProtocolFieldsFrame : public TPrintFieldsFrame
{
    Q_OBJECT
public:
    explicit THandoverProtocolFieldsFrame(QWidget* owner);
    ~THandoverProtocolFieldsFrame() override;

    // Stores the lines as "PrtFieldsLendCtrl" (the file-access message when refused), refreshes every view and
    // closes the window with 11.
    void SaveBtnClick();
};

// Opens the protocol-column chooser modally on the owner form (a content form; one chooser at a time) and frees it
// afterwards; the window's result, 0 when nothing was shown.
int ShowHandoverProtocolFields(QWidget* ownerForm);
