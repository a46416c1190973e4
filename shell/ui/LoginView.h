#pragma once
// The login page: first the choice of a client from the client register, then, once the main window has opened the
// client's database, user name and password. The decisions live in shell/LoginLogic.h; this frame draws them.
#include "shell/LoginLogic.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class TStringGrid;
class TTextArea;

// The client-chosen callback: the main window points it at its OnClientChosen; the login page calls it when the
// user picks a client.
extern std::function<void()> ClientChosenCallback;

// Asks the user for a first password, twice; false when the user gave up. A dialog by default; tests script it.
using TFirstPasswordAsk = std::function<bool(std::string& password, std::string& repeated)>;
void setFirstPasswordAsk(TFirstPasswordAsk ask);

class TFrameLogin : public QFrame
{
    Q_OBJECT
public:
    explicit TFrameLogin(QWidget* owner);
    ~TFrameLogin() override;

    // Called after a successful login (the main window's after-login step).
    std::function<void()> OnAfterLogin;

    // The main window enters the login page: 9 wait for the client choice, 14 end the program, 20 open at once.
    TBeginLoginResult BeginLogin();
    void FillClientGrid();
    void MandantGridDblClick();
    // The client's database is open: fill the user list and log in automatically when asked.
    void PrepareLoginScreen();
    void LoginOkBtnClick();
    void LoginPWEdEnter();
    void LoginPWEdExit();
    void LoginNameComboSelect();
    void ShowLogoArea(bool withLogo, bool withHint);
    bool LoadTraderLogo();
    // The client could not be opened for the reason given: the login box goes (nobody can log in without the
    // client's data), the client list stays when there is one, and the reason stays on the page.
    void ShowOpeningRefused(const std::string& reason);
    // The main window after the login: the logo and the start hint go.
    void ClearHints();
    void ApplyLayout();
    // After a language switch: the hint texts in the new language and the layout that follows their size.
    void ApplyLanguage();
    void FrameResize();

    QGroupBox* LoginGroupBox = nullptr;
    QLabel* UsernameLabel = nullptr;
    QComboBox* LoginNameCombo = nullptr;
    QLabel* PwLabel = nullptr;
    QLineEdit* LoginPWEd = nullptr;
    QPushButton* LoginOkBtn = nullptr;
    QGroupBox* FillGroupBox = nullptr;
    QScrollArea* LogoScrollBox = nullptr;
    QFrame* LogoPanel = nullptr;
    QLabel* CVLabel = nullptr;
    QGroupBox* MandantPanel = nullptr;
    TStringGrid* MandantGrid = nullptr;
    QPushButton* MandantSelectBtn = nullptr;
    QLabel* TraderLogo = nullptr;
    QLabel* OpeningRefusedLabel = nullptr;

    std::unique_ptr<TTextArea> LoginHintArea;
    std::unique_ptr<TTextArea> BackupHintArea;
    std::unique_ptr<TTextArea> MakerInfoArea;
    std::unique_ptr<TTextArea> StartHintArea;

    // The unattended login of the run (read once; used for the first login only).
    const TAutoLogin& autoLogin() const { return m_autoLogin; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowLoginHint();
    void ShowBackupHint();
    void ShowMakerInfo(int top);
    void URLkopieren1Click();
    bool autoLoginUsable() const;

    TClientGrid m_grid;
    TAutoLogin m_autoLogin;
    bool m_autoLoginRead = false;
    bool m_autoLoginSpent = false;
    bool m_startHintWanted = false;
};

// Makes the login page the frame of page 0.
void RegisterLoginView();
