# Bash completion for norvane: subcommands, their options, setting names and
# the values of settings that take a fixed list (on/off, colours, choices).
_norvane() {
  local cur prev words cword
  _init_completion || return
  local i sub="" subsub="" name=""
  for ((i = 1; i < cword; i++)); do
    case "${words[i]}" in
      --root|--since|--until|--end|--days|--date|--out|--choices|--top|--count|--interface|-i|--sysfs) ((i++)) ;;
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
    --out) _filedir '@(png|svg)'; return ;;
    --since|--until|--end|--days|--date|--top|--count|--interface|--sysfs) return ;;
    --choices)
      COMPREPLY=($(compgen -W "$(norvane config list --names 2>/dev/null)" -- "$cur"))
      return ;;
  esac
  local common="--root --help"
  case "$sub" in
    "") COMPREPLY=($(compgen -W "status config log chart history live --root --version --help" -- "$cur")) ;;
    status) COMPREPLY=($(compgen -W "--json --prometheus --date $common" -- "$cur")) ;;
    log) COMPREPLY=($(compgen -W "--hourly --daily --monthly --yearly --top --json --csv --since --until $common" -- "$cur")) ;;
    chart) COMPREPLY=($(compgen -W "--out --hourly --monthly --days --end $common" -- "$cur")) ;;
    live) COMPREPLY=($(compgen -W "--interface --count $common" -- "$cur")) ;;
    history) [[ -z $subsub ]] && COMPREPLY=($(compgen -W "import $common" -- "$cur")) ;;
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
