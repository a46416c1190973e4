#include "shell/ui/ModalHelpers.h"

#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StatusMsgList.h"
#include "foundation/ui/InputOwner.h"
#include "foundation/ui/WinColor.h"
#include "shell/DesktopServices.h"
#include "shell/WinHelpers.h"
#include "shell/ui/FocusHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#ifdef CLAVORA_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr const char* kFileNameProperty = "clavoraFileName";
constexpr const char* kLinkKindProperty = "clavoraLinkKind";

QPointer<QDialog> gTrackedModal;
TFileDialogMemory gExportMemory;
TFileDialogMemory gPdfMemory;

// The file manager's own "show this file" (org.freedesktop.FileManager1.ShowItems) on the session bus. Without a
// session bus address nothing is tried, so that no bus is started for this.
bool showItemInFileManager(const QString& file)
{
#ifdef CLAVORA_HAVE_QTDBUS
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    return bus.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage;
#else
    (void)file;
    return false;
#endif
}

void setDialogFileName(QFileDialog* dialog, const std::string& name)
{
    dialog->setProperty(kFileNameProperty, QString::fromStdString(name));
    dialog->selectFile(QString::fromStdString(name));
}

void followFileType(QFileDialog* dialog, const QString& filter)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\(\\*\\.(\\w+)")).match(filter);
    if (match.hasMatch())
        dialog->setDefaultSuffix(match.captured(1));
}

// The file type chosen decides the extension a name typed without one gets: "Text/CSV (*.csv)" writes a .csv.
// A name counts as without one unless it ends in an extension the dialog keeps: the toolkit would take the last
// dot of "Personen 14.12.2026" for one and write the file without.
class TSaveDialog : public QFileDialog
{
public:
    TSaveDialog(std::vector<std::string> kept, TFileDialogMemory& memory) : m_kept(std::move(kept)), m_memory(memory) {}
    ~TSaveDialog() override { RememberFileDialog(this, m_memory); }
    TSaveDialog(const TSaveDialog&) = delete;
    TSaveDialog& operator=(const TSaveDialog&) = delete;

    void accept() override
    {
        followFileType(this, selectedNameFilter());
        if (const QStringList files = selectedFiles(); files.size() == 1 && !QFileInfo(files.constFirst()).isDir()) {
            const std::string chosen = files.constFirst().toStdString();
            const std::string extension = "." + defaultSuffix().toStdString();
            const std::string file = savedFileName(chosen, m_kept, extension);
            if (file != chosen) {
                selectFile(QString::fromStdString(file));
                // The toolkit leaves the name field as typed while it has the focus, as it has when the user
                // presses Return there: the field's own text gets the extension, added or in place of another
                // kind's, which may shorten the name.
                if (auto* name = qobject_cast<QLineEdit*>(focusWidget()); name && selectedFiles() == files)
                    name->setText(QString::fromStdString(savedFileName(name->text().toStdString(), m_kept, extension)));
            }
        }
        QFileDialog::accept();
    }

private:
    std::vector<std::string> m_kept;
    TFileDialogMemory& m_memory;
};

// The user's documents folder (the home folder when there is none), not the program's working folder.
QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

std::unique_ptr<QFileDialog> makeSaveDialog(TFileDialogMemory& memory, const std::string& title,
                                            const QStringList& filters, const QString& suffix,
                                            std::vector<std::string> kept)
{
    auto dialog = std::make_unique<TSaveDialog>(std::move(kept), memory);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setWindowTitle(QString::fromStdString(title));
    dialog->setNameFilters(filters);
    dialog->setDefaultSuffix(suffix);
    dialog->setDirectory(documentsFolder());
    RecallFileDialog(dialog.get(), memory);
    followFileType(dialog.get(), dialog->selectedNameFilter());
    TSaveDialog* raw = dialog.get();
    QObject::connect(raw, &QFileDialog::filterSelected, raw,
                     [raw](const QString& filter) { followFileType(raw, filter); });
    QObject::connect(raw, &QFileDialog::fileSelected, raw,
                     [raw](const QString& file) { raw->setProperty(kFileNameProperty, QFileInfo(file).fileName()); });
    return dialog;
}

} // namespace

void WidenToTitle(QWidget* window)
{
    if (!window || window->minimumWidth() == window->maximumWidth())
        return;
    // The window manager draws the caption in a bold face beside the icon and three buttons; a narrower window
    // elides the caption in its middle ("available stoc... ventory count").
    QFont font = QApplication::font();
    font.setBold(true);
    const int needed = QFontMetrics(font).horizontalAdvance(window->windowTitle()) + 140;
    if (window->width() < needed)
        window->resize(std::min(needed, window->maximumWidth()), window->height());
}

int ShowModalTracked(QDialog* form)
{
    if (!form)
        return 0;
    WidenToTitle(form);
    const TActivationReturn giveBack(form);
    // A dialog made without a parent (a file dialog) stands in front of the window that asks for it for this run:
    // on its own a window kept on top, or the window that raised it, would cover it.
    QWidget* asking = form->parentWidget() ? nullptr : askingWindow(nullptr);
    const bool borrowed = asking && asking != form && asking->isVisible();
    if (borrowed)
        form->setParent(asking, form->windowFlags());
    const QPointer<QDialog> guard(form);
    gTrackedModal = form;
    int result = 0;
    {
        const TInputFront front(TFrontKind::Box, form);
        result = form->exec();
    }
    gTrackedModal = nullptr;
    // A name typed in full and taken with Return leaves the name field's completion list up on its own: it would
    // keep the keyboard (and, without a window manager, the focus) from the window the dialog returns to.
    if (guard)
        if (auto* fileDialog = qobject_cast<QFileDialog*>(form))
            for (QCompleter* completer : fileDialog->findChildren<QCompleter*>())
                if (QAbstractItemView* list = completer->popup(); list && list->isVisible())
                    list->hide();
    if (borrowed && guard)
        form->setParent(nullptr, form->windowFlags());
    return result;
}

QDialog* trackedModalForm()
{
    return gTrackedModal.data();
}

void CloseTrackedModalForm()
{
    QDialog* tracked = gTrackedModal.data();
    if (!tracked)
        return;
    gTrackedModal = nullptr;
    // Close the tracked dialog itself: another window may well carry the same title. Queued, like a posted close,
    // so that the caller finishes before the dialog's loop ends.
    QMetaObject::invokeMethod(tracked, &QDialog::reject, Qt::QueuedConnection);
}

void PresetFileDialog(QFileDialog* dialog, const std::string& fullPath)
{
    if (!dialog || fullPath.empty())
        return;
    const QFileInfo info(QString::fromStdString(fullPath));
    dialog->setDirectory(info.absolutePath());
    setDialogFileName(dialog, info.fileName().toStdString());
}

std::string dialogFileName(const QFileDialog* dialog)
{
    return dialog ? dialog->property(kFileNameProperty).toString().toStdString() : std::string();
}

std::unique_ptr<QFileDialog> ExportSaveDialog(const std::string& fileName)
{
    const bool firstUse = !gExportMemory.used;
    std::unique_ptr<QFileDialog> dialog =
        makeSaveDialog(gExportMemory, lngTranslated("Export as Excel or CSV file", lngEnglish),
                       {QStringLiteral("Excel (*.xlsx)"), QStringLiteral("Text/CSV (*.csv)")}, QStringLiteral("xlsx"),
                       {".xlsx", ".csv"});
    setDialogFileName(dialog.get(), exportDialogFileName(fileName, gExportMemory.fileName.toStdString(), firstUse,
                                                         "." + dialog->defaultSuffix().toStdString()));
    return dialog;
}

std::unique_ptr<QFileDialog> DocumentSaveDialog(const std::string& fileName)
{
    const bool firstUse = !gPdfMemory.used;
    // The document's kind, named by its file, gives the title, the only filter and the extension: a Word document is
    // offered as Word, never under a PDF's name.
    const TSaveKind& kind = saveKindOf(fileName);
    const std::string extension(kind.extension);
    std::unique_ptr<QFileDialog> dialog =
        makeSaveDialog(gPdfMemory, lngTranslated(std::string(kind.title)), {QString::fromUtf8(kind.filter)},
                       QString::fromStdString(extension.substr(1)), {extension});
    setDialogFileName(dialog.get(), documentDialogFileName(fileName, gPdfMemory.fileName.toStdString(), firstUse,
                                                           lngTranslated("Dokument"), extension));
    return dialog;
}

TFileDialogMemory& exportDialogMemory()
{
    return gExportMemory;
}

TFileDialogMemory& pdfDialogMemory()
{
    return gPdfMemory;
}

void RecallFileDialog(QFileDialog* dialog, const TFileDialogMemory& memory)
{
    if (!dialog || !memory.used)
        return;
    (void)dialog->restoreState(memory.layout);
    dialog->setDirectory(memory.folder);
    if (!memory.nameFilter.isEmpty())
        dialog->selectNameFilter(memory.nameFilter);
}

void RememberFileDialog(const QFileDialog* dialog, TFileDialogMemory& memory)
{
    if (!dialog)
        return;
    memory.used = true;
    memory.layout = dialog->saveState();
    memory.folder = dialog->directory().absolutePath();
    memory.nameFilter = dialog->selectedNameFilter();
    memory.fileName = dialog->property(kFileNameProperty).toString();
}

TAWinObj& aWinObj()
{
    static TAWinObj instance;
    return instance;
}

void TAWinObj::attachLinkHandler(QLabel* label)
{
    if (!label)
        return;
    label->setProperty(kLinkKindProperty, QStringLiteral("link"));
    label->installEventFilter(this);
}

void TAWinObj::attachFolderHandler(QLabel* label)
{
    if (!label)
        return;
    label->setProperty(kLinkKindProperty, QStringLiteral("folder"));
    label->installEventFilter(this);
}

void TAWinObj::linkClick(QObject* sender)
{
    if (auto* label = qobject_cast<QLabel*>(sender))
        OpenLinkWithFeedback(label, label->toolTip().toStdString());
}

void TAWinObj::folderClick(QObject* sender)
{
    if (auto* label = qobject_cast<QLabel*>(sender))
        ExploreFolder(label->toolTip().toStdString());
}

bool TAWinObj::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QString kind = watched->property(kLinkKindProperty).toString();
        if (kind == QLatin1String("link"))
            linkClick(watched);
        else if (kind == QLatin1String("folder"))
            folderClick(watched);
    }
    return false;
}

void MakeLinkLabel(QLabel* label, const std::string& address)
{
    if (!label)
        return;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, winColorToQColor(kLinkColour));
    label->setPalette(p);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(QString::fromStdString(address));
    aWinObj().attachLinkHandler(label);
}

void OpenLinkWithFeedback(QWidget* control, const std::string& address)
{
    if (address.empty())
        return;
    TDesktopServices& desktop = desktopServices();
    auto open = [&] {
        if (desktop.openAddress)
            desktop.openAddress(address);
    };
    auto wait = [&] {
        if (desktop.sleep)
            desktop.sleep(200);
    };
    if (!control) {
        open();
        return;
    }
    QPointer<QWidget> guard(control);
    control->setEnabled(false);
    ProcessMessagesCounted();
    open();
    ProcessMessagesCounted();
    wait();
    ProcessMessagesCounted();
    wait();
    ProcessMessagesCounted();
    if (guard) // the pump may have closed its window
        guard->setEnabled(true);
}

bool OpenWithDesktop(const QUrl& url, const std::string& shown)
{
    if (QDesktopServices::openUrl(url))
        return true;
    // Without a program registered for it (no "xdg-open" on the machine) nothing would open and nobody would know.
    logStatus(3, Status::Error, "Clavora.OpenWithDesktop()", "no program opens it", shown);
    std::string text = lngTranslated("Auf diesem Rechner ist kein Programm eingerichtet, das \"%1\" öffnen kann.");
    lngReplacePlaceholder(text, "%1", shown);
    (void)showError(text);
    return false;
}

void installQtDesktopServices()
{
    TDesktopServices& desktop = desktopServices();
    desktop.openAddress = [](const std::string& address) {
        const QString text = QString::fromStdString(address);
        const QUrl url = QFileInfo::exists(text) ? QUrl::fromLocalFile(text) : QUrl::fromUserInput(text);
        return OpenWithDesktop(url, address);
    };
    desktop.exploreFolder = [](const std::string& folder) {
        return OpenWithDesktop(QUrl::fromLocalFile(QString::fromStdString(folder)), folder);
    };
    // The file manager selects the file where it offers that over D-Bus; otherwise its folder is opened.
    desktop.exploreSelectFile = [](const std::string& file) {
        const QString path = QString::fromStdString(file);
        if (showItemInFileManager(path))
            return true;
        const QString folder = QFileInfo(path).absolutePath();
        return OpenWithDesktop(QUrl::fromLocalFile(folder), folder.toStdString());
    };
}
