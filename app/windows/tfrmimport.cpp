/*
 * Copies hour files from a folder the user picks into the current station's data folder. Each
 * showing asks for the folder one event-loop turn after the show. If the user cancels,
 * CloseOnPaint is set, and the next paint or zero timer closes the window. An accepted folder is
 * scanned into the list, with each entry's text also as its tool tip. The import goes through the
 * list in order, and each entry's text is rewritten to show what happened to it. Exit during the
 * import only sets m_stopImport, and the loop checks it between files. Every result passed on is 1
 * or 2.
 */
#include "app/windows/tfrmimport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "data/dbbimport.h"
#include "data/dbbnames.h"
#include "data/localpath.h"
#include "data/stationsettings.h"
#include "app/texts/sprachen.h"
#include "app/texts/systemreason.h"
#include "app/windows/tfrmdirselect.h"
#include "app/windows/tfrmstation.h"
#include "platform/gui/eventwait.h"
#include "platform/gui/exceptionguard.h"
#include "platform/core/named.h"
#include "platform/gui/steadywidgets.h"
#include "platform/gui/waitcursor.h"

using platform::Named;

TfrmImport* frmImport = nullptr;

// Import stays disabled until a scanned folder yields at least one file.
TfrmImport::TfrmImport(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmImport"));
    pnlFileList = Named(new QFrame(this), "pnlFileList");
    lbxFiles = Named(new QListWidget(pnlFileList), "lbxFiles");
    lbxFiles->setMinimumSize(560, 260);
    // One line each: the list need not measure every entry again whenever one changes. An
    // entry longer than the list scrolls, and its tool tip shows it whole.
    lbxFiles->setUniformItemSizes(true);
    lbxFiles->setItemDelegate(new platform::UniformRowDelegate(lbxFiles));
    lbxFiles->setTextElideMode(Qt::ElideNone);
    pnlDir = Named(new QFrame(pnlFileList), "pnlDir");
    pnlDir->setFrameShape(QFrame::Panel);
    pnlDir->setFrameShadow(QFrame::Sunken);
    lblRootDir = Named(new QLabel(pnlDir), "lblRootDir");
    // Plain text keeps a path that contains markup characters from being shown as rich text.
    lblRootDir->setTextFormat(Qt::PlainText);
    bbtImport = Named(new QPushButton(this), "bbtImport");
    bbtImport->setEnabled(false);
    lblStat1 = Named(new QLabel(this), "lblStat1");
    lblStat2 = Named(new QLabel(this), "lblStat2");
    lblStat2->setTextFormat(Qt::PlainText);
    bbtDestDir = Named(new QPushButton(this), "bbtDestDir");
    bbtExit = Named(new QPushButton(this), "bbtExit");

    using platform::Guard;
    connect(bbtImport, &QPushButton::clicked, this, Guard([this] { bbtImportClick(); }));
    connect(bbtDestDir, &QPushButton::clicked, this, Guard([this] { bbtDestDirClick(); }));
    connect(bbtExit, &QPushButton::clicked, this, Guard([this] { bbtExitClick(); }));
    platform::SetAbortButton(this, bbtExit);

    auto* dirLayout = new QHBoxLayout(pnlDir);
    dirLayout->addWidget(lblRootDir);
    auto* listLayout = new QVBoxLayout(pnlFileList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(pnlDir);
    listLayout->addWidget(lbxFiles, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbtImport);
    buttons->addWidget(bbtDestDir);
    buttons->addStretch(1);
    buttons->addWidget(bbtExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlFileList, 1);
    layout->addWidget(lblStat1);
    layout->addWidget(lblStat2);
    layout->addLayout(buttons);
}

void TfrmImport::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The folder is asked for once the window is up, not inside its show event.
    if (!e->spontaneous())
        QTimer::singleShot(0, this, platform::Guard([this] { FormShow(); }));
}

// Every paint passes through FormPaint, which acts only while CloseOnPaint is set.
void TfrmImport::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    FormPaint();
}

void TfrmImport::FormShow()
{
    // The window may have been hidden before the zero timer fired; then no folder is asked for.
    if (!isVisible())
        return;
    // The flag is cleared first, so a paint during the folder choice does not close the window.
    CloseOnPaint = 0;
    // Nothing of an earlier showing stays behind the folder choice.
    lbxFiles->clear();
    lblRootDir->clear();
    lblStat1->clear();
    lblStat2->clear();
    bbtImport->setEnabled(false);
    TfrmDirSelect* chooser = frmDirSelect;
    if (chooser) {
        // The chooser starts in the process's current directory.
        chooser->Path = QDir::currentPath();
        // Acceptance is a result of 1: the folder is shown, and the return leaves CloseOnPaint at
        // 0.
        if (chooser->exec() == 1) {
            ShowSource(chooser->Path);
            return;
        }
    }
    // Reached when the choice is cancelled or no chooser exists: the window closes at the next
    // paint.
    CloseOnPaint = 1;
    // A paint may not come soon on every platform.
    QTimer::singleShot(0, this, [this] { FormPaint(); });
    // The timer and the paint race, and whichever comes first closes the window. The other one
    // then finds CloseOnPaint at 0 and does nothing.
    update();
}

void TfrmImport::FormPaint()
{
    if (CloseOnPaint && isVisible()) {
        // The flag is cleared before done, so a paint caused by closing does not call done a
        // second time.
        CloseOnPaint = 0;
        done(2);
    }
}

void TfrmImport::ShowSource(const QString& root)
{
    lbxFiles->clear();
    lblRootDir->setText(root);
    {
        // The wait cursor is held only for the scan, which ends with the block.
        platform::WaitCursor busy;
        ScanDbbFiles(root);
    }
    bbtImport->setEnabled(lbxFiles->count() > 0);
    // The button is enabled again here after an import disabled it.
    bbtDestDir->setEnabled(true);
    lblStat1->setText(QString::number(lbxFiles->count()) + u' ' + TxtFilesFound);
    ShowTarget();
}

void TfrmImport::ShowTarget()
{
    // Asks, for example, TxtCopyTo followed by "/data"? when InitialDir is /data.
    lblStat2->setText(TxtCopyTo + u'"' + CurrentStation.InitialDir + QStringLiteral("\"?"));
}

void TfrmImport::ScanDbbFiles(const QString& folder)
{
    // The leading :: calls the free function of the same name, not this member, which would call
    // itself.
    lbxFiles->addItems(::ScanDbbFiles(folder));
    for (int i = 0; i < lbxFiles->count(); ++i)
        lbxFiles->item(i)->setToolTip(lbxFiles->item(i)->text());
}

void TfrmImport::bbtImportClick()
{
    const QString root = lblRootDir->text();
    const QString dataDir = CurrentStation.InitialDir;
    bbtImport->setEnabled(false);
    // Both buttons stay disabled after the import; only a new ShowSource enables them again.
    bbtDestDir->setEnabled(false);
    platform::WaitCursor busy;
    m_copied = 0;
    int failed = 0, noStation = 0, tried = 0;
    m_importing = true;
    m_stopImport = false;
    {
        // Exit, Escape and the close box reach the running import; nothing else does.
        platform::WaitScope scope;
        // The window shows the file in hand and the count so far a few times a second, not
        // after every file: the copying sets the pace.
        QElapsedTimer shown;
        shown.start();
        auto show = [this](int i) {
            lbxFiles->setCurrentRow(i);
            lbxFiles->scrollToItem(lbxFiles->item(i));
            lblStat2->setText(QString::number(m_copied) + u' ' + TxtFilesCopied);
            QCoreApplication::processEvents();
        };
        for (int i = 0; i < lbxFiles->count() && !m_stopImport && !platform::Closing(); ++i) {
            QListWidgetItem* item = lbxFiles->item(i);
            const QString e = item->text();
            int error = 0;
            // The source path is the root text with the entry's text appended as it stands.
            const QString target = ImportDbbFile(root + e, dataDir, &error);
            ++tried;
            // Only a file that was copied is shown with its target and counted; one that could
            // not be copied says why.
            if (!target.isEmpty()) {
                item->setText(e + QStringLiteral(" -> ") + target);
                ++m_copied;
            } else if (error != 0) {
                item->setText(e + QStringLiteral(" -> ") + TxtNotCopied + QStringLiteral(": ")
                              + SystemReasonText(error));
                ++failed;
            } else {
                // Neither a target nor an error: the entry gets the mark " -| " and is counted in
                // noStation.
                item->setText(e + QStringLiteral(" -| "));
                ++noStation;
            }
            item->setToolTip(item->text());
            // The list and count are refreshed once 100 ms have passed since the last refresh, and
            // always at the last entry, so the final row and count are shown.
            if (shown.hasExpired(100) || i + 1 == lbxFiles->count()) {
                show(i);
                shown.restart();
            }
        }
    }
    m_importing = false;
    const int total = lbxFiles->count();
    // For example, with 10 entries, 7 copied, 2 failed and 1 without station, the summary is
    // FmtFilesCopiedOf(7, 10), then FmtNotCopied(2), then FmtNoStationInFiles(1). tried falls
    // below total only when the loop stopped early.
    QString summary = m_copied == total ? QString::number(m_copied) + u' ' + TxtFilesCopied
                                        : FmtFilesCopiedOf.arg(m_copied).arg(total);
    if (failed)
        summary += u' ' + FmtNotCopied.arg(failed);
    if (noStation)
        summary += u' ' + FmtNoStationInFiles.arg(noStation);
    if (tried < total)
        summary += u' ' + TxtImportStopped;
    lblStat2->setText(summary);
    // A stop during the import closes the window once the summary is set.
    if (m_stopImport)
        done(2);
}

void TfrmImport::bbtDestDirClick()
{
    TfrmStation* stations = frmStation;
    if (!stations)
        return;
    stations->exec();
    // After the station dialog, the file named TempDbbFileName is removed from the current data
    // folder, before the station row is read back.
    QFile::remove(JoinLocalPath({CurrentStation.InitialDir, QString::fromLatin1(TempDbbFileName)}));
    stations->ReadStationRow(CurrentStation);
    ShowTarget();
}

void TfrmImport::bbtExitClick()
{
    // During an import: the file in hand is finished (or left without a trace), then the
    // window closes.
    if (m_importing) {
        m_stopImport = true;
        return;
    }
    done(2);
}

// Any result other than 1 becomes 2. Clearing CloseOnPaint stops a pending timer or paint from
// closing the window again.
void TfrmImport::done(int r)
{
    CloseOnPaint = 0;
    QDialog::done(r == 1 ? 1 : 2);
}
