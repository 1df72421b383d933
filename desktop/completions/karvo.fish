# fish completion for karvo

complete -c karvo -f
complete -c karvo -n __fish_use_subcommand -a capture -d 'Start a capture in the running instance'
complete -c karvo -n __fish_use_subcommand -a quit -d 'End the running instance'
complete -c karvo -n __fish_use_subcommand -s h -l help -d 'Show the help'
complete -c karvo -n __fish_use_subcommand -s v -l version -d 'Show the version'
complete -c karvo -n '__fish_seen_subcommand_from capture' -s m -l mode -x \
    -a 'normal\t"Open the editor" image\t"Copy the image at once" text\t"Copy the recognized text"' \
    -d 'What the capture does'
