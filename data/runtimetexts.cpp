/*
 * Holds the program's user-facing texts as global QStrings that stay empty until ApplyTextGlobals
 * fills them in one language. Three tables pair each global's address with its German and English
 * UTF-8 text. ApplyTextGlobals walks all three tables plus the weekday and month names, and
 * ClearTextGlobals empties the same globals again. PathFailureText builds a message from a text, a
 * path and a reason.
 */
#include "data/runtimetexts.h"

#include <iterator>

// Each global from here through MsgInstanceLockFailed gets its text from Texts or FaultTexts.
// Before the first ApplyTextGlobals, and after ClearTextGlobals, each of them is an empty string.
QString MsgRs232Timeout;
QString MsgRs232ValueNotWritten;
QString MsgPortOpenFailed;
// Texts ending in a colon and a space are prefixes to which a file name or detail is appended;
// PathFailureText trims that space away.
QString MsgFileReadError;
QString MsgFileOpenError;
QString MsgFtpError;
QString MsgFtpLoginFailed;
QString MsgFtpTimeout;
QString MsgTransferClosed;
QString MsgTransferRetry;
QString MsgHourRangesOverlap;
QString MsgInvalidIpAddress;
QString MsgInvalidTime;
QString MsgDirectoryExists;
QString MsgFileWriteProtected;
QString MsgFileNotFound;
// The range in this text, 0...999, is the same range ImportTarget checks for region and station.
QString MsgInvalidStationNumber;
QString MsgStationNotUnique;
QString MsgStationNameMissing;
// Filled from FaultTexts, not Texts. Its %1 takes the length limit through QString::arg.
QString MsgStationNameTooLong;
QString MsgNoStationForDevice;
QString MsgRegionStationUnknown;
QString TxtConnectedTo;
QString TxtNotConnected;
QString TxtConnecting;
QString TxtReading;
QString TxtWriting;
QString TxtOk;
QString TxtCopyTo;
QString TxtCopied;
QString TxtExisting;
QString TxtValuesIn;
QString TxtNotCopied;
// These four import texts and the five system reasons after them are filled from FaultTexts.
QString FmtFilesCopiedOf;
QString FmtNotCopied;
QString FmtNoStationInFiles;
QString TxtImportStopped;
QString TxtErrNoSpace;
QString TxtErrAccess;
QString TxtErrReadOnly;
QString TxtErrNoEntry;
QString TxtErrIo;
QString TxtStandInFor;
QString MsgDataDirMissing;
QString MsgStoreInStandIn;
QString TxtTransferDone;
QString TxtExportDone;
QString TxtFilesNotTransferred;
QString TxtNoDataAtTime;
QString TxtNoDataOnDate;
QString MsgDiscardChanges;
QString MsgInternetTestStarted;
QString MsgTextNotFound;
QString TxtFilesFound;
QString TxtFilesCopied;
QString TxtTransferring;
QString TxtLines;
QString TxtFinish;
QString TxtContinue;
QString TxtSelectPort;
QString TxtSetConfiguration;
QString TxtDbA;
QString TxtTime;
// Its placeholder is printf-style (%5.1f or %2.1f, depending on the language), unlike the %1
// placeholders that QString::arg fills elsewhere.
QString FmtLeq3;
// This and MsgStoreConfirm take the folder through a printf-style %s.
QString MsgStoreOverwrite;
QString MsgStoreConfirm;
QString MsgInstanceLockFailed;

// Globals from here on are filled from FaultTexts and OwnTexts. The count check on Texts does not
// cover them.
QString TxtNoStationInFile;
QString TxtClosedByDevice;
QString TxtBadHourName;
QString MsgFileOtherHour;
// Its %1 occurs twice, and QString::arg replaces both with the same value: arg("02") gives "
// (02:00-02:59 twice, shown: standard time)".
QString FmtRepeatedHour;
QString TxtOutsideDataFolder;
QString TxtBadAverageName;
QString TxtNotOnDevice;
QString TxtIncomplete;
QString TxtNotTransferred;
// Its %1 takes the number of entries left unlisted.
QString TxtAndMore;
QString TxtTooLarge;
QString MsgFileIncomplete;
QString MsgFileTooLarge;
QString MsgListingTooLong;
QString MsgListingUnreadable;
QString MsgFileNotStored;
QString MsgLogTailShown;
QString MsgCutFileLeft;
// Its %1 takes the number of device files found after the range.
QString FmtFilesAfterRange;
QString TxtValueNotGiven;
QString MsgRs232WriteStopped;
QString MsgRs232PortAlsoOpen;
// These two marks are filled from OwnTexts, the last of the three tables.
QString TxtSummerTime;
QString TxtStandardTime;
QString MsgPrintFailed;
QString MsgPrintFileNotWritten;
QString MsgCsvNameCut;
QString MsgNotIPv4Address;
QString MsgNotDeviceAddress;
QString TxtNotAFolder;
QString TxtFolderOfOtherUser;
QString TxtFolderOpenToOthers;

// ApplyTextGlobals fills slots 1 to 7, with Sunday at 1; slot 0 is never filled and stays empty.
QString WeekdayNames[8];
// Slots 1 to 12 hold January to December; slot 0 stays empty.
QString MonthNames[13];

namespace {

// target points to the global that receives the text. Both texts are UTF-8 C strings, converted
// each time ApplyTextGlobals runs.
struct TextPair {
    QString* target;
    const char* german;
    const char* english;
};

// Texts that code reads at run time, both languages (UTF-8).
const TextPair Texts[] = {
    {&MsgRs232Timeout, "Zeitüberschreitung bei RS232-Kommunikation! Abbruch!", "Timeout RS232 communication! Abort!"},
    {&MsgRs232ValueNotWritten, "Kommunikationsfehler bei RS232-Datentransfer! Wert nicht übertragen",
     "Communication error RS232 data transfer! Value not written"},
    {&MsgPortOpenFailed, "Ausgewählter RS232-Port kann nicht geöffnet werden.",
     "Selected RS232 Port can not be opened."},
    {&MsgFileReadError, "Fehler beim Lesen der Datei: ", "Error reading file: "},
    {&MsgFileOpenError, "Fehler beim Öffnen der Datei: ", "Error open file: "},
    {&MsgFtpError, "Ftp-Fehler: ", "Ftp Error: "},
    {&MsgFtpLoginFailed, "Ftp-Fehler: Login fehlgeschlagen!", "Ftp Error: Login failed!"},
    {&MsgFtpTimeout, "Ftp-Fehler: Zeitüberschreitung!", "Ftp Error: Timeout!"},
    {&MsgTransferClosed, "Fehler bei der Datenübertragung, Verbindung geschlossen!",
     "Error during data transfer. Connection closed!"},
    {&MsgTransferRetry, "Fehler bei der Datenübertragung. \n Erneut Versuchen?",
     "Error during data transfer, try again?"},
    {&MsgHourRangesOverlap, "Inkonsistente Zeitangabe, die Bereiche dürfen sich nicht überschneiden!",
     "Inconsistent times specification, the regions should not overlapp!"},
    {&MsgInvalidIpAddress, "Ungültige IP-Adresse: ", "Invalid IP-Address: "},
    {&MsgInvalidTime, "Ungültige Zeitangabe: ", "Invalid time format: "},
    // Prefix of the message on a folder that already exists.
    {&MsgDirectoryExists, "Das Verzeichnis ist bereits vorhanden: ", "The directory already exists: "},
    {&MsgFileWriteProtected,
     "Fehler beim Schreiben der Datei (kein Schreibzugriff): ", "Error writing file (no write access): "},
    {&MsgFileNotFound, "Die gesuchte Datei ist nicht vorhanden: ", "File does not exists: "},
    {&MsgInvalidStationNumber, "Ungültige Stations-/Regionsnummer (0...999)",
     "Invalid station or region number (0...999)"},
    {&MsgStationNotUnique, "Die Kombination Regions-/Stationsnummer ist nicht eindeutig!",
     "The combination region and station number is ambiguous!"},
    {&MsgStationNameMissing, "Geben Sie einen Namen für diese Station ein!", "Enter a name for this station!"},
    {&MsgNoStationForDevice, "Zu dem ausgewählten Gerät ist noch keine Station angeleg! \n Jetzt anlegen?",
     "No sation defined for selected device! \n Define now?"},
    {&MsgRegionStationUnknown, "Regions-/Stationsnummer können nicht ermittelt werden. \n Manuell auswählen?",
     "Region or Station number can't be evasluated. \n Select manualy?"},
    {&TxtConnectedTo, "Verbunden mit: ", "Online with "},
    {&TxtNotConnected, "Nicht Verbunden", "Offline"},
    {&TxtConnecting, "Verbindungsaufbau...", "Connecting..."},
    {&TxtReading, "Lesen", "Read"},
    {&TxtWriting, "Schreiben", "Write"},
    {&TxtOk, "Ok", "Ok"},
    {&TxtCopyTo, "Kopieren nach: ", "Copy to: "},
    {&TxtCopied, "Dateien kopiert", "copied"},
    {&TxtExisting, "vorhanden", "existing"},
    {&TxtValuesIn, "Messwerte in: ", "Values in: "},
    {&TxtTransferDone, "Übertragung beendet!", "Files transferred!"},
    {&TxtExportDone, "Excel-Konvertierung beendet!", "Excel-conversion finished!"},
    {&TxtFilesNotTransferred, "Dateien wurden nicht übertragen!", "Files not transferred!"},
    {&TxtNoDataAtTime, "Zu diesem Zeitpunkt sind keine Messwerte vorhanden!", "No measured values for this Time!"},
    {&TxtNoDataOnDate, "Zu diesem Datum sind keine Messwerte vorhanden!", "No measured values for this Date!"},
    {&MsgDiscardChanges, "Änderungen wurden nicht gespeichert, trotzdem beenden?",
     "Changes are not saved, still terminate?"},
    {&MsgInternetTestStarted,
     "Testverbindung mit dem Internet gestartet.\nDas Ergebnis kann auf dem Display abgelesen werden.",
     "Test connection with the internet is started.\nThe result is shown on the display."},
    {&MsgTextNotFound, "Text nicht gefunden!", "Text not found!"},
    {&TxtFilesFound, "Dateien gefunden.", "Files found."},
    {&TxtFilesCopied, "Dateien kopiert.", "Files copied."},
    {&TxtTransferring, "Dateien werden transferiert...", "File transfer..."},
    {&TxtLines, "Zeilen", "Columns"},
    {&TxtFinish, "Fertigstellen", "Finish"},
    {&TxtContinue, "Fortfahren", "Continue"},
    {&TxtSelectPort, "RS232-Port auswählen:", "Select RS232-Port number:"},
    {&TxtSetConfiguration, "Gerätekonfiguration anpassen:", "Set configuration:"},
    {&TxtDbA, "dB(A)", "dB(A)"},
    {&TxtTime, "Uhrzeit", "Time"},
    {&FmtLeq3, "Leq3: %5.1f dB(A)", "Leq3: %2.1f dB(A)"},
    {&MsgStoreOverwrite,
     "Alle Dateien werden im Verzeichnis [%s] abgespeichert.\nBereits bestehende Dateien können überschrieben werden!",
     "All files will be stored in the directory [%s].\nExisting files may be overwritten!"},
    {&MsgStoreConfirm, "Sollen die Messdaten im Verzeichnis [%s] abgespeichert werden? ",
     "Store the Measuring data im directory [%s]? "},
    {&MsgInstanceLockFailed,
     "Die Sperre gegen einen zweiten Programmstart kann nicht angelegt werden; das Programm läuft trotzdem. ",
     "The lock against a second start of the program cannot be made; the program runs all the same. "},
};
// The check counts only the entries of Texts: adding or removing one breaks the build until the
// number matches. A global left out of all three tables would stay empty.
static_assert(std::size(Texts) == 53, "every text global has its two texts");

// What a failing or hostile device did, so that no failure stays without a reason.
const TextPair FaultTexts[] = {
    // And a name longer than the settings file takes.
    {&MsgStationNameTooLong, "Der Name einer Station darf höchstens %1 Zeichen lang sein!",
     "A station name may be at most %1 characters long!"},
    {&TxtNoStationInFile, "keine gültige Region/Station in der Datei", "no valid region/station in the file"},
    {&TxtClosedByDevice, "Verbindung vom Gerät beendet", "connection closed by the device"},
    {&TxtBadHourName, "kein gültiger Name einer Stunden- oder Mittelwertdatei",
     "not a valid hour or average file name"},
    {&MsgFileOtherHour, "Datei enthält eine andere Stunde als ihr Name: ", "File holds another hour than its name: "},
    {&TxtOutsideDataFolder, "Name außerhalb des Datenordners", "name outside the data folder"},
    {&TxtBadAverageName, "Name der Mittelwertdatei nicht 12 Zeichen lang", "average file name not 12 characters long"},
    {&TxtNotOnDevice, "nicht auf dem Gerät", "not on the device"},
    {&TxtIncomplete, "unvollständig", "incomplete"},
    {&TxtNotTransferred, "nicht übertragen", "not transferred"},
    {&TxtAndMore, "... und %1 weitere", "... and %1 more"},
    {&TxtTooLarge, "zu groß", "too large"},
    {&MsgFileIncomplete,
     "Datei unvollständig oder beschädigt übertragen: ", "File transferred incomplete or damaged: "},
    {&MsgFileTooLarge,
     "Datei größer als %1 Bytes, Übertragung abgebrochen: ", "File larger than %1 bytes, transfer stopped: "},
    {&MsgListingTooLong, "Verzeichnis des Geräts mit mehr als %1 Einträgen wird nicht gelesen: ",
     "Device folder with more than %1 entries is not read: "},
    {&MsgListingUnreadable, "die Dateiliste des Geräts konnte nicht gelesen werden",
     "the device's file list could not be read"},
    {&MsgFileNotStored, "Datei kann nicht gespeichert werden: ", "File cannot be stored: "},
    {&MsgLogTailShown, "Datei zu groß: gezeigt werden die letzten %1 MB.", "File too large: the last %1 MB are shown."},
    // The day summer time ends: which of its two hours the graph shows.
    {&FmtRepeatedHour, " (%1:00-%1:59 doppelt, angezeigt: Winterzeit)", " (%1:00-%1:59 twice, shown: standard time)"},
    {&MsgCutFileLeft, "Unvollständige Datei blieb auf dem Gerät: ", "Incomplete file left on the device: "},
    {&FmtFilesAfterRange,
     "%1 Dateien des Geräts liegen nach dem Zeitbereich und nach dem heutigen Tag (geht die Uhr des Geräts vor?)",
     "%1 files of the device lie after the date range and after today (is the device clock ahead?)"},
    {&TxtValueNotGiven, "Wert vom Gerät nicht erhalten; wird nur geschrieben, wenn er geändert wird.",
     "Value not given by the device; it is written only when changed."},
    // A data folder on a drive that is not there at start.
    {&TxtStandInFor, " (Ersatz für den fehlenden Ordner %1)", " (stand-in for the missing folder %1)"},
    {&MsgDataDirMissing,
     "Der Datenordner „%1“ ist nicht vorhanden (Laufwerk nicht eingebunden?).\nAn seiner Stelle wird „%2“ gezeigt; "
     "Daten werden dort nur gespeichert, wenn Sie es bestätigen.",
     "The data folder \"%1\" is missing (drive not mounted?).\n\"%2\" is shown in its place; data are stored "
     "there only when you confirm it."},
    {&MsgStoreInStandIn, "Der Datenordner „%1“ fehlt noch. Sollen die Daten im Ersatzordner „%2“ gespeichert werden?",
     "The data folder \"%1\" is still missing. Store the data in the stand-in folder \"%2\"?"},
    // An import that did not copy every file, and the system's common reasons.
    {&TxtNotCopied, "nicht kopiert", "not copied"},
    {&FmtFilesCopiedOf, "%1 von %2 Dateien kopiert.", "%1 of %2 Files copied."},
    {&FmtNotCopied, "%1 nicht kopiert.", "%1 not copied."},
    {&FmtNoStationInFiles, "%1 ohne gültige Station.", "%1 without a valid station."},
    {&TxtImportStopped, "Import abgebrochen.", "Import stopped."},
    {&TxtErrNoSpace, "kein Platz mehr auf dem Datenträger", "no space left on the device"},
    {&TxtErrAccess, "keine Berechtigung", "permission denied"},
    {&TxtErrReadOnly, "Dateisystem nur lesbar", "read-only file system"},
    {&TxtErrNoEntry, "Datei oder Ordner nicht vorhanden", "no such file or folder"},
    {&TxtErrIo, "Ein-/Ausgabefehler", "input/output error"},
    {&MsgRs232WriteStopped, "Schreiben abgebrochen.\nGeschrieben: %1\nNicht geschrieben: %2",
     "Writing stopped.\nWritten: %1\nNot written: %2"},
    {&MsgRs232PortAlsoOpen, "Der Port ist auch geöffnet in: ", "The port is also open in: "},
};

// Texts of our own beyond the faults: marks, notices, and why a folder takes no lock.
const TextPair OwnTexts[] = {
    {&TxtSummerTime, "(Sommerzeit)", "(summer time)"},
    {&TxtStandardTime, "(Winterzeit)", "(standard time)"},
    {&MsgPrintFailed, "Drucken fehlgeschlagen!", "Printing failed!"},
    {&MsgPrintFileNotWritten,
     "Drucken fehlgeschlagen, die Datei wurde nicht geschrieben:", "Printing failed, the file was not written:"},
    {&MsgCsvNameCut,
     "Die CSV-Dateien sind in Windows-1252 geschrieben: Zeichen des Stationsnamens, die es nicht kennt, stehen "
     "dort als „?“.",
     "The CSV files are written in Windows-1252: characters of the station name that it lacks stand there as \"?\"."},
    {&MsgNotIPv4Address, "Keine IPv4-Adresse: „%1“ – bitte vier Zahlen von 0 bis 255 eingeben.",
     "Not an IPv4 address: \"%1\" - please enter four numbers from 0 to 255."},
    {&MsgNotDeviceAddress, "Keine Geräteadresse: „%1“ (0.x.x.x, Multicast- und Broadcast-Adressen hat kein Gerät).",
     "Not a device address: \"%1\" (no device has a 0.x.x.x, multicast or broadcast address)."},
    {&TxtNotAFolder, "kein Ordner", "not a folder"},
    {&TxtFolderOfOtherUser, "Ordner eines anderen Benutzers", "owned by another user"},
    {&TxtFolderOpenToOthers, "Ordner für andere Benutzer offen", "open to other users"},
};

// Index 0 is Sunday; ApplyTextGlobals copies entry i to WeekdayNames[i + 1].
const char* const WeekdaysDe[7] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
const char* const WeekdaysEn[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// January comes first; entry i goes to MonthNames[i + 1].
const char* const MonthsDe[12] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                  "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
// Keeps the order of MonthsDe, so one index picks the same month in either language.
const char* const MonthsEn[12] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "Oktober", "November", "December"};

}  // namespace

// lang 0 selects German and any other value selects English. Every global is overwritten, so
// calling it again switches the language of all texts at once.
void ApplyTextGlobals(int lang)
{
    // The one flag serves every table below, so the texts never end up in mixed languages.
    const bool de = lang == 0;
    for (const TextPair& t : Texts)
        *t.target = QString::fromUtf8(de ? t.german : t.english);
    for (const TextPair& t : FaultTexts)
        *t.target = QString::fromUtf8(de ? t.german : t.english);
    for (const TextPair& t : OwnTexts)
        *t.target = QString::fromUtf8(de ? t.german : t.english);
    for (int i = 0; i < 7; ++i)
        WeekdayNames[i + 1] = QString::fromUtf8(de ? WeekdaysDe[i] : WeekdaysEn[i]);
    for (int i = 0; i < 12; ++i)
        MonthNames[i + 1] = QString::fromUtf8(de ? MonthsDe[i] : MonthsEn[i]);
}

// reverse changes only the order in which the Texts entries are cleared, last entry first. The
// other tables are cleared in order, and the end state is the same either way.
void ClearTextGlobals(bool reverse)
{
    const int n = int(std::size(Texts));
    for (int i = 0; i < n; ++i)
        Texts[reverse ? n - 1 - i : i].target->clear();
    for (const TextPair& t : FaultTexts)
        t.target->clear();
    for (const TextPair& t : OwnTexts)
        t.target->clear();
    for (QString& s : WeekdayNames)
        s.clear();
    for (QString& s : MonthNames)
        s.clear();
}

// The message is trimmed, the path follows on its own line, and a non-empty reason goes on a third
// line in parentheses. "Error reading file: " with path "x.dbb" and reason "input/output error"
// gives "Error reading file:\nx.dbb\n(input/output error)".
QString PathFailureText(const QString& message, const QString& path, const QString& reason)
{
    QString text = message.trimmed() + u'\n' + path;
    if (!reason.isEmpty())
        text += QStringLiteral("\n(") + reason + u')';
    return text;
}
