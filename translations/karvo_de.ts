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
</TS>
