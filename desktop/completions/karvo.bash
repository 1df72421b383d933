# bash completion for karvo

_karvo() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    if [[ $COMP_CWORD -eq 1 ]]; then
        mapfile -t COMPREPLY < <(compgen -W 'capture quit text --autostart --help --version' -- "$cur")
        return
    fi
    if [[ ${COMP_WORDS[1]} == text ]]; then
        case $prev in
            --from-file) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
            --scale) ;;
            *) mapfile -t COMPREPLY < <(compgen -W '--from-file --scale --json' -- "$cur") ;;
        esac
        return
    fi
    [[ ${COMP_WORDS[1]} == capture ]] || return
    case $prev in
        --mode | -m)
            mapfile -t COMPREPLY < <(compgen -W 'normal image text' -- "$cur")
            ;;
        *)
            if [[ $cur == --mode=* ]]; then
                mapfile -t COMPREPLY < <(compgen -P --mode= -W 'normal image text' -- "${cur#--mode=}")
            else
                mapfile -t COMPREPLY < <(compgen -W '--mode' -- "$cur")
            fi
            ;;
    esac
}
complete -F _karvo karvo
