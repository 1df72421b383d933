<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>karvo::AboutTab</name>
    <message>
        <source>Unknown</source>
        <translation>Desconocida</translation>
    </message>
    <message>
        <source>Version %1 (%2)</source>
        <extracomment>The program&apos;s version and its build number, e.g. &quot;Version 1.2 (34)&quot;.</extracomment>
        <translation>Versión %1 (%2)</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>Sitio web</translation>
    </message>
</context>
<context>
    <name>karvo::CaptureOutcomes</name>
    <message>
        <source>Image copied to clipboard</source>
        <translation>Imagen copiada al portapapeles</translation>
    </message>
    <message>
        <source>Failed to copy image</source>
        <translation>No se pudo copiar la imagen</translation>
    </message>
    <message>
        <source>No text detected</source>
        <translation>No se detectó texto</translation>
    </message>
    <message>
        <source>Saved to %1</source>
        <translation>Guardada como %1</translation>
    </message>
    <message>
        <source>Failed to process image</source>
        <translation>No se pudo procesar la imagen</translation>
    </message>
    <message>
        <source>Text copied to clipboard</source>
        <translation>Texto copiado al portapapeles</translation>
    </message>
    <message>
        <source>Failed to save image</source>
        <translation>No se pudo guardar la imagen</translation>
    </message>
    <message>
        <source>Failed to create image</source>
        <translation>No se pudo crear la imagen</translation>
    </message>
</context>
<context>
    <name>karvo::CommandField</name>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Copy the command</source>
        <translation>Copiar la orden</translation>
    </message>
</context>
<context>
    <name>karvo::FolderChooser</name>
    <message>
        <source>Select the folder where screenshots will be saved</source>
        <translation>Seleccione la carpeta donde guardar las capturas de pantalla</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Elegir</translation>
    </message>
</context>
<context>
    <name>karvo::GeneralTab</name>
    <message>
        <source>Show Karvo in the panel</source>
        <translation>Mostrar Karvo en el panel</translation>
    </message>
    <message>
        <source>Launch at login</source>
        <translation>Abrir al iniciar la sesión</translation>
    </message>
    <message>
        <source>Highlight detected text</source>
        <translation>Resaltar el texto detectado</translation>
    </message>
    <message>
        <source>Check for updates automatically</source>
        <translation>Buscar actualizaciones automáticamente</translation>
    </message>
    <message>
        <source>Screenshot save location</source>
        <translation>Ubicación de las capturas de pantalla</translation>
    </message>
    <message>
        <source>Karvo Is Now Hidden</source>
        <translation>Karvo está oculto</translation>
    </message>
    <message>
        <source>To open the settings window again, start Karvo from your application launcher: the running Karvo opens it.</source>
        <translation>Para volver a abrir la ventana de configuración, inicie Karvo desde su lanzador de aplicaciones: el Karvo en ejecución la abrirá.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>karvo::KeyNames</name>
    <message>
        <source>Return</source>
        <translation>Intro</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Espacio</translation>
    </message>
    <message>
        <source>Backspace</source>
        <translation>Retroceso</translation>
    </message>
    <message>
        <source>Escape</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>Keypad .</source>
        <translation>. del teclado numérico</translation>
    </message>
    <message>
        <source>Keypad *</source>
        <translation>* del teclado numérico</translation>
    </message>
    <message>
        <source>Keypad +</source>
        <translation>+ del teclado numérico</translation>
    </message>
    <message>
        <source>Volume Up</source>
        <translation>Subir volumen</translation>
    </message>
    <message>
        <source>Volume Down</source>
        <translation>Bajar volumen</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Silenciar</translation>
    </message>
    <message>
        <source>Keypad /</source>
        <translation>/ del teclado numérico</translation>
    </message>
    <message>
        <source>Keypad Enter</source>
        <translation>Intro del teclado numérico</translation>
    </message>
    <message>
        <source>Keypad -</source>
        <translation>- del teclado numérico</translation>
    </message>
    <message>
        <source>Keypad =</source>
        <translation>= del teclado numérico</translation>
    </message>
    <message>
        <source>Keypad 0</source>
        <translation>0 del teclado numérico</translation>
    </message>
    <message>
        <source>Keypad 1</source>
        <translation>1 del teclado numérico</translation>
    </message>
    <message>
        <source>Keypad 2</source>
        <translation>2 del teclado numérico</translation>
    </message>
    <message>
        <source>Keypad 3</source>
        <translation>3 del teclado numérico</translation>
    </message>
    <message>
        <source>Keypad 4</source>
        <translation>4 del teclado numérico</translation>
    </message>
    <message>
        <source>Keypad 5</source>
        <translation>5 del teclado numérico</translation>
    </message>
    <message>
        <source>Keypad 6</source>
        <translation>6 del teclado numérico</translation>
    </message>
    <message>
        <source>Keypad 7</source>
        <translation>7 del teclado numérico</translation>
    </message>
    <message>
        <source>Keypad 8</source>
        <translation>8 del teclado numérico</translation>
    </message>
    <message>
        <source>Keypad 9</source>
        <translation>9 del teclado numérico</translation>
    </message>
    <message>
        <source>Insert</source>
        <translation>Insert</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Inicio</translation>
    </message>
    <message>
        <source>Page Up</source>
        <translation>Re Pág</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supr</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Fin</translation>
    </message>
    <message>
        <source>Page Down</source>
        <translation>Av Pág</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Izquierda</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Derecha</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Abajo</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Arriba</translation>
    </message>
</context>
<context>
    <name>karvo::NotificationManager</name>
    <message>
        <source>Screenshot Saved</source>
        <translation>Captura de pantalla guardada</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Mostrar</translation>
    </message>
</context>
<context>
    <name>karvo::OverlayWindow</name>
    <message>
        <source>Karvo Capture</source>
        <translation>Captura de Karvo</translation>
    </message>
</context>
<context>
    <name>karvo::PermissionRequestView</name>
    <message>
        <source>Screen Recording Permission Required</source>
        <translation>Se necesita permiso para grabar la pantalla</translation>
    </message>
    <message>
        <source>Karvo needs screen recording permission to capture screenshots. This allows the app to see and capture the content on your screen.</source>
        <translation>Karvo necesita permiso para grabar la pantalla y así hacer capturas de pantalla. Esto permite a la aplicación ver y capturar el contenido de su pantalla.</translation>
    </message>
    <message>
        <source>Click &quot;Open System Settings&quot; below</source>
        <translation>Pulse «Abrir la configuración del sistema» abajo</translation>
    </message>
    <message>
        <source>Find Karvo in the list and enable it</source>
        <translation>Busque Karvo en la lista y actívelo</translation>
    </message>
    <message>
        <source>You may need to restart Karvo</source>
        <translation>Puede que tenga que reiniciar Karvo</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Open System Settings</source>
        <translation>Abrir la configuración del sistema</translation>
    </message>
</context>
<context>
    <name>karvo::PreviewWindow</name>
    <message>
        <source>Karvo Preview</source>
        <translation>Vista previa de Karvo</translation>
    </message>
</context>
<context>
    <name>karvo::SettingsWindow</name>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>Atajos</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>To take a capture, choose Capture Image or Capture Text in Karvo&apos;s menu in the panel, or set shortcuts for them in the Shortcuts tab.</source>
        <translation>Para hacer una captura, elija «Capturar imagen» o «Capturar texto» en el menú de Karvo en el panel, o asígneles atajos en la pestaña «Atajos».</translation>
    </message>
    <message>
        <source>Karvo Settings</source>
        <translation>Configuración de Karvo</translation>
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
        <translation>Mayús</translation>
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
        <translation>Iniciar captura</translation>
    </message>
    <message>
        <source>Capture Image</source>
        <translation>Capturar imagen</translation>
    </message>
    <message>
        <source>Capture Text</source>
        <translation>Capturar texto</translation>
    </message>
</context>
<context>
    <name>karvo::ShortcutRecorder</name>
    <message>
        <source>Clear shortcut</source>
        <translation>Borrar el atajo</translation>
    </message>
    <message>
        <source>This key cannot be used</source>
        <translation>No se puede usar esta tecla</translation>
    </message>
    <message>
        <source>Record Shortcut</source>
        <translation>Grabar atajo</translation>
    </message>
    <message>
        <source>Press a shortcut…</source>
        <translation>Pulse un atajo…</translation>
    </message>
    <message>
        <source>In use by another application</source>
        <translation>En uso por otra aplicación</translation>
    </message>
    <message>
        <source>Used by %1</source>
        <translation>En uso por «%1»</translation>
    </message>
    <message>
        <source>Add Ctrl, Alt, Shift or Super</source>
        <translation>Añada Ctrl, Alt, Mayús o Super</translation>
    </message>
</context>
<context>
    <name>karvo::ShortcutsTab</name>
    <message>
        <source>Click to record a shortcut, then press your desired key combination</source>
        <translation>Pulse para grabar un atajo y luego pulse la combinación de teclas que quiera</translation>
    </message>
    <message>
        <source>This desktop does not let applications set global shortcuts: add each command as a custom shortcut in the desktop&apos;s keyboard settings</source>
        <translation>Este escritorio no permite a las aplicaciones definir atajos globales: añada cada orden como atajo personalizado en la configuración del teclado del escritorio</translation>
    </message>
</context>
<context>
    <name>karvo::StatusMenu</name>
    <message>
        <source>Start Capture</source>
        <translation>Iniciar captura</translation>
    </message>
    <message>
        <source>Capture Image</source>
        <translation>Capturar imagen</translation>
    </message>
    <message>
        <source>Capture Text</source>
        <translation>Capturar texto</translation>
    </message>
    <message>
        <source>Check for Updates...</source>
        <translation>Buscar actualizaciones…</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Preferencias…</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Salir</translation>
    </message>
</context>
<context>
    <name>karvo::toolbar::ColorPalettePopover</name>
    <message>
        <source>Red</source>
        <translation>Rojo</translation>
    </message>
    <message>
        <source>Orange</source>
        <translation>Naranja</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>Amarillo</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Verde</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Azul</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>Morado</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Blanco</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Negro</translation>
    </message>
    <message>
        <source>Colours</source>
        <translation>Colores</translation>
    </message>
</context>
<context>
    <name>karvo::toolbar::SelectionToolbarView</name>
    <message>
        <source>Selection toolbar</source>
        <translation>Barra de herramientas de la selección</translation>
    </message>
</context>
<context>
    <name>karvo::toolbar::ToolbarButton</name>
    <message>
        <source>Pointer</source>
        <translation>Puntero</translation>
    </message>
    <message>
        <source>Press V</source>
        <translation>Tecla V</translation>
    </message>
    <message>
        <source>Rectangle</source>
        <translation>Rectángulo</translation>
    </message>
    <message>
        <source>Press R</source>
        <translation>Tecla R</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Línea</translation>
    </message>
    <message>
        <source>Press L</source>
        <translation>Tecla L</translation>
    </message>
    <message>
        <source>Arrow</source>
        <translation>Flecha</translation>
    </message>
    <message>
        <source>Press A</source>
        <translation>Tecla A</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texto</translation>
    </message>
    <message>
        <source>Press T</source>
        <translation>Tecla T</translation>
    </message>
    <message>
        <source>Colour</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>Choose the annotation colour</source>
        <translation>Elegir el color de las anotaciones</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Copy the selection</source>
        <translation>Copiar la selección</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>End the capture</source>
        <translation>Terminar la captura</translation>
    </message>
</context>
<context>
    <name>karvo::update::PackageManagedUpdater</name>
    <message>
        <source>Updates for this installation come from your system&apos;s package manager.</source>
        <translation>Las actualizaciones de esta instalación llegan desde el gestor de paquetes de su sistema.</translation>
    </message>
</context>
<context>
    <name>karvo::update::QtUpdateDialogs</name>
    <message>
        <source>Software Update</source>
        <translation>Actualización de software</translation>
    </message>
    <message>
        <source>Checking for updates…</source>
        <translation>Buscando actualizaciones…</translation>
    </message>
    <message>
        <source>You’re up to date!</source>
        <translation>¡Karvo está actualizado!</translation>
    </message>
    <message>
        <source>Karvo %1 is the newest version available.</source>
        <translation>Karvo %1 es la versión más reciente disponible.</translation>
    </message>
    <message>
        <source>A new version of Karvo is available!</source>
        <translation>¡Hay una versión nueva de Karvo!</translation>
    </message>
    <message>
        <source>Karvo %1 is available; you have %2. Would you like to install it now?</source>
        <translation>Karvo %1 está disponible; usted tiene la %2. ¿Quiere instalarla ahora?</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Instalar</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Más tarde</translation>
    </message>
    <message>
        <source>Downloading update…</source>
        <translation>Descargando la actualización…</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 de %2</translation>
    </message>
    <message>
        <source>Installing update…</source>
        <translation>Instalando la actualización…</translation>
    </message>
    <message>
        <source>Karvo %1 is installed.</source>
        <translation>Karvo %1 está instalado.</translation>
    </message>
    <message>
        <source>Restart Karvo now to use the new version?</source>
        <translation>¿Reiniciar Karvo ahora para usar la versión nueva?</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Reiniciar</translation>
    </message>
    <message>
        <source>Update failed</source>
        <translation>Falló la actualización</translation>
    </message>
</context>
<context>
    <name>karvo::update::SelfUpdater</name>
    <message>
        <source>The update server sent Karvo to an address that is not secure (%1), so Karvo refused the update; try again later.</source>
        <translation>El servidor de actualizaciones envió a Karvo a una dirección no segura (%1), así que Karvo rechazó la actualización; inténtelo más tarde.</translation>
    </message>
    <message>
        <source>The update feed is larger than %1 MB, so Karvo refused it; try again later.</source>
        <translation>El canal de actualizaciones ocupa más de %1 MB, así que Karvo lo rechazó; inténtelo más tarde.</translation>
    </message>
    <message>
        <source>The update address of this build is not secure (%1): Karvo only updates over HTTPS.</source>
        <translation>La dirección de actualización de esta compilación no es segura (%1): Karvo solo se actualiza por HTTPS.</translation>
    </message>
    <message>
        <source>This build of Karvo has no release key, so it cannot verify updates.</source>
        <translation>Esta compilación de Karvo no tiene clave de publicación, así que no puede verificar las actualizaciones.</translation>
    </message>
    <message>
        <source>The update server %1 did not send the update feed within %2 seconds; check the network connection and try again later.</source>
        <translation>El servidor de actualizaciones %1 no envió el canal en %2 segundos; compruebe la conexión de red e inténtelo más tarde.</translation>
    </message>
    <message>
        <source>Karvo refused the update feed because %1; check for updates again later.</source>
        <translation>Karvo rechazó el canal de actualizaciones (%1); vuelva a buscar actualizaciones más tarde.</translation>
    </message>
    <message>
        <source>The update feed expired on %1, so Karvo did not trust it; if this computer&apos;s date is right, check for updates again later.</source>
        <translation>El canal de actualizaciones caducó el %1, así que Karvo no confió en él; si la fecha de este equipo es correcta, vuelva a buscar actualizaciones más tarde.</translation>
    </message>
    <message>
        <source>The update feed names a download that is not secure (%1), so Karvo refused it.</source>
        <translation>El canal de actualizaciones indica una descarga no segura (%1), así que Karvo lo rechazó.</translation>
    </message>
    <message>
        <source>The update feed&apos;s version &quot;%1&quot; is not a version number, so Karvo refused it.</source>
        <translation>La versión «%1» del canal de actualizaciones no es un número de versión, así que Karvo lo rechazó.</translation>
    </message>
    <message>
        <source>The update feed offers version %1, older than this one (%2), so Karvo refused it.</source>
        <translation>El canal de actualizaciones ofrece la versión %1, más antigua que esta (%2), así que Karvo lo rechazó.</translation>
    </message>
    <message>
        <source>The download folder %1 is not a private folder of this user, so Karvo downloaded nothing; remove it and check for updates again.</source>
        <translation>La carpeta de descargas %1 no es una carpeta privada de este usuario, así que Karvo no descargó nada; elimínela y vuelva a buscar actualizaciones.</translation>
    </message>
    <message>
        <source>The download from %1 was not complete after %2 minutes; check the network connection and try again later.</source>
        <translation>La descarga desde %1 no había terminado tras %2 minutos; compruebe la conexión de red e inténtelo más tarde.</translation>
    </message>
    <message>
        <source>The download is larger than the signed feed says (%1 bytes), so Karvo refused it; check for updates again later.</source>
        <translation>La descarga es mayor de lo que indica el canal firmado (%1 bytes), así que Karvo la rechazó; vuelva a buscar actualizaciones más tarde.</translation>
    </message>
    <message>
        <source>The download from %1 stopped after %2 of %3 bytes (%4); check the network connection and try again later.</source>
        <translation>La descarga desde %1 se detuvo tras %2 de %3 bytes (%4); compruebe la conexión de red e inténtelo más tarde.</translation>
    </message>
    <message>
        <source>the server sent nothing more</source>
        <translation>el servidor no envió nada más</translation>
    </message>
    <message>
        <source>The download ended after %1 of %2 bytes, so Karvo refused it; check for updates again later.</source>
        <translation>La descarga terminó tras %1 de %2 bytes, así que Karvo la rechazó; vuelva a buscar actualizaciones más tarde.</translation>
    </message>
    <message>
        <source>The downloaded update does not match the signed feed (%1), so Karvo refused it; check for updates again later.</source>
        <translation>La actualización descargada no coincide con el canal firmado (%1), así que Karvo la rechazó; vuelva a buscar actualizaciones más tarde.</translation>
    </message>
    <message>
        <source>Karvo could not run tar to unpack the update (%1); install tar and check for updates again.</source>
        <translation>Karvo no pudo ejecutar tar para descomprimir la actualización (%1); instale tar y vuelva a buscar actualizaciones.</translation>
    </message>
    <message>
        <source>Unpacking the update took over two minutes and was stopped; Karvo was left as it was, so check for updates again later.</source>
        <translation>La descompresión de la actualización tardó más de dos minutos y se detuvo; Karvo quedó como estaba, así que vuelva a buscar actualizaciones más tarde.</translation>
    </message>
    <message>
        <source>The update cannot be installed because %1; Karvo was left as it was.</source>
        <translation>No se puede instalar la actualización (%1); Karvo quedó como estaba.</translation>
    </message>
    <message>
        <source>an earlier update has not ended (restart Karvo to end it)</source>
        <translation>una actualización anterior no ha terminado (reinicie Karvo para terminarla)</translation>
    </message>
    <message>
        <source>Karvo cannot write to %1 (%2), so the update was not installed.</source>
        <translation>Karvo no puede escribir en %1 (%2), así que no se instaló la actualización.</translation>
    </message>
    <message>
        <source>%1 is a folder where the update puts a file</source>
        <translation>%1 es una carpeta donde la actualización pone un archivo</translation>
    </message>
    <message>
        <source>Karvo cannot make folders in %1, so the update was not installed.</source>
        <translation>Karvo no puede crear carpetas en %1, así que no se instaló la actualización.</translation>
    </message>
    <message>
        <source>Karvo %1 could not be installed (%2); the previous files were put back, so check for updates again later.</source>
        <translation>No se pudo instalar Karvo %1 (%2); se restauraron los archivos anteriores, así que vuelva a buscar actualizaciones más tarde.</translation>
    </message>
    <message>
        <source>Karvo %1 could not be installed (%2) and not every previous file could be put back yet; restart Karvo to finish putting them back.</source>
        <translation>No se pudo instalar Karvo %1 (%2) y aún no se han podido restaurar todos los archivos anteriores; reinicie Karvo para terminar de restaurarlos.</translation>
    </message>
    <message>
        <source>There is not enough free space in %1 for the update; free some space and check for updates again.</source>
        <translation>No hay espacio libre suficiente en %1 para la actualización; libere espacio y vuelva a buscar actualizaciones.</translation>
    </message>
    <message>
        <source>The secure connection to %1 failed (%2), so Karvo refused the update; check that this computer&apos;s date is right and try again.</source>
        <translation>Falló la conexión segura con %1 (%2), así que Karvo rechazó la actualización; compruebe que la fecha de este equipo es correcta e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>The update server sent Karvo to an address that is not secure, so Karvo refused the update; try again later.</source>
        <translation>El servidor de actualizaciones envió a Karvo a una dirección no segura, así que Karvo rechazó la actualización; inténtelo más tarde.</translation>
    </message>
    <message>
        <source>The update server %1 did not answer; check the network connection and try again later.</source>
        <translation>El servidor de actualizaciones %1 no respondió; compruebe la conexión de red e inténtelo más tarde.</translation>
    </message>
    <message>
        <source>Karvo could not reach the update server %1 (%2); check the network connection and try again later.</source>
        <translation>Karvo no pudo contactar con el servidor de actualizaciones %1 (%2); compruebe la conexión de red e inténtelo más tarde.</translation>
    </message>
    <message>
        <source>The update server answered %1 for %2; try again later.</source>
        <translation>El servidor de actualizaciones respondió %1 para %2; inténtelo más tarde.</translation>
    </message>
    <message>
        <source>Karvo could not save the update in %1 (%2); check that the folder can be written and try again.</source>
        <translation>Karvo no pudo guardar la actualización en %1 (%2); compruebe que se puede escribir en la carpeta e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>tar stopped without saying why</source>
        <translation>tar se detuvo sin decir por qué</translation>
    </message>
    <message>
        <source>The update could not be unpacked (%1); Karvo was left as it was, so check for updates again later.</source>
        <translation>No se pudo descomprimir la actualización (%1); Karvo quedó como estaba, así que vuelva a buscar actualizaciones más tarde.</translation>
    </message>
</context>
</TS>
