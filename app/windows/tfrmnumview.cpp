/*
 * Shows a small always-on-top tool window with a two-column table of time and level rows that the
 * caller supplies. FitToRows sizes the table, the panel and the window from font metrics, so
 * RowsShown rows and the title-bar caption fit with no scroll bars. ShowRowsFrom refills the table
 * only when its key differs from ListViewTag. FormShow and HideRows set that tag to -1, so the
 * next ShowRowsFrom call refills the table. Closing through reject reports the close to
 * MainWindowState.
 */
#include "app/windows/tfrmnumview.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>

#include "app/windows/mainwindowstate.h"

TfrmNumView* frmNumView = nullptr;

TfrmNumView::TfrmNumView(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfrmNumView"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ListView = new QTableWidget(0, 2, Panel);
    ListView->setObjectName(QStringLiteral("ListView"));
    // The sixteen rows always fit (FitToRows): no scroll bars.
    ListView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListView->setShowGrid(true);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->verticalHeader()->hide();
    // Set once the table exists, which would otherwise measure the font at once.
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(13);
    font.setBold(true);
    setFont(font);
    FitToRows();
}

void TfrmNumView::FitToRows()
{
    const QFontMetrics rows(ListView->font());
    // The row height is the font height plus 4, and at least 17; for example, a 15 pixel font
    // gives 19.
    const int rowHeight = std::max(17, rows.height() + 4);
    ListView->verticalHeader()->setMinimumSectionSize(1);
    ListView->verticalHeader()->setDefaultSectionSize(rowHeight);
    const int pad = 2 * ListView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListView) + 12;
    const QHeaderView* header = ListView->horizontalHeader();
    // The time column fits the sample "00:00:00,0" plus padding, is never narrower than 120, and
    // is never narrower than its header.
    const int timeWidth =
        std::max({120, rows.horizontalAdvance(QStringLiteral("00:00:00,0")) + pad, header->sectionSizeHint(0)});
    const int levelWidth =
        std::max({80, rows.horizontalAdvance(QStringLiteral("000,0 << >>")) + pad, header->sectionSizeHint(1)});
    const int frame = 2 * ListView->frameWidth();
    int listWidth = timeWidth + levelWidth + frame;
    const int listHeight = header->sizeHint().height() + RowsShown * rowHeight + frame;
    // The title bar holds the caption and the close button; window managers draw the caption
    // larger and bold, and elide it where it does not fit.
    const QFontMetrics title(TitleBarFont());
    const int titleWidth = title.horizontalAdvance(windowTitle()) + 4 * title.height();
    // The window is 16 pixels wider than the list, so taking 16 off the title width makes the
    // window at least as wide as the caption needs.
    listWidth = std::max(listWidth, titleWidth - 16);
    ListView->setColumnWidth(0, timeWidth);
    // The level column takes whatever width is left, so any widening for the caption goes to this
    // column.
    ListView->setColumnWidth(1, listWidth - frame - timeWidth);
    ListView->setGeometry(7, 5, listWidth, listHeight);
    // The panel sits 1 pixel inside the window, and the list sits inside the panel at (7, 5); the
    // fixed window size keeps these margins.
    Panel->setGeometry(1, 1, listWidth + 14, listHeight + 15);
    setFixedSize(listWidth + 16, listHeight + 19);
}

QFont TfrmNumView::TitleBarFont()
{
    QFont f = QApplication::font();
    f.setBold(true);
    // A font set in pixels reports a point size of -1, so its pixel size is scaled instead, using
    // whole numbers: 12 px becomes 15.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 1.25);
    else
        f.setPixelSize(f.pixelSize() * 5 / 4);
    return f;
}

TfrmNumView::~TfrmNumView() = default;

void TfrmNumView::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TfrmNumView::FormShow()
{
    ListView->setRowCount(0);
    // Rows filled before the window was hidden may belong to another day or view.
    ListViewTag = -1;
}

void TfrmNumView::FormClose()
{
    MainWindowState().NumViewClosed();
}

void TfrmNumView::reject()
{
    FormClose();
    QDialog::reject();
}

void TfrmNumView::SetRows(const std::vector<graph::TNumRow>& rows)
{
    ListView->setUpdatesEnabled(false);
    ListView->setRowCount(0);
    // Clearing to zero rows first drops every old item. A row whose Level is empty leaves its
    // second cell empty, and RowLevel reads that cell as an empty string.
    ListView->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        ListView->setItem(i, 0, new QTableWidgetItem(rows[i].Time));
        if (rows[i].Level)
            ListView->setItem(i, 1, new QTableWidgetItem(*rows[i].Level));
    }
    ListView->setUpdatesEnabled(true);
}

void TfrmNumView::ShowRowsFrom(int p, const std::function<std::vector<graph::TNumRow>()>& rows)
{
    // The rows callback runs only when the key changes, so a repeated call with the same p costs
    // nothing.
    if (ListViewTag == p)
        return;
    ListViewTag = p;
    SetRows(rows());
}

void TfrmNumView::HideRows()
{
    ListViewTag = -1;
    hide();
}

int TfrmNumView::RowCount() const
{
    return ListView->rowCount();
}

QString TfrmNumView::RowTime(int row) const
{
    const QTableWidgetItem* item = ListView->item(row, 0);
    return item ? item->text() : QString();
}

QString TfrmNumView::RowLevel(int row) const
{
    const QTableWidgetItem* item = ListView->item(row, 1);
    return item ? item->text() : QString();
}
