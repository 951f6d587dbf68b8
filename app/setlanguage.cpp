/*
 * Switches the program's texts between the two languages, 0 and 1; any other value is refused. The
 * shared text globals come first, then the wording of system errors, Qt's own texts and each
 * window's texts in turn. Only language 0 installs a Qt translation (German).
 */
#include "app/setlanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/mainformhvtk.h"
#include "app/texts/systemreason.h"
#include "app/texts/tfrmselsprache.h"
#include "app/windows/tfrmdirselect.h"
#include "app/windows/tfrmexceltransfer.h"
#include "app/windows/tfrmimport.h"
#include "app/windows/tfrminfo.h"
#include "app/windows/tfrmlogview.h"
#include "app/windows/tfrmnumview.h"
#include "app/windows/tfrmstatedit.h"
#include "app/windows/tfrmstation.h"
#include "app/windows/tfrmstatistik.h"
#include "app/windows/tfrmstatname.h"
#include "app/windows/tfrmtimezone.h"
#include "data/runtimetexts.h"
#include "device/tfrmconnect.h"
#include "device/tfrmftptransfer.h"
#include "device/tfrmrsconfig.h"
#include "platform/core/systemreason.h"

namespace {
// Qt's own texts (standard buttons, print and file dialogs) in German from Debian's
// translations; English needs none.
void ApplyQtTranslations(int language)
{
    // The German translator installed by an earlier call, or null. Asking for 0 while one is
    // installed changes nothing. Any other call removes and frees it first, so at most one is ever
    // installed.
    static QTranslator* german = nullptr;
    if (!QCoreApplication::instance() || (german && language == 0))
        return;
    if (german) {
        QCoreApplication::removeTranslator(german);
        delete german;
        german = nullptr;
    }
    if (language != 0)
        return;
    auto* t = new QTranslator;
    // A failed load or install frees the translator, and Qt's texts stay in English.
    if (t->load(QLocale(QLocale::German), QStringLiteral("qt"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(t))
        german = t;
    else
        delete t;
}
}  // namespace

bool SetLanguage(int language)
{
    // Nothing is changed and false is returned.
    if (language != 0 && language != 1)
        return false;
    ApplyTextGlobals(language);
    // Lower layers then word errno failures through SystemReasonText, which reads the TxtErr texts
    // from data/runtimetexts.
    platform::SetSystemReasonText(&SystemReasonText);
    ApplyQtTranslations(language);
    ApplyTextsMainMenu(language);
    ApplyTextsMain(language);  // holiday rule, application title, then the texts built from it
    ApplyTextsRSConfig(language);
    ApplyTextsFtpTransfer(language);
    ApplyTextsExcelTransfer(language);
    ApplyTextsConnect(language);
    ApplyTextsDirSelect(language);
    ApplyTextsStatName(language);
    ApplyTextsLogView(language);
    ApplyTextsInfo(language);
    ApplyTextsNumView(language);
    ApplyTextsTimezone(language);
    ApplyTextsStation(language);
    ApplyTextsStatEdit(language);
    ApplyTextsStatistik(language);
    ApplyTextsImport(language);
    ApplyTextsSelSprache(language);
    return true;
}
