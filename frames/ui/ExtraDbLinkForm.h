#pragma once
// "Zu einer weiteren Datenbank springen": edits a key holder's link to another database (a file or a data folder)
// and opens it in a second instance of the program. The window is made once and kept; it remembers the holder it
// was opened for.
#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

class TExtraDbLinkForm : public QDialog
{
    Q_OBJECT
public:
    explicit TExtraDbLinkForm(QWidget* parent = nullptr);
    ~TExtraDbLinkForm() override;

    // Fills the window for the holder (label, path, enabled buttons).
    void prepare(std::int32_t holder);
    void PathEdChange();
    void ChooseBtnClick();
    void RemoveBtnClick();
    void OkBtnClick();

    std::int32_t Holder = 0;
    QLabel* DSLabel = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* PathEd = nullptr;
    QPushButton* ChooseBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* EscBtn = nullptr;
};

TExtraDbLinkForm* extraDbLinkForm();
void releaseExtraDbLinkForm();
// Shows the window for the holder; when it closes with OK the trimmed path is stored for the holder.
void ShowExtraDbLink(std::int32_t holder);
