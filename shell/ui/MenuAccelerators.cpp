/*
 * Hangs an event filter on a menu bar and on the menus below it, found by walking down the actions
 * from the bar. An added, removed or changed action starts a whole round for the widget it belongs
 * to: marks are stripped from the captions, letters are chosen in passes, and the marked captions
 * are written back. Each round starts with no letter taken, so letters differ within one menu but
 * may recur in another.
 */
#include "shell/ui/MenuAccelerators.h"

#include <QAction>
#include <QActionEvent>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{

bool isMarkable(QChar c)
{
    return c.isLetterOrNumber();
}

// The caption with "&&" for every plain "&" and a "&" before the character at index.
QString marked(const QString& caption, qsizetype index)
{
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // An index of -1 matches no position and leaves the caption unmarked. "Cut & Paste" with
        // index 0 becomes "&Cut && Paste".
        if (i == index)
            out += QLatin1Char('&');
        out += caption[i];
        if (caption[i] == QLatin1Char('&'))
            out += QLatin1Char('&');
    }
    return out;
}

// Pass 0 takes only the caption's first letter, pass 1 a word's first letter, pass 2 any letter or digit.
qsizetype chooseLetter(const QString& caption, const QSet<QChar>& taken, int pass)
{
    // The text after a tab is shown as the shortcut, so no letter is taken from it.
    qsizetype end = caption.indexOf(QLatin1Char('\t'));
    if (end < 0)
        end = caption.size();
    for (qsizetype i = 0; i < end; ++i) {
        const bool wordStart = i == 0 || !isMarkable(caption[i - 1]);
        // Taken letters are kept in upper case, so "s" and "S" count as the same. With S taken,
        // "Save as" gets nothing in pass 0 and the "a" of "as" in pass 1.
        if (isMarkable(caption[i]) && !taken.contains(caption[i].toUpper()) && (pass == 2 || wordStart))
            return i;
        if (pass == 0 && isMarkable(caption[i]))
            return -1;
    }
    return -1;
}

// Watches the bar and its menus; every change of an entry marks the entries of that menu again, from their plain
// captions, so the letters follow from the captions shown alone.
class TAcceleratorKeeper : public QObject
{
public:
    explicit TAcceleratorKeeper(QMenuBar* bar) : QObject(bar) { watch(bar); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (!m_busy && (type == QEvent::ActionChanged || type == QEvent::ActionAdded || type == QEvent::ActionRemoved))
            if (auto* owner = qobject_cast<QWidget*>(watched)) {
                if (type == QEvent::ActionAdded)
                    if (QAction* action = static_cast<QActionEvent*>(event)->action(); action && action->menu())
                        watch(action->menu());
                mark(owner);
            }
        return false;
    }

private:
    void watch(QWidget* owner)
    {
        if (!owner || m_watched.contains(owner))
            return;
        m_watched.insert(owner);
        // A later menu may be created at the same address; a stale entry would keep it from being
        // watched.
        connect(owner, &QObject::destroyed, this, [this, owner] { m_watched.remove(owner); });
        owner->installEventFilter(this);
        for (QAction* action : owner->actions())
            if (QMenu* menu = action->menu())
                watch(menu);
        mark(owner);
    }

    void mark(QWidget* owner)
    {
        // The setText calls below send ActionChanged back to this filter, which would start a new
        // round inside this one.
        m_busy = true;
        std::vector<QAction*> entries;
        for (QAction* action : owner->actions())
            if (!action->isSeparator() && !action->text().isEmpty())
                entries.push_back(action);
        std::stable_partition(entries.begin(), entries.end(), [](const QAction* a) { return a->isVisible(); });
        // The entries shown choose first, in their order: a caption's first letter before a word's first letter
        // before any other.
        QSet<QChar> taken;
        std::vector<QString> captions;
        std::vector<qsizetype> letters(entries.size(), -1);
        for (const QAction* action : entries)
            captions.push_back(CaptionWithoutAccelerator(action->text()));
        const auto shown = static_cast<std::size_t>(
            std::find_if(entries.begin(), entries.end(), [](const QAction* a) { return !a->isVisible(); }) -
            entries.begin());
        // Hidden entries go through their passes after the shown ones and get only what is left.
        // "Save", "Save as" and "Search" become "&Save", "Save &as" and "S&earch".
        for (const auto& [from, to] : {std::pair{std::size_t{0}, shown}, std::pair{shown, entries.size()}})
            for (int pass = 0; pass < 3; ++pass)
                for (std::size_t i = from; i < to; ++i)
                    if (letters[i] < 0)
                        if (const qsizetype at = chooseLetter(captions[i], taken, pass); at >= 0) {
                            letters[i] = at;
                            taken.insert(captions[i][at].toUpper());
                        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const QString text = marked(captions[i], letters[i]);
            if (entries[i]->text() != text)
                entries[i]->setText(text);
        }
        m_busy = false;
    }

    QSet<QObject*> m_watched;
    bool m_busy = false;
};

} // namespace

void KeepMenuAccelerators(QMenuBar* bar)
{
    // The bar owns the keeper as its child and deletes it.
    if (bar)
        new TAcceleratorKeeper(bar);
}

QString CaptionWithoutAccelerator(const QString& caption)
{
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A doubled ampersand gives one, a single one before another character is dropped, and one
        // at the very end stays.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            if (caption[i + 1] == QLatin1Char('&'))
                ++i;
            else
                continue;
        }
        out += caption[i];
    }
    return out;
}
