// Program entry: hands the command line to the application and runs it.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Clavora"));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
