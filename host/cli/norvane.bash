# Bash completion for norvane: subcommands, their options, setting names,
# the values of settings that take a fixed list (on/off, colours, choices)
# and the connections' names.
_norvane() {
  local cur prev words cword
  _init_completion || return
  local i sub="" subsub="" name=""
  for ((i = 1; i < cword; i++)); do
    case "${words[i]}" in
      --root|--since|--until|--end|--days|--date|--out|--choices|--top|--count|--interface|-i|--sysfs|-c|--connection|--like|--port|--listen|--token-file) ((i++)) ;;
      -*) ;;
      *)
        if [[ -z $sub ]]; then sub=${words[i]}
        elif [[ -z $subsub ]]; then subsub=${words[i]}
        elif [[ -z $name ]]; then name=${words[i]}
        fi ;;
    esac
  done
  case "$prev" in
    --root) _filedir -d; return ;;
    --token-file) _filedir; return ;;
    --port|--listen) return ;;
    --out) _filedir '@(png|svg)'; return ;;
    --since|--until|--end|--days|--date|--top|--count|--interface|--sysfs) return ;;
    -c|--connection|--like)
      COMPREPLY=($(compgen -W "$(norvane connection list --names 2>/dev/null)" -- "$cur"))
      return ;;
    --choices)
      COMPREPLY=($(compgen -W "$(norvane config list --names 2>/dev/null)" -- "$cur"))
      return ;;
  esac
  local common="--root --connection --help"
  case "$sub" in
    "") COMPREPLY=($(compgen -W "status config log chart history live connection serve --root --connection --version --help" -- "$cur")) ;;
    status) COMPREPLY=($(compgen -W "--json --prometheus --date $common" -- "$cur")) ;;
    log) COMPREPLY=($(compgen -W "--hourly --daily --monthly --yearly --top --json --csv --since --until $common" -- "$cur")) ;;
    chart) COMPREPLY=($(compgen -W "--out --hourly --monthly --days --end $common" -- "$cur")) ;;
    live) COMPREPLY=($(compgen -W "--interface --count $common" -- "$cur")) ;;
    serve) COMPREPLY=($(compgen -W "--port --listen --token-file $common" -- "$cur")) ;;
    history) [[ -z $subsub ]] && COMPREPLY=($(compgen -W "import $common" -- "$cur")) ;;
    connection)
      if [[ -z $subsub ]]; then
        COMPREPLY=($(compgen -W "add list remove --help" -- "$cur"))
      elif [[ $subsub == add ]]; then
        COMPREPLY=($(compgen -W "--interface --like --help" -- "$cur"))
      elif [[ $subsub == list ]]; then
        COMPREPLY=($(compgen -W "--json --names --help" -- "$cur"))
      elif [[ $subsub == remove && -z $name && $cur != -* ]]; then  # "default" stays
        COMPREPLY=($(compgen -W "$(norvane connection list --names 2>/dev/null | grep -vx default)" -- "$cur"))
      elif [[ $subsub == remove ]]; then
        COMPREPLY=($(compgen -W "--yes --help" -- "$cur"))
      fi
      ;;
    config)
      if [[ -z $subsub ]]; then
        COMPREPLY=($(compgen -W "list get set unset $common" -- "$cur"))
      elif [[ $subsub == list ]]; then
        COMPREPLY=($(compgen -W "--names --choices $common" -- "$cur"))
      elif [[ -z $name ]]; then
        COMPREPLY=($(compgen -W "$(norvane config list --names 2>/dev/null)" -- "$cur"))
      elif [[ $subsub == set && $prev == "$name" ]]; then
        COMPREPLY=($(compgen -W "$(norvane config list --choices "$name" 2>/dev/null)" -- "$cur"))
      fi
      ;;
  esac
}
complete -F _norvane norvane
