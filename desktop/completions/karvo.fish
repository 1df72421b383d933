# fish completion for karvo

complete -c karvo -f
complete -c karvo -n __fish_use_subcommand -a capture -d 'Start a capture in the running instance'
complete -c karvo -n __fish_use_subcommand -a quit -d 'End the running instance'
complete -c karvo -n __fish_use_subcommand -a text -d 'Print the text of an image file'
complete -c karvo -n __fish_use_subcommand -l autostart -d 'Start without opening the settings window'
complete -c karvo -n __fish_use_subcommand -s h -l help -d 'Show the help'
complete -c karvo -n __fish_use_subcommand -s v -l version -d 'Show the version'
complete -c karvo -n '__fish_seen_subcommand_from capture' -s m -l mode -x \
    -a 'normal\t"Open the editor" image\t"Copy the image at once" text\t"Copy the recognized text"' \
    -d 'What the capture does'
complete -c karvo -n '__fish_seen_subcommand_from text' -l from-file -r -F -d 'The image to read'
complete -c karvo -n '__fish_seen_subcommand_from text' -l scale -x -d 'The scale of the screen the image came from'
complete -c karvo -n '__fish_seen_subcommand_from text' -l json -d 'Print the words with their boxes'
