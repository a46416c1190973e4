#pragma once
// The guided tour over the main pages: a yellow text panel with "Weiter" and "Tour beenden" over the page area and
// a yellow frame of four bars around the control a step talks about. Its texts come from its own language file
// "System/Languages/DemoTour.lng" (the bundle's system files first, else beside the program). The tour reaches
// the pages only through the main window: pages by number, their controls by object name, so that the shell does
// not depend on the page libraries.
#include <QFrame>
#include <QPointer>
#include <QPushButton>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QWidget;
class TClavoraForm;

// The tour's language file below the program folder.
inline constexpr const char* kDemoTourLngRelative = "System/Languages/DemoTour.lng";

class TDemoTour
{
public:
    // Where the text panel goes in the page area.
    enum TPlacement : std::uint8_t { UpperHalf = 0, WholeArea = 1, LowerHalf = 2 };
    static constexpr int kPanelWidth = 700;
    static constexpr int kButtonWidth = 120;
    static constexpr int kButtonHeight = 30;
    static constexpr int kBarSize = 12;
    static constexpr int kLineHeight = 24;
    static constexpr std::uint8_t kLastStep = 13;

    explicit TDemoTour(TClavoraForm& form);
    ~TDemoTour();
    TDemoTour(const TDemoTour&) = delete;
    TDemoTour& operator=(const TDemoTour&) = delete;

    // Runs the step due and moves on to the next one.
    void RunStep();
    void EndTour();
    // "Tour beenden": ends the tour, then the demo-state notice once.
    void EndBtnClick();
    void Place();

    std::uint8_t step() const { return m_step; }
    void setStep(std::uint8_t step) { m_step = step; }
    std::uint8_t placement() const { return m_placement; }
    bool noticeShown() const { return m_noticeShown; }

    QFrame* textPanel() const { return m_textPanel; }
    const std::vector<QLabel*>& textLines() const { return m_textLines; }
    QPushButton* nextButton() const { return m_nextBtn; }
    QPushButton* endButton() const { return m_endBtn; }
    // Top, left, right and bottom bar.
    QFrame* frameBar(std::size_t i) const { return m_bars[i]; }
    QWidget* target() const { return m_target; }
    QWidget* secondTarget() const { return m_secondTarget; }
    // The panel's text of the current step, lines joined by "\n".
    QString text() const;

private:
    void createControls();
    void showText(std::uint8_t mode, int n);
    void frameControl(QWidget* target, QWidget* second);
    void hideFrame();
    void showDemoNotice();
    void showPage(int page);
    QWidget* control(int page, const char* name) const;
    void selectFirstIfNone(int page);
    void switchOnShowAllDoors();

    QPointer<TClavoraForm> m_form;
    QPointer<QFrame> m_textPanel;
    std::vector<QLabel*> m_textLines;
    QPointer<QPushButton> m_nextBtn;
    QPointer<QPushButton> m_endBtn;
    std::array<QPointer<QFrame>, 4> m_bars{};
    std::uint8_t m_placement = LowerHalf;
    std::uint8_t m_step = 0;
    bool m_noticeShown = false;
    // The tabs the tour made visible (cylinders are hidden at first); ending the tour hides them again.
    std::vector<int> m_openedTabs;
    QPointer<QWidget> m_target;
    QPointer<QWidget> m_secondTarget;
};

// What the main menu and the logout call (through IShellWindows). StartDemoTour loads the tour's language file (an
// error naming the path when there is none, and no tour), then runs the tour from its first step.
void StartDemoTour();
void EndDemoTour();
// The main window was laid out again.
void RelocateDemoTour();
// The program's language changed: the step shown is shown again in the new language.
void DemoTourLanguageChanged();

// Binds the tour to the main window; RemoveDemoTour frees the tour with its language (the window goes).
void InstallDemoTour(TClavoraForm& form);
void RemoveDemoTour();
// The tour of this window (null before its first start).
TDemoTour* demoTour();
