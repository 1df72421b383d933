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
        <translation>Iniciar al acceder</translation>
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
</TS>
