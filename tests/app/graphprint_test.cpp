/*
 * Prints the graph window through a printer seam that writes a PDF and checks both the page and
 * the restored screen state. SeamInstalled puts a seam in place for one scope, and mnuDruckenClick
 * runs the print against it. When the poppler tools are installed, pdfinfo and pdftoppm read the
 * result back for page count, orientation and colour counts. Cancelled, failing and full-disk
 * prints must show at most one error dialog, leave no file behind and reset the scale and printing
 * flag.
 */
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <cstring>

#include "app/graphwindow.h"
#include "app/printerseam.h"
#include "app/setlanguage.h"
#include "common/tmpfs.h"

namespace {

// Runs a poppler tool; its standard output, empty when it is missing or fails.
QByteArray Poppler(const QString& tool, const QStringList& args)
{
    // A missing tool and a nonzero exit both give an empty result. The 30-second wait bounds a
    // hung tool.
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return {};
    QProcess p;
    p.start(exe, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// Installs the seam on construction and removes it on destruction, so a failing assertion cannot
// leave the seam active for later tests.
struct SeamInstalled {
    explicit SeamInstalled(TPrinterSeam* seam) { SetPrinterSeam(seam); }
    ~SeamInstalled() { SetPrinterSeam(nullptr); }
};

}  // namespace

TEST_F(GraphWindow, PrintsOneLandscapePageAndLeavesTheScreenAsItWas)
{
    // Without both poppler tools the PDF cannot be checked, so the test is skipped instead of
    // failing.
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty() || QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    // The screen image and pixel height per dB are saved before printing, so the test can compare
    // them after the print has reset its own scale.
    const QImage before = form->GraphImage;
    const int pixelsPerDb = form->PixelsPerDb;
    const QString pdf = dir.filePath("graph.pdf");
    TPdfPrinterSeam seam(pdf);
    {
        SeamInstalled installed(&seam);
        form->mnuDruckenClick();
    }
    // Printing must hand the window back at scale 1 with its old dB height, and without any
    // dialog.
    EXPECT_FALSE(form->Printing);
    EXPECT_EQ(form->ScaleX, 1.0);
    EXPECT_EQ(form->ScaleY, 1.0);
    EXPECT_EQ(form->PixelsPerDb, pixelsPerDb);
    EXPECT_TRUE(platform::DialogScript::shown().empty());

    const QString info = QString::fromUtf8(Poppler("pdfinfo", {pdf}));
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    const QRegularExpressionMatch size = QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+)").match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble());  // landscape

    // At 100 dpi the page is rendered to page.png; -singlefile writes that name without a
    // page-number suffix.
    Poppler("pdftoppm", {"-r", "100", "-png", "-singlefile", pdf, dir.filePath("page")});
    const QImage page(dir.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height());
    int teal = 0, blue = 0, dark = 0, night = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // The colour classes are loose ranges because the PDF rasterizer blends edges; only
            // the night band is matched exactly.
            teal += c.red() < 40 && c.green() > 100 && c.green() < 160 && c.blue() > 100 && c.blue() < 160;
            blue += c.blue() > c.red() + 60 && c.blue() > c.green() + 60;
            dark += c.red() < 60 && c.green() < 60 && c.blue() < 60;
            night += c == QColor(136, 248, 248);
        }
    EXPECT_EQ(teal, 0);
    EXPECT_GT(blue, 200);  // the day curve, thin on paper
    EXPECT_GT(dark, 500);  // frame, grid, labels
    EXPECT_GT(night, 1000);

    // After a repaint the on-screen image must match the one saved before printing.
    Paint();
    EXPECT_EQ(form->GraphImage, before);
}

TEST_F(GraphWindow, AFailedOrCancelledPrintRestoresTheDrawingState)
{
    // A cancelled dialog must not create the file or report anything.
    TPdfPrinterSeam cancelled(dir.filePath("never.pdf"));
    cancelled.Cancel = true;
    {
        SeamInstalled installed(&cancelled);
        form->mnuDruckenClick();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("never.pdf")));
    EXPECT_TRUE(platform::DialogScript::shown().empty());

    // A path in a missing folder makes the print fail. At zoom level 1 this checks that the error
    // path also restores the screen layout, with the plot's left edge at 50 minus the scroll
    // position.
    TPdfPrinterSeam broken(dir.filePath("no/such/folder/x.pdf"));
    form->ZoomLevel = 1;
    {
        SeamInstalled installed(&broken);
        form->mnuDruckenClick();
    }
    ASSERT_EQ(platform::DialogScript::shown().size(), 1u);
    EXPECT_EQ(platform::DialogScript::shown()[0].type, platform::MsgDlgType::Error);
    EXPECT_FALSE(form->Printing);
    EXPECT_EQ(form->ScaleX, 1.0);
    Paint();
    EXPECT_EQ(form->PlotRect.Left, 50 - form->ScrollBar->value());
}

// A PDF onto a full disk: the message names the file and the reason; no cut file is left.
TEST_F(GraphWindow, APrintIntoAFileOnAFullDiskIsReportedAndLeavesNoFile)
{
    // The 1024 sets the size of a scratch filesystem of the test's own, which FillDiskLeaving then
    // fills up to 4096 free bytes, too little for the PDF.
    QWL_RUN_ON_OWN_TMPFS(1024);
    const QString disk = testing_support::OwnTmpfsDir(), pdf = disk + "/graph.pdf";
    ASSERT_TRUE(testing_support::FillDiskLeaving(disk, 4096));
    TPdfPrinterSeam seam(pdf);
    SeamInstalled installed(&seam);
    // Language 0 gives the German error text compared below.
    SetLanguage(0);
    form->mnuDruckenClick();
    ASSERT_EQ(platform::DialogScript::shown().size(), 1u);
    EXPECT_EQ(platform::DialogScript::shown()[0].text, "Drucken fehlgeschlagen, die Datei wurde nicht geschrieben:\n"
                                                           + pdf + "\n(kein Platz mehr auf dem Datenträger)");
    // Only the filler file may remain; the partly written PDF must be gone.
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
}
