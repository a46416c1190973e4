// Program entry: reads the command line and the program record, then shows the main window.
#include "foundation/ErrorUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

namespace {

void showPlainMessage(const std::string& text)
{
    QMessageBox::information(nullptr, QString::fromStdString(gPgmSet.title), QString::fromStdString(text));
}

// Until the data store's start-up takes this over, the program names itself here.
void fillProgramIdentity(TPgmSet& record)
{
    if (record.title.empty())
        record.title = "Clavora";
    if (record.version.empty())
        record.version = "2024-04b";
    if (record.registryKey.empty())
        record.registryKey = "\\Software\\Olvar\\Clavora";
}

} // namespace

int main(int argc, char** argv)
{
    // Read before the toolkit removes the arguments it knows from argv.
    (void)PgmParams();
    QApplication app(argc, argv);
    setDebugMessageSink(&showPlainMessage);
    setPlainMessageSink(&showPlainMessage);
    fillProgramIdentity(gPgmSet);

    QMainWindow window;
    window.setWindowTitle(QString::fromStdString(gPgmSet.title));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
