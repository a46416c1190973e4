#pragma once
// Modal showing that the logout can close, the shared save dialogs, links and opening folders.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <string>

class QDialog;
class QFileDialog;
class QLabel;
class QUrl;
class QWidget;

// A window that can be resized becomes wide enough to show its whole caption in the title bar.
void WidenToTitle(QWidget* window);
// 0 for no dialog; otherwise the dialog's result, the dialog being tracked while it runs. The dialog is widened
// to its caption first.
int ShowModalTracked(QDialog* form);
QDialog* trackedModalForm();
// Forgets the tracked dialog and closes that dialog object (queued, like a posted close).
void CloseTrackedModalForm();

// Folder and file name of the dialog from a full path.
void PresetFileDialog(QFileDialog* dialog, const std::string& fullPath);
// The import dialogs use the same dialog class here.
inline void PresetFileDialog2(QFileDialog* dialog, const std::string& fullPath)
{
    PresetFileDialog(dialog, fullPath);
}
// The export and document save dialogs, made for one use each; the next one opens where the last was left, with its
// file type and name. The document dialog is that of the kind the file name ends in (PDF when none): its title, its
// only filter and the extension every name chosen in it ends in.
std::unique_ptr<QFileDialog> ExportSaveDialog(const std::string& fileName);
std::unique_ptr<QFileDialog> DocumentSaveDialog(const std::string& fileName);

// What a file dialog hands on to the next one of its kind. The program makes its file dialogs for one use: a dialog
// kept for the run keeps watching every folder it listed and re-reads a busy one many times a second.
struct TFileDialogMemory {
    bool used = false;
    QByteArray layout; // view, history and side bar
    QString folder;
    QString nameFilter;
    QString fileName; // the name a save dialog proposed last
};
// What the export and the document save dialogs hand on to the next one within the run.
TFileDialogMemory& exportDialogMemory();
TFileDialogMemory& pdfDialogMemory();
// Opens the dialog where the last one was left (nothing before the first use).
void RecallFileDialog(QFileDialog* dialog, const TFileDialogMemory& memory);
void RememberFileDialog(const QFileDialog* dialog, TFileDialogMemory& memory);
// The name the dialog will propose (kept apart from the platform dialog's own state).
std::string dialogFileName(const QFileDialog* dialog);

// The object behind the click handlers of link labels: it opens the label's hint as an address or a folder.
class TAWinObj : public QObject
{
    Q_OBJECT
public:
    void attachLinkHandler(QLabel* label);
    void attachFolderHandler(QLabel* label);
    // Act only for labels.
    void linkClick(QObject* sender);
    void folderClick(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
TAWinObj& aWinObj();

// Blue, hand cursor, the address as hint; a click opens it.
void MakeLinkLabel(QLabel* label, const std::string& address);
// Disables the control while the address is opened, letting the window repaint in between.
void OpenLinkWithFeedback(QWidget* control, const std::string& address);

// Opens the address with the desktop's program for it; where none opens it the user is told and it is logged.
bool OpenWithDesktop(const QUrl& url, const std::string& shown);
// Fills the desktop seam with Qt's desktop services (the program's start does).
void installQtDesktopServices();
