/*
 * Edits one print template, either as a Word file reference or as HTML source, together with its
 * name and page margins. LoadTemplate fills the controls from the database or from defaults and
 * keeps a snapshot in Loaded; GatherDefinition reads the controls back into the same record type,
 * and comparing the two tells whether anything changed. Closing takes two steps: CloseQuery checks
 * the input and decides whether to save, and Closed does the saving. Record kind, transfer mode
 * and the preview callback come from the print order behind OrderVar, which therefore has to be
 * set before a template is loaded.
 */
#include "output/ui/HtmlEditorFrame.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/TextChars.h"
#include "foundation/ui/FigureField.h"
#include "foundation/ui/WindowActivation.h"
#include "output/OutputQuittungUnit.h"
#include "output/PrintSettingsUnit.h"
#include "output/TemplateStoreUnit.h"
#include "output/WordDocOLEUnit.h"
#include "output/ui/HtmlSyntaxHighlighter.h"
#include "shell/DesktopServices.h"
#include "shell/FrameGeometry.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"
#include "store/ViewSettings.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTextDocument>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

// Built on first use and kept for the whole run. The numbers are the keys that caption() and the
// constructor use, so a text has to keep its number when others are added.
TLngUnitTexts& editorTexts()
{
    static TLngUnitTexts t("HtmlEditorFrameUnit", {{1, "Bezeichnung:"},
                                                   {2, "Vorlage löschen"},
                                                   {3, "Neue Vorlage"},
                                                   {4, "Vorschau"},
                                                   {5, "Word-Dokument als Vorlage verwenden (.docx/.rtf)"},
                                                   {6, "Vorlage als HTML-Quelltext eingeben"},
                                                   {7, "Seitenränder ..."},
                                                   {8, "Logo ..."},
                                                   {9, "Seitenränder in mm"},
                                                   {10, "Links"},
                                                   {11, "Rechts"},
                                                   {12, "Oben"},
                                                   {13, "Unten"},
                                                   {14, "Word-Datei:"},
                                                   {15, "Datei auswählen ..."},
                                                   {16, "Ordner anzeigen"},
                                                   {17, "Datei verschieben"},
                                                   {18, "Standard-Vorlage speichern unter ..."},
                                                   {19, "Ordner öffnen"},
                                                   {20, "Eigene Vorlage"},
                                                   {21, "Druckvorlage"},
                                                   {22, "Druckvorlage nicht gefunden"}});
    return t;
}

QString caption(int n)
{
    return QString::fromStdString(editorTexts().text(n));
}

// Number 0 or below means no text. The help panels and the file state rely on this to leave a
// label empty without a special case.
std::string numbered(std::int32_t n)
{
    return n > 0 ? lngNumberedText(n) : std::string();
}

QPushButton* editorButton(QWidget* parent, int textNumber, const char* name)
{
    auto* b = new QPushButton(caption(textNumber), parent);
    b->setObjectName(QLatin1String(name));
    // In a dialog Qt would otherwise let Enter in an edit field press one of these buttons.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* marginEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // A margin is a figure of millimetres: the field takes one from 0 to 99, or refuses the keystroke saying so.
    makeFigureField(edit, 2);
    setFigureLimit(edit, {0, 99, {}});
    return edit;
}

constexpr int kWordWidth = 820;
constexpr int kHtmlWidth = 1200;
constexpr int kRowHeight = 28;
constexpr int kPanelsTop = 100;
// The bottom of the row with the mode choice and, on a wide window, the three buttons.
constexpr int kModeRowBottom = 68;

// Replacements for the two file dialogs; while one is empty, chooseFile shows the real dialog for
// that direction.
TTemplateFileChooser gOpenChooser;
TTemplateFileChooser gSaveChooser;

std::string chooseWithDialog(bool save, const std::string& startFile)
{
    // The view and file type of the last use carry over; the template given sets the folder.
    static TFileDialogMemory openMemory;
    // Opening and saving remember their settings separately, so a save does not change how the
    // next open dialog looks.
    static TFileDialogMemory saveMemory;
    TFileDialogMemory& memory = save ? saveMemory : openMemory;
    QFileDialog dialog;
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("Word (*.doc *.docx *.rtf)"));
    }
    // The remembered state is restored first, so that the folder and file set below win over the
    // remembered ones. With "/data/Brief.docx" the dialog opens in "/data" with "Brief.docx"
    // selected; a start text ending in a slash sets the folder and selects no file.
    RecallFileDialog(&dialog, memory);
    const fs::path start(startFile);
    dialog.setDirectory(QString::fromStdString(start.parent_path().string()));
    dialog.selectFile(QString::fromStdString(start.filename().string()));
    const bool chosen = ShowModalTracked(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // The dialog's settings are remembered after a cancel as well.
    RememberFileDialog(&dialog, memory);
    if (!chosen)
        return {};
    return dialog.selectedFiles().constFirst().toStdString();
}

std::string chooseFile(bool save, const std::string& startFile)
{
    const TTemplateFileChooser& chooser = save ? gSaveChooser : gOpenChooser;
    return chooser ? chooser(startFile) : chooseWithDialog(save, startFile);
}

// The message box with its control disabled, and two short pauses for the window to repaint.
void showMessageDisablingControl(QWidget* control, const std::string& text)
{
    // The control stays disabled through the message and the pauses, so clicks that arrive while
    // messages are processed cannot open the box a second time.
    control->setEnabled(false);
    (void)showInfo(text);
    for (int i = 0; i < 2; ++i) {
        desktopServices().sleep(200);
        ProcessMessagesCounted();
    }
    control->setEnabled(true);
}

} // namespace

void setTemplateFileChoosers(TTemplateFileChooser open, TTemplateFileChooser save)
{
    gOpenChooser = std::move(open);
    gSaveChooser = std::move(save);
}

// Builds all controls once; placing them is left to layoutControls. Each widget has the frame or
// one of its panels as parent, so Qt deletes them with the frame. The margins, logo and Word
// panels start hidden.
THtmlEditorFrame::THtmlEditorFrame(QWidget* owner) : TContentFrame(owner)
{
    setObjectName(QStringLiteral("HtmlEditorFrame"));
    Label1 = new QLabel(caption(1), this);
    NameEd = new QLineEdit(this);
    NameEd->setObjectName(QStringLiteral("NameEd"));
    DeleteBtn = editorButton(this, 2, "DeleteBtn");
    NewBtn = editorButton(this, 3, "NewBtn");
    PreviewBtn = editorButton(this, 4, "PreviewBtn");
    WordFileRadio = new QRadioButton(caption(5), this);
    WordFileRadio->setObjectName(QStringLiteral("WordFileRadio"));
    HtmlRadio = new QRadioButton(caption(6), this);
    HtmlRadio->setObjectName(QStringLiteral("HtmlRadio"));
    SystemLabel = new QLabel(this);
    PlaceholdersBtn = new QPushButton(QString::fromStdString(lngTranslated("Placeholders", lngEnglish)), this);
    PlaceholdersBtn->setAutoDefault(false);
    ViewMarginsBtn = editorButton(this, 7, "ViewMarginsBtn");
    LogoBtn = editorButton(this, 8, "LogoBtn");

    MarginsPanel = new QFrame(this);
    MarginsPanel->setFrameShape(QFrame::StyledPanel);
    auto* marginsTitle = new QLabel(caption(9), MarginsPanel);
    marginsTitle->setGeometry(8, 6, 200, 20);
    MarginLeftEd = marginEdit(MarginsPanel, "MarginLeftEd");
    MarginRightEd = marginEdit(MarginsPanel, "MarginRightEd");
    MarginTopEd = marginEdit(MarginsPanel, "MarginTopEd");
    MarginBottomEd = marginEdit(MarginsPanel, "MarginBottomEd");
    int x = 220;
    // Texts 10 to 13 are left, right, top and bottom, so the list of fields below must keep this
    // order. Each label and field pair takes 130 pixels: the first label stands at 220 with its
    // field at 280, the second at 350 with its field at 410.
    int textNumber = 10;
    for (QLineEdit* edit : {MarginLeftEd, MarginRightEd, MarginTopEd, MarginBottomEd}) {
        auto* label = new QLabel(caption(textNumber++), MarginsPanel);
        label->setGeometry(x, 6, 60, 22);
        edit->setGeometry(x + 60, 4, 50, 24);
        x += 130;
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { MarginEdChange(edit); });
    }
    MarginsPanel->hide();

    LogoPanel = new QFrame(this);
    LogoPanel->setFrameShape(QFrame::StyledPanel);
    LogoPanel->hide();
    HtmlInfoPanel = new QFrame(this);

    WordFilePanel = new QFrame(this);
    Label9 = new QLabel(caption(14), WordFilePanel);
    FilenameEd = new QLineEdit(WordFilePanel);
    FilenameEd->setObjectName(QStringLiteral("FilenameEd"));
    FilenameEd->setReadOnly(true);
    SelectWordFileBtn = editorButton(WordFilePanel, 15, "SelectWordFileBtn");
    ShowFolderBtn = editorButton(WordFilePanel, 16, "ShowFolderBtn");
    MoveFileBtn = editorButton(WordFilePanel, 17, "MoveFileBtn");
    SaveDefaultFileAsBtn = editorButton(WordFilePanel, 18, "SaveDefaultFileAsBtn");
    FileLabel1 = new QLabel(WordFilePanel);
    FileLabel1->setWordWrap(true);
    FileLabel2 = new QLabel(WordFilePanel);
    FileLabel2->setWordWrap(true);
    WordFilePanel->hide();

    SynEdit1 = new QPlainTextEdit(this);
    SynEdit1->setObjectName(QStringLiteral("SynEdit1"));
    SynEdit1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    SynEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    SynHTMLSyn1 = new THtmlSyntaxHighlighter(SynEdit1->document());

    // The radio buttons are connected by clicked, which Qt does not emit for setChecked.
    // LoadTemplate can therefore set the mode without running the click handlers, which might put
    // a proposed file into the field.
    connect(WordFileRadio, &QRadioButton::clicked, this, [this] { WordFileRadioClick(); });
    connect(HtmlRadio, &QRadioButton::clicked, this, [this] { HtmlRadioClick(); });
    connect(ViewMarginsBtn, &QPushButton::clicked, this, [this] { ViewMarginsBtnClick(); });
    connect(LogoBtn, &QPushButton::clicked, this, [this] { LogoBtnClick(); });
    connect(PlaceholdersBtn, &QPushButton::clicked, this, [this] { PlaceholdersBtnClick(); });
    connect(NewBtn, &QPushButton::clicked, this, [this] { NewBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(PreviewBtn, &QPushButton::clicked, this, [this] { PreviewBtnClick(); });
    connect(SelectWordFileBtn, &QPushButton::clicked, this, [this] { SelectWordFileBtnClick(); });
    connect(ShowFolderBtn, &QPushButton::clicked, this, [this] { ShowFolderBtnClick(); });
    connect(MoveFileBtn, &QPushButton::clicked, this, [this] { MoveFileBtnClick(); });
    connect(SaveDefaultFileAsBtn, &QPushButton::clicked, this, [this] { SaveDefaultFileAsBtnClick(); });

    SetDesiredSize(kWordWidth, 600);
    resize(kWordWidth, 600);
}

THtmlEditorFrame::~THtmlEditorFrame()
{
    beginDestruction();
}

// Qt raises the document's revision as the text is edited. GatherDefinition stores it beside the
// HTML text as a mark of the editor's state.
std::int64_t THtmlEditorFrame::editorStamp() const
{
    return SynEdit1->document()->revision();
}

bool THtmlEditorFrame::WordMode() const
{
    return WordFileRadio->isChecked();
}

void THtmlEditorFrame::resizeEvent(QResizeEvent* event)
{
    TContentFrame::resizeEvent(event);
    layoutControls();
}

// Places all controls for the current width and works down the window with y, which each shown
// panel moves on by its height and a gap. It has to run after every change of a panel's
// visibility, not only after a resize, because hidden panels take no room.
void THtmlEditorFrame::layoutControls()
{
    const int w = width();
    Label1->setGeometry(10, 10, 100, 24);
    NameEd->setGeometry(110, 8, 300, kRowHeight);
    DeleteBtn->setGeometry(420, 8, 130, kRowHeight);
    NewBtn->setGeometry(560, 8, 130, kRowHeight);
    PreviewBtn->setGeometry(700, 8, 100, kRowHeight);
    WordFileRadio->setGeometry(10, 44, WordFileRadio->sizeHint().width(), 24);
    HtmlRadio->setGeometry(WordFileRadio->geometry().right() + 20, 44, HtmlRadio->sizeHint().width(), 24);
    // The three buttons stand at the right edge beside the mode choice, or in the row below it where the window is
    // too narrow for both (a small screen, longer captions).
    const int buttonsTop = w >= neededWidth() ? 42 : 70;
    // The buttons are placed from right to left, each at least 110 wide with a gap of 10. At a
    // width of 820 and the minimum button width, the logo button starts at 700, the margins button
    // at 580 and the placeholders button at 460, which leaves right at 450.
    int right = w - 10;
    for (QPushButton* b : {LogoBtn, ViewMarginsBtn, PlaceholdersBtn}) {
        const int bw = std::max(110, b->sizeHint().width());
        b->setGeometry(right - bw, buttonsTop, bw, kRowHeight);
        right -= bw + 10;
    }
    // In the row of the buttons the label must end before the leftmost one: with right at 450 it
    // gets 430 pixels. With that row to itself it gets up to 600, and in either case at least 100.
    SystemLabel->setGeometry(10, 72, std::max(100, std::min(600, (buttonsTop == 42 ? w : right) - 20)), 22);

    // The panels start under the mode row where nothing stands in the row below it.
    const bool secondRowUsed = buttonsTop != 42 || !SystemLabel->text().isEmpty();
    int y = secondRowUsed ? kPanelsTop : kModeRowBottom + 8;
    // isHidden tells whether the panel itself was hidden. isVisible would also be false while the
    // window around it is not shown yet, and the panels would then be left out of the layout.
    if (!MarginsPanel->isHidden()) {
        MarginsPanel->setGeometry(10, y, w - 20, 34);
        y += 40;
    }
    if (!LogoPanel->isHidden()) {
        // The width has to be set before LogoPanelResize, which wraps the text to it and then sets
        // the real height. The 60 is only a start value for a panel that has no height yet, and y
        // is moved on by the height found afterwards.
        LogoPanel->setGeometry(10, y, w - 20, LogoPanel->height() > 0 ? LogoPanel->height() : 60);
        LogoPanelResize();
        y += LogoPanel->height() + 6;
    }
    if (!HtmlInfoPanel->isHidden()) {
        HtmlInfoPanel->setGeometry(10, y, w - 20, HtmlInfoPanel->height() > 0 ? HtmlInfoPanel->height() : 60);
        HtmlInfoPanelResize();
        y += HtmlInfoPanel->height() + 6;
    }
    if (!WordFilePanel->isHidden()) {
        const int pw = w - 20;
        Label9->setGeometry(0, 4, 100, 24);
        FilenameEd->setGeometry(100, 2, pw - 100, kRowHeight);
        SelectWordFileBtn->setGeometry(100, 38, 150, kRowHeight);
        ShowFolderBtn->setGeometry(260, 38, 150, kRowHeight);
        MoveFileBtn->setGeometry(420, 38, 150, kRowHeight);
        SaveDefaultFileAsBtn->setGeometry(100, 74, 260, kRowHeight);
        FileLabel1->setGeometry(100, 110, pw - 100, 40);
        FileLabel2->setGeometry(100, 152, pw - 100, 40);
        WordFilePanel->setGeometry(10, y, pw, 196);
        y += 200;
    }
    // The editor takes what is left below the panels, but at least 80 pixels. In Word mode it is
    // hidden and keeps its old place.
    if (!WordMode())
        SynEdit1->setGeometry(10, y, w - 20, std::max(80, height() - y - 10));
}

// The width at which both mode choices and the three buttons fit in one row, never below
// kWordWidth. With radio buttons of 300 and 260 and buttons of 110 it is 10 + 300 + 20 + 260 + 20
// + 3 * 120 = 970; a narrower frame moves the buttons to the second row.
int THtmlEditorFrame::neededWidth() const
{
    int width = 10 + WordFileRadio->sizeHint().width() + 20 + HtmlRadio->sizeHint().width() + 20;
    for (QPushButton* b : {PlaceholdersBtn, ViewMarginsBtn, LogoBtn})
        width += std::max(110, b->sizeHint().width()) + 10;
    return std::max(kWordWidth, width);
}

// Writes the help text anew for the panel's current width and then fits the panel's height to it.
// Only the height changes, so layoutControls can call this in the middle of its pass and read the
// height right after.
void THtmlEditorFrame::HtmlInfoPanelResize()
{
    m_htmlHelp.Clear();
    m_htmlHelp.Init(HtmlInfoPanel, font(), 6, 4, std::max(100, HtmlInfoPanel->width() - 12));
    for (std::int32_t n : {kTextHtmlHelp, kTextHtmlHelp1, kTextHtmlHelp2})
        if (const std::string text = numbered(n); !text.empty())
            m_htmlHelp.AddParagraph(text);
    HtmlInfoPanel->resize(HtmlInfoPanel->width(), m_htmlHelp.cursorY() + m_htmlHelp.lineStep() + 6);
}

// Works like HtmlInfoPanelResize, with a link to the data folder between two paragraphs. The
// labels are made anew on each call, so the link has to be styled and connected each time.
void THtmlEditorFrame::LogoPanelResize()
{
    m_logoHelp.Clear();
    m_logoHelp.Init(LogoPanel, font(), 6, 4, std::max(100, LogoPanel->width() - 12));
    m_logoHelp.AddParagraph(numbered(kTextLogoHelp1));
    m_logoHelp.NewLine();
    m_logoHelp.AddLabel(editorTexts().text(19), false);
    if (QLabel* link = m_logoHelp.lastLabel()) {
        link->setObjectName(QStringLiteral("LogoFolderLink"));
        link->setStyleSheet(QStringLiteral("color: #0000C0; text-decoration: underline;"));
        link->setCursor(Qt::PointingHandCursor);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        link->setTextFormat(Qt::RichText);
        // The label emits linkActivated only for an anchor in rich text. The caption is escaped
        // first, since a character such as & or < would otherwise be read as markup.
        link->setText(QStringLiteral("<a href=\"folder\">%1</a>").arg(link->text().toHtmlEscaped()));
        connect(link, &QLabel::linkActivated, this, [] { (void)ExploreFolder(gPgmSet.dataPath); });
    }
    m_logoHelp.AddParagraph(numbered(kTextLogoHelp2));
    LogoPanel->resize(LogoPanel->width(), m_logoHelp.cursorY() + m_logoHelp.lineStep() + 6);
}

// The text also affects the layout: while it is empty, layoutControls can start the panels higher
// up. A layout pass is needed after a change for that to show.
void THtmlEditorFrame::refreshSystemLabel()
{
    SystemLabel->setText(WordAvailable() ? QString() : QString::fromStdString(numbered(kTextWordMissing)));
}

// Switches the visible panels between the Word and the HTML side and sizes the window for that
// side. It does not touch the radio buttons, although layoutControls and GatherDefinition read the
// mode from them, so callers must check the right one first.
void THtmlEditorFrame::setWordMode(bool word)
{
    TWindowFrame* host = hostFrame();
    QWidget* area = host ? host->parentWidget() : nullptr;
    SynEdit1->setVisible(!word);
    HtmlInfoPanel->setVisible(!word);
    WordFilePanel->setVisible(word);
    if (word) {
        MarginsPanel->hide();
        LogoPanel->hide();
        refreshSystemLabel();
        // The frame grows beyond 820 only as far as the captions need and the area allows. In an
        // area 1000 wide with 16 pixels of window frame, room is 944, so a needed width of 970
        // becomes 944. The height covers the panels' lowest start at 100 plus the file panel.
        const int room = area ? area->width() - 40 - windowFrameSizeFor(0, 0, 0, 0).width() : kWordWidth;
        SetDesiredSize(std::max(kWordWidth, std::min(neededWidth(), room)), kPanelsTop + 210);
    } else {
        // The whole window, title bar and Ok/Abbrechen included, fits the area less 40 pixels.
        const QSize chrome =
            host ? windowFrameSizeFor(0, 0, host->windowBar()->isHidden() ? 0 : host->windowBar()->height(),
                                      host->footPanel()->isHidden() ? 0 : host->footPanel()->height())
                 : QSize();
        // In an area of 1600 by 900 with 16 by 80 pixels of window parts, the limits are 1544 and
        // 780. The content then becomes 1184 wide, which is 1200 less the 16, and 780 high. Wider
        // captions can raise the width up to the limit, and the height never goes below 300.
        const int maxWidth = (area ? area->width() - 40 : kHtmlWidth) - chrome.width();
        const int maxHeight = (area ? area->height() - 40 : 800) - chrome.height();
        SetDesiredSize(std::max(std::min(kHtmlWidth - chrome.width(), maxWidth), std::min(neededWidth(), maxWidth)),
                       std::max(300, maxHeight));
    }
    // The new size has to be set first because layoutControls reads width() and height(). The
    // explicit layout call is needed as well: with an unchanged size no resize event comes, yet
    // other panels are visible now.
    resize(desiredWidth(), desiredHeight());
    layoutControls();
    if (host) {
        // Sized anew on every switch: the content fills the window once it has been fitted.
        host->SizeForContent(desiredWidth(), desiredHeight());
        host->FitToContent();
        host->Centre();
    }
}

// Sets the buttons and the two notes for the given file text and for whether Word is available.
// Saving the standard template stays possible in every state, since it does not depend on the file
// chosen here. A note numbered 0 leaves its label empty.
void THtmlEditorFrame::ShowWordFileState(const std::string& fileText)
{
    const TWordFileState state = WordFileStateOf(fileText, !WordAvailable());
    SaveDefaultFileAsBtn->setEnabled(true);
    ShowFolderBtn->setEnabled(state.ShowFolderEnabled);
    MoveFileBtn->setEnabled(state.MoveEnabled);
    FileLabel1->setText(QString::fromStdString(numbered(state.Label1)));
    FileLabel2->setText(QString::fromStdString(numbered(state.Label2)));
}

// Replaces the editor's whole text with the standard template for the order's record kind and
// transfer mode. Without an order the editor becomes empty.
void THtmlEditorFrame::putStandardHtml()
{
    const TPrintOrder* o = order();
    std::string text;
    if (o)
        LoadDefaultTemplateText(text, o->RecordKind, o->TransferMode);
    SynEdit1->setPlainText(QString::fromStdString(text));
}

// Shows the template with this id, or a new one for id 0, and makes it the state that later
// changes are measured against. Without an order nothing happens, because the record kind and
// transfer mode come from there.
void THtmlEditorFrame::LoadTemplate(std::int32_t templateId)
{
    const TPrintOrder* o = order();
    if (!o)
        return;
    TTemplateDsRec def;
    ResetTemplateDef(def, o->RecordKind, o->TransferMode);
    def.id = templateId;
    // A template that cannot be loaded is treated like id 0, so the editor opens with defaults
    // instead of failing.
    if (templateId != 0 && !LoadTemplateDef(def))
        def.id = 0;
    if (def.id == 0) {
        TTemplateSolutionRec choice;
        // Only the shared base part is copied, so the fields that belong to the solution alone
        // keep their initial values until SelectTemplateSolution runs.
        static_cast<TTemplateDsRec&>(choice) = def;
        SelectTemplateSolution(choice, WordAvailable(), true, false, false);
        // From the solution only the Word file is taken over, and only if the definition names
        // none. That also makes Word the starting mode, because a non-empty useWord selects it
        // below.
        if (def.WordFN.empty() && choice.IsWord && !choice.WordFile.empty()) {
            def.WordFN = choice.WordFile;
            def.useWord = "1";
        }
    }
    DefaultMargins(def.margins);
    m_def = def;
    NameEd->setText(def.name.empty() ? caption(20) : QString::fromStdString(def.name));
    ShowWordFileState(def.WordFN);
    // Without a file the field shows a notice, so its text is not necessarily a path. Methods that
    // need the path pass the text through ResolveTemplateFileText first.
    FilenameEd->setText(def.WordFN.empty() ? QString::fromStdString(numbered(kTextNoWordFile))
                                           : QString::fromStdString(def.WordFN));
    MarginLeftEd->setText(QString::fromStdString(def.margins.MarginLeft));
    MarginRightEd->setText(QString::fromStdString(def.margins.MarginRight));
    MarginTopEd->setText(QString::fromStdString(def.margins.MarginTop));
    MarginBottomEd->setText(QString::fromStdString(def.margins.MarginBottom));
    // A template without HTML of its own shows the standard text, also in Word mode, so a switch
    // to the HTML side starts with something to edit.
    std::string html = def.html;
    if (html.empty())
        LoadDefaultTemplateText(html, o->RecordKind, o->TransferMode);
    SynEdit1->setPlainText(QString::fromStdString(html));
    const bool word = !def.useWord.empty();
    WordFileRadio->setChecked(word);
    HtmlRadio->setChecked(!word);
    setWordMode(word);
    // What the controls show now is the unchanged state closing compares with.
    Loaded = GatherDefinition();
}

// Reads the controls into a record without changing anything. Id, kind and transfer type have no
// control and come from m_def. Both the snapshot in Loaded and the later comparison are made here,
// so trimming and the conversion of paths and margins apply equally to both sides.
TTemplateDsRec THtmlEditorFrame::GatherDefinition() const
{
    TTemplateDsRec def;
    def.id = m_def.id;
    def.dskind = m_def.dskind;
    def.transtype = m_def.transtype;
    def.name = std::string(trimBlanks(NameEd->text().toStdString()));
    def.useWord = WordMode() ? "1" : "";
    def.WordFN = PathToDataPathMacro(ResolveTemplateFileText(FilenameEd->text().toStdString()));
    def.margins.MarginLeft = MarginOfText(MarginLeftEd->text().toStdString());
    def.margins.MarginRight = MarginOfText(MarginRightEd->text().toStdString());
    def.margins.MarginTop = MarginOfText(MarginTopEd->text().toStdString());
    def.margins.MarginBottom = MarginOfText(MarginBottomEd->text().toStdString());
    // In Word mode the HTML stays empty in the result, whatever the hidden editor contains.
    if (!WordMode())
        def.html = std::string(trimBlanks(SynEdit1->toPlainText().toStdString()));
    def.HtmlStamp = editorStamp();
    return def;
}

// Saves a copy, because saving may give the record an id. That id is kept in m_def, so a later
// save in the same window refers to the same record instead of to none.
bool THtmlEditorFrame::SaveDefinition(const TTemplateDsRec& def)
{
    TTemplateDsRec toSave = def;
    if (!SaveEditedTemplate(order(), toSave, Loaded))
        return false;
    m_def.id = toSave.id;
    return true;
}

// Decides whether the window may close and whether Closed is to save. OK always goes through the
// checks; any other way of closing passes at once if nothing changed, and otherwise asks. Yes then
// leads through the same checks as OK.
void THtmlEditorFrame::CloseQuery(int result, bool& allow)
{
    allow = true;
    // Cleared on every attempt, so that a decision from an earlier attempt cannot cause a save
    // when the user now drops the changes.
    m_saveOnClose = false;
    const TTemplateDsRec def = GatherDefinition();
    if (result != kModalOk) {
        if (TemplateDefsEqual(def, Loaded))
            return;
        // Escape or closing the box goes back to the edits: only No drops them.
        const int answer =
            msgDlg(lngTranslated("Save changes?", lngEnglish), TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel);
        if (answer == mrNo)
            return;
        if (answer != mrYes) {
            allow = false;
            return;
        }
    }
    if (def.name.empty()) {
        (void)showError(numbered(kTextNameMissing));
        allow = false;
        return;
    }
    // Only HTML mode has a text to check; in Word mode a name is enough.
    if (WordMode() || IsValidHtmlTemplate(def.html, true)) {
        m_saveOnClose = true;
        return;
    }
    // The window stays open when the HTML is not accepted. An emptied editor gets the standard
    // text back, while any other text is left for the user to correct.
    allow = false;
    if (def.html.empty())
        putStandardHtml();
}

// Runs once the window has closed and saves only if CloseQuery allowed it. The flag is cleared
// before saving, so a second call does not save again.
void THtmlEditorFrame::Closed(int)
{
    if (!m_saveOnClose)
        return;
    m_saveOnClose = false;
    (void)SaveDefinition(GatherDefinition());
}

// Checks the button itself, so the method also works when called without a click. If no file is
// chosen yet, the form template for this transfer mode and record kind is proposed, and the file
// state is worked out only after the field has its final text.
void THtmlEditorFrame::WordFileRadioClick()
{
    WordFileRadio->setChecked(true);
    const TPrintOrder* o = order();
    if (o && ResolveTemplateFileText(FilenameEd->text().toStdString()).empty()) {
        const std::string form = FormTemplateFile(o->TransferMode, o->RecordKind);
        if (!form.empty())
            FilenameEd->setText(QString::fromStdString(PathToDataPathMacro(form)));
    }
    ShowWordFileState(FilenameEd->text().toStdString());
    setWordMode(true);
}

void THtmlEditorFrame::HtmlRadioClick()
{
    HtmlRadio->setChecked(true);
    setWordMode(false);
}

void THtmlEditorFrame::ViewMarginsBtnClick()
{
    // Setting the visibility to isHidden() toggles the panel. The layout follows before the focus,
    // so the first field is already in place when it receives it.
    MarginsPanel->setVisible(MarginsPanel->isHidden());
    layoutControls();
    if (!MarginsPanel->isHidden())
        (void)FocusFirstControl(MarginsPanel);
}

void THtmlEditorFrame::LogoBtnClick()
{
    LogoPanel->setVisible(LogoPanel->isHidden());
    layoutControls();
    if (!LogoPanel->isHidden())
        (void)FocusFirstControl(LogoPanel);
}

// Colours the figure red while it is not a valid margin and removes the colour as soon as it is.
// This is only a hint while typing; GatherDefinition converts the text on its own.
void THtmlEditorFrame::MarginEdChange(QLineEdit* edit)
{
    if (!edit)
        return;
    edit->setStyleSheet(MarginTextValid(edit->text().toStdString()) ? QString()
                                                                    : QStringLiteral("QLineEdit { color: red; }"));
}

void THtmlEditorFrame::PlaceholdersBtnClick()
{
    showMessageDisablingControl(PlaceholdersBtn, numbered(kTextPlaceholderHelp));
}

// Starts a new template from the present contents. Id 0 stands for no stored record, so the
// definition no longer refers to the loaded one, while text, file and margins stay. The name is
// selected so that typing replaces it.
void THtmlEditorFrame::NewBtnClick()
{
    m_def.id = 0;
    NameEd->selectAll();
    NameEd->setFocus();
}

void THtmlEditorFrame::DeleteBtnClick()
{
    // A template with id 0 has no record to delete, so only the window closes. If the record
    // cannot be deleted because it is locked, the message appears and the editor stays open with
    // its contents.
    if (m_def.id != 0 && MainDB && !MainDB->deleteRecordLocked(m_def.id)) {
        ShowFileAccessBlockedMsg();
        return;
    }
    if (TWindowFrame* host = hostFrame())
        host->SetModalResult(kModalCancel);
}

// Runs the order's own output with the template as it stands in the controls, without saving it.
// The order is borrowed for this: template, margin setting and run mode are replaced, then put
// back after the output. An early return between these steps would leave the order with the
// editor's values.
void THtmlEditorFrame::PreviewBtnClick()
{
    TPrintOrder* o = order();
    if (!o || !o->OnOutput)
        return;
    const TTemplateDsRec def = GatherDefinition();
    if (!WordMode() && !IsValidHtmlTemplate(def.html, true)) {
        if (def.html.empty())
            putStandardHtml();
        return;
    }
    // The window is disabled during the output because messages are processed there, and a second
    // click could otherwise start another preview with the borrowed values as its saved ones.
    PreviewBtn->setEnabled(false);
    const bool disabled = SetHostWindowFrameEnabled(this, false);
    const TTemplateSolutionRec savedTemplate = o->Template;
    const bool savedOwnMargins = o->OwnMargins;
    const std::int32_t savedMode = o->RunMode;
    // Only the definition part is replaced; SelectTemplateSolution then works out the solution
    // fields from it.
    static_cast<TTemplateDsRec&>(o->Template) = def;
    SelectTemplateSolution(o->Template, WordAvailable(), true, false, true);
    o->OwnMargins = true;
    o->RunMode = kRunEditorPreview;
    // The callback gets a local copy of the pointer, so a change to it does not reach the variable
    // behind OrderVar.
    TPrintOrder* var = o;
    (void)o->OnOutput(var);
    ProcessMessagesCounted();
    desktopServices().sleep(200);
    o->RunMode = savedMode;
    o->Template = savedTemplate;
    o->OwnMargins = savedOwnMargins;
    // The window is enabled again only if this method disabled it, so a state set by someone else
    // is kept.
    if (disabled)
        (void)SetHostWindowFrameEnabled(this, true);
    PreviewBtn->setEnabled(true);
}

void THtmlEditorFrame::SelectWordFileBtnClick()
{
    SelectWordFileBtn->setEnabled(false);
    const std::string current = ResolveTemplateFileText(FilenameEd->text().toStdString());
    // The dialog starts at the present file, or in the data folder if none is set.
    const std::string chosen = chooseFile(false, current.empty() ? gPgmSet.dataPath : current);
    SelectWordFileBtn->setEnabled(true);
    std::error_code error;
    // A cancelled dialog and a name that is no regular file both leave the present choice as it
    // is. With the error code, a path that cannot be read gives false instead of an exception.
    if (chosen.empty() || !fs::is_regular_file(chosen, error))
        return;
    FilenameEd->setText(QString::fromStdString(PathToDataPathMacro(chosen)));
    FileLabel1->clear();
    FileLabel2->clear();
    refreshSystemLabel();
    ShowWordFileState(FilenameEd->text().toStdString());
}

// Shows the file selected in its folder if it exists. If only the folder exists, an error names
// the file and the folder is opened: for "D:/Vorlagen/Brief.docx" without that file, "D:/Vorlagen"
// opens. If the folder is gone too, only the error appears.
void THtmlEditorFrame::ShowFolderBtnClick()
{
    const std::string path = ResolveTemplateFileText(FilenameEd->text().toStdString());
    if (path.empty())
        return;
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
        (void)ExploreSelectFile(path);
        return;
    }
    const std::string folder = fs::path(path).parent_path().string();
    if (fs::is_directory(folder, error)) {
        (void)showError(lngTranslated("File not found", lngEnglish) + "\r" + path);
        (void)ExploreFolder(folder);
    } else {
        (void)showError(lngTranslated("Folder not found", lngEnglish) + "\r" + folder);
    }
}

void THtmlEditorFrame::MoveFileBtnClick()
{
    const std::string file = ResolveTemplateFileText(FilenameEd->text().toStdString());
    std::string target;
    const TMoveTemplateResult result = MoveTemplateFileToPrintTemplates(file, target);
    // A copy counts as success as well, since the file is then at the target either way. With any
    // other result the field keeps the old path.
    if (result != TMoveTemplateResult::Moved && result != TMoveTemplateResult::Copied)
        return;
    MoveFileBtn->setEnabled(false);
    FilenameEd->setText(QString::fromStdString(PathToDataPathMacro(target)));
    // The definition is saved at once, without waiting for OK, so the stored template names the
    // new place even if the window is cancelled later. The save takes all present edits along, not
    // just the path.
    ShowWordFileState(FilenameEd->text().toStdString());
    (void)SaveDefinition(GatherDefinition());
}

void THtmlEditorFrame::SaveDefaultFileAsBtnClick()
{
    const TPrintOrder* o = order();
    if (!o)
        return;
    std::string standard;
    TemplateName(standard, o->RecordKind, o->TransferMode, true, true);
    std::error_code error;
    // The standard file is checked before the dialog opens, so the user is not asked for a target
    // when there is nothing to copy.
    if (standard.empty() || !fs::is_regular_file(standard, error)) {
        (void)showError(editorTexts().text(22));
        return;
    }
    const std::string target = chooseFile(true, gPgmSet.dataPath + fs::path(standard).filename().string());
    if (target.empty())
        return;
    if (!CopyStandardWordTemplate(o->RecordKind, o->TransferMode, target))
        return;
    // The copy becomes the template's file only if none was chosen before; an existing choice is
    // not replaced.
    if (ResolveTemplateFileText(FilenameEd->text().toStdString()).empty())
        FilenameEd->setText(QString::fromStdString(PathToDataPathMacro(target)));
    ShowWordFileState(FilenameEd->text().toStdString());
}

// Opens the editor without waiting for it and returns its window, or null if there is no order or
// the owner belongs to no content form. The frame keeps the address of the order variable, not the
// order, so that variable has to outlive the window.
TWindowFrame* ShowHtmlEditorFrame(QWidget* ownerForm, std::int32_t templateId, TPrintOrder** orderVar,
                                  const std::string& titleSuffix)
{
    if (!orderVar || !*orderVar || !ownerForm || !TContentForm::formOf(ownerForm))
        return nullptr;
    auto* frame = new THtmlEditorFrame(ownerForm);
    frame->OrderVar = orderVar;
    TWindowFrame* window = ShowInWindowFrame(frame, ownerForm, 2, true);
    // Without a window nobody else takes the frame over, so it is deleted here.
    if (!window) {
        delete frame;
        return nullptr;
    }
    // The foot panel has to be shown before the template is loaded, because setWordMode subtracts
    // its height only when it is not hidden.
    window->footPanel()->show();
    // The callbacks are stored in the window and may run when the frame is already gone; the
    // guarded pointer turns them into no-ops then.
    const QPointer<THtmlEditorFrame> guard(frame);
    window->OnCloseQuery = [guard](TWindowFrame*, int result, bool& allow) {
        if (guard)
            guard->CloseQuery(result, allow);
    };
    window->OnClose = [guard](TWindowFrame* sender) {
        if (guard)
            guard->Closed(sender->modalResult());
    };
    std::string title = editorTexts().text(21);
    if (!titleSuffix.empty())
        title += ": " + titleSuffix;
    window->SetCaption(title, lngNone);
    window->show();
    // Loading comes after the order variable is set and the window is shown, since it reads the
    // order and fits the window to the chosen mode.
    frame->LoadTemplate(templateId);
    return window;
}

// Runs the editor modally and returns the window's result, or 0 if it could not be opened. The
// window is deleted here unless it was already destroyed during the run.
int RunHtmlEditorFrame(QWidget* ownerForm, std::int32_t templateId, TPrintOrder** orderVar,
                       const std::string& titleSuffix)
{
    TWindowFrame* window = ShowHtmlEditorFrame(ownerForm, templateId, orderVar, titleSuffix);
    if (!window)
        return 0;
    const QPointer<TWindowFrame> guard(window);
    const int result = window->ShowModal();
    if (guard)
        delete guard.data();
    return result;
}
