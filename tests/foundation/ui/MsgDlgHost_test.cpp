#include "foundation/ErrorUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/MsgDlgHost.h"
#include "foundation/ui/WaitPanelUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <string>
#include <string_view>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// Runs the action on the modal dialog as soon as it is up (the dialog's own event loop delivers the timer).
void onModal(std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

QAbstractButton* buttonWithText(QWidget* dialog, const QString& text)
{
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QStringList buttonTexts(QWidget* dialog)
{
    QStringList texts;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        texts << b->text();
    texts.sort();
    return texts;
}

class QtDialogs : public testing::Test
{
protected:
    void SetUp() override { installQtDialogs(&m_mainWindow); }
    void TearDown() override
    {
        setDialogHost(nullptr);
        setPlainMessageSink(nullptr);
    }
    QWidget m_mainWindow;
};

} // namespace

TEST_F(QtDialogs, ConfirmationShowsGermanButtonsAndAnswersTheClickedOne)
{
    QString title;
    QStringList texts;
    QString text;
    onModal([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        texts = buttonTexts(box);
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->parentWidget(), &m_mainWindow);
        buttonWithText(box, "Nein")->click();
    });
    EXPECT_EQ(askYesNo("Speichern?\rJetzt"), mrNo);
    EXPECT_EQ(title, "Confirm");
    EXPECT_EQ(text, "Speichern?\nJetzt");
    EXPECT_EQ(texts, (QStringList{"Ja", "Nein"}));
}

// A window kept on top runs its logic with its own boxes: they belong to it, not to the main window it covers; once
// the scope ends the main window has them again.
TEST_F(QtDialogs, ABoxAskedForInsideAnOwnerScopeBelongsToThatWindow)
{
    QWidget onTop;
    std::vector<QWidget*> parents;
    const auto answer = [&parents] {
        onModal([&parents](QWidget* dialog) {
            parents.push_back(dialog->parentWidget());
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
    };
    {
        const TScopedDialogOwner owner(&onTop);
        answer();
        (void)askErrorYesCancel("Trotzdem fortsetzen?");
        answer();
        (void)showError("Der Besitz besteht nicht mehr.");
        answer();
        taskInfo(nullptr, "Ok?");
    }
    answer();
    (void)showError("Fehler");
    EXPECT_EQ(parents, (std::vector<QWidget*>{&onTop, &onTop, &onTop, &m_mainWindow}));
}

// A box without an owner belongs to the window the user works in, a window kept on top included (else it opens behind
// it); when it closes, that window is active again and its control has the keys, however the box was answered.
TEST_F(QtDialogs, ABoxStandsInFrontOfTheAskingWindowAndGivesItTheKeysBack)
{
    m_mainWindow.show();
    QWidget onTop;
    onTop.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* edit = new QLineEdit(&onTop);
    onTop.show();
    onTop.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&onTop));
    edit->setFocus();

    const std::vector<std::pair<const char*, std::function<void()>>> boxes = {
        {"information closed with OK", [] { (void)showInfo("Es wurden 3 Datensätze erzeugt."); }},
        {"question answered by Escape", [] { (void)askYesNo("Zander, Anna wirklich löschen?"); }},
        {"task dialog cancelled", [] { (void)taskDialog3(nullptr, "Frage", "Eins", "", "", true); }},
        {"input box",
         [] {
             std::string value;
             (void)inputDialog("Bemerkung", value, true);
         }},
    };
    for (const auto& [name, ask] : boxes) {
        SCOPED_TRACE(name);
        QWidget* parent = nullptr;
        onModal([&parent](QWidget* dialog) {
            parent = dialog->parentWidget();
            if (QAbstractButton* ok = buttonWithText(dialog, "OK"); ok && !dialog->findChild<QLineEdit*>())
                ok->click();
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        ask();
        EXPECT_EQ(parent, &onTop);
        EXPECT_EQ(QApplication::activeWindow(), &onTop);
        EXPECT_EQ(QApplication::focusWidget(), edit);
    }

    // The main window at work: its box is its own, and it has the keys again afterwards.
    m_mainWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_mainWindow));
    QWidget* parent = nullptr;
    onModal([&parent](QWidget* dialog) {
        parent = dialog->parentWidget();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    (void)askYesCancel("Speichern?");
    EXPECT_EQ(parent, &m_mainWindow);
    EXPECT_EQ(QApplication::activeWindow(), &m_mainWindow);

    // A window that owns its boxes has the keys after them, though it held no activation before: without a window
    // manager a click on its button does not give it one.
    {
        const TScopedDialogOwner owner(&onTop);
        onModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        taskInfo(nullptr, "Nur ausgeliehene Schlüssel können zurückgenommen werden.");
    }
    EXPECT_EQ(QApplication::activeWindow(), &onTop);
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST_F(QtDialogs, EscapeActsAsCancelAndALongCaptionWidensItsButton)
{
    int widened = 0;
    onModal([&](QWidget* dialog) {
        QAbstractButton* cancel = buttonWithText(dialog, "Abbrechen"); // 9 characters: 20 pixels more
        ASSERT_NE(cancel, nullptr);
        widened = cancel->minimumWidth() - cancel->sizeHint().width();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(askOkCancel("Fortfahren?"), mrCancel);
    EXPECT_EQ(widened, 20);

    onModal([](QWidget* dialog) { dialog->close(); }); // the window's close button
    EXPECT_EQ(askYesNo("Fortfahren?"), mrNo);
}

TEST_F(QtDialogs, CustomButtonsAndTaskDialogCancel)
{
    onModal([](QWidget* dialog) { buttonWithText(dialog, "Drittes")->click(); });
    EXPECT_EQ(askCustom3("Wie weiter?", "Erstes", "", "Drittes", true), 3);

    // The task dialog's Cancel is German on a German station, as every other button of the box.
    QMessageBox::Icon icon = QMessageBox::Warning;
    QString title;
    QStringList texts;
    onModal([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        icon = box->icon();
        title = box->windowTitle();
        texts = buttonTexts(box);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(taskDialog3(&m_mainWindow, "Es sind nicht alle Schlüssel markiert.", "Eins", "", "", true), 0);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(title, " Confirm");
    EXPECT_EQ(texts, (QStringList{"Abbrechen", "Eins"}));
}

TEST_F(QtDialogs, InputDialogReturnsTheEditedValue)
{
    onModal([](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("valueLineEdit");
        ASSERT_NE(edit, nullptr);
        EXPECT_FALSE(edit->isReadOnly());
        EXPECT_EQ(edit->text(), "alt");
        EXPECT_GE(dialog->minimumWidth(), 500);
        edit->setText("neu");
        buttonWithText(dialog, "OK")->click();
    });
    std::string value = "alt";
    EXPECT_TRUE(inputDialog("Bemerkung", value, true));
    EXPECT_EQ(value, "neu");

    onModal([](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("valueLineEdit");
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(edit->selectedText(), "/daten/Kunde.cvd");
        EXPECT_EQ(buttonTexts(dialog), QStringList{"OK"});
        buttonWithText(dialog, "OK")->click();
    });
    showCopyableText("Datei", "/daten/Kunde.cvd");

    onModal([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
    value = "alt";
    EXPECT_FALSE(inputDialog("Bemerkung", value, true));
    EXPECT_EQ(value, "alt");
}

TEST_F(QtDialogs, DontShowAgainReportsTheTick)
{
    QString text;
    onModal([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box->checkBox(), nullptr);
        EXPECT_EQ(box->checkBox()->text(), "Diese Meldung nicht mehr anzeigen");
        text = box->text();
        box->checkBox()->setChecked(true);
        buttonWithText(box, "OK")->click();
    });
    EXPECT_TRUE(showInfoWithDontShowAgain("Hinweis"));
    EXPECT_EQ(text, "Hinweis"); // the padding only made room in the original layout
}

TEST_F(QtDialogs, LostErrorGoesToThePlainMessageBox)
{
    QString text;
    QString objectName;
    onModal([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        text = box->text();
        objectName = box->objectName();
        box->button(QMessageBox::Ok)->click();
    });
    (void)addError(nullptr, Status::FileWriteError, "Kunde.cvd");
    EXPECT_EQ(objectName, "plainMessageBox");
    EXPECT_EQ(text, "File write error\nKunde.cvd");
}

// The plain box (a lost error, a program error's number) where nobody answers, as when the system ends the program
// at the end of a wait: no box keeps the program from its end, and the text is logged.
TEST_F(QtDialogs, WhereNobodyAnswersThePlainBoxStaysShutAndItsTextIsLogged)
{
    int boxes = 0;
    QTimer answer; // a box that opens is counted and answered, so that the test goes on
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start();
    std::vector<std::string> logged;
    {
        const TNobodyAnswers nobody([&logged](std::string_view text) { logged.emplace_back(text); });
        showPlainMessage("Err #38a");
    }
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(logged, std::vector<std::string>{"Err #38a"});
}

// A box that opens while a wait panel stands (a document that no program opens, at the end of the printing wait):
// the window shows no teal beside or under the box, in either a question or a notice, and the wait's panel comes back
// once the box is answered, for the work that still runs.
TEST_F(QtDialogs, NoWaitPanelStandsBesideAnOpenBox)
{
    m_mainWindow.resize(600, 400);
    m_mainWindow.show();
    const auto tealPixels = [this] {
        QCoreApplication::processEvents();
        const QImage shot = m_mainWindow.screen()->grabWindow(m_mainWindow.winId()).toImage();
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += shot.pixelColor(x, y) == QColor(0, 128, 128);
        return count;
    };
    for (const bool question : {false, true}) {
        SCOPED_TRACE(question ? "question" : "notice");
        TWaitPanel* panel = showWaitPanel(&m_mainWindow, "Drucken ...");
        ASSERT_NE(panel, nullptr);
        ASSERT_GT(tealPixels(), 0) << "the panel stands";
        int whileOpen = -1;
        onModal([&](QWidget* dialog) {
            whileOpen = tealPixels();
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            box->defaultButton() ? box->defaultButton()->click() : box->buttons().front()->click();
        });
        if (question)
            (void)askYesNo("Weiter?");
        else
            (void)showError("Auf diesem Rechner ist kein Programm eingerichtet, das \"x.pdf\" öffnen kann.");
        EXPECT_EQ(whileOpen, 0);
        EXPECT_TRUE(panel->isVisible()) << "the work goes on under its panel";
        delete panel;
        EXPECT_EQ(tealPixels(), 0);
    }
}

// A path of a megabyte read from a settings file, told in a box: the box shows its beginning and its end around a
// cut, and the other lines whole. Before, the box laid the whole line out before showing, which kept the program busy
// for minutes at its start, deaf to a request to end.
TEST_F(QtDialogs, ABoxCutsALineOfAMegabyteAndKeepsTheOtherLines)
{
    const std::string path = "/daten/" + std::string(1 << 20, 'a') + "/ende";
    QString text;
    onModal([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        text = box->text();
        box->reject();
    });
    (void)showError("Keine Schreibrechte in\r" + path + "\rBitte prüfen.");
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Keine Schreibrechte in"));
    EXPECT_LE(lines[1].size(), 1010);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("/daten/aaa"))) << "where it begins";
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("aaa/ende"))) << "and where it ends";
    EXPECT_TRUE(lines[1].contains(QStringLiteral(" \u2026 ")));
    EXPECT_EQ(lines[2], QStringLiteral("Bitte prüfen."));
}
