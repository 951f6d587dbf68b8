// Texts of the device configuration window, both languages.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "device/tfrmrsconfig.h"
#include "platform/gui/tradiogroup.h"

namespace {

// New captions keep the item shown, or none when the value is not known.
void setItems(QComboBox* c, const QStringList& items)
{
    // The index is read before clear(), which leaves the box with no current item; an index of -1,
    // set by ResetControl when the device gave no value, is restored as -1, so the box stays
    // blank.
    const int index = c->currentIndex();
    c->clear();
    c->addItems(items);
    // The index is restored only by position, so both languages must list a box's items in the
    // same order. These are code-side changes: they do not raise QComboBox::activated, the only
    // signal ConnectOperatorChanges listens to, so relabelling never marks a key as changed by the
    // operator.
    c->setCurrentIndex(index);
}

}  // namespace

void ApplyTextsRSConfig(int lang)
{
    // Nothing is relabelled while no configuration window exists; the texts are applied again only
    // when this is called again.
    if (!frmRSConfig)
        return;
    TfrmRSConfig& w = *frmRSConfig;
    // Language 0 is German; every other value gives English.
    const bool de = lang == 0;
    // The German texts hold umlauts, so both literals are decoded as UTF-8.
    auto t = [de](const char* german, const char* english) { return QString::fromUtf8(de ? german : english); };
    // The tab's position is looked up at each call, so the captions follow the pages wherever they
    // stand in PageControl.
    auto tab = [&w](QWidget* page, const QString& text) {
        w.PageControl->setTabText(w.PageControl->indexOf(page), text);
    };

    w.setWindowTitle(t("Gerätekonfiguration", "Instrument configuration"));
    w.bbtExit->setText(t("Abbruch", "Abort"));
    w.lblPort->setText(t("Port:", "Port:"));
    tab(w.tabStation, t("Station", "Station"));
    w.lblRegionsnr->setText(t("Regionsnummer:", "Region number:"));
    w.lblStationsnr->setText(t("Stationsnummer:", "Station number:"));
    w.lblChecksum->setText(t("Prüfsumme:", "Checksum:"));
    w.lblServer->setText(t("FTP-Server:", "FTP Server:"));
    w.lblPath->setText(t("Pfad:", "Path:"));
    w.lblUser->setText(t("Benutzername:", "User name:"));
    w.lblPassword->setText(t("Passwort:", "Password:"));
    tab(w.tabInternet, t("Internet", "Internet"));
    w.lblDHCP->setText(t("DHCP:", "DHCP:"));
    // Off comes first and On second in both languages; the kept index then still names the same
    // DHCP state after a change of language.
    setItems(w.cbxDHCP, {t("Aus", "Off"), t("An", "On")});
    w.lblIPAddress->setText(t("IP-Adresse:", "IP Address:"));
    w.lblSubnet->setText(t("Subnetz-Maske:", "Subnet Mask:"));
    w.lblGateway->setText(t("Gateway:", "Gateway:"));
    w.lblDNS1->setText(t("DNS-Server 1:", "DNS Server 1:"));
    w.lblDNS2->setText(t("DNS-Server 2:", "DNS Server 2:"));
    w.lblModem->setText(t("Modem:", "Modem:"));
    w.lblModemNotInstalled->setText(t("nicht installiert", "not installed"));
    w.lblISDNModem->setText(t("ISDN Modem:", "ISDN Modem:"));
    w.lblWahl->setText(t("Wählverfahren:", "Dial method:"));
    w.lblAmt->setText(t("Amtskennziffer:", "Dialing prefix:"));
    w.lblProtokoll->setText(t("Protokoll:", "Protocoll:"));
    w.lblEigNr->setText(t("Eigene Nummer:", "Your Number:"));
    w.lblTelProv->setText(t("Telefonnr. des Providers:", "Phonenumber Provider:"));
    w.lblUserProv->setText(t("Benutzername:", "User name:"));
    w.lblPassProv->setText(t("Passwort:", "Password:"));
    setItems(w.cbxWahl, {t("Ton", "Tone"), t("Pulse", "Pulse")});
    setItems(w.cbxWahlArt, {t("stündlich", "every hour"), t("festgelegt", "fix")});
    // Protocol names are the same in both languages and are not passed through t.
    setItems(w.cbxProtokoll, {"X.75", "HDLC transparent", "HDLC sync to async"});
    tab(w.tabTransfer, t("Übertragung", "Data transfer"));
    w.lblWahlArt->setText(t("Einwahlzeiten:", "Dial time:"));
    w.lblWahlZt1->setText(t("Uhrzeit 1:", "Time 1:"));
    w.lblWahlZt2->setText(t("Uhrzeit 2:", "Time 2:"));
    w.lblWahlZt3->setText(t("Uhrzeit 3:", "Time 3:"));
    // The modem box gets Inactive at index 0 and Active at 1 in both languages, so a shown state
    // survives the change like the others.
    setItems(w.cbxModem, {t("Deaktiv", "Inactive"), t("Aktiv", "Active")});
    w.bbtTest->setText(t("Internetverbindung testen", "Test internet connection"));
    w.memoTest->setPlainText(t("Der Vorgang des Verbindungsaufbaus kann nur am Gerät selbst verfolgt werden.",
                               "The connection process can only be checked on the display of the device."));
    tab(w.tabTime, t("Datum/Uhrzeit", "Date/Time"));
    w.gbxTimeServer->setTitle(t("Zeitserver ", "Time server "));
    w.gbxSetTime->setTitle(t("Datum/Uhrzeit ", "Date/Time "));
    w.bbtSetTime->setText(t("Datum/Uhrzeit aktualisieren", "Set Date/Time"));
    w.lblTimeServ1->setText(t("Zeitserver 1", "Time server 1"));
    w.lblTimeServ2->setText(t("Zeitserver 2", "Time server 2"));
    w.lblTimezone->setText(t("Zeitzone:", "Time zone:"));
    w.bbtSelTimezone->setText(t("Auswählen", "Select"));
    w.lblInfoTime->setText(t("Nur für Geräte ohne Internetzugang!", "Only for devices without internet connection!"));
    w.memoTime->setPlainText(t("Das Display des Lärmwarts zeigt nach drücken des Buttons sofort die neue Zeit an.",
                               "The display of the device shows new time set immeadiately."));
    tab(w.tabWeb, t("Sicherheit", "Security"));
    w.gbxFtp->setTitle(t("FTP-Zugang:", "FTP access:"));
    w.lblUser0->setText(t("Benutzername:", "User name:"));
    w.lblPassw0->setText(t("Passwort:", "Password:"));
    w.gbxWeb->setTitle(t("Web-Zugriff", "Web access"));
    w.lblWebUser->setText(t("Benutzername:", "User name:"));
    w.lblWebPassw->setText(t("Passwort:", "Password:"));
    tab(w.tabService, t("Service", "Service"));
    setItems(w.cbxUpdtDo, {t("automatisch", "automated"), t("manuell", "manual")});
    w.lblUpdtDo->setText(t("Softwareupdate:", "Softwareupdate:"));
    w.lblUpdtHost->setText(t("Host:", "Host:"));
    w.lblUpdtUser->setText(t("Benutzername:", "User:"));
    w.lblUpdtPassw->setText(t("Passwort:", "Password:"));
    w.lblUpdtDir->setText(t("Verzeichnis:", "Remote directory:"));
    tab(w.tabInfo, t("Info", "Info"));
    w.lblHWVersion->setText(t("Hardware-Version:", "Hardware Version:"));
    w.lblSWVersion->setText(t("Software-Version:", "Software Version:"));
    w.lblSerial->setText(t("Seriennummer:", "Serial number:"));
    w.gbxSWChecksum->setTitle(t("Software-Prüfsumme:", "Software Checksum:"));
    tab(w.tabDisplay, t("Display", "Display"));
    w.chbLight->setText(t("Hintergrundbeleuchtung an", "Background lighting on"));
    w.lblContrast->setText(t("Kontrast:", "Contrast:"));
    w.lblLight->setText(t("Hell", "Light"));
    w.lblDim->setText(t("Dunkel", "Dim"));
    w.rgpLanguage->setTitle(t("Sprache:", "Language:"));
    // With two items already present, each is renamed in place by SetItem; with any other count,
    // SetItems gives the group the two captions anew.
    if (w.rgpLanguage->Count() == 2) {
        w.rgpLanguage->SetItem(0, t("Deutsch", "German"));
        w.rgpLanguage->SetItem(1, t("Englisch", "English"));
    } else {
        w.rgpLanguage->SetItems({t("Deutsch", "German"), t("Englisch", "English")});
    }
    // A tooltip keeps the string it was given when it was set. Running ShowUnreadKeys again sets
    // it anew from TxtValueNotGiven for each key neither read nor changed, and clears it for the
    // others.
    w.ShowUnreadKeys();
}
