#pragma once
// The help menu's contact window: the program's name and version, the maker's addresses (opened and copied from
// here), and the data folder and the program file, each with a button that shows it in the file manager.
#include <QDialog>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TStretchImage;

class TContactForm : public QDialog
{
    Q_OBJECT
public:
    explicit TContactForm(QWidget* parent = nullptr);

    // Background, version, the maker's address and the two paths, as the window shows them.
    void Fill();

    void wwwLabelClick();
    void MailLabelClick();
    void OpenDataFolderBtnClick();
    void OpenPgmFolderBtnClick();
    void copyURL1Click();
    void copyMail1Click();
    void copyAddressClick();

    // "Schließen" and Escape both end with result 1.
    void reject() override;

    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* VersionLabel = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label4 = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QLabel* wwwLabel = nullptr;
    QLabel* MailLabel = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* copyURL1 = nullptr;
    QAction* copyMail1 = nullptr;
    QAction* copyAddress = nullptr;
    QFrame* Panel4 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* DataDirEd = nullptr;
    QPushButton* OpenDataFolderBtn = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* PgmDirEd = nullptr;
    QPushButton* OpenPgmFolderBtn = nullptr;
    QPushButton* Button1 = nullptr;
    TStretchImage* LogoImage = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The maker's addresses: the web page (core text 67), the mail address (core text 68) and the postal address
// (numbered language text 1, its "#13#" as line breaks).
std::string ContactWebAddress();
std::string ContactMailAddress();
std::string ContactPostalAddress();

// Makes the window over the main window, fills it, shows it modally and frees it.
void ShowContactWindow();
