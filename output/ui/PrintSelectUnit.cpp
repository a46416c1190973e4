/*
 * Builds and runs the frame in which the user picks what to print, the file type and the template.
 * ExecutePrintSelect puts the frame into a window of the owner form but does not show it: the
 * caller adds the options, fills the template list, calls PrepareShow and then runs the window
 * modally. The frame works on the caller's order through the address of its pointer, so that
 * variable must outlive the window. When the window closes, PrintSelectCloseQuery gathers the
 * controls' state with Choices and lets CloseQuery decide whether it may close.
 */
#include "output/ui/PrintSelectUnit.h"

#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringList.h"
#include "output/PrintSettingsUnit.h"
#include "output/SignPadUnit.h"
#include "tables/TableUnit.h"
#include "output/TemplateStoreUnit.h"
#include "output/ui/HtmlEditorFrame.h"
#include "shell/FrameGeometry.h"
#include "shell/ShellWait.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/WindowFrameUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>
#include <algorithm>

namespace
{

// Maps the text numbers used by PrintSelectText to their German wording; built once, on first use.
TLngUnitTexts& printSelectTexts()
{
    static TLngUnitTexts t("PrintSelectUnit", {{2, " Welche Datensätze drucken? "},
                                               {3, " Zu druckende Felder "},
                                               {4, " Dateiart und Textvorlage "},
                                               {5, " Excel-Tabelle"},
                                               {6, " Word-Dokument"},
                                               {7, " PDF-Dokument"},
                                               {8, " Signatur-Pad"},
                                               {9, "Unterschrift per Signatur-Pad anfordern"},
                                               {10, "Signieren sofort starten"},
                                               {11, "Vorlage bearbeiten ..."},
                                               {12, "Querformat"}});
    return t;
}

// The smallest width of the body; a long option caption can widen it, see AddWhatChoice.
constexpr int kDesignWidth = 380;
constexpr int kBoxLeft = 10;
constexpr int kBoxGap = 30;
constexpr int kFieldsBoxHeight = 180;
constexpr int kFileTypeBoxHeight = 250;
// However small the form, this much of the boxes stays in view.
constexpr int kMinVisibleHeight = 120;
// The option's tag (number plus kWhatShowsFields) lives in this widget property.
constexpr const char* kTagName = "whatTag";
// The option's whole caption: the one shown may be shortened.
constexpr const char* kCaptionName = "whatCaption";
// What a window frame keeps free around itself in the form (as SetSizeWithinParent does).
constexpr int kFormMargin = 40;

// Empty until setPrintSelectExportChooser fills it; an empty one means the save dialog is used.
TExportFileChooser& exportChooser()
{
    static TExportFileChooser chooser;
    return chooser;
}

// The pointer clears itself when the form is destroyed, so printOwnerForm then falls back to
// PowerEventWindow.
QPointer<QWidget>& ownerOverride()
{
    static QPointer<QWidget> form;
    return form;
}

std::string chooseWithExportDialog(const std::string& proposed)
{
    const std::unique_ptr<QFileDialog> dialog = ExportSaveDialog(proposed);
    // An empty result stands for no file chosen, whether there was no dialog, the user cancelled
    // it or it returned no file.
    if (!dialog || ShowModalTracked(dialog.get()) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst().toStdString();
}

int tagOf(const QWidget* choice)
{
    return choice->property(kTagName).toInt();
}

} // namespace

std::string PrintSelectText(int n)
{
    return printSelectTexts().text(n);
}

TPrintSelectFrame::TPrintSelectFrame(QWidget* owner) : TContentFrame(owner), m_designWidth(kDesignWidth)
{
    setObjectName(QStringLiteral("PrintSelectFrame"));
    // The boxes sit on a body that scrolls when the window would be taller than the form can show: OK and
    // Cancel below it must stay reachable.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The boxes' controls take the focus; the body scrolls to the one that has it.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_body = new QWidget;
    m_body->setAutoFillBackground(false);
    m_scroll->setWidget(m_body);
    WhatBox = new QGroupBox(QString::fromStdString(PrintSelectText(2)), m_body);
    FieldsBox = new QGroupBox(QString::fromStdString(PrintSelectText(3)), m_body);
    FieldsCheckListBox = new QListWidget(FieldsBox);
    FieldsCheckListBox->setGeometry(10, 22, kDesignWidth - 2 * kBoxLeft - 20, kFieldsBoxHeight - 32);
    // Hidden explicitly, because LayoutBoxes tests isHidden: before the window is shown no box is
    // visible, but only one hidden on purpose may be left out of the layout.
    FieldsCheckListBox->hide();
    FieldsBox->hide();

    FileTypeBox = new QGroupBox(QString::fromStdString(PrintSelectText(4)), m_body);
    ExcelRadio = new QRadioButton(QString::fromStdString(PrintSelectText(5)), FileTypeBox);
    WordRadio = new QRadioButton(QString::fromStdString(PrintSelectText(6)), FileTypeBox);
    PdfRadio = new QRadioButton(QString::fromStdString(PrintSelectText(7)), FileTypeBox);
    // Set before the signals are connected, so PdfRadioChange doesn't run during construction; the
    // controls start enabled, which already fits the PDF choice.
    PdfRadio->setChecked(true);
    SignPadCheck = new QCheckBox(QString::fromStdString(PrintSelectText(8)), FileTypeBox);
    SignPadCheck->setToolTip(QString::fromStdString(PrintSelectText(9)));
    SignPadCheck->setChecked(true);
    SignAutostartCheck = new QCheckBox(QString::fromStdString(PrintSelectText(10)), FileTypeBox);
    SignAutostartCheck->setChecked(true);
    TemplateCombo = new QComboBox(FileTypeBox);
    TemplateEdBtn = new QPushButton(QString::fromStdString(PrintSelectText(11)), FileTypeBox);
    TemplateEdBtn->setAutoDefault(false);
    LandscapeCheck = new QCheckBox(QString::fromStdString(PrintSelectText(12)), FileTypeBox);

    const int inner = kDesignWidth - 2 * kBoxLeft - 32;
    ExcelRadio->setGeometry(16, 24, inner, 22);
    WordRadio->setGeometry(16, 48, inner, 22);
    PdfRadio->setGeometry(16, 72, 150, 22);
    SignPadCheck->setGeometry(36, 96, inner - 20, 22);
    SignAutostartCheck->setGeometry(56, 120, inner - 40, 22);
    TemplateCombo->setGeometry(16, 152, inner, 26);
    TemplateEdBtn->setGeometry(16, 184, 180, 26);
    LandscapeCheck->setGeometry(16, 216, inner, 22);

    // Both buttons are watched because a change between Excel and Word leaves the PDF button
    // untouched, yet the template controls must follow it. A change between PDF and Word calls the
    // method twice with the same outcome.
    connect(PdfRadio, &QRadioButton::toggled, this, [this] { PdfRadioChange(); });
    connect(WordRadio, &QRadioButton::toggled, this, [this] { PdfRadioChange(); });
    // activated is sent only for a choice by the user. Code that sets the index, such as
    // FillTemplateCombo, must be followed by TemplateComboSelect to bring the order up to date.
    connect(TemplateCombo, qOverload<int>(&QComboBox::activated), this, [this] { TemplateComboSelect(); });
    connect(TemplateEdBtn, &QPushButton::clicked, this, [this] { TemplateEdBtnClick(); });
    LayoutBoxes();
}

TPrintSelectFrame::~TPrintSelectFrame()
{
    beginDestruction();
}

void TPrintSelectFrame::ClearWhatChoices()
{
    // The options are deleted at once and not later, so that the next LayoutBoxes no longer finds
    // them. The layout itself is not redone here, and a width gained from a long caption is kept.
    const QList<QRadioButton*> choices = WhatBox->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    for (auto it = choices.crbegin(); it != choices.crend(); ++it)
        delete *it;
    m_nextWhatTop = 10;
}

QRadioButton* TPrintSelectFrame::AddWhatChoice(const std::string& caption, int number, bool enabled, bool showsFields,
                                               bool checked)
{
    auto* choice = new QRadioButton(QString::fromStdString(caption), WhatBox);
    // The number has to fit into the low byte, as the flag for the fields box shares the tag with
    // it; Choices takes the two apart again.
    const TWhatChoice what{caption, number & 0xFF, enabled, showsFields, checked};
    choice->setProperty(kTagName, what.tag());
    choice->setProperty(kCaptionName, QString::fromStdString(caption));
    // The first option sits below the group box's title. An option shows its whole caption (a receipt names the key
    // and its holder): the window widens for a caption longer than the box, but only as far as the form and the
    // screen show it; a longer caption (a holder named with one endless word) is shortened in the middle and shown
    // whole as the option's tip.
    const int room = widestDesignWidth() - 2 * kBoxLeft - 16 - 8;
    // At the base width of 380 a caption has 336 to itself. If the room is 500 and the option
    // needs 400, it stays whole and the body grows to 20 + 16 + 400 + 8 = 444.
    int needed = choice->sizeHint().width();
    if (needed > room) {
        const QFontMetrics metrics = choice->fontMetrics();
        // What the option needs beyond its text is the round button with its spacing. With a room
        // of 500, a need of 900 and a text of 875, 25 go to the button and 475 remain for the
        // shortened text.
        const int textRoom = room - (needed - metrics.horizontalAdvance(choice->text()));
        choice->setText(metrics.elidedText(QString::fromStdString(caption), Qt::ElideMiddle, std::max(0, textRoom)));
        choice->setToolTip(QString::fromStdString(caption));
        needed = std::min(room, choice->sizeHint().width());
    }
    // The width only grows, so a short option added later doesn't cut off a long one before it.
    m_designWidth = std::max(m_designWidth, 2 * kBoxLeft + 16 + needed + 8);
    // The first option sits at 24 and the next at 48, since m_nextWhatTop starts at 10 and grows
    // by 24.
    choice->setGeometry(16, m_nextWhatTop + 14, std::max(needed, m_designWidth - 2 * kBoxLeft - 16 - 8), 22);
    choice->setEnabled(enabled);
    choice->setChecked(checked);
    // A child added to a parent that is already on screen stays hidden until it is shown.
    choice->show();
    // clicked is sent only for a user's action, so the setChecked above does not show or hide the
    // fields box.
    connect(choice, &QRadioButton::clicked, this, [this, choice] { WhatChoiceClick(choice); });
    // Tab goes through the options first, as they stand above the other boxes (they are made after them).
    QWidget* previous = choice;
    for (QWidget* next :
         std::initializer_list<QWidget*>{FieldsCheckListBox, ExcelRadio, WordRadio, PdfRadio, SignPadCheck,
                                         SignAutostartCheck, TemplateCombo, TemplateEdBtn, LandscapeCheck}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    m_nextWhatTop += 24;
    LayoutBoxes();
    return choice;
}

int TPrintSelectFrame::widestDesignWidth() const
{
    // Starts without a limit and takes the smaller of the screen's and the form's width, as far as
    // they are known. If 800 are available, frame and margin take 60 and the scroll bar 16, then
    // 724 remain; the result never falls below the base width.
    int room = kUnlimitedSize;
    if (const QScreen* shown = screen())
        room = shown->availableGeometry().width();
    const TWindowFrame* host = hostFrame();
    // Until a window holds the frame, its own parent gives the limit.
    if (const QWidget* area = host ? host->parentWidget() : parentWidget())
        room = std::min(room, area->width());
    const int chrome = windowFrameSizeFor(0, 0, 0, 0).width() + kFormMargin;
    return std::max(kDesignWidth, room - chrome - m_scroll->verticalScrollBar()->sizeHint().width());
}

void TPrintSelectFrame::SetFieldColumns(TTableCols* columns)
{
    // The columns are not copied and not freed here; the frame hands the same pointer back in
    // Choices, so they must live as long as it is used.
    m_columns = columns;
    m_fieldListSet = columns != nullptr;
    FieldsCheckListBox->clear();
    if (!columns) {
        FieldsCheckListBox->hide();
        return;
    }
    FieldsCheckListBox->setUpdatesEnabled(false);
    for (int i = 0; i < columns->count(); ++i) {
        // Each column gets one line, a null one an empty unchecked line, so that line i keeps
        // belonging to column i.
        const TTableCol* col = columns->col(i);
        auto* line =
            new QListWidgetItem(QString::fromStdString(col ? col->Caption : std::string()), FieldsCheckListBox);
        line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
        line->setCheckState(col && !col->Hidden ? Qt::Checked : Qt::Unchecked);
    }
    FieldsCheckListBox->setUpdatesEnabled(true);
    FieldsCheckListBox->show();
}

void TPrintSelectFrame::FillTemplateCombo(std::int32_t selectId)
{
    const TPrintOrder* o = order();
    TStringList names;
    // Without an order the list stays empty.
    if (o)
        FillTemplateNames(o->RecordKind, o->TransferMode, names);
    TemplateCombo->clear();
    // An id of 0 or one not in the list selects the first entry. With the ids 4, 7 and 9, 9
    // selects index 2 and 5 selects index 0; an empty list gets -1.
    int selected = 0;
    for (int i = 0; i < names.count(); ++i) {
        const auto id = static_cast<std::int32_t>(names.objectInt(i));
        TemplateCombo->addItem(QString::fromStdString(names.strings(i)), id);
        if (id != 0 && id == selectId)
            selected = i;
    }
    TemplateCombo->setCurrentIndex(TemplateCombo->count() > 0 ? selected : -1);
}

void TPrintSelectFrame::LayoutBoxes()
{
    const int width = m_designWidth - 2 * kBoxLeft;
    // A caller that offers no record choice (a list print) shows no empty group for them.
    const bool anyChoice = !WhatBox->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly).isEmpty();
    WhatBox->setVisible(anyChoice);
    // Starts one gap above the top margin, so that y + kBoxGap is 10 for whichever box comes
    // first. With one option the first box ends at 74, the file type box runs from 104 to 354 and
    // the body is 364 high.
    int y = 10 - kBoxGap;
    if (anyChoice) {
        WhatBox->setGeometry(kBoxLeft, 10, width, m_nextWhatTop + 30);
        y = WhatBox->geometry().bottom() + 1;
    }
    if (!FieldsBox->isHidden()) {
        FieldsBox->setGeometry(kBoxLeft, y + kBoxGap, width, kFieldsBoxHeight);
        y = FieldsBox->geometry().bottom() + 1;
    }
    FileTypeBox->setGeometry(kBoxLeft, y + kBoxGap, width, kFileTypeBoxHeight);
    const int bodyHeight = FileTypeBox->geometry().bottom() + 1 + 10;
    m_body->resize(m_designWidth, bodyHeight);

    TWindowFrame* host = hostFrame();
    int height = bodyHeight;
    // Without a window there is no limit yet, and the frame takes the body's full height.
    if (const QWidget* area = host ? host->parentWidget() : nullptr) {
        // A hidden title bar or foot panel takes no room and counts as 0.
        const int chrome = windowFrameSizeFor(0, 0, host->windowBar()->isHidden() ? 0 : host->windowBar()->height(),
                                              host->footPanel()->isHidden() ? 0 : host->footPanel()->height())
                               .height();
        // The limit applies to the whole window, so its frame is added before the comparison and
        // taken off again after it.
        height = std::min(bodyHeight,
                          sizeWithinParent(0, bodyHeight + chrome, area->width(), area->height()).height() - chrome);
        height = std::max(height, kMinVisibleHeight);
    }
    const bool scrolls = height < bodyHeight;
    // The scroll bar gets extra width beside the body; otherwise it would cover the right edge of
    // the boxes.
    const int frameWidth = m_designWidth + (scrolls ? m_scroll->verticalScrollBar()->sizeHint().width() : 0);
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scroll->setGeometry(0, 0, frameWidth, height);
    SetDesiredSize(frameWidth, height);
    resize(frameWidth, height);
    // The window follows each change of the content, such as the fields box appearing.
    if (host)
        host->SizeForContent(frameWidth, height);
}

void TPrintSelectFrame::PrepareShow()
{
    TWindowFrame* host = hostFrame();
    if (!host)
        return;
    // A wait panel laid over the window by the work that asks here (a handover before its receipt) would
    // cover the choices: the work waits for the user now, so the panel goes.
    HidePleaseWait();
    // The size must be final before the window is centred.
    LayoutBoxes();
    host->Centre();
    host->show();
    if (TContentForm* form = host->ParentContentForm())
        form->AddModalFrame(host);
    // Lets the window be drawn before the signing program is looked for and the template is
    // resolved.
    ProcessMessagesCounted();
    // The pad stays on only if a signing program can be used; the box is not disabled, just
    // unticked.
    if (SignPadCheck->isChecked() && !SigningProgramAvailable())
        SignPadCheck->setChecked(false);
    ProcessMessagesCounted();
    // Filling the template list sends no activated signal, so the entry preselected there reaches
    // the order only through this call.
    TemplateComboSelect();
}

TPrintSelectChoices TPrintSelectFrame::Choices() const
{
    TPrintSelectChoices choices;
    for (const QRadioButton* choice : WhatBox->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
        const int tag = tagOf(choice);
        // The caption comes from the property, because the button's own text may be shortened.
        choices.What.push_back({choice->property(kCaptionName).toString().toStdString(), tag & 0xFF,
                                choice->isEnabled(), TPrintSelectChoices::ShowsFields(tag), choice->isChecked()});
    }
    choices.Columns = m_columns;
    choices.FieldListSet = m_fieldListSet;
    // Same order as the columns, so entry i tells whether column i is ticked.
    for (int i = 0; i < FieldsCheckListBox->count(); ++i)
        choices.FieldChecked.push_back(FieldsCheckListBox->item(i)->checkState() == Qt::Checked);
    choices.ExcelChecked = ExcelRadio->isChecked();
    choices.WordChecked = WordRadio->isChecked();
    choices.PdfChecked = PdfRadio->isChecked();
    choices.SignPadChecked = SignPadCheck->isChecked();
    choices.SignAutostartChecked = SignAutostartCheck->isChecked();
    choices.LandscapeChecked = LandscapeCheck->isChecked();
    return choices;
}

void TPrintSelectFrame::ReadChoices()
{
    // Without an order there is nothing to write the choices to.
    if (TPrintOrder* o = order())
        Choices().ReadChoices(*o);
}

void TPrintSelectFrame::PdfRadioChange()
{
    // A Word document is made from a Word template, so the template stays to be chosen (and edited) for it;
    // only the spreadsheet needs none. Landscape is a page setting of the PDF alone.
    const bool pdf = PdfRadio->isChecked();
    const bool withTemplate = pdf || WordRadio->isChecked();
    TemplateCombo->setEnabled(withTemplate);
    TemplateEdBtn->setEnabled(withTemplate);
    LandscapeCheck->setEnabled(pdf);
}

void TPrintSelectFrame::TemplateComboSelect()
{
    TPrintOrder* o = order();
    if (!o)
        return;
    const int index = TemplateCombo->currentIndex();
    // An empty template list has index -1 and gives id 0.
    const auto id = index >= 0 ? static_cast<std::int32_t>(TemplateCombo->itemData(index).toInt()) : 0;
    bool disabledHere = false;
    // The function passed in locks the window if ResolveOrderTemplate calls it. disabledHere
    // records whether the lock was set by this call, so that only such a lock is lifted below.
    ResolveOrderTemplate(*o, id, [this, &disabledHere] {
        disabledHere = SetHostWindowFrameEnabled(this, false);
        ProcessMessagesCounted();
    });
    if (disabledHere)
        (void)SetHostWindowFrameEnabled(this, true);
    // A Word document is filled from a Word template, the standard template's shipped Word file included: without
    // one the choice is not offered (it would only be refused at OK).
    const bool word = o->Template.IsWord || !StandardWordTemplateOf(o->Template).empty();
    // If Word was selected and is no longer possible, the choice moves to PDF, and the toggled
    // signals adjust the template controls.
    WordRadio->setEnabled(word);
    if (!word && WordRadio->isChecked())
        PdfRadio->setChecked(true);
}

void TPrintSelectFrame::TemplateEdBtnClick()
{
    if (RightDenied(gUserAuth, UserCanTextSettings))
        return;
    // Disabled before messages are processed, as a second click waiting in the queue would open
    // the editor again.
    TemplateEdBtn->setEnabled(false);
    ProcessMessagesCounted();
    // The editor works on the same order, so the current choices go into it first.
    ReadChoices();
    TWindowFrame* host = hostFrame();
    // The frame can be destroyed while the editor runs; no member may be touched afterwards until
    // this guard has been tested.
    const QPointer<TPrintSelectFrame> self(this);
    if (host)
        host->hide();
    const int index = TemplateCombo->currentIndex();
    const auto id = index >= 0 ? static_cast<std::int32_t>(TemplateCombo->itemData(index).toInt()) : 0;
    QWidget* owner = host ? static_cast<QWidget*>(host->ParentContentForm()) : printOwnerForm();
    const int result = m_orderVar ? RunHtmlEditorFrame(owner, id, m_orderVar, {}) : 0;
    if (!self)
        return;
    // Only OK can have changed the templates. The list is rebuilt with the order's template
    // selected, then resolved again, since the rebuilding alone doesn't update the order.
    if (result == kModalOk) {
        FillTemplateCombo(order() ? order()->Template.id : 0);
        TemplateComboSelect();
    }
    TemplateEdBtn->setEnabled(true);
    // The window is looked up again rather than reusing the pointer from before the editor ran.
    if (TWindowFrame* h = hostFrame())
        h->show();
}

void TPrintSelectFrame::WhatChoiceClick(QRadioButton* choice)
{
    if (!choice || !choice->isChecked())
        return;
    const bool show = TPrintSelectChoices::ShowsFields(tagOf(choice));
    // Nothing to do if the box is already in the wanted state: with show true and the box not
    // hidden, both sides are false and the method returns without a new layout.
    if (FieldsBox->isHidden() == !show)
        return;
    FieldsBox->setVisible(show);
    LayoutBoxes();
}

TPrintSelectFrame* ExecutePrintSelect(QWidget* ownerForm, TPrintOrder*& orderVar, bool signPad)
{
    TContentForm* form = TContentForm::formOf(ownerForm);
    // The two failures return null before a frame exists, so the caller has nothing to free.
    if (!form)
        return nullptr;
    TWindowFrame* window = form->NewWindowFrame(true);
    if (!window)
        return nullptr;
    auto* frame = new TPrintSelectFrame(form->clientArea());
    window->SetContent(frame, true);
    // Only the address is kept. The frame thus sees the order the caller's variable points to at
    // that moment, even after it was replaced or set to null.
    frame->setOrderVar(&orderVar);
    const QPointer<TPrintSelectFrame> guard(frame);
    // The window may still ask after the frame is gone, so the function holds a guarded pointer
    // instead of this frame's address.
    window->OnCloseQuery = [guard](TWindowFrame* sender, int result, bool& allow) {
        PrintSelectCloseQuery(guard.data(), sender, result, allow);
    };
    window->SetCaption("Drucken oder exportieren");
    frame->SignPadCheck->setChecked(TPrintSelectChoices::InitialSignPad(signPad));
    return frame;
}

void PrintSelectCloseQuery(TPrintSelectFrame* frame, TWindowFrame*, int modalResult, bool& canClose)
{
    // Without a frame canClose keeps the value it came with.
    if (!frame)
        return;
    // The conditional yields a copy that the reference keeps alive, so replacing the installed
    // chooser while the query runs doesn't disturb it.
    const TExportFileChooser& chooser = exportChooser() ? exportChooser() : TExportFileChooser(&chooseWithExportDialog);
    // The current state of the controls is gathered for this query alone; the answer goes back to
    // the window through canClose.
    canClose = frame->Choices().CloseQuery(frame->order(), modalResult, chooser);
}

void setPrintSelectExportChooser(TExportFileChooser chooser)
{
    // Passing an empty chooser brings the save dialog back.
    exportChooser() = std::move(chooser);
}

void setPrintOwnerForm(QWidget* form)
{
    // The form is not owned; null removes the override.
    ownerOverride() = form;
}

QWidget* printOwnerForm()
{
    // A form set by setPrintOwnerForm comes first, as long as it exists.
    if (QWidget* form = ownerOverride().data())
        return form;
    return PowerEventWindow;
}
