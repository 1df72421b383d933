<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>karvo::AboutTab</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Version %1 (%2)</source>
        <extracomment>The program&apos;s version and its build number, e.g. &quot;Version 1.2 (34)&quot;.</extracomment>
        <translation>Version %1 (%2)</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>Webseite</translation>
    </message>
</context>
<context>
    <name>karvo::CaptureOutcomes</name>
    <message>
        <source>Image copied to clipboard</source>
        <translation>Bild in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>Failed to copy image</source>
        <translation>Bild konnte nicht kopiert werden</translation>
    </message>
    <message>
        <source>No text detected</source>
        <translation>Kein Text erkannt</translation>
    </message>
    <message>
        <source>Saved to %1</source>
        <translation>Gespeichert als %1</translation>
    </message>
    <message>
        <source>Failed to process image</source>
        <translation>Bild konnte nicht verarbeitet werden</translation>
    </message>
    <message>
        <source>Text copied to clipboard</source>
        <translation>Text in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>Failed to save image</source>
        <translation>Bild konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Failed to create image</source>
        <translation>Bild konnte nicht erstellt werden</translation>
    </message>
</context>
<context>
    <name>karvo::CommandField</name>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Copy the command</source>
        <translation>Den Befehl kopieren</translation>
    </message>
</context>
<context>
    <name>karvo::FolderChooser</name>
    <message>
        <source>Select the folder where screenshots will be saved</source>
        <translation>Ordner zum Speichern der Bildschirmfotos auswählen</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Auswählen</translation>
    </message>
</context>
<context>
    <name>karvo::GeneralTab</name>
    <message>
        <source>Show Karvo in the panel</source>
        <translation>Karvo in der Kontrollleiste anzeigen</translation>
    </message>
    <message>
        <source>Launch at login</source>
        <translation>Beim Anmelden starten</translation>
    </message>
    <message>
        <source>Highlight detected text</source>
        <translation>Erkannten Text hervorheben</translation>
    </message>
    <message>
        <source>Check for updates automatically</source>
        <translation>Automatisch nach Aktualisierungen suchen</translation>
    </message>
    <message>
        <source>Screenshot save location</source>
        <translation>Speicherort für Bildschirmfotos</translation>
    </message>
    <message>
        <source>Karvo Is Now Hidden</source>
        <translation>Karvo ist jetzt ausgeblendet</translation>
    </message>
    <message>
        <source>To open the settings window again, start Karvo from your application launcher: the running Karvo opens it.</source>
        <translation>Um das Einstellungsfenster wieder zu öffnen, starten Sie Karvo aus Ihrem Anwendungsstarter: Das laufende Karvo öffnet es.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>karvo::KeyNames</name>
    <message>
        <source>Return</source>
        <translation>Eingabe</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Leertaste</translation>
    </message>
    <message>
        <source>Backspace</source>
        <translation>Rücktaste</translation>
    </message>
    <message>
        <source>Escape</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>Keypad .</source>
        <translation>Ziffernblock .</translation>
    </message>
    <message>
        <source>Keypad *</source>
        <translation>Ziffernblock *</translation>
    </message>
    <message>
        <source>Keypad +</source>
        <translation>Ziffernblock +</translation>
    </message>
    <message>
        <source>Volume Up</source>
        <translation>Lautstärke erhöhen</translation>
    </message>
    <message>
        <source>Volume Down</source>
        <translation>Lautstärke verringern</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Stumm</translation>
    </message>
    <message>
        <source>Keypad /</source>
        <translation>Ziffernblock /</translation>
    </message>
    <message>
        <source>Keypad Enter</source>
        <translation>Ziffernblock Eingabe</translation>
    </message>
    <message>
        <source>Keypad -</source>
        <translation>Ziffernblock -</translation>
    </message>
    <message>
        <source>Keypad =</source>
        <translation>Ziffernblock =</translation>
    </message>
    <message>
        <source>Keypad 0</source>
        <translation>Ziffernblock 0</translation>
    </message>
    <message>
        <source>Keypad 1</source>
        <translation>Ziffernblock 1</translation>
    </message>
    <message>
        <source>Keypad 2</source>
        <translation>Ziffernblock 2</translation>
    </message>
    <message>
        <source>Keypad 3</source>
        <translation>Ziffernblock 3</translation>
    </message>
    <message>
        <source>Keypad 4</source>
        <translation>Ziffernblock 4</translation>
    </message>
    <message>
        <source>Keypad 5</source>
        <translation>Ziffernblock 5</translation>
    </message>
    <message>
        <source>Keypad 6</source>
        <translation>Ziffernblock 6</translation>
    </message>
    <message>
        <source>Keypad 7</source>
        <translation>Ziffernblock 7</translation>
    </message>
    <message>
        <source>Keypad 8</source>
        <translation>Ziffernblock 8</translation>
    </message>
    <message>
        <source>Keypad 9</source>
        <translation>Ziffernblock 9</translation>
    </message>
    <message>
        <source>Insert</source>
        <translation>Einfg</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Pos1</translation>
    </message>
    <message>
        <source>Page Up</source>
        <translation>Bild auf</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Entf</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Page Down</source>
        <translation>Bild ab</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Runter</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Hoch</translation>
    </message>
</context>
<context>
    <name>karvo::NotificationManager</name>
    <message>
        <source>Screenshot Saved</source>
        <translation>Bildschirmfoto gespeichert</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
</context>
<context>
    <name>karvo::OverlayWindow</name>
    <message>
        <source>Karvo Capture</source>
        <translation>Karvo-Aufnahme</translation>
    </message>
</context>
<context>
    <name>karvo::PermissionRequestView</name>
    <message>
        <source>Screen Recording Permission Required</source>
        <translation>Berechtigung zur Bildschirmaufnahme erforderlich</translation>
    </message>
    <message>
        <source>Karvo needs screen recording permission to capture screenshots. This allows the app to see and capture the content on your screen.</source>
        <translation>Karvo braucht die Berechtigung zur Bildschirmaufnahme, um Bildschirmfotos aufzunehmen. Damit kann die Anwendung den Inhalt Ihres Bildschirms sehen und aufnehmen.</translation>
    </message>
    <message>
        <source>Click &quot;Open System Settings&quot; below</source>
        <translation>Klicken Sie unten auf »Systemeinstellungen öffnen«</translation>
    </message>
    <message>
        <source>Find Karvo in the list and enable it</source>
        <translation>Suchen Sie Karvo in der Liste und aktivieren Sie es</translation>
    </message>
    <message>
        <source>You may need to restart Karvo</source>
        <translation>Eventuell müssen Sie Karvo neu starten</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Open System Settings</source>
        <translation>Systemeinstellungen öffnen</translation>
    </message>
</context>
<context>
    <name>karvo::PreviewWindow</name>
    <message>
        <source>Karvo Preview</source>
        <translation>Karvo-Vorschau</translation>
    </message>
</context>
<context>
    <name>karvo::SettingsWindow</name>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>To take a capture, choose Capture Image or Capture Text in Karvo&apos;s menu in the panel, or set shortcuts for them in the Shortcuts tab.</source>
        <translation>Um eine Aufnahme zu machen, wählen Sie »Bild aufnehmen« oder »Text aufnehmen« im Menü von Karvo in der Kontrollleiste oder legen Sie dafür im Reiter »Tastenkürzel« Tastenkürzel fest.</translation>
    </message>
    <message>
        <source>Karvo Settings</source>
        <translation>Karvo-Einstellungen</translation>
    </message>
</context>
<context>
    <name>karvo::Shortcut</name>
    <message>
        <source>Ctrl</source>
        <translation>Strg</translation>
    </message>
    <message>
        <source>Alt</source>
        <translation>Alt</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Umschalt</translation>
    </message>
    <message>
        <source>Super</source>
        <translation>Super</translation>
    </message>
</context>
<context>
    <name>karvo::ShortcutNames</name>
    <message>
        <source>Start Capture</source>
        <translation>Aufnahme starten</translation>
    </message>
    <message>
        <source>Capture Image</source>
        <translation>Bild aufnehmen</translation>
    </message>
    <message>
        <source>Capture Text</source>
        <translation>Text aufnehmen</translation>
    </message>
</context>
<context>
    <name>karvo::ShortcutRecorder</name>
    <message>
        <source>Clear shortcut</source>
        <translation>Tastenkürzel löschen</translation>
    </message>
    <message>
        <source>This key cannot be used</source>
        <translation>Diese Taste kann nicht verwendet werden</translation>
    </message>
    <message>
        <source>Record Shortcut</source>
        <translation>Tastenkürzel aufnehmen</translation>
    </message>
    <message>
        <source>Press a shortcut…</source>
        <translation>Tastenkürzel drücken …</translation>
    </message>
    <message>
        <source>In use by another application</source>
        <translation>Von einer anderen Anwendung belegt</translation>
    </message>
    <message>
        <source>Used by %1</source>
        <translation>Belegt durch »%1«</translation>
    </message>
    <message>
        <source>Add Ctrl, Alt, Shift or Super</source>
        <translation>Strg, Alt, Umschalt oder Super hinzunehmen</translation>
    </message>
</context>
<context>
    <name>karvo::ShortcutsTab</name>
    <message>
        <source>Click to record a shortcut, then press your desired key combination</source>
        <translation>Klicken Sie, um ein Tastenkürzel aufzunehmen, und drücken Sie dann die gewünschte Tastenkombination</translation>
    </message>
    <message>
        <source>This desktop does not let applications set global shortcuts: add each command as a custom shortcut in the desktop&apos;s keyboard settings</source>
        <translation>Diese Arbeitsumgebung erlaubt Anwendungen keine globalen Tastenkürzel: Fügen Sie jeden Befehl als eigenes Tastenkürzel in den Tastatureinstellungen der Arbeitsumgebung hinzu</translation>
    </message>
</context>
<context>
    <name>karvo::StatusMenu</name>
    <message>
        <source>Start Capture</source>
        <translation>Aufnahme starten</translation>
    </message>
    <message>
        <source>Capture Image</source>
        <translation>Bild aufnehmen</translation>
    </message>
    <message>
        <source>Capture Text</source>
        <translation>Text aufnehmen</translation>
    </message>
    <message>
        <source>Check for Updates...</source>
        <translation>Nach Aktualisierungen suchen …</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Einstellungen …</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>karvo::toolbar::ColorPalettePopover</name>
    <message>
        <source>Red</source>
        <translation>Rot</translation>
    </message>
    <message>
        <source>Orange</source>
        <translation>Orange</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>Gelb</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Grün</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blau</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>Lila</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Weiß</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Schwarz</translation>
    </message>
    <message>
        <source>Colours</source>
        <translation>Farben</translation>
    </message>
</context>
<context>
    <name>karvo::toolbar::SelectionToolbarView</name>
    <message>
        <source>Selection toolbar</source>
        <translation>Auswahl-Werkzeugleiste</translation>
    </message>
</context>
<context>
    <name>karvo::toolbar::ToolbarButton</name>
    <message>
        <source>Pointer</source>
        <translation>Zeiger</translation>
    </message>
    <message>
        <source>Press V</source>
        <translation>Taste V</translation>
    </message>
    <message>
        <source>Rectangle</source>
        <translation>Rechteck</translation>
    </message>
    <message>
        <source>Press R</source>
        <translation>Taste R</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Linie</translation>
    </message>
    <message>
        <source>Press L</source>
        <translation>Taste L</translation>
    </message>
    <message>
        <source>Arrow</source>
        <translation>Pfeil</translation>
    </message>
    <message>
        <source>Press A</source>
        <translation>Taste A</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Press T</source>
        <translation>Taste T</translation>
    </message>
    <message>
        <source>Colour</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Choose the annotation colour</source>
        <translation>Die Farbe der Anmerkungen wählen</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Copy the selection</source>
        <translation>Die Auswahl kopieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>End the capture</source>
        <translation>Die Aufnahme beenden</translation>
    </message>
</context>
<context>
    <name>karvo::update::PackageManagedUpdater</name>
    <message>
        <source>Updates for this installation come from your system&apos;s package manager.</source>
        <translation>Aktualisierungen für diese Installation kommen aus der Paketverwaltung Ihres Systems.</translation>
    </message>
</context>
<context>
    <name>karvo::update::QtUpdateDialogs</name>
    <message>
        <source>Software Update</source>
        <translation>Softwareaktualisierung</translation>
    </message>
    <message>
        <source>Checking for updates…</source>
        <translation>Nach Aktualisierungen wird gesucht …</translation>
    </message>
    <message>
        <source>You’re up to date!</source>
        <translation>Karvo ist auf dem neuesten Stand!</translation>
    </message>
    <message>
        <source>Karvo %1 is the newest version available.</source>
        <translation>Karvo %1 ist die neueste verfügbare Version.</translation>
    </message>
    <message>
        <source>A new version of Karvo is available!</source>
        <translation>Eine neue Version von Karvo ist verfügbar!</translation>
    </message>
    <message>
        <source>Karvo %1 is available; you have %2. Would you like to install it now?</source>
        <translation>Karvo %1 ist verfügbar, Sie haben %2. Möchten Sie die neue Version jetzt installieren?</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installieren</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>Downloading update…</source>
        <translation>Aktualisierung wird heruntergeladen …</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>Installing update…</source>
        <translation>Aktualisierung wird installiert …</translation>
    </message>
    <message>
        <source>Karvo %1 is installed.</source>
        <translation>Karvo %1 ist installiert.</translation>
    </message>
    <message>
        <source>Restart Karvo now to use the new version?</source>
        <translation>Karvo jetzt neu starten, um die neue Version zu verwenden?</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Neu starten</translation>
    </message>
    <message>
        <source>Update failed</source>
        <translation>Aktualisierung fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>karvo::update::SelfUpdater</name>
    <message>
        <source>The update server sent Karvo to an address that is not secure (%1), so Karvo refused the update; try again later.</source>
        <translation>Der Aktualisierungsserver hat Karvo an eine unsichere Adresse (%1) verwiesen, daher hat Karvo die Aktualisierung abgelehnt. Versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>The update feed is larger than %1 MB, so Karvo refused it; try again later.</source>
        <translation>Der Aktualisierungs-Feed ist größer als %1 MB, daher hat Karvo ihn abgelehnt. Versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>The update address of this build is not secure (%1): Karvo only updates over HTTPS.</source>
        <translation>Die Aktualisierungsadresse dieses Builds ist nicht sicher (%1): Karvo aktualisiert sich nur über HTTPS.</translation>
    </message>
    <message>
        <source>This build of Karvo has no release key, so it cannot verify updates.</source>
        <translation>Dieser Build von Karvo hat keinen Veröffentlichungsschlüssel und kann Aktualisierungen daher nicht prüfen.</translation>
    </message>
    <message>
        <source>The update server %1 did not send the update feed within %2 seconds; check the network connection and try again later.</source>
        <translation>Der Aktualisierungsserver %1 hat den Aktualisierungs-Feed nicht innerhalb von %2 Sekunden gesendet. Prüfen Sie die Netzwerkverbindung und versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Karvo refused the update feed because %1; check for updates again later.</source>
        <translation>Karvo hat den Aktualisierungs-Feed abgelehnt (%1). Suchen Sie später erneut nach Aktualisierungen.</translation>
    </message>
    <message>
        <source>The update feed expired on %1, so Karvo did not trust it; if this computer&apos;s date is right, check for updates again later.</source>
        <translation>Der Aktualisierungs-Feed ist am %1 abgelaufen, daher hat Karvo ihm nicht vertraut. Wenn das Datum dieses Rechners stimmt, suchen Sie später erneut nach Aktualisierungen.</translation>
    </message>
    <message>
        <source>The update feed names a download that is not secure (%1), so Karvo refused it.</source>
        <translation>Der Aktualisierungs-Feed nennt einen unsicheren Download (%1), daher hat Karvo ihn abgelehnt.</translation>
    </message>
    <message>
        <source>The update feed&apos;s version &quot;%1&quot; is not a version number, so Karvo refused it.</source>
        <translation>Die Version »%1« im Aktualisierungs-Feed ist keine Versionsnummer, daher hat Karvo ihn abgelehnt.</translation>
    </message>
    <message>
        <source>The update feed offers version %1, older than this one (%2), so Karvo refused it.</source>
        <translation>Der Aktualisierungs-Feed bietet Version %1 an, die älter als diese (%2) ist, daher hat Karvo ihn abgelehnt.</translation>
    </message>
    <message>
        <source>The download folder %1 is not a private folder of this user, so Karvo downloaded nothing; remove it and check for updates again.</source>
        <translation>Der Download-Ordner %1 ist kein privater Ordner dieses Benutzers, daher hat Karvo nichts heruntergeladen. Entfernen Sie ihn und suchen Sie erneut nach Aktualisierungen.</translation>
    </message>
    <message>
        <source>The download from %1 was not complete after %2 minutes; check the network connection and try again later.</source>
        <translation>Der Download von %1 war nach %2 Minuten nicht vollständig. Prüfen Sie die Netzwerkverbindung und versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>The download is larger than the signed feed says (%1 bytes), so Karvo refused it; check for updates again later.</source>
        <translation>Der Download ist größer, als der signierte Feed angibt (%1 Byte), daher hat Karvo ihn abgelehnt. Suchen Sie später erneut nach Aktualisierungen.</translation>
    </message>
    <message>
        <source>The download from %1 stopped after %2 of %3 bytes (%4); check the network connection and try again later.</source>
        <translation>Der Download von %1 brach nach %2 von %3 Byte ab (%4). Prüfen Sie die Netzwerkverbindung und versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>the server sent nothing more</source>
        <translation>der Server hat nichts mehr gesendet</translation>
    </message>
    <message>
        <source>The download ended after %1 of %2 bytes, so Karvo refused it; check for updates again later.</source>
        <translation>Der Download endete nach %1 von %2 Byte, daher hat Karvo ihn abgelehnt. Suchen Sie später erneut nach Aktualisierungen.</translation>
    </message>
    <message>
        <source>The downloaded update does not match the signed feed (%1), so Karvo refused it; check for updates again later.</source>
        <translation>Die heruntergeladene Aktualisierung passt nicht zum signierten Feed (%1), daher hat Karvo sie abgelehnt. Suchen Sie später erneut nach Aktualisierungen.</translation>
    </message>
    <message>
        <source>Karvo could not run tar to unpack the update (%1); install tar and check for updates again.</source>
        <translation>Karvo konnte tar zum Entpacken der Aktualisierung nicht ausführen (%1). Installieren Sie tar und suchen Sie erneut nach Aktualisierungen.</translation>
    </message>
    <message>
        <source>Unpacking the update took over two minutes and was stopped; Karvo was left as it was, so check for updates again later.</source>
        <translation>Das Entpacken der Aktualisierung dauerte über zwei Minuten und wurde abgebrochen. Karvo blieb unverändert; suchen Sie später erneut nach Aktualisierungen.</translation>
    </message>
    <message>
        <source>The update cannot be installed because %1; Karvo was left as it was.</source>
        <translation>Die Aktualisierung kann nicht installiert werden (%1). Karvo blieb unverändert.</translation>
    </message>
    <message>
        <source>an earlier update has not ended (restart Karvo to end it)</source>
        <translation>eine frühere Aktualisierung ist nicht abgeschlossen (starten Sie Karvo neu, um sie abzuschließen)</translation>
    </message>
    <message>
        <source>Karvo cannot write to %1 (%2), so the update was not installed.</source>
        <translation>Karvo kann nicht in %1 schreiben (%2), daher wurde die Aktualisierung nicht installiert.</translation>
    </message>
    <message>
        <source>%1 is a folder where the update puts a file</source>
        <translation>%1 ist ein Ordner, wo die Aktualisierung eine Datei ablegt</translation>
    </message>
    <message>
        <source>Karvo cannot make folders in %1, so the update was not installed.</source>
        <translation>Karvo kann in %1 keine Ordner anlegen, daher wurde die Aktualisierung nicht installiert.</translation>
    </message>
    <message>
        <source>Karvo %1 could not be installed (%2); the previous files were put back, so check for updates again later.</source>
        <translation>Karvo %1 konnte nicht installiert werden (%2). Die vorherigen Dateien wurden wiederhergestellt; suchen Sie später erneut nach Aktualisierungen.</translation>
    </message>
    <message>
        <source>Karvo %1 could not be installed (%2) and not every previous file could be put back yet; restart Karvo to finish putting them back.</source>
        <translation>Karvo %1 konnte nicht installiert werden (%2), und noch nicht alle vorherigen Dateien konnten wiederhergestellt werden. Starten Sie Karvo neu, um die Wiederherstellung abzuschließen.</translation>
    </message>
    <message>
        <source>There is not enough free space in %1 for the update; free some space and check for updates again.</source>
        <translation>In %1 ist nicht genug Speicherplatz für die Aktualisierung frei. Geben Sie Speicherplatz frei und suchen Sie erneut nach Aktualisierungen.</translation>
    </message>
    <message>
        <source>The secure connection to %1 failed (%2), so Karvo refused the update; check that this computer&apos;s date is right and try again.</source>
        <translation>Die sichere Verbindung zu %1 ist fehlgeschlagen (%2), daher hat Karvo die Aktualisierung abgelehnt. Prüfen Sie, ob das Datum dieses Rechners stimmt, und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The update server sent Karvo to an address that is not secure, so Karvo refused the update; try again later.</source>
        <translation>Der Aktualisierungsserver hat Karvo an eine unsichere Adresse verwiesen, daher hat Karvo die Aktualisierung abgelehnt. Versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>The update server %1 did not answer; check the network connection and try again later.</source>
        <translation>Der Aktualisierungsserver %1 hat nicht geantwortet. Prüfen Sie die Netzwerkverbindung und versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Karvo could not reach the update server %1 (%2); check the network connection and try again later.</source>
        <translation>Karvo konnte den Aktualisierungsserver %1 nicht erreichen (%2). Prüfen Sie die Netzwerkverbindung und versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>The update server answered %1 for %2; try again later.</source>
        <translation>Der Aktualisierungsserver antwortete %1 für %2. Versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Karvo could not save the update in %1 (%2); check that the folder can be written and try again.</source>
        <translation>Karvo konnte die Aktualisierung nicht in %1 speichern (%2). Prüfen Sie, ob der Ordner beschreibbar ist, und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>tar stopped without saying why</source>
        <translation>tar wurde ohne Angabe von Gründen beendet</translation>
    </message>
    <message>
        <source>The update could not be unpacked (%1); Karvo was left as it was, so check for updates again later.</source>
        <translation>Die Aktualisierung konnte nicht entpackt werden (%1). Karvo blieb unverändert; suchen Sie später erneut nach Aktualisierungen.</translation>
    </message>
</context>
</TS>
