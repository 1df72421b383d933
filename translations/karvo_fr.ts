<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>karvo::AboutTab</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>Version %1 (%2)</source>
        <extracomment>The program&apos;s version and its build number, e.g. &quot;Version 1.2 (34)&quot;.</extracomment>
        <translation>Version %1 (%2)</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>Site web</translation>
    </message>
</context>
<context>
    <name>karvo::CommandField</name>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Copy the command</source>
        <translation>Copier la commande</translation>
    </message>
</context>
<context>
    <name>karvo::FolderChooser</name>
    <message>
        <source>Select the folder where screenshots will be saved</source>
        <translation>Choisir le dossier où enregistrer les captures d’écran</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Choisir</translation>
    </message>
</context>
<context>
    <name>karvo::GeneralTab</name>
    <message>
        <source>Show Karvo in the panel</source>
        <translation>Afficher Karvo dans le tableau de bord</translation>
    </message>
    <message>
        <source>Launch at login</source>
        <translation>Lancer à l’ouverture de session</translation>
    </message>
    <message>
        <source>Highlight detected text</source>
        <translation>Surligner le texte détecté</translation>
    </message>
    <message>
        <source>Check for updates automatically</source>
        <translation>Rechercher automatiquement les mises à jour</translation>
    </message>
    <message>
        <source>Screenshot save location</source>
        <translation>Emplacement des captures d’écran</translation>
    </message>
    <message>
        <source>Karvo Is Now Hidden</source>
        <translation>Karvo est maintenant masqué</translation>
    </message>
    <message>
        <source>To open the settings window again, start Karvo from your application launcher: the running Karvo opens it.</source>
        <translation>Pour rouvrir la fenêtre des paramètres, lancez Karvo depuis votre lanceur d’applications : le Karvo déjà lancé l’ouvrira.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Valider</translation>
    </message>
</context>
<context>
    <name>karvo::NotificationManager</name>
    <message>
        <source>Screenshot Saved</source>
        <translation>Capture d’écran enregistrée</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Afficher</translation>
    </message>
</context>
<context>
    <name>karvo::OverlayWindow</name>
    <message>
        <source>Karvo Capture</source>
        <translation>Capture Karvo</translation>
    </message>
</context>
<context>
    <name>karvo::PermissionRequestView</name>
    <message>
        <source>Screen Recording Permission Required</source>
        <translation>Autorisation d’enregistrement de l’écran requise</translation>
    </message>
    <message>
        <source>Karvo needs screen recording permission to capture screenshots. This allows the app to see and capture the content on your screen.</source>
        <translation>Karvo a besoin de l’autorisation d’enregistrer l’écran pour faire des captures d’écran. Elle permet à l’application de voir et de capturer le contenu de votre écran.</translation>
    </message>
    <message>
        <source>Click &quot;Open System Settings&quot; below</source>
        <translation>Cliquez ci-dessous sur « Ouvrir les paramètres du système »</translation>
    </message>
    <message>
        <source>Find Karvo in the list and enable it</source>
        <translation>Trouvez Karvo dans la liste et activez-le</translation>
    </message>
    <message>
        <source>You may need to restart Karvo</source>
        <translation>Il faudra peut-être redémarrer Karvo</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Open System Settings</source>
        <translation>Ouvrir les paramètres du système</translation>
    </message>
</context>
<context>
    <name>karvo::PreviewWindow</name>
    <message>
        <source>Karvo Preview</source>
        <translation>Aperçu de Karvo</translation>
    </message>
</context>
<context>
    <name>karvo::SettingsWindow</name>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>Raccourcis</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
</context>
<context>
    <name>karvo::Shortcut</name>
    <message>
        <source>Ctrl</source>
        <translation>Ctrl</translation>
    </message>
    <message>
        <source>Alt</source>
        <translation>Alt</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Maj</translation>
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
        <translation>Démarrer une capture</translation>
    </message>
    <message>
        <source>Capture Image</source>
        <translation>Capturer une image</translation>
    </message>
    <message>
        <source>Capture Text</source>
        <translation>Capturer du texte</translation>
    </message>
</context>
<context>
    <name>karvo::ShortcutRecorder</name>
    <message>
        <source>Clear shortcut</source>
        <translation>Effacer le raccourci</translation>
    </message>
    <message>
        <source>This key cannot be used</source>
        <translation>Cette touche ne peut pas être utilisée</translation>
    </message>
    <message>
        <source>Record Shortcut</source>
        <translation>Enregistrer un raccourci</translation>
    </message>
    <message>
        <source>Press a shortcut…</source>
        <translation>Appuyez sur un raccourci…</translation>
    </message>
    <message>
        <source>In use by another application</source>
        <translation>Utilisé par une autre application</translation>
    </message>
    <message>
        <source>Used by %1</source>
        <translation>Utilisé par « %1 »</translation>
    </message>
    <message>
        <source>Add Ctrl, Alt, Shift or Super</source>
        <translation>Ajoutez Ctrl, Alt, Maj ou Super</translation>
    </message>
</context>
<context>
    <name>karvo::ShortcutsTab</name>
    <message>
        <source>Click to record a shortcut, then press your desired key combination</source>
        <translation>Cliquez pour enregistrer un raccourci, puis appuyez sur la combinaison de touches voulue</translation>
    </message>
    <message>
        <source>This desktop does not let applications set global shortcuts: add each command as a custom shortcut in the desktop&apos;s keyboard settings</source>
        <translation>Ce bureau ne permet pas aux applications de définir des raccourcis globaux : ajoutez chaque commande comme raccourci personnalisé dans les paramètres du clavier du bureau</translation>
    </message>
</context>
<context>
    <name>karvo::StatusMenu</name>
    <message>
        <source>Start Capture</source>
        <translation>Démarrer une capture</translation>
    </message>
    <message>
        <source>Capture Image</source>
        <translation>Capturer une image</translation>
    </message>
    <message>
        <source>Capture Text</source>
        <translation>Capturer du texte</translation>
    </message>
    <message>
        <source>Check for Updates...</source>
        <translation>Rechercher des mises à jour…</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Paramètres…</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
</context>
<context>
    <name>karvo::toolbar::ColorPalettePopover</name>
    <message>
        <source>Red</source>
        <translation>Rouge</translation>
    </message>
    <message>
        <source>Orange</source>
        <translation>Orange</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>Jaune</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Vert</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Bleu</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>Violet</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Blanc</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Noir</translation>
    </message>
    <message>
        <source>Colours</source>
        <translation>Couleurs</translation>
    </message>
</context>
<context>
    <name>karvo::toolbar::SelectionToolbarView</name>
    <message>
        <source>Selection toolbar</source>
        <translation>Barre d’outils de la sélection</translation>
    </message>
</context>
<context>
    <name>karvo::toolbar::ToolbarButton</name>
    <message>
        <source>Pointer</source>
        <translation>Pointeur</translation>
    </message>
    <message>
        <source>Press V</source>
        <translation>Touche V</translation>
    </message>
    <message>
        <source>Rectangle</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>Press R</source>
        <translation>Touche R</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Ligne</translation>
    </message>
    <message>
        <source>Press L</source>
        <translation>Touche L</translation>
    </message>
    <message>
        <source>Arrow</source>
        <translation>Flèche</translation>
    </message>
    <message>
        <source>Press A</source>
        <translation>Touche A</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>Press T</source>
        <translation>Touche T</translation>
    </message>
    <message>
        <source>Colour</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>Choose the annotation colour</source>
        <translation>Choisir la couleur des annotations</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Copy the selection</source>
        <translation>Copier la sélection</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>End the capture</source>
        <translation>Terminer la capture</translation>
    </message>
</context>
</TS>
