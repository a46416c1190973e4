#include "handover/ui/PinningFrameUnit.h"

#include "handover/PinningText.h"
#include "store/CoreTexts.h"

#include <QLabel>

#include <algorithm>

namespace
{

constexpr int kRowPitch = 16;
constexpr int kCaptionLeft = 4;
constexpr int kValueLeft = 100;

} // namespace

TPinningFrame::TPinningFrame(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("PinningFrame"));
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    setFont(font);
    addRow(std::string(kPinCaptionNone), {});
    fitRows();
}

void TPinningFrame::fitRows()
{
    // The owner lays its rows out below the frame: the frame's size is what the layout gives it, so it asks for
    // its height (a plain resize drew the rows over the "Anzahl" row below) and for the width its texts need. A
    // caption longer than its column ("Build-up pins") pushes the values to the right.
    int valueLeft = kValueLeft;
    for (const QLabel* caption : m_captions)
        valueLeft = std::max(valueLeft, kCaptionLeft + caption->width() + 8);
    int width = valueLeft;
    for (QLabel* value : m_values) {
        value->move(valueLeft, value->y());
        width = std::max(width, valueLeft + value->width() + 4);
    }
    const int height = kRowPitch * RowCount() + kRowPitch;
    setFixedHeight(height);
    setMinimumWidth(width);
    resize(std::max(this->width(), width), height);
}

QLabel* TPinningFrame::CaptionLabel(int row) const
{
    return row >= 0 && row < RowCount() ? m_captions[static_cast<std::size_t>(row)] : nullptr;
}

QLabel* TPinningFrame::ValueLabel(int row) const
{
    return row >= 0 && row < RowCount() ? m_values[static_cast<std::size_t>(row)] : nullptr;
}

void TPinningFrame::freeRows()
{
    for (QLabel* label : m_captions)
        delete label;
    for (QLabel* label : m_values)
        delete label;
    m_captions.clear();
    m_values.clear();
}

void TPinningFrame::addRow(const std::string& caption, const std::string& value)
{
    const int top = kRowPitch * RowCount() + 4;
    auto* captionLabel = new QLabel(QString::fromStdString(TranslateFromGerman(caption).Text), this);
    captionLabel->move(kCaptionLeft, top);
    captionLabel->adjustSize();
    captionLabel->show();
    auto* valueLabel = new QLabel(QString::fromStdString(value), this);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(11);
    valueLabel->setFont(mono);
    valueLabel->move(kValueLeft, top);
    valueLabel->adjustSize();
    valueLabel->show();
    m_captions.push_back(captionLabel);
    m_values.push_back(valueLabel);
}

void TPinningFrame::ShowPinning(const std::string& pinText)
{
    freeRows();
    m_leadingField = SplitPinText(pinText).lead;
    for (const TPinDisplayRow& row : PinningDisplayRows(pinText))
        addRow(row.caption, row.value);
    fitRows();
    if (OnHeightChanged)
        OnHeightChanged();
}
