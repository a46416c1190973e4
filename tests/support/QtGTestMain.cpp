// Shared main of every widget test: a QApplication on the offscreen platform, so the tests run without a display
// (test discovery starts the binary without the test environment, hence the setenv here).
#include "TestSupport.h"

#include "foundation/HeldLocks.h"
#include "foundation/ui/FieldRules.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

// Every modal window the widgets open passes the check, the message boxes and the program's own forms alike.
class TModalWindowWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->isModal())
                checkModalBoxMayOpen(boxText(*widget));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static std::string boxText(const QWidget& widget)
    {
        if (const auto* box = qobject_cast<const QMessageBox*>(&widget))
            return box->text().toStdString();
        if (const auto* input = qobject_cast<const QInputDialog*>(&widget))
            return input->labelText().toStdString();
        return std::string(widget.metaObject()->className()) + " \"" + widget.windowTitle().toStdString() + "\"";
    }
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt takes the folder of its own settings (the file dialogs keep theirs in "QtProject.conf") from the environment
    // at their first use and keeps it: a test's temporary HOME, removed when that test ends and made again by the next
    // dialog closed. The run's own folder holds them instead, removed after the last window.
    const testsupport::TempDir qtSettings;
    int result = 0;
    {
        QApplication app(argc, argv);
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(qtSettings.path().string()));
        ::testing::InitGoogleTest(&argc, argv);
        testsupport::installModalBoxCheck();
        TModalWindowWatch watch;
        app.installEventFilter(&watch);
        // The widgets follow the program's rules for Tab and the wheel, as in the program.
        installFieldRules();
        result = RUN_ALL_TESTS();
    }
    return result;
}
