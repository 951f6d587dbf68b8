#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "platform/gui/dialogs.h"

using namespace platform;

TEST(DialogScript, RecordsBoxesAndHandsOutQueuedAnswersThenDefaults)
{
    DialogScript::begin();
    DialogScript::answer(mrAbort);
    EXPECT_EQ(MessageDlg("retry?", MsgDlgType::Confirmation, mbAbort | mbRetry), mrAbort);
    EXPECT_EQ(MessageDlg("again?", MsgDlgType::Confirmation, mbAbort | mbRetry), mrRetry);
    AppMessageBox("Error reading file: x", "Error");
    ASSERT_EQ(DialogScript::shown().size(), 3u);
    EXPECT_EQ(DialogScript::shown()[2].caption, "Error");
    EXPECT_EQ(DialogScript::shown()[2].kind, ShownDialog::AppBox);
    DialogScript::end();
}

// Each kind of box, shown for real, shows a hostile device reply as plain text: no link, image or heading.
// A path is never broken inside: it takes a line of its own, as wide as it needs.
TEST(DialogBoxes, DeviceTextIsShownAsPlainText)
{
    const QString hostile = QStringLiteral("Ftp Error: 530 <a href=\"file:///etc/passwd\">click here</a>"
                                           "<img src=\"file:///etc/hostname\"><h1>Device locked</h1>");
    const QString path = "/home/operator/Messdaten/Reg001/Stat005/2025/10/" + QString(20, u'x') + "-005.dbb";
    QStringList shown;
    bool wide = false;
    QTimer poll;  // closes each box it finds; the test's time-out ends a box that never comes
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            shown << (label && label->textFormat() == Qt::PlainText ? label->text() : QStringLiteral("rich"));
            wide = label->minimumWidth() >= label->fontMetrics().horizontalAdvance(path);
            box->buttons().first()->click();
        }
    });
    poll.start(10);
    MessageDlg(hostile, MsgDlgType::Confirmation, mbAbort | mbRetry);
    ShowMessage(hostile);
    AppMessageBox(hostile, "Error");
    EXPECT_EQ(shown, QStringList({hostile, hostile, hostile}));
    AppMessageBox("Error reading file: " + path + " (a reason of some length)", "Error");
    EXPECT_TRUE(wide && shown.back() == "Error reading file:\n" + path + " (a reason of some length)");
}
