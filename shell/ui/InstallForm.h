#pragma once
// The install window: the user picks the folder the running setup installs itself into and the options (desktop
// icon, menu entry, uninstall entry, start afterwards). The installer (shell/Install.h) copies the files in this
// process; when that fails and the user allows it, an elevated run of the program repeats the installation through
// pkexec and its outcome decides.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TStretchImage;
class TTextArea;
struct TInstallOptions;
struct TInstallOrderRec;

// What the caller says about the program to install; the folder name is the last part of every proposed target.
struct TInstallDescription {
    std::string ProductName;
    std::string Version;
    std::string FolderName;
};

// The folder of an earlier installation, set by the caller before the window opens; empty when there is none.
void setEarlierInstallFolder(std::string folder);

// The folder dialog: (title, initial folder) -> the chosen folder, empty when cancelled. Unset: the toolkit's dialog.
using TInstallFolderChooser = std::function<std::string(const std::string& title, const std::string& initialFolder)>;
void setInstallFolderChooser(TInstallFolderChooser chooser);

// The system-wide and the per-user folder below which installations are proposed ("Olvar/" and the folder name
// follow).
std::string programFilesFolder();
std::string userProfileInstallRoot();

class TInstallForm : public QDialog
{
    Q_OBJECT
public:
    explicit TInstallForm(const TInstallDescription& description, QWidget* parent = nullptr);
    ~TInstallForm() override;

    // The steps before the window is shown: backgrounds, captions, explanation text, layout, the default folder.
    void PrepareShow();
    void ChooseFolderBtnClick();
    void ProgramFilesBtnClick();
    void UserProfileBtnClick();
    void OkBtnClick();

    const std::string& initialFolder() const { return m_initialFolder; }
    std::string linkAddress() const { return m_linkAddress; }

    QWidget* TextPanel = nullptr;
    QWidget* FolderPanel = nullptr;
    QPushButton* ChooseFolderBtn = nullptr;
    QPushButton* ProgramFilesBtn = nullptr;
    QPushButton* UserProfileBtn = nullptr;
    QLineEdit* PathEd = nullptr;
    QWidget* OptionsPanel = nullptr;
    QCheckBox* AdminCheck = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* IconCheck = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* StartmenuCheck = nullptr;
    QLabel* Label3 = nullptr;
    QCheckBox* UninstallEntryCheck = nullptr;
    QLabel* Label4 = nullptr;
    QRadioButton* ThisUserRadio = nullptr;
    QLabel* Label5 = nullptr;
    QRadioButton* AllUsersRadio = nullptr;
    QLabel* Label6 = nullptr;
    QCheckBox* StartPgmCheck = nullptr;
    QLabel* Label7 = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The program's folder under root (a folder of programs, the user's profile).
    std::string installFolderIn(const std::string& root) const;
    void FormCreate();
    void FillExplanation();
    void ArrangePanels();
    // Copies in this process; on failure, with the admin option, the elevated run. True when installed.
    bool install(const std::string& target);
    void refuse(const std::string& text);

    TInstallDescription m_description;
    std::string m_initialFolder;
    std::string m_linkAddress;
    std::string m_folderDialogTitle;
    std::unique_ptr<TTextArea> m_textArea;
    std::vector<TStretchImage*> m_backgrounds;
    QLabel* m_link = nullptr;
    // Clicking an option's label sets its check box or radio button.
    std::vector<std::pair<QLabel*, QAbstractButton*>> m_labelButtons;
};

// Shows the window modally; true when it ended with OK (installed: the program ends).
bool ShowInstallWindow(const TInstallDescription& description);

// The main window's menu command: the description from the install defaults, the earlier installation's folder from
// the settings file the registry names, then the window. True: the program must end.
bool showCVInstallWin();

// Whether the folder holds an installation of this program: the language file of an old or a current installation,
// or the folder-identity file naming the program.
bool holdsInstallation(const std::string& folder);

// Status of the installation by the window's installer run (9 on success); the options and the order as filled.
int RunInstall(const TInstallDescription* description, TInstallOptions* options, TInstallOrderRec* order);
