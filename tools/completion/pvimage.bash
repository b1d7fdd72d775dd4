# bash completion for pvimage: commands, each command's options, the
# formats --to takes, and file names for everything else. Names are read one
# a line, so that a name with spaces stays one word; folders end in a slash,
# so that completion can go on inside them.
_pvimage() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="info convert frames sheet wrap unwrap formats version help"
    if [ "$COMP_CWORD" -eq 1 ]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands --help --version" -- "$cur")
        return
    fi
    local container="--nine --key --uv --user1 --user2 --delay --chunk"
    local size="--resize --fit --dct"  # how frames are decoded and sized
    local keep="--keep --strip --colour"
    local options
    case ${COMP_WORDS[1]} in
        info) options="--json" ;;
        convert) options="--frame --qbx --to --jobs --recursive --keep-extension --skip-existing --follow-links --force --quiet --quality --optimize --no-optimize --compression $size --auto-orient $keep $container" ;;
        frames) options="--at --no-loop --force --compression $size $keep" ;;
        sheet) options="--columns --force --quality --optimize --no-optimize --compression $size $keep" ;;
        wrap) options="--force $container" ;;
        unwrap) options="--force" ;;
        formats)
            mapfile -t COMPREPLY < <(compgen -W "--json --help" -- "$cur")
            return
            ;;
        help)
            [ "$COMP_CWORD" -eq 2 ] && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
            return
            ;;
        *) return ;;
    esac
    case $prev in
        --to)
            mapfile -t COMPREPLY < <(compgen -W "png jpg jpeg bmp raw png.qbx jpg.qbx bmp.qbx raw.qbx" -- "$cur")
            return
            ;;
        --colour)
            mapfile -t COMPREPLY < <(compgen -W "srgb asis" -- "$cur")
            return
            ;;
        --keep)
            mapfile -t COMPREPLY < <(compgen -W "all none icc exif xmp icc,exif icc,xmp exif,xmp" -- "$cur")
            return
            ;;
        --frame | --jobs | --at | --columns | --nine | --key | --uv | --user1 | --user2 | --delay | --chunk | \
            --quality | --compression | --resize | --fit | --dct)
            return  # a number, a list or TAG:FILE: nothing to offer
            ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options --help" -- "$cur")
        return
    fi
    # readline quotes what it inserts. A folder takes no space after its
    # slash, so that completion goes on inside it; a single file ends the word.
    compopt -o filenames -o nospace 2>/dev/null
    local name
    COMPREPLY=()
    while IFS= read -r name; do
        if [ -d "$name" ]; then COMPREPLY+=("${name%/}/"); else COMPREPLY+=("$name"); fi
    done < <(compgen -f -- "$cur")
    if [ ${#COMPREPLY[@]} -eq 1 ] && [[ ${COMPREPLY[0]} != */ ]]; then compopt +o nospace 2>/dev/null; fi
    return 0
}
complete -F _pvimage pvimage
