/*
 * Builds the main window's menu bar and keeps its entries in step with the state of the program.
 * Entries are created once, while the object is constructed, and filed under their names, so that
 * later code finds an entry by name instead of by pointer. When a menu with changing entries is
 * about to open, the command object returns a list of states, which is written onto the named
 * actions before the user sees them. A chosen entry runs a command of that same object, or a
 * function here or in the host where the window itself is concerned. Keys arriving at the window
 * take the same way to the command object.
 */
#include "shell/ui/MainMenus.h"

#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StatusMsgList.h"
#include "shell/DBAdminCommand.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/MenuAccelerators.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/WindowFrameUnit.h"
#include "shell/ui/WindowPlacement.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QWindow>

namespace
{

// The default for m_askScreenshotFile. An empty result means that the user gave up, and the caller
// then saves nothing.
std::string askScreenshotFile(QWidget* parent, const std::string& title)
{
    QFileDialog dialog(parent, QString::fromStdString(title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets this one, so "plan" comes back as "plan.jpg".
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    dialog.setNameFilter(QStringLiteral("JPEG (*.jpg)"));
    dialog.selectFile(QStringLiteral("Screenshot Clavora"));
    // The test for an empty selection guards constFirst() below, which must not be called on an
    // empty list.
    if (ShowModalTracked(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst().toStdString();
}

} // namespace

// The window is the QObject parent and so deletes this object with itself. Clicks reach the host
// long after construction, so the host has to live as long as the menus do.
TMainMenus::TMainMenus(QMainWindow* form, IMainMenuHost& host)
    : QObject(form), m_form(form), m_host(host), m_commands(host), m_askScreenshotFile(askScreenshotFile)
{
    // Without a form the bar is still built and its entries can be found by name, but it has no
    // parent and is attached to no window.
    m_menuBar = new QMenuBar(form);
    m_menuBar->setObjectName(QStringLiteral("MainMenu"));
    build();
    // Comes after build(), so that the bar handed over already has its menus and entries.
    KeepMenuAccelerators(m_menuBar);
    if (form)
        form->setMenuBar(m_menuBar);
}

TMainMenus::~TMainMenus() = default;

// A null parent puts the menu on the bar itself, any other parent makes it a submenu. Captions are
// UTF-8 literals, hence fromUtf8 for the umlauts.
QMenu* TMainMenus::addMenu(QMenu* parent, const std::string& name, const char* caption)
{
    QMenu* menu = parent ? parent->addMenu(QString::fromUtf8(caption)) : m_menuBar->addMenu(QString::fromUtf8(caption));
    menu->setObjectName(QString::fromStdString(name));
    menu->menuAction()->setObjectName(QString::fromStdString(name));
    // A menu is filed by its action, just like a plain entry. A state list can therefore disable,
    // hide or rename a whole submenu such as "Import1" by its name.
    m_items[name] = menu->menuAction();
    return menu;
}

// Returns the action so that the caller can go on to make it checkable, disabled or hidden. Names
// must be unique over all menus: a second entry of the same name would take the first one's place
// in m_items, and the first could no longer be found.
QAction* TMainMenus::addItem(QMenu* menu, const std::string& name, const char* caption, std::function<void()> handler,
                             const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromStdString(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // The lambda takes no argument and so drops the checked flag that triggered() carries. With
    // this object as context the connection ends when the object goes. An empty handler is not
    // connected, because calling it would throw.
    if (handler)
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    m_items[name] = action;
    return action;
}

// Gives null for a name that was never filed, so callers test the result before using it.
QAction* TMainMenus::item(const std::string& name) const
{
    const auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : it->second.data();
}

// Meant to run once, from the constructor: a second run would add each menu again. The order of
// the calls is the order on the screen.
void TMainMenus::build()
{
    // The lambdas below capture c by reference. That holds after build() has returned, because c
    // is bound to the member m_commands and not to a local object.
    TMainCommands& c = m_commands;
    auto cmd = [&c](void (TMainCommands::*handler)()) { return [&c, handler] { (c.*handler)(); }; };
    // The counterpart of cmd for entries handled by this class rather than by the command object.
    auto own = [this](void (TMainMenus::*handler)()) { return [this, handler] { (this->*handler)(); }; };

    QMenu* file = addMenu(nullptr, "File1", "Datei");
    // aboutToShow comes before the menu is drawn, so the fresh states are in place when it
    // appears. A shortcut does not open the menu and so does not cause this refresh.
    connect(file, &QMenu::aboutToShow, this, [this] { File1Click(); });
    addItem(file, "SelDBFile1", "Datenbank auswählen ...", cmd(&TMainCommands::SelDBFile1Click));
    addItem(file, "Sandbox1", "Sandkasten ...", cmd(&TMainCommands::Sandbox1Click));
    QMenu* import = addMenu(file, "Import1", "Importieren ...");
    addItem(import, "ImportPlan1", "Excel-Schließplan importieren ...", cmd(&TMainCommands::ImportPlan1Click));
    addItem(import, "ImportKWD1", "KWD-Datei importieren ...", cmd(&TMainCommands::ImportKWD1Click));
    addItem(import, "ImportXML1", "XML-Datei importieren ...", cmd(&TMainCommands::ImportXML1Click));
    addItem(import, "ImportKeys1", "Schlüssel importieren ...", cmd(&TMainCommands::ImportKeys1Click));
    addItem(import, "ImportPersons1", "Personen importieren ...", cmd(&TMainCommands::ImportPersons1Click));
    addItem(import, "ImportDoors1", "Türen importieren ...", cmd(&TMainCommands::ImportDoors1Click));
    addItem(import, "ImportTransfer1", "Schlüsselübergabe importieren ...", cmd(&TMainCommands::ImportTransfer1Click));
    addItem(import, "ImportNew1", "Individueller Import ...", cmd(&TMainCommands::ImportNew1Click));
    addItem(import, "ImportInventoryTaking1", "Inventur-Zahlen importieren ...",
            cmd(&TMainCommands::ImportInventoryTaking1Click));
    addItem(import, "ImportShowBooking1", "Änderungsprotokolle anzeigen", cmd(&TMainCommands::ImportShowBooking1Click));
    addItem(import, "RandomData1", "Daten automatisiert erzeugen ...", cmd(&TMainCommands::RandomData1Click));
    addItem(import, "SpecialSwapDeptNr1", "Abteilung und Nr. tauschen", cmd(&TMainCommands::SpecialSwapDeptNr1Click));
    QMenu* exportMenu = addMenu(file, "Export1", "Exportieren ...");
    addItem(exportMenu, "DBExport1", "Datenbank exportieren ...", cmd(&TMainCommands::DBExport1Click));
    addItem(exportMenu, "ExportDoors1", "Türen exportieren ...", cmd(&TMainCommands::ExportDoors1Click));
    addItem(exportMenu, "ExportKeys1", "Schlüssel exportieren ...", cmd(&TMainCommands::ExportKeys1Click));
    addItem(exportMenu, "ExportPersons1", "Personen exportieren ...", cmd(&TMainCommands::ExportPersons1Click));
    addItem(exportMenu, "ExportKeysAndHoldersExcel", "Schlüssel und Besitzer exportieren ...",
            cmd(&TMainCommands::ExportKeysAndHoldersExcelClick));
    addItem(exportMenu, "Relations1", "Beziehungen ...", cmd(&TMainCommands::Relations1Click));
    addItem(exportMenu, "ExportInventoryTemplate1", "Inventur-Vorlage exportieren ...",
            cmd(&TMainCommands::ExportInventoryTemplate1Click));
    addItem(file, "Print1", "Drucken ...", cmd(&TMainCommands::Print1Click), QKeySequence(Qt::CTRL | Qt::Key_P));
    addItem(file, "InstallPgmMenu", "Programm installieren ...", cmd(&TMainCommands::InstallPgmMenuClick));
    addItem(file, "Logout1", "Logout", cmd(&TMainCommands::Logout1Click), QKeySequence(Qt::Key_F10));
    addItem(file, "FileClosePgm", "Programm beenden", cmd(&TMainCommands::FileClosePgmClick));

    QMenu* edit = addMenu(nullptr, "Edit1", "Bearbeiten");
    connect(edit, &QMenu::aboutToShow, this, [this] { Edit1Click(); });
    addItem(edit, "New1", "Neu", cmd(&TMainCommands::New1Click), QKeySequence(Qt::CTRL | Qt::Key_N));
    addItem(edit, "NewBunch1", "Neues Schlüsselbund", cmd(&TMainCommands::NewBunch1Click));
    addItem(edit, "Ed1", "Ändern", cmd(&TMainCommands::Ed1Click), QKeySequence(Qt::CTRL | Qt::Key_E));
    addItem(edit, "Dup1", "Duplizieren", cmd(&TMainCommands::Dup1Click), QKeySequence(Qt::CTRL | Qt::Key_D));
    addItem(edit, "Save1", "Speichern", cmd(&TMainCommands::Save1Click), QKeySequence(Qt::CTRL | Qt::Key_S));
    // Separators do not pass through addItem. This one is named and filed by hand so that a state
    // list can reach it together with the entries below it.
    QAction* separator = edit->addSeparator();
    separator->setObjectName(QStringLiteral("N_SpecialRecord"));
    m_items["N_SpecialRecord"] = separator;
    // Disabled from the start; a state list with enabled set switches it on.
    addItem(edit, "defectCyl1", "Zylinder ausmustern ...", cmd(&TMainCommands::defectCyl1Click))->setEnabled(false);
    addItem(edit, "LinkToExtraDB1", "Verknüpfung zu anderer Datenbank ...", cmd(&TMainCommands::LinkToExtraDB1Click))
        ->setEnabled(false);
    edit->addSeparator();
    addItem(edit, "Seek1", "erweiterte Suche ...", cmd(&TMainCommands::Seek1Click), QKeySequence(Qt::CTRL | Qt::Key_F));
    addItem(edit, "Mem1", "Datensatz merken (zum Warenkorb)", cmd(&TMainCommands::Mem1Click),
            QKeySequence(Qt::CTRL | Qt::Key_M));
    addItem(edit, "AddLinkedFile1", "Mit Datei verknüpfen ...", cmd(&TMainCommands::AddLinkedFile1Click));
    addItem(edit, "ShowLinkedFiles1", "Verknüpfte Dateien anzeigen ...", cmd(&TMainCommands::ShowLinkedFiles1Click));
    edit->addSeparator();
    addItem(edit, "Users1", "Benutzer ...", cmd(&TMainCommands::Users1Click));
    addItem(edit, "Keysystems1", "Schließanlagen ...", cmd(&TMainCommands::Keysystems1Click));
    addItem(edit, "EditCylinders1", "Schließzylinder ...", cmd(&TMainCommands::EditCylinders1Click));
    addItem(edit, "EditCabinets1", "Schlüsselschränke ...", cmd(&TMainCommands::EditCabinets1Click));
    addItem(edit, "SpecialFunctions1", "Spezialfunktionen ...", cmd(&TMainCommands::SpecialFunctions1Click));
    addItem(edit, "MassRename1", "Massenumbenennung ...", cmd(&TMainCommands::MassRename1Click));
    // The field operations stay out of sight: reached only by those who trigger the entry itself.
    addItem(edit, "DBAdmin1", "Datenbank-Editor ...", [] { DBAdmin1Command(); })->setVisible(false);
    addItem(edit, "Settings1", "Einstellungen ...", cmd(&TMainCommands::Settings1Click));
    addItem(edit, "SettingsPrintTemplates1", "Druckvorlagen bearbeiten ...",
            cmd(&TMainCommands::SettingsPrintTemplates1Click));

    QMenu* view = addMenu(nullptr, "View1", "Ansicht");
    connect(view, &QMenu::aboutToShow, this, [this] { View1Click(); });
    addItem(view, "Refresh1", "Aktualisieren (Netzwerk)", cmd(&TMainCommands::Refresh1Click), QKeySequence(Qt::Key_F5));
    addItem(view, "ShowMem1", "Gemerkte Datensätze / Warenkorb", cmd(&TMainCommands::ShowMem1Click),
            QKeySequence(Qt::Key_F9))
        ->setCheckable(true);
    view->addSeparator();
    // The third value is the page number given to ToggleViewTabCommand. The rows follow the menu
    // order, not the page order: "Schließzylinder" comes second but is page 3, "Türen" comes
    // fourth and is page 2.
    const std::tuple<const char*, const char*, int> viewPages[] = {
        {"ViewBuildings1", "Gebäude", 1},
        {"ViewCylinders1", "Schließzylinder", 3},
        {"ViewGroups1", "Schließgruppen", 4},
        {"ViewDoors1", "Türen", 2},
        {"ViewCabinets1", "Schlüsselschränke", 6},
        {"ViewTransfer1", "Übergabe", 8},
        {"ViewLimits1", "Fristen", 9},
        {"ViewHistory1", "Protokoll", 10},
        {"ViewUsers1", "Benutzer", 11},
    };
    // page = page copies the number into the lambda, so each entry keeps its own page after the
    // loop. C++17 does not allow a structured binding to be captured by its plain name.
    for (const auto& [name, caption, page] : viewPages)
        addItem(view, name, caption, [&c, page = page] { c.ToggleViewTabCommand(page); })->setCheckable(true);

    QMenu* sort = addMenu(nullptr, "Sort1", "Sortierung");
    connect(sort, &QMenu::aboutToShow, this, [this] { Sort1Click(); });
    // Within a group, checking one action unchecks the others, so at most one sort mode is marked.
    auto* modeGroup = new QActionGroup(this);
    for (auto [name, caption, handler] : {std::tuple{"SortName1", "nach Bezeichnung", &TMainCommands::SortName1Click},
                                          std::tuple{"SortLock1", "nach Schließung", &TMainCommands::SortLock1Click},
                                          std::tuple{"SortPos1", "nach Position", &TMainCommands::SortPos1Click}}) {
        QAction* action = addItem(sort, name, caption, cmd(handler));
        action->setCheckable(true);
        modeGroup->addAction(action);
    }
    // Choosing a checked mode again turns it off, so the group must allow no checked item.
    modeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    sort->addSeparator();
    // A group of its own, so that the digit order is marked independently of the sort mode: "nach
    // Position" and "nach Zahlenwert" can both be checked.
    auto* digitGroup = new QActionGroup(this);
    for (auto [name, caption, handler] :
         {std::tuple{"SortNotAdjust1", "nach Ziffernfolge  1, 10, 11, 2, 3", &TMainCommands::SortNotAdjust1Click},
          std::tuple{"SortAdjust1", "nach Zahlenwert   1, 2, 3, 10, 11", &TMainCommands::SortAdjust1Click}}) {
        QAction* action = addItem(sort, name, caption, cmd(handler));
        action->setCheckable(true);
        digitGroup->addAction(action);
    }
    // As with the modes, both digit entries may be unchecked at the same time.
    digitGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

    QMenu* extra = addMenu(nullptr, "ExtraFenster1", "Extrafenster");
    connect(extra, &QMenu::aboutToShow, this, [this] { ExtraFenster1Click(); });
    addItem(extra, "Barcode1", "Suche mittels Barcode ...", cmd(&TMainCommands::Barcode1Click),
            QKeySequence(Qt::Key_F4));
    addItem(extra, "KeyBox1", "Bestandsliste ...", cmd(&TMainCommands::KeyBox1Click), QKeySequence(Qt::Key_F6));
    // The same command as in the export menu, under a second name because names in m_items must be
    // unique.
    addItem(extra, "ExportKeysAndHoldersExcel2", "Schlüssel und Besitzer ...",
            cmd(&TMainCommands::ExportKeysAndHoldersExcelClick));
    addItem(extra, "Plan1", "Schließplan ...", cmd(&TMainCommands::Plan1Click), QKeySequence(Qt::Key_F7));
    addItem(extra, "Floorplan1", "Grundriss ...", cmd(&TMainCommands::Floorplan1Click), QKeySequence(Qt::Key_F8));
    addItem(extra, "Relations2", "Beziehungen ...", cmd(&TMainCommands::Relations1Click));
    addItem(extra, "ChangeLog1", "Detailliertes Bearbeitungsprotokoll ...", cmd(&TMainCommands::ChangeLog1Click));
    // F9 belongs to the item of "Ansicht"; this one only shows the key (two items with one shortcut would
    // both be dead).
    addItem(extra, "ShowMem2", "Gemerkte Datensätze / Warenkorb ...\tF9", cmd(&TMainCommands::ShowMem1Click))
        ->setCheckable(true);

    QMenu* window = addMenu(nullptr, "Window1", "Fenster");
    addItem(window, "SmallWinSize1", "Fenster verkleinern", own(&TMainMenus::SmallWinSize1Click));
    addItem(window, "OptWinSize1", "Optimale Größe", own(&TMainMenus::OptWinSize1Click));
    addItem(window, "WinForeground1", "Fenster immer im Vordergrund", own(&TMainMenus::WinForeground1Click))
        ->setCheckable(true);
    addItem(window, "Screenshot1", "Screenshot speichern unter ...", own(&TMainMenus::Screenshot1Click));

    // Stays empty here; the pointer is kept so that the languages can be added to the menu later.
    m_languageMenu = addMenu(nullptr, "Language1", "Sprache");

    QMenu* help = addMenu(nullptr, "Help1", "Anleitung");
    addItem(help, "HelpInstructionsOnline1", "Webseite: Anleitung", cmd(&TMainCommands::HelpInstructionsOnline1Click));
    addItem(help, "HomepageInstallTips1", "Webseite: Setup-Hinweise (PDF)",
            cmd(&TMainCommands::HomepageInstallTips1Click));
    // Help goes straight to the host and does not pass through the command object.
    addItem(
        help, "HelpF1", "Hilfe", [this] { m_host.helpF1(); }, QKeySequence(Qt::Key_F1));
    addItem(help, "TransferHelp1", "Hilfe zur Übergabe", cmd(&TMainCommands::TransferHelp1Click));
    addItem(help, "DemoTourStart1", "Demo-Tour starten", cmd(&TMainCommands::DemoTourStart1Click));

    QMenu* info = addMenu(nullptr, "Info1", "Info");
    addItem(info, "Kontakt1", "Info und Kontakt ...", cmd(&TMainCommands::Kontakt1Click), QKeySequence(Qt::Key_F2));
    addItem(info, "DemoTour1", "Demo-Tour ...", cmd(&TMainCommands::DemoTour1Click));
    addItem(info, "HomepageInstallTips2", "Webseite: Setup-Hinweise (PDF)",
            cmd(&TMainCommands::HomepageInstallTips1Click));
    addItem(info, "UpdateHomepage1", "Webseite: Updates", cmd(&TMainCommands::UpdateHomepage1Click));
    addItem(info, "Prices1", "Webseite: Preisliste", cmd(&TMainCommands::Prices1Click));
    addItem(info, "DeadlineCheckToAutostart1", "Fristenprüfung in den Autostart legen",
            cmd(&TMainCommands::DeadlineCheckToAutostart1Click));
    addItem(info, "ErrMsgMenu", "Fehlermeldungen anzeigen ...", own(&TMainMenus::ErrMsgMenuClick))->setVisible(false);
}

// Writes each state onto the action of that name. Names not found are skipped, and actions not in
// the list stay as they are. Enabled and visible are both overwritten, so a state must carry the
// right value for each, also for entries that build() created disabled or hidden.
void TMainMenus::applyMenuState(const std::vector<TMenuItemState>& states)
{
    for (const TMenuItemState& state : states) {
        QAction* action = item(state.name);
        if (!action)
            continue;
        action->setEnabled(state.enabled);
        action->setVisible(state.visible);
        // setChecked() emits toggled() but not triggered(), so setting the mark here does not run
        // the entry's command.
        if (action->isCheckable())
            action->setChecked(state.checked);
        // An empty caption means that the text stays: a state for "Save1" without a caption leaves
        // "Speichern" standing.
        if (!state.caption.empty())
            action->setText(QString::fromStdString(state.caption));
    }
}

void TMainMenus::File1Click()
{
    // Whether install sections are present is known to the host, so the answer is fetched anew at
    // each opening and passed along.
    applyMenuState(m_commands.File1Click(m_host.installSectionsPresent()));
}

void TMainMenus::Edit1Click()
{
    applyMenuState(m_commands.Edit1Click());
}

void TMainMenus::View1Click()
{
    applyMenuState(m_commands.View1Click());
}

void TMainMenus::Sort1Click()
{
    applyMenuState(m_commands.Sort1Click());
}

void TMainMenus::ExtraFenster1Click()
{
    applyMenuState(m_commands.ExtraFenster1Click());
}

// Hands on the Qt key code, while FormKeyPress hands on a character code; the two number ranges
// must not be mixed. The result is the command object's answer, or false without an event.
bool TMainMenus::FormKeyDown(QKeyEvent* event)
{
    return event && m_commands.FormKeyDown(event->key());
}

bool TMainMenus::FormKeyPress(QKeyEvent* event)
{
    if (!event)
        return false;
    // Escape is given as 27 whatever text the event carries. Other keys give the first UTF-16 unit
    // of their text, so "a" becomes 97. Keys without text, such as F5, give 0.
    const int key = event->key() == Qt::Key_Escape ? 27 : event->text().isEmpty() ? 0 : event->text().at(0).unicode();
    // 0 stands for "no character" and is not passed on.
    return key != 0 && m_commands.FormKeyPress(key);
}

void TMainMenus::SmallWinSize1Click()
{
    if (!m_form)
        return;
    // The window leaves the maximized state first. The top left corner below is read after that,
    // so it is the restored window's corner that is kept while the size becomes 795 x 583.
    if (m_form->isMaximized())
        m_form->showNormal();
    PlaceFrameOnWorkArea(m_form, QRect(FrameRectOf(m_form).topLeft(), QSize(795, 583)));
}

void TMainMenus::OptWinSize1Click()
{
    m_host.optimalWindowSize();
}

void TMainMenus::WinForeground1Click()
{
    if (!m_form)
        return;
    // The new state comes from the window's flags, not from the check mark: Qt has already flipped
    // the mark of a checkable action when triggered() arrives.
    const bool on = !m_form->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    // Switching on also ends the maximized state, in which a window that stays on top would cover
    // the others on its screen. Switching off leaves the size alone.
    if (on && m_form->isMaximized())
        m_form->showNormal();
    // Starts from the present flags and changes one bit, so that the window's other flags survive.
    Qt::WindowFlags flags = m_form->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    if (QWindow* window = m_form->windowHandle()) {
        // The window system is told on the window as it stands: setting the widget's flags would destroy the
        // window and make a new one, hidden, so that whatever held on to the old one (its place on the desktop,
        // the focus, a tool driving it) loses it.
        m_form->overrideWindowFlags(flags);
        window->setFlags(flags);
    } else {
        // No native window exists yet, so there is nothing to lose, and the flags take effect when
        // it is created.
        m_form->setWindowFlags(flags);
    }
    // Sets the mark from the flag just applied, so the two also agree when the function was not
    // started by a click on the entry.
    if (QAction* action = item("WinForeground1"))
        action->setChecked(on);
}

void TMainMenus::Screenshot1Click()
{
    // Does nothing while messagePumpDepth() is above 0, so that no screenshot starts from inside a
    // running pump.
    if (messagePumpDepth() > 0 || !m_form)
        return;
    // The picture is taken before the file dialog opens, so the dialog cannot be in it. An image
    // from the host goes first; a null one means that the window is grabbed here.
    QImage shot = m_host.screenshotImage();
    if (shot.isNull()) {
        QWidget* strip = m_host.pageControl();
        if (!strip)
            return;
        // The tab strip's size, taken from 2 pixels left of and 38 above its origin: the menu bar and the
        // frame's edge come with it.
        const QPoint origin = strip->mapTo(m_form.data(), QPoint(-2, -38));
        // A strip of 1000 x 600 lying at (2, 38) in the window gives the rectangle from (0, 0)
        // with 1000 x 600.
        shot = m_form->grab(QRect(origin, strip->size())).toImage();
    }
    // JPEG has no alpha channel, so the picture is reduced to plain 24-bit colour before it is
    // saved.
    shot = shot.convertToFormat(QImage::Format_RGB888);
    // The dialog's title is the entry's present caption, so it follows any renaming of the entry.
    // The accelerator mark is taken out, since a title would show it as text.
    const QAction* action = item("Screenshot1");
    std::string file =
        m_askScreenshotFile(m_form, action ? CaptionWithoutAccelerator(action->text()).toStdString() : std::string());
    if (file.empty())
        return;
    // Needed although the default dialog adds a suffix itself, because m_askScreenshotFile can
    // hold another function. "shot" becomes "shot.jpg"; a name that has a suffix is kept.
    if (QFileInfo(QString::fromStdString(file)).suffix().isEmpty())
        file += ".jpg";
    // Lets waiting events through, such as the repainting where the dialog stood, before the file
    // is written. The picture is already in memory and does not change by it.
    ProcessMessagesCounted();
    // The format is given explicitly, so the suffix does not decide it. A null picture makes
    // save() return false as well and so ends in the same message, with the file name on its
    // second line.
    if (!shot.save(QString::fromStdString(file), "JPG"))
        showError(MainCommandText(6) + "\r" + file);
}

// Shows the status log as text in a frame inside the main window. It needs a TContentForm; with
// another kind of window, or none, the cast gives null and nothing happens.
void TMainMenus::ErrMsgMenuClick()
{
    auto* form = qobject_cast<TContentForm*>(m_form.data());
    if (!form)
        return;
    TWindowFrame* frame = form->NewWindowFrame(true);
    if (!frame)
        return;
    // The size is set before CentreFrame is called further down, so the frame is centred with its
    // final measurements.
    frame->SetSizeWithinParent(800, 600);
    frame->SetCaption("Error Messages", lngEnglish);
    QPlainTextEdit* memo = frame->AddMemo();
    std::vector<std::string> lines;
    // Without a log the list stays empty, and the frame still opens with the closing line alone.
    if (gStatusLog)
        gStatusLog->listToStrings(lines);
    // The closing line tells the reader that the list is complete, also when there were no
    // messages.
    lines.emplace_back("End of list");
    QStringList text;
    for (const std::string& line : lines)
        text << QString::fromStdString(line);
    memo->setPlainText(text.join(QLatin1Char('\n')));
    form->CentreFrame(frame);
    frame->show();
    ProcessMessagesCounted();
    form->update();
}
