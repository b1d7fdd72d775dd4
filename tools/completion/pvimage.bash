# bash completion for pvimage: commands, each command's options, the
# formats --to takes, and file names for everything else.
_pvimage() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "info convert frames sheet wrap unwrap version --help --version" -- "$cur"))
        return
    fi
    local container="--nine --key --uv --user1 --user2 --delay --chunk"
    local options
    case ${COMP_WORDS[1]} in
        info) options="--json" ;;
        convert) options="--frame --qbx --to --jobs --recursive --keep-extension --skip-existing --follow-links --force --quiet $container" ;;
        frames) options="--at --no-loop --force" ;;
        sheet) options="--columns --force" ;;
        wrap) options="--force $container" ;;
        unwrap) options="--force" ;;
        *) return ;;
    esac
    case $prev in
        --to)
            COMPREPLY=($(compgen -W "png jpg jpeg bmp raw png.qbx jpg.qbx bmp.qbx raw.qbx" -- "$cur"))
            return
            ;;
        --frame | --jobs | --at | --columns | --nine | --key | --uv | --user1 | --user2 | --delay | --chunk)
            return  # a number, a list or TAG:FILE: nothing to offer
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
        return
    fi
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _pvimage pvimage
