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
    <name>karvo::CaptureOutcomes</name>
    <message>
        <source>Image copied to clipboard</source>
        <translation>Image copiée dans le presse-papiers</translation>
    </message>
    <message>
        <source>Failed to copy image</source>
        <translation>Impossible de copier l’image</translation>
    </message>
    <message>
        <source>No text detected</source>
        <translation>Aucun texte détecté</translation>
    </message>
    <message>
        <source>Saved to %1</source>
        <translation>Enregistrée sous %1</translation>
    </message>
    <message>
        <source>Failed to process image</source>
        <translation>Impossible de traiter l’image</translation>
    </message>
    <message>
        <source>Text copied to clipboard</source>
        <translation>Texte copié dans le presse-papiers</translation>
    </message>
    <message>
        <source>Failed to save image</source>
        <translation>Impossible d’enregistrer l’image</translation>
    </message>
    <message>
        <source>Failed to create image</source>
        <translation>Impossible de créer l’image</translation>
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
        <translation>Pour rouvrir la fenêtre des paramètres, lancez Karvo depuis votre lanceur d’applications&#xa0;: le Karvo déjà lancé l’ouvrira.</translation>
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
        <translation>Entrée</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Espace</translation>
    </message>
    <message>
        <source>Backspace</source>
        <translation>Retour arrière</translation>
    </message>
    <message>
        <source>Escape</source>
        <translation>Échap</translation>
    </message>
    <message>
        <source>Keypad .</source>
        <translation>Pavé numérique .</translation>
    </message>
    <message>
        <source>Keypad *</source>
        <translation>Pavé numérique *</translation>
    </message>
    <message>
        <source>Keypad +</source>
        <translation>Pavé numérique +</translation>
    </message>
    <message>
        <source>Volume Up</source>
        <translation>Volume haut</translation>
    </message>
    <message>
        <source>Volume Down</source>
        <translation>Volume bas</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Muet</translation>
    </message>
    <message>
        <source>Keypad /</source>
        <translation>Pavé numérique /</translation>
    </message>
    <message>
        <source>Keypad Enter</source>
        <translation>Pavé numérique Entrée</translation>
    </message>
    <message>
        <source>Keypad -</source>
        <translation>Pavé numérique -</translation>
    </message>
    <message>
        <source>Keypad =</source>
        <translation>Pavé numérique =</translation>
    </message>
    <message>
        <source>Keypad 0</source>
        <translation>Pavé numérique 0</translation>
    </message>
    <message>
        <source>Keypad 1</source>
        <translation>Pavé numérique 1</translation>
    </message>
    <message>
        <source>Keypad 2</source>
        <translation>Pavé numérique 2</translation>
    </message>
    <message>
        <source>Keypad 3</source>
        <translation>Pavé numérique 3</translation>
    </message>
    <message>
        <source>Keypad 4</source>
        <translation>Pavé numérique 4</translation>
    </message>
    <message>
        <source>Keypad 5</source>
        <translation>Pavé numérique 5</translation>
    </message>
    <message>
        <source>Keypad 6</source>
        <translation>Pavé numérique 6</translation>
    </message>
    <message>
        <source>Keypad 7</source>
        <translation>Pavé numérique 7</translation>
    </message>
    <message>
        <source>Keypad 8</source>
        <translation>Pavé numérique 8</translation>
    </message>
    <message>
        <source>Keypad 9</source>
        <translation>Pavé numérique 9</translation>
    </message>
    <message>
        <source>Insert</source>
        <translation>Inser</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Début</translation>
    </message>
    <message>
        <source>Page Up</source>
        <translation>Page préc.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Suppr</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Fin</translation>
    </message>
    <message>
        <source>Page Down</source>
        <translation>Page suiv.</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Gauche</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Droite</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Bas</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Haut</translation>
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
        <translation>Cliquez ci-dessous sur «&#xa0;Ouvrir les paramètres du système&#xa0;»</translation>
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
    <message>
        <source>To take a capture, choose Capture Image or Capture Text in Karvo&apos;s menu in the panel, or set shortcuts for them in the Shortcuts tab.</source>
        <translation>Pour faire une capture, choisissez «&#xa0;Capturer une image&#xa0;» ou «&#xa0;Capturer du texte&#xa0;» dans le menu de Karvo du tableau de bord, ou définissez-leur des raccourcis dans l’onglet «&#xa0;Raccourcis&#xa0;».</translation>
    </message>
    <message>
        <source>Karvo Settings</source>
        <translation>Paramètres de Karvo</translation>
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
        <translation>Utilisé par «&#xa0;%1&#xa0;»</translation>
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
        <translation>Ce bureau ne permet pas aux applications de définir des raccourcis globaux&#xa0;: ajoutez chaque commande comme raccourci personnalisé dans les paramètres du clavier du bureau</translation>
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
<context>
    <name>karvo::update::PackageManagedUpdater</name>
    <message>
        <source>Updates for this installation come from your system&apos;s package manager.</source>
        <translation>Les mises à jour de cette installation viennent du gestionnaire de paquets de votre système.</translation>
    </message>
</context>
<context>
    <name>karvo::update::QtUpdateDialogs</name>
    <message>
        <source>Software Update</source>
        <translation>Mise à jour du logiciel</translation>
    </message>
    <message>
        <source>Checking for updates…</source>
        <translation>Recherche de mises à jour…</translation>
    </message>
    <message>
        <source>You’re up to date!</source>
        <translation>Karvo est à jour&#xa0;!</translation>
    </message>
    <message>
        <source>Karvo %1 is the newest version available.</source>
        <translation>Karvo %1 est la version la plus récente.</translation>
    </message>
    <message>
        <source>A new version of Karvo is available!</source>
        <translation>Une nouvelle version de Karvo est disponible&#xa0;!</translation>
    </message>
    <message>
        <source>Karvo %1 is available; you have %2. Would you like to install it now?</source>
        <translation>Karvo %1 est disponible&#xa0;; vous avez la version %2. Voulez-vous l’installer maintenant&#xa0;?</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installer</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Plus tard</translation>
    </message>
    <message>
        <source>Downloading update…</source>
        <translation>Téléchargement de la mise à jour…</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>Installing update…</source>
        <translation>Installation de la mise à jour…</translation>
    </message>
    <message>
        <source>Karvo %1 is installed.</source>
        <translation>Karvo %1 est installé.</translation>
    </message>
    <message>
        <source>Restart Karvo now to use the new version?</source>
        <translation>Redémarrer Karvo maintenant pour utiliser la nouvelle version&#xa0;?</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Redémarrer</translation>
    </message>
    <message>
        <source>Update failed</source>
        <translation>Échec de la mise à jour</translation>
    </message>
</context>
<context>
    <name>karvo::update::SelfUpdater</name>
    <message>
        <source>The update server sent Karvo to an address that is not secure (%1), so Karvo refused the update; try again later.</source>
        <translation>Le serveur de mises à jour a renvoyé Karvo vers une adresse non sécurisée (%1), Karvo a donc refusé la mise à jour&#xa0;; réessayez plus tard.</translation>
    </message>
    <message>
        <source>The update feed is larger than %1 MB, so Karvo refused it; try again later.</source>
        <translation>Le flux de mises à jour dépasse %1 Mo, Karvo l’a donc refusé&#xa0;; réessayez plus tard.</translation>
    </message>
    <message>
        <source>The update address of this build is not secure (%1): Karvo only updates over HTTPS.</source>
        <translation>L’adresse de mise à jour de cette version n’est pas sécurisée (%1)&#xa0;: Karvo ne se met à jour qu’en HTTPS.</translation>
    </message>
    <message>
        <source>This build of Karvo has no release key, so it cannot verify updates.</source>
        <translation>Cette version de Karvo n’a pas de clé de publication et ne peut donc pas vérifier les mises à jour.</translation>
    </message>
    <message>
        <source>The update server %1 did not send the update feed within %2 seconds; check the network connection and try again later.</source>
        <translation>Le serveur de mises à jour %1 n’a pas envoyé le flux en %2 secondes&#xa0;; vérifiez la connexion réseau et réessayez plus tard.</translation>
    </message>
    <message>
        <source>Karvo refused the update feed because %1; check for updates again later.</source>
        <translation>Karvo a refusé le flux de mises à jour (%1)&#xa0;; recherchez de nouveau les mises à jour plus tard.</translation>
    </message>
    <message>
        <source>The update feed expired on %1, so Karvo did not trust it; if this computer&apos;s date is right, check for updates again later.</source>
        <translation>Le flux de mises à jour a expiré le %1, Karvo ne lui a donc pas fait confiance&#xa0;; si la date de cet ordinateur est juste, recherchez de nouveau les mises à jour plus tard.</translation>
    </message>
    <message>
        <source>The update feed names a download that is not secure (%1), so Karvo refused it.</source>
        <translation>Le flux de mises à jour indique un téléchargement non sécurisé (%1), Karvo l’a donc refusé.</translation>
    </message>
    <message>
        <source>The update feed&apos;s version &quot;%1&quot; is not a version number, so Karvo refused it.</source>
        <translation>La version «&#xa0;%1&#xa0;» du flux de mises à jour n’est pas un numéro de version, Karvo l’a donc refusé.</translation>
    </message>
    <message>
        <source>The update feed offers version %1, older than this one (%2), so Karvo refused it.</source>
        <translation>Le flux de mises à jour propose la version %1, plus ancienne que celle-ci (%2), Karvo l’a donc refusé.</translation>
    </message>
    <message>
        <source>The download folder %1 is not a private folder of this user, so Karvo downloaded nothing; remove it and check for updates again.</source>
        <translation>Le dossier de téléchargement %1 n’est pas un dossier privé de cet utilisateur, Karvo n’a donc rien téléchargé&#xa0;; supprimez-le et recherchez de nouveau les mises à jour.</translation>
    </message>
    <message>
        <source>The download from %1 was not complete after %2 minutes; check the network connection and try again later.</source>
        <translation>Le téléchargement depuis %1 n’était pas terminé au bout de %2 minutes&#xa0;; vérifiez la connexion réseau et réessayez plus tard.</translation>
    </message>
    <message>
        <source>The download is larger than the signed feed says (%1 bytes), so Karvo refused it; check for updates again later.</source>
        <translation>Le téléchargement dépasse la taille indiquée par le flux signé (%1 octets), Karvo l’a donc refusé&#xa0;; recherchez de nouveau les mises à jour plus tard.</translation>
    </message>
    <message>
        <source>The download from %1 stopped after %2 of %3 bytes (%4); check the network connection and try again later.</source>
        <translation>Le téléchargement depuis %1 s’est arrêté après %2 octets sur %3 (%4)&#xa0;; vérifiez la connexion réseau et réessayez plus tard.</translation>
    </message>
    <message>
        <source>the server sent nothing more</source>
        <translation>le serveur n’a plus rien envoyé</translation>
    </message>
    <message>
        <source>The download ended after %1 of %2 bytes, so Karvo refused it; check for updates again later.</source>
        <translation>Le téléchargement s’est terminé après %1 octets sur %2, Karvo l’a donc refusé&#xa0;; recherchez de nouveau les mises à jour plus tard.</translation>
    </message>
    <message>
        <source>The downloaded update does not match the signed feed (%1), so Karvo refused it; check for updates again later.</source>
        <translation>La mise à jour téléchargée ne correspond pas au flux signé (%1), Karvo l’a donc refusée&#xa0;; recherchez de nouveau les mises à jour plus tard.</translation>
    </message>
    <message>
        <source>Karvo could not run tar to unpack the update (%1); install tar and check for updates again.</source>
        <translation>Karvo n’a pas pu lancer tar pour décompresser la mise à jour (%1)&#xa0;; installez tar et recherchez de nouveau les mises à jour.</translation>
    </message>
    <message>
        <source>Unpacking the update took over two minutes and was stopped; Karvo was left as it was, so check for updates again later.</source>
        <translation>La décompression de la mise à jour a duré plus de deux minutes et a été arrêtée&#xa0;; Karvo n’a pas été modifié, recherchez de nouveau les mises à jour plus tard.</translation>
    </message>
    <message>
        <source>The update cannot be installed because %1; Karvo was left as it was.</source>
        <translation>La mise à jour ne peut pas être installée (%1)&#xa0;; Karvo n’a pas été modifié.</translation>
    </message>
    <message>
        <source>an earlier update has not ended (restart Karvo to end it)</source>
        <translation>une mise à jour précédente n’est pas terminée (redémarrez Karvo pour la terminer)</translation>
    </message>
    <message>
        <source>Karvo cannot write to %1 (%2), so the update was not installed.</source>
        <translation>Karvo ne peut pas écrire dans %1 (%2), la mise à jour n’a donc pas été installée.</translation>
    </message>
    <message>
        <source>%1 is a folder where the update puts a file</source>
        <translation>%1 est un dossier là où la mise à jour place un fichier</translation>
    </message>
    <message>
        <source>Karvo cannot make folders in %1, so the update was not installed.</source>
        <translation>Karvo ne peut pas créer de dossiers dans %1, la mise à jour n’a donc pas été installée.</translation>
    </message>
    <message>
        <source>Karvo %1 could not be installed (%2); the previous files were put back, so check for updates again later.</source>
        <translation>Karvo %1 n’a pas pu être installé (%2)&#xa0;; les fichiers précédents ont été remis en place, recherchez de nouveau les mises à jour plus tard.</translation>
    </message>
    <message>
        <source>Karvo %1 could not be installed (%2) and not every previous file could be put back yet; restart Karvo to finish putting them back.</source>
        <translation>Karvo %1 n’a pas pu être installé (%2) et tous les fichiers précédents n’ont pas encore pu être remis en place&#xa0;; redémarrez Karvo pour terminer.</translation>
    </message>
    <message>
        <source>There is not enough free space in %1 for the update; free some space and check for updates again.</source>
        <translation>Il n’y a pas assez d’espace libre dans %1 pour la mise à jour&#xa0;; libérez de l’espace et recherchez de nouveau les mises à jour.</translation>
    </message>
    <message>
        <source>The secure connection to %1 failed (%2), so Karvo refused the update; check that this computer&apos;s date is right and try again.</source>
        <translation>La connexion sécurisée à %1 a échoué (%2), Karvo a donc refusé la mise à jour&#xa0;; vérifiez que la date de cet ordinateur est juste et réessayez.</translation>
    </message>
    <message>
        <source>The update server sent Karvo to an address that is not secure, so Karvo refused the update; try again later.</source>
        <translation>Le serveur de mises à jour a renvoyé Karvo vers une adresse non sécurisée, Karvo a donc refusé la mise à jour&#xa0;; réessayez plus tard.</translation>
    </message>
    <message>
        <source>The update server %1 did not answer; check the network connection and try again later.</source>
        <translation>Le serveur de mises à jour %1 n’a pas répondu&#xa0;; vérifiez la connexion réseau et réessayez plus tard.</translation>
    </message>
    <message>
        <source>Karvo could not reach the update server %1 (%2); check the network connection and try again later.</source>
        <translation>Karvo n’a pas pu joindre le serveur de mises à jour %1 (%2)&#xa0;; vérifiez la connexion réseau et réessayez plus tard.</translation>
    </message>
    <message>
        <source>The update server answered %1 for %2; try again later.</source>
        <translation>Le serveur de mises à jour a répondu %1 pour %2&#xa0;; réessayez plus tard.</translation>
    </message>
    <message>
        <source>Karvo could not save the update in %1 (%2); check that the folder can be written and try again.</source>
        <translation>Karvo n’a pas pu enregistrer la mise à jour dans %1 (%2)&#xa0;; vérifiez que le dossier est accessible en écriture et réessayez.</translation>
    </message>
    <message>
        <source>tar stopped without saying why</source>
        <translation>tar s’est arrêté sans dire pourquoi</translation>
    </message>
    <message>
        <source>The update could not be unpacked (%1); Karvo was left as it was, so check for updates again later.</source>
        <translation>La mise à jour n’a pas pu être décompressée (%1)&#xa0;; Karvo n’a pas été modifié, recherchez de nouveau les mises à jour plus tard.</translation>
    </message>
</context>
</TS>
