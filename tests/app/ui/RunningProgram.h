#pragma once
// The real program started by the same start-up that app/main.cpp runs, offscreen, for the tests that drive it by
// menu items and keys: the message boxes are scripted, the end of the application is recorded instead of leaving a
// message loop that the test does not run, and the program's globals are put back afterwards.
#include "tests/app/ui/ProgramEnv.h"

#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "shell/LoginLogic.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/PageFrames.h"
#include "shell/ui/WindowFrameUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class RunningProgram : public ProgramEnv
{
protected:
    void SetUp() override
    {
        ProgramEnv::SetUp();
        DataReadOnly = false;
        loginChainServices().endApplication = [this](int code) { endCodes.push_back(code); };
    }

    void TearDown() override
    {
        for (int page = 0; page < kPageCount; ++page)
            registerPageFrameMaker(page, nullptr);
        resetLoginChainServices();
        ClientChosenCallback = nullptr;
        if (gUserAuth)
            gUserAuth->Reset();
        DataReadOnly = false;
        resetSession();
        ProgramEnv::TearDown();
    }

    // Starts the program with these switches and runs body, with the main window active, where the message loop
    // would run.
    void runProgram(std::vector<std::string> switches, const std::function<void(TClavoraForm&)>& body)
    {
        switches.push_back("multistart");
        PgmParams() = TPgmParams(switches);
        const int code = RunClavora(PgmParams(), [this, &body](TMainProgramHooks& hooks) {
            hooks.createMainWindow = [this, make = hooks.createMainWindow] {
                make();
                setDialogHost(&dialogs);
                // The program's plain box would wait offscreen for a click that never comes: the test fails instead.
                setDebugMessageSink([](const std::string& text) { ADD_FAILURE() << "plain message box: " << text; });
            };
            hooks.runMessageLoop = [&body] {
                TClavoraForm* form = ClavoraMainWindow();
                EXPECT_NE(form, nullptr);
                if (form) {
                    form->activateWindow();
                    EXPECT_TRUE(QTest::qWaitForWindowActive(form));
                    body(*form);
                }
                return 0;
            };
        });
        setDialogHost(nullptr);
        setDebugMessageSink(nullptr);
        EXPECT_EQ(code, 0);
    }
    // The program on the client in the data folder.
    void runProgram(const std::function<void(TClavoraForm&)>& body) { runProgram({"datapath=" + base}, body); }

    // As runProgram, but body runs inside the application's own message loop, where closing the last visible
    // window ends the application as it does for a user. Answers whether the application was still running when
    // body was done (the test ends it then).
    bool runProgramInItsLoop(std::vector<std::string> switches, const std::function<void(TClavoraForm&)>& body)
    {
        bool running = false;
        bool bodyDone = false;
        switches.push_back("multistart");
        PgmParams() = TPgmParams(switches);
        const int code = RunClavora(PgmParams(), [&](TMainProgramHooks& hooks) {
            hooks.createMainWindow = [this, make = hooks.createMainWindow] {
                make();
                setDialogHost(&dialogs);
                // The program's plain box would wait offscreen for a click that never comes: the test fails instead.
                setDebugMessageSink([](const std::string& text) { ADD_FAILURE() << "plain message box: " << text; });
            };
            hooks.runMessageLoop = [&] {
                QTimer::singleShot(0, qApp, [&] {
                    if (TClavoraForm* form = ClavoraMainWindow()) {
                        form->activateWindow();
                        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
                        body(*form);
                    }
                    bodyDone = true;
                    // A quit already asked for is a posted event, or has stopped every loop started after it.
                    QCoreApplication::sendPostedEvents();
                    QEventLoop probe;
                    QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
                    running = probe.exec() == 1;
                    QCoreApplication::exit(0);
                });
                return QApplication::exec();
            };
        });
        setDialogHost(nullptr);
        setDebugMessageSink(nullptr);
        // The loop's end announced the application's quit, which stops every later modal frame at once; the next
        // test in this process starts a new program.
        setApplicationTerminating(false);
        EXPECT_TRUE(bodyDone);
        EXPECT_EQ(code, 0);
        return running;
    }

    static void menu(TClavoraForm& form, const char* item)
    {
        QAction* action = form.menus()->item(item);
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }
    static void key(TClavoraForm& form, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
        QTest::keyClick(target, k, modifiers);
    }
    // Without a name and password: the login of a client without users.
    static void logIn(TClavoraForm& form, const std::string& name = {}, const std::string& password = {})
    {
        TFrameLogin& login = *LoginFrameOf(form);
        login.LoginNameCombo->setEditText(QString::fromStdString(name));
        login.LoginPWEd->setText(QString::fromStdString(password));
        login.LoginOkBtn->click();
    }
    // Runs step once the modal window of that class is up (polled from the loop it runs).
    template <class Window> static void whenShown(const std::function<void(Window&)>& step)
    {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
            if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget())) {
                poll->stop();
                poll->deleteLater();
                step(*window);
            }
        });
        poll->start(5);
    }

    // The texts of the message boxes of that kind shown so far.
    std::vector<std::string> texts(TMsgDlgType kind) const
    {
        std::vector<std::string> out;
        for (const TDialogRequest& r : dialogs.requests())
            if (r.kind == kind)
                out.push_back(r.text);
        return out;
    }
    std::vector<std::string> errors() const { return texts(TMsgDlgType::Error); }

    TScriptedDialogHost dialogs;
    std::vector<int> endCodes;
};
