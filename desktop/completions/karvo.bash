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
    # Where "=" breaks words (bash's default), --mode=te is the words --mode, = and te, and
    # right after the "=" the word completed is the "=" itself.
    if [[ $cur == = && $prev == --mode ]]; then
        mapfile -t COMPREPLY < <(compgen -W 'normal image text')
        return
    fi
    if [[ $prev == = && $COMP_CWORD -ge 3 && ${COMP_WORDS[COMP_CWORD-2]} == --mode ]]; then
        mapfile -t COMPREPLY < <(compgen -W 'normal image text' -- "$cur")
        return
    fi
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
