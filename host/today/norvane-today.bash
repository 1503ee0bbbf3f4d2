# Bash completion for norvane-today: its options and the values they take.
_norvane_today() {
  local cur prev words cword
  _init_completion || return
  case "$prev" in
    --root|--metrics-dir) _filedir -d; return ;;
    --library) _filedir so; return ;;
    --replay|--mqtt-auth) _filedir; return ;;
    --mqtt) COMPREPLY=($(compgen -W "mqtt://localhost:1883 mqtt://" -- "$cur")); compopt -o nospace; return ;;
    --format) COMPREPLY=($(compgen -W "text json" -- "$cur")); return ;;
    --screen) COMPREPLY=($(compgen -W "240x320 480x640" -- "$cur")); return ;;
    --zoom) COMPREPLY=($(compgen -W "1 2 3 4 5 6 7 8" -- "$cur")); return ;;
    --ticks) return ;;
    --connection) COMPREPLY=($(compgen -W "$(norvane connection list --names 2>/dev/null)" -- "$cur")); return ;;
  esac
  COMPREPLY=($(compgen -W "--headless --quiet --format --metrics-dir --mqtt --mqtt-auth --root --connection --screen --zoom --replay --simulated
    --debug --once --ticks --library --version --help" -- "$cur"))
}
complete -F _norvane_today norvane-today
