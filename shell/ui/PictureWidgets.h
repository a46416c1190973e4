#pragma once
// A picture stretched over its parent's client area, behind the parent's other controls (the gradient
// background of window frames and pages).
#include <QImage>
#include <QWidget>

#include <cstdint>

class TStretchImage : public QWidget
{
    Q_OBJECT
public:
    explicit TStretchImage(QWidget* parent);
    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QImage m_picture;
};

// A 16-pixel wide gradient picture of that height from top to bottom colour (Windows colour values), stretched
// over the parent and sent to the back.
TStretchImage* CreateLogoImage(QWidget* parent, int height, std::uint32_t topColour, std::uint32_t bottomColour);
