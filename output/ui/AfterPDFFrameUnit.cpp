/*
 * Asks the user in a modal window what becomes of a finished document: keep, rename, copy, open or
 * delete it. installAfterPdfWindow registers the window as a hook; Execute checks that the file
 * exists, has Setup fit texts and buttons to the order, and runs the dialog. The button handlers
 * share the order through m_orderVar, which is set for the modal run, and hand the file work to
 * functions outside the frame. Keep, delete and the copying of a temporary document can end the
 * window through closeWith; the other actions leave it open.
 */
#include "output/ui/AfterPDFFrameUnit.h"

#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringCuts.h"
#include "output/AfterPDFUnit.h"
#include "output/PrintSettingsUnit.h"
#include "platform/Paths.h"
#include "shell/DesktopServices.h"
#include "shell/ProgramFiles.h"
#include "shell/ShellWait.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/WindowFrameUnit.h"

#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRect>
#include <QPushButton>

#include <memory>
#include <algorithm>
#include <filesystem>
#include <initializer_list>

namespace
{

// The numbers are the keys AfterPdfText is called with, and kindText maps 5, 8 and 9 to 11, 12 and
// 13, so a renumbering has to change the callers too. The static is built at the first call.
TLngUnitTexts& afterPdfTexts()
{
    static TLngUnitTexts t("AfterPDFFrameUnit", {{2, "Umbenennen ..."},
                                                 {3, "Abbrechen"},
                                                 {4, "Ordner öffnen"},
                                                 {5, "PDF nochmal öffnen"},
                                                 {6, "Kopieren nach ..."},
                                                 {7, "Speichern unter ..."},
                                                 {8, "PDF behalten"},
                                                 {9, "PDF löschen"},
                                                 {10, "Übernehmen"},
                                                 {11, "Word-Dokument nochmal öffnen"},
                                                 {12, "Word-Dokument behalten"},
                                                 {13, "Word-Dokument löschen"}});
    return t;
}

// All but the button height are lower bounds in pixels: layoutPanels widens buttons and window
// when the captions need more.
constexpr int kAfterPdfWidth = 560;
constexpr int kAfterPdfButtonHeight = 28;
constexpr int kActionButtonWidth = 120;
constexpr int kMinButtonWidth = 100;
constexpr int kMinEditWidth = 200;

// The widest size hint of the button over the captions; the button keeps its own caption.
int fitWidth(QPushButton* b, std::initializer_list<std::string> captions)
{
    // A size hint follows the text set at the moment, so each caption is put on the button in turn
    // and the original restored at the end.
    const QString kept = b->text();
    int width = 0;
    for (const std::string& caption : captions) {
        b->setText(QString::fromStdString(caption));
        width = std::max(width, b->sizeHint().width());
    }
    b->setText(kept);
    return width;
}

QPushButton* afterPdfButton(QWidget* parent, int textNumber)
{
    auto* b = new QPushButton(QString::fromStdString(AfterPdfText(textNumber)), parent);
    // Push buttons in a dialog are auto-default, so Enter could press whichever has the focus;
    // switched off, the default is the one setDefault names.
    b->setAutoDefault(false);
    return b;
}

// The texts that name the document's kind: a Word run leaves a ".docx", not a PDF.
int kindText(const TPrintOrder* order, int pdfText)
{
    // No order, or a path under four characters, counts as a PDF. Any ending other than ".pdf"
    // gets the Word texts, not only ".docx".
    const std::string file = order ? order->ResultFile : std::string();
    const bool pdf = file.size() < 4 || lowerCaseQuick(file.substr(file.size() - 4)) == ".pdf";
    if (pdf)
        return pdfText;
    // Only three texts name the kind of document; other numbers pass through unchanged.
    return pdfText == 5 ? 11 : pdfText == 8 ? 12 : pdfText == 9 ? 13 : pdfText;
}

// The window's title names its document, so that one such window over another tells which document each asks
// about: the name given to a temporary document, else the file name as the name line shows it.
std::string windowCaption(const TPrintOrder* order)
{
    const std::string caption = lngTranslated("Dokument speichern?");
    std::string name;
    if (order)
        name = order->ResultIsTemporary ? order->DocumentName : NameWithoutGuid(extractFileName(order->ResultFile));
    return name.empty() ? caption : caption + " - " + name;
}

// An empty string means that no file was chosen, be it for want of a dialog or because the user
// cancelled.
std::string chooseWithDocumentDialog(const std::string& suggested)
{
    const std::unique_ptr<QFileDialog> dialog = DocumentSaveDialog(suggested);
    if (!dialog || ShowModalTracked(dialog.get()) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst().toStdString();
}

} // namespace

std::string AfterPdfText(int n)
{
    return afterPdfTexts().text(n);
}

TAfterPDFFrame::TAfterPDFFrame(QWidget* owner) : TContentFrame(owner)
{
    setObjectName(QStringLiteral("AfterPDFFrame"));
    TopPanel = new QFrame(this);
    TopText = new QLabel(TopPanel);
    TopText->setWordWrap(true);

    NamePanel = new QFrame(this);
    FnEd = new QLineEdit(NamePanel);
    FnEd->setReadOnly(true);
    RenameBtn = afterPdfButton(NamePanel, 2);
    RenameCancelBtn = afterPdfButton(NamePanel, 3);
    // Shown only while a name is being edited; RenameBtnClick and RenameCancelBtnClick switch it.
    RenameCancelBtn->hide();
    FolderEd = new QLineEdit(NamePanel);
    FolderEd->setReadOnly(true);
    OpenFolderBtn = afterPdfButton(NamePanel, 4);

    ActionPanel = new QFrame(this);
    OpenFileBtn = afterPdfButton(ActionPanel, 5);
    CopyToBtn = afterPdfButton(ActionPanel, 6);
    KeepBtn = afterPdfButton(ActionPanel, 8);
    DeleteBtn = afterPdfButton(ActionPanel, 9);

    connect(KeepBtn, &QPushButton::clicked, this, [this] { KeepBtnClick(); });
    connect(RenameBtn, &QPushButton::clicked, this, [this] { RenameBtnClick(); });
    connect(RenameCancelBtn, &QPushButton::clicked, this, [this] { RenameCancelBtnClick(); });
    connect(OpenFolderBtn, &QPushButton::clicked, this, [this] { OpenFolderBtnClick(); });
    connect(OpenFileBtn, &QPushButton::clicked, this, [this] { OpenFileBtnClick(); });
    connect(CopyToBtn, &QPushButton::clicked, this, [this] { CopyToBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(FnEd, &QLineEdit::returnPressed, this, [this] {
        if (renaming())
            RenameBtnClick();
    });
}

TAfterPDFFrame::~TAfterPDFFrame()
{
    beginDestruction();
}

// The name field's read-only flag is the one record of the rename mode. Whoever sets it also
// decides whether RenameBtnClick starts an edit or applies it, and which caption applyLanguage
// gives the button.
bool TAfterPDFFrame::renaming() const
{
    return !FnEd->isReadOnly();
}

void TAfterPDFFrame::changeEvent(QEvent* event)
{
    TContentFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        applyLanguage();
}

// Sets captions only and leaves the name and folder fields alone, so a name being typed survives a
// change of language.
void TAfterPDFFrame::applyLanguage()
{
    // The window may stand while the program's language changes: its texts follow, as its title does.
    const TPrintOrder* o = order();
    const bool temporary = o && o->ResultIsTemporary;
    TopText->setText(QString::fromStdString(lngNumberedText(temporary ? 85 : 86)));
    RenameBtn->setText(QString::fromStdString(AfterPdfText(renaming() ? 10 : 2)));
    RenameCancelBtn->setText(QString::fromStdString(AfterPdfText(3)));
    OpenFolderBtn->setText(QString::fromStdString(AfterPdfText(4)));
    OpenFileBtn->setText(QString::fromStdString(AfterPdfText(kindText(o, 5))));
    CopyToBtn->setText(QString::fromStdString(AfterPdfText(temporary ? 7 : 6)));
    KeepBtn->setText(QString::fromStdString(AfterPdfText(kindText(o, 8))));
    DeleteBtn->setText(QString::fromStdString(AfterPdfText(kindText(o, 9))));
    // Without an order there is no document to name in the title; the captions are set all the
    // same.
    if (!o)
        return;
    // The new captions have other widths, so the panels are laid out first and the host window
    // then takes the resulting size.
    layoutPanels();
    if (TWindowFrame* host = hostFrame()) {
        host->SetCaption(windowCaption(o), lngFinal);
        host->SizeForContent(width(), height());
    }
}

// Works from top to bottom, y carrying the height used so far, and ends by setting the frame's own
// size. It reads the captions and the hidden flags, so it has to run after these are set, as in
// Setup and applyLanguage.
void TAfterPDFFrame::layoutPanels()
{
    // Every button is as wide as its caption needs in the shown language (the rename button as its wider
    // caption), and the window grows when a row would not fit.
    const int renameWidth = std::max(fitWidth(RenameBtn, {AfterPdfText(2), AfterPdfText(10)}), kMinButtonWidth);
    const int cancelWidth = std::max(fitWidth(RenameCancelBtn, {AfterPdfText(3)}), kMinButtonWidth);
    // The folder button is at least as wide as rename and cancel side by side with their gap: two
    // of 100 make it 210. Room for cancel is kept while it is hidden, so nothing shifts when a
    // rename starts.
    const int folderWidth = std::max(fitWidth(OpenFolderBtn, {AfterPdfText(4)}), renameWidth + 10 + cancelWidth);
    int actionsWidth = 20;
    // isHidden tells whether a button was hidden on purpose; isVisible would be false for all of
    // them before the window is shown, which is when Setup has the layout done.
    for (QPushButton* b : {OpenFileBtn, CopyToBtn, KeepBtn, DeleteBtn})
        if (!b->isHidden())
            actionsWidth += std::max(b->sizeHint().width(), kActionButtonWidth) + 10;
    // With four action buttons at their least width the row needs 20 + 4 * 130 + 10 = 550, so the
    // minimum of 560 holds; a wider caption pushes the window beyond it.
    const int width = std::max({kAfterPdfWidth, actionsWidth + 10, folderWidth + 20 + 20 + kMinEditWidth});

    const int textWidth = width - 80;
    TopText->setFixedWidth(textWidth);
    TopText->move(20, 15);
    // The text is measured wrapped at the label's fixed width; the tall rectangle only gives it
    // room to run down.
    const int textHeight =
        TopText->fontMetrics().boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, TopText->text()).height();
    TopText->setFixedHeight(textHeight);
    TopPanel->setGeometry(0, 0, width, textHeight + 30);
    int y = TopPanel->height();

    // A hidden name panel takes no height, so the action row moves up beneath the text.
    if (!NamePanel->isHidden()) {
        const int right = width - 20 - folderWidth;
        FnEd->setGeometry(20, 8, right - 30, kAfterPdfButtonHeight);
        RenameBtn->setGeometry(right, 8, renameWidth, kAfterPdfButtonHeight);
        RenameCancelBtn->setGeometry(right + renameWidth + 10, 8, cancelWidth, kAfterPdfButtonHeight);
        FolderEd->setGeometry(20, 8 + kAfterPdfButtonHeight + 6, right - 30, kAfterPdfButtonHeight);
        OpenFolderBtn->setGeometry(right, 8 + kAfterPdfButtonHeight + 6, folderWidth, kAfterPdfButtonHeight);
        NamePanel->setGeometry(0, y, width, 2 * kAfterPdfButtonHeight + 22);
        y += NamePanel->height();
    }
    int x = 20;
    for (QPushButton* b : {OpenFileBtn, CopyToBtn, KeepBtn, DeleteBtn}) {
        if (b->isHidden())
            continue;
        const int w = std::max(b->sizeHint().width(), kActionButtonWidth);
        b->setGeometry(x, 10, w, kAfterPdfButtonHeight);
        x += w + 10;
    }
    ActionPanel->setGeometry(0, y, width, kAfterPdfButtonHeight + 20);
    y += ActionPanel->height();
    SetDesiredSize(width, y);
    resize(width, y);
}

// Keeps the address of the caller's pointer variable, not a copy of the pointer, so that variable
// has to outlive the modal run. Texts and visibility come first, as layoutPanels measures them.
void TAfterPDFFrame::Setup(TPrintOrder*& order)
{
    m_orderVar = &order;
    const TPrintOrder* o = order;
    const bool temporary = o && o->ResultIsTemporary;
    TopText->setText(QString::fromStdString(lngNumberedText(temporary ? 85 : 86)));
    OpenFileBtn->setText(QString::fromStdString(AfterPdfText(kindText(o, 5))));
    KeepBtn->setText(QString::fromStdString(AfterPdfText(kindText(o, 8))));
    DeleteBtn->setText(QString::fromStdString(AfterPdfText(kindText(o, 9))));
    if (temporary) {
        NamePanel->hide();
        CopyToBtn->setText(QString::fromStdString(AfterPdfText(7)));
        // A temporary document of the tmList mode offers no Keep; the default button and
        // CopyToBtnClick go by this visibility later.
        KeepBtn->setVisible(o->TransferMode != tmList);
    } else {
        NamePanel->show();
        CopyToBtn->setText(QString::fromStdString(AfterPdfText(6)));
        KeepBtn->show();
        const std::string file = o ? o->ResultFile : std::string();
        FnEd->setText(QString::fromStdString(NameWithoutGuid(extractFileName(file))));
        FolderEd->setText(QString::fromStdString(extractFilePath(file)));
    }
    KeepBtn->setDefault(!KeepBtn->isHidden());
    layoutPanels();
}

// Returns 0 without showing anything when there is no order, no file name, no such file or no host
// window; otherwise the result given to closeWith, or whatever the frame yields when closed
// another way.
int TAfterPDFFrame::Execute(QWidget* ownerForm, TPrintOrder*& order)
{
    if (!order || order->ResultFile.empty())
        return 0;
    // With an error code the file test reports a failure as false instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(order->ResultFile, error)) {
        // Clearing the name tells the caller that the order no longer has a result file.
        order->ResultFile.clear();
        return 0;
    }
    Setup(order);
    HidePleaseWait(); // the window waits for the user: no wait panel may lie over it
    TWindowFrame* frame = ShowInWindowFrame(this, ownerForm, 2, false);
    if (!frame)
        return 0;
    // The frame may be destroyed while the modal loop runs; the guarded pointer then turns null
    // and the deletion below is left out.
    const QPointer<TWindowFrame> guard(frame);
    frame->footPanel()->hide();
    frame->SetCaption(windowCaption(order), lngFinal);
    frame->FitToContent();
    frame->Centre();
    // Delete takes Keep's place where Setup has hidden that button.
    const int result = frame->ShowModal(KeepBtn->isHidden() ? DeleteBtn : KeepBtn);
    m_orderVar = nullptr;
    if (guard)
        guard->deleteLater();
    return result;
}

// Without a host window there is nothing to close, so the error message is all that happens.
void TAfterPDFFrame::closeWith(int result)
{
    if (TWindowFrame* host = hostFrame()) {
        host->CloseWithResult(result);
        return;
    }
    (void)showError("Err #384\rTAfterPDFFrame.WindowFrame = 0");
}

TKeepResult TAfterPDFFrame::keep()
{
    TPrintOrder* o = order();
    if (o && o->ResultIsTemporary) {
        // Disabled before messages are pumped, so that a second click already waiting finds the
        // window closed to input and cannot start the work twice.
        KeepBtn->setEnabled(false);
        setEnabled(false);
        ProcessMessagesCounted();
    }
    const TKeepResult result = KeepResultFile(o);
    // Enabled again whatever the result, because the window stays open when keeping did not
    // succeed.
    setEnabled(true);
    KeepBtn->setEnabled(true);
    return result;
}

void TAfterPDFFrame::KeepBtnClick()
{
    const TKeepResult result = keep();
    // With other results, such as NoTarget or CopyFailed, the window stays so that the user can
    // choose again.
    if (result == TKeepResult::Kept || result == TKeepResult::Closed)
        closeWith(kModalOk);
}

// One button for two steps: the first click opens the field for editing and makes this button the
// default, the second applies the name.
void TAfterPDFFrame::RenameBtnClick()
{
    if (!renaming()) {
        FnEd->setReadOnly(false);
        FnEd->setStyleSheet(QStringLiteral("QLineEdit { background: #FFFFC0; }"));
        FnEd->setFocus();
        RenameBtn->setText(QString::fromStdString(AfterPdfText(10)));
        RenameCancelBtn->show();
        KeepBtn->setDefault(false);
        RenameBtn->setDefault(true);
        return;
    }
    const TRenameResult result = RenameResultFile(order(), FnEd->text().toStdString());
    // An invalid name leaves the field open with what was typed. Every other result ends the edit
    // below.
    if (result == TRenameResult::Invalid)
        return;
    RenameCancelBtnClick();
}

// Ends the edit after a rename as well as on cancel. The name is read from the order and not from
// the field, so typed text that was not applied disappears.
void TAfterPDFFrame::RenameCancelBtnClick()
{
    const TPrintOrder* o = order();
    FnEd->setReadOnly(true);
    FnEd->setStyleSheet(QString());
    FnEd->setText(QString::fromStdString(NameWithoutGuid(extractFileName(o ? o->ResultFile : std::string()))));
    if (TWindowFrame* host = hostFrame(); host && o)
        host->SetCaption(windowCaption(o), lngFinal); // a renamed document is named anew
    RenameBtn->setText(QString::fromStdString(AfterPdfText(2)));
    RenameBtn->setDefault(false);
    RenameCancelBtn->hide();
    KeepBtn->setDefault(true);
    KeepBtn->setFocus();
}

void TAfterPDFFrame::OpenFolderBtnClick()
{
    if (const TPrintOrder* o = order())
        (void)ExploreSelectFile(o->ResultFile);
}

void TAfterPDFFrame::OpenFileBtnClick()
{
    // Opens the same file CopyToBtnClick copies, as chosen by SignedOrResultFile; the folder
    // button goes by ResultFile.
    if (const TPrintOrder* o = order())
        (void)OpenUrl(TPrintOrder::SignedOrResultFile(o));
}

void TAfterPDFFrame::CopyToBtnClick()
{
    const TPrintOrder* o = order();
    // The order of the tests matters: the copy is made for a lasting document too, and only then
    // does the last test leave its window open.
    if (!o || !CopyResultTo(TPrintOrder::SignedOrResultFile(o), CopySuggestedName(o), false) || !o->ResultIsTemporary)
        return;
    // A temporary document saved elsewhere needs nothing more of this window. One that can be kept (a receipt) is
    // kept as well, so that it is filed and recorded with its handovers as Keep does; where that fails the window
    // stays, having said why.
    if (!KeepBtn->isHidden()) {
        const TKeepResult result = keep();
        // Names the results that keep the window open, where KeepBtnClick names those that close
        // it; a new TKeepResult value would be treated differently in the two places.
        if (result == TKeepResult::NoTarget || result == TKeepResult::CopyFailed)
            return;
    }
    closeWith(kModalOk);
}

// Closes with kModalClose whatever came of the deletion, so that Execute's caller can tell this
// from the kModalOk of keeping.
void TAfterPDFFrame::DeleteBtnClick()
{
    DeleteResultFile(order());
    closeWith(kModalClose);
}

void installAfterPdfWindow()
{
    setPdfSaveChooser(&chooseWithDocumentDialog);
    setAfterPdfWindow([](TPrintOrder*& order) {
        // This window is parent and owner of the frame; without it the hook returns and leaves the
        // order as it is.
        QWidget* form = PowerEventWindow;
        if (!form)
            return;
        auto* frame = new TAfterPDFFrame(form);
        // The parent may delete the frame during the modal run, so only a frame that still exists
        // is released afterwards.
        const QPointer<TAfterPDFFrame> guard(frame);
        (void)frame->Execute(form, order);
        if (guard)
            guard->deleteLater();
    });
}
