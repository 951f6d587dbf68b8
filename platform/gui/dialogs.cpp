/*
 * Shows the program's message boxes or, while a test script runs, records each box and answers it
 * from a queue without showing anything. Each entry point checks Closing() first, then scripting,
 * and only then builds a plain-text QMessageBox whose lines are rewrapped so that paths stay
 * whole. The script state is file-level globals shared by the three entry points and DialogScript;
 * captions come from one static DialogCaptions.
 */
#include "platform/gui/dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "platform/gui/eventwait.h"

namespace platform {

namespace {
bool g_scripted = false;
std::deque<int> g_answers;
std::vector<ShownDialog> g_shown;
std::function<void()> g_meanwhile;

// The answer of a scripted box with no queued answer: the first of OK, Yes, Retry, Cancel, No,
// Abort and Ignore that it offers; mbYes|mbNo gives mrYes, no buttons mrOk.
int defaultAnswer(unsigned buttons)
{
    if (buttons & mbOK)
        return mrOk;
    if (buttons & mbYes)
        return mrYes;
    if (buttons & mbRetry)
        return mrRetry;
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    if (buttons & mbAbort)
        return mrAbort;
    if (buttons & mbIgnore)
        return mrIgnore;
    return mrOk;
}

// A closing program opens no box: nobody may be there to answer it. The text goes to the
// error output instead, and the box takes the answer that starts nothing.
int NotShownWhileClosing(const QString& text, unsigned buttons)
{
    qWarning("%s", qPrintable(text));
    // Cancel goes before No, No before Abort: mbYes|mbNo|mbCancel answers mrCancel.
    for (const auto& [bit, result] : {std::pair{mbCancel, mrCancel}, {mbNo, mrNo}, {mbAbort, mrAbort}})
        if (buttons & bit)
            return result;
    return mrOk;
}

DialogCaptions& captions()
{
    static DialogCaptions c;
    return c;
}

// A box wraps its text at 500 pixels, also inside a path (after each '/'). A line that names
// a path (a word that begins with '/') is kept whole where the screen lets a box grow that
// wide without breaking lines anywhere, else the path goes to a line of its own; other lines
// wrap at blanks as before.
void KeepPathsWhole(QMessageBox& box)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return;
    const QFontMetrics metrics(label->font());
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    // The box's own bound (less its icon and margins), beyond which it breaks lines anywhere.
    const int bound = (screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000)) - 160;
    int widest = 0;
    QStringList lines = box.text().split(u'\n');
    for (QString& line : lines) {
        const qsizetype blank = line.indexOf(QStringLiteral(" /"));  // before a path, after its message
        // A line with a path after a blank, or starting with one, stays as it is when its whole
        // width fits the bound; it only widens the label.
        if ((blank >= 0 || line.startsWith(u'/')) && metrics.horizontalAdvance(line) <= bound) {
            widest = std::max(widest, metrics.horizontalAdvance(line));
            continue;
        }
        // The path's width runs from after the blank up to the next blank.
        const int pathWidth = blank < 0 ? 0 : metrics.horizontalAdvance(line.mid(blank + 1).section(u' ', 0, 0));
        if (blank >= 0 && pathWidth <= bound) {
            widest = std::max(widest, pathWidth);
            // A path that fits alone gets a line of its own: the blank before it becomes a line
            // break, and the label is widened to hold it.
            line[blank] = u'\n';
        }
        // Each word, capped at the bound, sets a floor on the label's width.
        for (const QString& word : line.split(QRegularExpression(QStringLiteral("\\s")), Qt::SkipEmptyParts))
            widest = std::max(widest, std::min(metrics.horizontalAdvance(word), bound));
    }
    box.setText(lines.join(u'\n'));
    label->setMinimumWidth(widest + 2);
}
}  // namespace

void SetDialogCaptions(const DialogCaptions& c)
{
    captions() = c;
}

QString AppTitle()
{
    const QString& t = captions().application;
    return t.isEmpty() ? QCoreApplication::applicationName() : t;
}

void DialogScript::begin()
{
    g_scripted = true;
    g_answers.clear();
    g_shown.clear();
}

void DialogScript::end()
{
    // The record of shown boxes is kept, for reading after end; queued answers and the meanwhile
    // callback are dropped.
    g_scripted = false;
    g_answers.clear();
    g_meanwhile = nullptr;
}

bool DialogScript::active()
{
    return g_scripted;
}
void DialogScript::answer(int modalResult)
{
    g_answers.push_back(modalResult);
}
void DialogScript::whileShown(std::function<void()> meanwhile)
{
    g_meanwhile = std::move(meanwhile);
}
const std::vector<ShownDialog>& DialogScript::shown()
{
    return g_shown;
}
void DialogScript::clearShown()
{
    g_shown.clear();
}

int DialogScript::take(const ShownDialog& d)
{
    static bool inMeanwhile = false;  // a box opened meanwhile is answered at once
    // std::exchange sets the flag and yields its old value, so the callback runs only for the
    // outermost box and never for a box it opens itself.
    if (g_meanwhile && !std::exchange(inMeanwhile, true)) {
        g_meanwhile();
        inMeanwhile = false;
    }
    ShownDialog rec = d;
    if (!g_answers.empty()) {
        rec.result = g_answers.front();
        g_answers.pop_front();
    } else {
        rec.result = defaultAnswer(d.buttons);
    }
    g_shown.push_back(rec);
    return rec.result;
}

int MessageDlg(const QString& text, MsgDlgType type, unsigned buttons)
{
    // Closing is checked before scripting, so even under a script a closing program records
    // nothing and gets the closing answer.
    if (Closing())
        return NotShownWhileClosing(text, buttons);
    QString caption;
    switch (type) {
    case MsgDlgType::Warning: caption = captions().warning; break;
    case MsgDlgType::Error: caption = captions().error; break;
    case MsgDlgType::Information: caption = captions().information; break;
    case MsgDlgType::Confirmation: caption = captions().confirmation; break;
    case MsgDlgType::Custom: caption = AppTitle(); break;
    }
    // The record carries the caption the box would have had; its result of 0 is filled in by take.
    if (DialogScript::active())
        return DialogScript::take({ShownDialog::Typed, caption, text, type, buttons, 0});

    QMessageBox box;
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);  // texts may come from a device: never markup or links
    box.setText(text);
    KeepPathsWhole(box);
    switch (type) {
    case MsgDlgType::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgDlgType::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgDlgType::Information: box.setIcon(QMessageBox::Information); break;
    case MsgDlgType::Confirmation: box.setIcon(QMessageBox::Question); break;
    case MsgDlgType::Custom: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct Map {
        unsigned bit;
        QMessageBox::StandardButton sb;
        int mr;
    };
    // Ties each button bit to Qt's button and to the modal result; the same table maps the pressed
    // button back.
    static const Map map[] = {
        {mbYes, QMessageBox::Yes, mrYes},
        {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk},
        {mbCancel, QMessageBox::Cancel, mrCancel},
        {mbAbort, QMessageBox::Abort, mrAbort},
        {mbRetry, QMessageBox::Retry, mrRetry},
        {mbIgnore, QMessageBox::Ignore, mrIgnore},
    };
    QMessageBox::StandardButtons sbs;
    for (const Map& m : map)
        if (buttons & m.bit)
            sbs |= m.sb;
    if (!sbs)
        sbs = QMessageBox::Ok;
    box.setStandardButtons(sbs);
    const int r = box.exec();
    for (const Map& m : map)
        if (r == m.sb)
            return m.mr;
    // An exec result that matches no entry counts as Cancel where the box offers it, else mrNone.
    return (buttons & mbCancel) ? mrCancel : mrNone;
}

void ShowMessage(const QString& text)
{
    if (Closing()) {
        NotShownWhileClosing(text, mbOK);
        return;
    }
    if (DialogScript::active()) {
        // A scripted notice is recorded as Notice, with the application title, the Custom type and
        // OK.
        DialogScript::take({ShownDialog::Notice, AppTitle(), text, MsgDlgType::Custom, mbOK, 0});
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, AppTitle(), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    KeepPathsWhole(box);
    box.exec();
}

void AppMessageBox(const QString& text, const QString& caption)
{
    if (Closing()) {
        NotShownWhileClosing(text, mbOK);
        return;
    }
    if (DialogScript::active()) {
        DialogScript::take({ShownDialog::AppBox, caption, text, MsgDlgType::Custom, mbOK, 0});
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    KeepPathsWhole(box);
    box.exec();
}

}  // namespace platform
