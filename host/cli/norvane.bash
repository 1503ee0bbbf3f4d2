# Bash completion for norvane: subcommands, their options and setting names.
_norvane() {
  local cur prev words cword
  _init_completion || return
  local i sub="" subsub=""
  for ((i = 1; i < cword; i++)); do
    case "${words[i]}" in
      --root) ((i++)) ;;
      -*) ;;
      *) if [[ -z $sub ]]; then sub=${words[i]}; elif [[ -z $subsub ]]; then subsub=${words[i]}; fi ;;
    esac
  done
  case "$prev" in
    --root) _filedir -d; return ;;
    --out) _filedir '@(png|svg)'; return ;;
    --since|--end|--days|--date) return ;;
  esac
  case "$sub" in
    "") COMPREPLY=($(compgen -W "status config log chart --root --help" -- "$cur")) ;;
    status) COMPREPLY=($(compgen -W "--json --prometheus --date --help" -- "$cur")) ;;
    log) COMPREPLY=($(compgen -W "--daily --monthly --json --csv --since --help" -- "$cur")) ;;
    chart) COMPREPLY=($(compgen -W "--out --days --end --help" -- "$cur")) ;;
    config)
      if [[ -z $subsub ]]; then
        COMPREPLY=($(compgen -W "list get set unset --help" -- "$cur"))
      elif [[ $subsub != list && $prev == "$subsub" ]]; then
        local names
        names=$(norvane config list --names 2>/dev/null)
        COMPREPLY=($(compgen -W "$names" -- "$cur"))
      fi
      ;;
  esac
}
complete -F _norvane norvane
